#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/properties/ScanModeText.h"

namespace dokarscan::control {

// Lengths of a case number and of a form identifier when the page sets none.
inline constexpr int32_t kDefaultCaseNoLength = 16;
inline constexpr int32_t kDefaultFormIdLength = 15;
inline constexpr int32_t kDefaultScanDpi = 300;
// Largest page file in kilobytes when the page sets no limit (or 0).
inline constexpr int32_t kDefaultFileSizeLimitKb = 5120;

// What a property write asks of the form beyond storing the value.
enum class PropertyEffect {
    None,
    ApplyLanguage,    // `language`: reapply the language file when it exists
    EnableAddCredit,  // `loandoc_enable` "Y"
    HideAddCredit,    // `loandoc_enable` "I"
    TurnOnProxy,      // `useproxy` "Y"
};

// The write-only properties through which the host page hands the control its
// work, and the fixed values the control sets when it is initialized.
struct ControlProperties {
    std::string url, caseId;
    ScanModeText mode;  // parsed once here; the text stays as written (upper-cased)
    std::string workNo, userId, userName, userUnit, data, verify, rewrite, modeName, language, loanDocValue,
        loanDocEnable, useProxy, cDocNoList, cDocNameList, fixFileList, isInWh, oldCaseInfo, printyn, isOldCase,
        custDocYN;
    int32_t scanColor = 0;
    int32_t imgDpi = 0;
    int32_t fileSizeLimit = 0;  // kilobytes
    int32_t caseNoLength = 0;
    std::string imgDelete, isExternal, checkMainForm, whCategory;

    // Set by initialize() and by the property writes.
    std::string textKey;
    int32_t frameOffset = 0;
    std::string imageExt;
    int32_t caseNoLen = 0;
    int32_t formIdLen = 0;
    uint8_t pixelType = 0;  // scanner pixel type: 0 black-and-white, 2 grey, 5 colour
    int32_t scanDpi = 0;

    struct Info {
        const char* name;
        int32_t dispid;
    };
    // The 31 custom properties in interface order.
    static const std::vector<Info>& customProperties();
    static const Info* findCustom(int32_t dispid);

    // The fixed values of initialization; textKey comes from the local settings.
    void initialize(const std::string& cipherKey);

    // Stores a written text. Throws std::invalid_argument (message of the
    // conversion failure) when an integer property gets a text that is not a
    // whole number; the fields then keep their values, except fileSizeLimit,
    // which is 0 after a failed write. Unknown dispids throw std::out_of_range.
    PropertyEffect put(int32_t dispid, const std::string& text);

    // The two lines the start-up logs after it finished, with rewrite, data and
    // verify hidden; maxUploadSize is the value of the server parameters.
    std::vector<std::string> startupLogLines(const std::string& maxUploadSize) const;
    // The entries of the two diagnostics dumps, secrets hidden.
    std::vector<std::string> dumpTextEntries() const;
    std::vector<std::string> dumpNumberEntries(const std::string& maxUploadSize) const;
};

// The lengths and resolution in force: the written value, or the default when
// none (or no positive one) was written.
int32_t caseNoLengthOf(const ControlProperties& p);
int32_t formIdLengthOf(const ControlProperties& p);
int32_t scanDpiOf(const ControlProperties& p);
// The extension of scanned page files, ".tif" before initialization.
std::string imageExtOf(const ControlProperties& p);

// "<hidden, N chars>" for a secret value (N counts characters, not bytes).
std::string hiddenValue(const std::string& secret);

// `oldcaseinfo` with each old case's data and verify (fields 4 and 5) hidden.
std::string hiddenOldCaseSecrets(const std::string& oldCaseInfo);

}  // namespace dokarscan::control
