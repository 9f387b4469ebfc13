#pragma once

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

// In a document folder.
inline constexpr const char* kContextFile = "Context.dat";

// In an upload folder.
inline constexpr const char* kDocDirFile = "DocDir.dat";
inline constexpr const char* kContextDocNoFile = "Context_DocNo.dat";
inline constexpr const char* kInWhFile = "In_Wh.dat";
inline constexpr const char* kScanListFile = "scanlist.dat";
inline constexpr const char* kFormCodeNameFile = "FormCode_Name.dat";
inline constexpr const char* kDocNoNameFile = "DocNo_Name.dat";

}  // namespace dokarscan::control
