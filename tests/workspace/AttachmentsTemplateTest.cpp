// Attachments of a case, and the template upload against the fakeserver.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "FakeServer.h"
#include "ScanningFixture.h"
#include "ServiceRegistry.h"
#include "control/transfer/UploadFolder.h"
#include "imaging/TTiffGraphic.h"
#include "platform/ui/PromptService.h"
#include "support/StringHelpers.h"
#include "workspace/import/Attachments.h"
#include "workspace/scan/ScanOptions.h"
#include "workspace/scan/TemplateScan.h"
#include "workspace/scan/TemplateScanUi.h"

namespace dokarscan::workspace::test {

using platform::ui::PromptService;
using platform::ui::ScriptedPromptService;

// Every test works in case CASE1, whose folder exists and which the store lists as a case.
class AttachmentsTest : public ScanningFixture {
protected:
    AttachmentsTest() {
        fs::create_directories(root / "CASE1");
        store.editCaseList('A', 0, "CASE1");
    }
    fs::path pdf(const std::string& name, const std::string& body = "%PDF-1.4") {
        // Files are made under tmp/in, outside the case folder, so adding them copies them into
        // the case.
        const fs::path f = tmp.path() / "in" / name;
        fs::create_directories(f.parent_path());
        std::ofstream(f, std::ios::binary) << body;
        return f;
    }
    std::string read(const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ScriptedPromptService prompts;
    // Declared after prompts because Attachments is built from it and from the store, and members
    // are built in declaration order.
    Attachments att{store, prompts};
};

TEST_F(AttachmentsTest, AddListOverwriteAndRemove) {
    EXPECT_EQ(att.add("CASE1", {pdf("申請 書.PDF", "v1")}), 1);
    // The expected line is the name percent-encoded, with the space written as '+'; displayName
    // gives the original name back.
    const std::string line = "%E7%94%B3%E8%AB%8B+%E6%9B%B8.PDF";
    ASSERT_EQ(att.list("CASE1").size(), 1u);
    EXPECT_EQ(att.list("CASE1")[0].line, line);
    EXPECT_EQ(att.list("CASE1")[0].displayName, "申請 書.PDF");
    // Cancel keeps the old file; Yes replaces it and keeps one line.
    prompts.confirmAnswers = {PromptService::Answer::Cancel, PromptService::Answer::Yes};
    att.add("CASE1", {pdf("申請 書.PDF", "v2")});
    EXPECT_EQ(read(root / "CASE1" / line), "v1");
    att.add("CASE1", {pdf("申請 書.PDF", "v2")});
    EXPECT_EQ(read(root / "CASE1" / line), "v2");
    // The overwrite leaves a single line in AttContext.dat, not two.
    EXPECT_EQ(store.readList(root / "CASE1" / "AttContext.dat"), (Lines{line}));
    // A file picked from the case folder itself stays as it is.
    EXPECT_EQ(att.add("CASE1", {root / "CASE1" / line}), 1);
    EXPECT_EQ(read(root / "CASE1" / line), "v2");
    att.add("CASE1", {pdf("b.pdf"), pdf("c.pdf")});
    // remove() takes list lines, not display names, and drops both entries and the file b.pdf.
    EXPECT_TRUE(att.remove("CASE1", {line, "b.pdf"}));
    EXPECT_EQ(store.readList(root / "CASE1" / "AttContext.dat"), (Lines{"c.pdf"}));
    EXPECT_FALSE(fs::exists(root / "CASE1" / "b.pdf"));
}

TEST_F(AttachmentsTest, AFilePickedInsideTheCaseFolderIsListedUnderTheNameItHas) {
    struct Case {
        std::string file;  // a file the operator put into the case folder
        std::string line;  // the line it gets in AttContext.dat
    };
    // In the first two cases the expected line is the name encoded, with '+' as %2B, '%' as %25
    // and the space as '+'. A name that already reads as stored is kept, and its display name
    // decodes '+' to a space.
    const Case cases[] = {
        {"a+b c%41.pdf", "a%2Bb+c%2541.pdf"},  // a raw name that looks encoded
        {"plain.pdf", "plain.pdf"},            // encodes to itself
        {"x+y.pdf", "x+y.pdf"},                // a stored name: "x y.pdf"
    };
    for (const Case& c : cases) {
        // Each file's content names it, so the read below shows which file ended up under the
        // encoded line.
        std::ofstream(root / "CASE1" / c.file, std::ios::binary) << "%PDF-" << c.file;
        EXPECT_EQ(att.add("CASE1", {root / "CASE1" / c.file}), 1) << c.file;
    }
    const auto items = att.list("CASE1");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].line, cases[0].line);
    EXPECT_EQ(items[0].displayName, "a+b c%41.pdf");
    // The raw file is now found under its encoded line as the file name.
    EXPECT_EQ(read(root / "CASE1" / cases[0].line), "%PDF-a+b c%41.pdf");
    EXPECT_EQ(items[1].line, "plain.pdf");
    EXPECT_EQ(items[2].line, "x+y.pdf");
    EXPECT_EQ(items[2].displayName, "x y.pdf");
}

