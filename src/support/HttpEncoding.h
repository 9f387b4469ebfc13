#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dokarscan::support {

// Request fields in the order they are sent.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encoding of a UTF-8 text that may hold any character: ASCII letters,
// digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+", every other byte
// becomes "%" and two upper-case hexadecimal digits.
std::string UrlEncodeUtf8(std::string_view text);

// "name=value&name=value" with names and values encoded by UrlEncodeUtf8.
std::string HttpQuery(const HttpFields& fields);

// A query or form text handed over whole: bytes that cannot stand in a URL (blanks,
// controls, "#", non-ASCII...) are percent-encoded; letters, digits and the
// separators "&", "=", "%" and "+" stay as they are.
std::string HttpEscapeQueryText(std::string_view query);

// The fields text of an upload split as the server expects: trimmed, split at "&"
// when it holds one, else at "@", else at "$"; a delimiter at the end gives an
// empty item. An item with "=" and text on both sides is name and value (split at
// the first "="); any other item is a name with an empty value.
HttpFields SplitUploadFields(std::string_view fields);

// Name/value fields as SplitUploadFields would send them joined by "&": a field
// with an empty value goes out as a part named name + "=". Values are never split
// again, so a value holding "&" stays one field.
HttpFields UploadFieldsOnWire(const HttpFields& fields);

}  // namespace dokarscan::support
