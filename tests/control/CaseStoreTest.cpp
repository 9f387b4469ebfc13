/*
 * Exercises the case store's list files end to end: splitting and writing them in a code page,
 * reading byte-order-marked files, the shared-read scope, the per-list editors with their index
 * and name checks, the per-case add-credit answer, unassigned case numbers, settings drawn from
 * the control state, and bounded tree removal. Each test drives the store on the fixture's
 * temporary case root and then checks the result by reading raw bytes or lines straight from disk,
 * so the store's own reads never vouch for its writes. Tests that change process-wide message
 * settings put them back before returning.
 */
#include <functional>

#include "CaseStoreFixture.h"
#include "control/properties/ControlState.h"
#include "control/store/StoreFiles.h"
#include "support/IniFile.h"
#include "support/MessageLookup.h"

namespace dokarscan::control::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- list files -------------------------------------------------------------

TEST(ListFileLines, SplitsAtEveryLineEndAndIgnoresAnEmptyLastLine) {
    struct Case {
        std::string text;
        Lines expected;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\nb", {"", "b"}},
        {" a \r\n", {" a "}},
    };
    // The text is streamed so a failing case names itself; e.g. "a\r\n\r\n" gives {"a", ""}: the
    // first CR LF ends "a", the second ends an empty line, and the empty rest after the last line
    // end is dropped.
    for (const auto& c : cases) EXPECT_EQ(splitListLines(c.text), c.expected) << "text: " << c.text;
}

TEST_F(CaseStoreFixture, ListFilesAreWrittenInTheCodePageWithCrLfAfterEveryLine) {
    fs::path f = tmp / "list.dat";
    // The empty last entry still gets its own CR LF, so the file ends in two of them and reads
    // back with that empty line kept.
    writeListFile(f, {"未配號0001", "K0000001(1)", ""}, "CP950");
    // CP950 bytes of 未配號, no byte-order mark, CR LF after the last line too.
    EXPECT_EQ(bytes(f),
              "\xA5\xBC\xB0\x74\xB8\xB9"
              "0001\r\nK0000001(1)\r\n\r\n");
    EXPECT_EQ(lines(f), (Lines{"未配號0001", "K0000001(1)", ""}));

    // An empty list writes a zero-byte file, not a lone CR LF.
    writeListFile(f, {}, "CP950");
    EXPECT_EQ(bytes(f), "");
    EXPECT_THAT(lines(f), IsEmpty());
    // A missing file reads as an empty list instead of failing.
    EXPECT_THAT(readListFile(tmp / "missing.dat", "CP950"), IsEmpty());
}

TEST_F(CaseStoreFixture, ListFilesWithAByteOrderMarkAreReadInTheirEncoding) {
    fs::path f = tmp / "bom.dat";
    dokarscan::test::writeFileBytes(f,
                                    "\xEF\xBB\xBF"
                                    "未歸類\r\nx\r\n");
    EXPECT_EQ(lines(f), (Lines{"未歸類", "x"}));
    // The length 10 is given because the UTF-16LE text holds NUL bytes, where a plain C-string
    // constructor would stop: 2 mark bytes plus 8 for a, CR, LF and b.
    dokarscan::test::writeFileBytes(f, std::string("\xFF\xFE"
                                                   "a\0\r\0\n\0b\0",
                                                   10));
    EXPECT_EQ(lines(f), (Lines{"a", "b"}));
}

