#pragma once
// The widget library's controls that dialog templates name by class, painted by the layer:
//
// - "HSpin": a number in a box with up and down arrows, kept within its range;
// - "HEdit_SS": the same box without arrows, its text taken as typed;
// - "HStat": a label, a colour swatch (GM_SETSWATCH) or, with no text and no colour, a frame;
// - "HButt": a button whose face its parent draws (WM_DRAWITEM, ODT_BUTTON); with
//   BS_AUTORADIOBUTTON it is one of a set of which one is pressed in;
// - "HTabs": tabs along the top of an area where the parent shows one page at a time.
//
// A box's window text at creation may give its range between bars: "%ni|1;100|*,0" is 1 to 100.
// Values and limits travel as the address of an int in lParam (a null address: the value in
// wParam). Boxes tell their parent EN_CHANGE, EN_SETFOCUS and EN_KILLFOCUS as an edit does, and
// a step of the arrows as GN_SPINUP or GN_SPINDOWN before the EN_CHANGE.
#include "plat/app/controls.h"

namespace plat {

inline constexpr const char* kSpinClass = "HSpin";
inline constexpr const char* kNumberEditClass = "HEdit_SS";
inline constexpr const char* kSwatchClass = "HStat";
inline constexpr const char* kFaceButtonClass = "HButt";
inline constexpr const char* kTabsClass = "HTabs";
PLAT_API void RegisterGadgetControls();  // once; also done by the first dialog

enum : UINT {
    GM_GETVALUE = 1064,       // *lParam := the value
    GM_SETVALUE = 1065,       // shows *lParam, held within the range
    GM_GETUPPER = 1083,       // the upper limit (also into *lParam)
    GM_SETUPPER = 1084,       // the upper limit := *lParam
    GM_GETLOWER = 1085,       // the lower limit (also into *lParam)
    GM_SETLOWER = 1086,       // the lower limit := *lParam
    GM_LIMITTEXT = 1088,      // at most wParam characters
    GM_SETBACKGROUND = 1131,  // the box's colour (wParam; 0: its normal colour)
    GM_SETSWATCH = 1427,      // a swatch's colour: wParam, 0x10000 for black; 0 shows the text
    GM_SETSTEP = 1476,        // the arrows' step := *lParam
    GM_SETSTEPALSO = 1477,    // the same, as some templates send it
};
enum : WORD { GN_SPINUP = 1541, GN_SPINDOWN = 1542 };

// Tabs: the window text holds the labels, each followed by ";". The parent hears WM_COMMAND
// with the control's id: TABN_SHOWING when a tab is about to be shown (the current tab is
// already the new one), TABN_CHANGED after the change. Pages are children of the tab control,
// placed in its page rectangle.
enum : UINT {
    TABM_GETCURRENT = 1035,
    TABM_SELECT = 1036,       // wParam the tab; lParam nonzero: notify as a click does
    TABM_GETITEMRECT = 1037,  // wParam the tab: its header into *(RECT*)lParam, client coordinates
    TABM_ISENABLED = 1041,    // wParam the tab
    TABM_ENABLE = 1042,       // wParam the tab, lParam the flag
    TABM_SETLABEL = 1049,     // wParam the tab, lParam the text
    TABM_GETPAGERECT = 1076,  // lParam a RECT in the control's client coordinates
};
enum : WORD { TABN_SHOWING = 1, TABN_CHANGED = 2 };

}  // namespace plat
