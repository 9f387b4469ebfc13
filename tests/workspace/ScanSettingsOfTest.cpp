/*
 * Checks the three translators from a ControlState to filing, pipeline and acquire settings. An
 * untouched state gives the default lengths, resolution and extension, and values written to the
 * properties, parameters and scanner settings reach the matching fields. An attach folder already
 * set on the state overrides the one chosen from is_in_wh.
 */
#include <gtest/gtest.h>

#include "workspace/scan/ScanSettingsOf.h"

namespace dokarscan::workspace::test {
namespace {

// Before the start-up and the page's writes the scan works with the default
// lengths, resolution and extension, never with zeros.
TEST(ScanSettingsOfTest, UnsetPropertiesGiveTheDefaults) {
    // Default-constructed, with no properties initialised or written.
    const control::ControlState s;
    const FilingSettings f = filingSettingsOf(s);
    EXPECT_EQ(f.caseNoLen, control::kDefaultCaseNoLength);
    EXPECT_EQ(f.formIdLen, control::kDefaultFormIdLength);
    EXPECT_EQ(f.imageExt, ".tif");
    EXPECT_EQ(f.attachDir, "S_Attach");
    EXPECT_EQ(pipelineSettingsOf(s).formIdLen, control::kDefaultFormIdLength);
    EXPECT_EQ(acquireSettingsOf(s, true).scanDpi, control::kDefaultScanDpi);
}

TEST(ScanSettingsOfTest, WrittenValuesReachEveryUnit) {
    control::ControlState s;
    // The property store is initialised before any value is put into it.
    s.props.initialize("key");
    s.props.put(0xE6, "escan");  // mode
    s.props.put(0xEE, "件");     // modename
    s.props.put(0xF6, "Y");      // is_in_wh
    s.props.put(0xFE, "12");     // casenolength
    s.props.put(0xFB, "2");      // scancolor
    s.props.put(0xFC, "200");    // imgdpi
    s.params.noSaveFormIdList = {"NOSAVE01"};
    s.params.fileCompression = 35;
    s.params.scanDuplex = true;
    s.scanner.blankSize = 2000;
    s.scanner.scanBright = 7;

    const FilingSettings f = filingSettingsOf(s);
    EXPECT_EQ(f.caseNoLen, 12);
    // The mode text comes back upper-cased.
    EXPECT_EQ(f.mode.text(), "ESCAN");
    EXPECT_EQ(f.mode.kind(), control::ScanMode::Escan);
    EXPECT_EQ(f.modeName, "件");
    // With is_in_wh "Y" and no folder set by the start-up, the attach folder is "Attach", unlike
    // the "S_Attach" default.
    EXPECT_EQ(f.attachDir, "Attach");
    EXPECT_EQ(f.noSaveFormIds, std::vector<std::string>{"NOSAVE01"});

    const PipelineSettings p = pipelineSettingsOf(s);
    EXPECT_EQ(p.fileCompression, 35);
    EXPECT_EQ(p.blankSize, 2000);

    const AcquireSettings a = acquireSettingsOf(s, false);
    EXPECT_EQ(a.scanDpi, 200);
    EXPECT_EQ(a.pixelType, 5);
    EXPECT_TRUE(a.duplex);
    EXPECT_EQ(a.bright, 7);
    // showUI follows the second argument.
    EXPECT_FALSE(a.showUI);
    EXPECT_EQ(a.mode.kind(), control::ScanMode::Escan);
}

// The start-up's choice of the unclassified folder wins over the side's.
TEST(ScanSettingsOfTest, TheStartupsAttachFolderStands) {
    control::ControlState s;
    s.props.isInWh = std::string("Y");
    s.attachDir = "S_Attach";
    EXPECT_EQ(filingSettingsOf(s).attachDir, "S_Attach");
}

}  // namespace
}  // namespace dokarscan::workspace::test
