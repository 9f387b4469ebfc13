/*
 * Checks reading and writing the scanner INI file into ScannerSettings. On a read, each missing,
 * empty or unparsable key takes its value from the ScanDefaults passed in. ReadWriteScannerIni
 * reads into or writes from its settings argument, depending on the letter given, while
 * ReadScannerIni returns a fresh value. A write keeps the file's other lines and reports a failure
 * with the file's name.
 */
#include <gtest/gtest.h>

#include "control/properties/ScannerSettings.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::control;
using namespace dokarscan::test;

namespace {

// Values that differ from the built-in ScanDefaults where the tests look, so a fallback to them
// shows.
ScanDefaults serverDefaults() {
    ScanDefaults d;
    d.blankDelete = false;
    d.blankSize = 2048;
    d.scanReverse = true;
    d.boardClear = true;
    d.scanRotate = 90;
    d.scanDeskew = true;
    d.scanBright = 10;
    d.scanContrast = -10;
    d.scanShowMode = 1;
    d.scanImgSetUse = true;
    return d;
}

// Fills ScannerSettings by aggregate order, so it relies on the member order matching this list.
ScannerSettings asSettings(const ScanDefaults& d) {
    return {d.blankDelete, d.blankSize,  d.scanReverse,  d.boardClear,   d.scanRotate,
            d.scanDeskew,  d.scanBright, d.scanContrast, d.scanShowMode, d.scanImgSetUse};
}

}  // namespace

// A missing file overwrites every field, including the earlier scanBright 77, with the defaults
// passed in.
TEST(ScannerSettings, MissingFileTakesEveryDefault) {
    TempDir dir;
    ScannerSettings s;
    s.scanBright = 77;
    ReadWriteScannerIni('R', ScannerIniPath(dir.path()), s, ScanDefaults{});
    EXPECT_EQ(s, ScannerSettings{});
    EXPECT_TRUE(s.blankDelete);
    EXPECT_EQ(s.blankSize, 3072);
    EXPECT_EQ(s.scanShowMode, 2);
    EXPECT_EQ(ReadScannerIni(dir / "ZEDidi.ini", serverDefaults()), asSettings(serverDefaults()));
}

TEST(ScannerSettings, KeysInTheFileWinAndBadValuesFallBack) {
    TempDir dir;
    writeFileBytes(dir / "ZEDidi.ini", "[Scanner]\r\nScanBright=-40\r\n");
    ScannerSettings expected = asSettings(serverDefaults());
    expected.scanBright = -40;
    EXPECT_EQ(ReadScannerIni(dir / "ZEDidi.ini", serverDefaults()), expected);

    // The values in the file are 0 for false and any other number for true. Text, an empty value
    // or a non-integer falls back to the default.
    writeFileBytes(dir / "ZEDidi.ini",
                   "[devicedelete]\r\nMode=abc\r\nSize_New=1e3\r\n[Scanner]\r\nReverse=0\r\nBoardClear=7\r\n"
                   "ScanDeskew=\r\nScanRotate=270\r\nScanImgShowMode=0\r\nScanImgSetUse=-1\r\n");
    ScannerSettings s = ReadScannerIni(dir / "ZEDidi.ini", serverDefaults());
    EXPECT_FALSE(s.blankDelete);    // "abc": the default (false here)
    EXPECT_EQ(s.blankSize, 2048);   // not a whole number: the default
    EXPECT_FALSE(s.scanReverse);    // 0
    EXPECT_TRUE(s.scanBoardClear);  // any number but 0
    EXPECT_TRUE(s.scanDeskew);      // empty: the default
    EXPECT_EQ(s.scanRotate, 270);
    EXPECT_EQ(s.scanShowMode, 0);
    EXPECT_TRUE(s.scanImgSetUse);

    // With the built-in default of true, the unreadable "abc" reads true, so the false above came
    // from serverDefaults.
    ScanDefaults on;  // Mode=abc with a default of true reads true
    EXPECT_TRUE(ReadScannerIni(dir / "ZEDidi.ini", on).blankDelete);
}

// The write keeps the comment and the unknown key and updates ScanBright in place. Missing Scanner
// keys are appended after the last line of that section, then a new DeviceDelete section is added,
// with Mode=0 for blankDelete false.
TEST(ScannerSettings, WriteThenReadRoundTrip) {
    TempDir dir;
    const auto file = ScannerIniPath(dir.path());
    writeFileBytes(file, "; operator notes\r\n[Scanner]\r\nScanBright=5\r\nOther=keep\r\n");
    ScannerSettings s{false, 4096, true, false, 180, true, -255, 255, 0, true};
    ReadWriteScannerIni('W', file, s, ScanDefaults{});
    EXPECT_EQ(readFileBytes(file),
              "; operator notes\r\n[Scanner]\r\nScanBright=-255\r\nOther=keep\r\nReverse=1\r\nBoardClear=0\r\n"
              "ScanRotate=180\r\nScanDeskew=1\r\nScanContrast=255\r\nScanImgShowMode=0\r\nScanImgSetUse=1\r\n"
              "[DeviceDelete]\r\nMode=0\r\nSize_New=4096\r\n");
    ScannerSettings back;
    ReadWriteScannerIni('R', file, back, serverDefaults());
    EXPECT_EQ(back, s);

    // Any other letter does nothing, in either direction.
    ScannerSettings untouched = back;
    untouched.scanBright = 1;
    ReadWriteScannerIni('r', file, untouched, ScanDefaults{});
    ReadWriteScannerIni('X', file, untouched, ScanDefaults{});
    EXPECT_EQ(untouched.scanBright, 1);
    EXPECT_EQ(ReadScannerIni(file, ScanDefaults{}), s);
}

// A plain file where the folder should be makes the write throw runtime_error naming ZEDidi.ini,
// and the caller's settings are left as they were.
TEST(ScannerSettings, FailedWriteNamesTheFileAndKeepsTheFields) {
    TempDir dir;
    writeFileBytes(dir / "notafolder", "x");
    const auto file = dir / "notafolder" / "ZEDidi.ini";
    ScannerSettings s;
    s.scanBright = 12;
    try {
        ReadWriteScannerIni('W', file, s, ScanDefaults{});
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ZEDidi.ini"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.scanBright, 12);
    // Reading the same unreachable place never fails.
    EXPECT_EQ(ReadScannerIni(file, ScanDefaults{}), ScannerSettings{});
}
