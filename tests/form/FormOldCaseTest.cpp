// The old-case link of a started control in "ESCAN": the dialog loads an old
// case from the back office, the operator ticks documents, and they are taken
// over into the selected case with their marks; the next transfer reports the use.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "FormTestSupport.h"
#include "control/store/ListFile.h"
#include "form/FormOldCase.h"
#include "form/FormPages.h"
#include "form/FormTree.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "services/DownloadServices.h"
#include "services/OldCaseServices.h"
#include "services/UploadServices.h"
#include "support/IniFile.h"
#include "ui_LN_DOKARScanX.h"
#include "ui_OldCaseInfoForm.h"
#include "workspace/widgets/TOldCaseInfoForm.h"

using namespace dokarscan;
using form::TLN_DOKARScanX;
using workspace::TOldCaseInfoForm;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Entry = fakeserver::DownloadBackOffice::Entry;

// The case that start files its own page into and selects.
const std::string kCase = "A123456789012345";  // the page's case
// kOld1's archive is empty; kOld2's holds oldCaseTwo's pages and lists.
const std::string kOld1 = "OLD0000000000001", kOld2 = "OLD0000000000002";
// kDivA and kDivB are two page ids of the one document K0000001, as reply 3 ties them.
const std::string kPlain = "D1000001011112A", kDivA = "K0000001010001A", kDivB = "K0000001020001A";

