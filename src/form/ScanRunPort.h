#pragma once

namespace dokarscan::workspace {
struct ScanState;
}

namespace dokarscan::form {

// The scan as the scanner settings, the template scan and the tree's menu ask
// it (FormScan implements it): its run state, a scan started and the duplex box.
class ScanRunPort {
public:
    virtual workspace::ScanState& scanState() = 0;
    virtual void StartTwainScan() = 0;
    // The duplex box as the settings have it.
    virtual void setDuplexCheck(bool on) = 0;
    // The tree menu's scan item: pages scanned into the selection.
    virtual void PM103Click() = 0;

protected:
    ~ScanRunPort() = default;
};

}  // namespace dokarscan::form
