#pragma once

#include <QApplication>
#include <QEventLoop>
#include <functional>

#include "testsupport/Patience.h"

namespace dokarscan::test {

// One QApplication for the whole test program (offscreen platform).
inline void ensureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "dokarscan_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Runs the event loop until `done` holds (true) or the patience runs out (false).
inline bool waitWithEvents(const std::function<bool()>& done) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        },
        std::chrono::milliseconds(10));
}

}  // namespace dokarscan::test
