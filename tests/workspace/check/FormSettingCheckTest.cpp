// The form-setting rules on synthetic 200-dpi pages with setting files the
// test writes: one table of cases per kind of item.
#include <functional>

#include "CheckFixture.h"
#include "SyntheticFormPage.h"
#include "support/TXMLTool.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/CaseCheckError.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/FormSettingCheck.h"
#include "workspace/check/TransferCaseChecks.h"
#include "workspace/check/UploadAnchors.h"

namespace dokarscan::workspace::test {
namespace {

using Marks = SyntheticFormPage::Marks;

// The first eight characters of each form id are the document id that the docInf rows below use,
// for example "F0000001".
constexpr const char* kForm = "F0000001011112A";     // dots, 26.67 x 19.05 cm
constexpr const char* kRelated = "R0000002011112A";  // a frame, no registered size
constexpr const char* kPlain = "P0000003011112A";    // no marks
constexpr const char* kNeeded = "N0000004011112A";

// A mark of 150 pixels counts against "pixel" 100 (tolerance 20); 120 does not.
constexpr int kMark = 150, kEdge = 120;

// One expected failure record. rule selects the Ignorable flag the record must carry. An empty
// relaFile is filled with page 2's path where a test says so.
struct Expected {
    int rule;
    std::string reason, site, relaFile, relaSite, relaAnchor;
};

// Registers four forms in the server tables: a marked form with a registered size, a related form
// with a frame, one without marks, and a document that may be required. Rules 4 to 11 get message
// templates. Each test writes form settings, uploads pages and runs the whole case check.
class FormSettingCheckTest : public CheckFixture {
protected:
    FormSettingCheckTest() {
        state.omrSiteDir = tmp.path() / "OMRSITE";
        fs::create_directories(state.omrSiteDir / "W1");
        state.tables.formInf = control::ServerTable(Lines{
            dokarscan::test::kFormInfHeader,
            formRow(kForm, "Marked form", "", "1", "", "26.67", "19.05"),
            formRow(kRelated, "Related form", "", "2"),
            formRow(kPlain, "Plain form", ""),
            formRow(kNeeded, "Needed form", ""),
        });
        state.tables.docInf = control::ServerTable(Lines{
            dokarscan::test::kDocInfHeader, docRow("F0000001", "Marked doc", ""), docRow("R0000002", "Related doc", ""),
            docRow("P0000003", "Plain doc", ""), docRow("N0000004", "Needed doc", "")});
        control::BuildFormDocLists(state.tables);
        // Indexed by rule number minus one, so rules 9 and 10 get empty messages. In the cases
        // below, the coldesc "婚姻狀況123456" yields the reason "婚姻狀況未勾選": the trailing "123456" does
        // not appear, and the rest fills the first %s.
        const char* templates[] = {"",           "",           "", "%s未勾選", "%s須附%s",  "%s不可附%s",
                                   "%s須勾選%s", "%s須有備註", "", "",         "%s與%s擇一"};
        for (int n = 4; n <= 11; ++n) rules.rule(n).Message = templates[n - 1];
    }

