// What the operator learns when the start-up moved pages aside after a crash,
// and that the modes that clear the case root clear those pages too.
#include <gtest/gtest.h>

#include "FormTestSupport.h"
#include "control/store/ListFile.h"

using namespace dokarscan;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class StartupMendingTest : public ::testing::Test {
protected:
    fs::path caseRoot(const std::string& mode) const { return fx.dir / "data/DokarScan/Scantemp/MTG01/U01" / mode; }

    // A case folder with one page that no list names, as a crash between a
    // case's first page and its list line leaves it.
    fs::path plantUnlistedCase(const std::string& mode) const {
        const fs::path doc = caseRoot(mode) / "B000000000000001" / "A0000001";
        fs::create_directories(doc);
        dokarscan::test::writeFileBytes(doc / "001_A0000001011112A.tif", "the operator's page");
        return doc / "001_A0000001011112A.tif";
    }

    // Starts a fresh control in `mode`; the messages of its start-up.
    Lines startOnce(const std::string& mode) {
        auto form = fx.makeForm(mode);
        return fx.runStartup(*form);
    }

    dokarscan::test::ShellFixture fx;
};

TEST_F(StartupMendingTest, TheOperatorIsToldOnceWhereThePagesWent) {
    for (const std::string mode : {"NSCAN", "ASCAN"}) {
        SCOPED_TRACE(mode);
        fs::create_directories(caseRoot(mode));
        plantUnlistedCase(mode);
        const fs::path aside = caseRoot(mode) / "UnlistedPages";
        const fs::path kept = aside / "B000000000000001" / "A0000001" / "001_A0000001011112A.tif";

        EXPECT_EQ(startOnce(mode),
                  Lines{"上次作業未正常結束,有1個未列入清單的影像檔案或資料夾已移至「" + aside.string() + "」,請檢查"});
        // The page is where the message says.
        EXPECT_EQ(dokarscan::test::readFileBytes(kept), "the operator's page");

        EXPECT_EQ(startOnce(mode), Lines{}) << "told once";
        EXPECT_TRUE(fs::exists(kept));
    }
}

// The modes that keep only the page's case clear the case root whole, pages
// moved aside by an earlier start-up and by this one included, without a word.
TEST_F(StartupMendingTest, TheModesThatClearTheCaseRootClearItWholeAndSayNothing) {
    for (const std::string mode : {"RSCAN", "DSCAN", "ESCAN", "FSCAN"}) {
        SCOPED_TRACE(mode);
        const fs::path earlier = caseRoot(mode) / "UnlistedPages" / "B000000000000009" / "001_A0000001011112A.tif";
        fs::create_directories(earlier.parent_path());
        dokarscan::test::writeFileBytes(earlier, "moved aside before");
        plantUnlistedCase(mode);

        EXPECT_EQ(startOnce(mode), Lines{});
        EXPECT_FALSE(fs::exists(caseRoot(mode) / "UnlistedPages"));
        EXPECT_FALSE(fs::exists(caseRoot(mode) / "B000000000000001"));
    }
}

// A page name with a line break, moved aside, cannot forge a line of the log.
TEST_F(StartupMendingTest, ANameFromAPageFileStaysOnItsLogLine) {
    // A listed document whose list does not name the file: the file goes aside on its own.
    const fs::path doc = caseRoot("NSCAN") / "B000000000000001" / "A0000001";
    fs::create_directories(doc);
    control::writeListFile(caseRoot("NSCAN") / "CaseList.dat", {"B000000000000001"});
    control::writeListFile(doc.parent_path() / "CaseDocNo.dat", {"A0000001"});
    control::writeListFile(doc.parent_path() / "CaseDocNo_Copies.dat", {"1"});
    control::writeListFile(doc / "Context.dat", {});
    dokarscan::test::writeFileBytes(doc / "001_A\r\n20991231 23:59:59  caseNo=X  forged.tif", "page");

    ASSERT_EQ(startOnce("NSCAN").size(), 1u);

    const std::string log = dokarscan::test::readFileBytes(fx.dir / "share/QTX/LN_DOKAR/DOKARCheck.log");
    EXPECT_EQ(log.find("\n2099"), std::string::npos) << log;
    EXPECT_NE(log.find("001_A\\r\\n20991231"), std::string::npos) << log;
}

}  // namespace
