#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dokarscan::test {

// An X server of the test's own (Xvfb, on a display number it picks itself),
// optionally with a real window manager (openbox), so that window stacking,
// transient owners and titles are decided as on an operator's desktop.
class XServer {
public:
    explicit XServer(bool withWindowManager);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when Xvfb did not start.
    const std::string& display() const { return display_; }
    // Whether the window manager has announced itself on the root window.
    bool windowManagerReady() const { return wmReady_; }

    // The managed windows from the bottom to the top, as the window manager
    // stacks them (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> stacking() const;
    // A property of a window as xprop prints it ("" when it cannot be read).
    std::string property(unsigned long window, const std::string& name) const;
    // Starts `args` on this display without waiting for it (xdotool driving
    // the pointer while the test's own event loop runs); 0 when it did not start.
    pid_t start(std::vector<std::string> args) const;
    // Whether a process that start() began has ended (it is then reaped).
    static bool ended(pid_t pid);
    // Clicks the left button at a point of the screen as the operator does,
    // through the server (xdotool); false when the click could not be made.
    // The events reach the clients when the server sends them, whatever a
    // client is busy with.
    bool click(int x, int y) const;

private:
    pid_t xvfb_ = 0;
    pid_t wm_ = 0;
    std::string display_;
    bool wmReady_ = false;
};

}  // namespace dokarscan::test
