#pragma once

#include <QWidget>

class QTextBrowser;

// The help file in a window of its own, opened at a topic's anchor ("topic-N") or at the contents.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(const QString &helpFile, QWidget *parent = nullptr);

    // False when the help file is missing.
    bool showTopic(int topic);
    QString currentAnchor() const { return m_anchor; }

private:
    QString m_helpFile;
    QString m_anchor;
    QTextBrowser *m_browser;
};
