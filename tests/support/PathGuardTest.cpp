#include <gtest/gtest.h>

#include "support/PathGuard.h"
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
    for (const auto& c : cases) EXPECT_EQ(isPlainComponent(c.name), c.ok) << c.name;
}

TEST(PathGuard, InsideRootFollowsDotDotAndLinks) {
    dokarscan::test::TempDir dir;
    fs::create_directories(dir / "root/sub");
    fs::create_directories(dir / "outside");
    fs::create_directory_symlink(dir / "outside", dir / "root/link");
    const fs::path root = dir / "root";
    EXPECT_TRUE(isInsideRoot(root, root));
    EXPECT_TRUE(isInsideRoot(root / "sub/new/file", root));
    EXPECT_FALSE(isInsideRoot(root / "../outside", root));
    EXPECT_FALSE(isInsideRoot(root / "sub/../../outside", root));
    EXPECT_FALSE(isInsideRoot(root / "link/x", root));
    EXPECT_FALSE(isInsideRoot(dir / "rootx", root));
}

TEST(PathGuard, MapsServerLocalPathUnderRoot) {
    dokarscan::test::TempDir dir;
    const fs::path root = dir.path();
    EXPECT_EQ(mapServerLocalPath("D:\\Scan\\", root), root.string() + "/Scan/");
    EXPECT_EQ(mapServerLocalPath("\\a\\b", root), root.string() + "/a/b/");
    EXPECT_THROW(mapServerLocalPath("C:\\..\\..\\etc", root), std::runtime_error);
}
