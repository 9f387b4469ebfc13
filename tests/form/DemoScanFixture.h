#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "ServiceRegistry.h"
#include "form/TLN_DOKARScanX.h"
#include "platform/twain/TScanner.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "testsupport/TempDir.h"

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

    TempDir dir;
    std::filesystem::path batch;
    std::unique_ptr<fakeserver::FakeServer> server;
    std::shared_ptr<platform::ui::ScriptedPromptService> prompts =
        std::make_shared<platform::ui::ScriptedPromptService>();
    std::unique_ptr<form::TLN_DOKARScanX> form;

private:
    support::LocalSettings saved_;
};

}  // namespace dokarscan::test
