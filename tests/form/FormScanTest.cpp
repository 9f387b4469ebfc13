/*
 * Tests for the scan control: each test starts from a control in mode NSCAN that is ready to scan,
 * with a virtual scanner reading a private copy of the fixture batch folder. Tests shape the
 * scanner by writing a faults.txt script into that copy, or by removing pages from it. They then
 * drive the control through its buttons, tree menu, keys or start-up probe, and check the filed
 * .tif pages, the tree captions, the viewers, the log and the scripted prompts. The scanner from
 * GetScanner is a single object that outlives each control, so every test unloads its source
 * manager at both ends and restores the process-wide LocalSettings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>

#include "control/startup/ServerStartupServices.h"
#include "form/FormScan.h"
#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "platform/twain/TScanner.h"
#include "platform/twain/qt/QtSourceUi.h"
#include "platform/twain/qt/SourceDialog.h"
#include "platform/twain/qt/SourceProgress.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "support/TextCodec.h"
#include "testsupport/QtApplication.h"
#include "testsupport/TempDir.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::form::test {
namespace {

using control::BuildFormDocLists;
using control::ControlState;
using control::ServerStartupServices;
using control::ServerTable;

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using dokarscan::test::ensureApplication;

// A started control in mode "NSCAN" whose scanner plays the fixture batch.
class FormScanTest : public ::testing::Test {
protected:
    // The batch is copied into the temp folder because tests delete pages from it and write
    // faults.txt beside them, which must not touch the shared fixture data.
    void SetUp() override {
        ensureApplication();
        // setCurrent replaces the settings for the whole process, so the earlier ones are kept
        // here and put back in TearDown.
        saved_ = support::LocalSettings::current();
        batch = tmp.path() / "batch";
        fs::create_directories(batch);
        for (const auto& e : fs::directory_iterator(dokarscan::test::testDataPath("scanning/batch")))
            fs::copy_file(e.path(), batch / e.path().filename());
        support::LocalSettings ls;
        ls.dataRoot = tmp.path() / "data";
        ls.scanner = "virtual:" + batch.string();
        support::LocalSettings::setCurrent(ls);
        // The scanner outlives every control, so its source manager is unloaded before the new
        // control is made. Unloading it again in TearDown keeps one test's source from carrying
        // into the next.
        platform::twain::GetScanner().UnloadSourceManager();
        TLN_DOKARScanX::setTiming({0, 1});
        form = std::make_unique<TLN_DOKARScanX>(prompts);
        form->Initialize();
        // The control's own timer is stopped so that the test alone decides when the control acts.
        form->Timer1->stop();
        ControlState& s = form->state();
        s.props.mode = "NSCAN";
        s.props.modeName = "新案掃描";
        // Scanned pages are filed under caseRoot as case/document/NNN_formId.tif, and every file
        // check in these tests starts from here.
        s.caseRoot = ls.dataRoot / "Scantemp" / "W1" / "U1" / "NSCAN";
        fs::create_directories(s.caseRoot);
        s.attachDir = "S_Attach";
        s.logFile = tmp.path() / "DOKARCheck.log";
        s.scanner.blankSize = 1500;
        s.scanner.scanShowMode = 0;
        // Builds one row of the form table, with its 13 fields joined by "!@!" in the order of the
        // header below. The document number is the id's first eight characters, so
        // "C0000001020001A" gives document C0000001, the folder the scan test looks in.
        auto form = [](const std::string& id, const std::string& division) {
            return "W1!@!" + id + "!@!" + id.substr(0, 8) + "!@!0001A!@!F!@!Form!@!" + division +
                   "!@!!@!1!@!!@!!@!Y!@!1";
        };
        // Six forms belong to division NSCAN; the G form has an empty division and is listed as
        // the guide form further down.
        s.tables.formInf = ServerTable(
            Lines{"T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION,T1.ANCHOR,"
                  "T1.MAX_PAGE,T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.IS_PRINT,T2.DOC_TYPE",
                  form("A0000001010001A", "NSCAN"), form("B0000001010001A", "NSCAN"), form("C0000001010001A", "NSCAN"),
                  form("C0000001020001A", "NSCAN"), form("D0000001010001A", "NSCAN"), form("E0000001010001A", "NSCAN"),
                  form("G0000001010001A", "")});
        // The derived form and document lists are built from formInf, so this call must come after
        // the table is filled.
        BuildFormDocLists(s.tables);
        s.params.divPageFormIdList = {"A0000001010001A"};
        s.params.guideFormIdList = {"G0000001010001A"};
        s.params.noSaveFormIdList = {"NOSAVE01"};
        // Scanning is refused while this flag is false, as
        // ScanRefusedBeforeTheStartUpAndAddScanNeedsACase checks.
        s.infoLoaded = true;
    }
    // The control is destroyed before the source manager is unloaded, and the saved settings are
    // restored last.
    void TearDown() override {
        form.reset();
        platform::twain::GetScanner().UnloadSourceManager();
        support::LocalSettings::setCurrent(saved_);
    }

    // Looks up the viewer named ISB<n> and returns its file name, which is empty when the viewer
    // shows nothing. The result is used without a check, so n must name a viewer that exists.
    QString viewerFile(int n) const {
        const auto* v = form->findChild<imaging::TImageScrollBox*>(QString("ISB%1").arg(n));
        return QString::fromStdString(v->FileName().string());
    }

    dokarscan::test::TempDir tmp;
    fs::path batch;
    // Collects every message the control raises instead of showing it, so tests can compare the
    // messages with expected lines or require none.
    std::shared_ptr<platform::ui::ScriptedPromptService> prompts =
        std::make_shared<platform::ui::ScriptedPromptService>();
    std::unique_ptr<TLN_DOKARScanX> form;

private:
    support::LocalSettings saved_;
};

TEST_F(FormScanTest, ScanButtonFilesTheBatchAndRebuildsTheTree) {
    bool timerRanDuringScan = false;
    // A zero-delay single shot runs only when the event loop turns. It can record true only if the
    // loop turned while the scanner was acquiring.
    QTimer::singleShot(0, [&] { timerRanDuringScan = platform::twain::GetScanner().IsAcquiring(); });
    // What ISB1 showed: each scanned page, an empty view at every clearing.
    std::vector<QString> shown;
    // Records every file ISB1 is given; when a view is cleared, its file name is empty.
    form->ui().ISB1->OnNewGraphic = [&](imaging::TImageScrollBox& v) {
        shown.push_back(QString::fromStdString(v.FileName().string()));
    };
    form->ui().NewScanBtn->click();
    // The streamed front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(prompts->messages.empty()) << prompts->messages.front();
    EXPECT_TRUE(timerRanDuringScan) << "the host's timers run while the batch is scanned";
    const fs::path root = form->state().caseRoot;
    EXPECT_TRUE(fs::exists(root / "2026121200000001" / "C0000001" / "002_C0000001020001A.tif"));
    QTreeWidgetItem* treeRoot = form->ui().TreeView1->topLevelItem(0);
    ASSERT_NE(treeRoot, nullptr);
    ASSERT_EQ(treeRoot->childCount(), 2);
    // The caption is the case name, a dash and the page count, so the unnumbered case has three
    // pages.
    EXPECT_EQ(treeRoot->child(1)->text(0).toStdString(), "未配號0001-3頁");
    EXPECT_TRUE(form->ui().Panel1->isEnabled());
    EXPECT_TRUE(form->ui().Panel2->isEnabled());
    // The second case's three pages were shown one after the other, each
    // replacing the last; the tree's rebuild at the end cleared the viewers.
    std::vector<QString> pages;
    // Views that were cleared are dropped, so only the pages that were shown remain, in the order
    // shown.
    for (const QString& f : shown)
        if (!f.isEmpty()) pages.push_back(f);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_TRUE(pages[pages.size() - 3].endsWith("未配號0001/A0000001/001_A0000001010001A.tif"));
    EXPECT_TRUE(pages[pages.size() - 2].endsWith("001_E0000001010001A.tif"));
    EXPECT_TRUE(pages.back().endsWith("001_D0000001010001A.tif"));
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(viewerFile(n).isEmpty()) << n;
    std::ifstream log(form->state().logFile);
    // The log is written in CP950 and is decoded before the start and end markers are searched
    // for.
    const std::string all = support::TextCodec("CP950").decode(std::string(std::istreambuf_iterator<char>(log), {}));
    const auto start = all.find("掃瞄開始"), end = all.find("掃瞄結束");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(start, end);
}

// A case scanned again replaces its local copy: while the batch runs, each
// case stands once under the root after every page filed, not beside the node
// of its old copy.
TEST_F(FormScanTest, ACaseScannedAgainStandsOnceInTheTreeWhileTheBatchRuns) {
    // Case numbers under the root that more than one node carries.
    auto repeatedCases = [&] {
        // A node's case number is its caption up to the first '-': "2026121200000001-6頁" gives
        // "2026121200000001". The result joins the repeated numbers with commas and is empty when
        // none repeat.
        QStringList seen, repeated;
        QTreeWidgetItem* treeRoot = form->ui().TreeView1->topLevelItem(0);
        for (int i = 0; treeRoot && i < treeRoot->childCount(); ++i) {
            const QString caseNo = treeRoot->child(i)->text(0).section('-', 0, 0);
            if (seen.contains(caseNo)) repeated << caseNo;
            seen << caseNo;
        }
        return repeated.join(',').toStdString();
    };
    // The second run scans the same batch again, so every case it files already has a local copy
    // from the first run.
    for (const char* run : {"first", "second"}) {
        int pagesShown = 0;
        std::vector<std::string> repeats;
        // The tree is checked at every page shown during the batch, and cleared views are skipped,
        // so a duplicate that exists only mid-batch is also caught.
        form->ui().ISB1->OnNewGraphic = [&](imaging::TImageScrollBox& v) {
            if (v.FileName().empty()) return;
            ++pagesShown;
            if (std::string r = repeatedCases(); !r.empty()) repeats.push_back(r);
        };
        form->ui().NewScanBtn->click();
        EXPECT_TRUE(prompts->messages.empty()) << run << ": " << prompts->messages.front();
        EXPECT_GE(pagesShown, 3) << run;
        EXPECT_EQ(repeats, std::vector<std::string>{}) << run << " scan";
        EXPECT_EQ(repeatedCases(), "") << run << " scan, after the batch";
    }
    QTreeWidgetItem* treeRoot = form->ui().TreeView1->topLevelItem(0);
    ASSERT_NE(treeRoot, nullptr);
    QStringList captions;
    for (int i = 0; i < treeRoot->childCount(); ++i) captions << treeRoot->child(i)->text(0);
    EXPECT_TRUE(captions.contains("2026121200000001-6頁")) << captions.join(',').toStdString();
}

// A scan started with the mouse gives the keys back to the tree, as the busy
// panel does, not to the tool button next to the disabled scan button.
TEST_F(FormScanTest, AfterAScanStartedWithTheMouseTheKeysGoToTheTree) {
    // The window must be active for the mouse click to reach the button and for the later focus
    // check to mean anything.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), dokarscan::test::kPatienceMs));
    QTest::mouseClick(form->ui().NewScanBtn, Qt::LeftButton);
    EXPECT_TRUE(prompts->messages.empty()) << prompts->messages.front();
    // The window's focus (its keys once it is active again) is the tree's.
    EXPECT_EQ(form->focusWidget(), form->ui().TreeView1)
        << (form->focusWidget() ? form->focusWidget()->objectName().toStdString() : "none");
}

// A first full scan fills the tree. Then only p05.png is left in the batch, so the menu scan adds
// exactly one page.
TEST_F(FormScanTest, TreeMenuScanOnACaseAddsPagesToIt) {
    form->ui().NewScanBtn->click();
    // Only the income form's page is left in the scanner.
    for (const auto& e : fs::directory_iterator(batch))
        if (e.path().filename() != "p05.png") fs::remove(e.path());
    form->tree().selectFirstCase();
    // PM103 works on the selected case, so the selection must be on the expected case before it is
    // called.
    ASSERT_EQ(form->tree().ws().sel.FCurCaseNo, "2026121200000001");
    form->scan().PM103Click();
    EXPECT_TRUE(prompts->messages.empty());
    const fs::path doc = form->state().caseRoot / "2026121200000001" / "C0000001";
    // Filed as the third page; the tree's rebuild then groups the document's pages by form.
    EXPECT_EQ(form->tree().ws().store.readList(doc / "Context.dat"),
              (Lines{"001_C0000001010001A.tif", "002_C0000001010001A.tif", "003_C0000001020001A.tif"}));
    EXPECT_EQ(form->tree().ws().sel.FCurDocDir, "C0000001") << "the document of the first page is selected";
    EXPECT_EQ(form->scan().scanState().kind, workspace::ScanKind::NewCase)
        << "the selection after the run ends its kind";
}

// The kind is forced to AddPages to show that a tree click from the operator resets it to NewCase.
TEST_F(FormScanTest, AnOperatorsTreeClickEndsTheRunKind) {
    form->ui().NewScanBtn->click();
    form->tree().selectFirstCase();
    form->scan().scanState().kind = workspace::ScanKind::AddPages;
    form->TreeView1Click();
    EXPECT_EQ(form->scan().scanState().kind, workspace::ScanKind::NewCase);
}

// Scanning is refused before the start-up has loaded its information, and an added scan is refused
// while no case is selected; each gives a single prompt.
TEST_F(FormScanTest, ScanRefusedBeforeTheStartUpAndAddScanNeedsACase) {
    form->state().infoLoaded = false;
    form->ui().NewScanBtn->click();
    EXPECT_EQ(prompts->messages, Lines{"資訊尚未下載完成,請稍候或重新進入"});
    form->state().infoLoaded = true;
    prompts->messages.clear();
    form->scan().AddScanBtnClick();
    EXPECT_EQ(prompts->messages, Lines{"請先選擇案件"});
}

// Each script is written to faults.txt before the probe runs. The callback records every state the
// duplex box is set to: it must be disabled first, and end enabled only for a source that reports
// duplex 1.
TEST_F(FormScanTest, DuplexProbeEnablesTheBoxOnlyForADuplexSource) {
    for (auto [script, enabled] : std::vector<std::pair<std::string, bool>>{
             {"duplex 1\n", true}, {"duplex 0\n", false}, {"duplex 2\nopen refused\n", false}}) {
        std::ofstream(batch / "faults.txt") << script;
        std::vector<bool> box;
        // WithDuplexProbe wraps the start-up services so that the probe's outcome reaches this
        // control's prompts and the box callback.
        auto services = WithDuplexProbe(std::make_unique<ServerStartupServices>(), *form, form->prompts(),
                                        [&](bool on) { box.push_back(on); });
        services->detectDuplexSupport(form->state());
        ASSERT_FALSE(box.empty());
        EXPECT_FALSE(box.front()) << "disabled first";
        EXPECT_EQ(box.back(), enabled) << script;
        // The probe must leave the source closed whatever the script says.
        EXPECT_FALSE(platform::twain::GetScanner().IsSourceOpen());
    }
    EXPECT_TRUE(prompts->messages.empty());
}

// The start-up's probe shows the scanner's refusal in this form's box, before
// any scan command has run.
TEST_F(FormScanTest, TheStartUpProbeShowsARefusedDuplexRead) {
    // The scanner's message handler is emptied first, so the expected message can only reach the
    // prompts through what the probe sets up.
    platform::twain::GetScanner().SetMessageHandler({});
    std::ofstream(batch / "faults.txt") << "duplex 2\nrefuse CAP_DUPLEX\n";
    auto services = WithDuplexProbe(std::make_unique<ServerStartupServices>(), *form, form->prompts(), [](bool) {});
    services->detectDuplexSupport(form->state());
    EXPECT_EQ(prompts->messages, Lines{"Failed to get DuplexCap dimension."});
}

// The scanner outlives the controls: a released control's prompts are never
// called again, and the next control's probe speaks through its own.
TEST_F(FormScanTest, AReleasedControlLeavesNoHandlerInTheScanner) {
    std::ofstream(batch / "faults.txt") << "duplex 2\nrefuse CAP_DUPLEX\n";
    auto firstPrompts = std::make_shared<platform::ui::ScriptedPromptService>();
    // A second control with prompts of its own; its probe under the refusing script raises exactly
    // one message.
    auto first = std::make_unique<TLN_DOKARScanX>(firstPrompts);
    first->Timer1->stop();
    WithDuplexProbe(std::make_unique<ServerStartupServices>(), *first, first->prompts(), [](bool) {
    })->detectDuplexSupport(first->state());
    ASSERT_EQ(firstPrompts->messages.size(), 1u);
    first.reset();

    platform::twain::TScanner& scanner = platform::twain::GetScanner();
    // Reading duplex straight from the scanner with the refusal still scripted gives 0, and it
    // must not call the destroyed control's prompts.
    scanner.OpenSource();
    EXPECT_EQ(scanner.GetDuplex(), 0);
    scanner.CloseSource();
    EXPECT_EQ(firstPrompts->messages.size(), 1u) << "the released control was called";

    // A later probe on the surviving control reports through that control's prompts, and the first
    // control's count stays at 1.
    WithDuplexProbe(std::make_unique<ServerStartupServices>(), *form, form->prompts(), [](bool) {
    })->detectDuplexSupport(form->state());
    EXPECT_EQ(prompts->messages, Lines{"Failed to get DuplexCap dimension."});
    EXPECT_EQ(firstPrompts->messages.size(), 1u);
}

// Calls `act` once with the first visible top-level widget of type T for which
// `ready` holds, looking every 10 ms while the form's loops run.
template <class T>
void whenShown(std::function<bool(T*)> ready, std::function<void(T*)> act) {
    // The timer is allocated on the heap because it must outlive the caller while the form's loops
    // run. It is stopped before act runs, so act runs at most once, and deleteLater frees the
    // timer after the slot returns.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = dynamic_cast<T*>(w);
            if (!t || !t->isVisible() || !ready(t)) continue;
            timer->stop();
            timer->deleteLater();
            act(t);
            return;
        }
    });
    timer->start();
}

// Counts .tif files at any depth below root. The recursive iterator throws if root does not exist,
// so callers pass an existing folder.
std::size_t pageFilesUnder(const fs::path& root) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".tif") ++n;
    return n;
}

// The source's own dialog, asked by the box 掃瞄對話窗: Cancel (or closing it)
// files nothing and raises nothing; 掃瞄 scans with what was set in it.
TEST_F(FormScanTest, SourceDialogFromTheBoxCancelsOrShapesTheBatch) {
    using platform::twain::SourceDialog;
    // Ticking CB1 makes a scan open the source's own dialog before any page is delivered.
    form->ui().CB1->click();
    ASSERT_TRUE(form->ui().CB1->isChecked());
    struct Case {
        const char* what;
        int pages;  // set in the dialog, 0 for none
        bool accept;
        bool close;
        bool filesSome;
    };
    // One case edits the page count and then cancels, showing that an edit made in a cancelled
    // dialog files nothing.
    const Case kCases[] = {{"cancel", 0, false, false, false},
                           {"closed", 0, false, true, false},
                           {"cancel after an edit", 1, false, false, false},
                           {"one page", 1, true, false, true}};
    for (const Case& c : kCases) {
        bool shown = false;
        whenShown<SourceDialog>([](SourceDialog*) { return true; },
                                [&](SourceDialog* d) {
                                    shown = true;
                                    EXPECT_TRUE(d->windowTitle().contains("Virtual Scanner"));
                                    // The dialog's page count is set through its spin box named
                                    // "pages"; 0 leaves it as it is.
                                    if (c.pages) d->findChild<QSpinBox*>("pages")->setValue(c.pages);
                                    if (c.close)
                                        d->close();
                                    else if (c.accept)
                                        d->accept();
                                    else
                                        d->reject();
                                });
        form->ui().NewScanBtn->click();
        EXPECT_TRUE(shown) << c.what;
        EXPECT_TRUE(prompts->messages.empty()) << c.what;
        // Only an accepted dialog set to one page files exactly one page; every other case leaves
        // the case folder empty.
        EXPECT_EQ(pageFilesUnder(form->state().caseRoot), c.filesSome ? 1u : 0u) << c.what;
        EXPECT_FALSE(platform::twain::GetScanner().IsAcquiring());
        EXPECT_TRUE(form->ui().Panel1->isEnabled());
    }
}

// A batch is stopped by the source's indicator (Cancel, Escape), by Escape on
// the window, or by releasing the control: the pages already delivered stay
// filed, and no busy panel covers the page meanwhile.
TEST_F(FormScanTest, StoppingABatchKeepsThePagesDelivered) {
    using platform::twain::SourceProgress;
    // The script is written once, before the loop, so it applies to the scanner in every case.
    std::ofstream(batch / "faults.txt") << "pace 30\n";
    enum class How { Cancel, EscapeInIndicator, EscapeInWindow, Release };
    struct Case {
        const char* what;
        How how;
    };
    const Case kCases[] = {{"Cancel", How::Cancel},
                           {"Escape in the indicator", How::EscapeInIndicator},
                           {"Escape in the window", How::EscapeInWindow},
                           {"release", How::Release}};
    form->show();
    // The QPointer becomes null if the form is deleted during the release case. The final check
    // then gives up the unique_ptr's ownership, so the form is not deleted twice.
    QPointer<TLN_DOKARScanX> alive(form.get());
    for (const Case& c : kCases) {
        // The case root is emptied before each case, so the count of filed pages is for this case
        // alone.
        fs::remove_all(form->state().caseRoot);
        fs::create_directories(form->state().caseRoot);
        std::unique_ptr<TLN_DOKARScanX> released;
        bool busyShown = false;
        // The stop is sent once the indicator's text contains "2". Each case then expects exactly
        // two pages to be filed.
        whenShown<SourceProgress>([](SourceProgress* p) { return p->text().contains("2"); },
                                  [&](SourceProgress* p) {
                                      busyShown = form->ui().Panel22->isVisible();
                                      switch (c.how) {
                                          case How::Cancel:
                                              p->findChild<QPushButton*>("CancelButton")->click();
                                              break;
                                          case How::EscapeInIndicator:
                                              QTest::keyClick(p, Qt::Key_Escape);
                                              break;
                                          case How::EscapeInWindow:
                                              QTest::keyClick(form.get(), Qt::Key_Escape);
                                              break;
                                          case How::Release:
                                              form->release();
                                              break;
                                      }
                                  });
        // The raw pointer is taken before the click and used for the checks that follow, including
        // in the release case.
        TLN_DOKARScanX* f = form.get();
        f->ui().NewScanBtn->click();
        EXPECT_FALSE(busyShown) << c.what;
        EXPECT_FALSE(platform::twain::GetScanner().IsAcquiring());
        // No visible progress indicator may remain once the batch has stopped.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(dynamic_cast<SourceProgress*>(w) && w->isVisible()) << "the indicator goes with the batch";
        EXPECT_EQ(pageFilesUnder(f->state().caseRoot), 2u) << c.what;
        EXPECT_TRUE(prompts->messages.empty()) << c.what;
    }
    // A released form may already be gone (deleted once its handlers ended).
    if (!alive) (void)form.release();
}

}  // namespace
}  // namespace dokarscan::form::test
