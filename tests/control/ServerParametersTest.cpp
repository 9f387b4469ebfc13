/*
 * Checks ReadServerParameters, which reads the key/value rows of the work table into
 * ServerParameters and ScanDefaults, and ParseWholeNumber, which reads integers for it. workTable
 * builds the table with StoreTableRows, the same call used at start-up. Any bad number makes the
 * whole read throw ServerParameterError before either output changes.
 */
#include <gtest/gtest.h>

#include "control/server/ServerParameters.h"
#include "control/server/ServerTables.h"

using namespace dokarscan::control;
using Items = std::vector<std::string>;

namespace {

// WORK_INF_List as the start-up stores it from rows of (PARA_NO, PARA_CONTENT).
ServerTable workTable(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The reply starts with the status line "0", and each row's fields are joined by "!@!".
    std::vector<std::string> reply{"0"};
    for (const auto& [key, value] : rows) reply.push_back("W01!@!" + key + "!@!" + value);
    ServerTable t;
    StoreTableRows(ServerTables::columnsFor(6), reply, t);
    return t;
}

struct Read {
    ServerParameters params;
    ScanDefaults defaults;
};

Read read(const std::vector<std::pair<std::string, std::string>>& rows) {
    Read r;
    r.defaults.blankSize = 1;  // leftovers of an earlier start-up must not survive
    r.defaults.scanShowMode = 0;
    ReadServerParameters(workTable(rows), r.params, r.defaults);
    return r;
}

}  // namespace

// With no rows, the defaults equal the built-in ScanDefaults even though read() first put 1 and 0
// into two fields. The parameters show duplex on, quality 50 and an upload size of "10".
TEST(ServerParameters, NoRowsGiveTheBuiltInDefaults) {
    Read r = read({});
    EXPECT_EQ(r.defaults, ScanDefaults{});
    EXPECT_TRUE(r.defaults.blankDelete);
    EXPECT_EQ(r.defaults.blankSize, 3072);
    EXPECT_TRUE(r.defaults.scanDuplex);
    EXPECT_EQ(r.defaults.scanShowMode, 2);
    EXPECT_TRUE(r.params.scanDuplex);
    EXPECT_EQ(r.params.localPath, "");  // the start-up stops on this
    EXPECT_EQ(r.params.fileCompression, 50);
    EXPECT_EQ(r.params.maxUploadSize, "10");
    EXPECT_TRUE(r.params.guideFormIdList.empty());
}

// Rotate codes 1, 2 and 3 map to 270, 180 and 90; any other text, including " 1", gives 0.
// Brightness and contrast outside −255..255 become 0. The show mode keeps only 0–2. Flags take "Y"
// or "y"; "YES" is false. FILE_COMPRESSION is matched in any case, but SCAN_DUPLEX only exactly.
TEST(ServerParameters, ValueRules) {
    struct Case {
        std::string key, value;
        int (*get)(const Read&);
        int expected;
    };
    auto bright = [](const Read& r) { return r.defaults.scanBright; };
    auto contrast = [](const Read& r) { return r.defaults.scanContrast; };
    auto rotate = [](const Read& r) { return r.defaults.scanRotate; };
    auto show = [](const Read& r) { return r.defaults.scanShowMode; };
    auto size = [](const Read& r) { return r.defaults.blankSize; };
    auto blank = [](const Read& r) { return int(r.defaults.blankDelete); };
    auto reverse = [](const Read& r) { return int(r.defaults.scanReverse); };
    auto duplex = [](const Read& r) { return int(r.params.scanDuplex); };
    auto deskew = [](const Read& r) { return int(r.defaults.scanDeskew); };
    auto board = [](const Read& r) { return int(r.defaults.boardClear); };
    auto imgset = [](const Read& r) { return int(r.defaults.scanImgSetUse); };
    auto quality = [](const Read& r) { return r.params.fileCompression; };
    const std::vector<Case> cases = {
        {"SCAN_ROTATE_MODE", "0", rotate, 0},
        {"SCAN_ROTATE_MODE", "1", rotate, 270},
        {"SCAN_ROTATE_MODE", "2", rotate, 180},
        {"SCAN_ROTATE_MODE", "3", rotate, 90},
        {"SCAN_ROTATE_MODE", "4", rotate, 0},
        {"SCAN_ROTATE_MODE", " 1", rotate, 0},
        {"SCAN_BRIGHT", "255", bright, 255},
        {"SCAN_BRIGHT", "256", bright, 0},
        {"SCAN_BRIGHT", "-255", bright, -255},
        {"SCAN_BRIGHT", "-256", bright, 0},
        {"SCAN_BRIGHT", "", bright, 0},
        {"SCAN_CONTRAST", "-40", contrast, -40},
        {"SCAN_CONTRAST", "300", contrast, 0},
        {"SCAN_SHOW_MODE", "", show, 0},
        {"SCAN_SHOW_MODE", "1", show, 1},
        {"SCAN_SHOW_MODE", "2", show, 2},
        {"SCAN_SHOW_MODE", "3", show, 0},
        {"SCAN_BLANKDEL_SIZE", "", size, 0},
        {"SCAN_BLANKDEL_SIZE", "4096", size, 4096},
        {"SCAN_BLANKDEL_USE", "N", blank, 0},
        {"SCAN_BLANKDEL_USE", "y", blank, 1},
        {"SCAN_BLANKDEL_USE", "YES", blank, 0},
        {"SCAN_REVERSE", "y", reverse, 1},
        {"SCAN_DUPLEX", "N", duplex, 0},
        {"SCAN_DUPLEX", "Y", duplex, 1},
        {"SCAN_DESKEW", "Y", deskew, 1},
        {"SCAN_BOARDCLEAR", "Y", board, 1},
        {"SCAN_IMGSET_USE", "Y", imgset, 1},
        {"FILE_COMPRESSION", "75", quality, 75},
        {"file_compression", "80", quality, 80},
        {"scan_duplex", "N", duplex, 1},  // lower-case exact keys are ignored
    };
    // Each case reads a one-row table into a fresh Read.
    for (const Case& c : cases) EXPECT_EQ(c.get(read({{c.key, c.value}})), c.expected) << c.key << "=" << c.value;
}

