#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "control/properties/ScanModeText.h"
#include "workspace/tree/DocTree.h"

namespace dokarscan::workspace {

// What the tree's context menu depends on when it opens.
struct TreeMenuInput {
    bool hasSelection = false;
    NodeLevel level = NodeLevel::Root;
    control::ScanModeText mode;  // scan mode
    std::string modeName;        // `modename`
    std::string imgDelete;       // `imgdelete`
    std::string changeModeName;  // the message text "異動件" as the language file gives it
    // Case: no document of the case was handed to another case.
    bool caseNotQuoted = true;
    // Document and form: the document was handed to another case (TO_CASEID).
    bool docHandedOn = false;
    std::string curDocNo;
    int docCopies = 1;
    bool docDivided = false;
    // Form: pages of the form in the selected document.
    int formPages = 0;
};

// Items shown, and enabling set, when the menu opens. Items not named in
// `enabled` keep the enabling they had.
struct TreeMenuState {
    std::set<std::string> visible;
    std::map<std::string, bool> enabled;

    bool shows(const std::string& item) const { return visible.count(item) > 0; }
    std::optional<bool> enabling(const std::string& item) const {
        auto it = enabled.find(item);
        return it == enabled.end() ? std::nullopt : std::optional<bool>(it->second);
    }
};

// Every item the menu handler hides first; "PM106", "PM107", "PM109" and
// "PM110" are never shown again.
inline const char* const kTreeMenuItems[] = {"PM101", "PM102", "PM103", "PM104", "PM106",
                                             "PM107", "PM108", "PM109", "PM110", "PM111"};

// The rules of the tree's context menu as a pure function.
TreeMenuState treeMenuState(const TreeMenuInput& in);

}  // namespace dokarscan::workspace
