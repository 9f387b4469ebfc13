// The check-result dialog on the offscreen platform, fed by result files
// written as the check writes them, over synthetic 200-dpi pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "SyntheticFormPage.h"
#include "control/store/ListFile.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "platform/ui/PromptService.h"
#include "support/IniFile.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/Patience.h"
#include "testsupport/TempDir.h"
#include "ui_ErrlistForm.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/UploadDigest.h"
#include "workspace/widgets/TErrlistForm.h"

namespace dokarscan::workspace::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Marks = SyntheticFormPage::Marks;

// Qt needs one QApplication per process, so it is created only on the first call and never
// deleted, and later tests reuse it. argc and argv are static because QApplication keeps referring
// to them after its constructor returns.
void ensureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "errlist_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::string text(QLabel* l) { return l->text().toStdString(); }

// Each test gets a fresh temporary case C1. Its Upload folder holds two synthetic pages and a
// Context.dat that lists them. A test adds failure records with add() and then opens the dialog
// over them with open().
class ErrlistFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        caseDir = tmp.path() / "C1";
        upload = caseDir / "Upload";
        fs::create_directories(upload);
        // The first page carries anchor dots at (100, 100) and the second a frame whose corner is
        // at (150, 180). The related-side test relies on that offset.
        SyntheticFormPage{Marks::Dots, 100, 100, {}}.write(upload / "001_F.tif");
        SyntheticFormPage{Marks::Frame, 150, 180, {}}.write(upload / "002_R.tif");
        control::writeListFile(upload / "Context.dat", {"001_F.tif", "002_R.tif"});
    }

    // Appends one record in call order, so the first add() becomes the first row and section "1"
    // of Checkerr.ini. With no site, the record names no file, site or anchor, which gives a
    // failure without a page. Related fields are set only when relaSite is given.
    void add(const std::string& reason, bool ignorable, const std::string& site = "", const std::string& relaSite = "",
             const std::string& relaAnchor = "") {
        CheckRecord r;
        r.Reason = reason;
        // Ingnore carries whether the failure may be ignored; the field name is used as it stands.
        r.Ingnore = ignorable;
        if (!site.empty()) {
            r.FileName = (upload / "001_F.tif").string();
            r.Site = site;
            r.Anchor = "ANCHOR";
        }
        if (!relaSite.empty()) {
            r.RelaFileName = (upload / "002_R.tif").string();
            r.RelaSite = relaSite;
            r.RelaAnchor = relaAnchor;
        }
        CheckResultFiles::AddCheckResult(caseDir, r, true);
    }

    // Opens the dialog as the check-help button does, shown and laid out.
    void open() {
        // Records the upload folder's state before the dialog opens. The sending test relies on
        // this: a later change to a page makes "send now" refuse.
        UploadDigest::Record(caseDir);
        form = std::make_unique<TErrlistForm>(prompts);
        form->setLog([this](const std::string& line) { logLines.push_back(line); });
        // A fixed size gives the viewers a definite width and height. The framing tests feed that
        // width and height into MeasureFieldZoom.
        form->resize(841, 636);
        form->setCheckDir(upload.string() + "/");
        // Filling and then selecting the first row shows the first failure as soon as the dialog
        // opens. That is why FCurSection reads "1" right after open().
        form->FillErrorListForm();
        form->SelectFirstRow();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), dokarscan::test::kPatienceMs));
        // Called directly so the test does not wait for the timer.
        form->Timer1Timer();  // as Timer1 would, 500 ms later
    }

    // Column 0 of each top-level row, which holds the record's reason.
    Lines rows() const {
        Lines out;
        for (int i = 0; i < form->ui().ErrListLV->topLevelItemCount(); ++i)
            out.push_back(form->ui().ErrListLV->topLevelItem(i)->text(0).toStdString());
        return out;
    }

    std::string readAll(const char* name) const {
        return fs::exists(upload / name) ? dokarscan::test::readFileBytes(upload / name) : "<none>";
    }

    dokarscan::test::TempDir tmp;
    fs::path caseDir, upload;
    // Records each message the dialog shows, so tests can compare them instead of clicking through
    // prompts.
    platform::ui::ScriptedPromptService prompts;
    std::unique_ptr<TErrlistForm> form;
    // Receives every line the dialog logs; only a send adds one here.
    Lines logLines;
};

