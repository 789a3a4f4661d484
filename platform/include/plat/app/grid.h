#pragma once
// The widget library's grid ("HGrid", and the property grid that the library registers under
// its own class name), painted by the layer: rows of text cells under headings, with the rows
// numbered in a fixed part at the left. Its window text at creation is the row layout: each
// cell's byte size, separated by commas, an "e" after the size of a cell the user may edit and
// optionally a heading and a colon before it ("511,511,16e", "Property:60e,Value:256e"). A row
// travels as one record of those cells side by side, each a text ended by a zero. Columns are
// hidden until they are given a width.
//
// A cell is named packed: its column in the low word (0xFFFF: the whole row) and its row in
// the high word; 0xFFFFFFFF names none. The selection runs from an anchor cell to an end cell.
// A click selects the row under it, Shift and a click or a drag extend the selection, and so do
// Up and Down (with Shift); a double click, F2 or a typed character opens an edit over a cell
// the layout lets the user edit, which Return or leaving it takes into the cell and Escape
// drops. A drag of a heading's right edge sizes its column.
//
// Columns show in a display order of their own (GRM_MOVECOLUMN, GRM_GETORDER, ...); a drag of a
// heading to another column's place moves it there. With GRS_SELECTCOLUMNS a click on a
// heading selects the whole column (row 0xFFFF in the packed cell) and Shift extends it over
// the columns between. Rows and the heading take the heights they are given; a heading's
// newlines start more lines. The columns right of the view scroll sideways (WS_HSCROLL, the
// Left and Right keys, the wheel with Shift).
//
// The parent hears WM_COMMAND with the grid's id: GRN_SELCHANGE after the user changed the
// selection, GRN_COLMOVED after the user moved a column, GRN_COLSIZED after the user sized a
// column, GRN_EDITED after an edit changed a cell, GRN_FULL when a row did not fit. The release
// of the right button sends the parent WM_CONTEXTMENU with the grid and the point on the screen.
// A mouse move and the release of the button also send the grid WM_SETCURSOR, which reaches the
// parent as from any child.
#include "plat/app/controls.h"

namespace plat {

inline constexpr const char* kGridClass = "HGrid";

enum : UINT {
    GRM_DELETEALL = 1326,      // every row
    GRM_REDRAW = 1329,         // shows the changed contents
    GRM_SETHEADHEIGHT = 1335,  // wParam the heading's height in pixels
    GRM_FIXEDWIDTH = 1336,     // the width of the fixed left part, in pixels
    GRM_BEGINBULK = 1337,      // before many changes (taken, nothing to do)
    GRM_DEFROWHEIGHT = 1338,   // the row height the grid starts with
    GRM_SETROWHEIGHT = 1339,   // wParam every row's height in pixels
    GRM_COLCOUNT = 1340,       // the number of columns
    GRM_ROWCOUNT = 1341,       // the number of rows
    GRM_GETSELECTION = 1348,   // the anchor cell, packed; also into *lParam when lParam is given
    GRM_SETANCHOR = 1349,      // lParam the packed cell (wParam 1: whole rows)
    GRM_GETEND = 1350,         // the end cell, as GRM_GETSELECTION
    GRM_SETEND = 1351,         // as GRM_SETANCHOR
    GRM_MOVECOLUMN = 1359,     // the column shown at position wParam moves to position lParam
    GRM_APPENDROW = 1360,      // lParam a row record; the answer is its index, -1 when full
    GRM_DELETEROW = 1361,      // wParam the row
    GRM_INSERTROW = 1362,      // before row wParam, lParam a row record; -1 when full
    GRM_GETORDER = 1371,       // lParam int[columns] := each column's display position
    GRM_SETORDER = 1372,       // lParam int[columns]: each column's display position
    GRM_ENDEDIT = 1375,        // an open edit ends, its text kept; 1 when one was open
    GRM_COLUMNAT = 1381,       // the column shown at display position wParam, -1 for none
    GRM_POSITIONOF = 1382,     // the display position of column wParam, -1 for none
    GRM_EDITCELL = 1384,       // the cell of the open edit, else of the last one ended, packed
    GRM_BEGINEDIT = 1385,      // lParam the address of a packed cell: opens an edit over it
    GRM_CELLAT = 1386,         // lParam a packed client point: the cell there, packed (kGridNoCell: none)
    GRM_GETROW = 1406,         // row wParam into the record at lParam; 0 for no such row
    GRM_GETHEADING = 1435,     // column wParam into lParam (kGridHeadingSize bytes); 0 when it has none
    GRM_SETHEADING = 1437,     // column wParam, lParam the text
    GRM_GETCOLWIDTH = 1438,    // column wParam
    GRM_SETCOLWIDTH = 1439,    // column wParam, lParam the width in pixels
    GRM_SETSELECTION = 1440,   // selects row wParam whole (-1: none)
    GRM_SETCELL = 1441,        // row LOWORD(wParam), cell HIWORD(wParam), lParam the text; 1 when set
    GRM_COLSTATE = 1442,       // the state bits of column wParam
    GRM_SETCOLSTATE = 1443,    // column wParam; lParam: the bits of its high word set to its low word
    GRM_ROWSIZE = 1444,        // the size of a row record in bytes
    GRM_SETBKCOLOR = 1445,     // lParam the colour of the cells' background (white at first)
    GRM_SETSOURCE = 1446,      // every row replaced by wParam rows of the source at lParam (below)
};
enum : WORD { GRN_SELCHANGE = 3, GRN_FULL = 13, GRN_COLMOVED = 21, GRN_COLSIZED = 23, GRN_EDITED = 24 };
enum : DWORD { GRS_SELECTCOLUMNS = 0x0100 };
inline constexpr int kGridHeadingSize = 256;
enum : int { GRCOL_HIDDEN = 1, GRCOL_LOCKED = 4 };  // a locked column's cells are not edited
inline constexpr int kGridEditId = 1;               // the cell edit while it is open, a child of the grid
inline constexpr DWORD kGridNoCell = 0xFFFFFFFF;

// Rows whose cells the owner writes when they are drawn or read (a grid of many rows opens at
// once): `cell` writes the text of the source's row and column into text (size bytes with its
// ending zero). The grid keeps a copy of the record; a cell set or edited later keeps its own text.
struct GridSource {
    void (*cell)(void* owner, int row, int column, char* text, int size);
    void* owner;
};

// Registers the grid under another class name, holding at most `maxRows` rows (0: no limit).
PLAT_API void RegisterGridClass(const char* className, int maxRows);

}  // namespace plat
