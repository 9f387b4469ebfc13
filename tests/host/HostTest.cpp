#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "FormTestSupport.h"
#include "support/TextCodec.h"
#include "testsupport/Patience.h"
#include "testsupport/XServer.h"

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
// On `display` (an X server) it runs on the xcb platform, else offscreen.
std::string runHost(const test::ShellFixture& fx, const std::string& properties, const std::string& options,
                    const std::string& display = {}) {
    const auto settings = fx.dir / "config/dokarscan/settings.ini";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "[dokarscan]\r\ndata_root=" << (fx.dir / "data").string() << "\r\n";
    std::ofstream(fx.dir / "page.txt") << properties;
    const std::string platform =
        display.empty() ? "QT_QPA_PLATFORM=offscreen" : "QT_QPA_PLATFORM=xcb DISPLAY=" + display;
    return run("DOKARSCAN_SETTINGS='" + settings.string() + "' " + platform + " '" + DOKARSCAN_HOST + "' --module '" +
               DOKARSCANX_MODULE + "' --properties '" + (fx.dir / "page.txt").string() + "' --screenshot '" +
               (fx.dir / "shot.png").string() + "' " + options + " 2>&1");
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

// Without --module the host takes the module of the build it came from, by
// that module's absolute path; its usage says which.
TEST(ShellHost, UsageNamesTheDefaultModuleByItsAbsolutePath) {
    const std::string out = run(std::string("QT_QPA_PLATFORM=offscreen '") + DOKARSCAN_HOST + "' not-an-option 2>&1");
    EXPECT_NE(out.find("exit=2"), std::string::npos) << out;
    ASSERT_TRUE(std::filesystem::path(DOKARSCANX_MODULE).is_absolute());
    EXPECT_NE(out.find(std::string("the one this host was built with: ") + DOKARSCANX_MODULE + "\n"), std::string::npos)
        << out;
}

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
// The run ends only once the box is seen on a real window manager: a box that
// never came up fails the test.
TEST(ShellHost, ReleasingTheControlDuringAMessageBoxEndsCleanly) {
    test::XServer x(true);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/deps installs it)";
    ASSERT_TRUE(x.windowManagerReady()) << "openbox did not start (scripts/deps installs it)";
    test::ShellFixture fx;
    const auto signal = fx.dir / "box-up";
    std::atomic<bool> hostEnded{false};
    std::string boxTitle, mainTitle;
    // The box: a managed window that belongs to another one, the host's.
    std::thread watch([&] {
        test::waitUntil(
            [&] {
                if (hostEnded) return true;
                for (unsigned long id : x.stacking()) {
                    const std::string owner = x.property(id, "WM_TRANSIENT_FOR");
                    if (owner.find("window id #") == std::string::npos) continue;
                    boxTitle = x.property(id, "_NET_WM_NAME");
                    const auto at = owner.find("0x");
                    if (at != std::string::npos)
                        mainTitle = x.property(std::strtoul(owner.c_str() + at, nullptr, 16), "_NET_WM_NAME");
                    return true;
                }
                return false;
            },
            std::chrono::milliseconds(100));
        std::ofstream(signal) << "\n";
    });
    const auto out = runHost(
        fx,
        "url=" + fx.url() +
            "\nmode=ESCAN\ncaseid=\nwork_no=MTG01\nusername=demo\nuserunit=U01\n"
            "casenolength=16\n",
        "--after " + std::to_string(2 * test::kPatienceMs) + " --when-exists '" + signal.string() + "'", x.display());
    hostEnded = true;
    watch.join();
    ASSERT_FALSE(boxTitle.empty()) << "no message box came up\n" << out;
    // The box is titled after the window it belongs to, the host's page.
    EXPECT_NE(boxTitle.find("\"dokarscan-host"), std::string::npos) << boxTitle;
    EXPECT_NE(mainTitle.find("\"dokarscan-host"), std::string::npos) << mainTitle;
    const auto shot = fx.dir / "shot.png";
    EXPECT_NE(out.find("screenshot saved to " + shot.string()), std::string::npos) << out;
    EXPECT_NE(out.find("event OnDestroy"), std::string::npos) << out;
    EXPECT_NE(out.find("released; module can unload: yes"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
}
