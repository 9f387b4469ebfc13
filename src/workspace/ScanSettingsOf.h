#pragma once

#include "control/properties/ControlState.h"
#include "workspace/scan/PageFiling.h"
#include "workspace/scan/ScanCommands.h"
#include "workspace/scan/ScanPipeline.h"

namespace dokarscan::workspace {

// What the scan units read of the control's state, derived from it when a
// command starts, so the state stays the only copy.
FilingSettings filingSettingsOf(const control::ControlState& state);
PipelineSettings pipelineSettingsOf(const control::ControlState& state);
// showUI is the form's own check box, not part of the state.
AcquireSettings acquireSettingsOf(const control::ControlState& state, bool showUI);

}  // namespace dokarscan::workspace
