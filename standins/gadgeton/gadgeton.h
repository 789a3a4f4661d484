#pragma once
// Gadgeton: the widget library whose window classes supply the custom controls of the
// editors' dialog templates. Its callers import it by ordinal; the exports here carry the
// ordinal in their comment, as the layer has no ordinals.
#include "plat/app/grid.h"
#include "plat/export.h"
#include "plat/types.h"

// Ordinal 75: once per process, before the first editor frame. Registers the control
// classes (kGadgetonSpinClass, "PROPERTY"); the answer is not used by the callers.
BRV_C_API int GadgetonInitialize();
// Ordinal 43: sets the text of one cell of a property grid (column, row). 1 when the cell
// exists, else 0.
BRV_C_API int GadgetonSetCell(plat::HWND grid, int column, int row, const char* text);

// The spin field: a number in a box with arrows, kept within its range. Range and value
// through these messages, lParam the address of the value.
inline constexpr const char* kGadgetonSpinClass = "GadgetonSpin";
enum : plat::UINT { GSPIN_GETVALUE = 1064, GSPIN_SETVALUE = 1065, GSPIN_SETMIN = 1084, GSPIN_SETMAX = 1086 };

// The property grid: the layer's grid (plat/app/grid.h, its messages and notices) under the
// class name "PROPERTY", holding at most kGadgetonGridMaxRows rows.
inline constexpr const char* kGadgetonGridClass = "PROPERTY";
inline constexpr int kGadgetonGridMaxRows = 1000;
