#pragma once

#include <filesystem>
#include <memory>

#include "control/StartupSequence.h"

namespace dokarscan::control {

// Hands every start-up step to the inner services; a form's own steps derive
// from it and override only the steps they change.
class ForwardingStartupServices : public StartupServices {
public:
    explicit ForwardingStartupServices(std::unique_ptr<StartupServices> inner) : inner_(std::move(inner)) {}
    bool downloadLanguageFile(ControlState& s) override { return inner_->downloadLanguageFile(s); }
    bool getServerTime(ControlState& s) override { return inner_->getServerTime(s); }
    bool getServerSampleList(ControlState& s) override { return inner_->getServerSampleList(s); }
    bool loadTable(ControlState& s, int mode) override { return inner_->loadTable(s, mode); }
    void applyServerData(ControlState& s) override { inner_->applyServerData(s); }
    void detectDuplexSupport(ControlState& s) override { inner_->detectDuplexSupport(s); }
    void initCaseFiles(ControlState& s) override { inner_->initCaseFiles(s); }
    bool downloadCase(ControlState& s, const std::filesystem::path& d, StartupUi& ui) override {
        return inner_->downloadCase(s, d, ui);
    }
    void prepareDownloadedCase(ControlState& s, const std::filesystem::path& d) override {
        inner_->prepareDownloadedCase(s, d);
    }
    bool downloadOmrSettings(ControlState& s) override { return inner_->downloadOmrSettings(s); }
    bool downloadKeyinSettings(ControlState& s) override { return inner_->downloadKeyinSettings(s); }
    void readScannerSettings(ControlState& s) override { inner_->readScannerSettings(s); }
    bool scanDuplex(const ControlState& s) const override { return inner_->scanDuplex(s); }
    void trimCheckLog(const std::filesystem::path& f) override { inner_->trimCheckLog(f); }

protected:
    StartupServices& inner() { return *inner_; }

private:
    std::unique_ptr<StartupServices> inner_;
};

}  // namespace dokarscan::control
