/*
 * Provides a gtest fixture that builds the main form against a temporary case store with one case,
 * C1. It points the local settings at a temporary folder, fills the server tables with one
 * document and its two forms, and restores the settings afterwards. Tests add documents of real
 * 1-bit TIFF pages with makeDoc(). Each page carries a bar whose height gives its position, so
 * barOf() can tell afterwards which page a file holds. show() must be called before clickNode(),
 * because the tree is filled by RefreshCaseList().
 */
#pragma once

// A form over a case store of real TIFF pages, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include "control/store/ListFile.h"
#include "form/FormPages.h"
#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "imaging/TTiffGraphic.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "testsupport/ControlStateSetup.h"
#include "testsupport/QtApplication.h"
#include "testsupport/TempDir.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Form ids of the two forms in the server tables; test page names embed them.
inline const std::string kA1 = "D1000001011112A";
inline const std::string kA2 = "D1000001021112A";

class PagesFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        // The current settings are kept so TearDown() can restore them for the next test.
        saved_ = support::LocalSettings::current();
        support::LocalSettings ls = saved_;
        ls.dataRoot = tmp.path();
        ls.codepage = "CP950";
        support::LocalSettings::setCurrent(ls);
        form::TLN_DOKARScanX::setTiming({0, 1});
        form = std::make_unique<form::TLN_DOKARScanX>(prompts);
        // The form's timer is stopped so it cannot fire while a test runs.
        form->Timer1->stop();
        form->resize(1100, 760);
        root = tmp.path() / "store";
        auto& s = form->state();
        dokarscan::test::setPageMode(s, root, "NSCAN", "新件");
        s.logFile = tmp.path() / "DOKARCheck.log";
        s.props.imgDelete = "Y";
        // The first line of each table is its header. Fields are separated by `!@!`, and an empty
        // field is two separators side by side.
        dokarscan::test::setServerTables(
            s.tables,
            {"WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH",
             "W1!@!D1000001!@!Plain doc!@!1!@!1112A!@!2!@!!@!!@!N!@!N"},
            {"T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.IS_PRINT",
             "W1!@!" + kA1 + "!@!D1000001!@!1112A!@!F!@!Plain first!@!Y",
             "W1!@!" + kA2 + "!@!D1000001!@!1112A!@!F!@!Plain second!@!Y"});
        fs::create_directories(root / "C1");
        // The case list names C1, the folder created just above.
        control::writeListFile(root / "CaseList.dat", {"C1"});
    }
    void TearDown() override {
        // The form is destroyed before the settings it was built with are restored.
        form.reset();
        support::LocalSettings::setCurrent(saved_);
    }

    // A document of real 1-bit pages; page i has a black bar i * 10 rows high,
    // so a page file tells which page it was.
    void makeDoc(const std::string& doc, const Lines& names) {
        const fs::path d = root / "C1" / doc;
        fs::create_directories(d);
        // Page i (from 0) gets a bar of i+1; for example, the third name gets 3, that is 30 black
        // rows.
        for (std::size_t i = 0; i < names.size(); ++i) writeBar(d / names[i], static_cast<int>(i + 1));
        control::writeListFile(d / "Context.dat", names);
        // Attachment folders get their pages and Context.dat but are not added to the case's
        // document list.
        if (doc == "S_Attach" || doc == "Attach") return;
        Lines docs = control::readListFile(root / "C1" / "CaseDocNo.dat");
        docs.push_back(doc);
        control::writeListFile(root / "C1" / "CaseDocNo.dat", docs);
        // The copies file is rewritten with one "1" per document, so its length always matches
        // CaseDocNo.dat.
        control::writeListFile(root / "C1" / "CaseDocNo_Copies.dat", Lines(docs.size(), "1"));
    }
    static void writeBar(const fs::path& file, int bar) {
        imaging::TTiffGraphic p;
        p.NewImage(400, 560, imaging::PixelFormat::Bw1, {}, 100, 100);
        // The whole buffer is filled first, so only the bar rows are changed afterwards.
        std::fill(p.data(), p.data() + p.stride() * 560, 0xFF);
        for (int y = 0; y < bar * 10; ++y)
            for (int x = 0; x < 400; ++x) p.setBlack(x, y, true);
        p.SaveToFile(file);
    }
    // Rows of black bar at the top of a page file (which page it was).
    static int barOf(const fs::path& file) {
        imaging::TTiffGraphic p;
        p.LoadPageFromFile(file, 1);
        int y = 0;
        while (y < p.height() && p.isBlack(p.width() / 2, y)) ++y;
        // For example, 30 black rows give 3, the page written with bar 3.
        return y / 10;
    }

    void show() {
        form->show();
        // Waits until the window is exposed before the case list is read, so later clicks land on
        // a shown tree.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), dokarscan::test::kPatienceMs));
        form->RefreshCaseList();
        tree()->expandAll();
    }
    QTreeWidget* tree() { return form->ui().TreeView1; }
    void clickNode(const std::string& captionStart) {
        // The search is recursive and matches on the start of the caption; the first match is
        // clicked.
        const auto found =
            tree()->findItems(QString::fromStdString(captionStart), Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << captionStart;
        // Scrolls the item into view, because its visual rectangle is where the mouse click lands.
        tree()->scrollToItem(found.front());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(found.front()).center());
    }
    form::FormPages& pages() { return form->pages(); }
    std::string page(const std::string& doc, const std::string& name) const {
        return (root / "C1" / doc / name).string();
    }

    TempDir tmp;
    fs::path root;
    // The same prompt service is handed to the form in SetUp(), so tests can script its answers.
    std::shared_ptr<platform::ui::ScriptedPromptService> prompts =
        std::make_shared<platform::ui::ScriptedPromptService>();
    std::unique_ptr<form::TLN_DOKARScanX> form;
    support::LocalSettings saved_;
};

}  // namespace dokarscan::test
