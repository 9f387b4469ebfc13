/*
 * Maps request modes 1 to 7 to the member tables of ServerTables and to each table's name and
 * column list, and derives flat lists from the form and document tables once they are loaded. The
 * column list sent with the request also becomes the stored header, so a field is found by name at
 * the position the request asked for it.
 */
#include "control/server/ServerTables.h"

#include <array>
#include <stdexcept>

namespace dokarscan::control {

namespace {

struct TableSpec {
    std::string name;
    std::string columns;
};

// The array order is the mode order: entry mode-1 holds that mode's table.
const std::array<TableSpec, 7>& specs() {
    static const std::array<TableSpec, 7> s{{
        {"Doc_Inf_List",
         "WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH"},
        {"DM_FORM_INF_List", "WORK_NO,MAIN_FORM_ID,DOC_VERSION,DEPE_FORM_ID,MUTEX_FORM_ID"},
        {"FORM_INF_List",
         "T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION,T1.ANCHOR,"
         "T1.MAX_PAGE,T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.IS_PRINT,T2.DOC_TYPE"},
        {"CHECK_RULE_INF_List", "WORK_NO,CHECK_NO,CHECK_RULE_DESC,MESG_SHOW_TYPE,MESG_DISP_TYPE,CHECK_MESG,SCAN_MODE"},
        {"MEMO_INF_List", "T1.WORK_NO,T1.MEMO_TYPE,T1.MEMO_CONTENT,T2.MEMO_TYPE_NAME"},
        {"WORK_INF_List", "WORK_NO,PARA_NO,PARA_CONTENT"},
        {"LASTEST_FORM_INF_List", "FORM_ID,DOC_NO"},
    }};
    return s;
}

const TableSpec& specFor(int mode) {
    // Any number outside 1..7 throws before the array is indexed, so mode-1 never reads outside
    // the seven entries.
    if (mode < ServerTables::kFirstMode || mode > ServerTables::kLastMode)
        throw std::out_of_range("no server table for request mode " + std::to_string(mode));
    return specs()[static_cast<size_t>(mode - 1)];
}

}  // namespace

ServerTable& ServerTables::byMode(int mode) {
    // The non-const overload goes through the const one, so both map modes and throw in the same
    // way.
    return const_cast<ServerTable&>(static_cast<const ServerTables*>(this)->byMode(mode));
}

const ServerTable& ServerTables::byMode(int mode) const {
    switch (mode) {
        case 1:
            return docInf;
        case 2:
            return dmFormInf;
        case 3:
            return formInf;
        case 4:
            return checkRuleInf;
        case 5:
            return memoInf;
        case 6:
            return workInf;
        case 7:
            return latestFormInf;
    }
    throw std::out_of_range("no server table for request mode " + std::to_string(mode));
}

const std::string& ServerTables::columnsFor(int mode) { return specFor(mode).columns; }

const std::string& ServerTables::nameFor(int mode) { return specFor(mode).name; }

// Both lists are cleared and then grow in step, one entry per data row starting after the header,
// with empty strings for absent fields. Index i of formIdList therefore pairs with index i of
// formDocNoList.
void BuildFormDocLists(ServerTables& tables) {
    tables.formIdList.clear();
    tables.formDocNoList.clear();
    const ServerTable& t = tables.formInf;
    for (int r = 1; r < t.lineCount(); ++r) {
        tables.formIdList.push_back(t.value("T1.FORM_ID", r));
        tables.formDocNoList.push_back(t.value("T1.DOC_NO", r));
    }
}

void BuildInWarehouseDocList(ServerTables& tables) {
    tables.inWarehouseDocNoList.clear();
    const ServerTable& t = tables.docInf;
    // Only an exact "Y" counts; "y" or "Y " does not.
    for (int r = 1; r < t.lineCount(); ++r)
        if (t.value("IS_IN_WH", r) == "Y") tables.inWarehouseDocNoList.push_back(t.value("DOC_NO", r));
}

}  // namespace dokarscan::control
