#pragma once

#include <string>

#include "support/ReplyMemo.h"

namespace dokarscan::control {

// A reply that is a web page (a proxy's or web server's error page sent with
// status 200) rather than the service's line answer: its text begins with a
// tag and holds "<html" or "<!doctype". Such a reply never accepts a case.
bool ReplyIsHtmlPage(const support::ReplyMemo& memo);

// The first line of a reply that is not blank (a web page often begins with
// an empty line), fit to show (ServerReason); empty when every line is.
std::string FirstNonBlankLine(const support::ReplyMemo& memo);

}  // namespace dokarscan::control