TEST_F(CaseStoreFixture, ReadOnceServesEachListOnceAndForgetsItAtEveryWriteThroughTheStore) {
    fs::create_directories(caseDir("C1") / "D1");
    const fs::path docs = store.caseDocNoFile("C1");
    const fs::path context = store.contextFile("C1", "D1");
    store.writeList(docs, {"D1"});
    store.writeList(store.copiesFile("C1"), {"1"});
    {
        // While this scope lives, a list read through the store is served from memory on later
        // reads.
        const CaseStore::ReadOnce once(store);
        EXPECT_EQ(store.readList(docs), Lines{"D1"});
        EXPECT_FALSE(store.fileExists(context));
        // A change from outside the store is not seen while the reads are shared.
        writeListFile(docs, {"D1", "outside"});
        EXPECT_EQ(store.readList(docs), Lines{"D1"});
        // Every write, edit and removal through the store is seen at once.
        store.editDocContext('A', -1, "001.tif", "D1", "C1");
        EXPECT_TRUE(store.fileExists(context));
        EXPECT_EQ(store.readList(context), Lines{"001.tif"});
        // A store write to a different file also dropped the remembered docs list, so this read
        // sees the outside change made above.
        EXPECT_EQ(store.readList(docs), (Lines{"D1", "outside"}));
        store.writeList(context, {"002.tif"});
        EXPECT_EQ(store.readList(context), Lines{"002.tif"});
        store.editCaseDocList('D', -1, "", "D1", "C1");
        store.editCaseDocList('D', -1, "", "outside", "C1");
        // Deleting the last two lines removes CaseDocNo.dat, and the shared reads report it gone
        // rather than the old contents.
        EXPECT_FALSE(store.fileExists(docs));
        EXPECT_THAT(store.readList(docs), IsEmpty());
        {
            const CaseStore::ReadOnce inner(store);  // nested: the outer one goes on sharing
        }
        // The outer scope still shares reads, so this outside write stays hidden until it ends.
        writeListFile(docs, {"D2"});
        EXPECT_THAT(store.readList(docs), IsEmpty());
    }
    EXPECT_EQ(store.readList(docs), Lines{"D2"}) << "after the shared reads every read goes to the disk";
}

// ---- editors ----------------------------------------------------------------

TEST_F(CaseStoreFixture, CaseListEditsApplyOneOperationEach) {
    // 'A' appends and ignores the index; 'I' inserts before the index, where the list size is
    // allowed and appends: {C1, C2} then I 1 gives {C1, C3, C2}, and I 3 on three lines gives {C1,
    // C3, C2, C4}.
    store.editCaseList('A', -1, "C1");
    store.editCaseList('A', -1, "C2");
    store.editCaseList('I', 1, "C3");  // becomes line 1
    store.editCaseList('I', 3, "C4");  // insert at the end
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C1", "C3", "C2", "C4"}));
    store.editCaseList('E', 0, "C0");
    store.editCaseList('D', 1, "");
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C0", "C2", "C4"}));
    // 'D' with -1 deletes by value instead of by position.
    store.editCaseList('D', -1, "C2");
    store.editCaseList('D', -1, "");        // empty value: nothing
    store.editCaseList('D', -1, "absent");  // no match: nothing
    store.editCaseList('X', 0, "C9");       // unknown letter: nothing
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C0", "C4"}));
    EXPECT_EQ(store.caseList(), (Lines{"C0", "C4"}));
    EXPECT_EQ(bytes(root / "CaseList.dat"), "C0\r\nC4\r\n");
}

TEST_F(CaseStoreFixture, DeletingTheLastCaseRemovesTheListAndAnAppendStartsItAgain) {
    store.editCaseList('A', -1, "C1");
    // Removing the only line deletes CaseList.dat outright rather than leaving a zero-byte file.
    store.editCaseList('D', 0, "");
    EXPECT_FALSE(fs::exists(root / "CaseList.dat"));
    EXPECT_THAT(store.caseList(), IsEmpty());
    store.editCaseList('A', -1, "C2");
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C2"}));
}

