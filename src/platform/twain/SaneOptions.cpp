/*
 * Builds the option list for a source's settings dialog from a SANE device's descriptors and
 * writes the edited list back. ReadSaneOptions walks the descriptors and remembers the current
 * group. It filters them with offered, and readOption fills a SourceOption according to type and
 * constraint. WriteSaneOptions finds each wanted option by name and rereads its current value
 * through readOption. It then sets the option only when the value differs. fromWord and toWord
 * carry numbers between SANE words and doubles, so fixed-point values appear as decimals.
 */
#include "platform/twain/SaneOptions.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/MessageLookup.h"

namespace dokarscan::platform::twain {

namespace {

SANE_Handle h(void* p) { return static_cast<SANE_Handle>(p); }

std::string ourTitle(const std::string& name) {
    static const std::map<std::string, const char*> kTitles = {
        {SANE_NAME_SCAN_SOURCE, "來源"},       {SANE_NAME_SCAN_MODE, "模式"},
        {SANE_NAME_SCAN_RESOLUTION, "解析度"}, {SANE_NAME_BIT_DEPTH, "色彩深度"},
        {SANE_NAME_SCAN_TL_X, "掃瞄範圍 左"},  {SANE_NAME_SCAN_TL_Y, "掃瞄範圍 上"},
        {SANE_NAME_SCAN_BR_X, "掃瞄範圍 右"},  {SANE_NAME_SCAN_BR_Y, "掃瞄範圍 下"},
        {SANE_NAME_BRIGHTNESS, "亮度"},        {SANE_NAME_CONTRAST, "對比"}};
    const auto it = kTitles.find(name);
    // Only the common options in the table get a translated title. An empty result makes the
    // caller fall back on the device's title.
    return it == kTitles.end() ? std::string() : support::GetMsg(it->second);
}

std::string unitOf(SANE_Unit unit) {
    switch (unit) {
        case SANE_UNIT_PIXEL:
            return support::GetMsg("像素");
        case SANE_UNIT_BIT:
            return "bit";
        case SANE_UNIT_MM:
            return "mm";
        case SANE_UNIT_DPI:
            return "dpi";
        case SANE_UNIT_PERCENT:
            return "%";
        case SANE_UNIT_MICROSECOND:
            return "µs";
        default:
            return {};
    }
}

double fromWord(const SANE_Option_Descriptor* d, SANE_Word w) {
    // SANE_Fixed is 16.16 fixed point, so the word 98304 reads as 1.5. Plain integers are
    // converted unchanged.
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

SANE_Word toWord(const SANE_Option_Descriptor* d, double v) {
    // Integers are rounded to the nearest value, halves away from zero, so 299.5 becomes 300.
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

std::string numberText(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One value options only: a multi-word value (a gamma table) is not offered.
bool offered(const SANE_Option_Descriptor* d) {
    if (!d->name || !*d->name || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
    switch (d->type) {
        case SANE_TYPE_BOOL:
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED:
            // Only options whose size is exactly one word pass; a multi-word value has a larger
            // size.
            return d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
        case SANE_TYPE_STRING:
            return d->size > 0;
        default:
            return false;
    }
}

bool readOption(SANE_Handle handle, SANE_Int index, const SANE_Option_Descriptor* d, SourceOption& o) {
    if (d->type == SANE_TYPE_STRING) {
        // The extra zero byte keeps the text terminated even when the device fills all size bytes.
        std::vector<char> buf(static_cast<std::size_t>(d->size) + 1, 0);
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD)
            return false;
        o.text = buf.data();
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            o.kind = SourceOption::Kind::Choice;
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) o.choices.emplace_back(*s);
        } else {
            o.kind = SourceOption::Kind::Text;
        }
        return true;
    }
    SANE_Word w = 0;
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return false;
    if (d->type == SANE_TYPE_BOOL) {
        o.kind = SourceOption::Kind::Toggle;
        o.on = w != 0;
        return true;
    }
    const double v = fromWord(d, w);
    // Fixed options show one decimal: a word-list entry 150 reads "150" for an int option and
    // "150.0" for a fixed one.
    o.decimals = d->type == SANE_TYPE_FIXED ? 1 : 0;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        o.kind = SourceOption::Kind::Choice;
        // Element 0 of a SANE word list holds the count, so the entries are at 1 through count.
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            o.choices.push_back(numberText(fromWord(d, d->constraint.word_list[i]), o.decimals));
        o.text = numberText(v, o.decimals);
        return true;
    }
    o.kind = SourceOption::Kind::Number;
    o.value = v;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = d->constraint.range;
        o.min = fromWord(d, r->min);
        o.max = fromWord(d, r->max);
        // A quant of 0 means any value in the range, so the step falls back to 0.1 for fixed
        // options or 1 for integers.
        o.step = r->quant ? fromWord(d, r->quant) : (d->type == SANE_TYPE_FIXED ? 0.1 : 1);
    } else {
        // Without a range, the bounds are the widest the type allows. The integer part of 16.16
        // fixed point spans -32768..32767.
        o.min = d->type == SANE_TYPE_FIXED ? -32768 : std::numeric_limits<SANE_Int>::min();
        o.max = d->type == SANE_TYPE_FIXED ? 32767 : std::numeric_limits<SANE_Int>::max();
    }
    return true;
}

}  // namespace

