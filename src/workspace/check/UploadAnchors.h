#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/PageMeasurement.h"
#include "support/Clock.h"

namespace dokarscan::control {
struct CaseParts;
struct ControlState;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// Fits the upload copies of pages whose form has anchor marks or a frame and
// a registered size to that size, records each fitting in the upload folder's
// "ReSize.dat", and keeps the anchor points of the page measured last, the
// origin of the check's regions.
class UploadAnchors {
public:
    // Told before each page of a case is fitted: the case and the page.
    using Progress = std::function<void(const std::string& caseNo, const std::string& page)>;

    // `reSizeExistImgList` gets the digests of fitted pages the server already
    // had; it belongs to the control and outlives this object.
    UploadAnchors(const control::ControlState& state, const control::CaseParts& parts,
                  std::vector<std::string>& reSizeExistImgList, const support::Clock& clock = support::Clock::system());

    // "0" gives "NONE", "1" "ANCHOR", "2" "FRAME"; any other code leaves `kind`.
    static void AnchorCodeToKind(const std::string& code, std::string& kind);
    // The anchor kind of a form: "NONE" unless its T1.ANCHOR says otherwise.
    std::string GetFormAnchorKind(const std::string& formCode) const;

    // Fits one page of the case's upload folder and sets the anchor points
    // ((0,0) each when no anchors were searched). A listed page that is missing
    // is left to the upload's own check. Throws CaseCheckError when the page
    // cannot be read.
    // With `fit` false the page is only measured: the case check takes the
    // points of a page the transfer has just fitted, without fitting it again.
    void CheckPageAnchor(const std::string& caseNo, const std::string& page, bool fit = true);
    // What measuring a page of the case without fitting it takes, as
    // CheckPageAnchor decides: whether the page is read, and the kind of
    // marks searched on it (empty for none: the points stay (0,0)).
    struct PageSearch {
        bool reads = false;
        std::string kind;
    };
    PageSearch searchOf(const std::string& caseNo, const std::string& page) const;
    // Removes "AnchorError.dat", then fits every page of "Context.dat" in order.
    void CheckUploadAnchors(const std::string& caseNo);

    // Who shows the fitting's progress; nobody when empty.
    Progress OnProgress;

    const imaging::MarkPoint& FAnchorTopLeft() const { return marks_.topLeft; }
    const imaging::MarkPoint& FAnchorTopRight() const { return marks_.topRight; }
    const imaging::MarkPoint& FAnchorBottomLeft() const { return marks_.bottomLeft; }

private:
    // The registered size and anchor kind of the page's form; false when the
    // page is not fitted (no form, no anchors or no size).
    bool formFit(const std::string& page, std::string& kind, std::string& height, std::string& width) const;
    void resetPoints();

    const control::ControlState& state_;
    const control::CaseParts& parts_;
    std::vector<std::string>& reSizeExistImgList_;
    const support::Clock& clock_;
    imaging::AnchorMarks marks_;
};

}  // namespace dokarscan::workspace
