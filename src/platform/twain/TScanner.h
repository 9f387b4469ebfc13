#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/twain/HostEventLoop.h"
#include "platform/twain/ScannerErrors.h"
#include "platform/twain/SourceUi.h"
#include "platform/twain/TwainTypes.h"

namespace dokarscan::platform::twain {

// Drives a scanner through the source manager: lists the sources, opens the
// default one (or the one the operator picks), sets the scan capabilities and
// acquires a batch by native transfer inside a nested run of the host's event
// loop. Each page reaches the per-page callback as a packed bitmap handle that
// is freed after the callback returns. One object per process (GetScanner).
class TScanner {
public:
    // bitmap, whole X and Y resolutions of the page, the caller's context.
    using PageCallback = std::function<void(TW_HANDLE bitmap, int xDpi, int yDpi, void* context)>;

    // How often the image information of one page is asked before the batch
    // ends as after a failed transfer.
    static constexpr int kImageInfoAttempts = 5;

    // Throws EScannerError "Only one scanner object is permitted" while one exists.
    TScanner();
    ~TScanner();
    TScanner(const TScanner&) = delete;
    TScanner& operator=(const TScanner&) = delete;

    void SetShowUI(bool value) { showUI_ = value; }
    void SetXResolution(std::int16_t value) { xResolution_ = value; }
    void SetYResolution(std::int16_t value) { yResolution_ = value; }
    void SetImageType(std::uint8_t value) { imageType_ = value; }
    bool ShowUI() const { return showUI_; }
    std::int16_t XResolution() const { return xResolution_; }
    std::int16_t YResolution() const { return yResolution_; }
    std::uint8_t ImageType() const { return imageType_; }
    bool Indicators = true;
    int Duplex = 0;  // the last CAP_DUPLEX value read

    // True when the manager is loaded or can be loaded now.
    bool IsAvailable();
    // The manager's source choice; true when the operator chose a source.
    bool SelectSource();
    // Opens the current source and sets the transfer capabilities. A failure
    // closes the source again and is thrown (ETwainError, EScannerError).
    void OpenSource();
    void SetDuplexEnabled(bool value);
    void SetBrightness(std::int16_t value);
    void SetContrast(std::int16_t value);
    // Scans one batch; returns when the batch ends or the source asks to be
    // closed. An exception of the callback ends the batch and is thrown here.
    // Refused while an acquisition runs.
    void Acquire(void* context, PageCallback callback);
    // Disables and closes the open source; nothing when none is open.
    void CloseSource();
    // A capability's one value; 0 (with the message shown) when refused.
    TW_UINT32 GetCapValue(TW_UINT16 cap);
    // 0 none, 1 one-pass, 2 two-pass.
    int GetDuplex();

    bool IsSourceOpen() const { return sourceId_.Id != 0; }
    bool IsAcquiring() const { return acquiring_; }
    const std::vector<std::string>& SourceNames() const { return sourceNames_; }
    int CurrentSource() const { return currentSource_; }

    // The host's loop (a queued loop of its own until the host sets one).
    void SetEventLoop(std::shared_ptr<HostEventLoop> loop);
    HostEventLoop& EventLoop() { return *loop_; }
    // Where message boxes of the scanner go. The scanner outlives every
    // control: `owner` names who set the handler, and ClearMessageHandler(owner)
    // takes back only that owner's handler.
    void SetMessageHandler(std::function<void(const std::string&)> handler, const void* owner = nullptr) {
        showMessage_ = std::move(handler);
        messageOwner_ = owner;
    }
    void ClearMessageHandler(const void* owner) {
        if (owner != messageOwner_) return;
        showMessage_ = {};
        messageOwner_ = nullptr;
    }

    // Where the sources show their own dialog (when ShowUI is on) and their
    // progress indicator (when Indicators is on); taken back like the message
    // handler. Without one the sources show nothing.
    void SetSourceUi(std::shared_ptr<SourceUi> ui, const void* owner = nullptr) {
        sourceUi_ = std::move(ui);
        sourceUiOwner_ = owner;
    }
    void ClearSourceUi(const void* owner) {
        if (owner != sourceUiOwner_) return;
        sourceUi_.reset();
        sourceUiOwner_ = nullptr;
    }

    // Closes the manager (the next use loads it again).
    void UnloadSourceManager();

private:
    class Window;

    void LoadSourceManager();
    void SelectDefaultSource();
    void SetCapabilities();
    void SetCapOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
    bool TwainCall(bool toSource, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data,
                   TW_UINT16* rcOut = nullptr);
    void ProcessTwainEvent(TW_UINT32 sourceId, TW_UINT16 message);
    void TransferImages();
    void EndAndReset(bool endFirst);

    DSMENTRYPROC entry_ = nullptr;
    std::unique_ptr<Window> window_;
    TW_IDENTITY appId_;
    TW_IDENTITY sourceId_;
    bool showUI_ = true;
    std::int16_t xResolution_ = 200;
    std::int16_t yResolution_ = 200;
    std::uint8_t imageType_ = 0;
    std::vector<std::string> sourceNames_;
    std::vector<TW_IDENTITY> sourceIdentities_;
    int currentSource_ = -1;

    std::shared_ptr<HostEventLoop> loop_;
    std::function<void(const std::string&)> showMessage_;
    const void* messageOwner_ = nullptr;
    std::shared_ptr<SourceUi> sourceUi_;
    const void* sourceUiOwner_ = nullptr;
    bool acquiring_ = false;
    bool batchEnded_ = false;
    void* context_ = nullptr;
    PageCallback callback_;
    std::exception_ptr failure_;
};

// The one scanner object, created on the first call.
TScanner& GetScanner();

}  // namespace dokarscan::platform::twain
