// The pages a case check measures stay within its memory budget, each page is
// read once however the items move between pages, and the results are those of
// a budget that holds every page. The memory is counted by the allocations
// themselves: this suite replaces the global operator new.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "CheckFixture.h"
#include "SyntheticFormPage.h"
#include "imaging/Page.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/FormSettingCheck.h"
#include "workspace/check/RegionMeter.h"
#include "workspace/check/UploadAnchors.h"

namespace {

std::atomic<std::size_t> liveBytes{0}, peakBytes{0};

void* counted(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace dokarscan::workspace::test {
namespace {

using Marks = SyntheticFormPage::Marks;

// Four forms; the first has anchor dots and a registered size.
const std::vector<std::string> kForms{"F0000001011112A", "R0000002011112A", "S0000003011112A", "T0000004011112A"};
constexpr const char* kMarked = "1,2,2,3";

class PageBudgetTest : public CheckFixture {
protected:
    PageBudgetTest() {
        state.omrSiteDir = tmp.path() / "OMRSITE";
        fs::create_directories(state.omrSiteDir / "W1");
        Lines formRows{dokarscan::test::kFormInfHeader, formRow(kForms[0], "Form F", "", "1", "", "26.67", "19.05")};
        Lines docRows{dokarscan::test::kDocInfHeader};
        for (const std::string& f : kForms) {
            if (f != kForms[0]) formRows.push_back(formRow(f, "Form " + f.substr(0, 1), ""));
            docRows.push_back(docRow(f.substr(0, 8), "Doc " + f.substr(0, 1), ""));
        }
        state.tables.formInf = control::ServerTable(formRows);
        state.tables.docInf = control::ServerTable(docRows);
        control::BuildFormDocLists(state.tables);
        rules.rule(4).Message = "%s未勾選";
        rules.rule(11).Message = "%s與%s擇一";

        // Items of the first form whose entries name every other form in turn,
        // so that the measurements go round all four pages item after item.
        std::string items;
        for (int i = 0; i < 6; ++i) {
            items += std::string("<item coldesc=\"擇一項目") + std::to_string(i) + "123456\" pixel=\"100\" colxy=\"" +
                     kMarked + "\">";
            for (std::size_t k = 1; k < kForms.size(); ++k)
                items += "<rel relaformid=\"" + kForms[k] + "\" rela_col_name=\"grp\" relacoldesc=\"群組123456\"/>";
            items += "</item>";
        }
        settings(kForms[0],
                 "<settype1><item coldesc=\"必填項目123456\"><opt pixel=\"100\" colxy=\"4,2,5,3\"/></item>"
                 "</settype1><settype8>" +
                     items + "</settype8><settype7><v><opt pixel=\"100\" colxy=\"" + kMarked +
                     "\" getvalue=\"yes\"/></v></settype7>");
        for (std::size_t k = 1; k < kForms.size(); ++k)
            settings(kForms[k],
                     std::string("<settype2><grp><opt pixel=\"100\" colxy=\"") + kMarked + "\"/></grp></settype2>");
        Lines names;
        for (const std::string& f : kForms) names.push_back(page(static_cast<int>(names.size()) + 1, f));
        writeUpload("C1", names);
        // The mark is measured from the dots on the first page, from the corner on the others.
        for (std::size_t k = 0; k < kForms.size(); ++k) {
            const int at = k == 0 ? 100 : 0;
            SyntheticFormPage{k == 0 ? Marks::Dots : Marks::None, at, at, {{1.0, 2.0, 150}}}.write(uploadDir("C1") /
                                                                                                   names[k]);
        }
    }

    void settings(const std::string& form, const std::string& body) {
        dokarscan::test::writeFileBytes(state.omrSiteDir / "W1" / (form + ".xml"),
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form>" + body + "</form>\n");
    }

    struct Outcome {
        std::size_t loads = 0, peak = 0;
        Lines reasons;
        std::string errors, memo, values;
    };

    // One whole check of C1 with `budget`; the peak of memory above what was
    // held when it began.
    Outcome check(std::size_t budget) {
        UploadAnchors anchors(state, *parts, reSized);
        CaseCheck cc(state, *parts, rules, reSized, nullptr);
        FormSettingCheck fsc(state, *parts, anchors, budget);
        cc.CheckFormSettings = [&](CaseCheck& c, const std::string& n) { return fsc.Run(c, n); };
        const std::size_t before = liveBytes;
        peakBytes = before;
        cc.CheckCaseBeforeUpload("C1");
        Outcome o;
        o.peak = peakBytes - before;
        o.loads = fsc.meter().loads();
        o.reasons = reasons("C1");
        o.errors = dokarscan::test::readFileBytes(uploadDir("C1") / "Checkerr.ini");
        o.memo = dokarscan::test::readFileBytes(caseDir("C1") / "CheckMemo.dat");
        o.values = dokarscan::test::readFileBytes(caseDir("C1") / "GetValue.xml");
        return o;
    }
};

TEST_F(PageBudgetTest, PagesThatDoNotFitAreReadOnceAndHeldWithinTheBudget) {
    const std::size_t page = RegionMeter::pageBytes(1700, 2300);
    const Outcome roomy = check(RegionMeter::kBudgetBytes);
    EXPECT_EQ(roomy.loads, kForms.size());
    // Each of the six items fails once for each of its three entries.
    ASSERT_EQ(roomy.reasons.size(), 1U + 6 * 3);
    EXPECT_EQ(roomy.reasons.back(), "擇一項目5與群組擇一");

    // Room for two pages and a half: the four pages never fit at once.
    const std::size_t budget = page * 5 / 2;
    const Outcome tight = check(budget);
    EXPECT_EQ(tight.loads, kForms.size());
    // Beyond the budget only the page being read, as it comes from its file.
    const std::size_t decoded = imaging::Page::strideFor(1700, imaging::PixelFormat::Bw1) * 2300;
    EXPECT_LE(tight.peak, budget + decoded) << "budget " << budget << ", a page " << decoded;
    EXPECT_EQ(tight.errors, roomy.errors);
    EXPECT_EQ(tight.memo, roomy.memo);
    EXPECT_EQ(tight.values, roomy.values);
}

}  // namespace
}  // namespace dokarscan::workspace::test
