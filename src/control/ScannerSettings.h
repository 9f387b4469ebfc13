#pragma once

#include <filesystem>

#include "control/server/ServerParameters.h"

namespace dokarscan::control {

// The operator's scanner settings, kept per business line and operator unit
// in "ZEDidi.ini"; a key the file lacks falls back to the server's default.
struct ScannerSettings {
    bool blankDelete = true;
    int blankSize = 3072;  // bytes
    bool scanReverse = false;
    bool scanBoardClear = false;
    int scanRotate = 0;  // degrees
    bool scanDeskew = false;
    int scanBright = 0;
    int scanContrast = 0;
    int scanShowMode = 2;  // 0, 1 or 2
    bool scanImgSetUse = false;

    bool operator==(const ScannerSettings&) const = default;
};

// The settings file in a settings folder (LOCAL_PATH/Scantemp/<work_no>/<userunit>/).
std::filesystem::path ScannerIniPath(const std::filesystem::path& settingsDir);

// Every key from the file; a missing key, or a value that is not a whole
// number, gives the default. Booleans are true for any number but 0. Never fails.
ScannerSettings ReadScannerIni(const std::filesystem::path& file, const ScanDefaults& defaults);

// Writes all ten keys (Booleans as 1 or 0), creating the file when needed.
// Throws std::runtime_error naming the file when it cannot be written.
void WriteScannerIni(const std::filesystem::path& file, const ScannerSettings& settings);

// 'R' reads the file into `settings`, 'W' writes `settings` to it, any other
// letter does nothing.
void ReadWriteScannerIni(char direction, const std::filesystem::path& file, ScannerSettings& settings,
                         const ScanDefaults& defaults);

}  // namespace dokarscan::control
