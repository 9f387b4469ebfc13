#pragma once

#include <QAbstractButton>

#include "imaging/viewer/ViewerGlyph.h"

namespace dokarscan::form {

// A tool button's picture, sized to the button.
inline void SetToolGlyph(QAbstractButton& button, imaging::ViewerGlyph glyph) {
    button.setIcon(imaging::ViewerIcon(glyph));
    button.setIconSize(button.maximumSize().boundedTo(QSize(32, 32)) - QSize(6, 6));
}

}  // namespace dokarscan::form
