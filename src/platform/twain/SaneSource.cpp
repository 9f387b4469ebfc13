/*
 * Drives a SANE device as a DataSource. Two process-wide values, whether sane_init succeeded and
 * how many devices are open, let shutdown end the SANE session only when no device is open. A
 * batch runs prepareBatch to turn settings into SANE options and startBatch to start the first
 * frame. It then calls nextPage for each page to read a frame into a Page, morePages to start the
 * next frame when a feeder is in use, and endBatch to cancel any started frame. started_ marks a
 * frame that is started but not yet read to its end or cancelled. feeder_ decides whether a batch
 * goes past one page.
 */
#include "platform/twain/SaneSource.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>

#include "platform/twain/SaneOptions.h"
#include "support/StringHelpers.h"

namespace dokarscan::platform::twain {

namespace {

bool gSaneStarted = false;
int gOpenDevices = 0;

bool ensureSane() {
    if (gSaneStarted) return true;
    SANE_Int version = 0;
    // A failed init leaves the flag false, so the next caller tries again.
    gSaneStarted = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    return gSaneStarted;
}

SANE_Handle h(void* p) { return static_cast<SANE_Handle>(p); }

}  // namespace

SaneSource::SaneSource(const TW_IDENTITY& identity, std::string device)
    : DataSource(identity), device_(std::move(device)) {}

SaneSource::~SaneSource() { close(); }

std::vector<std::string> SaneSource::listDevices() {
    std::vector<std::string> names;
    if (!ensureSane()) return names;
    const SANE_Device** list = nullptr;
    // SANE_TRUE asks SANE for local devices only.
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return names;
    for (; *list; ++list) names.emplace_back((*list)->name);
    return names;
}

void SaneSource::shutdown() {
    if (gSaneStarted && gOpenDevices == 0) {
        sane_exit();
        gSaneStarted = false;
    }
}

bool SaneSource::open() {
    if (!ensureSane()) {
        setCondition(TWCC_NODS);
        return false;
    }
    SANE_Handle handle = nullptr;
    if (sane_open(device_.c_str(), &handle) != SANE_STATUS_GOOD || !handle) {
        setCondition(TWCC_NODS);
        return false;
    }
    handle_ = handle;
    // The count rises only on success and close lowers it, so shutdown keeps SANE running while a
    // handle is live.
    ++gOpenDevices;
    return true;
}

void SaneSource::close() {
    if (!handle_) return;
    // Any started frame is cancelled before the handle is closed.
    endBatch();
    sane_close(h(handle_));
    handle_ = nullptr;
    --gOpenDevices;
}

// Gives the index of the named option only while it is active and settable, and -1 otherwise,
// including when the device has no such name. Descriptors are searched on every call because
// setting one option can change which others are active.
int SaneSource::optionIndex(const char* name) const {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h(handle_), i);
        if (!d) return -1;
        if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
            SANE_OPTION_IS_SETTABLE(d->cap))
            return i;
    }
}

std::vector<std::string> SaneSource::stringChoices(int index) const {
    std::vector<std::string> out;
    // An index of -1 or 0 from optionIndex yields an empty list.
    const SANE_Option_Descriptor* d = index > 0 ? sane_get_option_descriptor(h(handle_), index) : nullptr;
    if (d && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) out.emplace_back(*s);
    return out;
}

bool SaneSource::setString(const char* name, const std::string& value) {
    const int i = optionIndex(name);
    if (i < 0) return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h(handle_), i);
    // The buffer holds at least the device's size and at least the value plus its terminating
    // zero.
    std::vector<char> buf(std::max<std::size_t>(static_cast<std::size_t>(d->size), value.size() + 1), 0);
    std::memcpy(buf.data(), value.data(), value.size());
    return sane_control_option(h(handle_), i, SANE_ACTION_SET_VALUE, buf.data(), nullptr) == SANE_STATUS_GOOD;
}

bool SaneSource::setNumber(const char* name, int value) {
    const int i = optionIndex(name);
    if (i < 0) return false;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h(handle_), i);
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return false;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = d->constraint.range;
        const int lo = fixed ? static_cast<int>(SANE_UNFIX(r->min)) : r->min;
        const int hi = fixed ? static_cast<int>(SANE_UNFIX(r->max)) : r->max;
        // The value is clamped in whole units: with a range 50..600, a request of 1200 sets 600.
        // Fixed bounds are truncated toward zero first.
        value = std::clamp(value, lo, hi);
    }
    SANE_Word w = fixed ? SANE_FIX(value) : value;
    return sane_control_option(h(handle_), i, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
}

