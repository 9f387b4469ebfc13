#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/FolderHelpers.h"
#include "support/LocalSettings.h"
#include "support/SupportError.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
using namespace dokarscan::test;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p, const std::string& bytes = "x") {
    fs::create_directories(p.parent_path());
    writeFileBytes(p, bytes);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(old_); }

private:
    fs::path old_;
};

// A data root with a case folder, and a folder outside it that must survive.
class DeleteDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        touch(root / "case1" / "doc" / "001_A.tif");
        touch(outside / "secret.txt", "keep");
        fs::create_directories(outside / "sub");
    }
    bool outsideIntact() const {
        return readFileBytes(outside / "secret.txt") == "keep" && fs::is_directory(outside / "sub");
    }

    TempDir base;
    fs::path root = base / "data";
    fs::path outside = base / "outside";
};

}  // namespace

TEST(ForceDirectories, CreatesEveryMissingFolderAndAppendsTheSlash) {
    TempDir dir;
    std::string path = (dir / "a" / "b" / "c").string();
    ForceDirectories(path);
    EXPECT_EQ(path, (dir / "a" / "b" / "c").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));

    // Everything there already: nothing changes, the variable keeps its slash.
    touch(dir / "a" / "b" / "c" / "f");
    ForceDirectories(path);
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(readFileBytes(dir / "a" / "b" / "c" / "f"), "x");

    std::string empty;
    ForceDirectories(empty);
    EXPECT_EQ(empty, "");

    ScopedCwd cwd(dir.path());
    std::string relative = "r/s";
    ForceDirectories(relative);
    EXPECT_EQ(relative, "r/s/");
    EXPECT_TRUE(fs::is_directory(dir / "r" / "s"));
}

TEST(ForceDirectories, AFileInTheWayFails) {
    TempDir dir;
    touch(dir / "x" / "file", "not a folder");
    std::string path = (dir / "x" / "file" / "deeper").string();
    EXPECT_THROW(ForceDirectories(path), InputOutputError);
    EXPECT_EQ(readFileBytes(dir / "x" / "file"), "not a folder");
}

TEST_F(DeleteDirectoryTest, DeletesAFolderWithEverythingInIt) {
    touch(root / "case1" / "Context.dat");
    touch(root / "case1" / "doc" / "readonly.tif");
    chmod((root / "case1" / "doc" / "readonly.tif").c_str(), 0444);
    fs::create_directories(root / "case1" / "locked" / "inner");
    touch(root / "case1" / "locked" / "inner" / "f");
    chmod((root / "case1" / "locked").c_str(), 0500);
    DeleteDirectory((root / "case1").string(), root);
    EXPECT_FALSE(fs::exists(root / "case1"));
    EXPECT_TRUE(fs::is_directory(root));
}

TEST_F(DeleteDirectoryTest, LinksInsideAreRemovedAsLinks) {
    fs::create_directory_symlink(outside, root / "case1" / "doc" / "dirlink");
    fs::create_symlink(outside / "secret.txt", root / "case1" / "filelink");
    fs::create_symlink(base / "dangling", root / "case1" / "dangling");
    DeleteDirectory((root / "case1").string() + "/", root);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "case1")));
    EXPECT_TRUE(outsideIntact());
}

// The two other removals share the walk: links inside are removed as links, and
// the checked one refuses what DeleteDirectory silently leaves.
TEST_F(DeleteDirectoryTest, CheckedAndOwnRemovalsNeverFollowLinks) {
    fs::create_directory_symlink(outside, root / "case1" / "doc" / "dirlink");
    fs::create_symlink(outside / "secret.txt", root / "case1" / "filelink");
    fs::create_directory_symlink(outside, root / "linked");
    touch(root / "case2" / "a.txt");

    EXPECT_TRUE(RemoveTreeInsideRoot(root / "case1", root));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "case1")));
    EXPECT_FALSE(RemoveTreeInsideRoot(root / "case1", root));  // nothing left to remove
    EXPECT_THROW(RemoveTreeInsideRoot(root / "linked", root), std::runtime_error);
    EXPECT_THROW(RemoveTreeInsideRoot(root / "case2" / "a.txt", root), std::runtime_error);
    EXPECT_THROW(RemoveTreeInsideRoot(root, root), std::runtime_error);
    EXPECT_THROW(RemoveTreeInsideRoot(outside / "sub", root), std::runtime_error);
    EXPECT_TRUE(fs::exists(root / "case2" / "a.txt"));

    EXPECT_FALSE(RemoveOwnTree(root / "linked"));  // the link goes, not what it leads to
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "linked")));
    EXPECT_FALSE(RemoveOwnTree((root / "case2").string() + "/"));
    EXPECT_FALSE(fs::exists(root / "case2"));
    EXPECT_FALSE(RemoveOwnTree(root / "never-made"));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(DeleteDirectoryTest, RefusalTable) {
    fs::create_directory_symlink(outside, root / "linkout");
    fs::create_directory_symlink(root / "case1", root / "linkin");
    touch(root / "plain.txt");
    const std::string r = root.string();
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"/", "the file system root"},
        {r + "/case1/../case1", "a .. component"},
        {r + "/./case1", "a . component"},
        {r + "/case1/.", "a trailing . component"},
        {r + "/missing", "not there"},
        {r + "/plain.txt", "a file"},
        {r, "the data root itself"},
        {r + "/", "the data root itself, with slash"},
        {outside.string(), "outside the data root"},
        {r + "/linkout", "a link to a folder outside"},
        {r + "/linkout/sub", "a folder reached through a link to outside"},
        {r + "/linkin", "a link to a folder inside"},
        {base.path().string(), "the parent of the data root"},
    };
    for (const auto& c : cases) {
        DeleteDirectory(c.path, root);
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(outsideIntact());
        EXPECT_TRUE(fs::exists(root / "case1" / "doc" / "001_A.tif"));
        EXPECT_TRUE(fs::is_symlink(root / "linkout"));
        EXPECT_TRUE(fs::is_symlink(root / "linkin"));
        EXPECT_TRUE(fs::exists(root / "plain.txt"));
    }
}

