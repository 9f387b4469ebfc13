// The options button of a started control: the scanner settings dialog edits
// the fields, OK writes "ZEDidi.ini", and the next control's start-up takes
// the settings back; the defaults button fills the controls only.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <functional>

#include "FormTestSupport.h"
#include "control/properties/ScannerSettings.h"
#include "form/FormScanOptions.h"
#include "support/IniFile.h"
#include "testsupport/Patience.h"
#include "ui_LN_DOKARScanX.h"
#include "ui_PatchDlg.h"
#include "workspace/widgets/TPatchDlg.h"

using namespace dokarscan;
using form::TLN_DOKARScanX;
using workspace::TPatchDlg;

namespace {

namespace fs = std::filesystem;

class ScanOptionsDialogTest : public ::testing::Test {
protected:
    ScanOptionsDialogTest() {
        fx.workParams.insert(fx.workParams.end(), {"SCAN_ROTATE_MODE!@!3", "SCAN_BRIGHT!@!50", "SCAN_CONTRAST!@!-20",
                                                   "SCAN_BLANKDEL_SIZE!@!2000", "SCAN_SHOW_MODE!@!1", "SCAN_DESKEW!@!Y",
                                                   "SCAN_BLANKDEL_USE!@!Y"});
    }

    // A started control; `imgDpi` and `scanColor` as the page's properties.
    std::unique_ptr<TLN_DOKARScanX> started(const std::string& imgDpi = "", const std::string& scanColor = "") {
        auto form = fx.makeForm("NSCAN");
        if (!imgDpi.empty()) fx.put(*form, 0xFC, imgDpi);
        if (!scanColor.empty()) fx.put(*form, 0xFB, scanColor);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), dokarscan::test::kPatienceMs));
        const auto messages = fx.runStartup(*form);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(form->state().infoLoaded);
        return form;
    }

    // Presses the options button and lets `drive` work the modal dialog; a
    // dialog that `drive` leaves open is cancelled.
    void runDialog(TLN_DOKARScanX& form, const std::function<void(TPatchDlg&)>& drive) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TPatchDlg*>(QApplication::activeModalWidget());
            if (!d || seen) return;
            seen = true;
            poll.stop();
            busyWhileOpen = !form.ui().Panel1->isEnabled();
            busyTextWhileOpen = form.ui().Panel22->isVisible();
            drive(*d);
            if (d->isVisible()) d->ui().CancelBt->click();
        });
        poll.start();
        form.ui().OptionBtn->click();
        EXPECT_TRUE(seen) << "the dialog was not shown";
        EXPECT_FALSE(form.ui().Panel22->isVisible());
        EXPECT_TRUE(form.ui().Panel1->isEnabled());
    }

    static fs::path iniOf(const TLN_DOKARScanX& form) { return control::ScannerIniPath(form.state().settingsDir); }
    static std::string key(const fs::path& ini, const std::string& section, const std::string& k) {
        return support::IniFile(ini).readString(section, k, "<none>");
    }

    dokarscan::test::ShellFixture fx;
    bool busyWhileOpen = false;
    bool busyTextWhileOpen = false;
};

TEST_F(ScanOptionsDialogTest, OkWritesTheFieldsAndTheNextStartUpReadsThemBack) {
    auto form = started();
    const fs::path ini = iniOf(*form);
    runDialog(*form, [](TPatchDlg& d) {
        auto& u = d.ui();
        u.SpinEdit5->setValue(4096);
        u.BlankuseCB->click();  // cleared: the size is kept but cannot be edited
        EXPECT_FALSE(u.BlankuseCB->isChecked());
        EXPECT_FALSE(u.SpinEdit5->isEnabled());
        u.ReverseCB->click();
        u.BorderCB->click();
        u.ImgSetUseCB->click();
        u.SpinEdit1->setValue(-40);
        u.SpinEdit2->setValue(77);
        u.ScanRotateRG_3->click();
        u.ScanShowRG_0->click();
        u.OkBt->click();
    });
    EXPECT_TRUE(busyWhileOpen) << "the control takes no input while its dialog is open";
    EXPECT_TRUE(busyTextWhileOpen) << "the busy text stays on while the dialog is open";

    struct Key {
        const char* section;
        const char* key;
        const char* value;
    };
    const Key expected[] = {{"DeviceDelete", "Mode", "0"},    {"DeviceDelete", "Size_New", "4096"},
                            {"Scanner", "Reverse", "1"},      {"Scanner", "BoardClear", "1"},
                            {"Scanner", "ScanDeskew", "1"},   {"Scanner", "ScanImgSetUse", "1"},
                            {"Scanner", "ScanBright", "-40"}, {"Scanner", "ScanContrast", "77"},
                            {"Scanner", "ScanRotate", "90"},  {"Scanner", "ScanImgShowMode", "0"}};
    for (const Key& k : expected) EXPECT_EQ(key(ini, k.section, k.key), k.value) << k.section << "/" << k.key;
    const control::ScannerSettings saved = form->state().scanner;
    EXPECT_EQ(saved.scanRotate, 90);
    EXPECT_FALSE(saved.blankDelete);
    form.reset();

    // The next control: the file's settings, the page's resolution and colour.
    auto next = started("200", "1");
    EXPECT_EQ(next->state().scanner, saved);
    EXPECT_EQ(next->state().props.scanDpi, 200);
    EXPECT_EQ(next->state().props.pixelType, 2);
    EXPECT_TRUE(next->ui().ScanGrayCB->isChecked());
    runDialog(*next, [](TPatchDlg& d) {
        auto& u = d.ui();
        EXPECT_EQ(u.ComboBox1->currentText().toStdString(), "200");
        EXPECT_FALSE(u.BlankuseCB->isChecked());
        EXPECT_EQ(u.SpinEdit5->value(), 4096);
        EXPECT_TRUE(u.ScanRotateRG_3->isChecked());
        EXPECT_TRUE(u.ScanShowRG_0->isChecked());
        EXPECT_EQ(u.SpinEdit1->value(), -40);
        EXPECT_EQ(u.SpinEdit2->value(), 77);
    });
    // Clearing the grey box goes back to the page's colour choice.
    next->ui().ScanGrayCB->click();
    EXPECT_EQ(next->state().props.pixelType, 0);
}

