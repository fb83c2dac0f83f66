#include "platform/AutoSizeLabel.h"

#include "platform/Twips.h"

#include <QEvent>

AutoSizeLabel::AutoSizeLabel(const QString &text, QWidget *parent, double left, double top, double width, double height,
                             Qt::Alignment alignment)
    : QLabel(text, parent)
    , m_side(alignment & Qt::AlignHorizontal_Mask)
{
    setAlignment(alignment);
    Twips::place(this, left, top, width, height);
    const QRect placed = geometry();
    if (m_side & Qt::AlignRight)
        m_anchorTwice = 2 * (placed.x() + placed.width());
    else if (m_side & Qt::AlignHCenter)
        m_anchorTwice = 2 * placed.x() + placed.width();
    else
        m_anchorTwice = 2 * placed.x();
}

void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    fitCaption();
}

void AutoSizeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaption();
}

void AutoSizeLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        fitCaption();
    }
}

void AutoSizeLabel::fitCaption()
{
    // Measuring the caption loads its font, which a window made hidden at start-up need not have yet: a label is
    // fitted when it is first shown, and from then on at each change.
    if (!m_shown)
        return;
    const QSize fits = sizeHint();
    int x;
    if (m_side & Qt::AlignRight)
        x = m_anchorTwice / 2 - fits.width();
    else if (m_side & Qt::AlignHCenter)
        x = (m_anchorTwice - fits.width()) / 2;
    else
        x = m_anchorTwice / 2;
    setGeometry(x, y(), fits.width(), fits.height());
}
