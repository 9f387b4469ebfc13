/*
 * Checks how the scanning control stores, validates and logs its custom properties, how startup
 * folders are derived, and when a document counts as having no pages on the server. Each property
 * write goes through put with a dispid looked up by name in customProperties. put stores the text,
 * sometimes re-cased or parsed into integers, and returns a PropertyEffect for writes that do more
 * than store. The logging tests read values back through startupLogLines and dumpTextEntries,
 * which show secret values only as their length. The last test gives HasNoServerImages a
 * ControlState whose existImgList holds MD5 digests of images the server already has.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "control/properties/ControlProperties.h"
#include "control/startup/StartupFolders.h"
#include "control/store/FileDigest.h"
#include "control/transfer/ServerImages.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::control;

namespace {

// Finds a property's dispid by name. An unknown name records a non-fatal failure and returns -1,
// so the test goes on and the following put receives an invalid dispid.
int32_t dispidOf(const std::string& name) {
    for (const auto& p : ControlProperties::customProperties())
        if (name == p.name) return p.dispid;
    ADD_FAILURE() << "no property " << name;
    return -1;
}

}  // namespace

TEST(ControlProperties, ThirtyOneCustomPropertiesWithConsecutiveDispids) {
    const auto& props = ControlProperties::customProperties();
    ASSERT_EQ(props.size(), 31u);
    EXPECT_STREQ(props.front().name, "url");
    EXPECT_EQ(props.front().dispid, 0xE4);
    EXPECT_STREQ(props.back().name, "WH_CATEGORY");
    // Dispids run without gaps from 0xE4, so the last of the 31 properties is 0xE4 + 30 = 0x102.
    for (size_t i = 0; i < props.size(); ++i) EXPECT_EQ(props[i].dispid, 0xE4 + static_cast<int>(i)) << props[i].name;
}

TEST(ControlProperties, TextWritesStoreWithTheirCase) {
    // The pointer to member lets one loop check a different string field on each row. The rows
    // show three behaviours: yes/no flags are upper-cased, language is lower-cased with '-' turned
    // into '_' ("ZH-TW" becomes "zh_tw"), and the rest, including loandoc_enable, are kept as
    // written.
    struct Case {
        const char* name;
        const char* written;
        std::string ControlProperties::*field;
        const char* stored;
    };
    const Case cases[] = {
        {"is_in_wh", "y", &ControlProperties::isInWh, "Y"},
        {"printyn", "y", &ControlProperties::printyn, "Y"},
        {"is_oldcase", "y", &ControlProperties::isOldCase, "Y"},
        {"custdocyn", "n", &ControlProperties::custDocYN, "N"},
        {"useproxy", "n", &ControlProperties::useProxy, "N"},
        {"language", "ZH-TW", &ControlProperties::language, "zh_tw"},
        {"language", "EN", &ControlProperties::language, "en"},
        {"work_no", "mtg01", &ControlProperties::workNo, "mtg01"},
        {"loandoc_enable", "y", &ControlProperties::loanDocEnable, "y"},
        {"isExternal", "y", &ControlProperties::isExternal, "y"},
        {"url", "http://h/x", &ControlProperties::url, "http://h/x"},
    };
    for (const auto& c : cases) {
        // A fresh property set for each row keeps one row's write out of another row's check.
        ControlProperties p;
        p.put(dispidOf(c.name), c.written);
        EXPECT_EQ(p.*c.field, c.stored) << c.name << "=" << c.written;
    }
    // The mode is stored upper-cased and parsed as well.
    ControlProperties p;
    p.put(dispidOf("mode"), "nscan");
    EXPECT_EQ(p.mode.text(), "NSCAN");
    EXPECT_EQ(p.mode.kind(), ScanMode::Nscan);
}

TEST(ControlProperties, WritesThatActBeyondStoring) {
    ControlProperties p;
    // The effect depends on the exact case of the text. For loandoc_enable, "Y" enables and "I"
    // hides the add-credit action, while lower-case "y" is only stored; useproxy reacts to
    // lower-case "y".
    EXPECT_EQ(p.put(dispidOf("loandoc_enable"), "Y"), PropertyEffect::EnableAddCredit);
    EXPECT_EQ(p.put(dispidOf("loandoc_enable"), "I"), PropertyEffect::HideAddCredit);
    EXPECT_EQ(p.put(dispidOf("loandoc_enable"), "y"), PropertyEffect::None);
    EXPECT_EQ(p.put(dispidOf("useproxy"), "y"), PropertyEffect::TurnOnProxy);
    EXPECT_EQ(p.put(dispidOf("useproxy"), "N"), PropertyEffect::None);
    EXPECT_EQ(p.put(dispidOf("language"), "en"), PropertyEffect::ApplyLanguage);
    // Setting the mode only stores and parses it, so no further action is asked for.
    EXPECT_EQ(p.put(dispidOf("mode"), "dscan"), PropertyEffect::None);
}

TEST(ControlProperties, IntegerWrites) {
    // Each row lists every integer field expected after one write, so a row also shows that the
    // write left the other fields at their start values.
    struct Case {
        const char* name;
        const char* written;
        int32_t scanColor, pixelType, imgDpi, scanDpi, fileSizeLimit, caseNoLength, caseNoLen;
    };
    // Start values: a fresh, initialized property set (scanColor 0, dpi 0, limit 0, lengths 0/16).
    const Case cases[] = {
        {"scancolor", "1", 1, 2, 0, 0, 0, 0, 16},       {"scancolor", "2", 2, 5, 0, 0, 0, 0, 16},
        {"scancolor", "3", 3, 0, 0, 0, 0, 0, 16},       {"scancolor", "", 0, 0, 0, 0, 0, 0, 16},
        {"imgdpi", "", 0, 0, 300, 300, 0, 0, 16},       {"imgdpi", "200", 0, 0, 200, 200, 0, 0, 16},
        {"filesizelimit", "", 0, 0, 0, 0, 5120, 0, 16}, {"filesizelimit", "800", 0, 0, 0, 0, 800, 0, 16},
        {"casenolength", "", 0, 0, 0, 0, 0, 0, 0},      {"casenolength", "14", 0, 0, 0, 0, 0, 14, 14},
    };
    // Traced from the rows: scancolor 1 sets pixelType 2, 2 sets 5 and 3 sets 0. An empty imgdpi
    // falls back to 300 for both dpis, and an empty filesizelimit to 5120. An empty casenolength
    // clears caseNoLen from 16 to 0, while a number sets both lengths.
    for (const auto& c : cases) {
        ControlProperties p;
        // The expected values assume the state that initialize leaves, with caseNoLen at 16.
        p.initialize("kelq");
        p.put(dispidOf(c.name), c.written);
        EXPECT_EQ(p.scanColor, c.scanColor) << c.name << "=" << c.written;
        EXPECT_EQ(p.pixelType, c.pixelType) << c.name << "=" << c.written;
        EXPECT_EQ(p.imgDpi, c.imgDpi) << c.name << "=" << c.written;
        EXPECT_EQ(p.scanDpi, c.scanDpi) << c.name << "=" << c.written;
        EXPECT_EQ(p.fileSizeLimit, c.fileSizeLimit) << c.name << "=" << c.written;
        EXPECT_EQ(p.caseNoLength, c.caseNoLength) << c.name << "=" << c.written;
        EXPECT_EQ(p.caseNoLen, c.caseNoLen) << c.name << "=" << c.written;
    }
}

TEST(ControlProperties, NonNumbersFailAndKeepTheOldValues) {
    ControlProperties p;
    p.initialize("kelq");
    // Known values are set first so that a rejected write can be seen to keep them.
    p.put(dispidOf("scancolor"), "2");
    p.put(dispidOf("imgdpi"), "200");
    p.put(dispidOf("filesizelimit"), "700");
    p.put(dispidOf("casenolength"), "12");
    for (const char* name : {"scancolor", "imgdpi", "filesizelimit", "casenolength"}) {
        try {
            // Every one of these integer properties rejects a word with the same invalid_argument
            // message.
            p.put(dispidOf(name), "abc");
            ADD_FAILURE() << name << " took a word";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
        }
    }
    // scancolor, imgdpi and casenolength keep the values set above, together with the fields
    // derived from them (pixelType 5 from scancolor 2, scanDpi from imgdpi).
    EXPECT_EQ(p.scanColor, 2);
    EXPECT_EQ(p.pixelType, 5);
    EXPECT_EQ(p.imgDpi, 200);
    EXPECT_EQ(p.scanDpi, 200);
    EXPECT_EQ(p.fileSizeLimit, 0);  // cleared before the conversion
    EXPECT_EQ(p.caseNoLength, 12);
    EXPECT_EQ(p.caseNoLen, 12);
    // 0x103 is 0xE4 + 31, one past the last property, so put rejects it with out_of_range.
    EXPECT_THROW(p.put(0x103, "x"), std::out_of_range);
}

TEST(ControlProperties, LogLinesHideTheSecrets) {
    ControlProperties p;
    p.put(dispidOf("url"), "http://h/");
    p.put(dispidOf("data"), "secret-data");
    p.put(dispidOf("verify"), "vv");
    p.put(dispidOf("rewrite"), "JSESSIONID=abc");
    p.put(dispidOf("imgdpi"), "300");
    // The argument "10" comes out as FMaxUploadSize at the end of the second line.
    const auto lines = p.startupLogLines("10");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("FUrl=http://h/,FCaseID=,FMode=,", 0), 0u) << lines[0];
    // Secrets appear only as their length: "secret-data" is 11 characters, "vv" is 2 and
    // "JSESSIONID=abc" is 14.
    EXPECT_NE(lines[0].find(",FData=<hidden, 11 chars>,FVerify=<hidden, 2 chars>,FReWrite=<hidden, 14 chars>,"),
              std::string::npos);
    EXPECT_EQ(lines[0].find("secret"), std::string::npos);
    EXPECT_EQ(lines[0].find("JSESSIONID"), std::string::npos);
    EXPECT_EQ(lines[1],
              "FImgDPI=300,FScanColor=0,FFileSizeLimit=0,FCaseNoLength=0,FImgDelete=,FIsExternal=,FWH_category=,"
              "FCheck_main_form=,FMaxUploadSize=10");
    // The length counts characters, so this two-character string gives 2 whatever its encoded byte
    // length.
    EXPECT_EQ(hiddenValue("授信"), "<hidden, 2 chars>");
    const auto dump = p.dumpTextEntries();
    // The dump has 23 text entries, and the data entry at index 8 is masked the same way as in the
    // log.
    ASSERT_EQ(dump.size(), 23u);
    EXPECT_EQ(dump[8], "FData=<hidden, 11 chars>");
}

// Each old case carries its own data and verify (fields 4 and 5): hidden as
// the control's own, the rest of the entry kept as written.
TEST(ControlProperties, OldCaseDataAndVerifyAreHiddenInTheLogAndTheDump) {
    ControlProperties p;
    // Entries are separated by a tab and fields by "@#,". The second entry ends after its sixth
    // field with no trailing separator.
    p.put(dispidOf("oldcaseinfo"),
          "B001@#,2023@#,HLN@#,Y@#,old-data-1@#,old-verify-1@#,10000001[1]\t"
          "B002@#,2024@#,MTG@#,N@#,資料二@#,v2");
    const std::string expected =
        "FOldCaseInfo=B001@#,2023@#,HLN@#,Y@#,<hidden, 10 chars>@#,<hidden, 12 chars>@#,10000001[1]\t"
        "B002@#,2024@#,MTG@#,N@#,<hidden, 3 chars>@#,<hidden, 2 chars>";
    const std::string line = p.startupLogLines("10")[0];
    // Wrapping the expectation in commas checks that the whole list sits as one comma-separated
    // field of the log line. The masked lengths count characters: "old-data-1" is 10,
    // "old-verify-1" is 12, the three-character value is 3 and "v2" is 2.
    EXPECT_NE(line.find("," + expected + ","), std::string::npos) << line;
    for (const char* secret : {"old-data", "old-verify", "資料二", ",v2"})
        EXPECT_EQ(line.find(secret), std::string::npos);
    const auto dump = p.dumpTextEntries();
    EXPECT_NE(std::find(dump.begin(), dump.end(), expected), dump.end());
    // Entries too short to hold the secrets, and an empty list, stay as they are.
    EXPECT_EQ(hiddenOldCaseSecrets("B003@#,2024"), "B003@#,2024");
    EXPECT_EQ(hiddenOldCaseSecrets(""), "");
}

TEST(StartupFolders, CaseRootAndSettingsFolder) {
    // The case root is the root, Scantemp, work number, user unit and mode joined with '/' and
    // ending in '/'. The settings folder stops at the user unit.
    auto f = StartupFolders::derive("/data/Scan/", "MTG01", "U01", "NSCAN");
    EXPECT_EQ(f.caseRoot, "/data/Scan/Scantemp/MTG01/U01/NSCAN/");
    EXPECT_EQ(f.settingsDir, "/data/Scan/Scantemp/MTG01/U01/");
    EXPECT_EQ(f.omrSiteDir, "/data/Scan/OMRSITE/");
    EXPECT_EQ(f.keyinSiteDir, "/data/Scan/Site/");
    EXPECT_EQ(f.sampleDir, "/data/Scan/Sample/MTG01/");
    // An empty userunit leaves no empty level in the case root.
    f = StartupFolders::derive("/data/Scan", "MTG01", "", "NSCAN");
    // This root lacks its trailing '/' and still gives a single separator before Scantemp.
    EXPECT_EQ(f.caseRoot, "/data/Scan/Scantemp/MTG01/NSCAN/");
    // A work number or mode that climbs out with "..", or an empty work number, is refused with
    // runtime_error. A user unit holding '/' is refused in the same way.
    for (auto bad : {std::pair<std::string, std::string>{"../x", "NSCAN"}, {"MTG01", ".."}, {"", "NSCAN"}})
        EXPECT_THROW(StartupFolders::derive("/d/", bad.first, "U", bad.second), std::runtime_error);
    EXPECT_THROW(StartupFolders::derive("/d/", "W", "a/b", "NSCAN"), std::runtime_error);
}

TEST(ServerImages, ADocumentWithAPageTheServerHasIsNotNew) {
    dokarscan::test::TempDir dir;
    ControlState state;
    const auto doc = dir / "A1/10000001/";
    std::filesystem::create_directories(doc);
    // The two pages have different content, so their MD5 digests differ and each can be matched on
    // its own.
    dokarscan::test::writeFileBytes(doc / "001_x.tif", std::string(2048, 'a'));
    dokarscan::test::writeFileBytes(doc / "002_x.tif", std::string(2048, 'b'));
    EXPECT_TRUE(HasNoServerImages(state, doc));  // no Context.dat
    dokarscan::test::writeFileBytes(doc / "Context.dat", "001_x.tif\r\n002_x.tif\r\n");
    EXPECT_TRUE(HasNoServerImages(state, doc));  // the server has nothing
    dokarscan::test::writeFileBytes(dir / "other.tif", std::string(2048, 'c'));
    // A digest of a file outside the document matches no listed page, so the document still counts
    // as new.
    state.existImgList = {GetFileMD5(dir / "other.tif")};
    EXPECT_TRUE(HasNoServerImages(state, doc));
    // The digest of one listed page is enough to make the document not new.
    state.existImgList.push_back(GetFileMD5(doc / "002_x.tif"));
    EXPECT_FALSE(HasNoServerImages(state, doc));
}
