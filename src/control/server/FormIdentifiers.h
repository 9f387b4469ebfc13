#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/StringHelpers.h"

namespace dokarscan::control {

// A form identifier has 15 characters: 1-8 the document number, 9-10 the
// form's place in its document ("01" = first form), 11-15 the version.
// A page file is named position (three digits or more) + "_" + form
// identifier + extension, or position + extension without a form.

// Length of a plain document number and of a form identifier.
inline constexpr size_t kDocNoLength = 8;
inline constexpr size_t kFormIdLength = 15;
// Form identifier of a custom document: its section name followed by this.
inline constexpr std::string_view kCustomFormSuffix = "010101A";

// ZeroPad under the name the case-store callers use.
inline std::string zeroPad(long long n, int width) { return support::ZeroPad(n, width); }

// The file name of a path (text after the last "/" or "\").
std::string_view fileNameOf(std::string_view nameOrPath);

// Form code of a page: the text between the first "_" and the first "." after
// it; empty when the name has no "_".
std::string formCodeOfFile(std::string_view nameOrPath);

// Position of a page: the text before the first "_" (or the first "." when
// there is no "_") read as a decimal number. Throws std::invalid_argument when
// that text is not made of decimal digits only (a marked "@012" name included).
int pageNoOfFile(std::string_view nameOrPath);

// Suffix of a page: from the first "_" (or "." without "_") to the end; the
// whole name when it has neither.
std::string fileSuffixOf(std::string_view nameOrPath);

// Characters 9-10 and 11-15 of a form code (what there is of them).
std::string formPartOfCode(std::string_view formCode);
std::string docVersionOfForm(std::string_view formCode);

// Page file name for a position, a form identifier (may be empty) and an
// extension with its dot.
std::string makePageFileName(long long position, std::string_view formId, std::string_view extension);

// The first name whose form code is `formCode`; for an empty code the first
// name without "_"; empty when none.
std::string findFileOfForm(std::string_view formCode, const std::vector<std::string>& names);

// Document number of a form code through the form table's parallel lists:
// the document number on the form's line, else the code's first 8 characters;
// empty for an empty code.
std::string docNoOfForm(std::string_view formCode, const std::vector<std::string>& formIds,
                        const std::vector<std::string>& formDocNos);

// The document number of a document folder: the text before the first "(",
// or the whole name.
std::string baseDocDir(std::string_view folder);

bool startsWith(std::string_view text, std::string_view prefix);
// Custom documents: "ZZZZZ" on the in-warehouse side, "YYYYY" on the other.
inline bool isWarehouseCustomDoc(std::string_view folderOrNo) { return startsWith(folderOrNo, "ZZZZZ"); }
inline bool isCustomDoc(std::string_view folderOrNo) {
    return isWarehouseCustomDoc(folderOrNo) || startsWith(folderOrNo, "YYYYY");
}

}  // namespace dokarscan::control