TEST_F(CaseStoreFixture, AnIndexOutsideTheListFailsBeforeAnythingIsWritten) {
    fs::create_directories(caseDir("C1") / "D1000001");
    store.editCaseList('A', -1, "C1");
    store.editCaseList('A', -1, "C2");
    store.editCaseDocList('A', -1, "1", "D1000001", "C1");
    store.editDocContext('A', -1, "001_X.tif", "D1000001", "C1");
    const std::string caseList = bytes(root / "CaseList.dat");
    const std::string docs = bytes(caseDir("C1") / "CaseDocNo.dat");
    const std::string context = bytes(docDir("C1", "D1000001") / "Context.dat");
    // With the marker file gone, its absence afterwards shows no refused edit marked a document as
    // edited.
    fs::remove(caseDir("C1") / "EditedDocDir.dat");

    struct Case {
        char op;
        int index;
    } cases[] = {{'D', 2}, {'D', -2}, {'E', 2}, {'E', -1}, {'I', 3}, {'I', -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.op) + std::to_string(c.index));
        EXPECT_THROW(store.editCaseList(c.op, c.index, "C9"), ListIndexError);
        // The document list and Context.dat hold one line each, so each index is lowered by one to
        // keep the same position relative to the end, e.g. I 2 on a one-line list.
        EXPECT_THROW(store.editCaseDocList(c.op, c.index - 1, "1", "D9", "C1"), ListIndexError);
        EXPECT_THROW(store.editDocContext(c.op, c.index - 1, "002_X.tif", "D1000001", "C1"), ListIndexError);
    }
    // Each file is byte-for-byte what it was, so every refusal happened before any write.
    EXPECT_EQ(bytes(root / "CaseList.dat"), caseList);
    EXPECT_EQ(bytes(caseDir("C1") / "CaseDocNo.dat"), docs);
    EXPECT_EQ(bytes(docDir("C1", "D1000001") / "Context.dat"), context);
    EXPECT_FALSE(fs::exists(caseDir("C1") / "EditedDocDir.dat"));
    try {
        // The message carries the rejected index as given.
        store.editCaseList('E', 5, "C9");
    } catch (const ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
}

TEST_F(CaseStoreFixture, DocumentListAndCopiesStayInStep) {
    fs::create_directories(caseDir("C1"));
    store.editCaseDocList('A', -1, "1", "D1000001", "C1");
    store.editCaseDocList('A', -1, "2", "K0000001(1)", "C1");
    store.editCaseDocList('I', 0, "3", "YYYYY001", "C1");
    // Trace: {D1000001}/{1}, append gives {D1000001, K0000001(1)}/{1, 2}, insert at 0 gives
    // {YYYYY001, D1000001, K0000001(1)}/{3, 1, 2}, replace at 2 gives the lists checked below.
    store.editCaseDocList('E', 2, "4", "K0000001(2)", "C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"YYYYY001", "D1000001", "K0000001(2)"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"3", "1", "4"}));
    store.editCaseDocList('D', -1, "", "D1000001", "C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"YYYYY001", "K0000001(2)"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"3", "4"}));
    // Appends and deleted lines are marked edited; replaced and inserted lines are not.
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), (Lines{"D1000001", "K0000001(1)"}));

    // Deleting both remaining lines removes both files, and the next append recreates them in
    // step.
    store.editCaseDocList('D', 0, "", "", "C1");
    store.editCaseDocList('D', 0, "", "", "C1");
    EXPECT_FALSE(fs::exists(caseDir("C1") / "CaseDocNo.dat"));
    EXPECT_FALSE(fs::exists(caseDir("C1") / "CaseDocNo_Copies.dat"));
    store.editCaseDocList('A', -1, "1", "W0000001", "C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"W0000001"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1"}));
}

