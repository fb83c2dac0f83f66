#include "platform/QtLinePrinter.h"

#include "platform/PlatformLog.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

#ifdef ALMANOOK_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#endif

namespace {

// Qt's CUPS back end hands the document to the print server when the painter ends and keeps the answer to itself:
// the painter ends well and the printer's state is idle whether the server took the job or refused it. The answer
// is the last one of this thread's connection, which libcups keeps for it. The library is asked for it only when
// the back end has loaded it: linked to the editor, it and the twenty libraries it needs would load at every start.
QString refusedJob(const QPrinter &printer)
{
#ifdef ALMANOOK_CUPS
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        return {};
    void *cups = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!cups) {
        qCInfo(lcPlatform) << "No print server's answer to read: the printer's back end has not loaded libcups.";
        return {};
    }
    const auto lastError = reinterpret_cast<decltype(&cupsLastError)>(dlsym(cups, "cupsLastError"));
    const auto lastErrorString = reinterpret_cast<decltype(&cupsLastErrorString)>(dlsym(cups, "cupsLastErrorString"));
    const bool refused = lastError && lastErrorString && lastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE;
    const QString reason = refused ? QString::fromUtf8(lastErrorString()).trimmed() : QString();
    dlclose(cups);
    if (!refused)
        return {};
    return reason.isEmpty() ? QStringLiteral("The job was refused.") : reason;
#else
    Q_UNUSED(printer);
    return {};
#endif
}

} // namespace

QtLinePrinter::QtLinePrinter(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
{
}

QtLinePrinter::~QtLinePrinter()
{
    if (m_painter.isActive()) {
        m_printer->abort();
        m_painter.end();
    }
}

std::unique_ptr<LinePrinter> QtLinePrinter::systemDefault()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {};
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("Birthday/Special Event Records on File"));
    return std::make_unique<QtLinePrinter>(std::move(printer));
}

bool QtLinePrinter::failed()
{
    const auto state = m_printer->printerState();
    if (state == QPrinter::Error || state == QPrinter::Aborted)
        brokeAt(state == QPrinter::Error ? "in an error state" : "aborted");
    return m_broken;
}

// The user is told only that the printer failed; the step it failed at goes to the log.
void QtLinePrinter::brokeAt(const char *step)
{
    if (!m_broken)
        qCInfo(lcPlatform) << "The printer" << m_printer->printerName() << "failed:" << step;
    m_broken = true;
}

// The document begins with its first line, so that a printer that cannot be reached has been sent nothing.
bool QtLinePrinter::started()
{
    if (m_painter.isActive())
        return !failed();
    if (m_broken || m_ended)
        return false;
    if (!m_painter.begin(m_printer.get())) {
        brokeAt("the document could not begin");
        return false;
    }
    // The painter's own font, which no one has set: the printer's default.
    const QFontMetricsF metrics(m_painter.font(), m_painter.device());
    m_metrics = metrics;
    m_lineSpacing = metrics.lineSpacing();
    m_ascent = metrics.ascent();
    m_lineHeight = metrics.height();
    m_top = 0;
    return !failed();
}

bool QtLinePrinter::printLine(const QString &text)
{
    if (!started())
        return false;
    if (text.isEmpty())
        return nextLine() >= 0 && !failed();
    if (m_metrics.horizontalAdvance(text) <= m_painter.device()->width()) {
        const qreal top = nextLine();
        if (top >= 0)
            m_painter.drawText(QPointF(0, top + m_ascent), text);
        return top >= 0 && !failed();
    }
    // A line wider than the paper goes on under itself rather than off its edge.
    QTextLayout layout(text, m_painter.font(), m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QString> parts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_painter.device()->width());
        parts.append(text.sliced(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    for (const QString &part : std::as_const(parts)) {
        const qreal top = nextLine();
        if (top < 0)
            return false;
        m_painter.drawText(QPointF(0, top + m_ascent), part);
    }
    return !failed();
}

qreal QtLinePrinter::nextLine()
{
    // A line taller than the page goes at its top all the same: a new page would not give it more room.
    if (m_top > 0 && m_top + m_lineHeight > m_painter.device()->height()) {
        if (!m_printer->newPage()) {
            brokeAt("no new page after a full one");
            return -1;
        }
        m_top = 0;
    }
    const qreal top = m_top;
    m_top += m_lineSpacing;
    return top;
}

bool QtLinePrinter::NewPage()
{
    if (!started())
        return false;
    if (!m_printer->newPage())
        brokeAt("no new page");
    m_top = 0;
    return !failed();
}

bool QtLinePrinter::EndDoc()
{
    if (!started())
        return false;
    const bool ended = m_painter.end();
    m_ended = true;
    if (!ended)
        brokeAt("the document could not end");
    m_refusal = refusedJob(*m_printer);
    if (!m_refusal.isEmpty())
        m_broken = true;
    return !failed();
}

QString QtLinePrinter::name() const
{
    return m_printer->printerName();
}

QString QtLinePrinter::refusal() const
{
    return m_refusal;
}
