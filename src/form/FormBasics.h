#pragma once

#include <string>

class QWidget;

namespace dokarscan::control {
struct ControlState;
}
namespace dokarscan::platform::ui {
class PromptService;
}

namespace dokarscan::form {

class FormSelection;

// What every helper of the form sees of it: its state, its prompts, the busy
// panel, the status text and the shared selection. No widget: each helper is
// handed its own, and asks the others through the selection or the port of
// the helper it asks (the tree's DocTreePort), given at construction. The
// form implements it privately; a helper needing more of the window has its
// own port that extends this one.
class FormBasics {
public:
    virtual control::ControlState& state() = 0;
    virtual platform::ui::PromptService& prompts() = 0;
    virtual FormSelection& selection() = 0;
    // The form as the parent of dialogs.
    virtual QWidget& formWidget() = 0;
    virtual void ApplyLanguage(QWidget* form) = 0;
    virtual void ShowBusy(bool on, bool withText) = 0;
    // The busy panel's text, shown at once (the panel stays as it is).
    virtual void setBusyPanelText(const std::string& text) = 0;
    // The status bar's panel of the selection and the scan.
    virtual void showStatusText(const std::string& text) = 0;
    // Lets pending events run from inside a handler.
    virtual void pumpEvents() = 0;

protected:
    ~FormBasics() = default;
};

}  // namespace dokarscan::form
