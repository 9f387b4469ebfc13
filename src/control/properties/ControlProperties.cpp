/*
 * Holds the control's custom properties. A table maps each property name to its dispatch id, and
 * put() stores a text under a dispid, normalizing some values and telling the caller what
 * follow-up the change needs. The length, DPI and extension getters fall back to defaults when a
 * value is unset. The log lines and dumps show secrets only as their length. put() throws
 * std::out_of_range for an unknown dispid and std::invalid_argument when a numeric property gets
 * text that is not a whole number.
 */
#include "control/properties/ControlProperties.h"

#include <stdexcept>

#include "control/server/ServerParameters.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace {

// The platform's whole-number reading of a property text.
int32_t toInteger(const std::string& text) {
    int value = 0;
    // The exception passes through put() to its caller, and the property keeps its earlier value.
    if (!ParseWholeNumber(text, value)) throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}

}  // namespace

std::string hiddenValue(const std::string& secret) {
    // Only the length, counted by Utf8Length, is shown; a 12-character secret logs as "<hidden, 12
    // chars>".
    return "<hidden, " + std::to_string(support::Utf8Length(secret)) + " chars>";
}

std::string hiddenOldCaseSecrets(const std::string& oldCaseInfo) {
    std::string out;
    const std::vector<std::string> entries = support::SplitToNewList("\t", oldCaseInfo);
    for (size_t e = 0; e < entries.size(); ++e) {
        std::vector<std::string> fields = support::SplitToNewList("@#,", entries[e]);
        // Fields 4 and 5 (counted from 0) of each entry are hidden, and the entry is joined again
        // with "@#," and tabs. For example, "A@#,B@#,C@#,D@#,xyz@#,pq" becomes
        // "A@#,B@#,C@#,D@#,<hidden, 3 chars>@#,<hidden, 2 chars>". Entries with five fields or
        // fewer keep what they have, apart from a fifth field.
        for (size_t f = 4; f <= 5 && f < fields.size(); ++f) fields[f] = hiddenValue(fields[f]);
        if (e) out += '\t';
        for (size_t f = 0; f < fields.size(); ++f) out += (f ? "@#," : "") + fields[f];
    }
    return out;
}

// A zero or negative length means unset and gives the default.
int32_t caseNoLengthOf(const ControlProperties& p) { return p.caseNoLen > 0 ? p.caseNoLen : kDefaultCaseNoLength; }

int32_t formIdLengthOf(const ControlProperties& p) { return p.formIdLen > 0 ? p.formIdLen : kDefaultFormIdLength; }

int32_t scanDpiOf(const ControlProperties& p) { return p.scanDpi > 0 ? p.scanDpi : kDefaultScanDpi; }

std::string imageExtOf(const ControlProperties& p) { return p.imageExt.empty() ? ".tif" : p.imageExt; }

// The dispids run from 0xE4 to 0x102 in table order, put() has a case for each, and findCustom
// searches this list one by one.
const std::vector<ControlProperties::Info>& ControlProperties::customProperties() {
    static const std::vector<Info> props = {
        {"url", 0xE4},           {"caseid", 0xE5},           {"mode", 0xE6},         {"work_no", 0xE7},
        {"userid", 0xE8},        {"username", 0xE9},         {"userunit", 0xEA},     {"data", 0xEB},
        {"verify", 0xEC},        {"rewrite", 0xED},          {"modename", 0xEE},     {"language", 0xEF},
        {"loandoc_value", 0xF0}, {"loandoc_enable", 0xF1},   {"useproxy", 0xF2},     {"c_docnolist", 0xF3},
        {"c_docnamelist", 0xF4}, {"fixfilelist", 0xF5},      {"is_in_wh", 0xF6},     {"oldcaseinfo", 0xF7},
        {"printyn", 0xF8},       {"is_oldcase", 0xF9},       {"custdocyn", 0xFA},    {"scancolor", 0xFB},
        {"imgdpi", 0xFC},        {"filesizelimit", 0xFD},    {"casenolength", 0xFE}, {"imgdelete", 0xFF},
        {"isExternal", 0x100},   {"check_main_form", 0x101}, {"WH_CATEGORY", 0x102},
    };
    return props;
}

const ControlProperties::Info* ControlProperties::findCustom(int32_t dispid) {
    for (const auto& p : customProperties())
        if (p.dispid == dispid) return &p;
    return nullptr;
}

void ControlProperties::initialize(const std::string& cipherKey) {
    textKey = cipherKey;
    // Sets the text key and the starting defaults; every other property keeps its value.
    frameOffset = 3;
    imageExt = ".tif";
    caseNoLen = kDefaultCaseNoLength;
    formIdLen = kDefaultFormIdLength;
}

