#pragma once

#include <QObject>
#include <functional>

#include "form/FormSelection.h"

class QLabel;

namespace dokarscan::workspace {
class TOldCaseInfoForm;
}

namespace dokarscan::form {

class DocTreePort;
class FormBasics;

// The form's old-case link "舊案引入": shown for the cases that may take an
// old case's documents, it runs the old-case dialog and takes the chosen
// documents over into the selected case.
class FormOldCase : public QObject, public SelectionObserver {
public:
    FormOldCase(FormBasics& form, DocTreePort& tree, QLabel* useOldCaseLb);
    ~FormOldCase() override;

    void UseOldCaseLbClick();

    // Shows the dialog modally and returns its result (tests drive it here).
    std::function<int(workspace::TOldCaseInfoForm&)> runDialog;

    // SelectionObserver
    void selectionShowing(const workspace::TreeClickView& view) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FormBasics& form_;
    DocTreePort& tree_;
    QLabel* const UseOldCaseLb;
};

}  // namespace dokarscan::form
