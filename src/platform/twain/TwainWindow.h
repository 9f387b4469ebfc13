#pragma once

#include "platform/twain/TwainTypes.h"

namespace dokarscan::platform::twain {
class SourceUi;
}

namespace dokarscan::platform::twain {

// What a source posts to the application's window: its identity's Id and a
// message (MSG_XFERREADY, MSG_CLOSEDSREQ, MSG_CLOSEDSOK).
struct SourceNotice {
    TW_UINT32 sourceId = 0;
    TW_UINT16 message = MSG_NULL;
};

// A message of the host's queue as it is offered to a source through
// MSG_PROCESSEVENT (TW_EVENT::pEvent points at one). Sources claim only the
// notices they posted themselves.
struct HostMessage {
    enum class Kind { Notice, Size, Paint, Timer, Other };
    Kind kind = Kind::Other;
    SourceNotice notice;
};

// The parent window the application hands to the manager (MSG_OPENDSM) and to
// a source (MSG_ENABLEDS). Sources post their notices to it, from any thread.
class TwainWindow {
public:
    virtual ~TwainWindow() = default;
    virtual void postNotice(const SourceNotice& notice) = 0;
    // Where a source shows its dialog and progress; nullptr for none.
    virtual SourceUi* sourceUi() { return nullptr; }
};

}  // namespace dokarscan::platform::twain
