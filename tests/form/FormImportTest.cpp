// The import handlers of a started control: the tree menu's "add from file" on
// a case node, the attachment group's links and list, and the add-credit
// choice, all through the form's own widgets and the prompt service.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include "BarcodeTestPages.h"
#include "FormTestSupport.h"
#include "control/store/ListFile.h"
#include "form/FormImport.h"
#include "form/FormTree.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/TreeWorkspace.h"

using namespace dokarscan;
using form::TLN_DOKARScanX;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Answer = platform::ui::PromptService::Answer;

// The one case number these tests file a page into and select; caseNode() expects it as the root's
// first child.
const std::string kCase = "A123456789012345";
// Page ids the import reads from barcodes; as the asserts below show, kPlain pages are filed under
// D1000001 and kOther pages under E1000001.
const std::string kPlain = "D1000001011112A", kOther = "E1000001011112A";

// A 1-bit page narrower than four inches with one Code 39 symbol.
imaging::Page barcodePage(const std::string& text) {
    // At 200 dots per inch the 760 by 350 pixel page is 3.8 by 1.75 inches, under the four-inch
    // width the comment above names.
    imaging::Page page(760, 350, imaging::PixelFormat::Bw1, 200, 200);
    // Draws the Code 39 modules for text onto the page, so the import can read the id back and
    // choose the document folder.
    dokarscan::test::paintSymbol(page, dokarscan::test::code39Modules(text), 40, 60, 1, 80);
    return page;
}

class FormImportTest : public ::testing::Test {
protected:
    // Both replies are set before any form is made, so each test's control starts with them: reply
    // 1 names the folders D1000001 and E1000001, and reply 3 ties kPlain and kOther to them, each
    // reply being a "0" line and then CRLF-ended "!@!" rows.
    void SetUp() override {
        fx.tableReplies[1] = fakeserver::Reply::text(
            "0\r\nMTG01!@!D1000001!@!一般文件!@!1!@!1112A!@!1!@!!@!!@!N!@!N\r\n"
            "MTG01!@!E1000001!@!其他文件!@!1!@!1112A!@!1!@!!@!!@!N!@!N\r\n");
        fx.tableReplies[3] = fakeserver::Reply::text(
            "0\r\nMTG01!@!" + kPlain + "!@!D1000001!@!1112A!@!F1!@!一般!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1\r\n" + "MTG01!@!" +
            kOther + "!@!E1000001!@!1112A!@!F2!@!其他!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1\r\n");
    }