// Ends every line with CRLF, the last included: {"a", "b"} gives "a\r\nb\r\n", and an empty list
// gives an empty string.
std::string crlf(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// A small page file that the preview can show.
std::string pageBytes() { return dokarscan::test::jpegPageBytes(); }

// The second old case: a plain document with one page, and a divided
// document in two copies, its numbers of copies only in `oldcaseinfo`.
std::vector<Entry> oldCaseTwo() {
    const Lines pages = {"001_" + kPlain + ".jpg", "001_" + kDivA + ".jpg", "002_" + kDivA + ".jpg",
                         "003_" + kDivB + ".jpg"};
    std::vector<Entry> e;
    // Each page's bytes are pageBytes() followed by its own name, so a copied page shows which old
    // page it came from; false marks a plain file, where the hostile test passes true for a link.
    for (const auto& p : pages) e.push_back({p, pageBytes() + p, false});
    e.push_back({"Context.dat", crlf(pages), false});
    // One folder per Context.dat line in the same order: page 1 to D1000001, page 2 to
    // K0000001(1), pages 3 and 4 to K0000001(2), which is why K0000001(2) later holds two pages.
    e.push_back({"DocDir.dat", crlf({"D1000001", "K0000001(1)", "K0000001(2)", "K0000001(2)"}), false});
    // S_Attach is listed here, but the dialog offers only the three document folders.
    e.push_back({"CaseDocNo.dat", crlf({"D1000001", "K0000001(1)", "K0000001(2)", "S_Attach"}), false});
    // The file opens with a UTF-8 byte-order mark; the offered items read 分冊文件, not this file's
    // 分冊*文件.
    e.push_back({"DocNo_Name.dat", "\xEF\xBB\xBF" + crlf({"D1000001_一般文件", "K0000001_分冊*文件"}), false});
    return e;
}

class FormOldCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reply 1 names D1000001 and K0000001; reply 3 ties kPlain to D1000001 and both kDivA and
        // kDivB to K0000001, all in mode ESCAN.
        fx.tableReplies[1] = fakeserver::Reply::text(
            "0\r\nMTG01!@!D1000001!@!一般文件!@!1!@!1112A!@!1!@!!@!!@!N!@!N\r\n"
            "MTG01!@!K0000001!@!分冊文件!@!1!@!0001A!@!2!@!!@!!@!Y!@!N\r\n");
        fx.tableReplies[3] = fakeserver::Reply::text(
            "0\r\nMTG01!@!" + kPlain + "!@!D1000001!@!1112A!@!F1!@!一般!@!ESCAN!@!!@!1!@!!@!!@!Y!@!1\r\n" + "MTG01!@!" +
            kDivA + "!@!K0000001!@!0001A!@!F2!@!分冊一!@!ESCAN!@!!@!1!@!!@!!@!Y!@!1\r\n" + "MTG01!@!" + kDivB +
            "!@!K0000001!@!0001A!@!F3!@!分冊二!@!ESCAN!@!!@!1!@!!@!!@!Y!@!1\r\n");
        // Old-case downloads go to oldOffice; the server records each request, which
        // oldCaseRequests filters by this path.
        fx.server.handle("GET", "/service/qelp/QELP04/case", [this](auto& r) { return oldOffice.oldCase(r); });
        oldOffice.putOldCase(kOld1, "d-one", "v-one", fakeserver::DownloadBackOffice::caseArchive({}));
        oldOffice.putOldCase(kOld2, "資料 二", "v+two", fakeserver::DownloadBackOffice::caseArchive(oldCaseTwo()));
    }

    // Two rows joined by a tab, fields joined by "@#,", each starting with the number and carrying
    // the data and verify pair the download sends; the second row ends with D1000001[1] and
    // K0000001[2], the copy counts that reach CaseDocNo_Copies.dat as 1, 2, 2.
    std::string oldCaseInfo(const std::string& firstNo = kOld1) const {
        return firstNo + "@#,2023@#,MTG@#,N@#,d-one@#,v-one\t" + kOld2 +
               "@#,2024@#,MTG@#,N@#,資料 二@#,v+two@#,D1000001[1]@#,K0000001[2]";
    }

    // Starts the control in "ESCAN", files one page of D1000001 in the page's
    // case and selects the case.
    void start(const std::string& info) {
        form = fx.makeForm("ESCAN");
        // 0xF7 takes the old-case rows before the control starts.
        fx.put(*form, 0xF7, info);
        ASSERT_NO_FATAL_FAILURE(fx.showAndStart(*form));
        caseDir = fx.fileOnePage(*form, kCase, kPlain);
        form->RefreshCaseList();
        auto& ws = form->tree().ws();
        // The case is the root's first child; selecting it must show the old-case link in this
        // mode.
        ws.tree.select(ws.tree.root()->children.front().get());
        form->TreeView1Click();
        ASSERT_EQ(ws.sel.FCurCaseNo, kCase);
        ASSERT_TRUE(form->ui().UseOldCaseLb->isVisible());
        // Requests made while starting are cleared, so oldCaseRequests counts only the dialog's
        // downloads.
        fx.server.clearRequests();
        oldCase = form->findChild<form::FormOldCase*>("FormOldCase");
        ASSERT_NE(oldCase, nullptr);
    }

    // Clicks the link and lets `drive` work the dialog; its result is the dialog's.
    void click(std::function<void(TOldCaseInfoForm&)> drive) {
        // The dialog is shown and driven inside the click, and its result goes back to the control
        // as the dialog's own.
        oldCase->runDialog = [drive](TOldCaseInfoForm& d) {
            d.show();
            drive(d);
            return d.result();
        };
        QTest::mouseClick(form->ui().UseOldCaseLb, Qt::LeftButton);
    }

    // Makes the row current and presses load, as the operator would.
    static void loadRow(TOldCaseInfoForm& d, int row) {
        auto* lv = d.ui().OldCaseLV;
        lv->setCurrentItem(lv->topLevelItem(row));
        d.ui().LoadBt->click();
    }
    static Lines items(TOldCaseInfoForm& d) {
        Lines out;
        for (int i = 0; i < d.ui().CheckListBox1->count(); ++i)
            out.push_back(d.ui().CheckListBox1->item(i)->text().toStdString());
        return out;
    }
    static Lines ticked(TOldCaseInfoForm& d) {
        Lines out;
        for (int i = 0; i < d.ui().CheckListBox1->count(); ++i)
            if (d.ui().CheckListBox1->item(i)->checkState() == Qt::Checked)
                out.push_back(d.ui().CheckListBox1->item(i)->text().toStdString());
        return out;
    }
    // A ticked row becomes unticked, and an unticked one ticked.
    static void tick(TOldCaseInfoForm& d, int row) {
        QListWidgetItem* item = d.ui().CheckListBox1->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    std::vector<fakeserver::RecordedRequest> oldCaseRequests() const {
        std::vector<fakeserver::RecordedRequest> out;
        for (const auto& r : fx.server.requests())
            if (r.path == "/service/qelp/QELP04/case") out.push_back(r);
        return out;
    }
    std::string ini(const fs::path& folder, const std::string& section, const std::string& key) const {
        return support::IniFile(folder / "UseCase.ini").readString(section, key, "<none>");
    }
    Lines list(const fs::path& file) const { return control::readListFile(file); }

    dokarscan::test::ShellFixture fx;
    fakeserver::OldCaseBackOffice oldOffice;
    std::unique_ptr<TLN_DOKARScanX> form;
    form::FormOldCase* oldCase = nullptr;
    fs::path caseDir;
};

