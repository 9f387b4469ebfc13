#pragma once

#include "control/store/CaseWorkFolders.h"

namespace dokarscan::control {

// Names of the list and settings files of the local case store and of an
// upload folder.

// In the case root.
inline constexpr const char* kCaseListFile = "CaseList.dat";

// In a case folder.
inline constexpr const char* kCaseDocNoFile = "CaseDocNo.dat";
inline constexpr const char* kCopiesFile = "CaseDocNo_Copies.dat";
inline constexpr const char* kAttContextFile = "AttContext.dat";
inline constexpr const char* kEditedDocDirFile = "EditedDocDir.dat";
inline constexpr const char* kCaseIndexFile = "CaseIndex.dat";
inline constexpr const char* kCustomDocIniFile = "CustomDocNo.ini";
inline constexpr const char* kCustomDocListFile = "CustomDocNo.dat";
inline constexpr const char* kUseCaseIniFile = "UseCase.ini";
inline constexpr const char* kUseCaseDatFile = "UseCase.dat";
// Written before a case is sent; it goes with the case once the server took
// it, so finding it means an earlier send may have reached the server.
inline constexpr const char* kSendingFile = "Sending.dat";

// In a document folder.
inline constexpr const char* kContextFile = "Context.dat";

// In an upload folder.
inline constexpr const char* kDocDirFile = "DocDir.dat";
inline constexpr const char* kContextDocNoFile = "Context_DocNo.dat";
inline constexpr const char* kInWhFile = "In_Wh.dat";
inline constexpr const char* kScanListFile = "scanlist.dat";
inline constexpr const char* kFormCodeNameFile = "FormCode_Name.dat";
inline constexpr const char* kDocNoNameFile = "DocNo_Name.dat";

// The case check's results, all in the case's upload folder: blocking
// failures, the other failures, the ignored failures and the mark that every
// failure was ignored.
inline constexpr const char* kCheckErrFile = "Checkerr.ini";
inline constexpr const char* kCheckMemoFile = "CheckMemo.dat";
inline constexpr const char* kRemoveMemoFile = "RemoveMemo.dat";
inline constexpr const char* kCheckOkFile = "OMRCheckOk.dat";
inline constexpr const char* kCheckResultFiles[] = {kCheckErrFile, kCheckMemoFile, kRemoveMemoFile, kCheckOkFile};
// The anchor fitting's record and the error list it clears.
inline constexpr const char* kResizeFile = "ReSize.dat";
inline constexpr const char* kAnchorErrorFile = "AnchorError.dat";

// Every file this system keeps in a case folder or lays beside a case's pages
// (list and settings files, check results; the journals have their own
// names): no document folder or attachment that comes from outside may take one.
inline constexpr const char* kCaseFolderFiles[] = {
    kCaseDocNoFile,     kCopiesFile,     kAttContextFile, kEditedDocDirFile, kCaseIndexFile,  kCustomDocIniFile,
    kCustomDocListFile, kUseCaseIniFile, kUseCaseDatFile, kSendingFile,      kContextFile,    kDocDirFile,
    kContextDocNoFile,  kInWhFile,       kScanListFile,   kFormCodeNameFile, kDocNoNameFile,  kCheckErrFile,
    kCheckMemoFile,     kRemoveMemoFile, kCheckOkFile,    kResizeFile,       kAnchorErrorFile};

}  // namespace dokarscan::control
