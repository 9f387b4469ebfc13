/*
 * Finds the proxy to use and splits its address into host, port and credentials. proxyText takes
 * the local setting first and falls back to environment variables; IsProxyEnabled and
 * GetProxyServer both read it afresh on each call, and the parse goes through a libcurl URL
 * handle.
 */
#include "support/HttpProxy.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "support/CurlHandles.h"
#include "support/LocalSettings.h"

namespace dokarscan::support {

bool UseProxy = false;

namespace {

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The configured proxy text: the local setting, else the environment.
std::string proxyText() {
    std::string text = LocalSettings::current().proxy;
    // The first non-empty variable wins, so https_proxy beats http_proxy; none is read when the
    // setting is set.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        if (!text.empty()) break;
        text = envValue(name);
    }
    return text;
}

}  // namespace

bool IsProxyEnabled() { return !proxyText().empty(); }

void GetProxyServer(std::string& host, int& port, ProxyCredentials* credentials) {
    host.clear();
    if (credentials) *credentials = {};
    const std::string text = proxyText();
    if (text.empty()) return;
    CurlUrlPtr u(curl_url());
    if (!u) throw std::bad_alloc();
    // The message names libcurl's reason only: the setting may hold a password.
    const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME);
    if (rc != CURLUE_OK)
        throw std::invalid_argument(std::string("The proxy setting is no valid address: ") + curl_url_strerror(rc));
    const std::string portText = CurlUrlPart(u.get(), CURLUPART_PORT);
    host = CurlUrlPart(u.get(), CURLUPART_HOST);
    port = portText.empty() ? 80 : std::stoi(portText);
    if (credentials) {
        credentials->user = CurlUrlPart(u.get(), CURLUPART_USER, CURLU_URLDECODE);
        credentials->password = CurlUrlPart(u.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    }
}

}  // namespace dokarscan::support
