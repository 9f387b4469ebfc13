#pragma once

#include <QObject>
#include <string>

#include "control/properties/ScanMode.h"
#include "workspace/scan/TemplateScanUi.h"

class QCheckBox;
class QPushButton;

namespace dokarscan::form {

class DocTreePort;
class ViewerPort;
class ScanPort;
class ScanRunPort;

// The form's scanner settings: the options button with its dialog, the grey
// and smoothing check boxes, the start-up scan defaults and the template
// button of mode "SAMPLESCAN".
class FormScanOptions : public QObject, public workspace::TemplateScanUi {
public:
    // The options and template buttons, the grey and smoothing boxes.
    struct Widgets {
        QPushButton *OptionBtn, *SampleScanBtn;
        QCheckBox *ScanGrayCB, *SmoothCB;
    };

    FormScanOptions(ScanPort& form, DocTreePort& tree, ViewerPort& viewers, ScanRunPort& scan, const Widgets& widgets);
    ~FormScanOptions() override;
    // The widgets as the form handed them over.
    const Widgets& widgets() const { return w_; }

    void OptionBtnClick();
    void ScanGrayCBClick(bool checked);
    void SmoothCBClick(bool checked);
    void ApplyScanDefaults();
    void SampleScanBtnClick();
    // The smoothing box is ticked.
    bool smoothing() const;
    // The template mode offers its button.
    void layoutForMode(control::ScanMode mode);

    // TemplateScanUi
    void prepareViewers() override;
    void setBusy(bool on, const std::string& text) override;
    void setWorkPanelsEnabled(bool on) override;
    int acquire(workspace::ScanState& state) override;

private:
    ScanPort& form_;
    DocTreePort& tree_;
    ViewerPort& viewers_;
    ScanRunPort& scan_;
    const Widgets w_;
};

}  // namespace dokarscan::form
