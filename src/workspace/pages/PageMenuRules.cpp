/*
 * Decides which items of the page viewers' menu and the thumbnails' menu are shown or enabled,
 * from a snapshot of state taken as each menu opens. Each function starts from an empty
 * TreeMenuState and fills it in.
 */
#include "workspace/pages/PageMenuRules.h"

#include "control/store/AttachFolder.h"

namespace dokarscan::workspace {

TreeMenuState viewerMenuState(const ViewerMenuInput& in) {
    TreeMenuState s;
    // In sample scan mode, or with no page in the viewer, every item stays hidden.
    if (in.mode == control::ScanMode::SampleScan || !in.viewerShowsPage) return s;
    for (const char* item : {"PM501", "PM502", "PM503", "PM504"}) s.visible.insert(item);
    return s;
}

TreeMenuState thumbMenuState(const ThumbMenuInput& in) {
    TreeMenuState s;
    s.visible = {"PM601", "PM602", "PM605"};
    const bool unclassified = control::isAttachFolder(in.curDocNo);
    if (unclassified && in.custDocYN != "N") s.visible.insert("PM604");
    bool deleteOn = true;
    // Only when the mode name differs from the change-mode text does `imgdelete` decide. "N" turns
    // delete off; any other value leaves it on.
    if (in.modeName != in.changeModeName) {
        if (in.imgDelete == "Y") deleteOn = true;
        if (in.imgDelete == "N") deleteOn = false;
    }
    s.enabled["PM605"] = deleteOn && !in.marksFromOldCase;
    s.enabled["PM601"] = !in.marksFromOldCase;
    return s;
}

}  // namespace dokarscan::workspace
