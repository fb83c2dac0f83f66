/*
 * Holds a fixed table of 48 pairs of window and control names. `rows` gives the whole table, and
 * `rowsOf` picks one window's rows by a scan that keeps the table's order.
 */
#include "font/FontTable.h"

namespace {

// The add window's option buttons come last: they follow the listing window's controls.
constexpr std::array<FontTable::Row, FontTable::RowCount> Rows {{
    {"FrmChange1", "ListChange"},
    {"FrmChange1", "LabelChange"},
    {"FrmChange1", "ComCancel"},
    {"FrmChange2", "Label1"},
    {"FrmChange2", "Label_Date"},
    {"FrmChange2", "Label_Date2"},
    {"FrmChange2", "Label_Date3"},
    {"FrmChange2", "Label_Age"},
    {"FrmChange2", "Label2"},
    {"FrmChange2", "Label3"},
    {"FrmChange2", "FrameRemind"},
    {"FrmChange2", "FrameTempOrPerm"},
    {"FrmChange2", "Text_Name"},
    {"FrmChange2", "Text_Month"},
    {"FrmChange2", "Text_Day"},
    {"FrmChange2", "Text_Age"},
    {"FrmChange2", "Text_Event"},
    {"FrmChange2", "ComEnter"},
    {"FrmChange2", "ComCancel"},
    {"FrmChange2", "OptionRemindOneWeek"},
    {"FrmChange2", "OptionRemindTwoWeeks"},
    {"FrmChange2", "OptionOneTime"},
    {"FrmChange2", "OptionEverYear"},
    {"FrmDelete", "ListDelete"},
    {"FrmDelete", "LabelDelete"},
    {"FrmDelete", "ComCancel"},
    {"FrmEnter", "Label1"},
    {"FrmEnter", "Label_Date"},
    {"FrmEnter", "Label_Date2"},
    {"FrmEnter", "Label_Date3"},
    {"FrmEnter", "Label_Age"},
    {"FrmEnter", "Label_Year"},
    {"FrmEnter", "Label3"},
    {"FrmEnter", "FrameRemind"},
    {"FrmEnter", "FrameTempOrPerm"},
    {"FrmEnter", "Text_Name"},
    {"FrmEnter", "Text_Month"},
    {"FrmEnter", "Text_Day"},
    {"FrmEnter", "Text_Age"},
    {"FrmEnter", "Text_Event"},
    {"FrmEnter", "ComEnter"},
    {"FrmEnter", "ComCancel"},
    {"FrmPrint", "List_Print_Bday"},
    {"FrmPrint", "Com_OK"},
    {"FrmEnter", "OptionRemindOneWeek"},
    {"FrmEnter", "OptionRemindTwoWeeks"},
    {"FrmEnter", "OptionOneTime"},
    {"FrmEnter", "OptionEverYear"},
}};

} // namespace

// A reference to the namespace-scope array, which lives as long as the program does.
const std::array<FontTable::Row, FontTable::RowCount> &FontTable::rows()
{
    return Rows;
}

QList<FontTable::Row> FontTable::rowsOf(std::string_view window)
{
    QList<Row> found;
    // A linear scan over all 48 rows. For "FrmEnter" it yields that window's 16 controls, skips
    // the two FrmPrint rows, then yields its four option buttons, 20 rows in all.
    for (const Row &row : Rows) {
        // The string_view is compared by content with the row's text, so a window name held in any
        // buffer matches; an empty name matches no row.
        if (window == row.window)
            found.append(row);
    }
    return found;
}
