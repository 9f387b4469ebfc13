#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "platform/twain/TwainTypes.h"

namespace dokarscan::platform::twain {

// The faults a virtual source plays, read from "faults.txt" in its folder.
// One fault a line, "#" starts a comment:
//   open refused
//   refuse <capability>            e.g. refuse ICAP_XRESOLUTION
//   imageinfo refused <n>          the next n image-information requests fail
//   cancel at <k>                  the transfer of page k is cancelled
//   fail at <k>                    the transfer of page k fails
//   close after <k>                after page k the source asks to be closed
//   duplex <0|1|2>                 what CAP_DUPLEX reports
//   no adjust                      brightness and contrast are not offered
//   pace <ms>                      each page takes that long to scan (a slow scanner)
struct FaultScript {
    bool openRefused = false;
    std::set<TW_UINT16> refusedCaps;
    int imageInfoRefusals = 0;
    int cancelAt = 0;
    int failAt = 0;
    int closeAfter = -1;
    int duplex = 0;
    bool noAdjust = false;
    int paceMs = 0;

    // Throws std::runtime_error naming the line for anything it does not know.
    static FaultScript parse(const std::string& text);
    // The folder's "faults.txt", or no faults when it has none.
    static FaultScript load(const std::filesystem::path& folder);
};

// The capability of a name such as "ICAP_PIXELTYPE"; 0 when unknown.
TW_UINT16 CapabilityByName(const std::string& name);

}  // namespace dokarscan::platform::twain