TEST_F(CaseStoreFixture, AShortOrMissingCopiesListIsBroughtBackInStep) {
    fs::create_directories(caseDir("C1"));
    writeListFile(caseDir("C1") / "CaseDocNo.dat", {"A0000001", "B0000001", "C0000001"}, "CP950");
    writeListFile(caseDir("C1") / "CaseDocNo_Copies.dat", {"2"}, "CP950");
    store.editCaseDocList('D', -1, "", "C0000001", "C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"2", "1"}));
    fs::remove(caseDir("C1") / "CaseDocNo_Copies.dat");
    // A missing copies file is treated as empty and padded for the two existing documents before
    // the new count is appended.
    store.editCaseDocList('A', -1, "5", "E0000001", "C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "1", "5"}));
}

TEST_F(CaseStoreFixture, DocContextEditsMarkTheFolderOnceAndDefaultToTheUnclassifiedFolder) {
    store.settings().attachDir = "S_Attach";
    fs::create_directories(docDir("C1", "S_Attach"));
    // An empty document name puts the page in the case's attachment folder, here S_Attach from the
    // settings.
    store.editDocContext('A', -1, "001.tif", "", "C1");
    store.editDocContext('A', -1, "002_D1000001011112A.tif", "", "C1");
    store.editDocContext('D', -1, "absent.tif", "", "C1");
    EXPECT_EQ(lines(docDir("C1", "S_Attach") / "Context.dat"), (Lines{"001.tif", "002_D1000001011112A.tif"}));
    EXPECT_EQ(store.contextList(), (Lines{"001.tif", "002_D1000001011112A.tif"}));
    // Two appends to the same folder list it only once as edited; the delete of an absent page
    // changed nothing.
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), (Lines{"S_Attach"}));
    store.editDocContext('D', 0, "", "", "C1");
    // Removing the last page by value deletes Context.dat rather than leaving it empty.
    store.editDocContext('D', -1, "002_D1000001011112A.tif", "", "C1");
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach") / "Context.dat"));
}

TEST_F(CaseStoreFixture, EditedDocumentsAreListedOnceAndRemovedByValue) {
    fs::create_directories(caseDir("C1"));
    store.editEditedDocDir('A', "C1", "D1000001");
    // The repeat is skipped, so each document appears once however often it is marked.
    store.editEditedDocDir('A', "C1", "D1000001");
    store.editEditedDocDir('A', "C1", "K0000001(1)");
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), (Lines{"D1000001", "K0000001(1)"}));
    store.editEditedDocDir('D', "C1", "absent");
    // An absent value and an unknown letter leave the list as it was.
    store.editEditedDocDir('Q', "C1", "Z");
    store.editEditedDocDir('D', "C1", "D1000001");
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), (Lines{"K0000001(1)"}));
    store.editEditedDocDir('D', "C1", "K0000001(1)");
    // Removing the last entry deletes the file.
    EXPECT_FALSE(fs::exists(caseDir("C1") / "EditedDocDir.dat"));
}

TEST_F(CaseStoreFixture, AttachmentListEditsKeepTheMirrorList) {
    fs::create_directories(caseDir("C1"));
    store.editAttContext('A', -1, "a%E6%B8%AC.pdf", "C1");
    store.editAttContext('A', -1, "b.pdf", "C1");
    // Deleting at index 0 drops the first entry; attContextList() must show the same list as the
    // file.
    store.editAttContext('D', 0, "", "C1");
    EXPECT_EQ(lines(caseDir("C1") / "AttContext.dat"), (Lines{"b.pdf"}));
    EXPECT_EQ(store.attContextList(), (Lines{"b.pdf"}));
}

TEST_F(CaseStoreFixture, NamesThatAreNotOnePlainComponentAreRefusedAndNothingIsTouched) {
    fs::create_directories(caseDir("C1") / "D1000001");
    // Empty, dot, dot-dot, either separator, a line break and an embedded NUL, the last built with
    // an explicit length of 3 so the NUL is kept.
    const std::string bad[] = {"", ".", "..", "../C2", "a/b", "a\\b", "x\r\ny", std::string("a\0b", 3)};
    for (const auto& name : bad) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(store.editCaseList('A', -1, name));
        EXPECT_ANY_THROW(store.editCaseDocList('A', -1, "1", name, "C1"));
        EXPECT_ANY_THROW(store.editDocContext('A', -1, name, "D1000001", "C1"));
        EXPECT_ANY_THROW(store.editAttContext('A', -1, name, "C1"));
        // An empty document name selects the attachment folder, so the empty entry is left out of
        // these two checks.
        if (!name.empty()) {
            EXPECT_ANY_THROW(store.editDocContext('A', -1, "001.tif", name, "C1"));
            EXPECT_ANY_THROW(store.editDocContext('A', -1, "001.tif", "D1000001", name));
        }
    }
    // The copies count is checked too: a line break in it would split one entry into two lines.
    EXPECT_THROW(store.editCaseDocList('A', -1, "1\r\n2", "D1000001", "C1"), std::runtime_error);
    // No list file or marker was created anywhere, so each refusal came before any write.
    EXPECT_THAT(filesIn(root), ElementsAre("C1"));
    EXPECT_THAT(filesIn(caseDir("C1")), ElementsAre("D1000001"));
    EXPECT_THAT(filesIn(docDir("C1", "D1000001")), IsEmpty());
}

