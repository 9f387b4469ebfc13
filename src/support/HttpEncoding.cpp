/*
 * Turns field names and values into URL and form text, and splits the loose fields text of an
 * upload into name/value pairs. UrlEncodeUtf8 encodes one name or value and HttpQuery joins such
 * pairs; HttpEscapeQueryText instead takes a whole query that already holds its separators.
 * SplitUploadFields and UploadFieldsOnWire both end in uploadField, so a text form and a field
 * list give the same parts.
 */
#include "support/HttpEncoding.h"

#include "support/StringHelpers.h"

namespace dokarscan::support {

namespace {

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    AppendHexByte(out, c);
}

std::string_view trimBlanks(std::string_view s) {
    // Every byte up to the blank counts, so tabs and line breaks are trimmed too; bytes from 0x80
    // up never are, since the cast keeps them above it.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One item of an upload's fields text: name and value when it holds "=" with text
// on both sides, otherwise a name with an empty value.
std::pair<std::string, std::string> uploadField(std::string_view item) {
    // "k=v" gives ("k", "v"), while "k=" and "=v" stay whole names: ("k=", "") and ("=v", "").
    const std::size_t eq = item.find('=');
    if (eq != std::string_view::npos && eq > 0 && eq + 1 < item.size())
        return {std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))};
    return {std::string(item), std::string()};
}

}  // namespace

std::string UrlEncodeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // "a b/ü" becomes "a+b%2F%C3%BC": each of the two UTF-8 bytes of ü is escaped on its own.
        if (isAsciiAlnum(c) || std::string_view("!$'()*-.@_").find(ch) != std::string_view::npos)
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            appendEscaped(out, c);
    }
    return out;
}

std::string HttpQuery(const HttpFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += UrlEncodeUtf8(name);
        out += '=';
        out += UrlEncodeUtf8(value);
    }
    return out;
}

std::string HttpEscapeQueryText(std::string_view query) {
    // RFC 3986 query characters, "%" kept for text the caller encoded already.
    constexpr std::string_view kKeep = "-._~!$&'()*+,;=:@/?%";
    std::string out;
    out.reserve(query.size());
    for (char ch : query) {
        auto c = static_cast<unsigned char>(ch);
        // A blank becomes "%20" here, not "+": "a b#c" gives "a%20b%23c".
        if (isAsciiAlnum(c) || kKeep.find(ch) != std::string_view::npos)
            out += ch;
        else
            appendEscaped(out, c);
    }
    return out;
}

HttpFields SplitUploadFields(std::string_view fields) {
    std::string_view text = trimBlanks(fields);
    HttpFields out;
    if (text.empty()) return out;
    // The first delimiter found in the order "&", "@", "$" splits the whole text: "x=a@b&y=2"
    // splits only at "&", so "a@b" stays one value.
    char delimiter = '$';
    if (text.find('&') != std::string_view::npos)
        delimiter = '&';
    else if (text.find('@') != std::string_view::npos)
        delimiter = '@';
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(delimiter, start);
        std::string_view item =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out.push_back(uploadField(item));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

HttpFields UploadFieldsOnWire(const HttpFields& fields) {
    HttpFields out;
    out.reserve(fields.size());
    // Rejoining with "=" lets uploadField decide as for a text item: ("k", "") becomes ("k=", ""),
    // and ("k", "v&w") stays one field.
    for (const auto& [name, value] : fields) out.push_back(uploadField(std::string(name).append("=").append(value)));
    return out;
}

}  // namespace dokarscan::support