TEST_F(FormOldCaseTest, TakesTheTickedDocumentsOverWithTheirCopiesPagesAndMarks) {
    start(oldCaseInfo());
    std::string title;
    Lines offered, afterTick;
    Lines folders, names;
    click([&](TOldCaseInfoForm& d) {
        title = d.windowTitle().toStdString();
        // Row 1 is kOld2, its second column showing 2024.
        ASSERT_EQ(d.ui().OldCaseLV->topLevelItemCount(), 2);
        EXPECT_EQ(d.ui().OldCaseLV->topLevelItem(1)->text(1).toStdString(), "2024");
        // Loading switches to the View page and titles the group with kOld2's number.
        loadRow(d, 1);
        EXPECT_EQ(d.ui().PageControl1->currentWidget(), d.ui().View);
        EXPECT_EQ(d.ui().CaseListGB->title().toStdString(), "編號" + kOld2 + "可引用文件");
        offered = items(d);
        // Ticking one copy of the divided document ticks the other; the
        // preview shows the clicked copy's two pages.
        tick(d, 2);
        afterTick = ticked(d);
        EXPECT_EQ(d.findChildren<imaging::TImageScrollBox*>(QRegularExpression("^PreViewISB")).size(), 2u);
        // Clicking preview 2 selects it and draws its frame SP2.
        d.PreviewClick(2);
        EXPECT_EQ(d.selectedPreview(), 2);
        EXPECT_NE(d.findChild<QFrame*>("SP2"), nullptr);
        // Ticking D1000001 cuts the previews to its one page, while the large view keeps
        // 003_kDivB.jpg.
        tick(d, 0);
        EXPECT_EQ(d.ui().ISB1->FileName().filename(), "003_" + kDivB + ".jpg");
        EXPECT_EQ(d.findChildren<imaging::TImageScrollBox*>(QRegularExpression("^PreViewISB")).size(), 1u);
        // Folders and names are read after import, in list order.
        d.ui().ImportBt->click();
        folders = d.chosenFolders();
        names = d.chosenNames();
    });

    EXPECT_EQ(title, "舊件引用畫面");
    // D1000001 and both K0000001 copies are offered; S_Attach is not.
    EXPECT_EQ(offered, (Lines{"D1000001{一般文件}-1", "K0000001(1){分冊文件}-1", "K0000001(2){分冊文件}-2"}));
    EXPECT_EQ(afterTick, (Lines{"K0000001(1){分冊文件}-1", "K0000001(2){分冊文件}-2"}));
    EXPECT_EQ(folders, (Lines{"D1000001", "K0000001(1)", "K0000001(2)"}));
    EXPECT_EQ(names, (Lines{"一般文件", "分冊文件", "分冊文件"}));
    EXPECT_EQ(fx.prompts->messages, Lines{});

    // The second old case was asked for with its own pair, once.
    const auto requests = oldCaseRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("data"), "資料 二");
    EXPECT_EQ(requests[0].param("verify"), "v+two");
    EXPECT_EQ(requests[0].param("case_no"), kOld2);

    // The plain document is appended, the divided one gets two new copy folders
    // with the copies the page names.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"D1000001", "K0000001(1)", "K0000001(2)"}));
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"1", "2", "2"}));
    // The old page follows the case's own as 002, its bytes ending with its old name
    // 001_kPlain.jpg.
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), (Lines{"001_" + kPlain + ".jpg", "002_" + kPlain + ".jpg"}));
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "D1000001" / ("001_" + kPlain + ".jpg")),
              dokarscan::test::ownPageBytes());
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "D1000001" / ("002_" + kPlain + ".jpg")),
              pageBytes() + "001_" + kPlain + ".jpg");
    // Copy folders number from 001: old page 003_kDivB.jpg becomes 002 in K0000001(2).
    EXPECT_EQ(list(caseDir / "K0000001(1)" / "Context.dat"), Lines{"001_" + kDivA + ".jpg"});
    EXPECT_EQ(list(caseDir / "K0000001(2)" / "Context.dat"), (Lines{"001_" + kDivA + ".jpg", "002_" + kDivB + ".jpg"}));
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "K0000001(2)" / ("002_" + kDivB + ".jpg")),
              pageBytes() + "003_" + kDivB + ".jpg");

    // The marks on both sides.
    const fs::path oldDir = caseDir / "OldCase" / kOld2;
    // Each taken document is marked on the new side with where it came from and on the old side
    // with where it went, the other key written empty.
    for (const std::string doc : {"D1000001", "K0000001(1)", "K0000001(2)"}) {
        EXPECT_EQ(ini(caseDir, doc, "FROM_CASEID"), kOld2) << doc;
        EXPECT_EQ(ini(caseDir, doc, "TO_CASEID"), "") << doc;
        EXPECT_EQ(ini(oldDir, doc, "FROM_CASEID"), "") << doc;
        EXPECT_EQ(ini(oldDir, doc, "TO_CASEID"), kCase) << doc;
    }
    // UseCase.dat in the old folder records the use as Y.
    EXPECT_EQ(list(oldDir / "UseCase.dat"), Lines{"Y"});

    // The tree shows the new documents; the case's check results are gone.
    QTreeWidgetItem* caseItem = form->ui().TreeView1->topLevelItem(0)->child(0);
    ASSERT_NE(caseItem, nullptr);
    // Five pages: the case's own, the plain page, one in K0000001(1) and two in K0000001(2).
    EXPECT_EQ(caseItem->text(0).toStdString(), kCase + "-5頁");
    // The case stays selected and its strip shows every page it now has.
    EXPECT_EQ(form->tree().ws().tree.selected(), form->tree().ws().tree.find(form->tree().ws().sel.FCaseNode));
    EXPECT_EQ(form->pages().strip().files().size(), 5u);

    // A second load reads the folder already there; taken documents are not offered again.
    Lines again;
    // A second load of kOld2 reads the stored folder: no new request, and nothing offered since
    // all three documents were taken.
    click([&](TOldCaseInfoForm& d) {
        loadRow(d, 1);
        again = items(d);
        d.ui().OldExitBt->click();
    });
    EXPECT_EQ(oldCaseRequests().size(), 1u);
    EXPECT_EQ(again, Lines{});

    // The transfer reports the use with the old case's own pair.
    fakeserver::UploadBackOffice office;
    auto* o = &office;
    fx.server.handle("POST", "/service/dokarc/DOKARC02/ftps", [o](auto& r) { return o->ftps(r); });
    fx.server.handle("POST", "/service/dokarc/DOKARC02/caseupload", [o](auto& r) { return o->caseUpload(r); });
    fx.server.handle("POST", "/service/dokarc/DOKARC02/useOther", [o](auto& r) { return o->useOther(r); });
    form->ui().TransBtn->click();
    const auto reports = office.useOtherReports();
    // On failure the last prompt is printed, guarded for when none was shown.
    ASSERT_EQ(reports.size(), 1u) << (fx.prompts->messages.empty() ? "" : fx.prompts->messages.back());
    // The use report carries kOld2's verify value.
    EXPECT_EQ(reports[0].param("verify"), "v+two");
}

