#pragma once

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "ServiceRegistry.h"
#include "form/FormOldCase.h"
#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "platform/twain/TScanner.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "testsupport/TempDir.h"
#include "ui_LN_DOKARScanX.h"
#include "ui_OldCaseInfoForm.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/TOldCaseInfoForm.h"

namespace dokarscan::test {

// The demo as scripts/demo runs it: the fakeserver with its demo data on
// loopback, a control started in "NSCAN" with the demo's properties, and the
// virtual scanner playing a copy of the demo batch.
class DemoScanFixture {
public:
    // `faults` is written as the batch's faults.txt (a pace, for example);
    // `serverData` is the fakeserver's data folder.
    explicit DemoScanFixture(const std::string& faults = {},
                             const std::filesystem::path& serverData = DOKARSCAN_FAKESERVER_DATA) {
        setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        support::MsgFile.clear();
        batch = dir / "batch";
        std::filesystem::create_directories(batch);
        for (const auto& e : std::filesystem::directory_iterator(testDataPath("scanning/demo_batch")))
            std::filesystem::copy_file(e.path(), batch / e.path().filename());
        if (!faults.empty()) std::ofstream(batch / "faults.txt") << faults;
        saved_ = support::LocalSettings::current();
        support::LocalSettings ls;
        ls.dataRoot = dir / "data";
        ls.scanner = "virtual:" + batch.string();
        support::LocalSettings::setCurrent(ls);
        platform::twain::GetScanner().UnloadSourceManager();

        fakeserver::FakeServer::Options options;
        options.dataDir = serverData;
        server = std::make_unique<fakeserver::FakeServer>(options);
        fakeserver::ServiceRegistry::installAll(*server, options.dataDir);
        server->start();

        form::TLN_DOKARScanX::setTiming({0, 1});
        form = std::make_unique<form::TLN_DOKARScanX>(prompts);
        form->Initialize();
        form->Timer1->stop();
        const std::pair<int32_t, std::string> props[] = {{0xE4, server->baseUrl() + "/"},
                                                         {0xE6, "NSCAN"},
                                                         {0xEE, "新案掃描"},
                                                         {0xE7, "MTG01"},
                                                         {0xE8, "demo"},
                                                         {0xE9, "示範使用者"},
                                                         {0xEA, "U01"},
                                                         {0xFE, "16"},
                                                         {0xEB, "demo-data"},
                                                         {0xEC, "demo-verify"},
                                                         {0xF6, "N"}};
        for (const auto& [id, value] : props) form->putProperty(id, value);
    }

    ~DemoScanFixture() {
        form.reset();
        platform::twain::GetScanner().UnloadSourceManager();
        support::LocalSettings::setCurrent(saved_);
    }

    // Runs the start-up now; the messages it showed.
    std::vector<std::string> start() {
        form->Timer1Timer();
        return prompts->messages;
    }

    // Shows the first case, opens the old-case dialog through its link, loads
    // the first old case it offers and takes over every document of it. The
    // documents offered, as the dialog listed them; empty when the dialog did
    // not open or offered none. `oldCasesListed` then tells how many old cases
    // the dialog listed (-1: it did not open).
    std::vector<std::string> takeOverFirstOldCase() {
        oldCasesListed = -1;
        form->show();
        auto& ws = form->tree().ws();
        if (ws.tree.root()->children.empty()) return {};
        ws.tree.select(ws.tree.root()->children.front().get());
        form->TreeView1Click();
        auto* oldCase = form->findChild<form::FormOldCase*>("FormOldCase");
        if (!oldCase || !form->ui().UseOldCaseLb->isVisible()) return {};
        std::vector<std::string> offered;
        oldCase->runDialog = [&](workspace::TOldCaseInfoForm& d) {
            d.show();
            auto* lv = d.ui().OldCaseLV;
            oldCasesListed = lv->topLevelItemCount();
            if (oldCasesListed == 0) return d.result();
            oldCasePreselected = lv->currentItem() != nullptr;
            if (!oldCasePreselected) lv->setCurrentItem(lv->topLevelItem(0));
            d.ui().LoadBt->click();
            for (int i = 0; i < d.ui().CheckListBox1->count(); ++i) {
                offered.push_back(d.ui().CheckListBox1->item(i)->text().toStdString());
                d.ui().CheckListBox1->item(i)->setCheckState(Qt::Checked);
            }
            d.ui().ImportBt->click();
            return d.result();
        };
        QTest::mouseClick(form->ui().UseOldCaseLb, Qt::LeftButton);
        return offered;
    }

    TempDir dir;
    std::filesystem::path batch;
    std::unique_ptr<fakeserver::FakeServer> server;
    std::shared_ptr<platform::ui::ScriptedPromptService> prompts =
        std::make_shared<platform::ui::ScriptedPromptService>();
    std::unique_ptr<form::TLN_DOKARScanX> form;
    int oldCasesListed = -1;
    bool oldCasePreselected = false;  // an old case was chosen before the operator clicked one

private:
    support::LocalSettings saved_;
};

}  // namespace dokarscan::test
