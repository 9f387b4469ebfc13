#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/properties/ControlProperties.h"
#include "control/properties/ScannerSettings.h"
#include "control/server/ServerParameters.h"
#include "control/server/ServerSession.h"
#include "control/server/ServerTables.h"
#include "support/DataRootLock.h"

namespace dokarscan::control {

// The state of one control instance that the start-up builds: its properties,
// folders, server data and the readiness gate. The form holds one.
struct ControlState {
    ControlProperties props;

    bool infoLoaded = false;  // the one gate of the workspace
    bool listsCreated = false;
    bool clearPageSelection = false;

    std::filesystem::path workDir;    // ends with "/"; holds Language.Lng and DOKARCheck.log
    std::filesystem::path localPath;  // mapped LOCAL_PATH, then the case root
    std::filesystem::path omrSiteDir, keyinSiteDir, sampleDir, settingsDir, caseRoot;
    std::string attachDir;  // "Attach" or "S_Attach"
    std::string ftpBaseDir;
    std::filesystem::path logFile;  // empty until the start-up opens it
    // Held from the start-up on: no second control changes the same store.
    std::shared_ptr<support::DataRootLock> dataRootLock;

    ServerSession session;  // client, reply memo and clock of the server requests
    std::string lastError;
    std::string downloadError;
    std::string busyText;
    std::string replyMemo;  // text of the last server reply

    std::string serverDate, serverTime;
    std::vector<std::string> sampleFormIdList;
    ServerTables tables;
    ServerParameters params;
    ScannerSettings scanner;
    std::vector<std::string> existImgList, lastInitFormIdList;

    std::string curCaseNo;  // the case of the selected tree node (the tree selection's own)
};

}  // namespace dokarscan::control
