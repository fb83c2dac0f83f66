/*
 * Prints Qt strings for GoogleTest failures, escaping byte arrays so that line ends, control bytes
 * and non-ASCII bytes stay visible.
 */
#include "QtPrinters.h"

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"';
    // Bytes outside printable ASCII print as hex, e.g. 0xE9 as \xe9, and the stream goes back to
    // decimal so the closing byte count is not shown in hex.
    for (const char c : bytes) {
        if (c == '\r')
            *out << "\\r";
        else if (c == '\n')
            *out << "\\n";
        else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            *out << "\\x" << std::hex << int(static_cast<unsigned char>(c)) << std::dec;
        else
            *out << c;
    }
    *out << "\" (" << bytes.size() << " bytes)";
}