    // Starts the control with one case holding one page of D1000001 and
    // selects that case's node.
    void start(const std::string& loanDocEnable = "N") {
        form = fx.makeForm("NSCAN");
        // Stores start's argument under 0xF1 before the control starts; the add-credit tests pass
        // "Y" and expect AddCredit1RG enabled.
        fx.put(*form, 0xF1, loanDocEnable);
        // A failed ASSERT inside showAndStart returns only from that helper; this wrapper stops
        // start too, so no test goes on with a half-started control.
        ASSERT_NO_FATAL_FAILURE(fx.showAndStart(*form));
        // As the asserts show, this files the case's one page as 001_kPlain.jpg in D1000001 with
        // the bytes ownPageBytes() gives, and returns the case folder.
        caseDir = fx.fileOnePage(*form, kCase, kPlain);
        // The case list is written before RefreshCaseList so the rebuilt tree holds this case.
        control::writeListFile(form->state().caseRoot / "CaseList.dat", {kCase});
        form->RefreshCaseList();
        selectCase();
    }
    // Selects the node and runs the tree's click handler as a user click would; the assert proves
    // the workspace took the case as current.
    void selectCase() {
        auto& ws = form->tree().ws();
        ws.tree.select(caseNode());
        form->TreeView1Click();
        ASSERT_EQ(ws.sel.FCurCaseNo, kCase);
    }
    // Returns nullptr on an empty tree so a test can assert on it instead of dereferencing
    // nothing.
    workspace::DocTreeNode* caseNode() {
        auto& root = form->tree().ws().tree.root()->children;
        return root.empty() ? nullptr : root.front().get();
    }
    Lines docCaptions() {
        Lines out;
        if (auto* c = caseNode())
            for (const auto& d : c->children) out.push_back(d->caption);
        return out;
    }
    Lines listed() const {
        Lines out;
        for (int i = 0; i < form->ui().AttListBox->count(); ++i)
            out.push_back(form->ui().AttListBox->item(i)->text().toStdString());
        return out;
    }
    Lines list(const fs::path& file) const { return control::readListFile(file); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // The menu as the tree's right-click prepares it, then its import item.
    void importThroughMenu(const fs::path& file) {
        // PopupMenu1Popup prepares the items as a right click would, and PM104 must be shown and
        // usable on a case node; the file answer is queued before the trigger so the dialog
        // returns that path.
        form->tree().PopupMenu1Popup();
        ASSERT_TRUE(form->ui().PM104->isVisible());
        ASSERT_TRUE(form->ui().PM104->isEnabled());
        fx.prompts->fileAnswers.push_back({file.string()});
        form->ui().PM104->trigger();
    }

    dokarscan::test::ShellFixture fx;
    std::unique_ptr<TLN_DOKARScanX> form;
    fs::path caseDir;
};

TEST_F(FormImportTest, MenuItemOnACaseFilesThePagesClearsTheCheckAndRebuildsTheTree) {
    start();
    // A three-page file: two pages of the listed document, one of another.
    const fs::path tif = fx.dir / "in" / "three.tif";
    fs::create_directories(tif.parent_path());
    // Appends one page per id to the same TIFF, giving kPlain, kOther, kPlain in that order.
    for (const auto& id : {kPlain, kOther, kPlain}) {
        imaging::TTiffGraphic t;
        t.Assign(barcodePage(id));
        t.AppendToFile(tif);
    }
    // A failed check result is stored first so the import has one to clear; the assert confirms
    // the Failed start.
    workspace::CheckRecord old;
    old.Reason = "舊的檢核結果";
    workspace::CheckResultFiles::AddCheckResult(caseDir, old, true);
    ASSERT_EQ(workspace::CheckResultFiles::stateOf(caseDir), workspace::CheckResultFiles::State::Failed);
    fx.prompts->messages.clear();

    importThroughMenu(tif);

    // The streamed text runs only when the expectation fails, so front() is reached only when a
    // message exists.
    EXPECT_TRUE(fx.prompts->messages.empty()) << fx.prompts->messages.front();
    // Trace: the case already held 001_kPlain.jpg, so TIFF pages 1 and 3 follow as 002 and 003 and
    // keep .tif, while page 2 starts E1000001's numbering at 001.
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"),
              (Lines{"001_" + kPlain + ".jpg", "002_" + kPlain + ".tif", "003_" + kPlain + ".tif"}));
    EXPECT_EQ(list(caseDir / "E1000001" / "Context.dat"), (Lines{"001_" + kOther + ".tif"}));
    // The new folder is appended after the existing one.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"D1000001", "E1000001"}));
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "D1000001" / ("001_" + kPlain + ".jpg")),
              dokarscan::test::ownPageBytes());
    imaging::TTiffGraphic back;
    back.LoadPageFromFile(caseDir / "E1000001" / ("001_" + kOther + ".tif"), 1);
    // The filed page is read back to check it was stored with CCITT Group 4 compression.
    EXPECT_EQ(back.Compression(), imaging::TTiffCompression::tcCcittG4);
    EXPECT_EQ(workspace::CheckResultFiles::stateOf(caseDir), workspace::CheckResultFiles::State::None);

    // The tree was rebuilt from the lists, and the end steps ran.
    ASSERT_NE(caseNode(), nullptr);
    // Four is the page start filed plus the three imported; the two children are D1000001 and
    // E1000001.
    EXPECT_EQ(caseNode()->count, 4);
    EXPECT_EQ(caseNode()->children.size(), 2u);
    // The widget tree matches: top-level item 0, its first child the case, two document items
    // under it.
    EXPECT_EQ(form->findChild<QTreeWidget*>("TreeView1")->topLevelItem(0)->child(0)->childCount(), 2);
    EXPECT_FALSE(form->ui().Panel22->isVisible());
    EXPECT_TRUE(form->ui().Panel1->isEnabled());
    EXPECT_TRUE(form->ui().Panel2->isEnabled());

    // A grey JPEG without barcodes goes to the unclassified folder as a JPEG.
    selectCase();
    // A diagonal grey ramp with no barcode: pixel (100, 50) gets level 150, and % 256 keeps each
    // level in 0 to 255.
    QImage grey(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) grey.setPixel(x, y, qRgb((x + y) % 256, (x + y) % 256, (x + y) % 256));
    const fs::path jpg = fx.dir / "in" / "grey.jpg";
    ASSERT_TRUE(grey.save(QString::fromStdString(jpg.string()), "JPEG"));
    importThroughMenu(jpg);
    const fs::path attach = caseDir / form->state().attachDir;
    // Without an id the file stays a JPEG, numbered 001 with no id in its name; the count rises
    // from 4 to 5.
    EXPECT_EQ(list(attach / "Context.dat"), (Lines{"001.jpg"}));
    EXPECT_TRUE(fs::exists(attach / "001.jpg"));
    EXPECT_EQ(caseNode()->count, 5);
}

