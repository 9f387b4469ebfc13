#include "support/HttpProxy.h"

#include <cstdlib>
#include <stdexcept>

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
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        if (!text.empty()) break;
        text = envValue(name);
    }
    return text;
}

}  // namespace

bool IsProxyEnabled() { return !proxyText().empty(); }

void GetProxyServer(std::string& host, int& port) {
    host.clear();
    std::string text = proxyText();
    if (text.empty()) return;
    if (auto scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
    while (!text.empty() && text.back() == '/') text.pop_back();
    auto colon = text.rfind(':');
    if (colon == std::string::npos || (text.front() == '[' && text.back() == ']')) {
        host = text;
        port = 80;
        return;
    }
    std::string digits = text.substr(colon + 1);
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(digits, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (digits.empty() || used != digits.size() || value <= 0 || value > 65535)
        throw std::invalid_argument("proxy port is not a number: " + digits);
    host = text.substr(0, colon);
    port = value;
}

}  // namespace dokarscan::support
