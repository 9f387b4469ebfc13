#include <gtest/gtest.h>

#include "control/server/ServerTable.h"
#include "control/server/ServerTables.h"
#include "support/CommaText.h"

using namespace dokarscan::control;
using Items = std::vector<std::string>;

TEST(CommaText, SplitsLikeThePlatformList) {
    struct Case {
        std::string text;
        Items items;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"A", {"A"}},
        {"A,B,C", {"A", "B", "C"}},
        {"A,,C", {"A", "", "C"}},
        {"A,", {"A", ""}},
        {",A", {"", "A"}},
        {"A, ", {"A"}},                        // blanks after the last comma are skipped
        {"A B", {"A", "B"}},                   // a blank separates outside quotes
        {"A , B", {"A", "B"}},                 // blanks around a comma make one separator
        {"A\tB\r\nC", {"A", "B", "C"}},        // control characters separate too
        {" NSCAN,DSCAN", {"NSCAN", "DSCAN"}},  // leading blanks skipped
        {"\"a, b\",c", {"a, b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"open", {"open"}},  // an unclosed quote runs to the end
        {"\"\",x", {"", "x"}},
        {"中文,表單", {"中文", "表單"}},  // bytes of UTF-8 are not separators
    };
    for (const Case& c : cases)
        EXPECT_EQ(dokarscan::support::SplitCommaText(c.text), c.items) << "text: [" << c.text << "]";
}

namespace {

ServerTable table(Items lines) { return ServerTable(std::move(lines)); }

}  // namespace

TEST(ServerTable, FieldSplittingAndLookupEdges) {
    // A, two separators, C; a row ending in a separator; an empty row; a short row.
    ServerTable t = table({"C1,C2,C3", "A!@!!@!C", "A!@!B!@!", "", "X"});
    EXPECT_EQ(t.value("C1", 1), "A");
    EXPECT_EQ(t.value("C2", 1), "");
    EXPECT_EQ(t.value("C3", 1), "C");
    EXPECT_EQ(ServerTable::splitFields(t.lines()[2]), (Items{"A", "B"}));
    EXPECT_EQ(t.value("C2", 2), "B");
    EXPECT_EQ(t.value("C3", 2), "");
    EXPECT_EQ(ServerTable::splitFields(""), Items{});
    EXPECT_EQ(t.value("C1", 3), "");
    EXPECT_EQ(t.value("C1", 4), "X");
    EXPECT_EQ(t.value("C2", 4), "");
    // Missing column, row past the table, negative row, column names exact and case-sensitive.
    EXPECT_EQ(t.value("C4", 1), "");
    EXPECT_EQ(t.value("C1", 5), "");
    EXPECT_EQ(t.value("C1", -1), "");
    EXPECT_EQ(t.value("c1", 1), "");
    // Row 0 is the column line; reading it by column gives the line's own split, never a data value.
    EXPECT_EQ(GetTableValue(t, "C1", 0), "C1,C2,C3");
    // An empty table finds nothing.
    ServerTable empty;
    EXPECT_EQ(empty.value("C1", 1), "");
    EXPECT_EQ(empty.rowCount(), 0);
}

TEST(ServerTable, StoreDropsTheStatusLineAndReplacesTheTable) {
    ServerTable t = table({"OLD", "x"});
    StoreTableRows("T1.FORM_ID,T1.DOC_NO", {"0", "F1!@!D1", "F2!@!D2"}, t);
    EXPECT_EQ(t.lines(), (Items{"T1.FORM_ID,T1.DOC_NO", "F1!@!D1", "F2!@!D2"}));
    EXPECT_EQ(t.columns(), (Items{"T1.FORM_ID", "T1.DOC_NO"}));
    EXPECT_EQ(GetTableValue(t, "T1.DOC_NO", 2), "D2");
    EXPECT_EQ(GetTableValue(t, "FORM_ID", 1), "");  // the prefix is part of the name
    // "0" and no rows: only the column line remains.
    StoreTableRows("A,B", {"0"}, t);
    EXPECT_EQ(t.lines(), Items{"A,B"});
    EXPECT_EQ(t.rowCount(), 0);
}

TEST(ServerTable, SelectByKeyColumnsThenReadSelectedValues) {
    ServerTable docs = table({
        "DOC_NO,DOC_VERSION,FORM_PAGES,DOC_U_DESC",
        "D1!@!1!@!2!@!Old",
        "D2!@!2!@!9!@!Other",
        "D1!@!2!@!3!@!New",
        "D1!@!2!@!4!@!Dup",
    });
    SelectedRow sel;
    ASSERT_TRUE(SelectTableRow(docs, "FORM_PAGES,DOC_U_DESC", sel, 0, "D1,2", "DOC_NO,DOC_VERSION"));
    EXPECT_EQ(sel.lines(), (Items{"FORM_PAGES,3", "DOC_U_DESC,New"}));  // the first matching row
    EXPECT_EQ(GetSelectedValue(sel, "FORM_PAGES"), "3");
    EXPECT_EQ(GetSelectedValue(sel, "DOC_U_DESC"), "New");
    EXPECT_EQ(GetSelectedValue(sel, "NOPE"), "");

    // No match, empty key values, a table without data rows: false and an empty selection.
    EXPECT_FALSE(SelectTableRow(docs, "FORM_PAGES", sel, 0, "D9,1", "DOC_NO,DOC_VERSION"));
    EXPECT_TRUE(sel.empty());
    ASSERT_TRUE(SelectTableRow(docs, "FORM_PAGES", sel, 0, "D2", "DOC_NO"));
    EXPECT_FALSE(SelectTableRow(docs, "FORM_PAGES", sel, 0, "", "DOC_NO"));
    EXPECT_TRUE(sel.empty());
    EXPECT_FALSE(SelectTableRow(table({"DOC_NO"}), "DOC_NO", sel, 0, "D1", "DOC_NO"));
    // Fewer values than key columns matches nothing rather than comparing with a missing value.
    EXPECT_FALSE(SelectTableRow(docs, "FORM_PAGES", sel, 0, "D1", "DOC_NO,DOC_VERSION"));
    // Comparisons are exact.
    EXPECT_FALSE(SelectTableRow(docs, "FORM_PAGES", sel, 0, "d1", "DOC_NO"));
}

TEST(ServerTable, SelectOneRowByWholeFieldInAnyColumn) {
    ServerTable t = table({"A,B,C", "1!@!2!@!3", "P!@!Q!@!R", "X1!@!Y!@!X"});
    SelectedRow sel;
    EXPECT_TRUE(SelectTableRow(t, "A,C", sel, 3, "X", "B"));  // X is column C, the key column does not matter
    EXPECT_EQ(sel.lines(), (Items{"A,X1", "C,X"}));
    EXPECT_TRUE(SelectTableRow(t, "A", sel, 2, "P,R", ""));
    EXPECT_FALSE(SelectTableRow(t, "A", sel, 2, "P,S", ""));  // every key value must be there
    EXPECT_FALSE(SelectTableRow(t, "A", sel, 3, "X1Y", ""));  // whole fields only, not parts
    EXPECT_FALSE(SelectTableRow(t, "A", sel, 4, "X", ""));    // row past the table
    EXPECT_FALSE(SelectTableRow(t, "A", sel, -1, "X", ""));
    EXPECT_TRUE(sel.empty());
}

TEST(ServerTable, SelectedValueKeepsCommasAndLaterLinesWin) {
    ServerTable forms = table({"T1.FORM_ID,T1.DIVISION", "F1!@!NSCAN,DSCAN"});
    SelectedRow sel;
    ASSERT_TRUE(SelectTableRow(forms, "T1.DIVISION,T1.DIVISION", sel, 0, "F1", "T1.FORM_ID"));
    EXPECT_EQ(GetSelectedValue(sel, "T1.DIVISION"), "NSCAN,DSCAN");
    SelectedRow manual;
    manual.add("K", "1");
    manual.add("K", "2");
    EXPECT_EQ(GetSelectedValue(manual, "K"), "2");
}

TEST(ServerTable, ContainsText) {
    EXPECT_TRUE(ContainsText("NSCAN,DSCAN", "DSCAN"));
    EXPECT_TRUE(ContainsText("NSCAN,DSCAN", "SCAN"));  // a plain substring test
    EXPECT_FALSE(ContainsText("NSCAN,DSCAN", "dscan"));
    EXPECT_FALSE(ContainsText("NSCAN", ""));
    EXPECT_FALSE(ContainsText("", "NSCAN"));
}

TEST(ServerTables, ModesNamesAndDerivedLists) {
    ServerTables t;
    EXPECT_EQ(ServerTables::nameFor(7), "LASTEST_FORM_INF_List");
    EXPECT_EQ(ServerTables::columnsFor(6), "WORK_NO,PARA_NO,PARA_CONTENT");
    EXPECT_EQ(&t.byMode(3), &t.formInf);
    EXPECT_THROW(t.byMode(0), std::out_of_range);
    EXPECT_THROW(ServerTables::columnsFor(8), std::out_of_range);

    StoreTableRows(ServerTables::columnsFor(3), {"0", "W!@!F1!@!D1", "W!@!F2!@!D1", "W!@!F1!@!D1", "W!@!!@!D3"},
                   t.formInf);
    StoreTableRows(ServerTables::columnsFor(1),
                   {"0", "W!@!D1!@!a!@!!@!!@!!@!!@!!@!N!@!Y", "W!@!D2!@!b!@!!@!!@!!@!!@!!@!N!@!y",
                    "W!@!D3!@!c!@!!@!!@!!@!!@!!@!Y!@!Y", "W!@!D1!@!a!@!!@!!@!!@!!@!!@!N!@!Y"},
                   t.docInf);
    t.formIdList = {"stale"};
    BuildFormDocLists(t);
    EXPECT_EQ(t.formIdList, (Items{"F1", "F2", "F1", ""}));
    EXPECT_EQ(t.formDocNoList, (Items{"D1", "D1", "D1", "D3"}));
    BuildInWarehouseDocList(t);
    EXPECT_EQ(t.inWarehouseDocNoList, (Items{"D1", "D3", "D1"}));  // "y" is not "Y"; duplicates kept
}
