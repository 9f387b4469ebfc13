/*
 * Maps the mode text the host page writes to a ScanMode by an exact, case-sensitive match against
 * a fixed table, and tells which modes download their case at start-up.
 */
#include "control/properties/ScanMode.h"

#include <utility>

namespace dokarscan::control {

ScanMode parseScanMode(std::string_view text) {
    static constexpr std::pair<std::string_view, ScanMode> kTexts[] = {
        {"NSCAN", ScanMode::Nscan}, {"ESCAN", ScanMode::Escan},           {"ASCAN", ScanMode::Ascan},
        {"DSCAN", ScanMode::Dscan}, {"FSCAN", ScanMode::Fscan},           {"ISCAN", ScanMode::Iscan},
        {"MSCAN", ScanMode::Mscan}, {"RSCAN", ScanMode::Rscan},           {"RI_SCAN", ScanMode::RiScan},
        {"SSCAN", ScanMode::Sscan}, {"SAMPLESCAN", ScanMode::SampleScan},
    };
    for (const auto& [spelled, mode] : kTexts)
        if (text == spelled) return mode;
    // Any other text, including lower-case spellings and the empty text, gives Other.
    return ScanMode::Other;
}

bool downloadsCase(ScanMode mode) { return mode == ScanMode::Dscan || mode == ScanMode::Escan; }

}  // namespace dokarscan::control
