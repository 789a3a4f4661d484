#pragma once
// The widget library's grid ("HGrid"), painted by the layer: rows of text cells under a heading,
// with a fixed left part that numbers the rows. Its window text at creation is the row layout:
// the byte size of each cell, separated by commas, an "e" after the size of a cell the user may
// edit ("511,511,255,255,255,16e"). A row travels as one record of those cells side by side, each
// a text ended by a zero. Columns are hidden until they are given a width.
//
// A click selects the whole row under it; a double click on an editable cell opens an edit over
// it, which Return or leaving it takes into the cell and Escape drops. Up and Down move the row.
#include "plat/app/controls.h"

namespace plat {

inline constexpr const char* kGridClass = "HGrid";

enum : UINT {
    GRM_DELETEALL = 1326,     // every row
    GRM_REDRAW = 1329,        // shows the changed contents
    GRM_FIXEDWIDTH = 1336,    // the width of the fixed left part, in pixels
    GRM_ROWCOUNT = 1341,      // the number of rows
    GRM_GETSELECTION = 1348,  // high word the row (0xFFFF none), low word the cell (0xFFFF the whole row)
    GRM_APPENDROW = 1360,     // lParam a row record; the answer is its index
    GRM_DELETEROW = 1361,     // wParam the row
    GRM_INSERTROW = 1362,     // before row wParam, lParam a row record
    GRM_GETROW = 1406,        // row wParam into the record at lParam; 0 for no such row
    GRM_SETHEADING = 1437,    // column wParam, lParam the text
    GRM_SETCOLWIDTH = 1439,   // column wParam, lParam the width in pixels
    GRM_SETSELECTION = 1440,  // selects row wParam whole (-1: none)
    GRM_SETCELL = 1441,       // row LOWORD(wParam), cell HIWORD(wParam), lParam the text
    GRM_ROWSIZE = 1442,       // the size of a row record in bytes
};

}  // namespace plat