TEST_F(FormOldCaseTest, HostileOrUnusableOldCasesCopyNothing) {
    struct Case {
        const char* what;
        std::string oldNo;
        std::vector<Entry> entries;
        // When raw, the entries form the outer archive itself instead of being wrapped as a case
        // archive.
        bool raw;  // entries as the outer archive itself
    };
    const std::string page = "001_" + kPlain + ".jpg";
    // Five bad old cases: a list line climbing out of the case, an archive entry doing the same, a
    // link entry, a number ending in CRLF, and one page listed 1500 times.
    const std::vector<Case> cases = {
        {"a list line leaving the case",
         "OLD0000000000009",
         {{page, "p", false},
          {"Context.dat", crlf({"001_../../../x.jpg"}), false},
          {"DocDir.dat", crlf({"D1000001"}), false},
          {"CaseDocNo.dat", crlf({"D1000001"}), false}},
         false},
        {"an archive entry leaving the case",
         "OLD0000000000009",
         {{"../../../escaped.txt", "x", false}, {"Context.dat", crlf({page}), false}},
         true},
        {"a link in the archive", "OLD0000000000009", {{"evil", "/etc/passwd", true}}, true},
        {"a number holding a line break", "OLD000000000009\r\n", {}, false},
        {"a page listed again and again",
         "OLD0000000000009",
         {{page, "p", false},
          {"Context.dat", crlf(Lines(1500, page)), false},
          {"DocDir.dat", crlf(Lines(1500, "D1000001")), false},
          {"CaseDocNo.dat", crlf({"D1000001"}), false}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.prompts->messages.clear();
        // Each case replaces the archive under its number before a fresh form starts.
        oldOffice.putOldCase(c.oldNo, "d", "v",
                             c.raw ? fakeserver::DownloadBackOffice::zip(c.entries)
                                   : fakeserver::DownloadBackOffice::caseArchive(c.entries));
        // The previous form is destroyed before start builds a new one for this case.
        form.reset();
        start(c.oldNo + "@#,2024@#,MTG@#,N@#,d@#,v");
        // The sentinel makes the expectation below fail if the dialog never ran.
        Lines offered = {"not loaded"};
        click([&](TOldCaseInfoForm& d) {
            loadRow(d, 0);
            offered = items(d);
            d.ui().OldExitBt->click();
        });
        // Nothing offered, and exactly one short message that does not echo the row's "d@#" text.
        EXPECT_EQ(offered, Lines{});
        ASSERT_EQ(fx.prompts->messages.size(), 1u);
        EXPECT_EQ(fx.prompts->messages[0].find("d@#"), std::string::npos);
        EXPECT_LT(fx.prompts->messages[0].size(), 400u) << fx.prompts->messages[0];
        // Neither escaping path created a file outside the case folder.
        EXPECT_FALSE(fs::exists(caseDir.parent_path() / "x.jpg"));
        EXPECT_FALSE(fs::exists(caseDir.parent_path().parent_path() / "escaped.txt"));
        // The case keeps its list and its one page, and gets no UseCase.ini.
        EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), Lines{"D1000001"});
        EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), Lines{page});
        EXPECT_FALSE(fs::exists(caseDir / "UseCase.ini"));
        EXPECT_TRUE(fs::exists(caseDir / "D1000001" / page));
    }
}

