/*
 * Carries a scanner data source through its protocol states: MSG_ENABLEDS moves Open to Enabled,
 * posting MSG_XFERREADY moves it to XferReady, a native transfer or a cancel moves it to
 * Transferring, and MSG_ENDXFER or MSG_RESET returns it to XferReady or Enabled. MSG_DISABLEDS
 * returns any later state to Open. Capabilities can be set only while Open. The page in hand is
 * kept in current_: whichever of the image-information and transfer calls comes first fetches it
 * from the device hook and converts it, and it is dropped after the transfer or when the batch
 * ends. Free functions convert pages to the delivered format and fill identities.
 */
#include "platform/twain/DataSource.h"

#include <algorithm>
#include <cstring>

#include "imaging/ImageUtilities.h"
#include "imaging/PackedDib.h"
#include "imaging/PixelAccess.h"
#include "platform/twain/GlobalMemory.h"
#include "platform/twain/SourceUi.h"

namespace dokarscan::platform::twain {

using imaging::Page;
using imaging::PixelFormat;

namespace {

// Black pixels become 0 and all others 255; size and resolution are kept.
Page greyFromBw(const Page& page) {
    Page out(page.width(), page.height(), PixelFormat::Grey8, page.dpiX(), page.dpiY());
    for (int y = 0; y < page.height(); ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < page.width(); ++x) row[x] = page.isBlack(x, y) ? 0 : 255;
    }
    return out;
}

// A Grey8 page is returned as a copy; other formats go through each pixel's colour and its grey
// value.
Page toGrey8(const Page& page) {
    if (page.format() == PixelFormat::Grey8) return page;
    if (page.format() == PixelFormat::Bw1) return greyFromBw(page);
    Page out(page.width(), page.height(), PixelFormat::Grey8, page.dpiX(), page.dpiY());
    for (int y = 0; y < page.height(); ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < page.width(); ++x) {
            imaging::Rgb c = imaging::pixelColour(page, x, y);
            row[x] = imaging::greyOf(c.red, c.green, c.blue);
        }
    }
    return out;
}

// Every pixel through the colour setter (palette and 4-bit targets).
Page convertBySetter(const Page& page, PixelFormat format, std::vector<imaging::PaletteEntry> palette) {
    Page out(page.width(), page.height(), format, page.dpiX(), page.dpiY());
    // An empty palette leaves the target's own palette as it is, as for Grey4.
    if (!palette.empty()) out.setPalette(std::move(palette));
    imaging::PixelColourSetter setter(out);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) setter.set(x, y, imaging::pixelColour(page, x, y));
    return out;
}

// A fixed colour palette: 3 bits of red and green, 2 of blue (256 entries),
// or the 16 colours of the classic display palette.
std::vector<imaging::PaletteEntry> colourPalette(int entries) {
    // The 256 entries take an index as rrrgggbb: index 0xE5 (11100101) has red 7*255/7 = 255,
    // green 1*255/7 = 36 and blue 1*85 = 85. Any other count gives the 16 fixed colours.
    std::vector<imaging::PaletteEntry> p;
    if (entries == 256) {
        for (int i = 0; i < 256; ++i)
            p.push_back({static_cast<std::uint8_t>(((i >> 5) & 7) * 255 / 7),
                         static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7), static_cast<std::uint8_t>((i & 3) * 85)});
        return p;
    }
    static const std::uint8_t k16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : k16) p.push_back({c[0], c[1], c[2]});
    return p;
}

}  // namespace

// Black and white ignores the bit depth; grey depth 4 gives Grey4 and any other depth Grey8;
// palette depth 4 gives 16 colours and any other depth 256; every other pixel type becomes true
// colour.
Page ConvertForTransfer(const Page& page, TW_UINT16 pixelType, int bitDepth) {
    switch (pixelType) {
        case TWPT_BW: {
            Page out = page;
            imaging::ToBlackWhite(out);
            return out;
        }
        case TWPT_GRAY:
            if (bitDepth == 4) return convertBySetter(page, PixelFormat::Grey4, {});
            return toGrey8(page);
        case TWPT_PALETTE:
            return convertBySetter(page, bitDepth == 4 ? PixelFormat::Palette4 : PixelFormat::Palette8,
                                   colourPalette(bitDepth == 4 ? 16 : 256));
        default: {
            Page out = page;
            imaging::TrueColorImage(out);
            return out;
        }
    }
}

