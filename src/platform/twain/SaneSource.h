#pragma once

#include <string>
#include <vector>

#include "platform/twain/DataSource.h"

namespace dokarscan::platform::twain {

// A source on a SANE device: line art for black and white (or grey reduced to
// it when the device has no line art), grey and colour; the resolution asked
// for; the feeder (its duplex entry when duplex is on) when the device has
// one, so a batch runs until the feeder is empty; brightness and contrast when
// the device offers them. A device without a feeder scans one page a batch.
class SaneSource : public DataSource {
public:
    SaneSource(const TW_IDENTITY& identity, std::string device);
    ~SaneSource() override;

    bool open() override;
    void close() override;

    // Device names of the SANE installation (SANE is started on first use).
    static std::vector<std::string> listDevices();
    // Ends the SANE session once no device is open.
    static void shutdown();

protected:
    bool refusesCapability(TW_UINT16 cap) const override;
    int duplexKind() const override;
    void prepareBatch() override;
    SourceOptions dialogOptions() override;
    void applyDialogOptions(const SourceOptions& options) override;
    bool startBatch(TW_UINT16& notice) override;
    std::optional<imaging::Page> nextPage() override;
    bool morePages(int transferred, TW_UINT16& notice) override;
    void endBatch() override;

private:
    int optionIndex(const char* name) const;
    std::vector<std::string> stringChoices(int index) const;
    bool setString(const char* name, const std::string& value);
    bool setNumber(const char* name, int value);
    int readNumber(const char* name, int fallback) const;
    std::string readString(const char* name) const;
    void applySettings();
    void chooseFeederBySource();

    std::string device_;
    void* handle_ = nullptr;
    bool started_ = false;
    bool feeder_ = false;
    bool lineartByDepth_ = false;
};

}  // namespace dokarscan::platform::twain
