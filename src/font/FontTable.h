#pragma once

#include <QList>

#include <array>
#include <cstddef>
#include <string_view>

// Every control that shows the display font, window by window. A new choice goes to them in this order; a
// window's load gives the font to its own rows in the same relative order.
class FontTable
{
public:
    struct Row
    {
        const char *window;
        const char *control;
    };
    static constexpr std::size_t RowCount = 48;

    static const std::array<Row, RowCount> &rows();
    // The rows of one window (`FrmEnter`, ...), in the table's order; none for a window not in the table.
    static QList<Row> rowsOf(std::string_view window);
};
