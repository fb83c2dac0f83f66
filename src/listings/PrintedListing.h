#pragma once

class LinePrinter;
class RecordArray;

// The records on paper: two empty lines, then each record's four lines, and after every 14th record a new page
// that begins with two empty lines, also after the last record when the count is a multiple of 14.
class PrintedListing
{
public:
    static constexpr int RecordsPerPage = 14;

    // Prints records 1..count of `table` and ends the document. False at the printer's first failure, after
    // which nothing more is sent to it.
    static bool print(LinePrinter &printer, const RecordArray &table, int count, int currentYear);
};