// A repeated key keeps its last value and unknown keys are skipped. The lists split on commas and
// drop blanks around items. "guideformid" and "DivPageFormId" match despite their case.
TEST(ServerParameters, TextsListsAndRepeatedKeys) {
    Read r = read({
        {"LOCAL_PATH", "C:\\First\\"},
        {"CASE_IN_TIME", "15:30:00"},
        {"SCAN_HINT", "請放入 %s"},
        {"NO_SAVE_FORM_ID", "ZZZ00001010101A,ZZZ00002010101A"},
        {"guideformid", "GUIDE0001010101A"},
        {"DivPageFormId", "DIVID0001010101A, DIVID0002010101A"},
        {"MAX_UPLOAD_SIZE", "25"},
        {"UNKNOWN_KEY", "x"},
        {"LOCAL_PATH", "D:\\Scan\\"},
    });
    EXPECT_EQ(r.params.localPath, "D:\\Scan\\");  // the later row wins
    EXPECT_EQ(r.params.caseInTime, "15:30:00");
    EXPECT_EQ(r.params.scanHint, "請放入 %s");
    EXPECT_EQ(r.params.noSaveFormIdList, (Items{"ZZZ00001010101A", "ZZZ00002010101A"}));
    EXPECT_EQ(r.params.guideFormIdList, Items{"GUIDE0001010101A"});
    EXPECT_EQ(r.params.divPageFormIdList, (Items{"DIVID0001010101A", "DIVID0002010101A"}));
    EXPECT_EQ(r.params.maxUploadSize, "25");
}

// Keys missing from the table leave preset values alone. SCAN_DUPLEX sets both the parameters and
// the defaults.
TEST(ServerParameters, PresetsStayWhenTheTableLacksThem) {
    ServerParameters p;
    p.fileCompression = 50;
    p.maxUploadSize = "10";
    ScanDefaults d;
    ReadServerParameters(workTable({{"SCAN_DUPLEX", "N"}}), p, d);
    EXPECT_EQ(p.fileCompression, 50);
    EXPECT_EQ(p.maxUploadSize, "10");
    EXPECT_FALSE(p.scanDuplex);
    EXPECT_FALSE(d.scanDuplex);
}

// Each bad value for each numeric key throws ServerParameterError, which carries the key and the
// raw value and quotes the value in its message. The LOCAL_PATH and SCAN_REVERSE rows before it
// are not applied either.
TEST(ServerParameters, NotANumberStopsWithAClearMessageAndChangesNothing) {
    for (const std::string key : {"SCAN_BLANKDEL_SIZE", "SCAN_BRIGHT", "SCAN_CONTRAST", "FILE_COMPRESSION"}) {
        for (const std::string value : {"abc", "12 ", "1.5", "99999999999", "--3"}) {
            ServerParameters p;
            p.localPath = "before";
            ScanDefaults d;
            d.scanRotate = 90;
            try {
                ReadServerParameters(workTable({{"LOCAL_PATH", "after"}, {"SCAN_REVERSE", "Y"}, {key, value}}), p, d);
                ADD_FAILURE() << key << "=" << value << " was accepted";
            } catch (const ServerParameterError& e) {
                EXPECT_EQ(e.key(), key);
                EXPECT_EQ(e.value(), value);
                EXPECT_NE(std::string(e.what()).find(key), std::string::npos);
                EXPECT_NE(std::string(e.what()).find("'" + value + "'"), std::string::npos);
            }
            EXPECT_EQ(p.localPath, "before");
            EXPECT_EQ(d.scanRotate, 90);
            EXPECT_FALSE(d.scanReverse);
        }
    }
}

// Leading blanks, a sign, and "$" or "0x" hex are accepted across the full int range. Trailing
// blanks, exponents, a lone sign or prefix, a double sign, empty text and 2147483648 are refused.
TEST(ServerParameters, WholeNumberReading) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    };
    const std::vector<Case> cases = {
        {"0", true, 0},
        {"42", true, 42},
        {"-42", true, -42},
        {"+7", true, 7},
        {"  12", true, 12},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"12 ", false, 0},
        {"1e3", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
        {"+-1", false, 0},
    };
    for (const Case& c : cases) {
        // A marker value; it is compared only when parsing succeeds.
        int v = -999;
        EXPECT_EQ(ParseWholeNumber(c.text, v), c.ok) << "[" << c.text << "]";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << "[" << c.text << "]";
        }
    }
}
