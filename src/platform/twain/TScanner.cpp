/*
 * Drives one scanner through the entry point that LoadSourceManager returns. The manager is loaded
 * on first use and lists the sources; OpenSource opens the current one by product name and sets
 * the transfer capabilities; Acquire enables it and runs the host loop until the batch ends.
 * Notices of the source reach the hidden Window, which posts them to that loop, and
 * ProcessTwainEvent turns them into page transfers whose exceptions come back out of Acquire
 * through failure_. Only one object may exist at a time.
 */
#include "platform/twain/TScanner.h"

#include <cstring>
#include <utility>

#include "platform/twain/DataSource.h"
#include "platform/twain/GlobalMemory.h"
#include "platform/twain/SourceManager.h"
#include "platform/twain/TwainWindow.h"

namespace dokarscan::platform::twain {

namespace {
// Set by the constructor and cleared by the destructor, so a new object may be made once the old
// one is gone.
bool gScannerExists = false;
}  // namespace

// The hidden parent window: notices of the source become calls on the loop.
class TScanner::Window : public TwainWindow {
public:
    explicit Window(TScanner& owner) : owner_(owner) {}
    // The notice is not handled here but posted; it runs later inside the loop's exec, where
    // ProcessTwainEvent checks acquiring_ and the source Id again.
    void postNotice(const SourceNotice& n) override {
        TScanner* s = &owner_;
        s->loop_->post([s, n] { s->ProcessTwainEvent(n.sourceId, n.message); });
    }
    SourceUi* sourceUi() override { return owner_.sourceUi_.get(); }

private:
    TScanner& owner_;
};

TScanner::TScanner() {
    if (gScannerExists) throw EScannerError("Only one scanner object is permitted");
    appId_ = ProtocolIdentity();
    sourceId_ = TW_IDENTITY{};
    loop_ = std::make_shared<QueuedEventLoop>();
    gScannerExists = true;
}

// Close failures are swallowed because a destructor must not throw; the manager is unloaded in any
// case.
TScanner::~TScanner() {
    try {
        CloseSource();
    } catch (const std::exception&) {
    }
    UnloadSourceManager();
    gScannerExists = false;
}

TScanner& GetScanner() {
    static TScanner scanner;
    return scanner;
}

// Acquire runs exec on loop_, so replacing it mid-batch is refused; nullptr restores a queued loop
// of the object's own.
void TScanner::SetEventLoop(std::shared_ptr<HostEventLoop> loop) {
    if (acquiring_) throw EScannerError("The event loop cannot change while a scan runs");
    loop_ = loop ? std::move(loop) : std::make_shared<QueuedEventLoop>();
}

// Without a loaded manager every call fails with TWRC_FAILURE. TWRC_CHECKSTATUS counts as success
// only when the following status query reads TWCC_SUCCESS; every other code but TWRC_SUCCESS gives
// false, so TWRC_CANCEL, TWRC_XFERDONE and TWRC_ENDOFLIST can only be told apart through rcOut.
bool TScanner::TwainCall(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_UINT16* rcOut) {
    if (!entry_) {
        if (rcOut) *rcOut = TWRC_FAILURE;
        return false;
    }
    const TW_UINT16 rc = entry_(&appId_, toSource ? &sourceId_ : nullptr, dg, dat, msg, data);
    if (rcOut) *rcOut = rc;
    TW_STATUS status;
    if (rc == TWRC_SUCCESS) return true;
    if (rc == TWRC_CHECKSTATUS) {
        entry_(&appId_, toSource ? &sourceId_ : nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode == TWCC_SUCCESS;
    }
    entry_(&appId_, toSource ? &sourceId_ : nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return false;
}

// Does nothing once loaded. Any failure after entry_ is set, including a manager that reports no
// default source, closes the manager again and clears entry_ and the window, so the next call
// starts over.
void TScanner::LoadSourceManager() {
    if (entry_) return;
    std::string why;
    DSMENTRYPROC entry = twain::LoadSourceManager(why);
    if (!entry) throw EScannerError("Unable to load the TWAIN source manager: " + why);
    entry_ = entry;
    window_ = std::make_unique<Window>(*this);
    try {
        if (!TwainCall(false, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, window_.get()))
            throw EScannerError("Unable to open TWAIN source manager");
        sourceNames_.clear();
        sourceIdentities_.clear();
        TW_IDENTITY id{};
        for (bool ok = TwainCall(false, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); ok;
             ok = TwainCall(false, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
            sourceNames_.push_back(ProductName(id));
            sourceIdentities_.push_back(id);
            id = TW_IDENTITY{};
        }
        SelectDefaultSource();
    } catch (...) {
        TwainCall(false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, window_.get());
        entry_ = nullptr;
        window_.reset();
        throw;
    }
}

// With duplicate names the last match wins; a default absent from the list leaves currentSource_
// as it was.
void TScanner::SelectDefaultSource() {
    TW_IDENTITY id{};
    if (!TwainCall(false, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id))
        throw EScannerError("Unable to get TWAIN default source");
    const std::string name = ProductName(id);
    for (std::size_t i = 0; i < sourceNames_.size(); ++i)
        if (sourceNames_[i] == name) currentSource_ = static_cast<int>(i);
}

// Closing the manager also closes any source open there, so sourceId_ is cleared with it.
void TScanner::UnloadSourceManager() {
    if (!entry_) return;
    TwainCall(false, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, window_.get());
    entry_ = nullptr;
    window_.reset();
    sourceNames_.clear();
    sourceIdentities_.clear();
    currentSource_ = -1;
    sourceId_ = TW_IDENTITY{};
}

bool TScanner::IsAvailable() {
    try {
        LoadSourceManager();
        return true;
    } catch (const EScannerError&) {
        return false;
    }
}

// sourceId_ serves only as the buffer for the choice; the pick becomes the manager's default,
// which SelectDefaultSource copies into currentSource_. A cancel leaves the default unchanged and
// returns false.
bool TScanner::SelectSource() {
    LoadSourceManager();
    sourceId_ = TW_IDENTITY{};
    const bool chosen = TwainCall(false, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &sourceId_);
    sourceId_ = TW_IDENTITY{};
    SelectDefaultSource();
    return chosen;
}

void TScanner::OpenSource() {
    LoadSourceManager();
    if (acquiring_) throw EScannerError("A scan is already running");
    if (currentSource_ < 0 || currentSource_ >= static_cast<int>(sourceNames_.size()))
        throw ETwainError("No TWAIN source is selected");
    sourceId_ = TW_IDENTITY{};
    SetProductName(sourceId_, sourceNames_[static_cast<std::size_t>(currentSource_)]);
    if (!TwainCall(false, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceId_)) {
        sourceId_ = TW_IDENTITY{};
        throw ETwainError("Unable to open TWAIN source");
    }
    try {
        // Native transfer, a transfer count of -1 (its 16 bits, 0xFFFF, in the item) and inch
        // units come first, so the resolutions that SetCapabilities sends next are per inch.
        SetCapOneValue(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE);
        SetCapOneValue(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(-1));
        SetCapOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES);
        SetCapabilities();
    } catch (...) {
        try {
            CloseSource();
        } catch (const std::exception&) {
        }
        throw;
    }
}

// Builds a one-value container in global memory, passes it to the open source and frees it after
// the call. A refusal, or a call with no open source (which the manager answers with TWCC_NODS),
// is ignored; only a failed allocation throws.
void TScanner::SetCapOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
    TW_HANDLE h = GlobalAlloc(sizeof(TW_ONEVALUE));
    if (!h) throw EOutOfResources();
    TW_ONEVALUE v;
    v.ItemType = itemType;
    v.Item = item;
    std::memcpy(GlobalLock(h), &v, sizeof v);
    GlobalUnlock(h);
    TW_CAPABILITY c;
    c.Cap = cap;
    c.ConType = TWON_ONEVALUE;
    c.hContainer = h;
    TwainCall(true, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);  // a refused capability is ignored
    GlobalFree(h);
}

void TScanner::SetCapabilities() {
    static const struct {
        TW_UINT16 pixelType;
        TW_UINT16 bitDepth;
    } kTypes[] = {{TWPT_BW, 1}, {TWPT_GRAY, 4}, {TWPT_GRAY, 8}, {TWPT_PALETTE, 4}, {TWPT_PALETTE, 8}, {TWPT_RGB, 24}};
    // imageType_ indexes kTypes: 0 gives black-and-white at 1 bit, 2 gray at 8 bits, 5 RGB at 24
    // bits. The check comes after the resolutions, so those are already sent when a bad type
    // throws.
    SetCapOneValue(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Bits(ToFix32(xResolution_)));
    SetCapOneValue(ICAP_YRESOLUTION, TWTY_FIX32, Fix32Bits(ToFix32(yResolution_)));
    if (imageType_ > 5) throw ETwainError("Invalid image type");
    SetCapOneValue(ICAP_PIXELTYPE, TWTY_UINT16, kTypes[imageType_].pixelType);
    SetCapOneValue(ICAP_BITDEPTH, TWTY_UINT16, kTypes[imageType_].bitDepth);
    SetCapOneValue(CAP_INDICATORS, TWTY_BOOL, Indicators ? TW_TRUE : TW_FALSE);
}

void TScanner::SetDuplexEnabled(bool value) { SetCapOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, value ? 1 : 0); }

void TScanner::SetBrightness(std::int16_t value) {
    SetCapOneValue(ICAP_BRIGHTNESS, TWTY_FIX32, Fix32Bits(ToFix32(value)));
}

void TScanner::SetContrast(std::int16_t value) { SetCapOneValue(ICAP_CONTRAST, TWTY_FIX32, Fix32Bits(ToFix32(value))); }

void TScanner::CloseSource() {
    // Id 0 means no open source. The disable result is ignored, and sourceId_ is cleared even when
    // the close fails, so a later call sees no source.
    if (sourceId_.Id == 0) return;
    TW_USERINTERFACE ui;
    ui.hParent = window_.get();
    TwainCall(true, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    const bool closed = TwainCall(false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceId_);
    sourceId_ = TW_IDENTITY{};
    if (!closed) throw ETwainError("Unable to close TWAIN data source");
}

TW_UINT32 TScanner::GetCapValue(TW_UINT16 cap) {
    if (sourceId_.Id == 0) throw EScannerError("TWAIN source must be open; OpenSource not called");
    // Units are reset to inches before the read. TWON_DONTCARE16 lets the source pick the
    // container; the reply is read as a one-value container only when it holds at least 6 bytes,
    // and 0 is returned otherwise.
    SetCapOneValue(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES);
    TW_CAPABILITY c;
    c.Cap = cap;
    c.ConType = TWON_DONTCARE16;
    TW_UINT16 rc = 0;
    TwainCall(true, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c, &rc);
    if (rc != TWRC_SUCCESS) {
        GlobalFree(c.hContainer);
        if (showMessage_) showMessage_("Failed to get DuplexCap dimension.");
        return 0;
    }
    TW_ONEVALUE v;
    const bool readable = GlobalSize(c.hContainer) >= sizeof v;
    if (readable) std::memcpy(&v, GlobalLock(c.hContainer), sizeof v);
    GlobalFree(c.hContainer);
    return readable ? v.Item : 0;
}

int TScanner::GetDuplex() {
    Duplex = static_cast<int>(GetCapValue(CAP_DUPLEX));
    return Duplex;
}

void TScanner::Acquire(void* context, PageCallback callback) {
    if (sourceId_.Id == 0) throw EScannerError("TWAIN source must be open; OpenSource not called");
    if (acquiring_) throw EScannerError("A scan is already running");
    // With ShowUI off no dialog of the source sets the values, so the stored capabilities are sent
    // again before enabling.
    if (!showUI_) SetCapabilities();
    TW_USERINTERFACE ui;
    ui.ShowUI = showUI_ ? TW_TRUE : TW_FALSE;
    ui.ModalUI = TW_FALSE;
    ui.hParent = window_.get();
    if (!TwainCall(true, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui))
        throw ETwainError("Unable to enable twain source.");
    acquiring_ = true;
    batchEnded_ = false;
    failure_ = nullptr;
    context_ = context;
    callback_ = std::move(callback);
    try {
        // exec returns once ProcessTwainEvent quits the loop. An exception from exec itself is
        // kept only when no page failure came first; the source is disabled before the kept
        // failure is rethrown.
        loop_->exec();
    } catch (...) {
        if (!failure_) failure_ = std::current_exception();
    }
    acquiring_ = false;
    callback_ = nullptr;
    context_ = nullptr;
    TwainCall(true, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TScanner::ProcessTwainEvent(TW_UINT32 sourceId, TW_UINT16 message) {
    // A notice left over from an earlier batch, or of another source, is dropped.
    if (!acquiring_ || batchEnded_ || sourceId != sourceId_.Id) return;
    HostMessage m;
    m.kind = HostMessage::Kind::Notice;
    m.notice = SourceNotice{sourceId, message};
    TW_EVENT ev;
    ev.pEvent = &m;
    TW_UINT16 rc = 0;
    // The notice is offered to the source wrapped as a host message; only TWRC_DSEVENT means the
    // source took it and set TWMessage.
    TwainCall(true, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev, &rc);
    if (rc != TWRC_DSEVENT) return;
    switch (ev.TWMessage) {
        case MSG_XFERREADY:
            try {
                // An exception from a page is stored rather than thrown, since this runs inside
                // exec; Acquire rethrows it after the loop ends.
                TransferImages();
            } catch (...) {
                failure_ = std::current_exception();
                batchEnded_ = true;
            }
            break;
        case MSG_CLOSEDSREQ:
        case MSG_CLOSEDSOK:
            batchEnded_ = true;
            break;
        default:
            break;
    }
    if (batchEnded_) loop_->quit();
}

// MSG_ENDXFER, when asked for, ends the current page; MSG_RESET then drops every page still
// pending. px is zeroed before the reset.
void TScanner::EndAndReset(bool endFirst) {
    TW_PENDINGXFERS px;
    if (endFirst) TwainCall(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &px);
    px = TW_PENDINGXFERS{};
    TwainCall(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &px);
}

// Transfers page after page until the source reports none pending. Example: three pages give three
// callbacks, MSG_ENDXFER reports counts 2, 1, 0, and the loop ends. Image information is asked up
// to kImageInfoAttempts times; after that the batch is ended and reset without a transfer. Every
// exit marks the batch ended, so ProcessTwainEvent quits the loop.
void TScanner::TransferImages() {
    bool pending = true;
    while (pending) {
        TW_IMAGEINFO info{};
        bool haveInfo = false;
        for (int attempt = 0; attempt < kImageInfoAttempts && !haveInfo; ++attempt) {
            info = TW_IMAGEINFO{};
            haveInfo = TwainCall(true, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
        }
        if (!haveInfo) {
            EndAndReset(true);
            break;
        }
        TW_HANDLE bitmap = nullptr;
        TW_UINT16 rc = 0;
        TwainCall(true, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap, &rc);
        TW_PENDINGXFERS px;
        if (rc == TWRC_XFERDONE) {
            try {
                // Only the whole part of each resolution reaches the callback: 300.5 dpi arrives
                // as 300. The bitmap is freed after the callback returns, so the callback must not
                // keep the handle.
                if (callback_) callback_(bitmap, info.XResolution.Whole, info.YResolution.Whole, context_);
            } catch (...) {
                if (GlobalSize(bitmap) > 0) GlobalFree(bitmap);
                EndAndReset(true);
                throw;
            }
            if (GlobalSize(bitmap) > 0) GlobalFree(bitmap);
            if (TwainCall(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &px)) {
                pending = px.Count != 0;
            } else {
                pending = false;
                EndAndReset(false);
            }
        } else if (rc == TWRC_CANCEL) {
            if (GlobalSize(bitmap) > 0) GlobalFree(bitmap);
            const bool ended = TwainCall(true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &px);
            if (!ended || px.Count != 0) EndAndReset(false);
            pending = false;
        } else {
            if (GlobalSize(bitmap) > 0) GlobalFree(bitmap);
            EndAndReset(true);
            pending = false;
        }
    }
    batchEnded_ = true;
}

}  // namespace dokarscan::platform::twain
