#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {
struct ControlState;
class FormLookup;
}  // namespace dokarscan::control
namespace dokarscan::platform::ui {
class PromptService;
}

namespace dokarscan::workspace {

class TemplateScanUi;
struct ScanState;

// The template button of mode "SAMPLESCAN": asks for a form identifier, scans
// every page of the template into one TIFF file of the template folder, makes
// a colour JPEG of its first page and sends both files to the server.
class TemplateScan {
public:
    static constexpr const char* kSampleService = "service/dokarc/DOKARC02/sample";
    // The longest file name the local file system takes, in bytes.
    static constexpr std::size_t kMaxFileNameBytes = 255;

    TemplateScan(control::ControlState& state, const control::FormLookup& lookup, platform::ui::PromptService& prompts,
                 TemplateScanUi& ui);

    void SampleScanBtnClick(ScanState& scan);

    // Sends one template file; false with the operator's message shown when
    // it failed. `prefix` names the file kind in the message.
    bool sendFile(const std::filesystem::path& file, const std::string& prefix);
    // Sends the ".tif" and then the ".jpg" of the identifier; on success the
    // identifier is known to have a template. True when both went.
    bool sendTemplate(const std::string& formId);

    // Page 1 of the TIFF as a 24-bit colour JPEG beside it.
    static std::filesystem::path makeJpeg(const std::filesystem::path& tif);

private:
    // The identifier the operator typed, upper-cased; empty when none was
    // typed or a known template is not to be replaced.
    std::string askFormId();
    // A registered identifier that fits a file name; false with the message shown.
    bool canNameTemplate(const std::string& formId);
    // Scans the template into "<formId>.tif"; true when pages came and the file is there.
    bool scanPages(ScanState& scan, const std::string& formId);
    // Makes the JPEG and sends both files, telling the operator how it went.
    void sendScanned(const std::string& formId);

    control::ControlState& s_;
    const control::FormLookup& lookup_;
    platform::ui::PromptService& prompts_;
    TemplateScanUi& ui_;
};

}  // namespace dokarscan::workspace
