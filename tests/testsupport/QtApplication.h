#pragma once

#include <QApplication>

namespace dokarscan::test {

// One QApplication for the whole test program (offscreen platform).
inline void ensureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "dokarscan_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace dokarscan::test