PropertyEffect ControlProperties::put(int32_t dispid, const std::string& text) {
    switch (dispid) {
        case 0xE4:
            url = text;
            break;
        case 0xE5:
            caseId = text;
            break;
        case 0xE6:
            // mode, useproxy, is_in_wh, printyn, is_oldcase and custdocyn are stored upper-cased,
            // so a later test against "Y" also accepts "y".
            mode = support::AsciiUpper(text);
            break;
        case 0xE7:
            workNo = text;
            break;
        case 0xE8:
            userId = text;
            break;
        case 0xE9:
            userName = text;
            break;
        case 0xEA:
            userUnit = text;
            break;
        case 0xEB:
            data = text;
            break;
        case 0xEC:
            verify = text;
            break;
        case 0xED:
            rewrite = text;
            break;
        case 0xEE:
            modeName = text;
            break;
        case 0xEF:
            // Lower-casing comes first, so "ZH-TW" is also stored as "zh_tw"; the caller is then
            // asked to apply the language.
            language = support::AsciiLower(text);
            if (language == "zh-tw") language = "zh_tw";
            return PropertyEffect::ApplyLanguage;
        case 0xF0:
            loanDocValue = text;
            break;
        case 0xF1:
            loanDocEnable = text;
            // Only "Y" and "I" ask for a change, and they are compared as given, with no case
            // folding; any other value is stored and asks for nothing.
            if (loanDocEnable == "Y") return PropertyEffect::EnableAddCredit;
            if (loanDocEnable == "I") return PropertyEffect::HideAddCredit;
            break;
        case 0xF2:
            useProxy = support::AsciiUpper(text);
            // Upper-casing lets "y" turn the proxy on too; no value turns it off here.
            if (useProxy == "Y") return PropertyEffect::TurnOnProxy;
            break;
        case 0xF3:
            cDocNoList = text;
            break;
        case 0xF4:
            cDocNameList = text;
            break;
        case 0xF5:
            fixFileList = text;
            break;
        case 0xF6:
            isInWh = support::AsciiUpper(text);
            break;
        case 0xF7:
            oldCaseInfo = text;
            break;
        case 0xF8:
            printyn = support::AsciiUpper(text);
            break;
        case 0xF9:
            isOldCase = support::AsciiUpper(text);
            break;
        case 0xFA:
            custDocYN = support::AsciiUpper(text);
            break;
        case 0xFB:
            // An empty text means 0. For example, scancolor 1 gives pixelType 2, scancolor 2 gives
            // 5, and any other value gives 0.
            scanColor = text.empty() ? 0 : toInteger(text);
            pixelType = scanColor == 1 ? 2 : scanColor == 2 ? 5 : 0;
            break;
        case 0xFC:
            // imgDpi and scanDpi both take the value, and an empty text restores the default DPI.
            imgDpi = scanDpi = text.empty() ? kDefaultScanDpi : toInteger(text);
            break;
        case 0xFD:
            fileSizeLimit = 0;  // a text that is no number leaves no limit of its own
            fileSizeLimit = text.empty() ? kDefaultFileSizeLimitKb : toInteger(text);
            break;
        case 0xFE:
            // An empty text stores 0, which caseNoLengthOf turns into the default length.
            caseNoLength = caseNoLen = text.empty() ? 0 : toInteger(text);
            break;
        case 0xFF:
            imgDelete = text;
            break;
        case 0x100:
            isExternal = text;
            break;
        case 0x101:
            checkMainForm = text;
            break;
        case 0x102:
            whCategory = text;
            break;
        default:
            throw std::out_of_range("no custom property with dispid " + std::to_string(dispid));
    }
    return PropertyEffect::None;
}

namespace {

using Entry = std::pair<const char*, std::string>;

std::vector<Entry> textEntries(const ControlProperties& p) {
    // data, verify and rewrite appear only as lengths, and oldcaseinfo appears with its fifth and
    // sixth fields hidden, so those values do not reach the log.
    return {{"FUrl", p.url},
            {"FCaseID", p.caseId},
            {"FMode", p.mode.text()},
            {"FModeName", p.modeName},
            {"FWork_no", p.workNo},
            {"FUserID", p.userId},
            {"FUserName", p.userName},
            {"FUserUnit", p.userUnit},
            {"FData", hiddenValue(p.data)},
            {"FVerify", hiddenValue(p.verify)},
            {"FReWrite", hiddenValue(p.rewrite)},
            {"FLanguage", p.language},
            {"FLoanDoc_Value", p.loanDocValue},
            {"FLoanDoc_Enable", p.loanDocEnable},
            {"FUseProxy", p.useProxy},
            {"FC_DocNoList", p.cDocNoList},
            {"FC_DocNameList", p.cDocNameList},
            {"FFixFileList", p.fixFileList},
            {"FIs_In_Wh", p.isInWh},
            {"FOldCaseInfo", hiddenOldCaseSecrets(p.oldCaseInfo)},
            {"FPrintyn", p.printyn},
            {"FIs_OldCase", p.isOldCase},
            {"FCustDocYN", p.custDocYN}};
}

std::vector<Entry> numberEntries(const ControlProperties& p, const std::string& maxUploadSize) {
    // maxUploadSize is not one of these properties; the caller passes it in as text.
    return {{"FImgDPI", std::to_string(p.imgDpi)},
            {"FScanColor", std::to_string(p.scanColor)},
            {"FFileSizeLimit", std::to_string(p.fileSizeLimit)},
            {"FCaseNoLength", std::to_string(p.caseNoLength)},
            {"FImgDelete", p.imgDelete},
            {"FIsExternal", p.isExternal},
            {"FWH_category", p.whCategory},
            {"FCheck_main_form", p.checkMainForm},
            {"FMaxUploadSize", maxUploadSize}};
}

std::vector<std::string> asEntries(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    // Each entry becomes name=value, for example "FMode=NEW".
    for (const auto& [name, value] : entries) out.push_back(std::string(name) + "=" + value);
    return out;
}

std::string joinLogLine(const std::vector<Entry>& entries) { return support::JoinItems(asEntries(entries), ","); }

}  // namespace

std::vector<std::string> ControlProperties::startupLogLines(const std::string& maxUploadSize) const {
    // Two lines: the text properties first, then the numeric ones with the upload size, each
    // joined with commas.
    return {joinLogLine(textEntries(*this)), joinLogLine(numberEntries(*this, maxUploadSize))};
}

std::vector<std::string> ControlProperties::dumpTextEntries() const { return asEntries(textEntries(*this)); }

std::vector<std::string> ControlProperties::dumpNumberEntries(const std::string& maxUploadSize) const {
    return asEntries(numberEntries(*this, maxUploadSize));
}

}  // namespace dokarscan::control