TEST_F(DeleteDirectoryTest, ShortPathsAreRefused) {
    for (const char* name : {"q", "qq", "qqq", "qqqq"}) fs::create_directories(root / name);
    ScopedCwd cwd(root);
    DeleteDirectory("q/", root);   // 2 characters
    DeleteDirectory("qq", root);   // "qq/": 3 characters
    DeleteDirectory("qqq", root);  // "qqq/" has 4, but the path as given has 3
    DeleteDirectory("qqqq", root);
    EXPECT_TRUE(fs::is_directory(root / "q"));
    EXPECT_TRUE(fs::is_directory(root / "qq"));
    EXPECT_TRUE(fs::is_directory(root / "qqq"));
    EXPECT_FALSE(fs::exists(root / "qqqq"));
}

TEST_F(DeleteDirectoryTest, WithoutARootActsInsideTheDataRootSetting) {
    LocalSettings saved = LocalSettings::current();
    LocalSettings s = saved;
    s.dataRoot = root;
    LocalSettings::setCurrent(s);
    DeleteDirectory(outside.string());
    DeleteDirectory((root / "case1").string());
    LocalSettings::setCurrent(saved);
    EXPECT_TRUE(outsideIntact());
    EXPECT_FALSE(fs::exists(root / "case1"));
    DeleteDirectory((root / "case1").string(), fs::path());  // no root: nothing at all
    EXPECT_TRUE(fs::is_directory(root));
}

TEST(HasSubDirectories, OnlyVisibleRealFolders) {
    TempDir dir;
    EXPECT_FALSE(HasSubDirectories(dir.path().string() + "/"));
    EXPECT_FALSE(HasSubDirectories((dir / "missing/").string()));
    touch(dir / "file");
    fs::create_directory(dir / ".hidden");
    fs::create_directory(dir.path().parent_path() / (dir.path().filename().string() + "-target"));
    fs::create_directory_symlink(dir.path().parent_path() / (dir.path().filename().string() + "-target"), dir / "link");
    EXPECT_FALSE(HasSubDirectories(dir.path().string() + "/"));
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(HasSubDirectories(dir.path().string() + "/"));
    fs::remove(dir.path().parent_path() / (dir.path().filename().string() + "-target"));
}

TEST(RemoveEmptySubDirs, RemovesOnlyEmptyDirectSubFolders) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    touch(dir / "withfile" / "f");
    fs::create_directories(dir / "withsub" / "inner");
    touch(dir / "withhidden" / ".h");
    fs::create_directories(dir / "withhiddendir" / ".git");
    fs::create_directories(dir / ".hiddenempty");
    fs::create_directories(dir / "target");
    fs::create_directory_symlink(dir / "target", dir / "zlink");
    touch(dir / "plainfile");
    RemoveEmptySubDirs(dir.path().string() + "/");
    EXPECT_FALSE(fs::exists(dir / "empty"));
    EXPECT_FALSE(fs::exists(dir / "target"));  // an empty folder like any other
    for (const char* kept : {"withfile", "withsub", "withsub/inner", "withhidden", "withhiddendir", ".hiddenempty"})
        EXPECT_TRUE(fs::is_directory(dir / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(dir / "zlink"));
    EXPECT_TRUE(fs::exists(dir / "plainfile"));
    RemoveEmptySubDirs((dir / "missing/").string());  // nothing to do
}

TEST(RemoveEmptySubDirs, AFolderThatCannotBeRemovedFails) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    fs::create_directories(dir / "p" / "empty");
    chmod((dir / "p").c_str(), 0555);
    EXPECT_THROW(RemoveEmptySubDirs((dir / "p/").string()), InputOutputError);
    chmod((dir / "p").c_str(), 0755);
}

TEST(LocalAppDataPath, XdgDataHomeWithSlash) {
    {
        ScopedEnv env("XDG_DATA_HOME", "/srv/userdata");
        EXPECT_EQ(LocalAppDataPath(), "/srv/userdata/");
    }
    {
        ScopedEnv env("XDG_DATA_HOME", "/srv/userdata/");
        EXPECT_EQ(LocalAppDataPath(), "/srv/userdata/");
    }
    ScopedEnv env("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/operator");
    EXPECT_EQ(LocalAppDataPath(), "/home/operator/.local/share/");
}
