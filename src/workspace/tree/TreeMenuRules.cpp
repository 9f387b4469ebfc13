/*
 * Decides, from the rule inputs, which context-menu items the tree shows and which of them are
 * enabled, for each node level. Items are named by their menu codes and collected in a set, so
 * naming one twice, as PM101 at the root in change-case Nscan, still shows it once. An item with
 * no entry in `enabled` is left to the caller's default.
 */
#include "workspace/tree/TreeMenuRules.h"

#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"

namespace dokarscan::workspace {

TreeMenuState treeMenuState(const TreeMenuInput& in) {
    TreeMenuState s;
    // A sample scan or an empty selection returns the state with nothing visible and nothing
    // enabled.
    if (in.mode == control::ScanMode::SampleScan || !in.hasSelection) return s;
    // Change-case mode is recognised by comparing the mode's name with the configured change-mode
    // name, not by the ScanMode value.
    const bool changeCase = in.modeName == in.changeModeName;
    const bool nscan = in.mode == control::ScanMode::Nscan;
    auto show = [&](const char* item) { s.visible.insert(item); };
    switch (in.level) {
        case NodeLevel::Root:
            if (nscan) {
                show("PM101");
                show("PM103");
                show("PM104");
            }
            if (changeCase) show("PM101");
            break;
        case NodeLevel::Case:
            // Outside change-case mode, a case can be deleted only when imgDelete is not "N" and
            // the mode is not Escan.
            if (changeCase || (in.imgDelete != "N" && in.mode != control::ScanMode::Escan)) show("PM101");
            show("PM103");
            show("PM104");
            if (nscan) show("PM102");
            s.enabled["PM101"] = in.caseNotQuoted;
            break;
        case NodeLevel::Document: {
            if (changeCase || in.imgDelete != "N") show("PM101");
            // Example: docCopies 1, a divided document and a number not starting "ZZZZZ" make
            // fixedCopies true, so PM111 stays hidden.
            const bool unclassified = control::isAttachFolder(in.curDocNo);
            const bool fixedCopies = in.docCopies <= 1 && in.docDivided && !control::startsWith(in.curDocNo, "ZZZZZ");
            if (!unclassified && !fixedCopies) show("PM111");
            if (nscan) show("PM102");
            s.enabled["PM101"] = !in.docHandedOn;
            break;
        }
        case NodeLevel::Form:
            show("PM103");
            show("PM104");
            // PM108 appears only for a form holding at least one page.
            if (in.formPages >= 1) show("PM108");
            if (changeCase || in.imgDelete != "N") show("PM101");
            if (nscan) show("PM102");
            s.enabled["PM101"] = !in.docHandedOn;
            s.enabled["PM104"] = !in.docHandedOn;
            s.enabled["PM108"] = !in.docHandedOn;
            break;
    }
    return s;
}

}  // namespace dokarscan::workspace
