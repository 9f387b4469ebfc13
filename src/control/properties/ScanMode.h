#pragma once

#include <string_view>

namespace dokarscan::control {

// The scan modes the host page names in `mode`. Other is any text that spells
// none of them exactly (rules that test the text as a substring read the text).
enum class ScanMode { Other, Nscan, Escan, Ascan, Dscan, Fscan, Iscan, Mscan, Rscan, RiScan, Sscan, SampleScan };

// The mode a text names: an exact, case-sensitive match of the text the server
// and the list files use ("NSCAN", "RI_SCAN", "SAMPLESCAN", ...).
ScanMode parseScanMode(std::string_view text);

// The modes whose case is downloaded from the server at start-up ("DSCAN",
// "ESCAN"): its folder is the server's copy, the page closes once it is sent,
// and the folder goes when the control does.
bool downloadsCase(ScanMode mode);

}  // namespace dokarscan::control
