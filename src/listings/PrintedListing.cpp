/*
 * Sends records to a LinePrinter page by page and stops at the first step the printer reports as
 * failed.
 */
#include "listings/PrintedListing.h"

#include "listings/ListingText.h"
#include "platform/LinePrinter.h"
#include "store/RecordArray.h"

namespace {

bool twoEmptyLines(LinePrinter &printer)
{
    return printer.printLine({}) && printer.printLine({});
}

} // namespace

bool PrintedListing::print(LinePrinter &printer, const RecordArray &table, int count, int currentYear)
{
    if (!twoEmptyLines(printer))
        return false;
    for (int i = 1; i <= count; ++i) {
        for (const QString &line : ListingText::printedBlock(table(i), currentYear)) {
            if (!printer.printLine(line))
                return false;
        }
        // With a count of 28, pages break after records 14 and 28, so the document ends on a page
        // holding only two empty lines.
        if (i % RecordsPerPage == 0 && !(printer.NewPage() && twoEmptyLines(printer)))
            return false;
    }
    return printer.EndDoc();
}