int SaneSource::readNumber(const char* name, int fallback) const {
    const int i = optionIndex(name);
    if (i < 0) return fallback;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h(handle_), i);
    SANE_Word w = 0;
    if (d->size != sizeof(SANE_Word) ||
        sane_control_option(h(handle_), i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return fallback;
    // Fixed values round by adding 0.5, so 299.7 reads as 300.
    return d->type == SANE_TYPE_FIXED ? static_cast<int>(SANE_UNFIX(w) + 0.5) : w;
}

bool SaneSource::refusesCapability(TW_UINT16 cap) const {
    if (!handle_) return false;
    // Only brightness and contrast depend on the device. With no open device, nothing is refused.
    if (cap == ICAP_BRIGHTNESS) return optionIndex(SANE_NAME_BRIGHTNESS) < 0;
    if (cap == ICAP_CONTRAST) return optionIndex(SANE_NAME_CONTRAST) < 0;
    return false;
}

int SaneSource::duplexKind() const {
    if (!handle_) return 0;
    for (const auto& s : stringChoices(optionIndex(SANE_NAME_SCAN_SOURCE)))
        if (support::ContainsIgnoreAsciiCase(s, "duplex")) return TWDX_1PASSDUPLEX;
    return TWDX_NONE;
}

void SaneSource::applySettings() {
    const SourceSettings& st = settings();
    const auto modes = stringChoices(optionIndex(SANE_NAME_SCAN_MODE));
    // Wanted words are tried in order, each against every mode, so an earlier word wins. For black
    // and white, a "Lineart" mode beats a "Binary" one.
    auto pick = [&](std::initializer_list<const char*> wanted) -> std::string {
        for (const char* w : wanted)
            for (const auto& m : modes)
                if (support::ContainsIgnoreAsciiCase(m, w)) return m;
        return {};
    };
    lineartByDepth_ = false;
    if (st.pixelType == TWPT_BW) {
        std::string m = pick({"lineart", "binary", "black"});
        if (m.empty()) {
            m = pick({"gray", "grey"});
            // Without a line-art mode, grey is chosen and depth 1 asked for. lineartByDepth_
            // records that this happened.
            lineartByDepth_ = true;
        }
        if (!m.empty()) setString(SANE_NAME_SCAN_MODE, m);
        if (lineartByDepth_) setNumber(SANE_NAME_BIT_DEPTH, 1);
    } else if (st.pixelType == TWPT_GRAY) {
        if (auto m = pick({"gray", "grey"}); !m.empty()) setString(SANE_NAME_SCAN_MODE, m);
        setNumber(SANE_NAME_BIT_DEPTH, 8);
    } else {
        if (auto m = pick({"color", "colour"}); !m.empty()) setString(SANE_NAME_SCAN_MODE, m);
        setNumber(SANE_NAME_BIT_DEPTH, 8);
    }
    // Only the x resolution is sent; the device uses it for the scan.
    setNumber(SANE_NAME_SCAN_RESOLUTION, st.xResolution);
    // A feeder scans the whole batch; its duplex entry when duplex is on.
    feeder_ = false;
    const auto sources = stringChoices(optionIndex(SANE_NAME_SCAN_SOURCE));
    std::string chosen;
    // When duplex is on, the last source entry containing "duplex" is chosen.
    for (const auto& s : sources)
        if (st.duplexEnabled && support::ContainsIgnoreAsciiCase(s, "duplex")) chosen = s;
    // Otherwise the first non-duplex entry naming "adf" or "feeder" is chosen. With neither, the
    // source is left as it is and feeder_ stays false, so the batch is one page.
    for (const auto& s : sources)
        if (chosen.empty() && !support::ContainsIgnoreAsciiCase(s, "duplex") &&
            (support::ContainsIgnoreAsciiCase(s, "adf") || support::ContainsIgnoreAsciiCase(s, "feeder")))
            chosen = s;
    // feeder_ becomes true only when the device accepts the chosen source.
    if (!chosen.empty() && setString(SANE_NAME_SCAN_SOURCE, chosen)) feeder_ = true;
    // Brightness and contrast are sent only when the settings mark them as set.
    if (st.brightnessSet) setNumber(SANE_NAME_BRIGHTNESS, st.brightness);
    if (st.contrastSet) setNumber(SANE_NAME_CONTRAST, st.contrast);
}

std::string SaneSource::readString(const char* name) const {
    const int i = optionIndex(name);
    if (i < 0) return {};
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h(handle_), i);
    if (d->type != SANE_TYPE_STRING || d->size <= 0) return {};
    // The extra zero byte keeps the text terminated when the device fills all size bytes.
    std::vector<char> buf(static_cast<std::size_t>(d->size) + 1, 0);
    if (sane_control_option(h(handle_), i, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD) return {};
    return buf.data();
}

void SaneSource::prepareBatch() {
    if (handle_) applySettings();
}

SourceOptions SaneSource::dialogOptions() { return handle_ ? ReadSaneOptions(handle_) : SourceOptions{}; }

void SaneSource::applyDialogOptions(const SourceOptions& options) {
    if (!handle_) return;
    const std::string modeBefore = readString(SANE_NAME_SCAN_MODE);
    // Mode and depth are read before and after writing, to tell whether the dialog changed them.
    const int depthBefore = readNumber(SANE_NAME_BIT_DEPTH, 8);
    WriteSaneOptions(handle_, options);
    // What the operator chose in the dialog holds: the feeder by the source
    // chosen, the pixel type by the mode.
    chooseFeederBySource();
    const std::string mode = readString(SANE_NAME_SCAN_MODE);
    const int depth = readNumber(SANE_NAME_BIT_DEPTH, 8);
    // If neither changed, the delivered type stays whatever it was.
    if (mode == modeBefore && depth == depthBefore) return;
    // Colour gives RGB at 24 bits. Grey gives black and white at 1 bit when the depth is 1, else
    // grey at 8. Any other non-empty mode gives black and white at 1 bit.
    if (support::ContainsIgnoreAsciiCase(mode, "color") || support::ContainsIgnoreAsciiCase(mode, "colour"))
        setDeliveredType(TWPT_RGB, 24);
    else if (support::ContainsIgnoreAsciiCase(mode, "gray") || support::ContainsIgnoreAsciiCase(mode, "grey"))
        setDeliveredType(depth == 1 ? TWPT_BW : TWPT_GRAY, depth == 1 ? 1 : 8);
    else if (!mode.empty())
        setDeliveredType(TWPT_BW, 1);
}

void SaneSource::chooseFeederBySource() {
    const std::string source = readString(SANE_NAME_SCAN_SOURCE);
    // A source naming a feeder or duplex entry makes the batch run on until the device has no more
    // pages.
    feeder_ = support::ContainsIgnoreAsciiCase(source, "adf") || support::ContainsIgnoreAsciiCase(source, "feeder") ||
              support::ContainsIgnoreAsciiCase(source, "duplex");
}

bool SaneSource::startBatch(TW_UINT16& notice) {
    if (!handle_) return false;
    const SANE_Status s = sane_start(h(handle_));
    // An empty feeder is not an error: it reports success with a close request, and no frame is
    // marked started.
    if (s == SANE_STATUS_NO_DOCS) {
        notice = MSG_CLOSEDSREQ;
        return true;
    }
    if (s != SANE_STATUS_GOOD) {
        setCondition(TWCC_OPERATIONERROR);
        return false;
    }
    started_ = true;
    notice = MSG_XFERREADY;
    return true;
}

std::optional<imaging::Page> SaneSource::nextPage() {
    if (!handle_) return std::nullopt;
    // A frame is started here when none is running, so nextPage also works without startBatch or
    // morePages.
    if (!started_) {
        if (sane_start(h(handle_)) != SANE_STATUS_GOOD) return std::nullopt;
        started_ = true;
    }
    SANE_Parameters p{};
    // Accepts only a single-frame grey or RGB image at depth 1, 8 or 16 with positive line sizes.
    if (sane_get_parameters(h(handle_), &p) != SANE_STATUS_GOOD || !p.last_frame ||
        (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16) || p.bytes_per_line <= 0 || p.pixels_per_line <= 0) {
        setCondition(TWCC_OPERATIONERROR);
        return std::nullopt;
    }
    std::vector<SANE_Byte> data;
    std::vector<SANE_Byte> buf(64 * 1024);
    const std::size_t cap = imaging::Page::kMaxBytes;
    for (;;) {
        if (stopAsked()) {
            // Stopped in the middle of the page: the device stops too.
            started_ = false;
            sane_cancel(h(handle_));
            return std::nullopt;
        }
        SANE_Int len = 0;
        const SANE_Status s = sane_read(h(handle_), buf.data(), static_cast<SANE_Int>(buf.size()), &len);
        if (s == SANE_STATUS_EOF) break;
        // The size is checked before appending, so the data never grows past kMaxBytes. The device
        // frame is cancelled on overflow or on a read error.
        if (s != SANE_STATUS_GOOD || data.size() + static_cast<std::size_t>(len) > cap) {
            setCondition(TWCC_OPERATIONERROR);
            started_ = false;
            sane_cancel(h(handle_));
            return std::nullopt;
        }
        data.insert(data.end(), buf.begin(), buf.begin() + len);
    }
    // The frame was read to EOF, so endBatch has nothing to cancel.
    started_ = false;
    const std::size_t bpl = static_cast<std::size_t>(p.bytes_per_line);
    // Height counts whole lines only, so a partial last line is dropped. For example, 10,000 bytes
    // at 2550 bytes per line give 3 rows.
    const int height = static_cast<int>(data.size() / bpl);
    const int width = p.pixels_per_line;
    if (height <= 0) {
        setCondition(TWCC_OPERATIONERROR);
        return std::nullopt;
    }
    // The resolution is read back from the device, falling back to the requested one.
    const int dpi = readNumber(SANE_NAME_SCAN_RESOLUTION, settings().xResolution);
    const bool rgb = p.format == SANE_FRAME_RGB;
    const int step = p.depth == 16 ? 2 : 1;  // 16-bit samples keep their high byte (little-endian host)
    imaging::Page page(width, height,
                       p.depth == 1 && !rgb ? imaging::PixelFormat::Bw1
                                            : (rgb ? imaging::PixelFormat::Rgb24 : imaging::PixelFormat::Grey8),
                       dpi, dpi);
    for (int y = 0; y < height; ++y) {
        const SANE_Byte* src = data.data() + static_cast<std::size_t>(y) * bpl;
        std::uint8_t* dst = page.row(y);
        if (p.depth == 1 && !rgb) {
            // Line art: a set bit is black; on the page a set bit is white.
            for (std::size_t i = 0; i < page.stride() && i < bpl; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
        } else if (rgb && p.depth == 1) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Samples are packed R, G, B per pixel, most significant bit first. For pixel
                    // 3 green, bit 10 is in byte 1 under mask 0x20. A set bit becomes 0, and
                    // channels land in B, G, R order on the page.
                    const int bit = x * 3 + c;
                    dst[x * 3 + 2 - c] = (src[bit >> 3] & (0x80 >> (bit & 7))) ? 0 : 255;
                }
        } else if (rgb) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) dst[x * 3 + 2 - c] = src[(x * 3 + c) * step + (step - 1)];
        } else {
            for (int x = 0; x < width; ++x) dst[x] = src[x * step + (step - 1)];
        }
    }
    // Pad bits past the width stay white.
    if (page.format() == imaging::PixelFormat::Bw1 && width % 8)
        for (int y = 0; y < height; ++y) page.row(y)[width / 8] |= static_cast<std::uint8_t>(0xff >> (width % 8));
    return page;
}

bool SaneSource::morePages(int, TW_UINT16&) {
    // Without a feeder, a batch ends after one page.
    if (!feeder_ || !handle_) return false;
    const SANE_Status s = sane_start(h(handle_));
    // A failed start, for example an empty feeder, ends the batch after sane_cancel resets the
    // device.
    if (s != SANE_STATUS_GOOD) {
        sane_cancel(h(handle_));
        return false;
    }
    started_ = true;
    return true;
}

void SaneSource::endBatch() {
    // Only a started frame is cancelled. started_ is cleared in every case, so the next batch
    // begins afresh.
    if (handle_ && started_) sane_cancel(h(handle_));
    started_ = false;
}

}  // namespace dokarscan::platform::twain
