/*
 * Checks parseScanMode, the ScanModeText holder that keeps the text exactly as given next to the
 * kind parsed from it, and the ControlProperties write that upper-cases a mode before keeping it.
 * Parsing matches exact upper-case texts only, and the holder reparses on every assignment.
 */
#include <gtest/gtest.h>

#include "control/properties/ControlProperties.h"
#include "control/properties/ScanModeText.h"

namespace dokarscan::control::test {
namespace {

// Matching is case-sensitive with no trimming, and "RISCAN" without the underscore and a comma
// list are not modes.
TEST(ScanMode, ParsesEveryModeTextExactly) {
    struct Case {
        const char* text;
        ScanMode mode;
    };
    const Case cases[] = {
        {"NSCAN", ScanMode::Nscan},
        {"ESCAN", ScanMode::Escan},
        {"ASCAN", ScanMode::Ascan},
        {"DSCAN", ScanMode::Dscan},
        {"FSCAN", ScanMode::Fscan},
        {"ISCAN", ScanMode::Iscan},
        {"MSCAN", ScanMode::Mscan},
        {"RSCAN", ScanMode::Rscan},
        {"RI_SCAN", ScanMode::RiScan},
        {"SSCAN", ScanMode::Sscan},
        {"SAMPLESCAN", ScanMode::SampleScan},
        // The rules compared the exact text: anything else names no mode.
        {"", ScanMode::Other},
        {"escan", ScanMode::Other},
        {"Nscan", ScanMode::Other},
        {"SCAN", ScanMode::Other},
        {"RISCAN", ScanMode::Other},
        {"ESCAN ", ScanMode::Other},
        {" ESCAN", ScanMode::Other},
        {"NSCAN,FSCAN", ScanMode::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseScanMode(c.text), c.mode) << "'" << c.text << "'";
        // The held text is kept verbatim even when it names no mode.
        const ScanModeText held = std::string(c.text);
        EXPECT_EQ(held.text(), c.text);
        EXPECT_EQ(held.kind(), c.mode) << "'" << c.text << "'";
    }
}

// A default holder has empty text and kind Other. Assigning from a literal or a std::string
// reparses, and isOneOf with an empty list is always false.
TEST(ScanMode, HeldTextFollowsEveryAssignment) {
    ScanModeText m;
    EXPECT_EQ(m.kind(), ScanMode::Other);
    EXPECT_TRUE(m.text().empty());
    m = "DSCAN";
    EXPECT_TRUE(m == ScanMode::Dscan);
    EXPECT_TRUE(m.isOneOf({ScanMode::Escan, ScanMode::Dscan}));
    EXPECT_FALSE(m.isOneOf({ScanMode::Escan, ScanMode::Nscan}));
    EXPECT_FALSE(m.isOneOf({}));
    m = std::string("bogus");
    EXPECT_EQ(m.kind(), ScanMode::Other);
    EXPECT_EQ(m.text(), "bogus");
}

// The property write upper-cases the text before it is parsed, so a page may
// name the mode in any case; the text kept is the upper-cased one.
TEST(ScanMode, PropertyWriteParsesTheUpperCasedText) {
    struct Case {
        const char* written;
        const char* text;
        ScanMode mode;
    };
    const Case cases[] = {
        {"escan", "ESCAN", ScanMode::Escan},
        {"Ri_Scan", "RI_SCAN", ScanMode::RiScan},
        {"samplescan", "SAMPLESCAN", ScanMode::SampleScan},
        {"xscan", "XSCAN", ScanMode::Other},
    };
    for (const Case& c : cases) {
        ControlProperties p;
        // Preset to a different mode, so each case shows the write replaced it. "xscan" is still
        // kept upper-cased though it parses to Other.
        p.mode = "NSCAN";
        p.put(0xE6, c.written);
        EXPECT_EQ(p.mode.text(), c.text);
        EXPECT_EQ(p.mode.kind(), c.mode) << c.written;
    }
}

}  // namespace
}  // namespace dokarscan::control::test
