#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "FormTestSupport.h"
#include "support/TextCodec.h"

using namespace dokarscan;

namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    out += "\nexit=" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return out;
}

// Runs the host with a settings file of the fixture's own (its data folder
// inside fx.dir) on the page properties `properties`; the host saves its
// screenshot to fx.dir/shot.png. `options` follow the host's other options.
std::string runHost(const test::ShellFixture& fx, const std::string& properties, const std::string& options) {
    const auto settings = fx.dir / "config/dokarscan/settings.ini";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "[dokarscan]\r\ndata_root=" << (fx.dir / "data").string() << "\r\n";
    std::ofstream(fx.dir / "page.txt") << properties;
    return run("DOKARSCAN_SETTINGS='" + settings.string() + "' QT_QPA_PLATFORM=offscreen '" + DOKARSCAN_HOST +
               "' --module '" + DOKARSCANX_MODULE + "' --properties '" + (fx.dir / "page.txt").string() +
               "' --screenshot '" + (fx.dir / "shot.png").string() + "' " + options + " 2>&1");
}

std::string checkLogText(const test::ShellFixture& fx) {
    std::ifstream in(fx.dir / "share/QTX/LN_DOKAR/DOKARCheck.log", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return support::TextCodec().decode(bytes);
}

// Creates `signal` once the control's check log holds `text`, so that the host
// ends the run when the control got there, however long that takes.
class LogWatch {
public:
    LogWatch(const test::ShellFixture& fx, std::string text, std::filesystem::path signal)
        : thread_([this, &fx, text = std::move(text), signal = std::move(signal)] {
              while (!stop_) {
                  if (checkLogText(fx).find(text) != std::string::npos) {
                      std::ofstream(signal) << "\n";
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~LogWatch() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(ShellHost, RegistersCreatesStartsAndReleasesTheControl) {
    test::ShellFixture fx;
    const auto signal = fx.dir / "startup-ended";
    std::string out;
    {
        // The run ends once the start-up has; the long bound is only a safety net.
        LogWatch watch(fx, "OCX初始化結束", signal);
        out = runHost(fx,
                      "# the page's properties\nurl=" + fx.url() +
                          "\nmode=nscan\nwork_no=MTG01\nusername=demo\nuserunit=U01\n"
                          "casenolength=16\nrewrite=SID=secret\n",
                      "--after 60000 --when-exists '" + signal.string() + "' imgdpi=abc");
    }
    EXPECT_TRUE(std::filesystem::exists(signal)) << "the start-up did not end within the bound\n" << out;
    const auto shot = fx.dir / "shot.png";
    EXPECT_NE(out.find("registered "), std::string::npos) << out;
    EXPECT_NE(out.find("writing imgdpi failed: 'abc' is not a valid integer value"), std::string::npos) << out;
    EXPECT_NE(out.find("event OnActivate"), std::string::npos) << out;
    EXPECT_NE(out.find("screenshot saved to " + shot.string()), std::string::npos) << out;
    EXPECT_NE(out.find("event OnDestroy"), std::string::npos) << out;
    EXPECT_NE(out.find("released; module can unload: yes"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    // The control reached the end of its start-up against the server.
    EXPECT_NE(checkLogText(fx).find("OCX初始化結束"), std::string::npos);
    EXPECT_EQ(fx.server.lastRequest()->header("Cookie"), "SID=secret");
}

// The page closes while the start-up's message box is up ("ESCAN" without a
// caseid stops with one): the host ends cleanly and the module can unload.
TEST(ShellHost, ReleasingTheControlDuringAMessageBoxEndsCleanly) {
    test::ShellFixture fx;
    const auto out = runHost(fx,
                             "url=" + fx.url() +
                                 "\nmode=ESCAN\ncaseid=\nwork_no=MTG01\nusername=demo\nuserunit=U01\n"
                                 "casenolength=16\n",
                             "--after 3000");
    const auto shot = fx.dir / "shot.png";
    EXPECT_NE(out.find("screenshot saved to " + shot.string()), std::string::npos) << out;
    EXPECT_NE(out.find("event OnDestroy"), std::string::npos) << out;
    EXPECT_NE(out.find("released; module can unload: yes"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
}
