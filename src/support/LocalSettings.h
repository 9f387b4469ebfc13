#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::support {

// The machine-local settings that replace the platform's system settings
// (code page, proxy) and hold what must not be built into the code.
struct LocalSettings {
    std::filesystem::path dataRoot;  // the only folder the control changes anything under
    std::string codepage = "CP950";
    std::string textKey = "kelq";  // key of the text cipher, shared with the server
    std::string caFile;            // extra trusted authorities (PEM)
    std::string proxy;             // used when the `useproxy` property is "Y"
    std::string scanner;           // "virtual:<folder>" or "sane:<device>"

    // Reads `file` (section [dokarscan]); missing keys keep their defaults.
    static LocalSettings load(const std::filesystem::path& file);
    // The settings file: $DOKARSCAN_SETTINGS, else $XDG_CONFIG_HOME/dokarscan/settings.ini.
    static std::filesystem::path defaultFile();
    // $XDG_DATA_HOME, else ~/.local/share.
    static std::filesystem::path xdgDataHome();

    // The settings in effect for this process, loaded on first use.
    static const LocalSettings& current();
    // Replaces the settings in effect (start-up and tests).
    static void setCurrent(const LocalSettings& settings);
};

}  // namespace dokarscan::support
