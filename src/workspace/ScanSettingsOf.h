#pragma once

#include "control/ControlState.h"
#include "workspace/PageFiling.h"
#include "workspace/ScanCommands.h"
#include "workspace/ScanPipeline.h"

namespace dokarscan::workspace {

// What the scan units read of the control's state, derived from it when a
// command starts, so the state stays the only copy.
FilingSettings filingSettingsOf(const control::ControlState& state);
PipelineSettings pipelineSettingsOf(const control::ControlState& state);
// showUI is the form's own check box, not part of the state.
AcquireSettings acquireSettingsOf(const control::ControlState& state, bool showUI);

}  // namespace dokarscan::workspace
