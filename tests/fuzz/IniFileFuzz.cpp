// INI files that arrive in settings archives: read every section and key, then
// write one value back (the rewrite keeps every other line).
#include <exception>

#include "FuzzInput.h"
#include "support/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto file = fuzz::freshScratchFile("settings.ini", fuzz::asText(data, size));
        dokarscan::support::IniFile ini(file, "CP950");
        for (const auto& section : ini.readSections()) {
            for (const auto& key : ini.readSection(section)) {
                (void)ini.readString(section, key, "");
                (void)ini.readInteger(section, key, 0);
            }
            (void)ini.readSectionValues(section);
        }
        ini.writeString("CHECK", "Reason", "x");
    } catch (const std::exception&) {
    }
    return 0;
}
