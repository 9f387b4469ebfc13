// scripts/deps and scripts/build do only what is needed: one package query for
// every package, an install only of what is missing, a configure only where
// the build folder has none (or another build type, or the packages changed).
// The tools they call are stand-ins on PATH that write down how they were called.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "testsupport/TempDir.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;

class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin);
        // Every package is installed, but for those named in `missing`.
        stub("dpkg-query", "for a in \"$@\"; do case \"$a\" in -*) ;; *) grep -qx \"$a\" '" +
                               (dir / "missing").string() +
                               "' 2>/dev/null || echo \"$a install ok installed\";; esac; done");
        stub("apt-get", "");
        stub("sudo", "\"$@\"");
        stub("cmake", "");
        std::ofstream(dir / "missing");
    }

    // A command on PATH that logs its arguments as one line of calls.log, then runs `body`.
    void stub(const std::string& name, const std::string& body) {
        const fs::path file = bin / name;
        std::ofstream(file) << "#!/bin/sh\necho \"" << name << " $*\" >>'" << (dir / "calls.log").string() << "'\n"
                            << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
    }

    // Runs a script of the checkout with the stand-ins first on PATH; its exit status.
    int run(const std::string& script, const std::string& env = {}) {
        fs::remove(dir / "calls.log");
        const std::string command = "PATH='" + bin.string() + ":/usr/bin:/bin' " + env + " '" + DOKARSCAN_SOURCE_DIR +
                                    "/scripts/" + script + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> calls(const std::string& tool) const {
        std::vector<std::string> out;
        std::ifstream in(dir / "calls.log");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(tool + " ", 0) == 0) out.push_back(line);
        return out;
    }

    static bool configures(const std::vector<std::string>& cmakeCalls) {
        for (const std::string& c : cmakeCalls)
            if (c.find(" -S ") != std::string::npos) return true;
        return false;
    }

    TempDir dir;
    fs::path bin = dir / "bin";
};

TEST_F(Scripts, DepsAsksForEveryPackageInOneQueryAndInstallsOnlyWhatIsMissing) {
    ASSERT_EQ(run("deps"), 0);
    EXPECT_EQ(calls("dpkg-query").size(), 1u);
    EXPECT_TRUE(calls("apt-get").empty());

    std::ofstream(dir / "missing") << "xvfb\nopenbox\n";
    ASSERT_EQ(run("deps"), 0);
    EXPECT_EQ(calls("dpkg-query").size(), 1u);
    const auto apt = calls("apt-get");
    ASSERT_EQ(apt.size(), 2u);
    EXPECT_EQ(apt[0], "apt-get update -qq");
    EXPECT_EQ(apt[1], "apt-get install -y -qq --no-install-recommends xvfb openbox");
}

TEST_F(Scripts, BuildConfiguresOnlyAFolderThatIsNotConfiguredForItsType) {
    const fs::path build = dir / "build";
    const std::string env = "BUILD_DIR='" + build.string() + "'";
    ASSERT_EQ(run("build", env), 0);
    EXPECT_TRUE(configures(calls("cmake"))) << "a new build folder is configured";

    // What a configure leaves, newer than the package database.
    fs::create_directories(build);
    std::ofstream(build / "CMakeCache.txt") << "CMAKE_BUILD_TYPE:STRING=Release\n";
    std::ofstream(build / "Makefile");
    ASSERT_EQ(run("build", env), 0);
    auto cmake = calls("cmake");
    EXPECT_FALSE(configures(cmake)) << "nothing changed: no configure";
    ASSERT_EQ(cmake.size(), 1u);
    EXPECT_NE(cmake[0].find("--build " + build.string()), std::string::npos) << cmake[0];

    ASSERT_EQ(run("build", env + " BUILD_TYPE=Debug"), 0);
    EXPECT_TRUE(configures(calls("cmake"))) << "another build type is configured";

    fs::remove(build / "Makefile");
    ASSERT_EQ(run("build", env), 0);
    EXPECT_TRUE(configures(calls("cmake"))) << "a configure that never ended is done again";
}

}  // namespace
}  // namespace dokarscan::test
