/*
 * Tests how a case's Upload folder, its name lists and its archive are built, on the temporary
 * case root and small server tables of UploadFixture. buildUploadFolder copies the listed pages
 * into caseDir/Upload under one running number and writes Context.dat, Context_DocNo.dat and
 * DocDir.dat beside them. buildScanList, writeFormCodeNameFile, writeDocNoNameFile and
 * writeInWhFile add their files, and zipCaseFiles packs the listed files into Img.zip.
 * UploadDocTexts turns documents, copies, settings and taken-over marks into the tab-separated
 * texts of the upload, and UploadFields orders and percent-encodes the fields sent.
 */
#include "UploadFixture.h"
#include "control/transfer/UploadDocTexts.h"
#include "control/transfer/UploadFields.h"
#include "control/transfer/UploadFolder.h"
#include "support/StringHelpers.h"

namespace dokarscan::control::test {
namespace {

using dokarscan::support::JoinItems;
using dokarscan::test::readFileBytes;
using dokarscan::test::writeFileBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// folder and texts share the fixture's store, lookup and tables, so a setting changed in a test
// reaches both.
class UploadFolderTest : public UploadFixture {
protected:
    UploadFolder folder{store, lookup, tables};
    UploadDocTexts texts{store, docs, customDocs, useCase};
};

// Numbering runs on across folders: A gives 001 and 002, B gives 003, and Attach gives 004 to 006.
// The part after the number stays, so 002_X.jpg becomes 005_X.jpg. Context_DocNo.dat and
// DocDir.dat name each page's source folder, and the page tag proves the bytes came from that
// source.
TEST_F(UploadFolderTest, PagesAreNumberedAcrossDocumentsThenTheUnclassifiedFolders) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif", "002_A0000001011112A.tif"});
    makeDoc("C1", "B0000001", {"001_B0000001011112A.tif"});
    makeDoc("C1", "Attach", {"001.tif", "002_X.jpg", "003.tif"});
    writeFileBytes(caseDir("C1") / "CaseIndex.dat", "Y\r\n");

    const fs::path up = folder.buildUploadFolder("C1");

    EXPECT_EQ(up, caseDir("C1") / "Upload");
    EXPECT_THAT(lines(up / "Context.dat"), ElementsAre("001_A0000001011112A.tif", "002_A0000001011112A.tif",
                                                       "003_B0000001011112A.tif", "004.tif", "005_X.jpg", "006.tif"));
    EXPECT_THAT(lines(up / "Context_DocNo.dat"),
                ElementsAre("A0000001", "A0000001", "B0000001", "Attach", "Attach", "Attach"));
    EXPECT_THAT(lines(up / "DocDir.dat"),
                ElementsAre("A0000001", "A0000001", "B0000001", "Attach", "Attach", "Attach"));
    EXPECT_EQ(pageTag(up / "003_B0000001011112A.tif"), "B0000001/001_B0000001011112A.tif");
    EXPECT_EQ(pageTag(up / "005_X.jpg"), "Attach/002_X.jpg");
    for (const char* copied : {"CaseDocNo.dat", "CaseDocNo_Copies.dat", "CaseIndex.dat"})
        EXPECT_EQ(readFileBytes(up / copied), readFileBytes(caseDir("C1") / copied)) << copied;
}

// The listed 001 page is missing on disk: it stays in Context.dat but is not copied, and
// pagesMissingFromArchive names it after packing. A rebuild removes old.tif and ReSize.dat but
// keeps Checkerr.ini.
TEST_F(UploadFolderTest, ARebuildStartsFromAnEmptyFolderAndAMissingPageIsStillListed) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif", "002_A0000001011112A.tif"});
    fs::remove(caseDir("C1") / "A0000001" / "001_A0000001011112A.tif");
    fs::create_directories(caseDir("C1") / "Upload");
    writeFileBytes(caseDir("C1") / "Upload" / "old.tif", "old");
    writeFileBytes(caseDir("C1") / "Upload" / "Checkerr.ini", "[OMRCount]\r\nCount=1\r\n");
    writeFileBytes(caseDir("C1") / "Upload" / "ReSize.dat", "old");

    const fs::path up = folder.buildUploadFolder("C1");

