#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace dokarscan::support {

// Owners of libcurl objects, each freed by its own libcurl function.
struct CurlEasyCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlSlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlMimeFree {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct CurlUrlCleanup {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

using CurlPtr = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistFree>;
using CurlMimePtr = std::unique_ptr<curl_mime, CurlMimeFree>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlCleanup>;

// One part of a parsed address; empty when the address has no such part.
inline std::string CurlUrlPart(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(u, part, &value, flags) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

}  // namespace dokarscan::support
