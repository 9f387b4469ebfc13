#pragma once

// A started "FSCAN" control against the loopback back office with its own
// tables, and cases filed for its check: documents of forms with anchor
// marks, their dependent documents, and what the check logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FormTestSupport.h"
#include "ServiceRegistry.h"
#include "control/server/FormIdentifiers.h"
#include "control/store/ListFile.h"
#include "form/FormTree.h"
#include "imaging/TTiffGraphic.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

inline const std::string kWhole = "A123456789012345";  // the page's case
inline const std::string kShort = "B123456789012345";
inline const std::string kApply1 = "10000001011112A";  // anchor marks, 21.0 x 29.7 cm, FSCAN main form
inline const std::string kApply2 = "10000001021112A";
inline const std::string kId = "10000002011112A";  // dependent documents of 10000001
inline const std::string kIncome = "10000003011112A";

// A 200-dpi page whose anchor dots lie 1600 x 2300 pixels apart (20.32 x 29.21 cm).
inline void writeAnchoredPage(const fs::path& file) {
    imaging::Page page(1800, 2500, imaging::PixelFormat::Bw1, 200, 200);
    const int r = 12;
    for (auto [cx, cy] : {std::pair{100, 100}, std::pair{1700, 100}, std::pair{100, 2400}})
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) page.setBlack(x, y, true);
    imaging::TTiffGraphic tiff;
    tiff.Assign(page);
    tiff.SaveToFile(file);
}

class CheckFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fakeserver::ServiceRegistry::installAll(fx.server, DOKARSCAN_FAKESERVER_DATA);
        fx.workParams.clear();
        form = fx.makeForm("FSCAN");
        ASSERT_NO_FATAL_FAILURE(fx.showAndStart(*form));
        ASSERT_TRUE(form->state().infoLoaded);
    }

    fs::path caseDir(const std::string& c) const { return form->state().caseRoot / c; }

    // Files a case: one document folder per document, pages in the given forms.
    void fileCase(const std::string& caseNo, const std::vector<std::pair<std::string, Lines>>& docs) {
        const fs::path root = form->state().caseRoot;
        Lines cases = control::readListFile(root / "CaseList.dat");
        if (std::find(cases.begin(), cases.end(), caseNo) == cases.end()) cases.push_back(caseNo);
        control::writeListFile(root / "CaseList.dat", cases);
        Lines docNos, copies;
        for (const auto& [doc, forms] : docs) {
            fs::create_directories(root / caseNo / doc);
            Lines pages;
            for (const auto& f : forms) {
                pages.push_back(control::zeroPad(static_cast<long long>(pages.size()) + 1, 3) + "_" + f + ".tif");
                if (f.rfind("10000001", 0) == 0)  // forms with anchor marks
                    writeAnchoredPage(root / caseNo / doc / pages.back());
                else
                    writeFileBytes(root / caseNo / doc / pages.back(), "page " + pages.back());
            }
            control::writeListFile(root / caseNo / doc / "Context.dat", pages);
            docNos.push_back(doc);
            copies.push_back("1");
        }
        control::writeListFile(root / caseNo / "CaseDocNo.dat", docNos);
        control::writeListFile(root / caseNo / "CaseDocNo_Copies.dat", copies);
    }

    // How often the check log shows the case's check starting.
    int checkRuns(const std::string& c) const {
        int n = 0;
        for (const std::string& line : control::readListFile(form->state().logFile))
            if (line.find(" " + c + " MainFormID=") != std::string::npos) ++n;
        return n;
    }

    workspace::DocTreeNode* caseNode(const std::string& c) {
        for (auto& n : form->tree().ws().tree.root()->children)
            if (n->caseNo == c) return n.get();
        return nullptr;
    }

    ShellFixture fx;
    std::unique_ptr<form::TLN_DOKARScanX> form;
};

}  // namespace dokarscan::test
