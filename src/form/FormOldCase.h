#pragma once

#include <QObject>
#include <functional>

namespace dokarscan::workspace {
class TOldCaseInfoForm;
}

namespace dokarscan::form {

class FormBasics;

// The form's old-case link "舊案引入": runs the old-case dialog and takes the
// chosen documents over into the selected case.
class FormOldCase : public QObject {
public:
    explicit FormOldCase(FormBasics& form);
    ~FormOldCase() override;

    void UseOldCaseLbClick();

    // Shows the dialog modally and returns its result (tests drive it here).
    std::function<int(workspace::TOldCaseInfoForm&)> runDialog;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FormBasics& form_;
};

}  // namespace dokarscan::form
