/*
 * Forwards each start-up step of control::StartupServices to an inner implementation it owns. A
 * form's own services derive from it and override only the steps they change, while every other
 * step keeps the inner behaviour. The inner object is fixed at construction and lives as long as
 * the wrapper. Each override calls through it, so it must not be null.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "control/startup/StartupSequence.h"

namespace dokarscan::form {

// Hands every start-up step to the inner services; a form's own steps derive
// from it and override only the steps they change.
class ForwardingStartupServices : public control::StartupServices {
public:
    // Takes ownership of the inner services; they are destroyed together with this wrapper.
    explicit ForwardingStartupServices(std::unique_ptr<control::StartupServices> inner) : inner_(std::move(inner)) {}
    bool downloadLanguageFile(control::ControlState& s) override { return inner_->downloadLanguageFile(s); }
    bool getServerTime(control::ControlState& s) override { return inner_->getServerTime(s); }
    bool getServerSampleList(control::ControlState& s) override { return inner_->getServerSampleList(s); }
    bool loadTable(control::ControlState& s, int mode) override { return inner_->loadTable(s, mode); }
    void applyServerData(control::ControlState& s) override { inner_->applyServerData(s); }
    void detectDuplexSupport(control::ControlState& s) override { inner_->detectDuplexSupport(s); }
    void initCaseFiles(control::ControlState& s) override { inner_->initCaseFiles(s); }
    // The case directory and the start-up UI are passed through unchanged, so the inner step
    // reports to the same UI.
    bool downloadCase(control::ControlState& s, const std::filesystem::path& d, control::StartupUi& ui) override {
        return inner_->downloadCase(s, d, ui);
    }
    void prepareDownloadedCase(control::ControlState& s, const std::filesystem::path& d) override {
        inner_->prepareDownloadedCase(s, d);
    }
    bool downloadOmrSettings(control::ControlState& s) override { return inner_->downloadOmrSettings(s); }
    bool downloadKeyinSettings(control::ControlState& s) override { return inner_->downloadKeyinSettings(s); }
    void readScannerSettings(control::ControlState& s) override { inner_->readScannerSettings(s); }
    bool scanDuplex(const control::ControlState& s) const override { return inner_->scanDuplex(s); }
    void trimCheckLog(const std::filesystem::path& f) override { inner_->trimCheckLog(f); }

protected:
    // inner_ is private, so a derived step uses this to run the inner step around its own work.
    control::StartupServices& inner() { return *inner_; }

private:
    std::unique_ptr<control::StartupServices> inner_;
};

}  // namespace dokarscan::form