TEST_F(CaseStoreFixture, InitCaseFilesWritesAnEmptyContextAndAOneLineCaseList) {
    store.editCaseList('A', -1, "OLD1");
    fs::create_directories(caseDir("P1"));
    // The case list is replaced by a single line for the new case, so the earlier OLD1 entry is
    // gone.
    store.initCaseFiles("P1");
    EXPECT_TRUE(fs::exists(caseDir("P1") / "Context.dat"));
    EXPECT_EQ(bytes(caseDir("P1") / "Context.dat"), "");
    EXPECT_EQ(bytes(root / "CaseList.dat"), "P1\r\n");
    EXPECT_ANY_THROW(store.initCaseFiles("MISSING"));  // the folder must exist
}

// ---- add-credit answer --------------------------------------------------------

TEST_F(CaseStoreFixture, CaseIndexLoadsTheCasesOwnAnswerOrTheDefault) {
    // The item is the choice index shown: "Y" gives 0, "N" gives 1, anything else -1; fileAfter is
    // what CaseIndex.dat must hold afterwards.
    struct Case {
        const char* name;
        const char* fileContent;  // nullptr: no CaseIndex.dat
        const char* loanDocValue;
        const char* answerBefore;
        std::string answer;
        int item;
        const char* fileAfter;  // nullptr: still no file
    } cases[] = {
        {"own Y", "Y\r\n", "N", "", "Y", 0, "Y\r\n"},
        {"own N", "N\r\n", "", "Y", "N", 1, "N\r\n"},
        {"default stored", nullptr, "N", "", "N", 1, "N\r\n"},
        {"no default", nullptr, "", "", "", -1, nullptr},
        {"other value", "x\r\n", "", "", "x", -1, "x\r\n"},
        {"empty file takes the default", "", "Y", "", "Y", 0, "Y\r\n"},
        // The previous case's answer does not pass to a case without one.
        {"previous answer not carried", nullptr, "", "Y", "", -1, nullptr},
    };
    // Each case gets its own folder K0, K1, …, so a file written by one case is never read by the
    // next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = root / std::string("K").append(std::to_string(n++));
        fs::create_directories(folder);
        if (c.fileContent) dokarscan::test::writeFileBytes(folder / "CaseIndex.dat", c.fileContent);
        store.settings().loanDocValue = c.loanDocValue;
        store.loanDocAnswer() = c.answerBefore;
        std::vector<int> shown;
        // Trace "default stored": no file and a default of "N" give answer "N", item 1, and a new
        // file "N\r\n"; with no default nothing is written.
        int item = store.loadCaseIndex(folder, [&](int i) { shown.push_back(i); });
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(store.loanDocAnswer(), c.answer);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), -1);  // cleared first
        EXPECT_EQ(shown.back(), c.item);
        if (c.fileAfter)
            EXPECT_EQ(bytes(folder / "CaseIndex.dat"), c.fileAfter);
        else
            EXPECT_FALSE(fs::exists(folder / "CaseIndex.dat"));
    }
}

TEST_F(CaseStoreFixture, SaveCaseIndexWritesOneLineAndReportsAFailureWithoutThrowing) {
    fs::create_directories(caseDir("C1"));
    store.loanDocAnswer() = "N";
    EXPECT_TRUE(store.saveCaseIndex(caseDir("C1")));
    EXPECT_EQ(bytes(caseDir("C1") / "CaseIndex.dat"), "N\r\n");
    // An empty path or a missing folder yields false instead of an exception.
    EXPECT_FALSE(store.saveCaseIndex(fs::path()));
    EXPECT_FALSE(store.saveCaseIndex(caseDir("NOT-THERE")));
}

// ---- unassigned case numbers --------------------------------------------------

