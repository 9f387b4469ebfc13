/*
 * Declares the records, constants and fixed-point helpers that TScanner and the in-process manager
 * exchange through the single DSMENTRYPROC signature. Records are packed to two-byte alignment so
 * their sizes are fixed, which the static_asserts check.
 */
#pragma once

#include <cstdint>

// The data shapes of the source-manager entry point: identities, capability
// records with one-value containers, image information, transfers and events.
// Our own layout, packed to two bytes so that an identity is 156 bytes.
namespace dokarscan::platform::twain {

using TW_INT8 = std::int8_t;
using TW_INT16 = std::int16_t;
using TW_INT32 = std::int32_t;
using TW_UINT8 = std::uint8_t;
using TW_UINT16 = std::uint16_t;
using TW_UINT32 = std::uint32_t;
using TW_BOOL = std::uint16_t;
using TW_HANDLE = void*;
using TW_MEMREF = void*;
using TW_STR32 = char[34];

#pragma pack(push, 2)

// TScanner only ever uses the Whole part; ToFix32 always sets Frac to 0.
struct TW_FIX32 {
    TW_INT16 Whole = 0;
    TW_UINT16 Frac = 0;
};

struct TW_VERSION {
    TW_UINT16 MajorNum = 0;
    TW_UINT16 MinorNum = 0;
    TW_UINT16 Language = 0;
    TW_UINT16 Country = 0;
    TW_STR32 Info = {};
};

// 156 bytes under the packing: Id 4, Version 42 (four 2-byte fields and a 34-byte string),
// protocol numbers 4, SupportedGroups 4 and three 34-byte strings 102. The manager finds sources
// by ProductName and routes calls by Id.
struct TW_IDENTITY {
    TW_UINT32 Id = 0;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor = 0;
    TW_UINT16 ProtocolMinor = 0;
    TW_UINT32 SupportedGroups = 0;
    TW_STR32 Manufacturer = {};
    TW_STR32 ProductFamily = {};
    TW_STR32 ProductName = {};
};

// In this program hParent carries the TwainWindow pointer.
struct TW_USERINTERFACE {
    TW_BOOL ShowUI = 0;
    TW_BOOL ModalUI = 0;
    TW_HANDLE hParent = nullptr;
};

// hContainer is a global-memory handle: for MSG_SET TScanner allocates and frees it around the
// call, for MSG_GET it frees the handle of the reply.
struct TW_CAPABILITY {
    TW_UINT16 Cap = 0;
    TW_UINT16 ConType = 0;
    TW_HANDLE hContainer = nullptr;
};

// The one-value container: item type, then the item (6 bytes).
struct TW_ONEVALUE {
    // Without the two-byte packing Item would be aligned to 4 and the record would take 8 bytes
    // instead of 6.
    TW_UINT16 ItemType = 0;
    TW_UINT32 Item = 0;
};

// TScanner reads only the whole parts of the two resolutions.
struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth = 0;
    TW_INT32 ImageLength = 0;
    TW_INT16 SamplesPerPixel = 0;
    TW_INT16 BitsPerSample[8] = {};
    TW_INT16 BitsPerPixel = 0;
    TW_BOOL Planar = 0;
    TW_INT16 PixelType = 0;
    TW_UINT16 Compression = 0;
};

// After MSG_ENDXFER, Count is how many pages remain; 0 ends TScanner's transfer loop.
struct TW_PENDINGXFERS {
    TW_UINT16 Count = 0;
    TW_UINT32 EOJ = 0;
};

struct TW_STATUS {
    TW_UINT16 ConditionCode = 0;
    TW_UINT16 Reserved = 0;
};

// A message of the host's queue offered to the source, and what it made of it.
struct TW_EVENT {
    // In this program pEvent points to a HostMessage; TWMessage is read only when the call
    // returned TWRC_DSEVENT.
    TW_MEMREF pEvent = nullptr;
    TW_UINT16 TWMessage = 0;
};

#pragma pack(pop)

static_assert(sizeof(TW_IDENTITY) == 156, "an identity record is 156 bytes");
static_assert(sizeof(TW_ONEVALUE) == 6, "a one-value container is 6 bytes");

// Data groups.
inline constexpr TW_UINT32 DG_CONTROL = 0x0001;
inline constexpr TW_UINT32 DG_IMAGE = 0x0002;

// Data argument types.
inline constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
inline constexpr TW_UINT16 DAT_EVENT = 0x0002;
inline constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
inline constexpr TW_UINT16 DAT_PARENT = 0x0004;
inline constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
inline constexpr TW_UINT16 DAT_STATUS = 0x0008;
inline constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
inline constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
inline constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;

