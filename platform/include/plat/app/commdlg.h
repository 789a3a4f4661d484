#pragma once
// The colour and font dialogs. Both ask the modal hook first (ModalRequest kind OtherDialog,
// template name "ChooseColor" or "ChooseFont"); without a hook answer Qt's dialogs show when
// the GUI runs, and headless they are cancelled.
#include "plat/app/cmdtarget.h"
#include "plat/gdi.h"

namespace plat {

struct CHOOSECOLOR {
    HWND hwndOwner = nullptr;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr;  // 16 entries
    DWORD Flags = 0;
};
enum : DWORD { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2 };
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
