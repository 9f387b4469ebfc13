#include "imaging/Code39Decoder.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "support/StringHelpers.h"

namespace dokarscan::imaging {

namespace {

// Pattern -> character, '\0' where the pattern is no character.
constexpr std::array<char, 512> makeLookup() {
    std::array<char, 512> table{};
    for (const auto& record : kCode39Table) table[record.pattern] = static_cast<char>(record.character);
    return table;
}

constexpr auto kLookup = makeLookup();

}  // namespace

void MarkWideElements39(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide) {
    wide.bars.fill(0);
    wide.spaces.fill(0);
    int last = std::min(r, kMaxRuns - 1);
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
        if (second == 0) second = widest;
        for (int i = start; i < end; ++i) {
            int w = bars[static_cast<std::size_t>(i)];
            wide.bars[static_cast<std::size_t>(i)] = w == widest || w == second;
        }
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
    if (r < 4 || r >= kMaxRuns || (r + 1) % 5 != 0) return false;
    for (int start = 0; start < r; start += 5) {
        // Bars at even places, spaces at odd ones, as the character is printed.
        std::array<int, 9> w{};
        for (int i = 0; i < 9; ++i)
            w[static_cast<std::size_t>(i)] = (i % 2 == 0 ? bars : spaces)[static_cast<std::size_t>(start + i / 2)];
        std::array<int, 9> sorted = w;
        std::nth_element(sorted.begin(), sorted.begin() + 3, sorted.end(), std::greater<>());
        const int fourth = sorted[3];
        const int third = *std::min_element(sorted.begin(), sorted.begin() + 3);
        if (fourth == 0 || third <= fourth) return false;  // no clear three
        for (int i = 0; i < 9; ++i)
            ((i % 2 == 0) ? wide.bars : wide.spaces)[static_cast<std::size_t>(start + i / 2)] =
                w[static_cast<std::size_t>(i)] > fourth;
    }
    return true;
}

std::optional<std::string> DecodeCode39(const WideFlags& wide, int r, bool trimBlanks) {
    std::string text;
    for (int start = 0; start < r && start + 4 < kMaxRuns; start += 5) {
        unsigned pattern = 0;
        for (int i = 0; i < 5; ++i) pattern = pattern << 1 | wide.bars[static_cast<std::size_t>(start + i)];
        for (int i = 0; i < 4; ++i) pattern = pattern << 1 | wide.spaces[static_cast<std::size_t>(start + i)];
        if (pattern == 0) break;
        char c = kLookup[pattern];
        if (c == '\0') return std::nullopt;  // a character outside the table spoils the line
        text.push_back(c);
    }
    if (trimBlanks) {
        text = support::TrimBlanks(text);
    }
    if (text.size() < 2 || text.front() != '*' || text.back() != '*') return std::nullopt;
    return text.substr(1, text.size() - 2);
}

}  // namespace dokarscan::imaging
