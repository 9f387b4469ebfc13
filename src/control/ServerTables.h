#pragma once

#include <string>
#include <vector>

#include "control/server/ServerTable.h"

namespace dokarscan::control {

// The seven reference tables the control asks the server for, by request mode
// 1 to 7, and the lists the start-up derives from them.
struct ServerTables {
    static constexpr int kFirstMode = 1;
    static constexpr int kLastMode = 7;

    ServerTable docInf;         // mode 1, Doc_Inf_List
    ServerTable dmFormInf;      // mode 2, DM_FORM_INF_List
    ServerTable formInf;        // mode 3, FORM_INF_List
    ServerTable checkRuleInf;   // mode 4, CHECK_RULE_INF_List
    ServerTable memoInf;        // mode 5, MEMO_INF_List
    ServerTable workInf;        // mode 6, WORK_INF_List (system parameters)
    ServerTable latestFormInf;  // mode 7, LASTEST_FORM_INF_List

    // Derived lists: T1.FORM_ID and T1.DOC_NO of every FORM_INF_List row, in
    // step (duplicates kept); DOC_NO of every Doc_Inf_List row flagged IS_IN_WH "Y".
    std::vector<std::string> formIdList;
    std::vector<std::string> formDocNoList;
    std::vector<std::string> inWarehouseDocNoList;

    // The table of a request mode; throws std::out_of_range for another number.
    ServerTable& byMode(int mode);
    const ServerTable& byMode(int mode) const;

    // The column list the control requests for a mode (comma text, request order).
    static const std::string& columnsFor(int mode);
    // The table's name, e.g. "Doc_Inf_List".
    static const std::string& nameFor(int mode);
};

// Fills formIdList and formDocNoList from formInf (replacing what they held).
void BuildFormDocLists(ServerTables& tables);
// Fills inWarehouseDocNoList from docInf (replacing what it held).
void BuildInWarehouseDocList(ServerTables& tables);

}  // namespace dokarscan::control
