#pragma once

#include <cstddef>
#include <string>

namespace dokarscan::support {

// Path of the language file and the section to read; empty until the control
// applies its language. Process-wide, shared by every control instance.
extern std::string MsgFile;
extern std::string MsgSection;

// The text to show for a message: the language file's value of
// "Message." + text in MsgSection; the text itself when there is no file,
// section or key. A value holding "||" picks one part. The file is read once
// and again whenever it (or MsgFile or MsgSection) changes.
std::string GetMsg(const std::string& text);

// The largest language file the control downloads (and so reads whole).
inline constexpr std::size_t kMaxLanguageFileBytes = 4u << 20;

// The "||" choice applied to one value (exposed for tests).
std::string PickMessageVariant(const std::string& value);

}  // namespace dokarscan::support
