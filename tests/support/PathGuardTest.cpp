/*
 * Tests the checks that keep names and paths inside a chosen folder. isPlainComponent accepts a
 * single path element and requirePlainComponent throws std::runtime_error for the same refusals.
 * isInsideRoot follows .. and symbolic links before comparing with the root. mapServerLocalPath
 * turns a backslash path, with an optional drive letter, into a path under the root.
 */
#include <gtest/gtest.h>

#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
namespace fs = std::filesystem;

TEST(PathGuard, PlainComponentTable) {
    struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"A0001", true}, {"未配號0001", true}, {"a.b", true},   {"", false},     {".", false},
        {"..", false},   {"a/b", false},       {"a\\b", false}, {"/abs", false}, {std::string("a\0b", 3), false},
        {"..x", true}};
    // The three-byte string keeps a NUL that a C string would end at. "..x" passes because only
    // "." and ".." themselves are refused.
    for (const auto& c : cases) EXPECT_EQ(isPlainComponent(c.name), c.ok) << c.name;
}

// Characters that would hide or reorder a name, or break the line it stands
// on; their neighbours in the code charts pass.
TEST(PathGuard, NamesWithControlsBidiSeparatorsOrAByteOrderMarkAreNoPlainComponents) {
    struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"a\tb", false},           {"a\r\nb", false},         {"a\x1B[2J", false},      {"a\x7F", false},
        {"a\u0080b", false},       {"a\u0085b", false},       {"a\u009Fb", false},      {"a\u00A0b", true},
        {"a\u202Afit.exe", false}, {"a\u202Efit.exe", false}, {"a\u202Fb", true},       {"a\u2066b", false},
        {"a\u2069b", false},       {"a\u2065b", true},        {"a\u206Ab", true},       {"a\u2028b", false},
        {"a\u2029b", false},       {"a\u2027b", true},        {"\uFEFF001.tif", false}, {"a\uFEFEb", true},
        {"未配號\u00E9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPlainComponent(c.name), c.ok) << VisibleControls(c.name);
        if (!c.ok) {
            // Every refused name must also make requirePlainComponent throw.
            EXPECT_THROW(requirePlainComponent(c.name, "name"), std::runtime_error);
        }
    }
    // A refused name is shown with what it hides written out.
    try {
        // The label passed here is the caller's own wording; the check only needs the escaped name
        // in the message.
        requirePlainComponent("a\u202Efit.exe", "附件名稱");
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("a\\u202Efit.exe"), std::string::npos) << e.what();
    }
}

TEST(PathGuard, InsideRootFollowsDotDotAndLinks) {
    dokarscan::test::TempDir dir;
    fs::create_directories(dir / "root/sub");
    fs::create_directories(dir / "outside");
    // The link sits inside root but points outside, so any path through it must count as outside.
    fs::create_directory_symlink(dir / "outside", dir / "root/link");
    const fs::path root = dir / "root";
    EXPECT_TRUE(isInsideRoot(root, root));
    EXPECT_TRUE(isInsideRoot(root / "sub/new/file", root));
    EXPECT_FALSE(isInsideRoot(root / "../outside", root));
    EXPECT_FALSE(isInsideRoot(root / "sub/../../outside", root));
    EXPECT_FALSE(isInsideRoot(root / "link/x", root));
    // rootx begins with root's text but is a different folder, so it must be outside.
    EXPECT_FALSE(isInsideRoot(dir / "rootx", root));
}

TEST(PathGuard, MapsServerLocalPathUnderRoot) {
    dokarscan::test::TempDir dir;
    const fs::path root = dir.path();
    // The drive letter is dropped and backslashes become slashes. The result ends in a slash
    // whether or not the input did.
    EXPECT_EQ(mapServerLocalPath("D:\\Scan\\", root), root.string() + "/Scan/");
    EXPECT_EQ(mapServerLocalPath("\\a\\b", root), root.string() + "/a/b/");
    // Climbing above the root with .. throws rather than stopping at the root.
    EXPECT_THROW(mapServerLocalPath("C:\\..\\..\\etc", root), std::runtime_error);
}