TEST_F(AttachmentsTest, HostileNamesAndFailuresLeaveTheListAsItWas) {
    // A case file the picked file must not replace.
    std::ofstream(root / "CASE1" / "CaseDocNo.dat") << "A0000001\r\n";
    // Nine bytes per encoded CJK character: 26 fit with the copy's temporary name, 27 and 28 do not.
    std::string name26;
    for (int i = 0; i < 26; ++i) name26 += "字";
    // Each of the four is refused: a name clashing with CaseDocNo.dat, the 27- and 28-character
    // names, and a missing file. So the count is 0 and no list file is made.
    EXPECT_EQ(att.add("CASE1", {pdf("CaseDocNo.dat", "hostile"), pdf(name26 + "字.pdf"), pdf(name26 + "字字.pdf"),
                                tmp.path() / "missing.pdf"}),
              0);
    EXPECT_EQ(read(root / "CASE1" / "CaseDocNo.dat"), "A0000001\r\n");
    EXPECT_FALSE(fs::exists(root / "CASE1" / "AttContext.dat"));
    // One message per refused file.
    EXPECT_EQ(prompts.messages.size(), 4u);
    // The 26-character name is the longest admitted and is added.
    EXPECT_EQ(att.add("CASE1", {pdf(name26 + ".pdf")}), 1);
    // A delete that fails keeps its line and is reported.
    fs::create_directories(root / "CASE1" / "dir.pdf" / "inside");
    // Its line is written to the list straight through the store, not through add().
    store.editAttContext('A', 0, "dir.pdf", "CASE1");
    prompts.messages.clear();
    EXPECT_FALSE(att.remove("CASE1", {"dir.pdf"}));
    EXPECT_EQ(prompts.messages.size(), 1u);
    // The failed entry keeps its place as the last line.
    EXPECT_EQ(store.readList(root / "CASE1" / "AttContext.dat").back(), "dir.pdf");
}

TEST_F(AttachmentsTest, OpensOnlyListedPdfFilesThroughTheOpener) {
    att.add("CASE1", {pdf("a.pdf")});
    std::vector<fs::path> opened;
    auto opener = [&](const fs::path& f) {
        opened.push_back(f);
        return true;
    };
    // The opener gets the full path inside the case folder.
    att.open("CASE1", "a.pdf", opener);
    EXPECT_EQ(opened, (std::vector<fs::path>{root / "CASE1" / "a.pdf"}));
    att.open("CASE1", "gone.pdf", opener);
    // A case file that is not in the attachment list is not opened.
    att.open("CASE1", "CaseList.dat", opener);
    // An opener that returns false is reported, and opened stays at one entry.
    att.open("CASE1", "a.pdf", [](const fs::path&) { return false; });
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(prompts.messages, (Lines{"找不到檔案:gone.pdf", "找不到檔案:CaseList.dat", "無法開啟檔案:a.pdf"}));
}

