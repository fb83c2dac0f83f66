#pragma once

#include <QString>

// A page-oriented text device: lines one under the other from the top of a page, a new page on request, and the
// end of the document, which releases it to the printer. Every operation says whether the device still works.
class LinePrinter
{
public:
    virtual ~LinePrinter() = default;

    // Prints `text` and ends the line; an empty text is an empty line.
    virtual bool printLine(const QString &text) = 0;
    virtual bool NewPage() = 0;
    virtual bool EndDoc() = 0;

    // The printer's name as the system knows it; empty for a device that has none.
    virtual QString name() const { return {}; }
    // The print server's reason when it refused the document at its end; empty when it did not, or could not say.
    virtual QString refusal() const { return {}; }
};