    // Settings are looked up per work-number folder, as the exempt case's "HLN" folder shows. The
    // body is wrapped in a <form> root.
    void settings(const std::string& form, const std::string& body) {
        dokarscan::test::writeFileBytes(state.omrSiteDir / "W1" / (form + ".xml"),
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form>" + body + "</form>\n");
    }

    // The case C1 with its pages in the upload folder, in order.
    void upload(const std::vector<std::pair<std::string, SyntheticFormPage>>& pages) {
        Lines names;
        // Pages are named by their position from 1 and their form. Context is written in that
        // order before the page files.
        for (const auto& [form, p] : pages) names.push_back(page(static_cast<int>(names.size()) + 1, form));
        writeUpload("C1", names);
        for (size_t i = 0; i < pages.size(); ++i) pages[i].second.write(uploadDir("C1") / names[i]);
    }

    // The full path of page n of C1, as the check records it.
    std::string path(int n, const std::string& form) const { return (uploadDir("C1") / page(n, form)).string(); }

    // Builds the anchors, case check and setting check anew on each call, so nothing but files
    // carries over between cases. The setting check is plugged into the case check's
    // CheckFormSettings hook.
    bool check() {
        UploadAnchors anchors(state, *parts, reSized);
        CaseCheck cc(state, *parts, rules, reSized,
                     [this](const support::LogText& t) { logLines.push_back(t.text()); });
        FormSettingCheck fsc(state, *parts, anchors);
        cc.CheckFormSettings = [&](CaseCheck& c, const std::string& n) { return fsc.Run(c, n); };
        return cc.CheckCaseBeforeUpload("C1");
    }

    // Compares records in the order they were written. Every failure is expected on page 1 with
    // anchor "ANCHOR". The size assertion prints the first reason found, to show what failed
    // unexpectedly.
    void expectRecords(const std::vector<Expected>& want) {
        const std::vector<CheckRecord> got = CheckResultFiles::records(caseDir("C1"));
        ASSERT_EQ(got.size(), want.size()) << (got.empty() ? std::string("none") : got[0].Reason);
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i + 1));
            EXPECT_EQ(got[i].Reason, want[i].reason);
            EXPECT_EQ(got[i].Site, want[i].site);
            EXPECT_EQ(got[i].RelaFileName, want[i].relaFile);
            EXPECT_EQ(got[i].RelaSite, want[i].relaSite);
            EXPECT_EQ(got[i].RelaAnchor, want[i].relaAnchor);
            EXPECT_EQ(got[i].FileName, path(1, kForm));
            EXPECT_EQ(got[i].Anchor, "ANCHOR");
            EXPECT_EQ(got[i].Ingnore, rules.rule(want[i].rule).Ignorable);
        }
    }

    Lines logLines;
};

// Regions of the tests: "A" at 1 cm, "B" at 4 cm, "C" at 7 cm from the left, 2 cm down.
const char* kA = "1,2,2,3";
// Regions are "left,top,right,bottom" in centimetres from the form's origin.
const char* kB = "4,2,5,3";
const char* kC = "7,2,8,3";
// Compares pointers, not text, so only kA, kB and kC are recognised; any other region is placed at
// 7 cm.
SyntheticFormPage::Block at(const char* region, int pixels) {
    return {region == kA ? 1.0 : region == kB ? 4.0 : 7.0, 2.0, pixels};
}
// A page with anchor dots at (100, 100) and the given black blocks.
SyntheticFormPage dots(std::vector<SyntheticFormPage::Block> blocks) { return {Marks::Dots, 100, 100, blocks}; }

std::string option(const char* region, const std::string& extra = "") {
    return std::string("<opt pixel=\"100\" colxy=\"") + region + "\"" + extra + "/>";
}