    EXPECT_FALSE(fs::exists(up / "old.tif"));
    EXPECT_FALSE(fs::exists(up / "ReSize.dat"));
    // The check's results stay until a new check or a page change.
    EXPECT_EQ(readFileBytes(up / "Checkerr.ini"), "[OMRCount]\r\nCount=1\r\n");
    EXPECT_THAT(lines(up / "Context.dat"), ElementsAre("001_A0000001011112A.tif", "002_A0000001011112A.tif"));
    EXPECT_FALSE(fs::exists(up / "001_A0000001011112A.tif"));
    UploadFolder::zipCaseFiles(up, up, "Img.zip");
    EXPECT_THAT(UploadFolder::pagesMissingFromArchive(up, up / "Img.zip"), ElementsAre("001_A0000001011112A.tif"));
}

// The build writes an empty CaseDocNo.dat in the case folder as well, and buildScanList writes an
// empty scanlist.dat, so the archive holds only the list files, in this order.
TEST_F(UploadFolderTest, ACaseWithoutDocumentListGetsAnEmptyOneAndAnArchiveWithoutPages) {
    addCase("C1");
    const fs::path up = folder.buildUploadFolder("C1");
    EXPECT_TRUE(fs::exists(caseDir("C1") / "CaseDocNo.dat"));
    EXPECT_TRUE(fs::exists(up / "CaseDocNo.dat"));
    folder.buildScanList(up);
    EXPECT_TRUE(fs::exists(up / "scanlist.dat"));
    EXPECT_THAT(lines(up / "scanlist.dat"), IsEmpty());
    UploadFolder::zipCaseFiles(up, up, "Img.zip");
    EXPECT_THAT(UploadFolder::archiveEntryNames(up / "Img.zip"),
                ElementsAre("Context.dat", "Context_DocNo.dat", "scanlist.dat", "CaseDocNo.dat", "DocDir.dat"));
}

// K0000001(1) maps to its bare number in Context_DocNo.dat while DocDir.dat keeps the folder name.
// The document text merges both K folders: copies 1+1=2 and pages 1+2=3. A keeps its own 2 copies
// and 1 page.
TEST_F(UploadFolderTest, ADividedDocumentListsItsBareNumberAndIsOneLineOfTheDocumentText) {
    addCase("C1");
    makeDoc("C1", "K0000001", {"001_K0000001010001A.tif"}, "1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"}, "2");
    makeDoc("C1", "K0000001(1)", {"001_K0000001010001A.tif", "002_K0000001010001A.tif"}, "1");

    const fs::path up = folder.buildUploadFolder("C1");

    EXPECT_THAT(lines(up / "Context_DocNo.dat"), ElementsAre("K0000001", "A0000001", "K0000001", "K0000001"));
    EXPECT_THAT(lines(up / "DocDir.dat"), ElementsAre("K0000001", "A0000001", "K0000001(1)", "K0000001(1)"));
    EXPECT_EQ(texts.buildDocData("C1"), "K0000001\t2\t3\tY\r\nA0000001\t2\t1\tY");
}

// Scan order is by document type, not by upload number. B, of type 1, comes first. A and A(1), of
// type 2, follow in folder order. The page without a form comes last. All are renumbered 001 to
// 004 in that order, and the formless page adds an empty item, hence the trailing comma.
TEST_F(UploadFolderTest, ScanListPlacesDocumentTypeOneFormsFirstThenTypeTwoThenTheRest) {
    addCase("C1");
    // A is of document type "2", B of type "1"; the unclassified page has no form.
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"});
    makeDoc("C1", "B0000001", {"001_B0000001011112A.tif"});
    makeDoc("C1", "A0000001(1)", {"001_A0000001011112A.tif"});
    makeDoc("C1", "S_Attach", {"001.jpg"});
    const fs::path up = folder.buildUploadFolder("C1");

    folder.buildScanList(up);

    EXPECT_THAT(lines(up / "scanlist.dat"), ElementsAre("001_B0000001011112A.tif", "002_A0000001011112A.tif",
                                                        "003_A0000001011112A.tif", "004.jpg"));
    EXPECT_EQ(ScanListFormCodes(lines(up / "scanlist.dat")), "B0000001011112A,A0000001011112A,A0000001011112A,");
}