TEST_F(AttachmentsTest, TheUploadArchiveHoldsTheAttachmentAndAMissingOneIsNamed) {
    att.add("CASE1", {pdf("a.pdf"), pdf("b.pdf")});
    const fs::path up = tmp.path() / "up";
    fs::create_directories(up);
    // The upload folder gets copies of both attachments and the list, plus an empty Context.dat.
    for (const char* n : {"a.pdf", "b.pdf", "AttContext.dat"}) fs::copy_file(root / "CASE1" / n, up / n);
    std::ofstream(up / "Context.dat");
    fs::remove(up / "b.pdf");
    // b.pdf is deleted before zipping, so the archive lacks a file the copied list still names.
    control::UploadFolder::zipCaseFiles(up, up, "Img.zip");
    const auto names = control::UploadFolder::archiveEntryNames(up / "Img.zip");
    EXPECT_NE(std::find(names.begin(), names.end(), "a.pdf"), names.end());
    // Only the attachment listed but absent from the archive is reported.
    EXPECT_EQ(control::UploadFolder::pagesMissingFromArchive(up, up / "Img.zip"), (Lines{"b.pdf"}));
}

// --- template upload ---

class TemplateTest : public ScanningFixture, public TemplateScanUi {
protected:
    TemplateTest() {
        // All fake services are installed and the server runs before the URL is taken from it;
        // sampleDir is made because the templates are written there.
        fakeserver::ServiceRegistry::installAll(server, {});
        server.start();
        controlState.session.url = server.baseUrl() + "/";
        controlState.props.data = "a=1&b=2";
        controlState.props.verify = "v";
        controlState.props.workNo = "W1";
        controlState.sampleDir = tmp.path() / "Sample" / "W1";
        fs::create_directories(controlState.sampleDir);
    }
    void prepareViewers() override {}
    void setBusy(bool on, const std::string&) override { busy = on; }
    void setWorkPanelsEnabled(bool) override {}
    // Adds pagesToScan 200 x 100 one-bit pages to the scan's page file and counts them.
    // failAcquire throws before any page is added.
    int acquire(ScanState& s) override {
        ++acquisitions;
        if (failAcquire) throw std::runtime_error("source lost");
        for (int i = 0; i < pagesToScan; ++i) {
            imaging::TTiffGraphic t;
            t.Assign(imaging::Page(200, 100, imaging::PixelFormat::Bw1));
            t.AppendToFile(s.docPath / s.pageFile);
            ++s.pageCount;
        }
        // Truncating the file after the pages were counted leaves a TIFF that cannot be read back.
        if (spoil) std::ofstream(s.docPath / s.pageFile, std::ios::trunc) << "II*\0 cut short";
        return s.pageCount;
    }
    // Only the uploads to the template service, in the order the server received them.
    std::vector<fakeserver::RecordedRequest> posts() const {
        std::vector<fakeserver::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == "/service/dokarc/DOKARC02/sample") out.push_back(r);
        return out;
    }
    fakeserver::FakeServer server;
    ScriptedPromptService prompts;
    // Declared after prompts and the server, since it holds references to the fixture's state,
    // lookup, prompts and this UI.
    TemplateScan run{controlState, lookup, prompts, *this};
    ScanState scan;
    bool busy = false;
    int acquisitions = 0;
    int pagesToScan = 3;
    bool spoil = false;
    bool failAcquire = false;
};

TEST_F(TemplateTest, ScansSendsBothFilesInOrderAndRemembersTheForm) {
    prompts.inputAnswers = {"c0000001010001a"};
    run.SampleScanBtnClick(scan);
    const auto p = posts();
    ASSERT_EQ(p.size(), 2u);
    // The lowercase form identifier typed in is uppercased for both file names, and the TIFF is
    // posted before the JPEG.
    EXPECT_EQ(p[0].param("file_name"), "C0000001010001A.tif");
    EXPECT_EQ(p[1].param("file_name"), "C0000001010001A.jpg");
    EXPECT_EQ(p[0].param("data"), "a=1&b=2");
    EXPECT_EQ(p[0].param("work_no"), "W1");
    ASSERT_NE(p[0].part("file"), nullptr);
    EXPECT_EQ(p[0].part("file")->filename, "C0000001010001A.tif");
    EXPECT_EQ(prompts.messages.back(), "傳送完成");
    EXPECT_FALSE(busy);
    // A second template of the same form asks first; Cancel scans nothing.
    prompts.inputAnswers = {"C0000001010001A"};
    run.SampleScanBtnClick(scan);
    // Still one acquisition: the second click asked first and was not allowed to scan.
    EXPECT_EQ(acquisitions, 1);
    EXPECT_EQ(prompts.messages.back(), "C0000001010001A已有範本,是否取代?");
    EXPECT_EQ(prompts.withoutIcon, (Lines{"C0000001010001A已有範本,是否取代?"})) << "a box without icon";
}

