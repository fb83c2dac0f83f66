#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class LinePrinter;
class RecordArray;

// The printed listing made on a thread of its own, so that a print server that does not answer holds the program
// for a limited time only. Meanwhile the windows are painted but take no input, so no other command runs before
// the job has ended or been given up.
class PrintJob
{
public:
    enum class Result {
        Printed,
        NoPrinter, // there is no default printer
        Failed, // the printer failed on the way
        Refused, // the print server refused the document
        NoAnswer, // a step of the job waited longer than the time limit
    };
    struct Outcome
    {
        Result result = Result::Printed;
        QString printer; // the refusing printer's name
        QString reason; // the print server's reason for refusing
    };
    // Called on the job's thread; the printer it makes is used and destroyed there.
    using OpenPrinter = std::function<std::unique_ptr<LinePrinter>()>;

    // Long enough for a print server that is only slow, short enough for a user who waits.
    static constexpr std::chrono::milliseconds DefaultTimeLimit {15000};

    // Opens the printer and prints records 1..count of `table` as the printed listing does. A step that makes no
    // progress for `timeLimit` (opening the printer, a line, the end of the document, which hands it to the print
    // server) gives the job up: it is sent nothing more, and a document not yet handed over is dropped.
    static Outcome run(const OpenPrinter &openPrinter, const RecordArray &table, int count, int currentYear,
                       std::chrono::milliseconds timeLimit = DefaultTimeLimit);

    // What to tell the user; empty when the records were printed.
    static QString problem(const Outcome &outcome);
};