TEST_F(ErrlistFormTest, ForcingIgnoresWhatMayBeIgnoredFromTheLastRowUp) {
    const struct {
        const char* name;
        std::vector<bool> ignorable;
        Lines left;
        std::string memo;
        int messages;
        bool sendable;
    } cases[] = {
        {"three that may be ignored", {true, true, true}, {}, "third\r\nsecond\r\nfirst\r\n", 0, true},
        {"one that may not", {true, false, true}, {"second"}, "third\r\nfirst\r\n", 1, false},
    };
    // Both cases share one fixture, so the files the previous case wrote are removed before the
    // same three records are added again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(upload / "Checkerr.ini");
        fs::remove(upload / "RemoveMemo.dat");
        fs::remove(upload / "OMRCheckOk.dat");
        prompts.messages.clear();
        add("first", c.ignorable[0]);
        add("second", c.ignorable[1]);
        add("third", c.ignorable[2]);
        open();
        EXPECT_EQ(form->windowTitle().toStdString(), "檢核失敗原因畫面");
        EXPECT_EQ(rows(), (Lines{"first", "second", "third"}));
        // Sending stays disabled while any failure is listed.
        EXPECT_FALSE(form->ui().ImmediateBt->isEnabled());

        form->ui().EnforceBt->click();

        // Forcing walks from the last row up. In the second case it ignores "third", leaves
        // "second", which may not be ignored, and ignores "first". The memo therefore reads third,
        // then first, and the refusal message appears once.
        EXPECT_EQ(rows(), c.left);
        EXPECT_EQ(readAll("RemoveMemo.dat"), c.memo);
        EXPECT_EQ(prompts.messages, Lines(c.messages, "有不可忽略項目無法強迫送件"));
        EXPECT_EQ(form->ui().ImmediateBt->isEnabled(), c.sendable);
        EXPECT_EQ(readAll("OMRCheckOk.dat"), c.sendable ? "Y\r\n" : "<none>");
        EXPECT_TRUE(form->isVisible());
        // What stays open is what the file still lists.
        support::IniFile ini(upload / "Checkerr.ini");
        // Section "2" is the second record added. Its Del key is "1" once the record is ignored
        // and "0" while it stays listed.
        EXPECT_EQ(ini.readString("2", "Del", ""), c.ignorable[1] ? "1" : "0");
    }
}

