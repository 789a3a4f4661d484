#pragma once
// Shared between the files of the class library. Not exported.
#include <string>
#include <string_view>
#include "plat/app.h"

namespace plat::app {

bool EqualNoCase(std::string_view a, std::string_view b);
std::string Lower(std::string_view s);
// Orders as Lower(a) against Lower(b) does, without making either.
int CompareNoCase(std::string_view a, std::string_view b);
// The n-th "\n"-separated field of a text.
std::string Field(const std::string& text, int index);
// The text of a resource name: the id in decimal, or the name itself.
std::string ResourceNameText(const char* name);

// A PDF file's name: ".pdf" added when it does not end so (in any case).
std::string PdfName(std::string path);

// The preview of a preview context's pages (the modal hook first, template name
// "PrintPreview"): true when its Print button ended it.
bool RunPrintPreview(HWND owner, HDC dc, const std::string& title);

// Modal loop of a dialog while `ended` is false.
void RunModalLoop(HWND dlg, const bool& ended);

// A rectangle filled with a colour (the layer's own controls paint with it).
void FillColour(HDC dc, const RECT& r, COLORREF c);
// The colour chooser of a caller's template (colourchooser.cpp).
BOOL ChooseColorFromTemplate(CHOOSECOLOR* cc);
// The font chooser of a caller's template (fontchooser.cpp).
BOOL ChooseFontFromTemplate(CHOOSEFONT* cf);
// Points to the negative (character) height at the screen's 96 pixels per inch, and back.
LONG HeightOfTenths(int tenths);
int TenthsOfHeight(LONG height);

// Classes of common controls kept in files of their own, registered with the others.
void RegisterProgressClass();
void RegisterRichEditClass();
void RegisterGridClass();
// The up-down control's procedure (updown.cpp), registered with the common controls.
LRESULT UpDownProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// Idle update of a frame's bars and the active document's menu (used by the MDI code).
void UpdateMenuPopup(FrameWnd* frame, HMENU popup, BOOL autoEnable);

}  // namespace plat::app
