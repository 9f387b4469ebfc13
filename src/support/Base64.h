#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace dokarscan::support {

// MIME base64 as the server expects it: "=" fills the last group and CR LF follows
// every 76 characters (a last line of exactly 76 included). Decoding drops every
// character outside the alphabet and "=" and never fails.

std::string Base64EncodeBytes(std::string_view bytes);
std::string Base64DecodeBytes(std::string_view base64);

void Base64EncodeStream(std::istream& in, std::ostream& out);
void Base64DecodeStream(std::istream& in, std::ostream& out);

// Base64 of the text's bytes in `encoding` (an iconv name, no byte-order mark);
// characters the encoding lacks become "?".
std::string Base64EncodeText(std::string_view text, const std::string& encoding = "UTF-8");
// The text read from the decoded bytes in `encoding`; invalid bytes become "?".
std::string Base64DecodeText(std::string_view base64, const std::string& encoding = "UTF-8");

}  // namespace dokarscan::support
