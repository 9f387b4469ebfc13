#pragma once

#include "control/properties/ControlState.h"
#include "control/server/ServerSession.h"

namespace dokarscan::control {

// Copies the page's current address, cookie lines, work number and text key
// into the control's server session, so every request carries them.
ServerSession& syncServerSession(ControlState& s);

// Hands the session's last error and reply text to the control for its
// messages and diagnostics; returns ok unchanged.
bool keepSessionOutcome(ControlState& s, bool ok = true);

}  // namespace dokarscan::control
