#pragma once

#include <string>

namespace dokarscan::support {

// Process-wide proxy switch, off at load. The control turns it on when its
// `useproxy` property is "Y"; nothing turns it off again.
extern bool UseProxy;

// True when a proxy is configured: the local setting `proxy`, else the environment's
// https_proxy / http_proxy (either case).
bool IsProxyEnabled();
// The user name and password of a proxy address ("user:pass@host:port").
struct ProxyCredentials {
    std::string user, password;
};

// Host and port of that proxy, read by libcurl's address parser ("host:port",
// a scheme, credentials and a trailing "/" allowed). Without a port it is 80.
// Without a proxy the host is empty and the port untouched. Credentials never
// stay in the host; they go to `credentials` when asked for. Throws
// std::invalid_argument (without the setting's text) when it does not parse.
void GetProxyServer(std::string& host, int& port, ProxyCredentials* credentials = nullptr);

}  // namespace dokarscan::support