// With one old case listed, 載入影像 loads it at once.
TEST_F(FormOldCaseTest, ALoneOldCaseIsLoadedWithoutAClick) {
    // A single row, so LoadBt works with no row made current.
    start(kOld2 + "@#,2024@#,MTG@#,N@#,資料 二@#,v+two@#,D1000001[1]@#,K0000001[2]");
    Lines offered;
    click([&](TOldCaseInfoForm& d) {
        ASSERT_EQ(d.ui().OldCaseLV->topLevelItemCount(), 1);
        d.ui().LoadBt->click();
        offered = items(d);
        d.ui().ExitBt->click();
        d.ui().OldExitBt->click();
    });
    EXPECT_EQ(fx.prompts->messages, Lines{});
    // All three documents of oldCaseTwo are offered.
    EXPECT_EQ(offered.size(), 3u);
}

TEST_F(FormOldCaseTest, ImportWithoutATickAndLoadWithoutARowAreRefused) {
    start(oldCaseInfo());
    click([&](TOldCaseInfoForm& d) {
        // Load with no row gives the first message; import with nothing ticked gives the second
        // and keeps the dialog open.
        d.ui().LoadBt->click();
        loadRow(d, 1);
        d.ui().ImportBt->click();
        EXPECT_TRUE(d.isVisible());
        // ExitBt returns from the view to the CaseInfo page.
        d.ui().ExitBt->click();
        EXPECT_EQ(d.ui().PageControl1->currentWidget(), d.ui().CaseInfo);
        d.ui().OldExitBt->click();
    });
    EXPECT_EQ(fx.prompts->messages, (Lines{"尚未選擇簽報書編號", "尚未選擇要引入的文件"}));
    // Nothing was taken over.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), Lines{"D1000001"});
}

