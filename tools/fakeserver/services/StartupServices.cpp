// The services the control reads at start-up: the server's clock, the list of
// forms that already have a template, and the reference tables, answered from
// the plain-text tables under <data>/tables/ and <data>/samples.txt.
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "ServiceRegistry.h"
#include "support/LocalSettings.h"
#include "support/StringHelpers.h"
#include "support/TextCipher.h"

namespace {

using dokarscan::fakeserver::RecordedRequest;
using dokarscan::fakeserver::Reply;
using dokarscan::support::SplitToNewList;

// Path prefix shared by the three start-up handlers registered at the end of this file.
constexpr const char* kRoot = "/service/dokarc/DOKARC01/";
// How far a request's checktime may be from the server's clock.
constexpr long long kChecktimeToleranceSeconds = 600;

// Builds a success body: the status line "0", then each entry followed by CRLF. For example
// {"a","b"} gives "0\r\na\r\nb\r\n", and {""} gives "0\r\n\r\n".
std::string replyOk(const std::vector<std::string>& lines) {
    std::string body = "0\r\n";
    for (const std::string& l : lines) body += l + "\r\n";
    return body;
}

// A refusal body is the status line "1" followed by the reason on its own line.
Reply refuse(const std::string& reason) { return Reply::text("1\r\n" + reason + "\r\n"); }

// Lines of a fixture file without comments, blank lines and line-end CRs.
std::vector<std::string> fixtureLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    // A missing file leaves the stream failed, so the loop never runs and the result is empty;
    // callers treat that as "no fixture".
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Strips a trailing CR so fixtures saved with CRLF line ends compare the same as LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines.push_back(line);
    }
    return lines;
}

// Formats t in local time as 14 digits; the 16-byte buffer holds those plus the terminating NUL.
std::string stamp(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

// "yyyymmddhhmmss" in local time to seconds since the epoch; -1 when it is not one.
long long parseStamp(const std::string& s) {
    // Anything but exactly 14 decimal digits is rejected before std::stoi can see it.
    if (s.size() != 14 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
    std::tm tm{};
    tm.tm_year = std::stoi(s.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(s.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(s.substr(6, 2));
    tm.tm_hour = std::stoi(s.substr(8, 2));
    tm.tm_min = std::stoi(s.substr(10, 2));
    tm.tm_sec = std::stoi(s.substr(12, 2));
    // Lets mktime work out daylight saving itself instead of assuming it.
    tm.tm_isdst = -1;
    std::tm check = tm;
    std::time_t t = std::mktime(&tm);
    // mktime normalises out-of-range fields, so day 30 of month 02 would become a day in month 03;
    // comparing the day and month against the copy rejects such stamps.
    if (t == -1 || tm.tm_mday != check.tm_mday || tm.tm_mon != check.tm_mon) return -1;
    return static_cast<long long>(t);
}

// Maps the request's mode "1" to "7" onto a table file base name; the static map is built once on
// first use.
const std::map<std::string, std::string>& tableFiles() {
    static const std::map<std::string, std::string> files = {
        {"1", "Doc_Inf_List"},  {"2", "DM_FORM_INF_List"}, {"3", "FORM_INF_List"},         {"4", "CHECK_RULE_INF_List"},
        {"5", "MEMO_INF_List"}, {"6", "WORK_INF_List"},    {"7", "LASTEST_FORM_INF_List"},
    };
    return files;
}

bool decipher(const std::string& text, std::string& plain) {
    try {
        plain = dokarscan::support::EncryptText("D", text, dokarscan::support::LocalSettings::current().textKey);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Checks run in this order: mode, work_no, checktime decipher, stamp format, clock skew, col
// decipher. The first failure is the reason returned.
Reply tables(const std::filesystem::path& dataDir, const RecordedRequest& r) {
    const std::string mode = r.param("mode").value_or("");
    const auto file = tableFiles().find(mode);
    if (file == tableFiles().end()) return refuse("mode 參數錯誤");
    const std::string workNo = r.param("work_no").value_or("");
    if (workNo.empty()) return refuse("缺少 work_no");

    std::string checktime, columns;
    if (!decipher(r.param("checktime").value_or(""), checktime)) return refuse("checktime 無法解密");
    const long long t = parseStamp(checktime);
    if (t < 0) return refuse("checktime 格式錯誤");
    // The skew is signed, so a checktime 600 seconds either way passes and 601 is refused.
    const long long skew = t - static_cast<long long>(std::time(nullptr));
    if (skew > kChecktimeToleranceSeconds || skew < -kChecktimeToleranceSeconds) return refuse("checktime 逾時");
    if (!decipher(r.param("col").value_or(""), columns) || columns.empty()) return refuse("col 無法解密");

    // The table is tables/<name>.txt; its first fixture line is the '|'-separated header that col
    // names are looked up in.
    const std::vector<std::string> lines = fixtureLines(dataDir / "tables" / (file->second + ".txt"));
    if (lines.empty()) return refuse("資料表不存在");
    const std::vector<std::string> header = SplitToNewList("|", lines[0]);
    auto indexOf = [&](const std::string& name) -> int {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        return -1;
    };
    std::vector<int> wanted;
    for (const std::string& name : SplitToNewList(",", columns)) {
        int i = indexOf(name);
        if (i < 0) return refuse("欄位不存在: " + name);
        wanted.push_back(i);
    }
    int workColumn = indexOf("WORK_NO");
    // With neither WORK_NO nor T1.WORK_NO in the header, no row is filtered and every row is
    // returned.
    if (workColumn < 0) workColumn = indexOf("T1.WORK_NO");

    std::vector<std::string> rows;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = SplitToNewList("|", lines[l]);
        // A row shorter than the header yields an empty string for the missing columns instead of
        // reading past the end.
        auto field = [&](int i) { return i < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(i)] : ""; };
        if (workColumn >= 0 && field(workColumn) != workNo) continue;
        std::string row;
        // Requested columns are joined with "!@!" in col order. For header A|B|C, row 1|2|3 and
        // col "A,C", the result is "1!@!3".
        for (size_t i = 0; i < wanted.size(); ++i) row += (i ? "!@!" : "") + field(wanted[i]);
        rows.push_back(row);
    }
    // When no row matches, the body is just "0\r\n".
    return Reply::text(replyOk(rows));
}

// Returns the text after the first '|' of the first samples.txt line whose prefix equals work_no;
// when none matches, it answers success with one empty line.
Reply samples(const std::filesystem::path& dataDir, const RecordedRequest& r) {
    const std::string workNo = r.param("work_no").value_or("");
    for (const std::string& line : fixtureLines(dataDir / "samples.txt")) {
        auto bar = line.find('|');
        if (bar != std::string::npos && line.substr(0, bar) == workNo)
            return Reply::text(replyOk({line.substr(bar + 1)}));
    }
    return Reply::text(replyOk({""}));
}

}  // namespace

// Each lambda captures dataDir by value, so fixtures are read from disk on every request.
FAKESERVER_SERVICE(startup_reads) {
    const std::string root = kRoot;
    server.handle("GET", root + "servertimeforocx",
                  [](const RecordedRequest&) { return Reply::text(replyOk({stamp(std::time(nullptr))})); });
    server.handle("GET", root + "serversampleforocx",
                  [dataDir](const RecordedRequest& r) { return samples(dataDir, r); });
    server.handle("GET", root + "tables", [dataDir](const RecordedRequest& r) { return tables(dataDir, r); });
}