TW_IDENTITY ProtocolIdentity() {
    TW_IDENTITY id{};
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_ENGLISH;
    id.Version.Country = TWCY_USA;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 5;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    return id;
}

void SetProductName(TW_IDENTITY& identity, const std::string& name) {
    std::memset(identity.ProductName, 0, sizeof identity.ProductName);
    // The buffer is zeroed and one byte held back, so the stored name is always terminated; a
    // longer name is cut to the buffer size minus one.
    std::memcpy(identity.ProductName, name.data(), std::min(name.size(), sizeof identity.ProductName - 1));
}

std::string ProductName(const TW_IDENTITY& identity) {
    // The bound keeps the read inside the buffer even when it holds no terminator.
    return std::string(identity.ProductName, strnlen(identity.ProductName, sizeof identity.ProductName));
}

DataSource::DataSource(const TW_IDENTITY& identity) : identity_(identity) {}

DataSource::~DataSource() = default;

// Keeps the condition for DAT_STATUS and returns the failure code, so callers can return its
// result directly.
TW_UINT16 DataSource::fail(TW_UINT16 cc) {
    condition_ = cc;
    return TWRC_FAILURE;
}

void DataSource::post(TW_UINT16 message) {
    // Nothing is posted without a window or for MSG_NULL. The state moves to XferReady only when
    // that notice is actually posted.
    if (message == MSG_NULL || !window_) return;
    if (message == MSG_XFERREADY) state_ = State::XferReady;
    window_->postNotice(SourceNotice{identity_.Id, message});
}

TW_UINT16 DataSource::entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    // The condition is reset on each call, so DAT_STATUS reports only the latest operation.
    condition_ = TWCC_SUCCESS;
    if (!data) return fail(TWCC_BADVALUE);
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY) return capability(msg, *static_cast<TW_CAPABILITY*>(data));
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT)
        return processEvent(*static_cast<TW_EVENT*>(data));
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
        auto& ui = *static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) return enable(ui);
        if (msg == MSG_DISABLEDS) {
            if (state_ == State::Open) return fail(TWCC_SEQERROR);
            // Progress ends before ui_ is cleared, since endProgress needs the interface to close
            // its indicator.
            endProgress();
            ui_ = nullptr;
            current_.reset();
            endBatch();
            state_ = State::Open;
            return TWRC_SUCCESS;
        }
        return fail(TWCC_BADPROTOCOL);
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) return imageInfo(*static_cast<TW_IMAGEINFO*>(data));
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
        return nativeTransfer(*static_cast<TW_HANDLE*>(data));
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && (msg == MSG_ENDXFER || msg == MSG_RESET))
        return endTransfer(msg, *static_cast<TW_PENDINGXFERS*>(data));
    return fail(TWCC_BADPROTOCOL);
}