TEST_F(FormImportTest, CancelledDialogAndOversizedFileFileNothing) {
    start();
    fx.put(*form, 0xFD, "1");  // one kilobyte
    const fs::path big = fx.dir / "big.jpg";
    // 1025 bytes is one byte over the 1024 of one kilobyte just set as the limit.
    dokarscan::test::writeFileBytes(big, std::string(1025, 'x'));
    const Lines before = list(caseDir / "D1000001" / "Context.dat");

    fx.prompts->messages.clear();
    // No file answer is queued, so the dialog returns nothing and the handler must leave without a
    // message.
    form->tree().PopupMenu1Popup();
    form->ui().PM104->trigger();  // no file chosen
    EXPECT_TRUE(fx.prompts->messages.empty());

    importThroughMenu(big);
    ASSERT_EQ(fx.prompts->messages.size(), 1u);
    EXPECT_NE(fx.prompts->messages[0].find("0.001"), std::string::npos) << fx.prompts->messages[0];
    // The refusal files nothing, and both panels are enabled again as after a success.
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), before);
    EXPECT_TRUE(form->ui().Panel1->isEnabled());
    EXPECT_TRUE(form->ui().Panel2->isEnabled());
}

TEST_F(FormImportTest, AttachmentLinksAddOpenAndRemoveThroughTheForm) {
    start();
    auto& u = form->ui();
    // With no row selected, adding is allowed and removing is not.
    EXPECT_TRUE(u.AddAttFileLB->isEnabled());
    EXPECT_FALSE(u.DelAttFileLB->isEnabled());
    const fs::path in = fx.dir / "pdfs";
    fs::create_directories(in);
    dokarscan::test::writeFileBytes(in / "報告 一.pdf", "%PDF one");
    dokarscan::test::writeFileBytes(in / "two.PDF", "%PDF two");
    // A picked file named like the case's own list; the asserts require it skipped and the case's
    // CaseDocNo.dat kept.
    dokarscan::test::writeFileBytes(in / "CaseDocNo.dat", "hostile");

    fx.prompts->fileAnswers.push_back(
        {(in / "報告 一.pdf").string(), (in / "two.PDF").string(), (in / "CaseDocNo.dat").string()});
    click(u.AddAttFileLB);
    EXPECT_EQ(listed(), (Lines{"報告 一.pdf", "two.PDF"}));
    // The stored name is the shown name percent-encoded with the space as "+"; the ASCII name
    // two.PDF is stored unchanged.
    const std::string encoded = "%E5%A0%B1%E5%91%8A+%E4%B8%80.pdf";
    EXPECT_EQ(list(caseDir / "AttContext.dat"), (Lines{encoded, "two.PDF"}));
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / encoded), "%PDF one");
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"D1000001"}));
    EXPECT_FALSE(u.Panel22->isVisible());

    // The tree's selection lists them again.
    selectCase();
    EXPECT_EQ(listed(), (Lines{"報告 一.pdf", "two.PDF"}));

    // Double-click opens the stored file through the opener.
    std::vector<fs::path> opened;
    // The opener is replaced so no outside program starts; it records the path and reports
    // success.
    form->importer().opener = [&](const fs::path& f) {
        opened.push_back(f);
        return true;
    };
    u.AttListBox->setCurrentRow(0);
    // With row 0 current the handler opens the stored file under its encoded name, not the shown
    // one.
    form->importer().AttListBoxDblClick();
    EXPECT_EQ(opened, (std::vector<fs::path>{caseDir / encoded}));

    // Removing without a selection says so; with one it asks with the count.
    u.AttListBox->clearSelection();
    // With nothing selected the handler only reports; no confirmation is asked.
    fx.prompts->messages.clear();
    form->importer().DelAttFileLBClick();
    EXPECT_EQ(fx.prompts->messages, (Lines{"請選擇要刪除的電子檔"}));
    u.AttListBox->item(0)->setSelected(true);
    EXPECT_TRUE(u.DelAttFileLB->isEnabled());
    fx.prompts->messages.clear();
    // The cancelled confirm removes nothing but still leaves its question in messages, hence the
    // question twice below.
    fx.prompts->confirmAnswers = {Answer::Cancel};
    click(u.DelAttFileLB);
    EXPECT_EQ(listed().size(), 2u);
    u.AttListBox->item(0)->setSelected(true);
    fx.prompts->confirmAnswers = {Answer::Yes};
    click(u.DelAttFileLB);
    EXPECT_EQ(fx.prompts->messages, (Lines{"是否刪除這1筆??", "是否刪除這1筆??", "刪除完成"}));
    EXPECT_EQ(listed(), (Lines{"two.PDF"}));
    EXPECT_EQ(list(caseDir / "AttContext.dat"), (Lines{"two.PDF"}));
    // The stored file is deleted with its list line, while two.PDF stays.
    EXPECT_FALSE(fs::exists(caseDir / encoded));
}