TEST_F(FormSettingCheckTest, RequiredItemsPassOnAMarkAboveThresholdPlusTolerance) {
    const std::string xml =
        "<settype1><item coldesc=\"婚姻狀況123456\">" + option(kA) + option(kB) + "</item></settype1>";
    // An option counts only when its black pixels exceed 100 plus the tolerance of 20. 130 and 150
    // pass; exactly 120 fails.
    const struct {
        const char* name;
        std::vector<SyntheticFormPage::Block> blocks;
        bool fails;
    } cases[] = {
        {"second option 30 above", {at(kB, 100 + 30)}, false}, {"first option marked", {at(kA, kMark)}, false},
        {"exactly pixel + 20", {at(kB, kEdge)}, true},         {"nothing marked", {}, true},
        {"mark outside both regions", {at(kC, 500)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(kForm, xml);
        upload({{kForm, dots(c.blocks)}});
        EXPECT_EQ(check(), !c.fails);
        // The one failure names both option regions joined by "@", so the dialog can step through
        // them.
        if (c.fails)
            expectRecords({{4, "婚姻狀況未勾選", std::string(kA) + "@" + kB, "", "", ""}});
        else
            expectRecords({});
        // Removing the case and its list lets the next case start from an empty C1.
        fs::remove_all(caseDir("C1"));
        fs::remove(root / "CaseList.dat");
    }
    EXPECT_FALSE(fs::exists(uploadDir("C1") / "ReSize.dat"));  // the synthetic page needed no fitting
}

TEST_F(FormSettingCheckTest, RelatedItemsNeedAMarkOnTheRelatedFormsPageFromItsOwnFrame) {
    // The related page has a frame whose corner lies at (150, 180), not at the
    // corner of the page: its regions are found only from that frame.
    const std::string group =
        "<settype2><grp coldesc=\"撥款方式123456\">" + option(kA) + option(kB) + "</grp></settype2>";
    // A settype3 item at region C whose entry points at the related form's group "grp".
    const std::string item = std::string("<item coldesc=\"自動扣款123456\" pixel=\"100\" colxy=\"") + kC +
                             "\"><rel relaformid=\"" + kRelated +
                             "\" rela_col_name=\"grp\" relacoldesc=\"撥款方式123456\"/></item>";
    settings(kForm, "<settype3>" + item + "</settype3>");
    const SyntheticFormPage relatedMarked{Marks::Frame, 150, 180, {at(kB, kMark)}};
    const SyntheticFormPage relatedEmpty{Marks::Frame, 150, 180, {}};
    const std::string u = uploadDir("C1").string() + "/";
    // relatedPage uploads the related form as page 2. relatedSettings writes its setting file.
    // related is the page used when it is uploaded.
    const struct {
        const char* name;
        bool itemMarked, relatedPage, relatedSettings;
        SyntheticFormPage related;
        std::vector<Expected> want;
    } cases[] = {
        {"item not marked", false, true, true, relatedEmpty, {}},
        {"related option marked", true, true, true, relatedMarked, {}},
        {"no related mark",
         true,
         true,
         true,
         relatedEmpty,
         {{7, "自動扣款須勾選撥款方式", kC, "", std::string(kA) + "@" + kB, "FRAME"}}},
        {"no related page",
         true,
         false,
         true,
         relatedEmpty,
         {{7, "自動扣款須勾選撥款方式(未附Related form)", kC, u, std::string(kA) + "@" + kB, "FRAME"}}},
        {"related form without settings",
         true,
         true,
         false,
         relatedMarked,
         {{7, "自動扣款須勾選撥款方式(未定位)", kC, "", "", "FRAME"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed every round, so the case without related settings does not see the file an
        // earlier case wrote.
        fs::remove(state.omrSiteDir / "W1" / (std::string(kRelated) + ".xml"));
        if (c.relatedSettings) settings(kRelated, group);
        std::vector<std::pair<std::string, SyntheticFormPage>> pages = {
            {kForm, dots(c.itemMarked ? std::vector{at(kC, kMark)} : std::vector<SyntheticFormPage::Block>{})}};
        if (c.relatedPage) pages.push_back({kRelated, c.related});
        upload(pages);
        // Table entries with an empty relaFile stand for page 2's path, which needs the fixture to
        // compute.
        std::vector<Expected> want = c.want;
        for (auto& w : want)
            if (w.relaFile.empty()) w.relaFile = path(2, kRelated);
        check();
        expectRecords(want);
        fs::remove_all(caseDir("C1"));
        fs::remove(root / "CaseList.dat");
    }
}

TEST_F(FormSettingCheckTest, ExclusiveItemsFailOnceMoreForEachEntryAfterTheSecondMark) {
    // The related form has two groups: g1 with options A and B, and g2 with option C.
    settings(kRelated, "<settype2><g1>" + option(kA) + option(kB) + "</g1><g2>" + option(kC) + "</g2></settype2>");
    const auto entry = [](const char* g) {
        return std::string("<rel relaformid=\"") + kRelated + "\" rela_col_name=\"" + g +
               "\" relacoldesc=\"關聯群組123456\"/>";
    };
    const std::string head = std::string("<item coldesc=\"單選項目123456\" pixel=\"100\" colxy=\"") + kA + "\">";
    // Rule 11 is made ignorable, so its records must carry Ingnore set.
    rules.rule(11).Ignorable = true;
    // Item plus one g1 mark gives one failure naming g1's regions. Adding a g2 entry gives a
    // second failure naming C. Item unmarked with A and B marked in g1 gives one failure. A single
    // mark anywhere gives none.
    const struct {
        const char* name;
        bool itemMarked;
        std::vector<SyntheticFormPage::Block> related;
        std::string entries;
        int failures;
    } cases[] = {
        {"item and one related option", true, {at(kA, kMark)}, entry("g1"), 1},
        {"a second entry without marks fails again", true, {at(kA, kMark)}, entry("g1") + entry("g2"), 2},
        {"item unmarked, two related options", false, {at(kA, kMark), at(kB, kMark)}, entry("g1"), 1},
        {"item alone", true, {}, entry("g1") + entry("g2"), 0},
        {"one related option alone", false, {at(kC, kMark)}, entry("g1") + entry("g2"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(kForm, "<settype8>" + head + c.entries + "</item></settype8>");
        upload({{kForm, dots(c.itemMarked ? std::vector{at(kA, kMark)} : std::vector<SyntheticFormPage::Block>{})},
                {kRelated, {Marks::Frame, 150, 180, c.related}}});
        check();
        std::vector<Expected> want;
        const std::string g1 = std::string(kA) + "@" + kB;
        // The first failure names g1's regions and any later one names g2's region C, as in the
        // second case.
        for (int i = 0; i < c.failures; ++i)
            want.push_back({11, "單選項目與關聯群組擇一", kA, path(2, kRelated), i == 0 ? g1 : kC, "FRAME"});
        expectRecords(want);
        fs::remove_all(caseDir("C1"));
        fs::remove(root / "CaseList.dat");
    }
}

TEST_F(FormSettingCheckTest, DocumentItemsAndTheScanMemoFollowTheMarkedItem) {
    // Builds an item of the given settype at a region with a document entry for N0000004. The
    // reason uses the entry's relaformname, "必附文件", not the form table's "Needed form".
    const auto item = [](const char* settype, const char* region) {
        return std::string("<") + settype + "><item coldesc=\"附件項目123456\" pixel=\"100\" colxy=\"" + region +
               "\"><coldesc/><doc relaformid=\"N0000004\" relaformname=\"必附文件\"/></item></" + settype + ">";
    };
    // Settype4 (rule 5) needs the document when A is marked. Settype5 (rule 6) forbids it when B
    // is marked. Settype6 (rule 8) needs a scan memo when C is marked.
    settings(kForm, item("settype4", kA) + item("settype5", kB) +
                        "<settype6><item coldesc=\"備註項目123456\" pixel=\"100\" colxy=\"" + kC + "\"/></settype6>");
    const struct {
        const char* name;
        std::vector<SyntheticFormPage::Block> blocks;
        bool withNeeded, withMemo;
        std::vector<Expected> want;
    } cases[] = {
        {"nothing marked", {}, false, false, {}},
        {"required document missing", {at(kA, kMark)}, false, false, {{5, "附件項目須附必附文件", kA, "", "", ""}}},
        {"required document present", {at(kA, kMark)}, true, false, {}},
        {"excluded document present", {at(kB, kMark)}, true, false, {{6, "附件項目不可附必附文件", kB, "", "", ""}}},
        {"memo item without a memo", {at(kC, kMark)}, false, false, {{8, "備註項目須有備註", kC, "", "", ""}}},
        {"memo item with a memo", {at(kC, kMark)}, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, SyntheticFormPage>> pages = {{kForm, dots(c.blocks)}};
        // The document's page has no marks, since only its presence is checked.
        if (c.withNeeded) pages.push_back({kNeeded, {Marks::None, 0, 0, {}}});
        upload(pages);
        if (c.withMemo) dokarscan::test::writeFileBytes(FormSettingCheck::scanMemoFile(caseDir("C1")), "memo");
        check();
        expectRecords(c.want);
        fs::remove_all(caseDir("C1"));
        fs::remove(root / "CaseList.dat");
    }
}

TEST_F(FormSettingCheckTest, ValuesOfMarkedOptionsGoToGetValueXml) {
    settings(kForm, "<settype7><gender>" + option(kA, " getvalue=\"M\"") + option(kB, " getvalue=\"F\"") +
                        "</gender><plan>" + option(kC, " getvalue=\"P1\"") + "</plan></settype7>");
    // Only B is marked, so gender saves "F" and plan has nothing marked.
    upload({{kForm, dots({at(kB, kMark)})}});
    EXPECT_TRUE(check());
    const auto doc = support::TXMLTool::CreateFrom((caseDir("C1") / "GetValue.xml").string());
    EXPECT_EQ(doc->GetNode("/content/gender/@savevalue").Text(), "F");
    // An unmarked group still gets its savevalue attribute, with empty text.
    EXPECT_TRUE(doc->NodeExists("/content/plan/@savevalue"));
    EXPECT_EQ(doc->GetNode("/content/plan/@savevalue").Text(), "");
}

TEST_F(FormSettingCheckTest, AnExemptCaseIsNotMeasuredAndSavesNoValues) {
    // The work number selects the settings folder, so these settings are written under "HLN"
    // rather than W1.
    state.props.workNo = "HLN";
    fs::create_directories(state.omrSiteDir / "HLN");
    dokarscan::test::writeFileBytes(state.omrSiteDir / "HLN" / (std::string(kForm) + ".xml"),
                                    "<form><settype1><item coldesc=\"x\">" + option(kA) +
                                        "</item></settype1><settype7><v>" + option(kA, " getvalue=\"1\"") +
                                        "</v></settype7></form>");
    const std::string exempt = "C1234567300";  // ninth character "3"
    writeUpload(exempt, {page(1, kForm)});
    dots({}).write(uploadDir(exempt) / page(1, kForm));
    UploadAnchors anchors(state, *parts, reSized);
    CaseCheck cc(state, *parts, rules, reSized, {});
    FormSettingCheck fsc(state, *parts, anchors);
    // The setting check runs without the case check's hook. The blank page would fail the required
    // item if it were measured, so the absent Checkerr.ini shows nothing was measured.
    EXPECT_TRUE(fsc.Run(cc, exempt));
    EXPECT_FALSE(fs::exists(uploadDir(exempt) / "Checkerr.ini"));
    EXPECT_FALSE(fs::exists(caseDir(exempt) / "GetValue.xml"));
}

TEST_F(FormSettingCheckTest, ABadSettingStopsTheCaseAndALineBreakInAReasonBecomesABlank) {
    upload({{kForm, dots({})}});
    // A threshold that is not a number.
    settings(kForm, "<settype1><item coldesc=\"x\"><opt pixel=\"many\" colxy=\"1,1,2,2\"/></item></settype1>");
    EXPECT_THROW(check(), CaseCheckError);
    // A region of two numbers instead of four.
    settings(kForm, "<settype1><item coldesc=\"x\"><opt pixel=\"10\" colxy=\"1,1\"/></item></settype1>");
    EXPECT_THROW(check(), CaseCheckError);
    // A setting file cut off mid-element.
    settings(kForm, "<settype1><item");
    EXPECT_THROW(check(), CaseCheckError);

    // An attribute value keeps a line break written as a character reference.
    settings(kForm, "<settype1><item coldesc=\"第一行&#13;&#10;第二行123456\">" + std::string(option(kA)) +
                        "</item></settype1>");
    // The required option is unmarked on the blank page, so the check fails and writes the reason.
    // CR and LF each became a blank in it.
    EXPECT_FALSE(check());
    const Lines got = reasons("C1");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "第一行  第二行未勾選");
}

TEST_F(FormSettingCheckTest, ANumberOutOfRangeStopsTheCaseWithABlockingRecordNamingTheFileAndSetting) {
    // A blank page: none of these regions is marked, so a setting that slipped
    // through would let the required item pass or fail on garbage. A bad
    // option of the related form is named in the related form's file.
    const std::string main = std::string(kForm) + ".xml:/form/settype1/item/opt的";
    // The named setting is the form's file name, the element path and the attribute name. For
    // example, the main form's bad threshold names
    // "F0000001011112A.xml:/form/settype1/item/opt的pixel".
    const std::string related = std::string(kRelated) + ".xml:/form/settype2/grp/opt的";
    // option is the bad <opt>. inRelated places it in the related form's group, which is measured
    // only because region C is marked on page 1.
    struct Case {
        const char* name;
        std::string option;
        bool inRelated;
        std::string named;
    } cases[] = {
        {"a threshold that overflows with the tolerance", "<opt pixel=\"2147483647\" colxy=\"1,2,2,3\"/>", false,
         main + "pixel"},
        {"a threshold far below zero", "<opt pixel=\"-100000001\" colxy=\"1,2,2,3\"/>", false, main + "pixel"},
        {"an edge far off the page", "<opt pixel=\"100\" colxy=\"1,2,2,5454608463.38\"/>", false, main + "colxy"},
        {"an edge far left of the anchor", "<opt pixel=\"100\" colxy=\"-1e6,2,2,3\"/>", false, main + "colxy"},
        {"a region of three numbers", "<opt pixel=\"100\" colxy=\"1,2,2\"/>", false, main + "colxy"},
        {"a related threshold out of range", "<opt pixel=\"100000001\" colxy=\"1,2,2,3\"/>", true, related + "pixel"},
        {"a related region of three numbers", "<opt pixel=\"100\" colxy=\"1,2,2\"/>", true, related + "colxy"},
    };
    const std::string entry = std::string("<item coldesc=\"自動扣款123456\" pixel=\"100\" colxy=\"") + kC +
                              "\"><rel relaformid=\"" + kRelated +
                              "\" rela_col_name=\"grp\" relacoldesc=\"撥款方式123456\"/></item>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inRelated) {
            upload({{kForm, dots({at(kC, kMark)})}, {kRelated, {Marks::Frame, 150, 180, {}}}});
            settings(kForm, "<settype3>" + entry + "</settype3>");
            settings(kRelated, "<settype2><grp>" + c.option + "</grp></settype2>");
        } else {
            upload({{kForm, dots({})}});
            settings(kForm, "<settype1><item coldesc=\"必填項目123456\">" + c.option + "</item></settype1>");
        }
        UploadAnchors anchors(state, *parts, reSized);
        CaseCheck cc(state, *parts, rules, reSized, {});
        FormSettingCheck fsc(state, *parts, anchors);
        cc.CheckFormSettings = [&](CaseCheck& ch, const std::string& n) { return fsc.Run(ch, n); };
        // Unlike check(), the case runs through TransferCaseChecks. Here the error does not
        // escape: the call returns false and leaves exactly one record.
        TransferCaseChecks transfer(parts->store, anchors, cc, {});
        EXPECT_FALSE(transfer.CheckCaseBeforeUpload("C1"));
        const std::vector<CheckRecord> got = CheckResultFiles::records(caseDir("C1"));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NE(got[0].Reason.find(c.named), std::string::npos) << got[0].Reason;
        // The setting error is recorded as a failure that may not be ignored, so it blocks
        // forcing.
        EXPECT_EQ(got[0].Ingnore, false);
        fs::remove_all(caseDir("C1"));
        fs::remove(root / "CaseList.dat");
    }
}

TEST_F(FormSettingCheckTest, AThresholdBelowZeroIsAWholeNumberThatMarksEveryRegionFromMinusTwentyOne) {
    // A blank page holds no black pixel: a region is marked once 0 exceeds
    // the threshold plus the tolerance.
    const struct {
        // -21 plus the tolerance of 20 gives -1, and 0 black pixels exceed it, so the item passes.
        // -20 gives 0, which 0 does not exceed, so the item fails with one record.
        const char* pixel;
        bool passes;
    } cases[] = {{"-20", false}, {"-21", true}, {"-100000000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        upload({{kForm, dots({})}});
        settings(kForm, std::string("<settype1><item coldesc=\"必填項目123456\"><opt pixel=\"") + c.pixel +
                            "\" colxy=\"" + kA + "\"/></item></settype1>");
        EXPECT_EQ(check(), c.passes);
        EXPECT_EQ(CheckResultFiles::records(caseDir("C1")).size(), c.passes ? 0u : 1u);
        fs::remove_all(caseDir("C1"));
        fs::remove(root / "CaseList.dat");
    }
}

TEST_F(FormSettingCheckTest, AnOversizedSettingFileIsRefusedWithItsSize) {
    upload({{kForm, dots({})}});
    // Valid XML, but far more than a form needs: a comment pads it past 4 MB.
    settings(kForm, "<!--" + std::string(4 * 1024 * 1024, 'x') + "--><settype1/>");
    // Reading must stop with CaseCheckError; reaching the next line means the file was read.
    try {
        check();
        ADD_FAILURE() << "an oversized setting file was read";
    } catch (const CaseCheckError& e) {
        // The message names the form's setting file followed by its size in parentheses.
        EXPECT_NE(std::string(e.what()).find(std::string(kForm) + ".xml過大("), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace dokarscan::workspace::test
