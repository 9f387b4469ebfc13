#pragma once

#include <string>
#include <string_view>

namespace dokarscan::support {

// Appends lines to the control's log file. Each line is opened, appended with
// CR LF in the code page and closed on its own, so two controls can share the
// file. A new file gets mode 0600: log lines tell what the operator did.
class TLogFile {
public:
    TLogFile() = default;

    const std::string& LogFile() const { return logFile_; }
    void SetLogFile(std::string path) { logFile_ = std::move(path); }

    // Appends the line, its control characters but tabs written visibly
    // (VisibleControls); nothing while LogFile is empty. Throws
    // InputOutputError when the file cannot be opened or written (the line is lost).
    void WriteLog(std::string_view line) const;

private:
    std::string logFile_;
};

}  // namespace dokarscan::support