TW_UINT16 DataSource::enable(const TW_USERINTERFACE& ui) {
    if (state_ != State::Open) return fail(TWCC_SEQERROR);
    // The application's window arrives through hParent, and the batch's interface comes from it.
    window_ = static_cast<TwainWindow*>(ui.hParent);
    ui_ = window_ ? window_->sourceUi() : nullptr;
    stop_ = false;
    if (ui_) ui_->beginBatch();
    // The device receives the application's capabilities before the dialog reads them through
    // dialogOptions.
    prepareBatch();
    transferred_ = 0;
    if (ui.ShowUI && ui_) {
        SourceOptions options = dialogOptions();
        if (!ui_->showDialog(ProductName(identity_), options)) {
            // Cancelled or closed before any page: the source asks to be closed.
            state_ = State::Enabled;
            post(MSG_CLOSEDSREQ);
            return TWRC_SUCCESS;
        }
        applyDialogOptions(options);
    }
    TW_UINT16 notice = MSG_NULL;
    // A refusal that set no condition is reported as TWCC_BUMMER; one that set its own code keeps
    // it.
    if (!startBatch(notice)) return condition_ == TWCC_SUCCESS ? fail(TWCC_BUMMER) : TWRC_FAILURE;
    state_ = State::Enabled;
    if (notice == MSG_XFERREADY && settings_.indicators && ui_) {
        ui_->beginProgress(ProductName(identity_));
        progress_ = true;
    }
    post(notice);
    return TWRC_SUCCESS;
}

void DataSource::endProgress() {
    if (progress_ && ui_) ui_->endProgress();
    progress_ = false;
}

// Once the operator stops, the flag stays set for the rest of the batch and the interface is no
// longer asked.
bool DataSource::stopAsked() {
    if (!stop_ && ui_) stop_ = ui_->stopRequested();
    return stop_;
}

