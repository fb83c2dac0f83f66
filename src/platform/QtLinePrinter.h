#pragma once

#include "platform/LinePrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>

class QPrinter;

// Lines on a Qt printer in its own default font, margins and line spacing. A line that would reach below the
// printable area goes to a new page first, as a printer that feeds its paper by itself would do, and a line wider
// than the paper goes on under itself: nothing is cut off, whatever the font or the paper.
class QtLinePrinter : public LinePrinter
{
public:
    // Prints on `printer` as it is set up: the system's printer, or a PDF file.
    explicit QtLinePrinter(std::unique_ptr<QPrinter> printer);
    // A document that did not reach its end is aborted, so that no part of it is printed. Made, used and destroyed
    // on one thread: the print server's answers are kept per thread.
    ~QtLinePrinter() override;

    // The system's default printer; nothing when there is none (a plain QPrinter would then quietly write a PDF
    // file that nobody sees).
    static std::unique_ptr<LinePrinter> systemDefault();

    bool printLine(const QString &text) override;
    bool NewPage() override;
    bool EndDoc() override;
    QString name() const override;
    QString refusal() const override;

private:
    bool started();
    bool failed();
    void brokeAt(const char *step);
    // The top of the next line, on a new page when it would reach below the printable area; negative when the
    // printer failed.
    qreal nextLine();

    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    qreal m_top = 0; // of the next line, from the top of the printable area
    qreal m_lineSpacing = 0;
    qreal m_ascent = 0;
    qreal m_lineHeight = 0;
    QFontMetricsF m_metrics {QFont()}; // of the painter's font on the printer, once the document has begun
    QString m_refusal;
    bool m_broken = false;
    bool m_ended = false;
};
