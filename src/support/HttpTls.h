#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>

namespace dokarscan::support {

// Receives the lines that describe the server certificate of a TLS connection.
using TlsLogFn = std::function<void(const std::string& line)>;

// TLS settings shared by the HTTPS and FTPS requests: TLS 1.2 or later, the server
// certificate checked against the system store plus the local setting `ca_file`,
// and the host name checked. `log` (when given) must outlive the transfer.
void applyTlsSettings(CURL* curl, const TlsLogFn* log);

}  // namespace dokarscan::support
