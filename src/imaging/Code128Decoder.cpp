#include "imaging/Code128Decoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace dokarscan::imaging {
namespace {

constexpr int kStartA = 103, kStartB = 104, kStartC = 105;
constexpr int kShift = 98, kCodeC = 99, kFnc1 = 102;

// Six element widths of 1..4 as one number in base 5; -1 when any is outside.
constexpr int patternKey(const int (&w)[6]) {
    int key = 0;
    for (int v : w) {
        if (v < 1 || v > 4) return -1;
        key = key * 5 + v;
    }
    return key;
}

constexpr int patternKey(std::string_view digits) {
    int w[6]{};
    for (int i = 0; i < 6; ++i) w[i] = digits[static_cast<std::size_t>(i)] - '0';
    return patternKey(w);
}

constexpr int kKeys = 5 * 5 * 5 * 5 * 5 * 5;

// Pattern key -> symbol value (0..102), or -1.
constexpr std::array<std::int8_t, kKeys> makeLookup() {
    std::array<std::int8_t, kKeys> table{};
    for (auto& v : table) v = -1;
    for (const auto& row : kCode128Table)
        table[static_cast<std::size_t>(patternKey(row.pattern))] = static_cast<std::int8_t>(row.value);
    return table;
}

constexpr auto kLookup = makeLookup();
constexpr int kStartAKey = patternKey(kCode128StartA);
constexpr int kStartBKey = patternKey(kCode128StartB);
constexpr int kStartCKey = patternKey(kCode128StartC);
constexpr int kStopKey = patternKey(kCode128Stop);

int keyAt(const RunArray& bars, const RunArray& spaces, int i) {
    if (i < 0 || i + 2 >= kMaxRuns) return -1;
    auto at = [](const RunArray& a, int k) { return static_cast<int>(a[static_cast<std::size_t>(k)]); };
    int w[6] = {at(bars, i), at(spaces, i), at(bars, i + 1), at(spaces, i + 1), at(bars, i + 2), at(spaces, i + 2)};
    return patternKey(w);
}

void appendLatin1(std::string& text, int code) {
    if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Turns the data symbols (start value first) into text. Set switches, SHIFT and
// the function symbols steer the decoding and add no text of their own.
std::string symbolsToText(int startValue, const std::vector<int>& data) {
    enum class Set { A, B, C };
    Set set = startValue == kStartA ? Set::A : startValue == kStartB ? Set::B : Set::C;
    std::string text;
    bool shifted = false;    // the next symbol only is read in the other of sets A and B
    bool fnc4Next = false;   // FNC4 once: the next character is from the upper half
    bool fnc4Latch = false;  // FNC4 twice in a row: upper half until it is given twice again
    int previous = -1;
    for (std::size_t pos = 0; pos < data.size(); ++pos) {
        int v = data[pos];
        Set current = set;
        if (shifted) current = set == Set::A ? Set::B : Set::A;
        bool wasShifted = shifted;
        shifted = false;

        if (current == Set::C) {
            if (v < 100) {
                text.push_back(static_cast<char>('0' + v / 10));
                text.push_back(static_cast<char>('0' + v % 10));
            } else if (v == 100) {
                set = Set::B;
            } else if (v == 101) {
                set = Set::A;
            } else if (pos != 0) {  // FNC1 first says GS1; later it separates fields
                text.push_back('\x1d');
            }
            previous = v;
            continue;
        }

        bool inA = current == Set::A;
        int fnc4 = inA ? 101 : 100;
        int other = inA ? 100 : 101;  // CODE B in set A, CODE A in set B
        if (v < 96) {
            bool upper = fnc4Latch != fnc4Next;
            fnc4Next = false;
            if (upper) {
                int code = inA ? (v < 64 ? v + 32 : v - 64) : v + 32;
                appendLatin1(text, code + 128);
            } else {
                text += inA ? kCode128Table[static_cast<std::size_t>(v)].setA
                            : kCode128Table[static_cast<std::size_t>(v)].setB;
            }
        } else if (v == fnc4) {
            if (previous == fnc4 && fnc4Next) {
                fnc4Next = false;
                fnc4Latch = !fnc4Latch;
                v = -1;  // a third FNC4 starts a new pair
            } else {
                fnc4Next = true;
            }
        } else if (v == other) {
            if (!wasShifted) set = inA ? Set::B : Set::A;
        } else if (v == kCodeC) {
            if (!wasShifted) set = Set::C;
        } else if (v == kShift) {
            if (!wasShifted) shifted = true;
        } else if (v == kFnc1) {
            if (pos != 0) text.push_back('\x1d');
        }
        // FNC2 (message append) and FNC3 (reader initialisation) carry no text.
        previous = v;
    }
    return text;
}

// The symbols between start and stop: the last is the check symbol.
std::optional<std::string> checkedText(int startValue, std::vector<int>& symbols) {
    if (symbols.empty()) return std::nullopt;
    int check = symbols.back();
    symbols.pop_back();
    long sum = startValue;
    for (std::size_t pos = 0; pos < symbols.size(); ++pos) sum += static_cast<long>(pos + 1) * symbols[pos];
    if (sum % 103 != check) return std::nullopt;
    return symbolsToText(startValue, symbols);
}

// Edge-to-similar-edge measure: the four sums of neighbouring elements, each
// 2..7 modules, name a symbol whatever ink spread does to bars against
// spaces. Every pattern (data, the three starts and the stop's first six
// elements, value 106) has its key; two patterns that share one differ in
// their bar modules.
constexpr int kStopValue = 106;
constexpr int kEdgeKeys = 6 * 6 * 6 * 6;

struct EdgeEntry {
    std::int8_t first = -1, second = -1;
};

constexpr std::string_view edgePattern(int value) {
    return value < 103    ? kCode128Table[static_cast<std::size_t>(value)].pattern
           : value == 103 ? kCode128StartA
           : value == 104 ? kCode128StartB
           : value == 105 ? kCode128StartC
                          : kCode128Stop;
}

constexpr int edgeKey(const int (&e)[4]) {
    int key = 0;
    for (int v : e) {
        if (v < 2 || v > 7) return -1;
        key = key * 6 + (v - 2);
    }
    return key;
}

constexpr int barModules(std::string_view p) { return (p[0] - '0') + (p[2] - '0') + (p[4] - '0'); }

constexpr std::array<EdgeEntry, kEdgeKeys> makeEdgeTable() {
    std::array<EdgeEntry, kEdgeKeys> table{};
    for (int v = 0; v <= kStopValue; ++v) {
        auto p = edgePattern(v);
        int e[4]{};
        for (int j = 0; j < 4; ++j)
            e[j] = (p[static_cast<std::size_t>(j)] - '0') + (p[static_cast<std::size_t>(j) + 1] - '0');
        auto& entry = table[static_cast<std::size_t>(edgeKey(e))];
        (entry.first < 0 ? entry.first : entry.second) = static_cast<std::int8_t>(v);
    }
    return table;
}

constexpr auto kEdgeTable = makeEdgeTable();

constexpr bool edgeTableIsSound() {
    int entries = 0;
    for (const auto& entry : kEdgeTable) {
        entries += (entry.first >= 0) + (entry.second >= 0);
        if (entry.second >= 0 && barModules(edgePattern(entry.first)) == barModules(edgePattern(entry.second)))
            return false;
    }
    return entries == kStopValue + 1;
}
static_assert(edgeTableIsSound(), "two patterns share an edge key and their bar modules");

constexpr double kNearest = 0.8;
constexpr double kNearestMargin = 0.5;

// The six raw widths of the symbol that starts at index i and the width of
// one of its eleven modules; false when a width is missing.
bool symbolWidths(const RunArray& bars, const RunArray& spaces, int i, double (&w)[6], double& perModule) {
    if (i < 0 || i + 2 >= kMaxRuns) return false;
    double total = 0;
    for (int k = 0; k < 3; ++k) {
        const auto at = static_cast<std::size_t>(i) + k;
        w[2 * k] = bars[at];
        w[2 * k + 1] = spaces[at];
    }
    for (double v : w) {
        if (v <= 0) return false;
        total += v;
    }
    perModule = total / 11.0;
    return true;
}

// How far six widths lie from the pattern of `value`, in modules: the sum of
// the squared differences and the largest difference.
struct PatternFit {
    double distance = 0, worst = 0;
};

PatternFit fitOf(const double (&w)[6], double perModule, int value) {
    const auto p = edgePattern(value);
    PatternFit fit;
    for (int k = 0; k < 6; ++k) {
        const double d = w[k] / perModule - (p[static_cast<std::size_t>(k)] - '0');
        fit.distance += d * d;
        fit.worst = std::max(fit.worst, std::fabs(d));
    }
    return fit;
}

// The symbol whose six raw widths start at index i, or -1.
int edgeSymbolAt(const RunArray& bars, const RunArray& spaces, int i) {
    double w[6];
    double perModule = 0;
    if (!symbolWidths(bars, spaces, i, w, perModule)) return -1;
    double e[4]{};
    int rounded[4]{};
    for (int j = 0; j < 4; ++j) {
        e[j] = (w[j] + w[j + 1]) / perModule;
        rounded[j] = static_cast<int>(std::lrint(e[j]));
    }
    const double barsInModules = (w[0] + w[2] + w[4]) / perModule;
    const int key = edgeKey(rounded);
    if (key >= 0 && kEdgeTable[static_cast<std::size_t>(key)].first >= 0) {
        const EdgeEntry entry = kEdgeTable[static_cast<std::size_t>(key)];
        if (entry.second < 0) return entry.first;
        for (int v : {static_cast<int>(entry.first), static_cast<int>(entry.second)})
            if (barModules(edgePattern(v)) == std::lrint(barsInModules)) return v;
    }
    // At less than two pixels a module, an edge placed to the nearest pixel moves
    // a sum by more than half a module: take the pattern nearest to the six
    // widths when each lies within kNearest of it and no other comes as near.
    int best = -1;
    double bestDistance = 1e9, secondDistance = 1e9;
    for (int v = 0; v <= kStopValue; ++v) {
        const PatternFit fit = fitOf(w, perModule, v);
        if (fit.worst >= kNearest) continue;
        if (fit.distance < bestDistance) {
            secondDistance = bestDistance;
            bestDistance = fit.distance;
            best = v;
        } else if (fit.distance < secondDistance) {
            secondDistance = fit.distance;
        }
    }
    return best >= 0 && secondDistance - bestDistance > kNearestMargin ? best : -1;
}

// Candidates of one symbol for the check-symbol search: the patterns (values
// from..to) each of whose six widths lies within kNearest of the measure and
// whose distance comes within kNearestMargin of the nearest one's.
constexpr int kMaxCandidates = 3;
constexpr long kMaxSequences = 64;

struct Candidates {
    int count = 0;
    int values[kMaxCandidates]{};
};

Candidates candidatesAt(const RunArray& bars, const RunArray& spaces, int i, int from, int to) {
    Candidates out;
    double w[6];
    double perModule = 0;
    if (!symbolWidths(bars, spaces, i, w, perModule)) return out;
    double distances[kStopValue + 1];
    double best = 1e9;
    for (int v = from; v <= to; ++v) {
        const PatternFit fit = fitOf(w, perModule, v);
        distances[v] = fit.worst < kNearest ? fit.distance : 1e9;
        best = std::min(best, distances[v]);
    }
    if (best >= 1e9) return out;
    for (int v = from; v <= to; ++v) {
        if (distances[v] > best + kNearestMargin) continue;
        if (out.count == kMaxCandidates) return Candidates{};  // too many alike: no reading
        out.values[out.count++] = v;
    }
    return out;
}

// Every sequence of the symbols' candidates (the check symbol last) against the
// check symbol: the text when exactly one passes.
std::optional<std::string> uniqueCheckedText(int startValue, const std::vector<Candidates>& symbols, long sequences) {
    if (symbols.size() < 2) return std::nullopt;
    std::vector<int> choice(symbols.size(), 0), values(symbols.size()), found;
    int passing = 0;
    for (long n = 0; n < sequences; ++n) {
        for (std::size_t k = 0; k < symbols.size(); ++k) values[k] = symbols[k].values[choice[k]];
        long sum = startValue;
        for (std::size_t k = 0; k + 1 < values.size(); ++k) sum += static_cast<long>(k + 1) * values[k];
        if (sum % 103 == values.back()) {
            if (++passing > 1) return std::nullopt;
            found = values;
        }
        for (std::size_t k = 0; k < choice.size() && ++choice[k] == symbols[k].count; ++k) choice[k] = 0;
    }
    if (passing != 1) return std::nullopt;
    found.pop_back();
    return symbolsToText(startValue, found);
}

// Module lattice of a line of sub-pixel edges. Every edge of a symbol lies on a
// whole module from the symbol's start, so the line is measured as a whole:
// the module and the origin from the symbols' first edges (11 modules apart),
// and one offset for the bars' beginnings and one for their ends (ink spread or
// erosion moves all of one kind alike), each the mean of the edges' fractions
// of a module. Each edge then lies within a third of a module of its place at
// 1.5 pixels a module, where single widths can be off by two thirds.
constexpr double kLatticeOff = 0.2;     // an edge this far from its place may belong to the next one
constexpr double kLatticeMargin = 0.5;  // candidates as near as this to the nearest pattern (squared modules)
constexpr double kLatticeStart = 0.5;   // the symbols' first edges must lie this near the line
constexpr long kMaxLatticeSequences = 16;

struct Lattice {
    std::vector<double> at;  // edge positions in modules from the origin
    double lead = 0, trail = 0;
};

bool fitLattice(const std::vector<double>& edges, bool backwards, int groups, Lattice& lattice) {
    const auto count = edges.size();
    auto& at = lattice.at;
    at.resize(count);
    for (std::size_t i = 0; i < count; ++i) at[i] = backwards ? -edges[count - 1 - i] : edges[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = groups + 1;  // the group starts and the stop's
    for (int k = 0; k <= groups; ++k) {
        const double x = 11.0 * k, y = at[6 * static_cast<std::size_t>(k)];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double module = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    if (!(module >= 0.9)) return false;
    const double origin = (sy - module * sx) / n;
    for (auto& x : at) x = (x - origin) / module;
    for (int k = 0; k <= groups; ++k)
        if (std::fabs(at[6 * static_cast<std::size_t>(k)] - 11.0 * k) > kLatticeStart) return false;
    auto meanFraction = [&](std::size_t first) {
        double c = 0, s = 0;
        for (std::size_t i = first; i < count; i += 2) {
            c += std::cos(2 * std::numbers::pi * at[i]);
            s += std::sin(2 * std::numbers::pi * at[i]);
        }
        return std::atan2(s, c) / (2 * std::numbers::pi);
    };
    lattice.lead = meanFraction(0);
    lattice.trail = meanFraction(1);
    return true;
}

// The candidates of group k with the bars' ends moved by `trail` modules: the
// patterns from each inner edge on its nearest place or, when in doubt, on the
// other one beside it, whose squared distances from the edges come within
// kLatticeMargin of the nearest pattern's.
Candidates latticeGroup(const Lattice& lattice, int k, double trail, int from, int to) {
    Candidates out;
    double u[7]{};
    int place[7]{}, other[7]{};
    for (int j = 0; j <= 6; ++j) {
        u[j] = lattice.at[6 * static_cast<std::size_t>(k) + j] - (j % 2 ? trail : lattice.lead);
        place[j] = static_cast<int>(std::lrint(u[j]));
        other[j] = place[j];
        if (j > 0 && j < 6 && std::fabs(u[j] - place[j]) > kLatticeOff)
            other[j] = place[j] + (u[j] > place[j] ? 1 : -1);
    }
    if (place[0] != 11 * k || place[6] != 11 * (k + 1)) return out;
    struct Found {
        int value;
        double cost;
    };
    Found found[32];
    int foundCount = 0;
    double best = 1e9;
    for (int mask = 0; mask < 32; ++mask) {
        int at[7];
        double cost = 0;
        bool skip = false;
        for (int j = 0; j <= 6; ++j) {
            const bool moved = j > 0 && j < 6 && (mask >> (j - 1) & 1);
            if (moved && other[j] == place[j]) skip = true;
            at[j] = moved ? other[j] : place[j];
            cost += (u[j] - at[j]) * (u[j] - at[j]);
        }
        if (skip) continue;
        int w[6];
        for (int j = 0; j < 6; ++j) w[j] = at[j + 1] - at[j];
        const int key = patternKey(w);
        if (key < 0) continue;
        int v = kLookup[static_cast<std::size_t>(key)];  // NOLINT(bugprone-signed-char-misuse): a number, -1 for none
        if (key == kStartAKey) v = kStartA;
        if (key == kStartBKey) v = kStartB;
        if (key == kStartCKey) v = kStartC;
        if (key == kStopKey) v = kStopValue;
        if (v < from || v > to) continue;
        found[foundCount++] = {v, cost};
        best = std::min(best, cost);
    }
    for (int i = 0; i < foundCount; ++i) {
        if (found[i].cost > best + kLatticeMargin) continue;
        if (out.count == kMaxCandidates) return Candidates{};  // too many alike: no reading
        out.values[out.count++] = found[i].value;
    }
    return out;
}

std::optional<std::string> latticeText(const Lattice& lattice, int groups, double trail) {
    const Candidates start = latticeGroup(lattice, 0, trail, kStartA, kStartC);
    const Candidates stop = latticeGroup(lattice, groups - 1, trail, kStopValue, kStopValue);
    if (start.count != 1 || stop.count != 1) return std::nullopt;
    // The stop's last bar is two modules.
    const auto last = lattice.at.size() - 1;
    if (std::lrint(lattice.at[last] - trail) - std::lrint(lattice.at[last - 1] - lattice.lead) != 2)
        return std::nullopt;
    std::vector<Candidates> symbols;
    long sequences = 1;
    for (int k = 1; k + 1 < groups; ++k) {
        symbols.push_back(latticeGroup(lattice, k, trail, 0, kFnc1));
        sequences *= symbols.back().count;
        if (sequences == 0 || sequences > kMaxLatticeSequences) return std::nullopt;
    }
    return uniqueCheckedText(start.values[0], symbols, sequences);
}

}  // namespace

bool NormalizeRunsModule11(const RunArray& bars, int r, RunArray& out) {
    out = bars;
    if (r < 3 || r >= kMaxRuns) return false;
    auto at = [&](int i) { return static_cast<double>(bars[static_cast<std::size_t>(i)]); };
    double sum = at(0) + at(1) + at(r - 3) + at(r - 2) + at(r - 1) + at(r);
    if (sum == 0) return false;
    double module = sum / 11.0;
    for (int i = 0; i <= r; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lrint(at(i) / module));
    return true;
}

bool NormalizeRunsUnit12(const RunArray& spaces, const RunArray& normalizedBars, int r, RunArray& out) {
    out = spaces;
    if (r < 3 || r >= kMaxRuns) return false;
    auto at = [&](int i) { return static_cast<double>(spaces[static_cast<std::size_t>(i)]); };
    double sum = at(0) + at(1) + at(2) + at(r - 3) + at(r - 2) + at(r - 1);
    if (sum == 0) return false;
    auto modules = [&](int i, double unit) { return std::clamp<long>(std::lrint(at(i) / unit), 1, 4); };
    auto scale = [&](double unit) {
        for (int i = 0; i < r; ++i)
            if (at(i) != 0) out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(modules(i, unit));
    };
    scale(sum / 12.0);
    // The set C start has 5 modules of space where the others have 7.
    const int first = keyAt(normalizedBars, out, 0);
    if (first == kStartCKey) {
        scale(sum / 10.0);
    } else if (first != kStartAKey && first != kStartBKey) {
        // Measured with the set A/B unit, a set C start's 2-module spaces come
        // to 2.4 units and read as 3 once a little wider: try the set C unit,
        // and take it only when it does give the set C start.
        const double unitC = sum / 10.0;
        auto bar = [&](int i) { return static_cast<int>(normalizedBars[static_cast<std::size_t>(i)]); };
        auto space = [&](int i) { return at(i) != 0 ? static_cast<int>(modules(i, unitC)) : 0; };
        const int start[6] = {bar(0), space(0), bar(1), space(1), bar(2), space(2)};
        if (patternKey(start) == kStartCKey) scale(unitC);
    }
    return true;
}

std::optional<std::string> DecodeCode128(const RunArray& bars, const RunArray& spaces, int r) {
    int startKey = keyAt(bars, spaces, 0);
    int startValue = startKey == kStartAKey   ? kStartA
                     : startKey == kStartBKey ? kStartB
                     : startKey == kStartCKey ? kStartC
                                              : -1;
    if (startValue < 0) return std::nullopt;

    std::vector<int> symbols;
    bool stopped = false;
    for (int i = 3; i < r; i += 3) {
        int key = keyAt(bars, spaces, i);
        if (key == kStopKey) {
            stopped = true;
            break;
        }
        if (key < 0 || kLookup[static_cast<std::size_t>(key)] < 0) return std::nullopt;
        symbols.push_back(kLookup[static_cast<std::size_t>(key)]);
    }
    if (!stopped) return std::nullopt;
    return checkedText(startValue, symbols);
}

std::optional<std::string> DecodeCode128Edges(const RunArray& bars, const RunArray& spaces, int r) {
    const int start = edgeSymbolAt(bars, spaces, 0);
    if (start < kStartA || start > kStartC) return std::nullopt;
    std::vector<int> symbols;
    for (int i = 3; i < r; i += 3) {
        const int v = edgeSymbolAt(bars, spaces, i);
        if (v == kStopValue) return checkedText(start, symbols);
        if (v < 0 || v > kFnc1) return std::nullopt;
        symbols.push_back(v);
    }
    return std::nullopt;
}

std::optional<std::string> DecodeCode128Checked(const RunArray& bars, const RunArray& spaces, int r) {
    if (r < 9 || r % 3 != 0 || r >= kMaxRuns) return std::nullopt;
    const Candidates start = candidatesAt(bars, spaces, 0, kStartA, kStartC);
    // The line's last six elements can only be the stop: it need stand near, not alone.
    const Candidates stop = candidatesAt(bars, spaces, r - 3, kStopValue, kStopValue);
    if (start.count != 1 || stop.count != 1) return std::nullopt;
    std::vector<Candidates> symbols;
    long sequences = 1;
    for (int i = 3; i < r - 3; i += 3) {
        symbols.push_back(candidatesAt(bars, spaces, i, 0, kFnc1));
        sequences *= symbols.back().count;
        if (sequences == 0 || sequences > kMaxSequences) return std::nullopt;
    }
    return uniqueCheckedText(start.values[0], symbols, sequences);
}

std::optional<std::string> DecodeCode128Lattice(const std::vector<double>& edges, bool backwards) {
    const auto count = static_cast<int>(edges.size());
    const int r = count / 2 - 1;
    if (count % 2 != 0 || r < 12 || r % 3 != 0) return std::nullopt;
    const int groups = r / 3;
    static thread_local Lattice lattice;
    if (!fitLattice(edges, backwards, groups, lattice)) return std::nullopt;
    // Ink spread of more than half a module puts the bars' ends a whole module off.
    for (double shift : {0.0, 1.0, -1.0})
        if (auto text = latticeText(lattice, groups, lattice.trail + shift)) return text;
    return std::nullopt;
}

std::optional<std::string> ReadCode128(const RunArray& bars, const RunArray& spaces, int r) {
    static thread_local RunArray normalBars, normalSpaces;
    if (NormalizeRunsModule11(bars, r, normalBars)) {
        NormalizeRunsUnit12(spaces, normalBars, r, normalSpaces);
        if (auto text = DecodeCode128(normalBars, normalSpaces, r)) return text;
    }
    if (auto text = DecodeCode128Edges(bars, spaces, r)) return text;
    return DecodeCode128Checked(bars, spaces, r);
}

}  // namespace dokarscan::imaging