TW_UINT16 DataSource::capability(TW_UINT16 msg, TW_CAPABILITY& cap) {
    // A refused capability fails for both getting and setting.
    if (refusesCapability(cap.Cap)) return fail(TWCC_BADCAP);
    const bool adjust = cap.Cap == ICAP_BRIGHTNESS || cap.Cap == ICAP_CONTRAST;
    if (adjust && !offersImageAdjust()) return fail(TWCC_BADCAP);
    if (msg == MSG_GET) {
        TW_ONEVALUE v;
        v.ItemType = TWTY_UINT16;
        switch (cap.Cap) {
            case CAP_DUPLEX:
                v.Item = static_cast<TW_UINT32>(duplexKind());
                break;
            case CAP_DUPLEXENABLED:
                v.ItemType = TWTY_BOOL;
                v.Item = settings_.duplexEnabled;
                break;
            case ICAP_PIXELTYPE:
                v.Item = settings_.pixelType;
                break;
            case ICAP_BITDEPTH:
                v.Item = static_cast<TW_UINT32>(settings_.bitDepth);
                break;
            case ICAP_UNITS:
                v.Item = settings_.units;
                break;
            case ICAP_XFERMECH:
                v.Item = settings_.xferMech;
                break;
            case CAP_INDICATORS:
                v.ItemType = TWTY_BOOL;
                v.Item = settings_.indicators;
                break;
            case ICAP_XRESOLUTION:
                v.ItemType = TWTY_FIX32;
                v.Item = Fix32Bits(ToFix32(settings_.xResolution));
                break;
            case ICAP_YRESOLUTION:
                v.ItemType = TWTY_FIX32;
                v.Item = Fix32Bits(ToFix32(settings_.yResolution));
                break;
            case ICAP_BRIGHTNESS:
                v.ItemType = TWTY_FIX32;
                v.Item = Fix32Bits(ToFix32(settings_.brightness));
                break;
            case ICAP_CONTRAST:
                v.ItemType = TWTY_FIX32;
                v.Item = Fix32Bits(ToFix32(settings_.contrast));
                break;
            case CAP_XFERCOUNT:
                v.ItemType = TWTY_INT16;
                // The default count of -1 is sent as the 16-bit pattern 0xFFFF.
                v.Item = static_cast<TW_UINT16>(settings_.xferCount);
                break;
            default:
                return fail(TWCC_BADCAP);
        }
        // The value goes to the application in newly allocated global memory through hContainer.
        TW_HANDLE h = GlobalAlloc(sizeof(TW_ONEVALUE));
        if (!h) return fail(TWCC_LOWMEMORY);
        std::memcpy(GlobalLock(h), &v, sizeof v);
        cap.ConType = TWON_ONEVALUE;
        cap.hContainer = h;
        return TWRC_SUCCESS;
    }
    if (msg != MSG_SET) return fail(TWCC_BADPROTOCOL);
    // Setting is accepted only while Open, before the batch is enabled.
    if (state_ != State::Open) return fail(TWCC_SEQERROR);
    // The size check comes before the copy, so a short container is never read past its end.
    if (cap.ConType != TWON_ONEVALUE || GlobalSize(cap.hContainer) < sizeof(TW_ONEVALUE)) return fail(TWCC_BADVALUE);
    TW_ONEVALUE v;
    std::memcpy(&v, GlobalLock(cap.hContainer), sizeof v);
    // Only the whole part of the fixed-point value is used, for the resolutions, brightness and
    // contrast: 300.5 dpi becomes 300.
    const int fix = Fix32FromBits(v.Item).Whole;
    switch (cap.Cap) {
        case ICAP_XFERMECH:
            if (v.Item != TWSX_NATIVE) return fail(TWCC_BADVALUE);
            settings_.xferMech = TWSX_NATIVE;
            break;
        case CAP_XFERCOUNT:
            // The low 16 bits are read as signed, so 0xFFFF becomes -1.
            settings_.xferCount = static_cast<TW_INT16>(v.Item & 0xffff);
            break;
        case ICAP_UNITS:
            // Only inches are accepted, and nothing is stored since the units are already inches.
            if (v.Item != TWUN_INCHES) return fail(TWCC_BADVALUE);
            break;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION:
            if (fix <= 0) return fail(TWCC_BADVALUE);
            (cap.Cap == ICAP_XRESOLUTION ? settings_.xResolution : settings_.yResolution) = fix;
            break;
        case ICAP_PIXELTYPE:
            if (v.Item > TWPT_PALETTE) return fail(TWCC_BADVALUE);
            settings_.pixelType = static_cast<TW_UINT16>(v.Item);
            break;
        case ICAP_BITDEPTH:
            // Any of the four depths is accepted with any pixel type; ConvertForTransfer decides
            // what a pair yields, for example grey with 24 gives Grey8.
            if (v.Item != 1 && v.Item != 4 && v.Item != 8 && v.Item != 24) return fail(TWCC_BADVALUE);
            settings_.bitDepth = static_cast<int>(v.Item);
            break;
        case CAP_INDICATORS:
            settings_.indicators = v.Item != 0;
            break;
        case CAP_DUPLEXENABLED:
            // Duplex can be enabled only when the device offers it; disabling is always accepted.
            if (v.Item != 0 && duplexKind() == 0) return fail(TWCC_BADVALUE);
            settings_.duplexEnabled = v.Item != 0;
            break;
        case ICAP_BRIGHTNESS:
            // Out-of-range values are clamped, so 1500 becomes 1000; the flag records that the
            // application set it.
            settings_.brightness = std::clamp(fix, -1000, 1000);
            settings_.brightnessSet = true;
            break;
        case ICAP_CONTRAST:
            settings_.contrast = std::clamp(fix, -1000, 1000);
            settings_.contrastSet = true;
            break;
        default:
            return fail(TWCC_BADCAP);
    }
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::imageInfo(TW_IMAGEINFO& info) {
    if (state_ != State::XferReady) return fail(TWCC_SEQERROR);
    if (refusesImageInfo()) return fail(TWCC_BUMMER);
    // The page is fetched and converted once, so the following native transfer delivers the very
    // page this information describes.
    if (!current_ && !stopAsked()) {
        current_ = nextPage();
        if (current_) *current_ = ConvertForTransfer(*current_, settings_.pixelType, settings_.bitDepth);
    }
    if (stop_) {
        // Stopped before this page: its transfer is cancelled.
        current_.reset();
        info = TW_IMAGEINFO{};
        return TWRC_SUCCESS;
    }
    if (!current_) return condition_ == TWCC_SUCCESS ? fail(TWCC_OPERATIONERROR) : TWRC_FAILURE;
    const Page& p = *current_;
    info = TW_IMAGEINFO{};
    info.XResolution = ToFix32(p.dpiX());
    info.YResolution = ToFix32(p.dpiY());
    info.ImageWidth = p.width();
    info.ImageLength = p.height();
    const int bpp = p.bitsPerPixel();
    // A 24-bit page has three 8-bit samples; any other page has one sample of its full depth, so
    // Palette4 gives one 4-bit sample.
    info.SamplesPerPixel = static_cast<TW_INT16>(bpp == 24 ? 3 : 1);
    for (int i = 0; i < info.SamplesPerPixel; ++i) info.BitsPerSample[i] = static_cast<TW_INT16>(bpp == 24 ? 8 : bpp);
    info.BitsPerPixel = static_cast<TW_INT16>(bpp);
    info.PixelType = static_cast<TW_INT16>(settings_.pixelType);
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::nativeTransfer(TW_HANDLE& bitmap) {
    // Clearing the handle first means every failing or cancelled return leaves the application no
    // bitmap.
    bitmap = nullptr;
    if (state_ != State::XferReady) return fail(TWCC_SEQERROR);
    if (stop_) {
        current_.reset();
        // Transferring, so that the following MSG_ENDXFER or MSG_RESET is accepted.
        state_ = State::Transferring;
        return TWRC_CANCEL;
    }
    if (!current_) {
        current_ = nextPage();
        if (!current_ && stop_) {
            state_ = State::Transferring;
            return TWRC_CANCEL;
        }
        if (!current_) return condition_ == TWCC_SUCCESS ? fail(TWCC_OPERATIONERROR) : TWRC_FAILURE;
        *current_ = ConvertForTransfer(*current_, settings_.pixelType, settings_.bitDepth);
    }
    // The device is asked with the number of the page about to be delivered: 3 after two pages.
    switch (transferOutcome(transferred_ + 1)) {
        case Outcome::Cancel:
            current_.reset();
            state_ = State::Transferring;
            return TWRC_CANCEL;
        case Outcome::Failure:
            current_.reset();
            return fail(TWCC_OPERATIONERROR);
        case Outcome::Done:
            break;
    }
    // The page is encoded as a packed bitmap and dropped whether or not the memory could be
    // allocated; only delivered pages are counted.
    TW_HANDLE h = GlobalAllocCopy(imaging::EncodePackedDib(*current_));
    current_.reset();
    if (!h) return fail(TWCC_LOWMEMORY);
    bitmap = h;
    ++transferred_;
    state_ = State::Transferring;
    if (progress_) ui_->pagesDelivered(transferred_);
    return TWRC_XFERDONE;
}

TW_UINT16 DataSource::endTransfer(TW_UINT16 msg, TW_PENDINGXFERS& pending) {
    if (state_ != State::XferReady && state_ != State::Transferring) return fail(TWCC_SEQERROR);
    current_.reset();
    TW_UINT16 notice = MSG_NULL;
    // A stop asked while the page was filed ends the batch here.
    const bool more = msg == MSG_ENDXFER && !stopAsked() && morePages(transferred_, notice);
    // 0xffff means more pages follow without saying how many.
    pending.Count = more ? 0xffff : 0;
    pending.EOJ = 0;
    state_ = more ? State::XferReady : State::Enabled;
    if (!more) {
        endBatch();
        endProgress();
    }
    // A notice from morePages, such as a close request, is posted after the state is settled.
    post(notice);
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::processEvent(TW_EVENT& event) {
    event.TWMessage = MSG_NULL;
    const auto* m = static_cast<const HostMessage*>(event.pEvent);
    // The event is read as a host message; only notices addressed to this source's Id are claimed.
    // A null event or anything else returns TWRC_NOTDSEVENT with MSG_NULL.
    if (!m || m->kind != HostMessage::Kind::Notice || m->notice.sourceId != identity_.Id) return TWRC_NOTDSEVENT;
    event.TWMessage = m->notice.message;
    return TWRC_DSEVENT;
}

}  // namespace dokarscan::platform::twain
