#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ReplyMemo.h"

namespace dokarscan::support {

// Connection data of the next FTP(S) transfer, set by the control right before it
// connects. One set for the whole process.
extern std::string FtpHost;
extern int FtpPort;
extern std::string FtpUser;
extern std::string FtpPassword;
extern std::string FtpBaseDir;                      // remote base folder; empty counts as "/"
extern bool UseSSL;                                 // implicit TLS; false: plain FTP
extern bool EncryptDataChannel;                     // under TLS, the data channel is protected too
extern bool PassiveMode;                            // passive transfers (the address in the reply is ignored)
extern std::chrono::milliseconds FtpSocketTimeout;  // connect and no-data waits

// Where the log lines go; nothing is logged while it is null. The user name,
// password and host never appear in clear.
extern ReplyMemo* FtpLogMemo;

// Reason of the last failed step, and the full message of the last failed upload
// or download.
extern std::string FtpLastError;
extern std::string FtpLastMessage;

// Connects and logs in (closing an earlier connection first).
bool FtpConnect();
// Closes the connection; never fails.
void FtpDisconnect();
// MKD and CWD; a relative folder counts from the current remote folder.
bool FtpMakeDir(const std::string& folder);
bool FtpChangeDir(const std::string& folder);
// Enters base + subFolder, creating each missing level.
bool FtpForceDir(const std::string& base, const std::string& subFolder);
// Uploads the whole local file into the current remote folder under the remote name
// (blanks trimmed at both ends).
bool FtpPutFile(const std::string& remoteName, const std::filesystem::path& localFile);
// Downloads a file of the current remote folder; on failure an earlier local file
// is left as it was.
bool FtpGetFile(const std::string& remoteName, const std::filesystem::path& localFile);
// FtpForceDir(FtpBaseDir, subFolder) then FtpPutFile; logs into `log`.
bool FtpUpload(const std::string& subFolder, const std::string& remoteName, const std::filesystem::path& localFile,
               ReplyMemo& log);
// CWD FtpBaseDir, CWD subFolder (nothing is created), then FtpGetFile; logs into `log`.
bool FtpDownload(const std::string& subFolder, const std::string& remoteName, const std::filesystem::path& localFile,
                 ReplyMemo& log);
// Adds a line to the log memo.
void FtpLog(const std::string& text);
// The last reply line of the server (masked as in the log); empty before any reply.
std::string FtpLastReply();

}  // namespace dokarscan::support
