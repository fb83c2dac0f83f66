#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The contacts of a vCard file (versions 2.1, 3.0 and 4.0) as properties with their values decoded to text: lines
// unfolded, quoted-printable and the character set undone. The meaning of the properties is the caller's.
struct VCardProperty
{
    QString group; // "item1" of "item1.X-ABDATE", as written
    QString name; // upper case
    QList<std::pair<QString, QString>> parameters; // names in upper case, values as written, one pair a value
    QString value; // backslash escapes left in, so that a structured value can still be split at its ";"

    // The first value of parameter `name` (upper case), empty when there is none; `found` tells the two apart.
    QString parameter(const QString &name, bool *found = nullptr) const;
    // The value with its escapes undone (\, \; \n \N \\).
    QString text() const;
    // The components of a structured value (N, ORG), each with its escapes undone.
    QStringList components() const;
};

struct VCard
{
    int number = 0; // 1 for the file's first card
    QList<VCardProperty> properties;

    // The first property of `name` (upper case), or null.
    const VCardProperty *first(const QString &name) const;
};

namespace VCardReader {

// The cards of `bytes`: UTF-8 with or without a byte-order mark, lines ending in CR LF, LF or CR. Text outside
// the cards and lines that are no property are passed over; a card cut short at the end of the file is read as far
// as it goes. A value in a character set the system cannot convert, or bytes that are no UTF-8 without one, are
// read as Windows-1252, the old exporters' usual code page.
// Only the properties named in `wanted` (upper case) are kept, all when it is empty: the rest (photos, say) is not
// decoded at all.
// `Unicode` bytes are text already decoded (a card of a server's XML answer, written again in UTF-8): a CHARSET
// parameter then applies only to the bytes of a quoted-printable value.
enum class Bytes { AsExported, Unicode };
QList<VCard> read(QByteArrayView bytes, const QList<QByteArray> &wanted = {}, Bytes kind = Bytes::AsExported);
// The same, each card handed to `take` as soon as it is read.
void read(QByteArrayView bytes, const QList<QByteArray> &wanted, const std::function<void(const VCard &)> &take,
          Bytes kind = Bytes::AsExported);

// Undoes quoted-printable: "=XX" is a byte, a "=" at a line end is a soft line break.
QByteArray decodeQuotedPrintable(QByteArrayView encoded);

} // namespace VCardReader
