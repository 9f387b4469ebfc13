/*
 * Reads and writes the scanner and blank-page settings kept in an INI file in the settings folder.
 * ReadScannerIni reads the file once and falls back to the given defaults key by key, so a
 * missing, unreadable or partly filled file still gives a complete ScannerSettings.
 * WriteScannerIni writes every field back under the same sections and keys, and
 * ReadWriteScannerIni picks one of the two by a direction letter.
 */
#include "control/properties/ScannerSettings.h"

#include <optional>
#include <stdexcept>

#include "support/IniFile.h"

namespace dokarscan::control {

namespace {

constexpr const char* kDeviceDelete = "DeviceDelete";
constexpr const char* kScanner = "Scanner";

// The file as read once; none when it cannot be read, which counts as a missing file.
using Keys = std::optional<support::IniFile::Snapshot>;

// A key that is absent, empty or rejected by ParseWholeNumber takes the default; for example
// ScanBright "abc" gives defaults.scanBright.
int readInt(const Keys& ini, const char* section, const char* key, int def) {
    int n = 0;
    return ini && ParseWholeNumber(ini->readString(section, key, ""), n) ? n : def;
}

// Any whole number but 0 reads as true, so "2" or "-1" is true; a text that is not a whole number
// keeps the default.
bool readBool(const Keys& ini, const char* section, const char* key, bool def) {
    int n = 0;
    return ini && ParseWholeNumber(ini->readString(section, key, ""), n) ? n != 0 : def;
}

}  // namespace

std::filesystem::path ScannerIniPath(const std::filesystem::path& settingsDir) { return settingsDir / "ZEDidi.ini"; }

ScannerSettings ReadScannerIni(const std::filesystem::path& file, const ScanDefaults& defaults) {
    Keys ini;
    try {
        ini = support::IniFile(file).snapshot();
    } catch (const std::exception&) {
        // An unreadable file counts as a missing one: reading never fails.
    }
    ScannerSettings s;
    s.blankDelete = readBool(ini, kDeviceDelete, "Mode", defaults.blankDelete);
    s.blankSize = readInt(ini, kDeviceDelete, "Size_New", defaults.blankSize);
    s.scanReverse = readBool(ini, kScanner, "Reverse", defaults.scanReverse);
    s.scanBoardClear = readBool(ini, kScanner, "BoardClear", defaults.boardClear);
    s.scanRotate = readInt(ini, kScanner, "ScanRotate", defaults.scanRotate);
    s.scanDeskew = readBool(ini, kScanner, "ScanDeskew", defaults.scanDeskew);
    s.scanBright = readInt(ini, kScanner, "ScanBright", defaults.scanBright);
    s.scanContrast = readInt(ini, kScanner, "ScanContrast", defaults.scanContrast);
    s.scanShowMode = readInt(ini, kScanner, "ScanImgShowMode", defaults.scanShowMode);
    s.scanImgSetUse = readBool(ini, kScanner, "ScanImgSetUse", defaults.scanImgSetUse);
    return s;
}

// Writes the same ten section and key names the read uses; if a name changes on one side only, a
// written value no longer comes back.
void WriteScannerIni(const std::filesystem::path& file, const ScannerSettings& s) {
    support::IniFile ini(file);
    ini.writeBool(kDeviceDelete, "Mode", s.blankDelete);
    ini.writeInteger(kDeviceDelete, "Size_New", s.blankSize);
    ini.writeBool(kScanner, "Reverse", s.scanReverse);
    ini.writeBool(kScanner, "BoardClear", s.scanBoardClear);
    ini.writeInteger(kScanner, "ScanRotate", s.scanRotate);
    ini.writeBool(kScanner, "ScanDeskew", s.scanDeskew);
    ini.writeInteger(kScanner, "ScanBright", s.scanBright);
    ini.writeInteger(kScanner, "ScanContrast", s.scanContrast);
    ini.writeInteger(kScanner, "ScanImgShowMode", s.scanShowMode);
    ini.writeBool(kScanner, "ScanImgSetUse", s.scanImgSetUse);
}

// Only 'R' and 'W' act; any other letter leaves both the settings and the file as they were.
void ReadWriteScannerIni(char direction, const std::filesystem::path& file, ScannerSettings& settings,
                         const ScanDefaults& defaults) {
    if (direction == 'R')
        settings = ReadScannerIni(file, defaults);
    else if (direction == 'W')
        WriteScannerIni(file, settings);
}

}  // namespace dokarscan::control
