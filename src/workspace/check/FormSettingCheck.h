#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/PageMeasurement.h"
#include "workspace/check/RegionMeter.h"

namespace dokarscan::control {
struct CaseParts;
struct ControlState;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

class CaseCheck;
class UploadAnchors;

// The last step of the case check: on the first page of every form of the
// case, the regions of the form's setting file ("<OMR folder><work_no>/<form
// code>.xml") are measured from the page's top-left mark and the rules 4, 5,
// 6, 7, 8 and 11 tested; values chosen by marks go into the case's
// "GetValue.xml". The lists it works on are its own, made for each run; within
// a run each setting file is parsed once and each page loaded once.
class FormSettingCheck {
public:
    // A region is marked when it holds more black pixels than its "pixel" plus this.
    static constexpr int kPixelTolerance = 20;
    // The corner limit of the line removal before counting.
    static constexpr int kLineRemovalParam = 4;

    // `anchors` fits each page and leaves its marks; both outlive this object.
    // `pageBudget` bounds the memory of the pages kept for measuring.
    FormSettingCheck(const control::ControlState& state, const control::CaseParts& parts, UploadAnchors& anchors,
                     std::size_t pageBudget = RegionMeter::kBudgetBytes);
    ~FormSettingCheck();

    // The step for `caseNo` within `check`'s run: false when a failure of a
    // blocking rule was recorded. Throws CaseCheckError for a setting that
    // cannot be read (a "pixel" that is not a whole number, a region that is
    // not four numbers, an unreadable page), after saving the values taken.
    bool Run(CaseCheck& check, const std::string& caseNo);

    // The form's setting file; empty when there is none (or the name is unsafe).
    std::filesystem::path settingFileOf(const std::string& formCode) const;
    // The scan memo rule 8 looks for: "ScanMemo.dat" in the case folder.
    static std::filesystem::path scanMemoFile(const std::filesystem::path& caseFolder);
    // The meter of the pages, for its cost figures.
    const RegionMeter& meter() const { return meter_; }

private:
    struct Run_;
    // Gathers every region the page's items may measure, on it and on related pages.
    void plan(Run_& run, const std::string& page);
    void checkPage(Run_& run, const std::string& page);
    void requiredItems(Run_& run);                 // settype1, rule 4
    void relatedItems(Run_& run);                  // settype3, rule 7
    void exclusiveItems(Run_& run);                // settype8, rule 11
    void documentItems(Run_& run, bool excluded);  // settype4/5, rules 5 and 6
    void memoItems(Run_& run);                     // settype6, rule 8
    void valueItems(Run_& run);                    // settype7
    const std::filesystem::path& settingFileOf(Run_& run, const std::string& formCode) const;
    bool marked(Run_& run, const std::filesystem::path& page, const std::string& region, int threshold,
                const std::string& originKind);
    struct Related;
    Related related(Run_& run, const std::string& entry);

    void saveValues(Run_& run);

    const control::ControlState& state_;
    const control::CaseParts& parts_;
    UploadAnchors& anchors_;
    RegionMeter meter_;
};

}  // namespace dokarscan::workspace
