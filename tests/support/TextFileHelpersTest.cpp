/*
 * Tests text-file helpers and a log writer with the code page set to CP950 by the fixture. Saving
 * converts UTF-8 text to the code page and ends each line with CR LF. Loading gives UTF-8 with CR
 * LF line ends, and a byte order mark takes precedence over the code page. Appends and log lines
 * go through the same conversion; the log also writes control characters from outside as visible
 * escapes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/LocalSettings.h"
#include "support/SupportError.h"
#include "support/TLogFile.h"
#include "support/TextCodec.h"
#include "support/TextFileHelpers.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
using namespace dokarscan::test;
namespace fs = std::filesystem;

namespace {

// The files are in the code page of a Traditional Chinese system.
class TextFileTest : public ::testing::Test {
protected:
    // LocalSettings is process-wide, so it is saved first and set back in TearDown even after a
    // failed check.
    void SetUp() override {
        saved_ = LocalSettings::current();
        LocalSettings s = saved_;
        s.codepage = "CP950";
        LocalSettings::setCurrent(s);
    }
    void TearDown() override { LocalSettings::setCurrent(saved_); }

    // Each test gets a fresh temporary folder.
    TempDir dir;

private:
    LocalSettings saved_;
};

}  // namespace

TEST_F(TextFileTest, SaveWritesCodePageLinesEachEndedByCrLf) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"\r\n", "\r\n"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"中文", "\xA4\xA4\xA4\xE5\r\n"},
    };
    for (const auto& c : cases) {
        // Every case writes the same file, so a save must replace its content rather than append
        // to it.
        SaveTextToFile(c.text, dir / "f.dat");
        EXPECT_EQ(readFileBytes(dir / "f.dat"), c.bytes) << c.text;
    }
    // A missing folder throws InputOutputError; it is not created.
    EXPECT_THROW(SaveTextToFile("x", dir / "missing" / "f.dat"), InputOutputError);
}

TEST_F(TextFileTest, LoadReadsCodePageOrByteOrderMark) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\xA4\xA4\xA4\xE5\r\n", "中文\r\n"},
        {"\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\n", "中文\r\n"},
        {std::string("\xFF\xFE\x2D\x4E\x87\x65\r\0\n\0", 10), "中文\r\n"},
        {std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), "中文\r\n"},
        {"caf\xC3\xA9\xFF", "caf\xC3\xA9?\r\n"},  // not valid in the code page: read as UTF-8
    };
    for (const auto& c : cases) {
        writeFileBytes(dir / "f.dat", c.bytes);
        EXPECT_EQ(LoadTextFile(dir / "f.dat"), c.text);
    }
    // A missing file reads as the empty string, but a folder given as the file throws.
    EXPECT_EQ(LoadTextFile(dir / "missing.dat"), "");
    EXPECT_THROW(LoadTextFile(dir.path()), InputOutputError);
}

TEST_F(TextFileTest, AppendLineAddsOneLineAndWritesInTheCodePage) {
    // An empty file name makes the append do nothing.
    AppendLineToFile("ignored", "");
    EXPECT_TRUE(fs::is_empty(dir.path()));

    auto f = dir / "Context.dat";
    AppendLineToFile("001_A.tif", f);
    EXPECT_EQ(readFileBytes(f), "001_A.tif\r\n");
    // The file lacks a final break, so the new line must start on a line of its own.
    writeFileBytes(f, "001_A.tif\r\n002_B.tif");
    AppendLineToFile("案件", f);
    EXPECT_EQ(readFileBytes(f), "001_A.tif\r\n002_B.tif\r\n\xAE\xD7\xA5\xF3\r\n");
    // An empty line still adds CR LF.
    AppendLineToFile("", f);
    EXPECT_EQ(readFileBytes(f), "001_A.tif\r\n002_B.tif\r\n\xAE\xD7\xA5\xF3\r\n\r\n");

    writeFileBytes(f, "\xEF\xBB\xBF\xE6\xA1\x88\r\n");  // a UTF-8 file comes back in the code page
    AppendLineToFile("x", f);
    EXPECT_EQ(readFileBytes(f), "\xAE\xD7\r\nx\r\n");
}

TEST_F(TextFileTest, LogFileAppendsLinesToAPrivateFile) {
    TLogFile log;
    // Before SetLogFile there is no file, so the line is dropped and nothing is created.
    log.WriteLog("dropped: no file yet");
    EXPECT_TRUE(fs::is_empty(dir.path()));

    auto f = dir / "DOKARCheck.log";
    log.SetLogFile(f.string());
    EXPECT_EQ(log.LogFile(), f.string());
    log.WriteLog("20261212 10:00:00  caseNo=  掃描");
    log.WriteLog("");
    log.WriteLog("second line");
    EXPECT_EQ(readFileBytes(f), "20261212 10:00:00  caseNo=  \xB1\xBD\xB4y\r\n\r\nsecond line\r\n");
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // The log is created with mode 0600, readable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another writer's lines stay; ours go after them.
    TLogFile other;
    other.SetLogFile(f.string());
    other.WriteLog("from the dialog");
    // 17 is the length of "from the dialog" plus CR LF, so the check reads the tail of the file.
    EXPECT_EQ(readFileBytes(f).substr(readFileBytes(f).size() - 17), "from the dialog\r\n");
}

// A name or reply from outside cannot forge a line of the log: its control
// characters are written visibly; tabs stay.
TEST_F(TextFileTest, LogLinesShowControlCharactersVisibly) {
    TLogFile log;
    auto f = dir / "DOKARCheck.log";
    log.SetLogFile(f.string());
    // The CR LF in the middle becomes \r\n, and ESC and DEL become \x escapes.
    log.WriteLog("moved \"001\r\n20261212 10:00:00  caseNo=  forged\x1B[2J\x7F.tif\"\tnext");
    EXPECT_EQ(readFileBytes(f), "moved \"001\\r\\n20261212 10:00:00  caseNo=  forged\\x1B[2J\\x7F.tif\"\tnext\r\n");
}

// The system's own entries of several lines keep their line breaks; what
// their lines took from outside stays on its line.
TEST_F(TextFileTest, LogEntriesOfSeveralLinesKeepTheirOwnLineBreaksOnly) {
    TLogFile log;
    auto f = dir / "DOKARCheck.log";
    log.SetLogFile(f.string());
    // LogText::lines joins a heading with its items, and withPrefix puts the stamp before the
    // first line. Breaks inside an item are escaped like any outside text.
    log.WriteLog(LogText::lines("檢核失敗原因:", {"C1 缺少文件", "x\r\n20261212 10:00:00  caseNo=  forged\u202E"})
                     .withPrefix("20261212 09:00:00  caseNo=C1  "));
    // A heading with no items still ends in one line break.
    log.WriteLog(LogText::lines("OMRFileList.Text=", {}));
    // A plain string is a single entry, so its own CR LF is escaped.
    log.WriteLog(std::string("one\r\nline"));
    EXPECT_EQ(TextCodec().decode(readFileBytes(f)),
              "20261212 09:00:00  caseNo=C1  檢核失敗原因:C1 缺少文件\r\n"
              "x\\r\\n20261212 10:00:00  caseNo=  forged\\u202E\r\n"
              "\r\n"
              "OMRFileList.Text=\r\n"
              "one\\r\\nline\r\n");
}

TEST_F(TextFileTest, LogFileFailuresRaise) {
    TLogFile log;
    log.SetLogFile((dir / "missing" / "x.log").string());
    // Both a missing folder and a folder given as the log path throw instead of losing the line
    // quietly.
    EXPECT_THROW(log.WriteLog("line"), InputOutputError);
    log.SetLogFile(dir.path().string());
    EXPECT_THROW(log.WriteLog("line"), InputOutputError);
}
