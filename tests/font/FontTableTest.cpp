#include "font/FontTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::pair<std::string, std::string>>;

Names namesOf(const auto &rows)
{
    Names names;
    for (const FontTable::Row &row : rows)
        names.emplace_back(row.window, row.control);
    return names;
}

// The table row by row, numbered from 1 as the command walks it: a transcript of the required rows in their order,
// which holds the table to its list and no more. Whether each row's control shows the font is told by the test that
// walks the real windows (FontCommand, AChoiceGoesToAll48ControlsOfHiddenWindowsAndToTheFile).
Names expectedRows()
{
    Names rows;
    const auto add = [&](const char *window, std::initializer_list<const char *> controls) {
        for (const char *control : controls)
            rows.emplace_back(window, control);
    };
    add("FrmChange1", {"ListChange", "LabelChange", "ComCancel"});
    add("FrmChange2", {"Label1",        "Label_Date",          "Label_Date2",
                       "Label_Date3",   "Label_Age",           "Label2",
                       "Label3",        "FrameRemind",         "FrameTempOrPerm",
                       "Text_Name",     "Text_Month",          "Text_Day",
                       "Text_Age",      "Text_Event",          "ComEnter",
                       "ComCancel",     "OptionRemindOneWeek", "OptionRemindTwoWeeks",
                       "OptionOneTime", "OptionEverYear"});
    add("FrmDelete", {"ListDelete", "LabelDelete", "ComCancel"});
    add("FrmEnter",
        {"Label1", "Label_Date", "Label_Date2", "Label_Date3", "Label_Age", "Label_Year", "Label3", "FrameRemind",
         "FrameTempOrPerm", "Text_Name", "Text_Month", "Text_Day", "Text_Age", "Text_Event", "ComEnter", "ComCancel"});
    add("FrmPrint", {"List_Print_Bday", "Com_OK"});
    add("FrmEnter", {"OptionRemindOneWeek", "OptionRemindTwoWeeks", "OptionOneTime", "OptionEverYear"});
    return rows;
}

TEST(FontTable, FortyEightRowsInTheirOrderEachControlOnce)
{
    const Names rows = namesOf(FontTable::rows());
    ASSERT_EQ(rows.size(), 48u);
    EXPECT_EQ(rows, expectedRows());
    EXPECT_EQ(std::set(rows.begin(), rows.end()).size(), rows.size());
    // Spot checks by row number, where the two entry windows differ.
    EXPECT_EQ(rows[9 - 1], (std::pair<std::string, std::string>("FrmChange2", "Label2")));
    EXPECT_EQ(rows[32 - 1], (std::pair<std::string, std::string>("FrmEnter", "Label_Year")));
    EXPECT_EQ(rows[43 - 1], (std::pair<std::string, std::string>("FrmPrint", "List_Print_Bday")));
}

TEST(FontTable, AWindowsRowsKeepTheTablesOrder)
{
    const Names all = namesOf(FontTable::rows());
    const auto numbered = [&](std::initializer_list<std::pair<int, int>> ranges) {
        Names rows;
        for (const auto &[first, last] : ranges)
            rows.insert(rows.end(), all.begin() + (first - 1), all.begin() + last);
        return rows;
    };
    EXPECT_EQ(namesOf(FontTable::rowsOf("FrmChange1")), numbered({{1, 3}}));
    EXPECT_EQ(namesOf(FontTable::rowsOf("FrmChange2")), numbered({{4, 23}}));
    EXPECT_EQ(namesOf(FontTable::rowsOf("FrmDelete")), numbered({{24, 26}}));
    EXPECT_EQ(namesOf(FontTable::rowsOf("FrmEnter")), numbered({{27, 42}, {45, 48}}));
    EXPECT_EQ(namesOf(FontTable::rowsOf("FrmPrint")), numbered({{43, 44}}));
    EXPECT_TRUE(FontTable::rowsOf("FrmMain").isEmpty());
    EXPECT_TRUE(FontTable::rowsOf("FrmAbout").isEmpty());
}

} // namespace
