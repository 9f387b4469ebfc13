#pragma once

#include <string>

#include "control/properties/ScanModeText.h"
#include "workspace/tree/TreeMenuRules.h"

namespace dokarscan::workspace {

// What the page viewers' menu (PopupMenu5) depends on when it opens.
struct ViewerMenuInput {
    control::ScanModeText mode;
    bool viewerShowsPage = false;  // the current viewer has a file
};

// What the thumbnails' menu (PopupMenu6) depends on when it opens.
struct ThumbMenuInput {
    std::string curDocNo;           // the selected document folder's number
    std::string custDocYN;          // `custdocyn`
    std::string modeName;           // `modename`
    std::string changeModeName;     // the message text "異動件" as the language file gives it
    std::string imgDelete;          // `imgdelete`
    bool marksFromOldCase = false;  // a marked page's document was handed on from an old case
};

// Every item each menu hides first; the ones no rule shows are never offered.
inline const char* const kViewerMenuItems[] = {"PM501", "PM502", "PM503", "PM504", "PM505",
                                               "PM506", "PM507", "PM508", "PM509", "PM510"};
inline const char* const kThumbMenuItems[] = {"PM601", "PM602", "PM603", "PM604", "PM605", "N1"};

TreeMenuState viewerMenuState(const ViewerMenuInput& in);
TreeMenuState thumbMenuState(const ThumbMenuInput& in);

}  // namespace dokarscan::workspace
