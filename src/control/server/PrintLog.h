#pragma once

#include <string>

namespace dokarscan::control {

struct ServerSession;

// Reports a printed case to the server after its pages were printed. True when
// the server took the log; false with the reason in the session's lastError.
// Every first line but "1" counts as taken unless the login page came back.
// `data` and `verify` are the control's properties of the same names.
bool PostPrintLog(ServerSession& session, const std::string& data, const std::string& verify,
                  const std::string& caseNo);

inline constexpr const char* kPrintLogService = "service/dokarc/DOKARC06/printlog";

}  // namespace dokarscan::control
