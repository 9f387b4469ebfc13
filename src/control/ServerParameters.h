#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "control/server/ServerTable.h"

namespace dokarscan::control {

// Scanner defaults that the server's parameters set and the local scanner
// settings file falls back to. One set per process, shared by every control.
struct ScanDefaults {
    bool blankDelete = true;
    int blankSize = 3072;  // bytes
    bool scanReverse = false;
    bool boardClear = false;
    bool scanDuplex = true;
    int scanRotate = 0;  // degrees
    bool scanDeskew = false;
    bool scanImgSetUse = false;
    int scanBright = 0;
    int scanContrast = 0;
    int scanShowMode = 2;

    bool operator==(const ScanDefaults&) const = default;

    // The process-wide set (written only by the start-up's parameter reading).
    static ScanDefaults& shared();
};

// The form's fields that the server's parameters set.
struct ServerParameters {
    std::string caseInTime;  // CASE_IN_TIME, hh:mm:ss
    std::string scanHint;    // SCAN_HINT, a text with one "%s"
    std::vector<std::string> noSaveFormIdList;
    std::vector<std::string> guideFormIdList;
    std::vector<std::string> divPageFormIdList;
    std::string localPath;             // LOCAL_PATH, as the server spells it
    int fileCompression = 50;          // FILE_COMPRESSION, JPEG quality of grey and colour pages
    std::string maxUploadSize = "10";  // MAX_UPLOAD_SIZE, megabytes as text
    bool scanDuplex = true;            // follows the duplex default after every reading
};

// A parameter whose value must be a whole number and is not.
class ServerParameterError : public std::runtime_error {
public:
    ServerParameterError(std::string key, std::string value);
    const std::string& key() const { return key_; }
    const std::string& value() const { return value_; }

private:
    std::string key_;
    std::string value_;
};

// A whole number in the platform's reading: optional blanks in front, a sign,
// decimal digits or "$"/"0x" hexadecimal, within 32 bits. False otherwise.
bool ParseWholeNumber(const std::string& text, int& value);

// Walks WORK_INF_List (PARA_NO, PARA_CONTENT) and sets `defaults` and `params`.
// `defaults` starts again from the built-in values; `params` keeps what it holds
// (the start-up's presets) for keys the table lacks; a key that stands in
// several rows takes its last value. Throws ServerParameterError when
// SCAN_BLANKDEL_SIZE, SCAN_BRIGHT, SCAN_CONTRAST or FILE_COMPRESSION is not a
// whole number; the outputs are then left as they were.
void ReadServerParameters(const ServerTable& workInf, ServerParameters& params, ScanDefaults& defaults);

}  // namespace dokarscan::control