TEST_F(FormOldCaseTest, AnOldCaseNumberedLikeADocumentFolderIsLoadedApartAndTakenOver) {
    // The old case "D1000001" shares its number with the case's own document.
    oldOffice.putOldCase("D1000001", "d", "v", fakeserver::DownloadBackOffice::caseArchive(oldCaseTwo()));
    start("D1000001@#,2024@#,MTG@#,N@#,d@#,v");
    Lines offered;
    click([&](TOldCaseInfoForm& d) {
        loadRow(d, 0);
        offered = items(d);
        // Only row 0, D1000001, is ticked.
        tick(d, 0);
        d.ui().ImportBt->click();
    });
    EXPECT_EQ(fx.prompts->messages, Lines{});
    EXPECT_EQ(offered, (Lines{"D1000001{一般文件}-1", "K0000001(1){分冊文件}-1", "K0000001(2){分冊文件}-2"}));
    const fs::path oldDir = caseDir / "OldCase" / "D1000001";
    EXPECT_EQ(list(oldDir / "UseCase.dat"), Lines{"Y"});
    // The plain page joins the existing D1000001 without a second list line; 2頁 is the own page
    // plus the taken one.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), Lines{"D1000001"});
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), (Lines{"001_" + kPlain + ".jpg", "002_" + kPlain + ".jpg"}));
    EXPECT_EQ(form->ui().TreeView1->topLevelItem(0)->child(0)->text(0).toStdString(), kCase + "-2頁");
}

// The server stored the page as ".JPG" while its list says ".jpg": the
// preview shows it, as the take-over copies it.
TEST_F(FormOldCaseTest, APageStoredInOtherLettersIsPreviewedAndTakenOver) {
    std::vector<Entry> entries = oldCaseTwo();
    for (Entry& e : entries)
        if (e.name == "001_" + kPlain + ".jpg") e.name = "001_" + kPlain + ".JPG";
    oldOffice.putOldCase(kOld2, "資料 二", "v+two", fakeserver::DownloadBackOffice::caseArchive(entries));
    start(oldCaseInfo());
    int previewWidth = 0;
    fs::path shown;
    click([&](TOldCaseInfoForm& d) {
        loadRow(d, 1);
        tick(d, 0);
        const auto previews = d.findChildren<imaging::TImageScrollBox*>(QRegularExpression("^PreViewISB"));
        ASSERT_EQ(previews.size(), 1u);
        // A width above zero shows the preview loaded the .JPG file.
        previewWidth = previews.front()->Graphic().width();
        d.PreviewClick(1);
        shown = d.ui().ISB1->FileName();
        d.ui().ImportBt->click();
    });
    EXPECT_EQ(fx.prompts->messages, Lines{});
    EXPECT_GT(previewWidth, 0);
    // The large view shows the stored .JPG name, while the copy is filed under the listed .jpg
    // name.
    EXPECT_EQ(shown.filename(), "001_" + kPlain + ".JPG");
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "D1000001" / ("002_" + kPlain + ".jpg")),
              pageBytes() + "001_" + kPlain + ".jpg");
}

TEST_F(FormOldCaseTest, AnOldCaseTheServerHasNoArchiveForSaysSoAndNumbersShowWhole) {
    // A first row whose number the old office holds no archive for, before the usual two rows.
    start("OLD0000000000077@#,2024@#,MTG@#,N@#,d@#,v\t" + oldCaseInfo());
    bool wide = false;
    click([&](TOldCaseInfoForm& d) {
        auto* lv = d.ui().OldCaseLV;
        const QFontMetrics metrics(lv->font());
        // Column 0 must be wide enough to show a 16-character number such as kOld2 whole.
        wide = lv->columnWidth(0) >= metrics.horizontalAdvance(QString::fromStdString(kOld2));
        loadRow(d, 0);
        EXPECT_EQ(items(d), Lines{});
        d.ui().ExitBt->click();
        d.ui().OldExitBt->click();
    });
    EXPECT_TRUE(wide);
    // The one message names the number that has no images.
    EXPECT_EQ(fx.prompts->messages, Lines{"簽報書編號OLD0000000000077沒有影像"});
}

}  // namespace
