/*
 * Turns a line's bar and space widths into wide/narrow flags by one of four rules, then reads the
 * flags as Code 39 characters of five bars and four spaces. MarkWideElements39 and
 * MarkThreeWidest39 judge each five-run group on its own, while ClassifyWideNarrow and
 * ClassifyWideNarrowGroups judge each kind over the whole line. Each rule clears the flags first,
 * so a caller can try them in turn on one WideFlags and hand the result to DecodeCode39.
 * DecodeCode39 packs nine flags into a 9-bit index of a 512-entry table built at compile time from
 * kCode39Table.
 */
#include "imaging/Code39Decoder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "support/StringHelpers.h"

namespace dokarscan::imaging {

namespace {

// Pattern -> character, '\0' where the pattern is no character.
constexpr std::array<char, 512> makeLookup() {
    // Value-initialised, so every index that no table row sets reads '\0'.
    std::array<char, 512> table{};
    // The header's static_assert keeps every pattern below 512, so the index stays in range.
    for (const auto& record : kCode39Table) table[record.pattern] = static_cast<char>(record.character);
    return table;
}

constexpr auto kLookup = makeLookup();

}  // namespace

void MarkWideElements39(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide) {
    wide.bars.fill(0);
    wide.spaces.fill(0);
    // r is the index of the last run; clamping keeps every access below kMaxRuns.
    int last = std::min(r, kMaxRuns - 1);
    // Each character takes five bars and five spaces: four spaces inside it and one gap after it.
    for (int start = 0; start <= last; start += 5) {
        int end = std::min(start + 5, last + 1);
        // The two widest distinct bar widths of the character.
        int widest = 0, second = 0;
        for (int i = start; i < end; ++i) {
            int w = bars[static_cast<std::size_t>(i)];
            if (w > widest) {
                second = widest;
                widest = w;
            } else if (w < widest && w > second) {
                second = w;
            }
        }
        // With only one distinct width in the group, second takes widest, so bars of that width
        // are flagged wide.
        if (second == 0) second = widest;
        for (int i = start; i < end; ++i) {
            int w = bars[static_cast<std::size_t>(i)];
            wide.bars[static_cast<std::size_t>(i)] = w == widest || w == second;
        }
        // Only the first four spaces of a group can be wide; the fifth is the gap to the next
        // character.
        int spaceEnd = std::min(start + 4, last + 1);
        int widestSpace = 0;
        for (int i = start; i < spaceEnd; ++i)
            widestSpace = std::max<int>(widestSpace, spaces[static_cast<std::size_t>(i)]);
        for (int i = start; i < spaceEnd; ++i)
            wide.spaces[static_cast<std::size_t>(i)] = spaces[static_cast<std::size_t>(i)] == widestSpace;
    }
}

void ClassifyWideNarrow(const RunArray& bars, const RunArray& spaces, int r, int offset, WideFlags& wide) {
    wide.bars.fill(0);
    wide.spaces.fill(0);
    int last = std::min(r, kMaxRuns - 1);
    auto classify = [&](const RunArray& runs, std::array<std::uint8_t, kMaxRuns>& out) {
        int shortest = 0, longest = 0;
        for (int i = 0; i <= last; ++i) {
            int w = runs[static_cast<std::size_t>(i)];
            if (w == 0) continue;
            if (shortest == 0 || w < shortest) shortest = w;
            longest = std::max(longest, w);
        }
        // For example, shortest 2 and longest 6 give 4 plus offset, and only runs longer than that
        // are wide.
        long threshold = std::lrint((shortest + longest) / 2.0) + offset;
        for (int i = 0; i <= last; ++i)
            out[static_cast<std::size_t>(i)] = runs[static_cast<std::size_t>(i)] > threshold;
    };
    classify(bars, wide.bars);
    classify(spaces, wide.spaces);
}

bool MarkThreeWidest39(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide) {
    wide.bars.fill(0);
    wide.spaces.fill(0);
    // The line must hold whole characters: r = 9 means ten runs, which is two characters.
    if (r < 4 || r >= kMaxRuns || (r + 1) % 5 != 0) return false;
    for (int start = 0; start < r; start += 5) {
        // Bars at even places, spaces at odd ones, as the character is printed.
        std::array<int, 9> w{};
        for (int i = 0; i < 9; ++i)
            w[static_cast<std::size_t>(i)] = (i % 2 == 0 ? bars : spaces)[static_cast<std::size_t>(start) + i / 2];
        std::array<int, 9> sorted = w;
        // With a descending order, nth_element leaves the three largest widths before index 3 and
        // the fourth largest at index 3.
        std::nth_element(sorted.begin(), sorted.begin() + 3, sorted.end(), std::greater<>());
        const int fourth = sorted[3];
        const int third = *std::min_element(sorted.begin(), sorted.begin() + 3);
        if (fourth == 0 || third <= fourth) return false;  // no clear three
        for (int i = 0; i < 9; ++i)
            ((i % 2 == 0) ? wide.bars : wide.spaces)[static_cast<std::size_t>(start) + i / 2] =
                w[static_cast<std::size_t>(i)] > fourth;
    }
    return true;
}

bool ClassifyWideNarrowGroups(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide) {
    wide.bars.fill(0);
    wide.spaces.fill(0);
    if (r < 4 || r >= kMaxRuns || (r + 1) % 5 != 0) return false;
    // The gaps between characters (every fifth space) are narrow and take no part.
    auto split = [&](const RunArray& runs, bool isSpace, std::array<std::uint8_t, kMaxRuns>& out) {
        // A per-thread buffer is reused across calls, so repeated calls avoid reallocating.
        static thread_local std::vector<int> widths;
        widths.clear();
        for (int i = 0; i <= r; ++i) {
            // i % 5 == 4 is an inter-character gap, and i == r is the space after the last bar.
            if (isSpace && (i % 5 == 4 || i == r)) continue;
            widths.push_back(runs[static_cast<std::size_t>(i)]);
        }
        std::sort(widths.begin(), widths.end());
        if (widths.empty() || widths.front() == 0) return false;
        // The split with the least sum of squared distances from each group's mean.
        const std::size_t n = widths.size();
        double total = 0, totalSquares = 0;
        for (int w : widths) {
            total += w;
            totalSquares += static_cast<double>(w) * w;
        }
        double below = 0, belowSquares = 0, bestCost = 1e300;
        std::size_t bestSplit = 0;
        for (std::size_t k = 1; k < n; ++k) {
            below += widths[k - 1];
            belowSquares += static_cast<double>(widths[k - 1]) * widths[k - 1];
            // Splitting between equal widths would put one width in both groups, so only
            // boundaries where the width changes are scored.
            if (widths[k] == widths[k - 1]) continue;
            const double above = total - below, aboveSquares = totalSquares - belowSquares;
            // Each group contributes its sum of squares minus its sum squared over its count. For
            // widths 2, 2, 5, 5, the split at k = 2 costs 0 + 0.
            const double cost = belowSquares - below * below / static_cast<double>(k) + aboveSquares -
                                above * above / static_cast<double>(n - k);
            if (cost < bestCost) {
                bestCost = cost;
                bestSplit = k;
            }
        }
        if (bestSplit == 0) return false;
        // Because the split falls only where the width changes, narrowest is always greater than
        // widest.
        const int narrowest = widths[bestSplit], widest = widths[bestSplit - 1];
        double narrowMean = 0;
        for (std::size_t k = 0; k < bestSplit; ++k) narrowMean += widths[k];
        narrowMean /= static_cast<double>(bestSplit);
        // Wide elements are two to three times the narrow ones; a pixel of ink
        // spread or erosion at two pixels a module brings one kind down to
        // about one and a half of its narrow ones.
        if (narrowest < 1.3 * narrowMean || narrowest <= widest) return false;
        for (int i = 0; i <= r; ++i)
            out[static_cast<std::size_t>(i)] =
                runs[static_cast<std::size_t>(i)] >= narrowest && !(isSpace && (i % 5 == 4 || i == r));
        return true;
    };
    // Both kinds must split; otherwise the partial flags are cleared and the rule fails.
    if (split(bars, false, wide.bars) && split(spaces, true, wide.spaces)) return true;
    wide.bars.fill(0);
    wide.spaces.fill(0);
    return false;
}

std::optional<std::string> DecodeCode39(const WideFlags& wide, int r, bool trimBlanks) {
    std::string text;
    // Stopping at start + 4 < kMaxRuns keeps the five indexes of a group inside the arrays.
    for (int start = 0; start < r && start + 4 < kMaxRuns; start += 5) {
        unsigned pattern = 0;
        // Bars fill bits 8..4 and spaces bits 3..0, the layout of the header's patterns.
        for (int i = 0; i < 5; ++i) pattern = pattern << 1 | wide.bars[static_cast<std::size_t>(start) + i];
        for (int i = 0; i < 4; ++i) pattern = pattern << 1 | wide.spaces[static_cast<std::size_t>(start) + i];
        // An all-narrow group matches no character, so reading stops there and later runs are
        // ignored.
        if (pattern == 0) break;
        char c = kLookup[pattern];
        if (c == '\0') return std::nullopt;  // a character outside the table spoils the line
        text.push_back(c);
    }
    if (trimBlanks) {
        text = support::TrimBlanks(text);
    }
    // The text needs a leading and a trailing '*'; "**" alone yields an empty string.
    if (text.size() < 2 || text.front() != '*' || text.back() != '*') return std::nullopt;
    return text.substr(1, text.size() - 2);
}

}  // namespace dokarscan::imaging
