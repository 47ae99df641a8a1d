#pragma once
// Who the Tickerbox library and its control are: the fixed names, ids and
// version that hosts rely on.  On Windows these went into the type library
// and the registry; here the host finds the control through the library's
// factory by class name or ProgID (tickerbox.h), and the ids are kept so that
// the identity stays one fixed table.

#include <cstdint>

namespace tkb {

// The type library.
inline constexpr const char kLibraryName[] = "TKBTxtScrll";
inline constexpr const char kLibraryId[] = "{816D28DE-8904-416F-AAA0-AF28B4C2711F}";
inline constexpr int kTypeLibraryMajor = 10;
inline constexpr int kTypeLibraryMinor = 0;

// The control class.
inline constexpr const char kClassName[] = "tkbTextScroll";
inline constexpr const char kClassId[] = "{B452AF8C-825D-4C24-B09F-38F0641F9820}";
inline constexpr const char kProgId[] = "TKBTxtScrll.tkbTextScroll";
inline constexpr const char kInterfaceName[] = "_tkbTextScroll";
inline constexpr const char kInterfaceId[] = "{E85805F4-00C9-4053-A95D-0D40E2295E1D}";
inline constexpr const char kEventInterfaceName[] = "__tkbTextScroll";
inline constexpr const char kEventInterfaceId[] = "{02A4A398-8BC1-4FB4-9545-AA7E8A2AF98D}";

// The class that only carries the enumerations, and the property page.
inline constexpr const char kEnumClassName[] = "cTKBEnums";
inline constexpr const char kEnumClassId[] = "{1DDFEC46-0FAC-4FF1-9E87-D0BED0EE9187}";
inline constexpr const char kPropertyPageName[] = "Options";
inline constexpr const char kPropertyPageId[] = "{3B3DB912-3665-462D-B3A4-93A0E4887DE5}";

// Misc status of the control: recompose on resize, cannot link inside,
// inside-out, activate when visible, set client site first.
inline constexpr std::uint32_t kMiscStatus = 0x20191;
inline constexpr int kToolboxBitmap = 30000;

// The library's version; the error report and the about box show it.
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 5;

// The library's file name without its extension (libtickerbox.so).
inline constexpr const char kFileBaseName[] = "tickerbox";

// What the about box shows of the library.
inline constexpr const char kAppTitle[] = "Tickerbox";
inline constexpr const char kCompanyName[] = "Galecrest Developers";
inline constexpr const char kFileDescription[] = "Scrolling text control";
inline constexpr const char kComments[] = "Ships with Galecrest";

// Dispatch ids of the members of _tkbTextScroll, in slot order.
namespace dispid {
inline constexpr std::int32_t About = -552;
inline constexpr std::int32_t BackColor = 0x68030010;
inline constexpr std::int32_t Enabled = 0x6803000F;
inline constexpr std::int32_t Font = 0x6803000E;
inline constexpr std::int32_t BackStyle = 0x6803000D;
inline constexpr std::int32_t BorderStyle = 0x6803000C;
inline constexpr std::int32_t Refresh = 0x60030011;
inline constexpr std::int32_t Text = 0x6803000B;
inline constexpr std::int32_t FontColor = 0x6803000A;
inline constexpr std::int32_t ShadowColor = 0x68030009;
inline constexpr std::int32_t ShadowSize = 0x68030008;
inline constexpr std::int32_t ShadowDirection = 0x68030007;
inline constexpr std::int32_t ScrollDirection = 0x68030006;
inline constexpr std::int32_t ScrollSpeed = 0x68030005;
inline constexpr std::int32_t StartScroll = 0x60030020;
inline constexpr std::int32_t StopScroll = 0x60030021;
inline constexpr std::int32_t LoadFromFile = 0x60030022;
inline constexpr std::int32_t ScrollRepeatCount = 0x68030004;
inline constexpr std::int32_t TextAlign = 0x68030003;
inline constexpr std::int32_t IsScrolling = 0x68030001;
inline constexpr std::int32_t WordWrap = 0x68030000;
}  // namespace dispid

// Dispatch ids of the events of __tkbTextScroll, in slot order.
namespace event_dispid {
inline constexpr std::int32_t Click = 1;
inline constexpr std::int32_t DblClick = 2;
inline constexpr std::int32_t KeyDown = 3;
inline constexpr std::int32_t KeyPress = 4;
inline constexpr std::int32_t KeyUp = 5;
inline constexpr std::int32_t MouseDown = 6;
inline constexpr std::int32_t MouseMove = 7;
inline constexpr std::int32_t MouseUp = 8;
inline constexpr std::int32_t ScrollFinished = 9;
}  // namespace event_dispid

}  // namespace tkb
