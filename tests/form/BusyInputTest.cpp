// Clicks on the greyed transfer button while a run fits pages or checks a
// case, made through a real X server as the operator makes them: the window
// shows which case and page it is at, and the clicks are discarded, never
// carried out as further runs once the first one is done.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "CheckFormFixture.h"
#include "services/UploadServices.h"
#include "testsupport/QtApplication.h"
#include "testsupport/XvfbApplication.h"
#include "ui_LN_DOKARScanX.h"

namespace {

using namespace dokarscan;
using namespace dokarscan::test;

[[maybe_unused]] const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbApplication);

// A window beside the control that counts the presses it gets: a click on it
// made after others arrives after them, so once it is seen they were handled.
class ClickProbe : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct Phase {
    const char* name;
    const char* busyWords;  // what the busy panel says while the phase runs
    friend void PrintTo(const Phase& p, std::ostream* os) { *os << p.name; }
};

class BusyInputTest : public CheckFormFixture, public ::testing::WithParamInterface<Phase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(XvfbApplication::running()) << "Xvfb did not start (scripts/deps installs it)";
        CheckFormFixture::SetUp();
    }

    bool clickAt(QWidget& w) const {
        const QPoint at = w.mapToGlobal(w.rect().center());
        return XvfbApplication::server()->click(at.x(), at.y());
    }
};

TEST_P(BusyInputTest, ClicksOnTheGreyedTransferButtonAreDiscarded) {
    fileCase(kWhole, {{"10000001", {kApply1, kApply2}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    fileCase(kShort, {{"10000001", {kApply1}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    form->RefreshCaseList();
    ClickProbe probe;
    probe.setGeometry(form->geometry().right() + 40, 40, 60, 60);
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe, kPatienceMs));
    QPushButton& button = *form->ui().TransBtn;
    ASSERT_TRUE(button.isVisible());

    // Two clicks while the phase runs, when the window next lets events in.
    QLabel& busy = *form->ui().Panel22;
    std::vector<std::string> shown;
    int clicks = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!busy.isVisible()) return;
        const std::string text = busy.text().toStdString();
        if (shown.empty() || shown.back() != text) shown.push_back(text);
        if (clicks > 0 || text.find(GetParam().busyWords) == std::string::npos) return;
        for (int i = 0; i < 2; ++i) clicks += clickAt(button) ? 1 : 0;
    });
    watch.start();
    button.click();
    watch.stop();
    ASSERT_EQ(clicks, 2) << "the busy panel never said \"" << GetParam().busyWords << "\"";

    // What the X server had for the window before the probe's click is handled
    // once the probe has its press.
    ASSERT_TRUE(clickAt(probe));
    ASSERT_TRUE(waitWithEvents([&] { return probe.presses > 0; }));

    // One run: the whole case sent once, the short one checked once.
    EXPECT_EQ(fakeserver::UploadBackOffice::of(fx.server).received().size(), 1u);
    EXPECT_EQ(fx.prompts->messages.size(), 1u);
    EXPECT_EQ(checkRuns(kShort), 1);
    EXPECT_TRUE(button.isEnabled());
    // The fitting named the case and the page in hand.
    const std::string fitting = kWhole + " 001_" + kApply1 + ".tif 資料上傳中,請稍候";
    EXPECT_NE(std::find(shown.begin(), shown.end(), fitting), shown.end()) << ::testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Phases, BusyInputTest,
                         ::testing::Values(Phase{"Fitting", ".tif 資料上傳中"}, Phase{"Check", "檢核中"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
