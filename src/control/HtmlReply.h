#pragma once

#include "support/ReplyMemo.h"

namespace dokarscan::control {

// A reply that is a web page (a proxy's or web server's error page sent with
// status 200) rather than the service's line answer: its text begins with a
// tag and holds "<html" or "<!doctype". Such a reply never accepts a case.
bool ReplyIsHtmlPage(const support::ReplyMemo& memo);

}  // namespace dokarscan::control