// The second record carries two regions joined by "@". The third may not be ignored, which is what
// Ctrl+D is tried on.
TEST_F(ErrlistFormTest, IgnoringARowShowsTheNextAndCtrlDActsOnlyInTheDialogsWindow) {
    add("first", true, "1,1,2,2");
    add("second", true, "1,1,2,2@3,1,4,2");
    add("third", false, "1,1,2,2");
    open();
    EXPECT_EQ(form->FCurSection(), "1");
    EXPECT_TRUE(form->ui().DeleteBt->isEnabled());

    // Ignoring the second row: the third is selected and shown.
    form->ui().ErrListLV->setCurrentItem(form->ui().ErrListLV->topLevelItem(1));
    form->ErrListLVClick();
    // Label3 shows the current region over the record's region count, here the first of two.
    EXPECT_EQ(text(form->ui().Label3), "1/2");
    form->ui().DeleteBt->click();
    EXPECT_EQ(rows(), (Lines{"first", "third"}));
    // The selection moves to the row that took the removed one's place. The section stays the
    // record's own number, "3", and does not become its new row position.
    EXPECT_EQ(form->FCurSection(), "3");
    // The button follows the selected record's flag, and "third" may not be ignored.
    EXPECT_FALSE(form->ui().DeleteBt->isEnabled());
    EXPECT_EQ(readAll("RemoveMemo.dat"), "second\r\n");

    // Ctrl+D on a failure that may not be ignored does nothing.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), dokarscan::test::kPatienceMs));
    // The current row is "third", which may not be ignored, so the list must stay the same.
    QTest::keyClick(form->ui().ErrListLV, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(rows(), (Lines{"first", "third"}));

    // On one that may, it acts only while the dialog's window is the active one.
    form->ui().ErrListLV->setCurrentItem(form->ui().ErrListLV->topLevelItem(0));
    form->ErrListLVClick();
    ASSERT_TRUE(form->ui().DeleteBt->isEnabled());
    // A second top-level window takes activation, so the Ctrl+D sent to it must not reach the
    // dialog.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, dokarscan::test::kPatienceMs));
    QTest::keyClick(&other, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(rows(), (Lines{"first", "third"}));

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), dokarscan::test::kPatienceMs));
    // With the dialog active again and "first" selected, Ctrl+D ignores it and appends it to the
    // memo.
    QTest::keyClick(form->ui().ErrListLV, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(rows(), (Lines{"third"}));
    EXPECT_EQ(readAll("RemoveMemo.dat"), "second\r\nfirst\r\n");
}

TEST_F(ErrlistFormTest, RegionsAreSteppedThroughWithTheirCounterAndEachIsFramed) {
    std::string sites, many;
    // Gives "1,1,2,2@3,1,4,2@5,1,6,2", three regions stepped along the x axis.
    for (int i = 0; i < 3; ++i)
        sites += std::string(i ? "@" : "") + std::to_string(1 + 2 * i) + ",1," + std::to_string(2 + 2 * i) + ",2";
    // Gives 31 regions whose y runs over i % 25. The 31st (i = 30) is therefore "1,5,2,6", the
    // region measured below.
    for (int i = 0; i < 31; ++i)
        many += std::string(i ? "@" : "") + "1," + std::to_string(i % 25) + ",2," + std::to_string(i % 25 + 1);
    add("three regions", true, sites);
    add("rule ten", false);
    add("thirty-one regions", true, many);
    open();
    auto& u = form->ui();
    EXPECT_EQ(text(u.Label3), "1/3");
    EXPECT_TRUE(u.SiteNextBt->isEnabled());
    EXPECT_FALSE(u.SitePreBt->isEnabled());
    // With no related site, the related side's panel stays hidden.
    EXPECT_FALSE(u.Panel6->isVisible());
    ASSERT_TRUE(u.ImageScrollBox1->FieldFrame().has_value());
    u.SiteNextBt->click();
    u.SiteNextBt->click();
    EXPECT_EQ(text(u.Label3), "3/3");
    EXPECT_FALSE(u.SiteNextBt->isEnabled());
    EXPECT_TRUE(u.SitePreBt->isEnabled());

    // A failure without page: both viewers empty, related side hidden, no
    // region counted on either side.
    u.ErrListLV->setCurrentItem(u.ErrListLV->topLevelItem(1));
    // The second record was added with no site.
    form->ErrListLVClick();
    EXPECT_TRUE(u.ImageScrollBox1->Document().Empty());
    EXPECT_TRUE(u.ImageScrollBox2->Document().Empty());
    EXPECT_FALSE(u.Panel6->isVisible());
    EXPECT_EQ(text(u.Label3), "0/0");
    EXPECT_EQ(text(u.Label4), "0/0");
    EXPECT_FALSE(u.SiteNextBt->isEnabled());

    // The 31st region is framed like the first.
    u.ErrListLV->setCurrentItem(u.ErrListLV->topLevelItem(2));
    form->ErrListLVClick();
    // Thirty steps from region 1 reach region 31.
    for (int i = 0; i < 30; ++i) u.SiteNextBt->click();
    EXPECT_EQ(text(u.Label3), "31/31");
    // Only the frame's height is compared with the measured one, and its top must lie below the
    // viewer's top edge.
    const auto field = imaging::MeasureFieldZoom("1,5,2,6", imaging::MarkPoint{}, 200, 200, u.ImageScrollBox1->width(),
                                                 u.ImageScrollBox1->height());
    ASSERT_TRUE(u.ImageScrollBox1->FieldFrame().has_value());
    EXPECT_EQ(u.ImageScrollBox1->FieldFrame()->height(), field.frameHeight);
    EXPECT_GT(u.ImageScrollBox1->FieldFrame()->top(), 0);
}

