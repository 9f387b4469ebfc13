/*
 * Turns the text of a virtual source's fault file into a FaultScript. parse reads it line by line,
 * drops "#" comments and splits each line into at most three words. It matches those words against
 * the known fault forms and stores the setting in the matching field; any other line throws with
 * its line number. load reads the folder's file whole and hands it to parse, and CapabilityByName
 * maps the names a "refuse" line may use to capability codes.
 */
#include "platform/twain/FaultScript.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dokarscan::platform::twain {

// Linear search over a fixed table of twelve names. The match is exact and case-sensitive, so
// "icap_units" gives 0, and parse treats 0 as an unknown name and rejects the line.
TW_UINT16 CapabilityByName(const std::string& name) {
    static const std::pair<const char*, TW_UINT16> kCaps[] = {
        {"CAP_XFERCOUNT", CAP_XFERCOUNT},
        {"ICAP_PIXELTYPE", ICAP_PIXELTYPE},
        {"ICAP_UNITS", ICAP_UNITS},
        {"ICAP_XFERMECH", ICAP_XFERMECH},
        {"CAP_INDICATORS", CAP_INDICATORS},
        {"CAP_DUPLEX", CAP_DUPLEX},
        {"CAP_DUPLEXENABLED", CAP_DUPLEXENABLED},
        {"ICAP_BRIGHTNESS", ICAP_BRIGHTNESS},
        {"ICAP_CONTRAST", ICAP_CONTRAST},
        {"ICAP_XRESOLUTION", ICAP_XRESOLUTION},
        {"ICAP_YRESOLUTION", ICAP_YRESOLUTION},
        {"ICAP_BITDEPTH", ICAP_BITDEPTH},
    };
    for (const auto& [n, c] : kCaps)
        if (name == n) return c;
    return 0;
}

FaultScript FaultScript::parse(const std::string& text) {
    FaultScript f;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Everything from the first "#" on is dropped, so "cancel at 3 # second page" reads as
        // "cancel at 3". A blank or comment-only line leaves a empty and is skipped.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string a, b, c, extra;
        // A fourth word is read only to catch lines that are too long: extra is then non-empty, ok
        // turns false and the line falls through to the error.
        words >> a >> b >> c >> extra;
        if (a.empty()) continue;
        // Accepts only a whole non-negative decimal, because stoi must use up the full word. "3x"
        // and "-1" throw here, and so does an out-of-range value: stoi's exception is caught and
        // rethrown with the line number.
        auto number = [&](const std::string& s) {
            try {
                std::size_t used = 0;
                int v = std::stoi(s, &used);
                if (used == s.size() && v >= 0) return v;
            } catch (const std::exception&) {
            }
            throw std::runtime_error("faults.txt line " + std::to_string(lineNo) + ": not a count: \"" + s + "\"");
        };
        // Each form needs its exact word count, so "cancel at" with no count fails its branch. A
        // repeated line overwrites the earlier value, and repeated "refuse" lines collapse in the
        // set.
        bool ok = extra.empty();
        if (ok && a == "open" && b == "refused" && c.empty())
            f.openRefused = true;
        else if (ok && a == "refuse" && !b.empty() && c.empty() && CapabilityByName(b))
            f.refusedCaps.insert(CapabilityByName(b));
        else if (ok && a == "imageinfo" && b == "refused" && !c.empty())
            f.imageInfoRefusals = number(c);
        else if (ok && a == "cancel" && b == "at" && !c.empty())
            f.cancelAt = number(c);
        else if (ok && a == "fail" && b == "at" && !c.empty())
            f.failAt = number(c);
        else if (ok && a == "close" && b == "after" && !c.empty())
            f.closeAfter = number(c);
        else if (ok && a == "duplex" && !b.empty() && c.empty() && number(b) <= 2)
            f.duplex = number(b);
        else if (ok && a == "no" && b == "adjust" && c.empty())
            f.noAdjust = true;
        else if (ok && a == "pace" && !b.empty() && c.empty())
            f.paceMs = number(b);
        else
            throw std::runtime_error("faults.txt line " + std::to_string(lineNo) + ": unknown fault \"" + line + "\"");
    }
    // Fields that no line names keep the struct's defaults, for example closeAfter stays -1.
    return f;
}

FaultScript FaultScript::load(const std::filesystem::path& folder) {
    std::ifstream in(folder / "faults.txt", std::ios::binary);
    // A missing or unreadable file gives a default FaultScript with no faults, not an error.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    // A carriage return left by CRLF line ends is whitespace to the word extraction in parse, so
    // such files parse the same.
    return parse(text.str());
}

}  // namespace dokarscan::platform::twain