// Messages.
inline constexpr TW_UINT16 MSG_NULL = 0x0000;
inline constexpr TW_UINT16 MSG_GET = 0x0001;
inline constexpr TW_UINT16 MSG_SET = 0x0006;
inline constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
inline constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
inline constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
inline constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
inline constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
inline constexpr TW_UINT16 MSG_OPENDS = 0x0401;
inline constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
inline constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
inline constexpr TW_UINT16 MSG_GETDEFAULT = 0x0404;
inline constexpr TW_UINT16 MSG_GETFIRST = 0x0405;
inline constexpr TW_UINT16 MSG_GETNEXT = 0x0406;
inline constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
inline constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
inline constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
inline constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
inline constexpr TW_UINT16 MSG_RESET = 0x0703;

// Return codes.
inline constexpr TW_UINT16 TWRC_SUCCESS = 0;
inline constexpr TW_UINT16 TWRC_FAILURE = 1;
// TScanner then reads DAT_STATUS and counts the call as successful only when the condition is
// TWCC_SUCCESS.
inline constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
inline constexpr TW_UINT16 TWRC_CANCEL = 3;
inline constexpr TW_UINT16 TWRC_DSEVENT = 4;
inline constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
// TScanner treats this answer to a native transfer as a delivered page.
inline constexpr TW_UINT16 TWRC_XFERDONE = 6;
inline constexpr TW_UINT16 TWRC_ENDOFLIST = 7;

// Condition codes.
inline constexpr TW_UINT16 TWCC_SUCCESS = 0;
inline constexpr TW_UINT16 TWCC_BUMMER = 1;
inline constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
// What the manager reports when a source cannot be found, opened, chosen or given as default, and
// when the setting yields no source list.
inline constexpr TW_UINT16 TWCC_NODS = 3;
inline constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
inline constexpr TW_UINT16 TWCC_BADCAP = 6;
inline constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
inline constexpr TW_UINT16 TWCC_BADVALUE = 10;
inline constexpr TW_UINT16 TWCC_SEQERROR = 11;

// Capabilities.
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
inline constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
inline constexpr TW_UINT16 ICAP_UNITS = 0x0102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100b;
inline constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
inline constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
inline constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
inline constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_BITDEPTH = 0x112b;

// Container types and item types.
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
// Lets the source pick the container type of a MSG_GET reply.
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xffff;
inline constexpr TW_UINT16 TWTY_INT16 = 0x0001;
inline constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
inline constexpr TW_UINT16 TWTY_BOOL = 0x0006;
inline constexpr TW_UINT16 TWTY_FIX32 = 0x0007;

// Pixel types, transfer mechanisms, units.
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;
inline constexpr TW_UINT16 TWPT_PALETTE = 3;
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWUN_INCHES = 0;

// Duplex kinds reported by CAP_DUPLEX.
inline constexpr TW_UINT16 TWDX_NONE = 0;
inline constexpr TW_UINT16 TWDX_1PASSDUPLEX = 1;
inline constexpr TW_UINT16 TWDX_2PASSDUPLEX = 2;

// Supported groups and language and country codes of an identity.
inline constexpr TW_UINT16 TWLG_ENGLISH = 2;
inline constexpr TW_UINT16 TWCY_USA = 1;

inline constexpr TW_BOOL TW_TRUE = 1;
inline constexpr TW_BOOL TW_FALSE = 0;

// A fixed-point value from a whole number (fraction 0) and back.
inline TW_FIX32 ToFix32(int whole) { return TW_FIX32{static_cast<TW_INT16>(whole), 0}; }
// Puts Whole in the low and Frac in the high 16 bits of a capability item. Example: ToFix32(200)
// gives 0x000000C8; ToFix32(-5) gives Whole -5, stored as 0x0000FFFB. ToFix32 keeps only the low
// 16 bits of its argument, so 70000 becomes 4464.
inline TW_UINT32 Fix32Bits(TW_FIX32 v) {
    return static_cast<TW_UINT16>(v.Whole) | (static_cast<TW_UINT32>(v.Frac) << 16);
}
// The inverse of Fix32Bits: bits 0x0000FFFB give Whole -5 and Frac 0.
inline TW_FIX32 Fix32FromBits(TW_UINT32 bits) {
    return TW_FIX32{static_cast<TW_INT16>(bits & 0xffff), static_cast<TW_UINT16>(bits >> 16)};
}

// The entry point every manager and source operation goes through.
using DSMENTRYPROC = TW_UINT16 (*)(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                   TW_MEMREF data);

}  // namespace dokarscan::platform::twain
