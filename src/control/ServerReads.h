#pragma once

#include <string>
#include <vector>

#include "control/server/ServerSession.h"
#include "control/server/ServerTables.h"

namespace dokarscan::control {

// The read requests of the start-up. Each returns true on success; on failure
// the reason is in session.lastError and nothing it would fill is half-filled.

// Sets session.clock from the server's date and time.
bool GetServerTime(ServerSession& session);

// The form identifiers that already have a template on the server.
bool GetServerSampleList(ServerSession& session, std::vector<std::string>& sampleFormIds);

// Asks for the table of request mode 1..7 with its column list and stores the
// reply in `table`. A row with more fields than columns fails the load, and
// `table` is then left empty.
bool LoadTable(ServerSession& session, int mode, ServerTable& table);

bool LoadDocInfoTable(ServerSession& session, ServerTables& tables);        // mode 1
bool LoadDependencyTable(ServerSession& session, ServerTables& tables);     // mode 2
bool LoadFormInfoTable(ServerSession& session, ServerTables& tables);       // mode 3
bool LoadCheckRuleTable(ServerSession& session, ServerTables& tables);      // mode 4
bool LoadMemoTable(ServerSession& session, ServerTables& tables);           // mode 5
bool LoadWorkParameterTable(ServerSession& session, ServerTables& tables);  // mode 6
bool LoadLatestFormTable(ServerSession& session, ServerTables& tables);     // mode 7

// The start-up's failure message of each read, before lastError.
inline constexpr const char* kServerTimeFailure = "取主機時間時,網路發生錯誤!!";
inline constexpr const char* kSampleListFailure = "取存在範本資訊時,網路發生錯誤!!";
// Of table mode 1..7.
const char* TableLoadFailure(int mode);

// The start-up's reads in their order: the server time, the template list
// (only when `templateMode`, the mode "SAMPLESCAN") and the seven tables. Stops at
// the first failure and sets `failureMessage` to the translated message of that
// read followed by lastError.
bool ReadStartupServerData(ServerSession& session, ServerTables& tables, std::vector<std::string>& sampleFormIds,
                           bool templateMode, std::string& failureMessage);

}  // namespace dokarscan::control
