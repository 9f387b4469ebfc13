#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "imaging/Page.h"
#include "platform/twain/SourceOption.h"
#include "platform/twain/TwainTypes.h"
#include "platform/twain/TwainWindow.h"

namespace dokarscan::platform::twain {

class SourceUi;

// What the application asked of a source through its capabilities.
struct SourceSettings {
    int xResolution = 200;
    int yResolution = 200;
    TW_UINT16 pixelType = TWPT_BW;
    int bitDepth = 1;
    bool indicators = true;
    bool duplexEnabled = false;
    int brightness = 0;
    bool brightnessSet = false;
    int contrast = 0;
    bool contrastSet = false;
    int xferCount = -1;
    TW_UINT16 xferMech = TWSX_NATIVE;
    TW_UINT16 units = TWUN_INCHES;
};

// The protocol side shared by every data source: capability negotiation with
// one-value containers, enabling and disabling, the transfer states, native
// transfers of packed bitmaps in the requested pixel type, and notices posted
// to the application's window. A device supplies the pages through the hooks.
class DataSource {
public:
    explicit DataSource(const TW_IDENTITY& identity);
    virtual ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const TW_IDENTITY& identity() const { return identity_; }
    void setId(TW_UINT32 id) { identity_.Id = id; }

    // One operation addressed to this source; the condition code of a refusal
    // is kept for DAT_STATUS.
    TW_UINT16 entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 conditionCode() const { return condition_; }

    // Opens the device; false (with the condition code set) refuses MSG_OPENDS.
    virtual bool open() { return true; }
    // Called once when the source closes.
    virtual void close() {}

    const SourceSettings& settings() const { return settings_; }

protected:
    enum class Outcome { Done, Cancel, Failure };

    // A capability the device refuses to set (it keeps its value).
    virtual bool refusesCapability(TW_UINT16 cap) const { return false; }
    // CAP_DUPLEX: 0 none, 1 one-pass, 2 two-pass.
    virtual int duplexKind() const { return 0; }
    // Brightness and contrast are offered.
    virtual bool offersImageAdjust() const { return true; }
    // A batch is being enabled: the application's capabilities reach the
    // device, before the source's dialog shows them.
    virtual void prepareBatch() {}
    // The settings the source's dialog offers, as the device has them now, and
    // the operator's choice applied back (before startBatch).
    virtual SourceOptions dialogOptions() { return {}; }
    virtual void applyDialogOptions(const SourceOptions&) {}
    // A batch starts (MSG_ENABLEDS). Returns the first notice to post:
    // MSG_XFERREADY, MSG_CLOSEDSREQ, or MSG_NULL for none; false refuses the enable.
    virtual bool startBatch(TW_UINT16& notice) {
        notice = MSG_XFERREADY;
        return true;
    }
    // Whether the image information of the next page is refused this time.
    virtual bool refusesImageInfo() { return false; }
    // The next page of the batch (already scanned or read); nullopt when the
    // device fails to produce it.
    virtual std::optional<imaging::Page> nextPage() = 0;
    // How the native transfer of the page numbered `index` (from 1) ends.
    virtual Outcome transferOutcome(int index) { return Outcome::Done; }
    // After a page was transferred: whether another page follows. May post a
    // notice (a close request) through `notice`.
    virtual bool morePages(int transferred, TW_UINT16& notice) = 0;
    // The batch ends (MSG_RESET, or MSG_DISABLEDS).
    virtual void endBatch() {}

    void setCondition(TW_UINT16 cc) { condition_ = cc; }
    // What the pages are delivered as, when the source's dialog changed it.
    void setDeliveredType(TW_UINT16 pixelType, int bitDepth) {
        settings_.pixelType = pixelType;
        settings_.bitDepth = bitDepth;
    }
    // Lets the application's screen run; true once the operator stopped the
    // batch. A device polls it while it waits for a page; the page in hand is
    // then given up and the batch ends after the pages already delivered.
    bool stopAsked();

private:
    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY& cap);
    TW_UINT16 imageInfo(TW_IMAGEINFO& info);
    TW_UINT16 nativeTransfer(TW_HANDLE& bitmap);
    TW_UINT16 endTransfer(TW_UINT16 msg, TW_PENDINGXFERS& pending);
    TW_UINT16 processEvent(TW_EVENT& event);
    void post(TW_UINT16 message);
    TW_UINT16 enable(const TW_USERINTERFACE& ui);
    void endProgress();
    TW_UINT16 fail(TW_UINT16 cc);

    enum class State { Open, Enabled, XferReady, Transferring };

    TW_IDENTITY identity_;
    SourceSettings settings_;
    TW_UINT16 condition_ = TWCC_SUCCESS;
    State state_ = State::Open;
    TwainWindow* window_ = nullptr;
    std::optional<imaging::Page> current_;  // the page whose information was given
    int transferred_ = 0;
    SourceUi* ui_ = nullptr;  // the application's, for this batch
    bool progress_ = false;
    bool stop_ = false;
};

// The page converted to what a source delivers for a pixel type and bit depth:
// black and white (1), grey (4 or 8), palette (4 or 8) or colour (24).
imaging::Page ConvertForTransfer(const imaging::Page& page, TW_UINT16 pixelType, int bitDepth);

// The identity the application and its sources share: version 1.0, English (USA),
// protocol 1.5, the control and image groups. The names are left empty.
TW_IDENTITY ProtocolIdentity();

// A product name as an identity holds it (33 characters at most).
void SetProductName(TW_IDENTITY& identity, const std::string& name);
std::string ProductName(const TW_IDENTITY& identity);

}  // namespace dokarscan::platform::twain