TEST_F(TemplateTest, ALocalFailureAndAnIdentifierTooLongForAFileNameAreSaidAsSuch) {
    struct Case {
        std::string formId;
        int scanned;          // pages the scanner files
        bool spoilTemplate;   // the scanned file cannot be read back
        bool failAcquire;     // the acquisition itself throws
        std::string message;  // what the operator is told
        int acquisitions;
    };
    // 300 characters, far above the file-name bound.
    const std::string longId = "Z" + std::string(299, '1');
    const std::string ok = "C0000001010001A";
    const Case cases[] = {
        {longId, 1, false, false, "FormID:" + longId + "過長,無法存成範本檔", 0},
        {ok, 1, true, false, "範本JPG檔製作失敗,範本未傳送:", 1},
        {ok, 1, false, true, "掃瞄過程發生錯誤:source lost", 1},
    };
    // The long identifier is one the server registers.
    auto rows = tables.formInf.lines();
    // The row registers the long identifier, so the length check refuses it, not the form lookup.
    rows.push_back("W1!@!" + longId + "!@!" + longId.substr(0, 8) + "!@!0001A!@!F!@!Form!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1");
    tables.formInf = control::ServerTable(rows);
    for (const Case& c : cases) {
        acquisitions = 0;
        prompts.messages.clear();
        pagesToScan = c.scanned;
        prompts.inputAnswers = {c.formId};
        spoil = c.spoilTemplate;  // the scanner's page is filed, then found unreadable
        failAcquire = c.failAcquire;
        run.SampleScanBtnClick(scan);
        // Reset at once so that a failing assertion below does not carry the fault into the next
        // case.
        spoil = failAcquire = false;
        ASSERT_FALSE(prompts.messages.empty()) << c.formId.substr(0, 20);
        EXPECT_EQ(prompts.messages.back().substr(0, c.message.size()), c.message);
        // None of these messages carries the word the server-failure messages use, so a local
        // fault is not reported as a network one.
        EXPECT_EQ(prompts.messages.back().find("網路"), std::string::npos) << prompts.messages.back();
        // The long identifier is refused before any scan; the other two cases scan once.
        EXPECT_EQ(acquisitions, c.acquisitions);
        EXPECT_FALSE(busy);
    }
    // No case reaches the server.
    EXPECT_TRUE(posts().empty()) << "nothing was sent";
}

// The longest identifier admitted is one whose part file, "<id>.tif.part" and
// nine digits, still fits a file name of 255 bytes; one more is refused.
TEST_F(TemplateTest, TheLengthBoundCountsThePartFileWrittenFirst) {
    const std::string longest = "Z" + std::string(236, '2');  // 237 + 4 + 14 = 255
    const std::string over = longest + "3";
    auto rows = tables.formInf.lines();
    for (const std::string& id : {longest, over})
        rows.push_back("W1!@!" + id + "!@!" + id.substr(0, 8) + "!@!0001A!@!F!@!Form!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1");
    tables.formInf = control::ServerTable(rows);
    // Each round: the identifier over the bound is refused without scanning, then the longest one
    // is scanned and sent as TIFF and JPEG. After three rounds that is 3 acquisitions and 6 posts.
    for (int round = 0; round < 3; ++round) {  // the part's number varies from run to run
        prompts.messages.clear();
        prompts.inputAnswers = {over};
        run.SampleScanBtnClick(scan);
        EXPECT_EQ(prompts.messages.back(), "FormID:" + over + "過長,無法存成範本檔");
        prompts.inputAnswers = {longest};
        run.SampleScanBtnClick(scan);
        EXPECT_EQ(prompts.messages.back(), "傳送完成");
        EXPECT_TRUE(fs::exists(controlState.sampleDir / (longest + ".jpg")));
        // Forgetting the form and removing its TIFF keeps the next round from asking whether to
        // replace the template.
        controlState.sampleFormIdList.clear();
        fs::remove(controlState.sampleDir / (longest + ".tif"));
    }
    EXPECT_EQ(acquisitions, 3) << "the identifier over the bound is not scanned";
    EXPECT_EQ(posts().size(), 6u);
}

