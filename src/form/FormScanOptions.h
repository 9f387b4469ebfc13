#pragma once

#include <QObject>
#include <string>

#include "workspace/scan/TemplateScanUi.h"

namespace dokarscan::form {

class ScanOptionsPort;

// The form's scanner settings: the options button with its dialog, the grey
// and smoothing check boxes, the start-up scan defaults and the template
// button of mode "SAMPLESCAN".
class FormScanOptions : public QObject, public workspace::TemplateScanUi {
public:
    explicit FormScanOptions(ScanOptionsPort& form);
    ~FormScanOptions() override;

    void OptionBtnClick();
    void ScanGrayCBClick(bool checked);
    void SmoothCBClick(bool checked);
    void ApplyScanDefaults();
    void SampleScanBtnClick();

    // TemplateScanUi
    void prepareViewers() override;
    void setBusy(bool on, const std::string& text) override;
    void setWorkPanelsEnabled(bool on) override;
    int acquire(workspace::ScanState& state) override;

private:
    ScanOptionsPort& form_;
};

}  // namespace dokarscan::form
