#pragma once

#include "control/startup/StartupSequence.h"

namespace dokarscan::control {

// The start-up's server and disk steps as this build performs them. Steps that
// later areas bring (case download, settings archives, duplex probe) are
// stand-ins here that succeed without doing anything.
class ServerStartupServices : public StartupServices {
public:
    bool downloadLanguageFile(ControlState& s) override;
    bool getServerTime(ControlState& s) override;
    bool getServerSampleList(ControlState& s) override;
    bool loadTable(ControlState& s, int mode) override;
    void applyServerData(ControlState& s) override;
    void detectDuplexSupport(ControlState& s) override;
    void initCaseFiles(ControlState& s) override;
    bool downloadCase(ControlState& s, const std::filesystem::path& downloadDir, StartupUi& ui) override;
    void prepareDownloadedCase(ControlState& s, const std::filesystem::path& downloadDir) override;
    bool downloadOmrSettings(ControlState& s) override;
    bool downloadKeyinSettings(ControlState& s) override;
    void readScannerSettings(ControlState& s) override;
    bool scanDuplex(const ControlState& s) const override;
    void trimCheckLog(const std::filesystem::path& logFile) override;
};

}  // namespace dokarscan::control
