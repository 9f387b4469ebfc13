/*
 * Tests a part file that collects bytes next to a target and replaces the target only on commit,
 * and a helper that writes a whole file that way with chosen permission bits. Each test works in
 * its own TempDir, so a part left behind shows up as an extra name through othersIn. PartFile
 * lives in an inner scope so its destructor has run before the checks after that scope. commit and
 * close return a value that tests false on success and true when the rename fails, and the
 * constructor throws std::system_error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "support/AtomicFile.h"
#include "support/PartFile.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
using namespace dokarscan::test;
namespace fs = std::filesystem;

namespace {

// Names in `dir` other than `keep`: a part left behind shows up here.
std::vector<std::string> othersIn(const fs::path& dir, const std::string& keep) {
    // With keep empty, as in the AtomicFile test, every name is listed, because no entry has an
    // empty filename.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(PartFile, ReplacesTheTargetOnlyWhenCommittedAndLeavesNoPart) {
    // CloseThenDrop closes the stream without committing, so the destructor must still drop the
    // part.
    enum class End { Commit, Drop, CloseThenDrop };
    struct Case {
        const char* name;
        bool targetExists;
        End end;
        const char* expected;  // the target's bytes afterwards; null: absent
    } cases[] = {
        {"commit over an old file", true, End::Commit, "new"},
        {"commit as a new file", false, End::Commit, "new"},
        {"dropped", true, End::Drop, "old"},
        {"closed but not committed", true, End::CloseThenDrop, "old"},
        {"dropped with no old file", false, End::Drop, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path target = dir / "list.txt";
        // The old bytes let the checks tell an untouched target from a replaced one.
        if (c.targetExists) writeFileBytes(target, "old");
        {
            PartFile part(target);
            EXPECT_EQ(part.path().parent_path(), dir.path()) << c.name;
            // rfind from position 0 is a prefix test: the part's name must begin with the target's
            // name followed by .part, and the part must sit in the target's folder.
            EXPECT_EQ(part.path().filename().string().rfind("list.txt.part", 0), 0u) << c.name;
            std::fputs("new", part.stream());
            // For a target that does not exist, readFileBytes is expected to give the empty
            // string.
            EXPECT_EQ(readFileBytes(target), c.targetExists ? "old" : "") << c.name;  // nothing seen before the end
            if (c.end == End::Commit) {
                EXPECT_FALSE(part.commit()) << c.name;
            } else if (c.end == End::CloseThenDrop) {
                EXPECT_FALSE(part.close()) << c.name;
            }
        }
        // These checks see what the destructor left behind; a part dropped with no old file must
        // leave no target at all.
        EXPECT_EQ(fs::exists(target), c.expected != nullptr) << c.name;
        if (c.expected) {
            EXPECT_EQ(readFileBytes(target), c.expected) << c.name;
        }
        // However the part ended, no name other than the target may remain.
        EXPECT_TRUE(othersIn(dir.path(), "list.txt").empty()) << c.name;
    }
}

TEST(PartFile, AFailedRenameKeepsTheTargetAndRemovesThePart) {
    TempDir dir;
    const fs::path target = dir / "busy";
    fs::create_directories(target / "inside");  // a non-empty folder cannot be renamed over
    {
        PartFile part(target);
        std::fputs("x", part.stream());
        // commit returns true because the rename fails; the end of the scope must then delete the
        // part.
        EXPECT_TRUE(part.commit());
    }
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_TRUE(othersIn(dir.path(), "busy").empty());
}

TEST(PartFile, CannotBeCreatedInAMissingFolder) {
    TempDir dir;
    try {
        // The constructor throws before the object exists, and FAIL catches the case where it does
        // not.
        PartFile part(dir / "missing/file.txt");
        FAIL() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        // The message must name the target's path, not the part's.
        EXPECT_NE(std::string(e.what()).find("cannot create the file " + (dir / "missing/file.txt").string()),
                  std::string::npos);
    }
}

TEST(AtomicFile, WritesTheBytesWithTheGivenModeWhateverTheUmask) {
    TempDir dir;
    // Under umask 077 a plain create would lose the group and other bits, so a surviving 0644
    // shows that the helper sets the mode itself.
    const mode_t old = umask(077);
    for (int mode : {0644, 0600, 0640}) {
        const fs::path file = dir / std::string("f").append(std::to_string(mode));
        writeFileAtomically(file, "abc", mode);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
        EXPECT_EQ(readFileBytes(file), "abc");
    }
    // The umask is restored before the writes that use the default mode.
    umask(old);
    // Without a mode, empty content still creates a file, of size 0.
    writeFileAtomically(dir / "empty", "");
    EXPECT_TRUE(fs::exists(dir / "empty"));
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
    try {
        writeFileAtomically(dir / "missing/file", "x");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message is "cannot write", the path, a colon and the system's text for the error.
        EXPECT_EQ(std::string(e.what()),
                  "cannot write " + (dir / "missing/file").string() + ": No such file or directory");
    }
    // Names use the decimal form of each mode, so 0644, 0600 and 0640 give f420, f384 and f416;
    // with empty that makes four.
    EXPECT_EQ(othersIn(dir.path(), "").size(), 4u);  // the four files, no parts
}

// A file replaced keeps its own permission bits unless a mode is given (a log
// is made private again); a new one gets 0644.
TEST(AtomicFile, AFileReplacedKeepsItsPermissionBitsUnlessAModeIsGiven) {
    TempDir dir;
    auto modeOf = [](const fs::path& f) {
        struct stat st {};
        EXPECT_EQ(stat(f.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    // umask 022 makes the default mode of a new file expected as exactly 0644.
    const mode_t old = umask(022);
    writeFileAtomically(dir / "new", "x");
    EXPECT_EQ(modeOf(dir / "new"), 0644u);
    umask(old);
    // chmod sets each mode after a first write, 0444 included. A second write without a mode must
    // carry the mode over, and a third with 0600 must override it.
    for (mode_t kept : {0444, 0640, 0600, 0664}) {
        const fs::path file = dir / std::string("g").append(std::to_string(kept));
        writeFileAtomically(file, "old");
        ASSERT_EQ(chmod(file.c_str(), kept), 0);
        writeFileAtomically(file, "new");
        EXPECT_EQ(modeOf(file), kept);
        EXPECT_EQ(readFileBytes(file), "new");
        writeFileAtomically(file, "private", 0600);
        EXPECT_EQ(modeOf(file), 0600u);
    }
}
