#pragma once

#include <string>

namespace dokarscan::support {

// Process-wide proxy switch, off at load. The control turns it on when its
// `useproxy` property is "Y"; nothing turns it off again.
extern bool UseProxy;

// True when a proxy is configured: the local setting `proxy`, else the environment's
// https_proxy / http_proxy (either case).
bool IsProxyEnabled();
// Host and port of that proxy ("host:port", a scheme and trailing "/" allowed).
// Without ":" the port is 80. Without a proxy the host is empty and the port untouched.
// Throws std::invalid_argument when the port is not a number.
void GetProxyServer(std::string& host, int& port);

}  // namespace dokarscan::support