TEST_F(CaseStoreFixture, UnassignedCaseNumberTakesTheFirstFreeNumber) {
    std::string name = "unchanged";
    // With no folders yet, numbering starts at 0001 with four digits.
    ASSERT_TRUE(store.newUnassignedCaseNo(name));
    EXPECT_EQ(name, "未配號0001");
    fs::create_directories(root / "未配號0001");
    fs::create_directories(root / "未配號0003");
    // 0001 and 0003 exist, so the first gap, 0002, is chosen rather than one past the highest.
    ASSERT_TRUE(store.newUnassignedCaseNo(name));
    EXPECT_EQ(name, "未配號0002");
}

TEST_F(CaseStoreFixture, UnassignedCaseNumberPrefixComesThroughTheLanguageFile) {
    // MsgFile and MsgSection are process-wide, so they are saved here and restored at the end;
    // EXPECT failures do not return early, so the restore still runs.
    const std::string savedFile = support::MsgFile, savedSection = support::MsgSection;
    fs::path lng = tmp / "Language.Lng";
    support::IniFile ini(lng, "UTF-8");
    // The prefix is looked up under the key "Message." plus the built-in prefix, in the section
    // named by MsgSection.
    ini.writeString("en", "Message.未配號", "NOCASE");
    support::MsgFile = lng.string();
    support::MsgSection = "en";
    std::string name;
    EXPECT_TRUE(store.newUnassignedCaseNo(name));
    EXPECT_EQ(name, "NOCASE0001");
    // A prefix that would leave the case root is refused.
    ini.writeString("en", "Message.未配號", "../x");
    // A translated prefix is checked like any other name, so a path separator throws.
    EXPECT_ANY_THROW(store.newUnassignedCaseNo(name));
    support::MsgFile = savedFile;
    support::MsgSection = savedSection;
}

}  // namespace
}  // namespace dokarscan::control::test

namespace dokarscan::control::test {
namespace {

TEST_F(CaseStoreFixture, SettingsAreTakenFromTheControlState) {
    ControlState state;
    state.caseRoot = root;
    state.props.isInWh = "Y";
    state.props.mode = "ESCAN";
    state.props.cDocNoList = "A\tB";
    state.props.loanDocValue = "N";
    // With isInWh "Y" and no attachment folder chosen in the state, the settings fall back to
    // "Attach".
    CaseStoreSettings s = caseStoreSettingsOf(state);
    EXPECT_EQ(s.caseRoot, root);
    EXPECT_EQ(s.attachDir, "Attach");
    EXPECT_EQ(s.mode.text(), "ESCAN");
    EXPECT_EQ(s.mode.kind(), ScanMode::Escan);
    EXPECT_EQ(s.docNoList, "A\tB");
    EXPECT_EQ(s.loanDocValue, "N");
    // A non-empty attachDir in the state overrides the warehouse default.
    state.attachDir = "S_Attach";  // the start-up's choice stands
    EXPECT_EQ(caseStoreSettingsOf(state).attachDir, "S_Attach");
}

// A store wired to the state never works on a stale copy: a later write of
// the state moves it to the new root and folder at once.
TEST_F(CaseStoreFixture, AStoreWiredToTheStateFollowsItsChanges) {
    ControlState state;
    state.caseRoot = tmp / "old";
    // The store keeps a reference to the state, not a copy, so later writes to the state redirect
    // it.
    const CaseStore bound(state);
    EXPECT_EQ(bound.caseFolder("C1"), tmp / "old" / "C1");
    state.caseRoot = root;
    state.props.isInWh = "Y";
    EXPECT_EQ(bound.caseFolder("C1"), root / "C1");
    // An empty document name maps to the attachment folder, "Attach" here because isInWh is now
    // "Y".
    EXPECT_EQ(bound.docFolder("C1", ""), root / "C1" / "Attach");
    EXPECT_EQ(attachDirOf(state), "Attach");
}

// Each setting follows its property, however often the store was asked before.
TEST_F(CaseStoreFixture, EverySettingFollowsALaterChangeOfItsProperty) {
    ControlState state;
    const CaseStore bound(state);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const CaseStoreSettings&)> holds;
    };
    // Order matters: each change persists, and every predicate must fail before its own change,
    // e.g. attachDir is "Attach" from the isInWh case when the attachDir case starts.
    const Case cases[] = {
        {"caseId", [&] { state.props.caseId = "C9"; }, [](const auto& s) { return s.caseId == "C9"; }},
        {"mode", [&] { state.props.mode = "DSCAN"; }, [](const auto& s) { return s.mode == ScanMode::Dscan; }},
        {"modeName", [&] { state.props.modeName = "件"; }, [](const auto& s) { return s.modeName == "件"; }},
        {"workNo", [&] { state.props.workNo = "W2"; }, [](const auto& s) { return s.workNo == "W2"; }},
        {"whCategory", [&] { state.props.whCategory = "N"; }, [](const auto& s) { return s.whCategory == "N"; }},
        {"isOldCase", [&] { state.props.isOldCase = "Y"; }, [](const auto& s) { return s.isOldCase == "Y"; }},
        {"docNoList", [&] { state.props.cDocNoList = "X\tY"; }, [](const auto& s) { return s.docNoList == "X\tY"; }},
        {"docNameList", [&] { state.props.cDocNameList = "甲"; }, [](const auto& s) { return s.docNameList == "甲"; }},
        {"loanDocValue", [&] { state.props.loanDocValue = "Y"; }, [](const auto& s) { return s.loanDocValue == "Y"; }},
        {"isInWh", [&] { state.props.isInWh = "Y"; },
         [](const auto& s) { return s.isInWh == "Y" && s.attachDir == "Attach"; }},
        {"attachDir", [&] { state.attachDir = "S_Attach"; }, [](const auto& s) { return s.attachDir == "S_Attach"; }},
        {"caseRoot", [&] { state.caseRoot = root / "other"; },
         [&](const auto& s) { return s.caseRoot == root / "other"; }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.holds(bound.settings())) << c.what << " before";
        c.change();
        EXPECT_TRUE(c.holds(bound.settings())) << c.what;
    }
}

