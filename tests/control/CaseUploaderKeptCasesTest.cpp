// Cases the transfer keeps without ending the run: a case with no page is never
// sent, and a case the back office already took in an unconfirmed earlier send
// is named to the operator.
#include <functional>

#include "UploaderFixture.h"
#include "control/store/CaseFileNames.h"

namespace dokarscan::control::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CaseUploaderKeptCasesTest : public UploaderFixture {};

TEST_F(CaseUploaderKeptCasesTest, ACaseWithoutPagesIsNamedAndKeptWhileTheOthersGo) {
    struct Empty {
        std::string name;
        std::function<void(const std::string& caseNo)> make;
    };
    const std::vector<Empty> empties = {
        {"listed before its first files", [this](const std::string& c) { addCase(c); }},
        {"a document listed before its first page",
         [this](const std::string& c) {
             addCase(c);
             makeDoc(c, "A0000001", {});
         }},
        {"only an empty unclassified folder",
         [this](const std::string& c) {
             addCase(c);
             makeDoc(c, "S_Attach", {});
         }},
    };
    for (size_t i = 0; i < empties.size(); ++i) {
        SCOPED_TRACE(empties[i].name);
        const std::string row = std::to_string(i);
        const std::string first = "C1_" + row, empty = "C2_" + row, last = "C3_" + row;
        makeCase(first);
        empties[i].make(empty);
        makeCase(last);
        prompts.messages.clear();
        server.clearRequests();
        const size_t before = office().received().size();

        const auto result = run();

        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.sent, 2);
        EXPECT_EQ(result.withoutPages, Lines{empty});
        EXPECT_THAT(prompts.messages,
                    ElementsAre("傳送完成\r\n成功件【2】件\r\n案件(" + empty + ")沒有任何影像,未上傳,案件保留於本機"));
        ASSERT_EQ(office().received().size(), before + 2);
        EXPECT_EQ(office().received()[before].caseNo, first);
        EXPECT_EQ(office().received()[before + 1].caseNo, last);
        // The server never heard of it, so its number stays free for the real pages.
        for (const auto& r : server.requests()) EXPECT_NE(r.param("case_no"), empty) << r.path;
        EXPECT_TRUE(caseKept(empty));
        EXPECT_TRUE(caseGone(first));
        EXPECT_TRUE(caseGone(last));

        // Once a page is filed into it, it goes.
        makeDoc(empty, "B0000001", {"001_B0000001011112A.tif"});
        prompts.messages.clear();
        EXPECT_EQ(run().sent, 1);
        EXPECT_TRUE(caseGone(empty));
    }
}

// Attached files go with the case: a case that has them and no page is sent.
TEST_F(CaseUploaderKeptCasesTest, ACaseWithAttachedFilesButNoPageIsSentWithThem) {
    const std::string pdf = "%E5%90%88%E7%B4%84.pdf";
    struct Row {
        std::string name;
        std::string mode;
        bool documentLeft;  // a document whose pages were all deleted
    };
    const std::vector<Row> rows = {
        {"a supplement of a PDF only", "RSCAN", false},
        {"every page deleted, the PDF kept", "NSCAN", true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        props.mode = rows[i].mode;
        const std::string caseNo = "P" + std::to_string(i);
        addCase(caseNo);
        if (rows[i].documentLeft) makeDoc(caseNo, "A0000001", {});
        dokarscan::test::writeFileBytes(caseDir(caseNo) / pdf, "%PDF-1.4 " + caseNo);
        store.writeList(caseDir(caseNo) / "AttContext.dat", {pdf});
        prompts.messages.clear();
        const size_t before = office().received().size();

        const auto result = run();

        EXPECT_EQ(result.sent, 1);
        EXPECT_THAT(result.withoutPages, IsEmpty());
        ASSERT_EQ(office().received().size(), before + 1);
        EXPECT_EQ(office().received()[before].caseNo, caseNo);
        EXPECT_THAT(entriesOf(office().received()[before].archive),
                    ::testing::IsSupersetOf(Lines{pdf, "AttContext.dat"}));
        EXPECT_TRUE(caseGone(caseNo));
    }
}

// The check-result dialog sends one case on its own: an empty one is refused there too.
TEST_F(CaseUploaderKeptCasesTest, ASingleCaseWithoutPagesIsRefusedWithItsName) {
    addCase("C1");
    makeDoc("C1", "A0000001", {});
    UploadFolder folder(store, lookup, tables);
    const fs::path uploadDir = folder.buildUploadFolder("C1");
    CaseUploader uploader(env(), ui, prompts, checks);

    EXPECT_FALSE(uploader.UploadCase(uploadDir, "C1"));

    EXPECT_THAT(prompts.messages, ElementsAre("案件(C1)沒有任何影像,未上傳,案件保留於本機"));
    EXPECT_THAT(server.requests(), IsEmpty());
    EXPECT_TRUE(caseKept("C1"));
}

// A crash after the back office took a case and before the control deleted it
// leaves the case listed with the mark of its send; the back office then calls
// it not new for good.
TEST_F(CaseUploaderKeptCasesTest, ANotNewCaseThatWasSentBeforeIsNamedToTheOperator) {
    makeCase("C1");
    makeCase("C2");
    makeCase("C3");
    store.writeList(caseDir("C1") / kSendingFile, {"C1"});
    office().markNotNew("C1");
    office().markNotNew("C2");  // not new, but never sent from here

    const auto result = run();

    EXPECT_EQ(result.sent, 1);
    EXPECT_EQ(result.cannotUpload, 2);
    EXPECT_EQ(result.sentBefore, Lines{"C1"});
    EXPECT_THAT(prompts.messages, ElementsAre("傳送完成\r\n成功件【1】件\r\n無法上傳件【2】件\r\n"
                                              "案件(C1)已於先前的傳送送達後台,本機案件未刪除,請確認後自行刪除"));
    EXPECT_THAT(ui.logLines, ::testing::Contains("案件(C1)已於先前的傳送送達後台,本機案件未刪除,請確認後自行刪除"));
    // The operator decides: both stay.
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_TRUE(caseKept("C2"));
    EXPECT_TRUE(caseGone("C3"));
}

}  // namespace
}  // namespace dokarscan::control::test