// The related record has two regions on the second page with anchor "FRAME". Its own counter is
// Label4.
TEST_F(ErrlistFormTest, TheRelatedSideIsFramedFromTheRelatedFormsOwnMarks) {
    add("related", true, "1,1,2,2", "1,1,2,2@3,1,4,2", "FRAME");
    open();
    auto& u = form->ui();
    EXPECT_TRUE(u.Panel6->isVisible());
    EXPECT_EQ(text(u.Label4), "1/2");
    EXPECT_TRUE(u.RelaNextBt->isEnabled());
    ASSERT_FALSE(u.ImageScrollBox2->Document().Empty());
    ASSERT_TRUE(u.ImageScrollBox2->FieldFrame().has_value());
    // The frame's corner at (150, 180) is the origin, not the page's corner.
    const auto z = imaging::MeasureFieldZoom("1,1,2,2", imaging::MarkPoint{150, 180}, 200, 200,
                                             u.ImageScrollBox2->width(), u.ImageScrollBox2->height());
    // The expected frame is the measured field in view coordinates, shifted by the scroll offsets.
    EXPECT_EQ(*u.ImageScrollBox2->FieldFrame(),
              QRect(z.frameLeft + z.scrollX, z.frameTop + z.scrollY, z.frameWidth, z.frameHeight));
    u.RelaNextBt->click();
    EXPECT_EQ(text(u.Label4), "2/2");
    EXPECT_TRUE(u.RelaPreBt->isEnabled());
}

TEST_F(ErrlistFormTest, SendingIsOfferedOnceEmptiedAndRefusedWhenTheFolderChangedSinceTheCheck) {
    add("only", true, "1,1,2,2");
    // Ignoring the only record empties the list. That enables sending and writes OMRCheckOk.dat.
    open();
    form->ui().DeleteBt->click();
    ASSERT_TRUE(form->ui().ImmediateBt->isEnabled());
    EXPECT_EQ(readAll("OMRCheckOk.dat"), "Y\r\n");

    // A page rewritten after the check: the folder is not what was checked.
    const fs::path page = upload / "002_R.tif";
    std::string checked;
    {
        std::ifstream in(page, std::ios::binary);
        checked.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The same page layout with one block added, so the folder no longer matches what open()
    // recorded.
    SyntheticFormPage{Marks::Dots, 100, 100, {{1, 1, 50}}}.write(page);
    form->ui().ImmediateBt->click();
    EXPECT_EQ(prompts.messages, Lines{"上傳資料夾在檢核後已變動,請重新傳送以再次檢核"});
    EXPECT_TRUE(form->isVisible());
    // A refused send logs nothing.
    EXPECT_TRUE(logLines.empty());

    // As checked (the same bytes: a page written anew carries the time it was written), it
    // closes for sending and logs it.
    std::ofstream(page, std::ios::binary | std::ios::trunc) << checked;
    // The restored bytes match the record taken in open(), so the send goes through.
    form->ui().ImmediateBt->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_EQ(logLines.size(), 1u);
    // Only the logged line's ending is checked, since what precedes it is not fixed here.
    EXPECT_EQ(logLines[0].substr(logLines[0].size() - std::string("  立即送件").size()), "  立即送件");

    // "離開" closes without sending.
    open();
    // open() records the folder again and replaces the dialog, so this exit is tested on a fresh
    // dialog.
    form->ui().ExitBt->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace dokarscan::workspace::test
