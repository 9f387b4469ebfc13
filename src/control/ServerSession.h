#pragma once

#include <string>

#include "control/server/ServerClock.h"
#include "support/HttpClient.h"
#include "support/ReplyMemo.h"

namespace dokarscan::control {

// What every request of one control to its web application server needs, and
// what the requests leave behind: the reply memo and the last error.
struct ServerSession {
    std::string url;      // the `url` property, ending in "/"
    std::string rewrite;  // the `rewrite` property: cookie lines sent with every request
    std::string workNo;   // the `work_no` property
    std::string textKey;  // key of the text cipher; empty means the `text_key` local setting

    support::HttpClient client;
    support::ReplyMemo memo;  // the text of the last reply
    std::string lastError;    // the reason of the last failed call; never cleared
    ServerClock clock;        // the server's clock, set by GetServerTime

    // textKey, or the local setting when it is empty.
    std::string cipherKey() const;
};

}  // namespace dokarscan::control
