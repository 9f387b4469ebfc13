#pragma once

#include <QIcon>

namespace dokarscan::workspace {

// The tree's 16 x 16 images by index: 0 the store, 1 a case, 2 a document,
// 4 a form, 5 a case without number or with failed checks, 7 a checked case,
// 8 a document taken from another case, 9 one handed to another case
// (3 and 6 are blank).
QIcon treeImage(int index);

}  // namespace dokarscan::workspace
