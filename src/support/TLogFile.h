#pragma once

#include <string>

#include "support/LogText.h"

namespace dokarscan::support {

// Appends lines to the control's log file. Each line is opened, appended with
// CR LF in the code page and closed on its own, so two controls can share the
// file. A new file gets mode 0600: log lines tell what the operator did.
class TLogFile {
public:
    TLogFile() = default;

    const std::string& LogFile() const { return logFile_; }
    void SetLogFile(std::string path) { logFile_ = std::move(path); }

    // Appends the entry as LogText writes it (what came from outside written
    // visibly, the system's own line breaks kept) and CR LF; nothing while
    // LogFile is empty. Throws InputOutputError when the file cannot be opened
    // or written (the entry is lost).
    void WriteLog(const LogText& entry) const;

private:
    std::string logFile_;
};

}  // namespace dokarscan::support
