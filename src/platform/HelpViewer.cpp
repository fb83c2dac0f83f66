/*
 * Shows the help file in a browser window opened at a topic's anchor. showTopic reports false,
 * showing nothing, when the file is missing.
 */
#include "platform/HelpViewer.h"

#include "platform/FormSupport.h"
#include "platform/HelpTopics.h"
#include "platform/Pictures.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(const QString &helpFile, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_helpFile(helpFile)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Almanook Help"));
    setWindowIcon(Pictures::programIcon());
    // Links to outside pages open in the system's browser, not in this window.
    m_browser->setOpenExternalLinks(true);
    // No label stands beside the text: a screen reader names it by the window's caption.
    m_browser->setAccessibleName(windowTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 560);
}

bool HelpViewer::showTopic(int topic)
{
    // Checked before anything changes: a missing file leaves the window hidden and the last anchor
    // kept.
    if (!QFileInfo(m_helpFile).isFile())
        return false;
    m_anchor = HelpTopic::anchor(topic);
    QUrl url = QUrl::fromLocalFile(m_helpFile);
    url.setFragment(m_anchor);
    m_browser->setSource(url);
    m_browser->scrollToAnchor(m_anchor);
    FormSupport::showWindow(this);
    return true;
}
