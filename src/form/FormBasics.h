#pragma once

#include <string>

#include "support/LogText.h"

class QWidget;

namespace dokarscan::control {
struct ControlState;
}
namespace dokarscan::platform::ui {
class PromptService;
}
namespace dokarscan::workspace {
class TreeWorkspace;
}

namespace dokarscan::form {

class FormSelection;

// What every helper of the form sees of it: its state, its prompts, the busy
// panel, the status text, the shared selection and the tree's workspace. No
// widget: each helper is handed its own, and asks the others through the
// selection or a call on its port. The form implements it privately; a helper
// needing more has its own port that extends this one.
class FormBasics {
public:
    virtual control::ControlState& state() = 0;
    virtual platform::ui::PromptService& prompts() = 0;
    virtual FormSelection& selection() = 0;
    // The form as the parent of dialogs.
    virtual QWidget& formWidget() = 0;
    virtual void ApplyLanguage(QWidget* form) = 0;
    virtual void ShowBusy(bool on, bool withText) = 0;
    // The status bar's panel of the selection and the scan.
    virtual void showStatusText(const std::string& text) = 0;
    // Lets pending events run from inside a handler.
    virtual void pumpEvents() = 0;
    // The store, the document tree's model and its selection.
    virtual workspace::TreeWorkspace& treeWorkspace() = 0;
    // The tree widget shows its model again.
    virtual void syncTree() = 0;
    // A case being filed gets its node under the root, selected, and the tree
    // widget shows it at once.
    virtual void addCaseNode(const std::string& caseNo) = 0;
    // A line in the operator log.
    virtual void logLine(const support::LogText& text) = 0;

protected:
    ~FormBasics() = default;
};

}  // namespace dokarscan::form