SourceOptions ReadSaneOptions(void* saneHandle) {
    SourceOptions out;
    SANE_Handle handle = h(saneHandle);
    std::string group;
    // Option 0 in SANE is the option count, so the walk starts at 1 and stops at the first null
    // descriptor.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d) break;
        if (d->type == SANE_TYPE_GROUP) {
            // A group descriptor names the group for the options after it, up to the next group
            // descriptor.
            group = d->title ? d->title : "";
            continue;
        }
        if (!offered(d)) continue;
        SourceOption o;
        o.name = d->name;
        o.title = ourTitle(o.name);
        // Title order: the translated title, then the device's non-empty title, then the option
        // name.
        if (o.title.empty()) o.title = d->title && *d->title ? d->title : d->name;
        o.group = group;
        o.unit = unitOf(d->unit);
        // An option whose value cannot be read is left out of the list.
        if (readOption(handle, i, d, o)) out.push_back(std::move(o));
    }
    return out;
}

void WriteSaneOptions(void* saneHandle, const SourceOptions& options) {
    SANE_Handle handle = h(saneHandle);
    for (const SourceOption& want : options) {
        // Options are looked up again each time: setting one may change which
        // others are active.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
            if (!d) break;
            if (!d->name || want.name != d->name) continue;
            // A name that matches but is no longer offered, for example made inactive by an
            // earlier change, is skipped.
            if (!offered(d)) break;
            SourceOption now;
            if (!readOption(handle, i, d, now)) break;
            if (d->type == SANE_TYPE_STRING) {
                if (now.text == want.text) break;
                // The device reads `size` bytes: a longer text is cut to fit.
                std::vector<char> buf(static_cast<std::size_t>(d->size), 0);
                // At most size-1 bytes are copied, so the zero-filled buffer stays terminated.
                // With size 8, "Flatbed scanner" becomes "Flatbed".
                std::memcpy(buf.data(), want.text.data(), std::min(want.text.size(), buf.size() - 1));
                sane_control_option(handle, i, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
                break;
            }
            SANE_Word w = 0;
            if (d->type == SANE_TYPE_BOOL) {
                if (now.on == want.on) break;
                w = want.on ? SANE_TRUE : SANE_FALSE;
            } else if (now.kind == SourceOption::Kind::Choice) {
                if (now.text == want.text) break;
                // Choice text goes back through strtod: "300.0" gives 300, which toWord turns into
                // 300 or SANE_FIX(300) by type.
                w = toWord(d, std::strtod(want.text.c_str(), nullptr));
            } else {
                if (now.value == want.value) break;
                w = toWord(d, want.value);
            }
            // The status is not looked at, so a refused value simply stays as the device has it.
            sane_control_option(handle, i, SANE_ACTION_SET_VALUE, &w, nullptr);
            break;
        }
    }
}

}  // namespace dokarscan::platform::twain