TEST_F(TemplateTest, RefusalLoginPageAndUnknownForms) {
    const fs::path tif = controlState.sampleDir / "C0000001010001A.tif";
    imaging::TTiffGraphic t;
    t.Assign(imaging::Page(200, 100, imaging::PixelFormat::Bw1));
    t.SaveToFile(tif);
    // The JPEG is made beside the TIFF, so sendTemplate can send both without a scan.
    TemplateScan::makeJpeg(tif);
    // A first line other than 0 refuses the upload, and the second line is shown as the reason.
    server.script("POST", "/service/dokarc/DOKARC02/sample", {fakeserver::Reply::text("1\r\n不收\r\n")});
    EXPECT_FALSE(run.sendTemplate("C0000001010001A"));
    EXPECT_EQ(prompts.messages.back(), "傳送範本檔案時,網路發生錯誤!!錯誤原因:不收");
    EXPECT_EQ(posts().size(), 1u);  // the JPEG is not sent after a refused TIFF
    // The TIFF is accepted with 0, then the JPEG gets a login page, which is reported as a lapsed
    // session.
    server.script(
        "POST", "/service/dokarc/DOKARC02/sample",
        {fakeserver::Reply::text("0\r\n"),
         fakeserver::Reply::text("<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>")});
    EXPECT_FALSE(run.sendTemplate("C0000001010001A"));
    EXPECT_EQ(prompts.messages.back(), "傳送範本檔案(JPG)時,網路發生錯誤!!錯誤原因:閒置過久或被登出,請重新登入");
    // A failed send does not remember the form.
    EXPECT_TRUE(controlState.sampleFormIdList.empty());
    // An unknown identifier and a path-like one are both refused as unregistered, uppercased in
    // the message, and nothing is scanned.
    for (const char* typed : {"X0000001010001A", "../../etc"}) {
        prompts.inputAnswers = {typed};
        run.SampleScanBtnClick(scan);
        EXPECT_EQ(prompts.messages.back(), std::string("FormID:") + support::AsciiUpper(typed) + "尚未註冊");
    }
    EXPECT_EQ(acquisitions, 0);
}

// --- scanner settings ---

TEST(ScanOptionsTest, DefaultsAndStartUp) {
    control::ControlState s;
    s.props.scanColor = 1;
    // With scanColor 1 the defaults fill the size limit, 300 dpi and pixel type 2.
    EXPECT_TRUE(ScanOptions::ApplyScanDefaults(s));
    EXPECT_EQ(s.props.fileSizeLimit, 5120);
    EXPECT_EQ(s.props.scanDpi, 300);
    EXPECT_EQ(s.props.pixelType, 2);
    EXPECT_EQ(ScanOptions::pixelTypeForGrey(false, 1, 2), 0);
    EXPECT_EQ(ScanOptions::pixelTypeForGrey(false, 2, 2), 5);
    control::ScanDefaults d;
    d.scanRotate = 90;
    d.scanBright = 200;
    d.scanShowMode = 7;
    ScanOptionValues current;
    current.showItem = 1;
    // Rotation 90 maps to item 3 and brightness 200 comes back as 127. The shown mode keeps the
    // current item 1 instead of taking 7.
    const auto v = ScanOptions::defaults(d, 0, current);
    EXPECT_EQ(v.rotateItem, 3);
    EXPECT_EQ(v.bright, 127);
    EXPECT_EQ(v.showItem, 1);
    EXPECT_EQ(v.dpiText, "300");
    s.props.scanDpi = 250;  // none of the items: the box is empty and OK keeps it
    ScanOptionValues shown = ScanOptions::fromState(s);
    EXPECT_EQ(shown.dpiText, "");
    shown.blankDelete = false;
    // Applying the dialog's values keeps 250 dpi although the box was empty, and still writes the
    // blank-delete choice.
    ScanOptions::apply(shown, s);
    EXPECT_EQ(s.props.scanDpi, 250);
    EXPECT_FALSE(s.scanner.blankDelete);
}

}  // namespace dokarscan::workspace::test
