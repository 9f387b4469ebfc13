#pragma once

#include <cstddef>
#include <string>

#include "support/ReplyMemo.h"

namespace dokarscan::control {

// What the server gives as its reason, fit to show: the first line from
// `fromLine` on that has printable text, without control characters and cut
// after `maxChars` characters (a reply may be a megabyte of anything).
inline constexpr std::size_t kServerReasonMax = 200;
std::string ServerReason(const support::ReplyMemo& memo, std::size_t fromLine, std::size_t maxChars = kServerReasonMax);

}  // namespace dokarscan::control
