#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "FormTestSupport.h"
#include "form/DokarscanXControl.h"
#include "ui_LN_DOKARScanX.h"

using namespace dokarscan;

namespace {

class Sink : public form::FormEventSink {
public:
    void fireEvent(int32_t dispid, int16_t* key) override {
        events.push_back(dispid);
        if (key && *key == 'a') *key = 0;
        if (key && *key == 'b') *key = 'c';
    }
    std::vector<int32_t> events;
};

// Runs a callback after each message, as a page would that closes while a
// message box of the control is up.
class PromptsWithHook : public platform::ui::ScriptedPromptService {
public:
    void showMessage(const std::string& text) override {
        ScriptedPromptService::showMessage(text);
        if (afterMessage) afterMessage();
    }
    std::function<void()> afterMessage;
};

}  // namespace

TEST(ShellEvents, ReachAConnectedSinkAndAreSkippedWithoutOne) {
    test::ShellFixture fx;
    Sink sink;  // outlives the form, whose destruction still fires OnDestroy
    auto form = fx.makeForm();
    form->show();
    QCoreApplication::processEvents();
    form->ClickEvent();  // no sink: nothing happens
    form->setEventSink(&sink);
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseDClick(form.get(), Qt::LeftButton, {}, QPoint(2, 2));
    int16_t key = 'a';
    form->KeyPressEvent(key);
    EXPECT_EQ(key, 0);  // the page changed the key
    form->CreateEvent();
    form->ClosePageEvent();
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), form::events::OnClick), sink.events.end());
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), form::events::OnDblClick), sink.events.end());
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), form::events::OnKeyPress), sink.events.end());
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), form::events::OnClosePage), sink.events.end());
    sink.events.clear();
    form->DestroyEvent();
    EXPECT_EQ(sink.events, std::vector<int32_t>{form::events::OnDestroy});
}

TEST(ShellEvents, KeyPreviewLetsThePageChangeOrSwallowTyping) {
    test::ShellFixture fx;
    Sink sink;  // outlives the form, whose destruction still fires OnDestroy
    auto form = fx.makeForm();
    form->show();
    form->setEventSink(&sink);
    // KeyPreview is a standard property; the COM object turns it on like this.
    form->setKeyPreview(true);
    auto* edit = form->ui().Edit1;
    edit->setFixedSize(100, 20);
    edit->setFocus();
    QTest::keyClicks(edit, "xab");
    EXPECT_EQ(edit->text(), "xc");  // a swallowed, b became c
    EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), form::events::OnKeyPress), 3);
}

TEST(ShellEvents, DestroyDeletesTheDownloadedCaseRootOnly) {
    for (const char* mode : {"DSCAN", "RSCAN"}) {
        SCOPED_TRACE(mode);
        test::ShellFixture fx;
        auto form = fx.makeForm(mode);
        ASSERT_TRUE(fx.runStartup(*form).empty());
        const auto root = form->state().caseRoot;
        ASSERT_TRUE(std::filesystem::exists(root));
        form.reset();
        EXPECT_EQ(std::filesystem::exists(root), std::string(mode) == "RSCAN");
    }
}

TEST(ShellEvents, ReleasedDuringTheStartUpLeavesNoDownloadedCase) {
    test::ShellFixture fx;
    auto prompts = std::make_shared<PromptsWithHook>();
    fx.prompts = prompts;
    auto form = fx.makeForm("DSCAN");
    form->putProperty(0xFE, "");  // the start-up warns and goes on
    prompts->afterMessage = [&] { form->DestroyEvent(); };
    const auto messages = fx.runStartup(*form);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "案件編號長度限制不能為空白,請洽詢程式人員");
    EXPECT_FALSE(form->state().caseRoot.empty());
    EXPECT_FALSE(std::filesystem::exists(form->state().caseRoot));
}

TEST(ShellEvents, ReleasedBeforeTheStartUpDeletesNothing) {
    test::ShellFixture fx;
    auto form = fx.makeForm("DSCAN");
    const auto data = fx.dir / "data";
    std::filesystem::create_directories(data / "keep");
    form.reset();
    EXPECT_TRUE(std::filesystem::exists(data / "keep"));
}

// The page closes while a message box of the start-up is up ("ESCAN" without a
// caseid stops with one): the box is closed, and the form is deleted only once
// the start-up's handler is back in the host's loop, never inside the box's.
TEST(ShellRelease, AReleaseDuringAMessageBoxClosesItAndDeletesTheFormAfterTheHandler) {
    test::ShellFixture fx;
    auto* control = new form::DokarscanXControl();
    QPointer<form::TLN_DOKARScanX> form = control->form();
    for (auto [dispid, value] : std::vector<std::pair<int32_t, std::string>>{
             {0xE4, fx.url()}, {0xE5, ""}, {0xE6, "ESCAN"}, {0xE7, "MTG01"}, {0xEA, "U01"}, {0xFE, "16"}})
        form->putProperty(dispid, value);
    form->show();

    QEventLoop host;  // the host's own loop, which runs the start-up timer
    const int hostLevel = QThread::currentThread()->loopLevel() + 1;
    int destroyedAtLevel = -1;
    QObject::connect(form, &QObject::destroyed, [&] {
        destroyedAtLevel = QThread::currentThread()->loopLevel();
        host.quit();
    });
    QPointer<QMessageBox> box;
    QString shown;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!b || !control) return;
        box = b;
        shown = b->text();
        watch.stop();
        control->Release();  // the host lets go from inside the box's loop
        control = nullptr;
    });
    watch.start();
    QTimer::singleShot(test::kPatienceMs, &host, [&] { host.quit(); });
    host.exec();

    EXPECT_EQ(control, nullptr) << "no message box came up";
    EXPECT_NE(shown.toStdString().find("caseid"), std::string::npos) << shown.toStdString();
    EXPECT_TRUE(box.isNull() || !box->isVisible()) << "the box stayed open";
    EXPECT_TRUE(form.isNull()) << "the form was never deleted";
    EXPECT_EQ(destroyedAtLevel, hostLevel) << "deleted inside the message box's loop";
}