TEST_F(ScanOptionsDialogTest, DefaultsFillTheControlsAndOnlyOkKeepsThem) {
    auto form = started();
    const fs::path ini = iniOf(*form);
    const control::ScannerSettings before = form->state().scanner;
    fx.prompts->messages.clear();
    runDialog(*form, [](TPatchDlg& d) {
        auto& u = d.ui();
        u.ScanRotateRG_2->click();
        u.DefaultBt->click();
        EXPECT_TRUE(u.ScanRotateRG_3->isChecked());  // 90 degrees: "右轉90度"
        EXPECT_TRUE(u.ScanShowRG_1->isChecked());
        EXPECT_EQ(u.SpinEdit1->value(), 50);
        EXPECT_EQ(u.SpinEdit2->value(), -20);
        EXPECT_EQ(u.SpinEdit5->value(), 2000);
        EXPECT_TRUE(u.SpinEdit5->isEnabled());
        EXPECT_TRUE(u.DeskewCB->isChecked());
        EXPECT_EQ(u.ComboBox1->currentText().toStdString(), "300");
        // Cancel: nothing changes.
    });
    EXPECT_EQ(fx.prompts->messages, (std::vector<std::string>{"解析度預設值為 300 DPI"}));
    EXPECT_EQ(form->state().scanner, before);
    EXPECT_EQ(key(ini, "Scanner", "ScanRotate"), "<none>");

    runDialog(*form, [](TPatchDlg& d) {
        d.ui().DefaultBt->click();
        d.ui().OkBt->click();
    });
    EXPECT_EQ(key(ini, "Scanner", "ScanRotate"), "90");
    EXPECT_EQ(key(ini, "Scanner", "ScanBright"), "50");
    EXPECT_EQ(key(ini, "Scanner", "ScanImgShowMode"), "1");
    EXPECT_EQ(key(ini, "DeviceDelete", "Size_New"), "2000");
}

TEST_F(ScanOptionsDialogTest, OkWithoutChangesRewritesTheSameValuesWithBrightnessBounded) {
    fs::path ini;
    {
        auto first = started();
        ini = iniOf(*first);
    }
    fs::create_directories(ini.parent_path());
    dokarscan::test::writeFileBytes(ini,
                                    "[Scanner]\r\nScanBright=200\r\nScanContrast=-3\r\nScanRotate=180\r\n"
                                    "[DeviceDelete]\r\nMode=1\r\nSize_New=5000\r\n");
    auto form = started();
    runDialog(*form, [](TPatchDlg& d) {
        EXPECT_EQ(d.ui().SpinEdit1->value(), 127);
        EXPECT_TRUE(d.ui().ScanRotateRG_2->isChecked());
        d.ui().OkBt->click();
    });
    EXPECT_EQ(key(ini, "Scanner", "ScanBright"), "127");
    EXPECT_EQ(key(ini, "Scanner", "ScanContrast"), "-3");
    EXPECT_EQ(key(ini, "Scanner", "ScanRotate"), "180");
    EXPECT_EQ(key(ini, "DeviceDelete", "Mode"), "1");
    EXPECT_EQ(key(ini, "DeviceDelete", "Size_New"), "5000");
}

}  // namespace
