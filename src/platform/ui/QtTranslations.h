#pragma once

namespace dokarscan::platform::ui {

// Qt's own texts (dialog buttons such as Yes, Cancel and OK, the standard
// dialogs) in Traditional Chinese, the language of the control's windows:
// Qt's qtbase_zh_TW translations, installed once in the application. False
// when the application has none installed and none can be found.
bool InstallQtTranslations();

}  // namespace dokarscan::platform::ui
