#pragma once

#include <string>
#include <vector>

#include "control/properties/ControlState.h"

namespace dokarscan::control {

// What the start-up asks of the control's window.
class StartupUi {
public:
    virtual ~StartupUi() = default;
    virtual void showMessage(const std::string& text) = 0;
    virtual std::string fileVersionText() const = 0;
    virtual void setBusy(bool on) = 0;  // with ControlState::busyText
    virtual void layoutToolbarForMode(ScanMode mode) = 0;
    virtual void layoutOneViewer() = 0;  // lets the host process pending messages afterwards
    virtual void setStatusPanel(int index, const std::string& text) = 0;
    virtual std::string statusPanel(int index) const = 0;
    virtual void showPrintLabel() = 0;
    virtual void applyScanDefaultsAndResetViewers() = 0;
    virtual void applyLanguage() = 0;
    virtual void disableWorkPanels() = 0;
    virtual void setDuplexCheck(bool on) = 0;
    virtual void showScanHint(const std::string& caption) = 0;
    virtual void rebuildTree() = 0;
    virtual void selectFirstCase() = 0;
    // Adds the lines of a step's FTP(S) session to the transfer log the operator sees.
    virtual void appendTransferLog(const std::vector<std::string>& lines) = 0;
};

// The server and disk steps of the start-up. Each read returns false with the
// reason in ControlState::lastError (or downloadError for the case download).
class StartupServices {
public:
    virtual ~StartupServices() = default;
    virtual bool downloadLanguageFile(ControlState& s) = 0;
    virtual bool getServerTime(ControlState& s) = 0;
    virtual bool getServerSampleList(ControlState& s) = 0;
    virtual bool loadTable(ControlState& s, int mode) = 0;
    // Derived lists and server parameters; throws ServerParameterError.
    virtual void applyServerData(ControlState& s) = 0;
    virtual void detectDuplexSupport(ControlState& s) = 0;
    virtual void initCaseFiles(ControlState& s) = 0;
    // Shows its own busy texts and its FTP(S) session through `ui`.
    virtual bool downloadCase(ControlState& s, const std::filesystem::path& downloadDir, StartupUi& ui) = 0;
    // Documents of the downloaded case, old-case renames, copies, listed documents.
    virtual void prepareDownloadedCase(ControlState& s, const std::filesystem::path& downloadDir) = 0;
    virtual bool downloadOmrSettings(ControlState& s) = 0;
    virtual bool downloadKeyinSettings(ControlState& s) = 0;
    virtual void readScannerSettings(ControlState& s) = 0;
    virtual bool scanDuplex(const ControlState& s) const = 0;
    virtual void trimCheckLog(const std::filesystem::path& logFile) = 0;
};

// The one-shot start-up that the form's first timer tick runs: properties are
// checked, the language file, the server's time, tables and parameters are
// fetched, the local folders and the page's case are prepared, and the control
// is marked ready. A stop shows one message and leaves the control unready.
class StartupSequence {
public:
    StartupSequence(ControlState& state, StartupUi& ui, StartupServices& services);

    // Runs the whole start-up. Exceptions of a step (a folder that cannot be
    // made, a parameter that is no number) end it and reach the caller.
    void run();

    // The "Ver..." text of the status bar from the module's version.
    static std::string versionText(const std::string& fileVersion);
    // "yyyymmdd hh:mm:ss  caseNo=<case>  " at the current local time.
    static std::string logPrefix(const std::string& caseNo);

    // Appends one line with the log prefix to the state's log file (nothing
    // while it has none).
    void log(const std::string& text);

private:
    bool stop(const std::string& message, bool busyOff);
    bool readFromServer();
    // Takes the data folder, mends what a crash left and makes the folders;
    // false (after the message) when another control holds the data folder.
    bool prepareFolders();
    bool preparePageCase();

    ControlState& s_;
    StartupUi& ui_;
    StartupServices& services_;
    std::vector<std::string> mendedNotes_;  // what the start-up mended, for the log
    int movedAside_ = 0;                    // files and folders the mending moved aside
};

}  // namespace dokarscan::control
