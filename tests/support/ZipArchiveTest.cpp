/*
 * Tests ZipFiles and UnzipFile against real archives in a temporary folder that each test gets
 * from the ZipTest fixture. Archives come either from ZipFiles or from makeArchive, which calls
 * libzip directly so it can store names the helpers would never write: backslashes, "..", control
 * and bidi characters, and symlink entries. The results are then read back with entryNames, or
 * unpacked and checked with filesBelow and readFileBytes. The cases cover entry order and naming,
 * appending, refusal of hostile or oversized archives, links inside the destination, and damaged
 * input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "support/ZipArchive.h"
#include "testsupport/TempDir.h"

namespace dokarscan::support {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One entry for makeArchive. A name ending in '/' becomes a directory entry and its bytes are
// ignored; link marks a Unix symlink whose target is bytes.
struct Entry {
    std::string name;
    std::string bytes;
    bool link = false;
};

// Writes an archive entry by entry, names exactly as given.
void makeArchive(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    int code = 0;
    // ZIP_TRUNCATE replaces any archive already at the path, so the loops in the hostile and link
    // tests can reuse one file name.
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const auto& e : entries) {
        zip_int64_t idx;
        // An empty name does not count as a directory and goes through zip_file_add.
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The buffer is not copied and must stay valid until zip_close; that holds because
            // entries outlives this call.
            zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
            // ZIP_FL_ENC_RAW stores the name bytes unchanged, so the control and bidi characters
            // in the hostile cases reach the archive as written.
            idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        }
        // An ASSERT inside a void helper returns only from makeArchive, so the calling test keeps
        // running after a failure here.
        ASSERT_GE(idx, 0) << e.name << ": " << zip_strerror(za);
        // The upper 16 bits of the external attributes hold the Unix mode, and S_IFLNK there marks
        // the entry as a symlink.
        if (e.link)
            zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Names come in archive index order. The result is an empty vector when the file cannot be opened
// as an archive.
std::vector<std::string> entryNames(const std::filesystem::path& file) {
    int code = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &code);
    std::vector<std::string> names;
    if (!za) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.push_back(zip_get_name(za, i, 0));
    // The archive was opened read-only, so discarding it writes nothing back.
    zip_discard(za);
    return names;
}

// Paths are relative to root, use '/' separators, end in '/' for directories and are sorted, so
// expectations do not depend on directory iteration order.
std::vector<std::string> filesBelow(const std::filesystem::path& root) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        out.push_back(std::filesystem::relative(e.path(), root).generic_string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

class ZipTest : public ::testing::Test {
protected:
    // Creates any missing parent folders and returns the full path, so tests can pass the result
    // straight into the file list for ZipFiles.
    std::filesystem::path put(const std::string& rel, const std::string& bytes) {
        auto p = dir / rel;
        std::filesystem::create_directories(p.parent_path());
        writeFileBytes(p, bytes);
        return p;
    }
    TempDir dir;
};

TEST_F(ZipTest, FlatArchiveKeepsTheListedOrderAndBareNames) {
    auto ctx = put("up/Context.dat", "001_A.tif\r\n");
    auto p2 = put("up/doc1/002_B.tif", "page two");
    auto p1 = put("up/doc1/001_A.tif", "page one");
    auto archive = dir / "case.zip";
    // With both flags false each entry gets a bare file name in the listed order, so {p2, ctx, p1}
    // gives 002_B.tif, Context.dat, 001_A.tif even though the files sit in two folders.
    ASSERT_TRUE(ZipFiles(archive, dir / "up", {p2, ctx, p1}, false, false));
    EXPECT_THAT(entryNames(archive), ElementsAre("002_B.tif", "Context.dat", "001_A.tif"));

    auto out = dir / "out";
    ASSERT_TRUE(UnzipFile(archive, out, true));
    EXPECT_THAT(filesBelow(out), ElementsAre("001_A.tif", "002_B.tif", "Context.dat"));
    EXPECT_EQ(readFileBytes(out / "002_B.tif"), "page two");
}

TEST_F(ZipTest, SameBareNameFromTwoFoldersUnpacksAsTheLaterFile) {
    auto a = put("d1/page.tif", "first");
    auto b = put("d2/page.tif", "second");
    auto archive = dir / "dup.zip";
    // Both files are stored as page.tif. The flat unpack writes them in turn, so the second one
    // overwrites the first.
    ASSERT_TRUE(ZipFiles(archive, dir.path(), {a, b}, false, false));
    ASSERT_TRUE(UnzipFile(archive, dir / "out", false));
    EXPECT_EQ(readFileBytes(dir / "out" / "page.tif"), "second");
}

TEST_F(ZipTest, ZippingIntoAnExistingArchiveAddsToIt) {
    auto archive = dir / "a.zip";
    ASSERT_TRUE(ZipFiles(archive, dir.path(), {put("x.txt", "x")}, false, false));
    // The second call opens the existing archive and appends to it rather than replacing it.
    ASSERT_TRUE(ZipFiles(archive, dir.path(), {put("y.txt", "y")}, false, false));
    EXPECT_THAT(entryNames(archive), ElementsAre("x.txt", "y.txt"));
}

TEST_F(ZipTest, RelativePathsKeepFoldersBelowTheRoot) {
    put("root/a/1.txt", "1");
    put("root/a/b/2.txt", "2");
    auto archive = dir / "r.zip";
    // Passing the folder a with both flags true adds its files recursively, named relative to
    // root.
    ASSERT_TRUE(ZipFiles(archive, dir / "root", {dir / "root" / "a"}, true, true));
    EXPECT_THAT(entryNames(archive), ElementsAre("a/1.txt", "a/b/2.txt"));
}

TEST_F(ZipTest, MissingListedFileFailsAndLeavesTheArchiveAsItWas) {
    auto archive = dir / "a.zip";
    ASSERT_TRUE(ZipFiles(archive, dir.path(), {put("x.txt", "x")}, false, false));
    auto before = readFileBytes(archive);
    // gone.tif does not exist. The archive bytes are compared to show that y.txt was not added
    // either.
    EXPECT_THROW(ZipFiles(archive, dir.path(), {put("y.txt", "y"), dir / "gone.tif"}, false, false), ZipError);
    EXPECT_EQ(readFileBytes(archive), before);
}

TEST_F(ZipTest, UnzipWithAndWithoutFoldersOverwritingAlways) {
    auto archive = dir / "s.zip";
    // Besides the explicit "OMR/" entry, the folders OMR/sub and b appear only inside file names
    // and must still be created.
    makeArchive(archive, {{"OMR/", ""}, {"OMR/set.ini", "new ini"}, {"OMR/sub/a.txt", "A1"}, {"b/a.txt", "A2"}});

    auto withFolders = dir / "with";
    put("with/OMR/set.ini", "old ini");
    ASSERT_TRUE(UnzipFile(archive, withFolders, true));
    EXPECT_THAT(filesBelow(withFolders),
                ElementsAre("OMR/", "OMR/set.ini", "OMR/sub/", "OMR/sub/a.txt", "b/", "b/a.txt"));
    EXPECT_EQ(readFileBytes(withFolders / "OMR" / "set.ini"), "new ini");

    auto flat = dir / "flat";
    put("flat/a.txt", "old");
    // Flat mode drops folders, so OMR/sub/a.txt and then b/a.txt both land on a.txt. The later
    // entry wins and the old file is overwritten.
    ASSERT_TRUE(UnzipFile(archive, flat, false));
    EXPECT_THAT(filesBelow(flat), ElementsAre("a.txt", "set.ini"));
    EXPECT_EQ(readFileBytes(flat / "a.txt"), "A2");  // the later entry wins
}

TEST_F(ZipTest, BackslashSeparatorsMakeFoldersToo) {
    auto archive = dir / "w.zip";
    makeArchive(archive, {{"img\\001.tif", "p"}});
    ASSERT_TRUE(UnzipFile(archive, dir / "out", true));
    EXPECT_EQ(readFileBytes(dir / "out" / "img" / "001.tif"), "p");
}

TEST_F(ZipTest, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::vector<Entry> entries;
        std::string why;
    };
    // Each case puts a harmless ok.txt before the hostile entry, which shows that all names are
    // checked before anything is written. why is the expected substring of the message, and two
    // cases check the quoted, escaped form of the name.
    const std::vector<Case> cases = {
        {{{"ok.txt", "1"}, {"../evil.txt", "x"}}, "leaves"},
        {{{"ok.txt", "1"}, {"a/../../evil.txt", "x"}}, "leaves"},
        {{{"ok.txt", "1"}, {"a\\..\\..\\evil.txt", "x"}}, "leaves"},
        {{{"ok.txt", "1"}, {"/tmp/evil.txt", "x"}}, "absolute"},
        {{{"ok.txt", "1"}, {"\\evil.txt", "x"}}, "absolute"},
        {{{"ok.txt", "1"}, {"C:/evil.txt", "x"}}, "absolute"},
        {{{"ok.txt", "1"}, {"link", "/etc/passwd", true}}, "link"},
        {{{"ok.txt", "1"}, {"..", "x"}}, "leaves"},
        // A line break would forge lines of list files, messages and the log.
        {{{"ok.txt", "1"}, {"001.tif\r\nforged", "x"}}, "unsafe name refused: \"001.tif\\r\\nforged\""},
        {{{"ok.txt", "1"}, {"img/\x1B[2J.tif", "x"}}, "unsafe name"},
        // Names that show as other names or break the line in other ways.
        {{{"ok.txt", "1"}, {"a\u202Efit.exe", "x"}}, "unsafe name refused: \"a\\u202Efit.exe\""},
        {{{"ok.txt", "1"}, {"img/a\u2067b.tif", "x"}}, "unsafe name"},
        {{{"ok.txt", "1"}, {"a\u0085b.tif", "x"}}, "unsafe name"},
        {{{"ok.txt", "1"}, {"a\u2028b.tif", "x"}}, "unsafe name"},
        {{{"ok.txt", "1"}, {"\uFEFFContext.dat", "x"}}, "unsafe name"},
    };
    for (bool recreate : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.entries.back().name + (recreate ? " with folders" : " flat"));
            auto archive = dir / "h.zip";
            makeArchive(archive, c.entries);
            // dest sits two levels down, so an escape of one level would land in box/evil.txt and
            // an escape of two in dir/evil.txt.
            auto out = dir / "box" / "dest";
            try {
                UnzipFile(archive, out, recreate);
                ADD_FAILURE() << "not refused";
            } catch (const ZipError& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.why));
            }
            EXPECT_FALSE(std::filesystem::exists(out / "ok.txt"));
            EXPECT_FALSE(std::filesystem::exists(dir / "box" / "evil.txt"));
            EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
        }
    }
}

TEST_F(ZipTest, ArchivesOverTheCapsAreRefused) {
    auto archive = dir / "big.zip";
    makeArchive(archive, {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(600, 'b')}, {"c.txt", "c"}});
    // The archive holds 3 entries of 600, 600 and 1 bytes, 1201 in all. A count cap of 2 and a
    // size cap of 1000 each fail, while {3, 1201} passes, so both caps allow values equal to them.
    EXPECT_THROW(UnzipFile(archive, dir / "o1", true, UnzipLimits{2, 1 << 20}), ZipError);
    EXPECT_THROW(UnzipFile(archive, dir / "o2", true, UnzipLimits{10, 1000}), ZipError);
    EXPECT_FALSE(std::filesystem::exists(dir / "o1" / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "o2" / "a.txt"));
    EXPECT_TRUE(UnzipFile(archive, dir / "o3", true, UnzipLimits{3, 1201}));
}

TEST_F(ZipTest, LinkInsideTheDestinationIsNotFollowed) {
    auto outside = dir / "outside";
    std::filesystem::create_directories(outside);
    put("victim.txt", "keep me");
    auto dest = dir / "dest";
    std::filesystem::create_directories(dest);
    // dest/sub links to a folder outside dest and dest/page.tif links to a file outside it.
    std::filesystem::create_directory_symlink(outside, dest / "sub");
    std::filesystem::create_symlink(dir / "victim.txt", dest / "page.tif");

    auto archive = dir / "l.zip";
    // Each name would be written through the sub link, so each must be refused while outside stays
    // empty.
    for (const std::string name : {"sub/x.txt", "sub/deeper/x.txt", "sub/made/"}) {
        SCOPED_TRACE(name);
        makeArchive(archive, {{name, "x"}});
        EXPECT_THROW(UnzipFile(archive, dest, true), ZipError);
        EXPECT_TRUE(std::filesystem::is_empty(outside));
    }

    makeArchive(archive, {{"page.tif", "new page"}});
    // Unpacking replaces the link itself rather than writing through it to victim.txt.
    ASSERT_TRUE(UnzipFile(archive, dest, false));
    EXPECT_EQ(readFileBytes(dir / "victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dest / "page.tif"));
    EXPECT_EQ(readFileBytes(dest / "page.tif"), "new page");
}

TEST_F(ZipTest, NotAZipOrDamagedIsAClearFailure) {
    // An HTML reply saved under a .zip name must be reported as not being an archive.
    auto text = put("reply.zip", "<html>login</html>");
    try {
        UnzipFile(text, dir / "o", true);
        ADD_FAILURE();
    } catch (const ZipError& e) {
        EXPECT_THAT(e.what(), HasSubstr("not a ZIP archive"));
    }
    EXPECT_THROW(UnzipFile(dir / "missing.zip", dir / "o", true), ZipError);

    auto archive = dir / "cut.zip";
    makeArchive(archive, {{"a.txt", std::string(5000, 'q')}});
    auto bytes = readFileBytes(archive);
    // Keeping only the first half cuts off the end of the archive, so it can no longer be opened.
    writeFileBytes(archive, bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(UnzipFile(archive, dir / "o", true), ZipError);
}

TEST_F(ZipTest, CorruptedDataLeavesNoHalfFile) {
    auto archive = dir / "bad.zip";
    std::string content(20000, 'x');
    // The varied letters stop the data from compressing to a few bytes, so the byte flipped at a
    // third of the file falls in the compressed stream.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + (i * 7919) % 26);
    makeArchive(archive, {{"a.txt", content}});
    auto bytes = readFileBytes(archive);
    bytes[bytes.size() / 3] ^= 0x55;  // inside the compressed data
    writeFileBytes(archive, bytes);
    put("o/a.txt", "previous");
    // Failing must leave the earlier a.txt untouched and no partial or temporary file beside it.
    EXPECT_THROW(UnzipFile(archive, dir / "o", true), ZipError);
    EXPECT_EQ(readFileBytes(dir / "o" / "a.txt"), "previous");
    EXPECT_THAT(filesBelow(dir / "o"), ElementsAre("a.txt"));
}

}  // namespace
}  // namespace dokarscan::support
