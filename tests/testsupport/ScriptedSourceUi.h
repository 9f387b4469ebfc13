#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/twain/SourceUi.h"

namespace dokarscan::test {

// A source's screen that a test scripts: the dialog's answer and edits, and
// a stop asked once `stopAfterPages` pages were delivered and `pollsBeforeStop`
// more polls went by (a stop in the middle of the next page). It records what
// the source showed.
class ScriptedSourceUi : public platform::twain::SourceUi {
public:
    void beginBatch() override { events.push_back("batch"); }
    bool showDialog(const std::string& name, platform::twain::SourceOptions& options) override {
        events.push_back("dialog " + name);
        shown = options;
        if (edit) edit(options);
        return accept;
    }
    void beginProgress(const std::string&) override { events.push_back("progress"); }
    void pagesDelivered(int count) override {
        delivered = count;
        events.push_back("delivered " + std::to_string(count));
    }
    void endProgress() override { events.push_back("end"); }
    bool stopRequested() override {
        ++polls;
        if (stopNow) return stopped = true;
        if (stopAfterPages < 0 || delivered < stopAfterPages) return false;
        if (pollsAfterStopPage++ < pollsBeforeStop) return false;
        if (!stopped) events.push_back("stop");
        stopped = true;
        return true;
    }

    const platform::twain::SourceOption* shownOption(const std::string& name) const {
        for (const auto& o : shown)
            if (o.name == name) return &o;
        return nullptr;
    }

    bool accept = true;
    std::function<void(platform::twain::SourceOptions&)> edit;
    int stopAfterPages = -1;
    int pollsBeforeStop = 0;
    bool stopNow = false;  // a stop asked from outside the indicator (the window closed)

    std::vector<std::string> events;
    platform::twain::SourceOptions shown;
    int delivered = 0;
    int polls = 0;
    bool stopped = false;

private:
    int pollsAfterStopPage = 0;
};

}  // namespace dokarscan::test
