#pragma once
// Pieces of the Qt backend shared between its files. Not exported.
#include <Qt>
#include "window_internal.h"

class QWidget;

namespace plat {

// The virtual-key code of a Qt key (0 when there is none).
int VirtualKeyOf(int key, Qt::KeyboardModifiers mods);
// The core's rectangle of a window from its widget's geometry.
RECT WindowRectOf(QWidget* wg, HWND w);
// Makes the QApplication when there is none yet (fonts need it even headless).
void EnsureQtApp();
// A real message box; answers IDOK, IDCANCEL, IDYES, ...
int ShowQtMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace plat
