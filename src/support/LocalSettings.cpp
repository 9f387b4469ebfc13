/*
 * Finds the settings file and the data folder from environment variables with fixed fallbacks,
 * reads the [dokarscan] section into a LocalSettings, and keeps one process-wide copy behind a
 * mutex. current() loads it from defaultFile() on its first call. setCurrent() assigns over the
 * held copy, or creates it if none exists yet. Both take the same mutex, so a first load and a
 * replacement never overlap.
 */
#include "support/LocalSettings.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "support/IniFile.h"

namespace dokarscan::support {

namespace {

std::filesystem::path homeDir() {
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one both fall back to "/tmp".
    return home && *home ? home : "/tmp";
}

std::filesystem::path envPath(const char* name, const std::filesystem::path& fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, as the XDG convention treats it.
    return v && *v ? std::filesystem::path(v) : fallback;
}

std::mutex& settingsMutex() {
    // A function-local static is initialised once, thread-safely, on first call, so no other
    // global's start-up order matters.
    static std::mutex m;
    return m;
}

std::unique_ptr<LocalSettings>& settingsSlot() {
    static std::unique_ptr<LocalSettings> slot;
    return slot;
}

}  // namespace

std::filesystem::path LocalSettings::xdgDataHome() { return envPath("XDG_DATA_HOME", homeDir() / ".local/share"); }

std::filesystem::path LocalSettings::defaultFile() {
    const char* explicitFile = std::getenv("DOKARSCAN_SETTINGS");
    if (explicitFile && *explicitFile) return explicitFile;
    return envPath("XDG_CONFIG_HOME", homeDir() / ".config") / "dokarscan" / "settings.ini";
}

LocalSettings LocalSettings::load(const std::filesystem::path& file) {
    LocalSettings s;
    // Set before reading, so a file without data_root keeps the XDG default, e.g.
    // ~/.local/share/dokarscan/data.
    s.dataRoot = xdgDataHome() / "dokarscan" / "data";
    // The settings file itself is plain ASCII or UTF-8; read it without the code page
    // it may be about to name.
    IniFile ini(file, "UTF-8");
    const std::string section = "dokarscan";
    std::string root = ini.readString(section, "data_root", "");
    // Only a non-empty data_root replaces the default folder.
    if (!root.empty()) s.dataRoot = root;
    s.codepage = ini.readString(section, "codepage", s.codepage);
    s.textKey = ini.readString(section, "text_key", s.textKey);
    s.caFile = ini.readString(section, "ca_file", s.caFile);
    s.proxy = ini.readString(section, "proxy", s.proxy);
    s.scanner = ini.readString(section, "scanner", s.scanner);
    return s;
}

const LocalSettings& LocalSettings::current() {
    std::lock_guard lock(settingsMutex());
    auto& slot = settingsSlot();
    // Only the first caller reads the file. The held object is never reallocated afterwards,
    // because setCurrent assigns through the pointer.
    if (!slot) slot = std::make_unique<LocalSettings>(load(defaultFile()));
    return *slot;
}

void LocalSettings::setCurrent(const LocalSettings& settings) {
    std::lock_guard lock(settingsMutex());
    auto& slot = settingsSlot();
    // Assign in place so references handed out by current() stay valid.
    if (slot)
        *slot = settings;
    else
        slot = std::make_unique<LocalSettings>(settings);
}

}  // namespace dokarscan::support
