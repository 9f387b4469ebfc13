#include "CrashFixture.h"
#include "workspace/pages/PageClassification.h"

// The thumbnail menu's classification killed at every point: into a document
// the case has, into a new copy of a divided document, into a form the case
// lacks, and into a new custom document. After the mending each page is in
// exactly one place and every listed document has its folder.
namespace dokarscan::workspace::test::crash {
namespace {

class CrashSafetyClassificationTest : public CrashSafetyOperatorTest {
protected:
    // The unclassified page of the first case and the page of one of its documents.
    Lines markedPages(const std::string& docDir) const {
        Lines out;
        for (const std::string& d : {filingSettings.attachDir, docDir})
            for (const std::string& p : store.readList(root / kCase1 / d / control::kContextFile))
                out.push_back((root / kCase1 / d / p).string());
        return out;
    }
    std::multiset<std::string> allBefore() const {
        std::multiset<std::string> all;
        for (const auto& [c, pages] : before) all.insert(pages.begin(), pages.end());
        return all;
    }
    // Runs the classification killed everywhere; `choose` sets the dialog's or the query's answer.
    void classifyEverywhere(const Lines& marked, const std::function<void(QuietTreeUi&)>& choose, bool custom) {
        ASSERT_EQ(marked.size(), 2u);
        allowedAside = Aside::Nothing;
        crashEverywhere(
            [&] {
                OperatorTree tree(controlState);
                tree.select(tree.node(kCase1, filingSettings.attachDir));
                tree.ui.marked = marked;
                choose(tree.ui);
                PageClassification classification(tree.ws.ports());
                if (custom)
                    classification.PM602Click();
                else
                    classification.PM601Click();
            },
            [&](const std::string& where) {
                expectStoreWhole(where);
                const auto now = allReachablePages();
                const auto all = allBefore();
                EXPECT_EQ(now, all) << where;
                if (!std::includes(now.begin(), now.end(), all.begin(), all.end())) ++lostPoints;
            });
    }
    Lines docs() const { return store.readList(root / kCase1 / control::kCaseDocNoFile); }
    std::size_t pagesIn(const std::string& docDir) const {
        return store.readList(root / kCase1 / docDir / control::kContextFile).size();
    }
};

TEST_F(CrashSafetyClassificationTest, IntoADocumentTheCaseHas) {
    classifyEverywhere(
        markedPages("C0000001"),
        [](QuietTreeUi& ui) {
            ui.choice = {true, "D0000001010001A", false, ""};
        },
        false);
    EXPECT_EQ(pagesIn("D0000001"), 3u);
    EXPECT_EQ(pagesIn("C0000001"), 0u);
}

TEST_F(CrashSafetyClassificationTest, IntoNewCopiesOfADividedDocument) {
    classifyEverywhere(
        markedPages("D0000001"),
        [](QuietTreeUi& ui) {
            ui.choice = {true, "B0000001010001A", false, ""};
        },
        false);
    EXPECT_EQ(pagesIn("B0000001(1)"), 1u);
    EXPECT_EQ(pagesIn("B0000001(2)"), 1u);
    EXPECT_TRUE(support::ListContains(docs(), "B0000001(2)"));
}

TEST_F(CrashSafetyClassificationTest, IntoAFormTheCaseLacks) {
    classifyEverywhere(
        markedPages("C0000001"),
        [](QuietTreeUi& ui) {
            ui.choice = {true, "E0000001010001A", false, ""};
        },
        false);
    EXPECT_EQ(pagesIn("E0000001"), 2u);
    EXPECT_TRUE(support::ListContains(docs(), "E0000001"));
}

TEST_F(CrashSafetyClassificationTest, IntoANewCustomDocument) {
    classifyEverywhere(
        markedPages("C0000001"), [](QuietTreeUi& ui) { ui.input = "Notes"; }, true);
    const std::string custom = customDocs.findByName(root / kCase1, "Notes");
    ASSERT_FALSE(custom.empty());
    EXPECT_EQ(pagesIn(custom), 2u);
    EXPECT_TRUE(support::ListContains(docs(), custom));
}

}  // namespace
}  // namespace dokarscan::workspace::test::crash
