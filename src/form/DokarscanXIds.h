/*
 * Holds the class and interface ids and the ProgId that hosts use to find the control, and the
 * dispids and names of its events.
 */
#pragma once

#include "platform/com/Guid.h"

// Identifiers of the control's class and interfaces, shared with hosts.
namespace dokarscan::form {

inline constexpr platform::com::Guid CLSID_LN_DOKARScanX{
    0x3F6B1C2A, 0x8D4E, 0x4A71, {0x9B, 0x52, 0x1E, 0x7C, 0x0D, 0x93, 0x46, 0xA8}};
inline constexpr platform::com::Guid IID_ILN_DOKARScanX{
    0x3F6B1C2B, 0x8D4E, 0x4A71, {0x9B, 0x52, 0x1E, 0x7C, 0x0D, 0x93, 0x46, 0xA8}};
inline constexpr platform::com::Guid DIID_ILN_DOKARScanXEvents{
    0x3F6B1C2C, 0x8D4E, 0x4A71, {0x9B, 0x52, 0x1E, 0x7C, 0x0D, 0x93, 0x46, 0xA8}};
inline constexpr const char* kProgId = "LN_DOKARScan_test.LN_DOKARScanX";

// Event dispids of ILN_DOKARScanXEvents, and their names.
struct EventName {
    int id;
    const char* name;
};
// Eleven events with consecutive dispids 0xC9 to 0xD3. They belong to the event interface, so they
// do not clash with the property dispids of the same value.
inline constexpr EventName kEventNames[] = {
    {0xC9, "OnActivate"},   {0xCA, "OnClick"},      {0xCB, "OnCreate"},    {0xCC, "OnDblClick"},
    {0xCD, "OnDestroy"},    {0xCE, "OnDeactivate"}, {0xCF, "OnKeyPress"},  {0xD0, "OnMouseEnter"},
    {0xD1, "OnMouseLeave"}, {0xD2, "OnPaint"},      {0xD3, "OnClosePage"},
};

}  // namespace dokarscan::form
