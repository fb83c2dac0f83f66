#pragma once

#include <QLabel>

// A label that sizes itself to its caption: whenever its text or its font changes, it takes exactly the size its
// caption needs, growing or shrinking, and keeps its top and the edge its alignment names (the left edge, the
// right edge, or its centre), from the time it is first shown: until then it keeps its place on the design. The
// caption is changed through this class's setText: QLabel's own would not resize it.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    // `left`, `top`, `width` and `height` are its place on the window's design, in twips; only the left or right
    // edge or the centre that `alignment` names, and the top, stay.
    AutoSizeLabel(const QString &text, QWidget *parent, double left, double top, double width, double height,
                  Qt::Alignment alignment = Qt::AlignLeft);

    void setText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitCaption();

    Qt::Alignment m_side;
    bool m_shown = false;
    int m_anchorTwice; // twice the x of the edge or centre kept, in pixels, so that a centre keeps its half pixel
};