TEST_F(FormImportTest, AddCreditButtonsWriteTheCaseIndexAndTheSelectionReadsItBack) {
    start("Y");
    auto& u = form->ui();
    ASSERT_TRUE(u.AddCredit1RG->isEnabled());
    // Pairs a radio button with the one line CaseIndex.dat must hold after clicking it.
    struct Step {
        QRadioButton* button;
        std::string line;
    };
    // The order _1 then _0 makes each click change the stored answer, N then Y.
    for (const Step& step : {Step{u.AddCredit1RG_1, "N"}, Step{u.AddCredit1RG_0, "Y"}}) {
        // On the round indicator: the rest of a wide button takes no click.
        QTest::mouseClick(step.button, Qt::LeftButton, {}, QPoint(8, step.button->height() / 2));
        EXPECT_TRUE(step.button->isChecked());
        EXPECT_EQ(list(caseDir / "CaseIndex.dat"), Lines{step.line});
        // Another case's selection and back: the buttons show the stored answer.
        form->tree().ws().tree.select(form->tree().ws().tree.root());
        form->TreeView1Click();
        EXPECT_FALSE(step.button->isChecked());
        selectCase();
        EXPECT_TRUE(step.button->isChecked());
    }
}

}  // namespace

namespace {

// The tree only tells the views: each drops its own part of the last selection.
TEST_F(FormImportTest, ARebuildDropsTheListTheChoiceAndTheHelpButtonOfTheLastSelection) {
    // Three parts of the selection are set up: one attachment row selected, the credit answer Y,
    // and the case help button shown.
    start("Y");
    auto& u = form->ui();
    const fs::path pdf = fx.dir / "one.pdf";
    dokarscan::test::writeFileBytes(pdf, "%PDF one");
    fx.prompts->fileAnswers.push_back({pdf.string()});
    click(u.AddAttFileLB);
    u.AttListBox->item(0)->setSelected(true);
    QTest::mouseClick(u.AddCredit1RG_0, Qt::LeftButton, {}, QPoint(8, u.AddCredit1RG_0->height() / 2));
    form->tree().setCaseHelpVisible(true);
    ASSERT_EQ(listed(), Lines{"one.pdf"});
    ASSERT_TRUE(u.DelAttFileLB->isEnabled());
    ASSERT_TRUE(u.AddCredit1RG_0->isChecked());
    ASSERT_TRUE(u.CaseHelpBtn->isVisibleTo(form.get()));

    // Rebuilding the case list drops all three: the list empties, both links and the credit group
    // disable, the answer unchecks and the help button hides.
    form->RefreshCaseList();
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(u.AddAttFileLB->isEnabled());
    EXPECT_FALSE(u.DelAttFileLB->isEnabled());
    EXPECT_FALSE(u.AddCredit1RG->isEnabled());
    EXPECT_FALSE(u.AddCredit1RG_0->isChecked());
    EXPECT_FALSE(u.CaseHelpBtn->isVisibleTo(form.get()));

    // Picking the case again shows them as it stores them.
    selectCase();
    EXPECT_EQ(listed(), Lines{"one.pdf"});
    EXPECT_TRUE(u.AddAttFileLB->isEnabled());
    EXPECT_TRUE(u.AddCredit1RG->isEnabled());
    EXPECT_TRUE(u.AddCredit1RG_0->isChecked());
}

}  // namespace
