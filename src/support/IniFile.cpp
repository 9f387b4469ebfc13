/*
 * Reads and edits INI text kept as a list of lines, so untouched lines go back to disk as they
 * were. load decodes the file into Content, whose header index maps lower-cased section names to
 * their first header line; reads search that Content, and each write loads it, changes lines
 * through setValue, insertLine or eraseLines and saves it whole. A Snapshot shares one loaded
 * Content, so its reads do not touch the file again. The header index must follow every shift of
 * line positions, which the Content methods keep up.
 */
#include "support/IniFile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "support/AtomicFile.h"
#include "support/StringHelpers.h"
#include "support/TextCodec.h"

namespace dokarscan::support {

namespace {

std::string trim(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// "[name]" gives name; anything else gives false.
bool sectionHeader(const std::string& line, std::string& name) {
    std::string t = trim(line);
    // Text after "]" is ignored, so "[a] b" names section "a"; "[a" is no header.
    if (t.size() < 2 || t.front() != '[') return false;
    auto close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(std::string_view(t).substr(1, close - 1));
    return true;
}

// "key=value" gives key and trimmed value; lines without "=" or with an empty key give false.
bool keyLine(const std::string& line, std::string& key, std::string& value) {
    auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trim(std::string_view(line).substr(0, eq));
    // A key starting with ";" marks a commented line such as ";x=1", which is skipped.
    if (key.empty() || key[0] == ';') return false;
    value = trim(std::string_view(line).substr(eq + 1));
    return true;
}

}  // namespace

struct IniFile::Content {
    std::vector<std::string> lines;
    TextCodec::Bom bom = TextCodec::Bom::None;
    // The first header line of each section by its name in ASCII lower case, so
    // that a file of thousands of sections is not searched line by line per key.
    std::unordered_map<std::string, size_t> headers;

    void index() {
        headers.clear();
        std::string name;
        for (size_t i = 0; i < lines.size(); ++i)
            if (sectionHeader(lines[i], name)) headers.emplace(AsciiLower(name), i);
    }
    // Inserts a line that is not a section header.
    void insertLine(size_t pos, std::string line) {
        // A line added at the end, the common case, moves no header.
        if (pos < lines.size())
            for (auto& entry : headers)
                if (entry.second >= pos) ++entry.second;
        // Headers at or after pos have already moved down one, so inserting at a header's own
        // index puts the line before it, at the end of the previous section.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
    }
    void appendSection(const std::string& section) {
        // Recorded before push_back, so the index is that of the new header line.
        headers.emplace(AsciiLower(section), lines.size());
        lines.push_back("[" + section + "]");
    }
    void eraseLines(size_t from, size_t to) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to));
        // Erasing shifts every later line, so the whole index is rebuilt.
        index();
    }

    // Index of the first matching section header, or npos.
    size_t findSection(const std::string& section) const {
        const auto it = headers.find(AsciiLower(section));
        return it == headers.end() ? std::string::npos : it->second;
    }
    // One past the last line of the section that starts at header index h.
    size_t sectionEnd(size_t h) const {
        std::string name;
        // The scan stops at a header of any name, so a section ends where the next begins; for the
        // last section that is lines.size().
        size_t i = h + 1;
        while (i < lines.size() && !sectionHeader(lines[i], name)) ++i;
        return i;
    }
    size_t findKey(size_t h, const std::string& key, std::string* value = nullptr) const {
        if (h == std::string::npos) return std::string::npos;
        std::string k, v;
        for (size_t i = h + 1, end = sectionEnd(h); i < end; ++i) {
            // Lines without "=", such as comments, are passed over; the first key matching
            // ignoring ASCII case wins.
            if (keyLine(lines[i], k, v) && EqualsIgnoreAsciiCase(k, key)) {
                if (value) *value = v;
                return i;
            }
        }
        return std::string::npos;
    }
};

IniFile::IniFile(std::filesystem::path file, std::string codepage)
    : file_(std::move(file)), codepage_(std::move(codepage)) {}