// FormCode_Name.dat has one line per Context.dat page in order, form code then underscore then
// form name. The unclassified page has an empty code, and FormCodesOfNameLines drops that line.
// DocNo_Name.dat has one line per document.
TEST_F(UploadFolderTest, NameFilesAreUtf8WithAByteOrderMark) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif", "002_A0000001011112A.tif", "003_A0000001011112A.tif"});
    makeDoc("C1", "K0000001", {"001_K0000001010001A.tif"});
    makeDoc("C1", "Attach", {"001.tif"});
    const fs::path up = folder.buildUploadFolder("C1");
    const Lines context = lines(up / "Context.dat");

    folder.writeFormCodeNameFile(up, "C1", context);
    folder.writeDocNoNameFile(up, "C1");

    EXPECT_EQ(readFileBytes(up / "FormCode_Name.dat"),
              "\xEF\xBB\xBF"
              "A0000001011112A_申請書首頁\r\nA0000001011112A_申請書首頁\r\nA0000001011112A_申請書首頁\r\n"
              "K0000001010001A_Divided page\r\n_未歸類\r\n");
    EXPECT_EQ(readFileBytes(up / "DocNo_Name.dat"), "\xEF\xBB\xBF*A0000001_申請書\r\nK0000001_Divided\r\n");
    EXPECT_EQ(FormCodesOfNameLines(lines(up / "FormCode_Name.dat")),
              (Lines{"A0000001011112A", "A0000001011112A", "A0000001011112A", "K0000001010001A"}));
}

// W0000001(1) is listed because its base number is in inWarehouseDocNoList, and ZZZZZ001 as a
// ZZZZZ custom document; A and YYYYY001 are not. With the table cleared only ZZZZZ001 remains. The
// upload folder also gets a copy of In_Wh.dat.
TEST_F(UploadFolderTest, InWarehouseFileListsWarehouseDocumentsAndZzzzzCustomDocuments) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"});
    makeDoc("C1", "W0000001(1)", {"001_W0000001010001A.tif"});
    makeDoc("C1", "ZZZZZ001", {"001_ZZZZZ001010101A.tif"});
    makeDoc("C1", "YYYYY001", {"001_YYYYY001010101A.tif"});

    folder.writeInWhFile("C1");
    EXPECT_THAT(lines(caseDir("C1") / "In_Wh.dat"), ElementsAre("W0000001(1)", "ZZZZZ001"));

    tables.inWarehouseDocNoList.clear();
    folder.writeInWhFile("C1");
    EXPECT_THAT(lines(caseDir("C1") / "In_Wh.dat"), ElementsAre("ZZZZZ001"));
    EXPECT_TRUE(fs::exists(folder.buildUploadFolder("C1") / "In_Wh.dat"));
}

// docNoList is tab-separated: A is in it and unedited, so N; K is not, so Y. Editing A0000001(2),
// a copy folder of A, turns A to Y. The custom document is judged by the name passed in against
// docNameList.
TEST_F(UploadFolderTest, ChangedFlagFollowsThePageListsAndTheEditedDocuments) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"});
    store.settings().docNoList = "A0000001\tB0000001";
    EXPECT_EQ(texts.getDocChangedFlag("C1", "A0000001"), "N");
    EXPECT_EQ(texts.getDocChangedFlag("C1", "K0000001"), "Y");
    store.editEditedDocDir('A', "C1", "A0000001(2)");
    EXPECT_EQ(texts.getDocChangedFlag("C1", "A0000001"), "Y");

    store.settings().docNameList = "Old name";
    EXPECT_EQ(texts.getDocChangedFlag("C1", "ZZZZZ001", "Old name"), "N");
    EXPECT_EQ(texts.getDocChangedFlag("C1", "ZZZZZ001", "New name"), "Y");
}

// A "YYYYY" custom document stays in "doc_data" under its number, but the page
// knows it by name: only c_docnamelist tells whether it is new.
TEST_F(UploadFolderTest, OtherSideCustomDocumentsAreJudgedByTheirNames) {
    // With isInWh N, customDocs gives a YYYYY section. While docNameList holds its name, the last
    // field is N and the custom text stays empty. Without the name it is Y, and with the name back
    // but the folder marked edited it is Y again.
    addCase("C1");
    store.settings().isInWh = "N";
    const std::string section = customDocs.add(caseDir("C1"), "自訂文件");
    ASSERT_EQ(section, "YYYYY001");
    makeDoc("C1", section, {"001_YYYYY001010101A.tif"});
    store.settings().docNoList = section;
    store.settings().docNameList = "其他\t自訂文件";

    EXPECT_EQ(texts.buildDocData("C1"), "YYYYY001\t1\t1\tN");
    EXPECT_EQ(texts.buildCustomDocData("C1"), "");
    store.settings().docNameList = "其他";
    EXPECT_EQ(texts.buildDocData("C1"), "YYYYY001\t1\t1\tY");
    store.settings().docNameList = "自訂文件";
    store.editEditedDocDir('A', "C1", section);
    EXPECT_EQ(texts.buildDocData("C1"), "YYYYY001\t1\t1\tY");
}

