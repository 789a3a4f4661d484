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
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
    HINSTANCE hInstance = nullptr;  // the module of the template
    WORD nFontType = 0;
};
enum : DWORD {
    CF_SCREENFONTS = 0x1,
    CF_ENABLEHOOK = 0x8,
    CF_ENABLETEMPLATE = 0x10,
    CF_INITTOLOGFONTSTRUCT = 0x40,
    CF_EFFECTS = 0x100,
    CF_FORCEFONTEXIST = 0x10000
};
enum : WORD { SCREEN_FONTTYPE = 0x2000 };
// The chooser's own controls in a template of the caller's (CF_ENABLETEMPLATE): the face
// 1136, style 1137 and size 1138 combo boxes with their labels 1088 to 1090, the effects
// Strikeout 1040 and Underline 1041, the colour label 1091 and colour box 1139, and the sample
// 1092. The hook (CF_ENABLEHOOK) sees every message first, WM_INITDIALOG with the record in
// lParam; a nonzero answer ends the message there. Such a chooser is a dialog of that template:
// the modal hook is asked about it as a dialog.
enum : int {
    FONT_STRIKEOUT = 1040,
    FONT_UNDERLINE = 1041,
    FONT_FACE_LABEL = 1088,
    FONT_STYLE_LABEL = 1089,
    FONT_SIZE_LABEL = 1090,
    FONT_COLOUR_LABEL = 1091,
    FONT_SAMPLE = 1092,
    FONT_FACE = 1136,
    FONT_STYLE = 1137,
    FONT_SIZE = 1138,
    FONT_COLOUR = 1139
};
// TRUE with *lpLogFont, iPointSize (and rgbColors with CF_EFFECTS) on OK.
PLAT_API BOOL ChooseFont(CHOOSEFONT* cf);

// From inside the modal hook: the answer the dialog gives when the hook answers IDOK.
PLAT_API void AnswerChooseColor(COLORREF c);
PLAT_API void AnswerChooseFont(const LOGFONT& lf, int pointSizeTenths);

}  // namespace plat
