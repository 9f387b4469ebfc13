#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "testsupport/XServer.h"

namespace dokarscan::test {

// An X server of the program's own (Xvfb), with a window manager when asked,
// and the application on it, for the whole program; the application stays to
// the end. Register it with ::testing::AddGlobalTestEnvironment before the
// tests run.
class XvfbApplication : public ::testing::Environment {
public:
    explicit XvfbApplication(bool windowManager = false) : windowManager_(windowManager) {}
    void SetUp() override {
        server() = std::make_unique<XServer>(windowManager_);
        if (server()->display().empty()) return;
        setenv("DISPLAY", server()->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "xvfb_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    void TearDown() override { server().reset(); }
    static bool running() { return QApplication::instance() != nullptr; }
    static std::string display() { return std::getenv("DISPLAY"); }
    static std::unique_ptr<XServer>& server() {
        static std::unique_ptr<XServer> x;
        return x;
    }

private:
    bool windowManager_;
};

}  // namespace dokarscan::test
