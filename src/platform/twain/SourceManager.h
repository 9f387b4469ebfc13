#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/twain/TwainTypes.h"

namespace dokarscan::platform::twain {

// The source manager's entry point. Manager operations take a null
// destination; source operations name an open source by its identity's Id.
TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

// Loads the manager for the `scanner` local setting ("virtual:<folder>" or
// "sane:<device>"): its entry point, or nullptr with the reason in `why` when
// the setting names no source this build can drive.
DSMENTRYPROC LoadSourceManager(std::string& why);

// One call through the entry point, for tests and diagnostics.
struct DsmCall {
    TW_UINT32 dg = 0;
    TW_UINT16 dat = 0;
    TW_UINT16 msg = 0;
    TW_UINT16 cap = 0;  // the capability of DAT_CAPABILITY calls
    bool toSource = false;
    TW_UINT16 rc = 0;
};
void SetDsmTrace(std::function<void(const DsmCall&)> trace);

// Asks the operator to pick one of the product names (MSG_USERSELECT); false
// when cancelled. Without a chooser the selection is refused.
// `owner` names who set it: ClearSourceChooser(owner) takes back only that
// owner's chooser (a released control's, never a live one's).
using SourceChooser = std::function<bool(const std::vector<std::string>& names, std::string& chosen)>;
void SetSourceChooser(SourceChooser chooser, const void* owner = nullptr);
void ClearSourceChooser(const void* owner);

}  // namespace dokarscan::platform::twain
