#pragma once
// The colour and font dialogs. Both ask the modal hook first (ModalRequest kind OtherDialog,
// template name "ChooseColor" or "ChooseFont"); without a hook answer Qt's dialogs show when
// the GUI runs, and headless they are cancelled.
#include "plat/app/cmdtarget.h"
#include "plat/gdi.h"

namespace plat {

using LPCCHOOKPROC = std::uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);
struct CHOOSECOLOR {
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;  // the module of the template
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr;  // 16 entries
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};
enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_ENABLEHOOK = 0x10, CC_ENABLETEMPLATE = 0x20 };
// The chooser's own controls in a template of the caller's (CC_ENABLETEMPLATE): basic colours
// 720 and custom colours 721 as grids of swatches, the hue and saturation field 710, the
// luminance bar 702, the sample 709, the edits of hue, saturation, luminance (0 to 240), red,
// green and blue (0 to 255), 703 to 708, and "Add to Custom Colors" 712. The hook
// (CC_ENABLEHOOK) sees every message first, WM_INITDIALOG with the record in lParam; a nonzero
// answer ends the message there. Such a chooser is a dialog of that template: the modal hook is
// asked about it as a dialog.
enum : int {
    COLOR_LUMSCROLL = 702,
    COLOR_HUE = 703,
    COLOR_SAT = 704,
    COLOR_LUM = 705,
    COLOR_RED = 706,
    COLOR_GREEN = 707,
    COLOR_BLUE = 708,
    COLOR_CURRENT = 709,
    COLOR_RAINBOW = 710,
    COLOR_ADD = 712,
    COLOR_MIX = 719,
    COLOR_BOX1 = 720,
    COLOR_CUSTOM1 = 721
};
inline constexpr const char* kColourGridClass = "PlatColourGrid";
inline constexpr const char* kColourFieldClass = "PlatColourField";  // style 1: the luminance bar
// TRUE with rgbResult (and the custom colours) on OK.
PLAT_API BOOL ChooseColor(CHOOSECOLOR* cc);

struct CHOOSEFONT {
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;
    LOGFONT* lpLogFont = nullptr;
    int iPointSize = 0;  // tenths of a point
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
};
enum : DWORD { CF_SCREENFONTS = 0x1, CF_EFFECTS = 0x100, CF_INITTOLOGFONTSTRUCT = 0x40 };
// TRUE with *lpLogFont, iPointSize (and rgbColors with CF_EFFECTS) on OK.
PLAT_API BOOL ChooseFont(CHOOSEFONT* cf);

// From inside the modal hook: the answer the dialog gives when the hook answers IDOK.
PLAT_API void AnswerChooseColor(COLORREF c);
PLAT_API void AnswerChooseFont(const LOGFONT& lf, int pointSizeTenths);

}  // namespace plat