// With isInWh Y the section is ZZZZZ and goes to the custom text under its name: 3 copies, 2
// pages, Y. The A document, named in docNoList, gets N. hasAttachPages is Y only once attachDir
// names a folder that holds pages.
TEST_F(UploadFolderTest, CustomDocumentsGoToTheirOwnTextUnderTheirNames) {
    addCase("C1");
    store.settings().isInWh = "Y";
    const std::string section = customDocs.add(caseDir("C1"), "自訂文件");
    ASSERT_EQ(section, "ZZZZZ001");
    makeDoc("C1", section, {"001_ZZZZZ001010101A.tif", "002_ZZZZZ001010101A.tif"}, "3");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"});
    store.settings().docNoList = "A0000001";

    EXPECT_EQ(texts.buildCustomDocData("C1"), "自訂文件\t3\t2\tY");
    EXPECT_EQ(texts.buildDocData("C1"), "A0000001\t1\t1\tN");
    EXPECT_EQ(texts.hasAttachPages("C1"), "N");
    makeDoc("C1", "Attach", {"001.tif"});
    store.settings().attachDir = "Attach";
    EXPECT_EQ(texts.hasAttachPages("C1"), "Y");
}

// A, A(1) and A(3) are taken over, so their copies add up to 1+2+8=11. A(2), with 4 copies, is not
// part of that sum.
TEST_F(UploadFolderTest, TakenOverDocumentsMergeTheirTakenOverFoldersAndNameTheNearestSource) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"}, "1");
    makeDoc("C1", "B0000001", {"001_B0000001011112A.tif"}, "1");
    makeDoc("C1", "A0000001(1)", {"001_A0000001011112A.tif"}, "2");
    makeDoc("C1", "A0000001(2)", {"001_A0000001011112A.tif"}, "4");
    makeDoc("C1", "A0000001(3)", {"001_A0000001011112A.tif"}, "8");
    useCase.write('A', caseDir("C1"), "A0000001", "OLD1", "C1");
    useCase.write('A', caseDir("C1"), "A0000001(1)", "OLD2", "C1");
    useCase.write('A', caseDir("C1"), "A0000001(3)", "OLD3", "C1");
    // B's first folder was not taken over; A0000001(2) was not either and forms
    // a document of its own, which is not taken over.
    EXPECT_EQ(texts.buildInDoc1("C1"), "A0000001\t11\tOLD2");
    EXPECT_EQ(texts.buildInDoc2("C1"), "");
}

// The archive order is fixed by file kind, not by write order: the @002 mask follows the pages,
// and FirstImg.zip comes last. CaseIndex.dat stays in the folder but is not packed. The second
// pack leaves no repeated entries.
TEST_F(UploadFolderTest, ArchiveHoldsTheListedFilesInTheirOrder) {
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif", "002_A0000001011112A.tif"});
    writeFileBytes(caseDir("C1") / "CaseIndex.dat", "N\r\n");
    writeFileBytes(caseDir("C1") / "UseCase.ini", "[A0000001]\r\nFROM_CASEID=OLD\r\n");
    writeFileBytes(caseDir("C1") / "%E6%AA%94.pdf", "%PDF");
    writeListFile(caseDir("C1") / "AttContext.dat", {"%E6%AA%94.pdf"}, "CP950");
    folder.writeInWhFile("C1");
    const fs::path up = folder.buildUploadFolder("C1");
    folder.buildScanList(up);
    folder.writeFormCodeNameFile(up, "C1", lines(up / "Context.dat"));
    folder.writeDocNoNameFile(up, "C1");
    writeFileBytes(up / "@002_A0000001011112A.tif", "mask");
    for (const char* extra : {"ReSize.dat", "AnchorError.dat", "FirstImg.zip", "FormIDReplace.dat"})
        writeFileBytes(up / extra, extra);

    UploadFolder::zipCaseFiles(up, up, "Img.zip");
    UploadFolder::zipCaseFiles(up, up, "Img.zip");  // a second pack replaces the first

    EXPECT_THAT(
        UploadFolder::archiveEntryNames(up / "Img.zip"),
        ElementsAre("001_A0000001011112A.tif", "002_A0000001011112A.tif", "@002_A0000001011112A.tif", "Context.dat",
                    "%E6%AA%94.pdf", "AttContext.dat", "Context_DocNo.dat", "scanlist.dat", "FormCode_Name.dat",
                    "DocNo_Name.dat", "ReSize.dat", "FormIDReplace.dat", "AnchorError.dat", "CaseDocNo.dat",
                    "CaseDocNo_Copies.dat", "DocDir.dat", "In_Wh.dat", "UseCase.ini", "FirstImg.zip"));
    EXPECT_TRUE(fs::exists(up / "CaseIndex.dat"));
    EXPECT_THAT(UploadFolder::pagesMissingFromArchive(up, up / "Img.zip"), IsEmpty());
}