TEST_F(CaseStoreFixture, TreesAreRemovedOnlyInsideTheDataFolderAndNeverThroughLinks) {
    fs::path outside = tmp / "outside";  // a stand-in for a folder the store must never reach
    fs::create_directories(outside);
    writePage(outside / "keep.tif", "keep");
    fs::create_directories(caseDir("C1") / "D1000001");
    writePage(docDir("C1", "D1000001") / "001.tif", "x");
    // One link sits inside a document folder and one is the entry named LINKED under the case
    // root; both point at the outside folder.
    fs::create_directory_symlink(outside, docDir("C1", "D1000001") / "link");
    fs::create_directory_symlink(outside, root / "LINKED");

    // A path that is itself a link is refused rather than followed.
    EXPECT_THROW(removeTreeInsideDataRoot(root / "LINKED"), std::runtime_error);
    // The link inside the tree is removed as a link, so the page it points at survives.
    EXPECT_TRUE(removeTreeInsideDataRoot(caseDir("C1")));
    EXPECT_FALSE(fs::exists(caseDir("C1")));
    EXPECT_EQ(pageTag(outside / "keep.tif"), "keep");
    // A second call finds nothing and answers false rather than throwing.
    EXPECT_FALSE(removeTreeInsideDataRoot(caseDir("C1")));

    support::LocalSettings s = support::LocalSettings::current();
    // The data root itself may not be removed, only what lies under it.
    EXPECT_THROW(removeTreeInsideDataRoot(s.dataRoot), std::runtime_error);
    s.dataRoot = root;
    // Narrowing the data root to the case root puts the outside folder beyond it, so its removal
    // must throw and leave keep.tif in place.
    support::LocalSettings::setCurrent(s);
    EXPECT_THROW(removeTreeInsideDataRoot(outside), std::runtime_error);
    EXPECT_TRUE(fs::exists(outside / "keep.tif"));
}

}  // namespace
}  // namespace dokarscan::control::test
