#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dokarscan::support {

// An INI file with the platform's profile semantics: section and key names match
// ignoring ASCII case, the first match wins, values are trimmed, lines that are
// not touched are kept as they were, lines end with CR LF, and the file is made
// on the first write. Every call reads the file afresh (a Snapshot reads it once
// for many calls); every write rewrites it whole through a temporary file. Texts are UTF-8; on disk the file keeps its
// byte-order mark, or is in the code page when it has none.
class IniFile {
    struct Content;

public:
    // The file as it was read once: every read answers from memory what the
    // same read of the IniFile would have answered at that moment.
    class Snapshot {
    public:
        std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
        long long readInteger(const std::string& section, const std::string& key, long long def) const;
        bool readBool(const std::string& section, const std::string& key, bool def) const;
        bool sectionExists(const std::string& section) const;
        bool valueExists(const std::string& section, const std::string& key) const;
        std::vector<std::string> readSections() const;
        std::vector<std::string> readSectionValues(const std::string& section) const;

    private:
        friend class IniFile;
        explicit Snapshot(std::shared_ptr<const Content> content) : content_(std::move(content)) {}
        std::shared_ptr<const Content> content_;
    };

    // codepage: empty means the `codepage` local setting.
    explicit IniFile(std::filesystem::path file, std::string codepage = {});

    const std::filesystem::path& fileName() const { return file_; }

    // Reads the file once (a missing file reads as empty).
    Snapshot snapshot() const;

    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal (or "0x"/"$" hexadecimal) integer; the default when absent or not a number.
    long long readInteger(const std::string& section, const std::string& key, long long def) const;
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    // Section names in file order (each once, first spelling).
    std::vector<std::string> readSections() const;
    // Key names of a section in file order (each once).
    std::vector<std::string> readSection(const std::string& section) const;
    // "key=value" lines of a section, values trimmed.
    std::vector<std::string> readSectionValues(const std::string& section) const;
    // The values of a section as readString gives them, by key in ASCII lower
    // case (the first of a key wins), read in one pass for readers that look
    // up many keys.
    std::unordered_map<std::string, std::string> readSectionMap(const std::string& section) const;

    // One key's value, for writeValues.
    struct Value {
        std::string section, key, value;
    };

    // Throws std::runtime_error when the file cannot be written.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, long long value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    // Writes the values in order, as writeString would one by one, in one
    // rewrite of the file: a reader (or a crash) sees all of them or none.
    void writeValues(const std::vector<Value>& values);
    void deleteKey(const std::string& section, const std::string& key);
    void eraseSection(const std::string& section);

private:
    Content load() const;
    void save(const Content& content) const;
    static void setValue(Content& content, const Value& value);

    std::filesystem::path file_;
    std::string codepage_;
};

}  // namespace dokarscan::support