IniFile::Content IniFile::load() const {
    Content c;
    std::ifstream in(file_, std::ios::binary);
    // A missing or unreadable file gives no lines and so reads as an empty file.
    if (!in) return c;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    try {
        text = TextCodec(codepage_).decode(bytes, c.bom);
    } catch (const std::exception&) {
        // A file that is not in the code page is read as UTF-8 rather than lost.
        text = TextCodec::convert(bytes, "UTF-8", "UTF-8", true);
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            c.lines.push_back(text.substr(start));
            break;
        }
        c.lines.push_back(text.substr(start, end - start));
        // CR LF, a lone CR and a lone LF each end one line: "a\r\nb\rc\n" gives "a", "b" and "c",
        // and the final break adds no empty line.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    c.index();
    return c;
}

void IniFile::save(const Content& c) const {
    std::string text;
    // Every line, the last too, ends with CR LF, whatever breaks the file had.
    for (const auto& l : c.lines) text += l + "\r\n";
    // The byte-order mark found by load is written back, so the file keeps its encoding.
    writeFileAtomically(file_, TextCodec(codepage_).encode(text, c.bom));
}

namespace {

// The profile reader drops one pair of matching quotes around a whole value.
std::string unquoted(std::string value) {
    // A value in double quotes around abc gives abc; unlike quotes such as 'abc" or a lone quote
    // stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

// The Content is shared, so copies of a Snapshot read the same lines without loading again.
IniFile::Snapshot IniFile::snapshot() const { return Snapshot(std::make_shared<const Content>(load())); }

std::string IniFile::Snapshot::readString(const std::string& section, const std::string& key,
                                          const std::string& def) const {
    const Content& c = *content_;
    std::string value;
    if (c.findKey(c.findSection(section), key, &value) == std::string::npos) return def;
    return unquoted(std::move(value));
}

std::unordered_map<std::string, std::string> IniFile::readSectionMap(const std::string& section) const {
    const Content c = load();
    std::unordered_map<std::string, std::string> out;
    const size_t h = c.findSection(section);
    if (h == std::string::npos) return out;
    std::string k, v;
    for (size_t i = h + 1, end = c.sectionEnd(h); i < end; ++i)
        if (keyLine(c.lines[i], k, v)) out.try_emplace(AsciiLower(k), unquoted(v));
    return out;
}

long long IniFile::Snapshot::readInteger(const std::string& section, const std::string& key, long long def) const {
    // Goes through readString, so quotes are dropped first: "$1F" gives 31, "-0x10" gives -16, and
    // "12a" or an absent key gives def.
    std::string s = readString(section, key, "");
    if (s.empty()) return def;
    bool negative = s[0] == '-';
    std::string_view digits(s);
    if (negative) digits.remove_prefix(1);
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.starts_with("$")) {
        base = 16;
        digits.remove_prefix(1);
    }
    long long v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return def;
    return negative ? -v : v;
}

bool IniFile::Snapshot::readBool(const std::string& section, const std::string& key, bool def) const {
    // A value that is not a number gives def; any nonzero number, such as "2", is true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::Snapshot::sectionExists(const std::string& section) const {
    return content_->findSection(section) != std::string::npos;
}

bool IniFile::Snapshot::valueExists(const std::string& section, const std::string& key) const {
    return content_->findKey(content_->findSection(section), key) != std::string::npos;
}

std::vector<std::string> IniFile::Snapshot::readSections() const {
    std::vector<std::string> out;
    std::string name;
    for (const auto& l : content_->lines) {
        if (!sectionHeader(l, name)) continue;
        // Names are compared ignoring ASCII case; the first spelling is kept and later ones
        // dropped.
        bool seen = std::any_of(out.begin(), out.end(), [&](const auto& s) { return EqualsIgnoreAsciiCase(s, name); });
        if (!seen) out.push_back(name);
    }
    return out;
}

std::vector<std::string> IniFile::Snapshot::readSectionValues(const std::string& section) const {
    const Content& c = *content_;
    std::vector<std::string> out;
    size_t h = c.findSection(section);
    if (h == std::string::npos) return out;
    std::vector<std::string> keys;
    std::string k, v;
    for (size_t i = h + 1, end = c.sectionEnd(h); i < end; ++i) {
        if (!keyLine(c.lines[i], k, v)) continue;
        // A repeated key is skipped, so each line shows the value readString finds; values keep
        // their quotes here, unlike readString.
        bool seen = std::any_of(keys.begin(), keys.end(), [&](const auto& s) { return EqualsIgnoreAsciiCase(s, k); });
        if (seen) continue;
        keys.push_back(k);
        out.push_back(k.append("=").append(v));
    }
    return out;
}

// Each plain read loads the file anew through a one-off Snapshot, so reading many keys this way
// reads the file once per key.
std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& def) const {
    return snapshot().readString(section, key, def);
}