// A "../" entry in CaseDocNo.dat or in AttContext.dat throws. CaseDocNo.dat is emptied before the
// second case, so that throw comes from AttContext.dat alone.
TEST_F(UploadFolderTest, ANameThatIsNoPlainFileNameStopsTheBuild) {
    addCase("C1");
    writeListFile(caseDir("C1") / "CaseDocNo.dat", {"../C2"}, "CP950");
    EXPECT_THROW(folder.buildUploadFolder("C1"), std::runtime_error);
    writeListFile(caseDir("C1") / "CaseDocNo.dat", {}, "CP950");
    writeListFile(caseDir("C1") / "AttContext.dat", {"../../secret"}, "CP950");
    EXPECT_THROW(folder.buildUploadFolder("C1"), std::runtime_error);
}

// Repeated codes stay, and the unclassified line adds none. CodesAddedSinceDownload removes one
// occurrence per downloaded code: {A} takes one A and leaves A and B, while B, A, A, C take all
// three.
TEST(UploadFieldsTest, FormCodeListsKeepRepetitionsAndDropTheDownloadedOnes) {
    const Lines codes = FormCodesOfNameLines({"A_x", "A_x", "B_y", "_未歸類"});
    EXPECT_EQ(JoinItems(codes, "@#,"), "A@#,A@#,B");
    EXPECT_EQ(JoinItems(CodesAddedSinceDownload(codes, {"A"}), "@#,"), "A@#,B");
    EXPECT_EQ(JoinItems(CodesAddedSinceDownload(codes, {"B", "A", "A", "C"}), "@#,"), "");
    EXPECT_EQ(ScanListFormCodes({"001.tif", "002_A.tif", "003.tif", "004_B.tif"}), "A,,B");
}

// The sixteen fields always come in this order. Free texts are percent-encoded as UTF-8, with a
// space as '+', '&' as %26, a tab as %09 and CRLF as %0D%0A. file_size, never set here, is sent as
// "0".
TEST(UploadFieldsTest, FieldsGoInTheirOrderWithTheFreeTextsEncoded) {
    UploadFields f;
    f.data = "資料 1&2";
    f.verify = "V";
    f.caseNo = "C1";
    f.docData = "A0000001\t1\t2\tY\r\nB";
    f.inDoc2 = "名\t1\tOLD";
    const support::HttpFields fields = f.fields();
    Lines names;
    for (const auto& [name, value] : fields) names.push_back(name);
    EXPECT_THAT(names, ElementsAre("data", "verify", "form_id", "loan_doc", "case_no", "doc_data", "doc_data1",
                                   "attach", "case_page", "file_size", "must_formid", "last_add_formid", "form_code",
                                   "ftp_image_path", "in_doc1", "in_doc2"));
    EXPECT_EQ(fields[0].second, "%E8%B3%87%E6%96%99+1%262");
    EXPECT_EQ(fields[5].second, "A0000001%091%092%09Y%0D%0AB");
    EXPECT_EQ(fields[9].second, "0");
    EXPECT_EQ(fields[15].second, "%E5%90%8D%091%09OLD");
}

}  // namespace
}  // namespace dokarscan::control::test
