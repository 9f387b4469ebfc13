#pragma once

#include <string_view>

namespace dokarscan::control {

// The scan modes the host page names in `mode`. Other is any text that spells
// none of them exactly (rules that test the text as a substring read the text).
enum class ScanMode { Other, Nscan, Escan, Ascan, Dscan, Fscan, Iscan, Mscan, Rscan, RiScan, Sscan, SampleScan };

// The mode a text names: an exact, case-sensitive match of the text the server
// and the list files use ("NSCAN", "RI_SCAN", "SAMPLESCAN", ...).
ScanMode parseScanMode(std::string_view text);

}  // namespace dokarscan::control
