#pragma once

#include <string>

namespace dokarscan::support {

// Path of the language file and the section to read; empty until the control
// applies its language. Process-wide, shared by every control instance.
extern std::string MsgFile;
extern std::string MsgSection;

// The text to show for a message: the language file's value of
// "Message." + text in MsgSection, read afresh at every call; the text itself
// when there is no file, section or key. A value holding "||" picks one part.
std::string GetMsg(const std::string& text);

// The "||" choice applied to one value (exposed for tests).
std::string PickMessageVariant(const std::string& value);

}  // namespace dokarscan::support
