#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "control/properties/ControlState.h"
#include "control/server/ServerTables.h"

namespace dokarscan::test {

// The case root the control keeps for `mode` under a data folder (work "W1",
// unit "U1").
inline std::filesystem::path scanTempRoot(const std::filesystem::path& dataRoot, const std::string& mode) {
    return dataRoot / "Scantemp" / "W1" / "U1" / mode;
}

// The state a control is in once the page has named its mode: the case root
// (made on disk) and the mode with its caption, when one is given.
inline void setPageMode(control::ControlState& s, const std::filesystem::path& caseRoot, const std::string& mode,
                        const std::string& modeName = {}) {
    std::filesystem::create_directories(caseRoot);
    s.caseRoot = caseRoot;
    s.props.mode = mode;
    if (!modeName.empty()) s.props.modeName = modeName;
}

// The server's document and form tables (header line first) and the lists the
// control builds from them once they have come.
inline void setServerTables(control::ServerTables& tables, std::vector<std::string> docInf,
                            std::vector<std::string> formInf) {
    tables.docInf = control::ServerTable(std::move(docInf));
    tables.formInf = control::ServerTable(std::move(formInf));
    control::BuildFormDocLists(tables);
    control::BuildInWarehouseDocList(tables);
}

}  // namespace dokarscan::test
