#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The rules the add and edit windows apply to a record while the user moves between its five boxes. Pure
// functions of the texts and the year box's focus counter: no widgets.

// The numeric value of a box's text: blanks, tabs and line feeds are ignored anywhere; the longest leading decimal
// number (sign, digits, a full stop and digits, an E or D exponent) or an &H / &O integer is read, and rounded
// half to even. A text without a leading number reads as 0. Empty when the value does not fit 16 bits.
std::optional<qint16> TextToInteger(QStringView text);

enum class EntryBox { None = -1, Text_Name, Text_Month, Text_Day, Text_Age, Text_Event };

// The five texts, in tab order: name, month, day, year, event.
using EntryTexts = std::array<QString, 5>;

struct FieldCheck
{
    enum class Order { MessageFirst, FocusFirst };

    EntryBox target = EntryBox::None; // where the focus goes; None when every rule passes
    QString message; // empty when no message is shown
    Order order = Order::MessageFirst;

    bool operator==(const FieldCheck &) const = default;
};

// The rules, tried in order on the whole record when `leaving` loses the focus: the first that fails decides
// where the focus goes, and a message is shown only when it is the leaving box's own rule.
FieldCheck CheckFields(EntryBox leaving, const EntryTexts &texts, qint16 AgeFocusCount);
