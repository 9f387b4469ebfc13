#pragma once

#include "platform/twain/SourceOption.h"

namespace dokarscan::platform::twain {

// The settings a SANE device offers now (active, settable, one value each),
// from its own option descriptors, grouped as the device groups them. The
// common ones (source, mode, resolution, scan area, brightness, contrast) get
// titles in the UI's language; the rest keep the device's own titles.
SourceOptions ReadSaneOptions(void* saneHandle);

// Sets every option whose value differs from the device's; an option the
// device refuses (or no longer offers) keeps its value.
void WriteSaneOptions(void* saneHandle, const SourceOptions& options);

}  // namespace dokarscan::platform::twain
