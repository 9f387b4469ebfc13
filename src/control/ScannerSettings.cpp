/*
 * Loads and stores the operator's scanner settings in an INI file with a DeviceDelete section and
 * a Scanner section. Reading starts from the server's ScanDefaults, and each key holding a whole
 * number overrides its default. Writing stores all ten fields. ReadWriteScannerIni picks between
 * the two by a direction letter.
 */
#include "control/properties/ScannerSettings.h"

#include <stdexcept>

#include "support/IniFile.h"

namespace dokarscan::control {

namespace {

constexpr const char* kDeviceDelete = "DeviceDelete";
constexpr const char* kScanner = "Scanner";

int readInt(const support::IniFile& ini, const char* section, const char* key, int def) {
    int n = 0;
    // A missing key comes back as "", which ParseWholeNumber rejects, so def is used. "$10" reads
    // as 16 through the hex prefix.
    return ParseWholeNumber(ini.readString(section, key, ""), n) ? n : def;
}

bool readBool(const support::IniFile& ini, const char* section, const char* key, bool def) {
    int n = 0;
    // "2" gives true, "0" gives false, and a non-number such as "yes" gives def.
    return ParseWholeNumber(ini.readString(section, key, ""), n) ? n != 0 : def;
}

}  // namespace

std::filesystem::path ScannerIniPath(const std::filesystem::path& settingsDir) { return settingsDir / "ZEDidi.ini"; }

ScannerSettings ReadScannerIni(const std::filesystem::path& file, const ScanDefaults& defaults) {
    ScannerSettings s;
    // The defaults are copied in before the file is opened, so a missing or unreadable file still
    // yields the server's values rather than the struct's built-in ones.
    s.blankDelete = defaults.blankDelete;
    s.blankSize = defaults.blankSize;
    s.scanReverse = defaults.scanReverse;
    s.scanBoardClear = defaults.boardClear;
    s.scanRotate = defaults.scanRotate;
    s.scanDeskew = defaults.scanDeskew;
    s.scanBright = defaults.scanBright;
    s.scanContrast = defaults.scanContrast;
    s.scanShowMode = defaults.scanShowMode;
    s.scanImgSetUse = defaults.scanImgSetUse;
    // If IniFile throws partway through, the fields already read keep their file values and the
    // rest keep their defaults.
    try {
        const support::IniFile ini(file);
        s.blankDelete = readBool(ini, kDeviceDelete, "Mode", s.blankDelete);
        s.blankSize = readInt(ini, kDeviceDelete, "Size_New", s.blankSize);
        s.scanReverse = readBool(ini, kScanner, "Reverse", s.scanReverse);
        s.scanBoardClear = readBool(ini, kScanner, "BoardClear", s.scanBoardClear);
        s.scanRotate = readInt(ini, kScanner, "ScanRotate", s.scanRotate);
        s.scanDeskew = readBool(ini, kScanner, "ScanDeskew", s.scanDeskew);
        s.scanBright = readInt(ini, kScanner, "ScanBright", s.scanBright);
        s.scanContrast = readInt(ini, kScanner, "ScanContrast", s.scanContrast);
        s.scanShowMode = readInt(ini, kScanner, "ScanImgShowMode", s.scanShowMode);
        s.scanImgSetUse = readBool(ini, kScanner, "ScanImgSetUse", s.scanImgSetUse);
    } catch (const std::exception&) {
        // An unreadable file counts as a missing one: reading never fails.
    }
    return s;
}

void WriteScannerIni(const std::filesystem::path& file, const ScannerSettings& s) {
    // Nothing is caught here, so a write failure reaches the caller.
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

void ReadWriteScannerIni(char direction, const std::filesystem::path& file, ScannerSettings& settings,
                         const ScanDefaults& defaults) {
    // Only the upper-case letters are recognised; 'r' or 'w' does nothing.
    if (direction == 'R')
        settings = ReadScannerIni(file, defaults);
    else if (direction == 'W')
        WriteScannerIni(file, settings);
}

}  // namespace dokarscan::control
