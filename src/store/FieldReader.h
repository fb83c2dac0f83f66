#pragma once

#include "store/ReminderRecord.h"

#include <QByteArrayView>
#include <optional>

// Reads the comma-separated field syntax that the data file and the settings file share: fields end at a comma
// or a line end (CR LF, CR or LF), a field that begins with a double quote runs to the next double quote (line
// ends included) and the rest up to the delimiter is passed over, an unquoted field is trimmed of blanks.
class FieldReader
{
public:
    explicit FieldReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    struct Field
    {
        QByteArrayView text;
        bool quoted = false;
    };

    enum class Boundary {
        RecordFollows,
        EndOfFile, // nothing left but blank lines, blanks and Ctrl-Z
        TrailingBytes, // a Ctrl-Z followed by something else: bytes that are no record
    };

    enum class RecordResult {
        Record,
        EndOfFile,
        Unreadable, // a field that cannot be read as its kind, or bytes that are no record
        Damaged, // the file ends inside a record whose fields read so far are all readable
    };

    // Passes over blank lines and blanks between records and tells what follows.
    Boundary skipToRecord();
    // The next field; false when no bytes are left.
    bool nextField(Field &field);
    // One whole data-file record: Name, Month, Day, Year, Event, EveryYear, TwoWeeks, each field judged as it is
    // read. `record` is changed only when a record was read.
    RecordResult readRecord(ReminderRecord &record);

    qsizetype position() const { return m_pos; }

    // A decimal number with "." as separator, an optional sign and an E or D exponent, the whole text.
    static std::optional<double> toNumber(QByteArrayView text);
    // A number rounded half to even that fits 16 bits; an empty field is 0, a quoted one is no number.
    static std::optional<qint16> toInteger(const Field &field);
    // "#TRUE#", "#FALSE#" or an integer (non-zero is true); an empty field is false.
    static std::optional<bool> toFlag(const Field &field);

private:
    // A line exactly as this program writes it, CR LF included; the end of the line, or null when the line takes
    // any other form. Reads at most MaxLineLength bytes, so that many must be there.
    static const char *readWrittenLine(const char *p, ReminderRecord &record);
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    char peek() const { return m_bytes[m_pos]; }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};