long long IniFile::readInteger(const std::string& section, const std::string& key, long long def) const {
    return snapshot().readInteger(section, key, def);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
    return snapshot().readBool(section, key, def);
}

bool IniFile::sectionExists(const std::string& section) const { return snapshot().sectionExists(section); }

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    return snapshot().valueExists(section, key);
}

std::vector<std::string> IniFile::readSections() const { return snapshot().readSections(); }

std::vector<std::string> IniFile::readSection(const std::string& section) const {
    std::vector<std::string> out;
    // keyLine splits at the first "=", so a key never holds one and cutting at the first "=" gives
    // the key back.
    for (const auto& kv : readSectionValues(section)) out.push_back(kv.substr(0, kv.find('=')));
    return out;
}

std::vector<std::string> IniFile::readSectionValues(const std::string& section) const {
    return snapshot().readSectionValues(section);
}

void IniFile::setValue(Content& c, const Value& v) {
    // A line break would turn one value into several lines on the next read, and a key with "="
    // would split at it; the throw also stops writeValues before it saves, so the file keeps none
    // of the batch.
    if (v.section.find_first_of("\r\n") != std::string::npos || v.key.find_first_of("\r\n=") != std::string::npos ||
        v.value.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("INI names and values cannot hold a line break");
    size_t h = c.findSection(v.section);
    std::string line = v.key + "=" + v.value;
    if (h == std::string::npos) {
        // A new section goes to the end of the file with its key right after the header.
        c.appendSection(v.section);
        c.lines.push_back(line);
    } else if (size_t k = c.findKey(h, v.key); k != std::string::npos) {
        std::string oldKey, oldValue;
        keyLine(c.lines[k], oldKey, oldValue);
        // The old key spelling is kept and only the value replaced: "Port=1" written by key "port"
        // becomes "Port=2".
        c.lines[k] = oldKey + "=" + v.value;
    } else {
        // After the section's last non-empty line, so a blank separator stays below.
        size_t pos = c.sectionEnd(h);
        while (pos > h + 1 && trim(c.lines[pos - 1]).empty()) --pos;
        c.insertLine(pos, line);
    }
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    writeValues({{section, key, value}});
}

void IniFile::writeValues(const std::vector<Value>& values) {
    // One load and one save for all values, so later values see earlier ones: the same key given
    // twice ends with the second value.
    Content c = load();
    for (const Value& v : values) setValue(c, v);
    save(c);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, long long value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    Content c = load();
    size_t k = c.findKey(c.findSection(section), key);
    // With nothing to delete the file is not written, and a missing file is not created.
    if (k == std::string::npos) return;
    // Only the first matching line goes; a repeated key further down then becomes the one read.
    c.eraseLines(k, k + 1);
    save(c);
}

void IniFile::eraseSection(const std::string& section) {
    Content c = load();
    size_t h = c.findSection(section);
    if (h == std::string::npos) return;
    // Removes the header and every line up to the next header, comments and blank lines included;
    // a later section of the same name stays and becomes the one found.
    c.eraseLines(h, c.sectionEnd(h));
    save(c);
}

}  // namespace dokarscan::support
