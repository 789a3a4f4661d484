#pragma once
// The Properties dialog of the window layer: a property grid of the widget library (item 104:
// Property, Value and Visible) with the attribute controls beside it. The dialog hands every
// event to a callback of the editor core, which fills and reads the grid and the controls
// through requests on the dialog's items; what a change does is the core's property editing.
#include <cstdint>
#include <string>

#include "plat/plat.h"

struct Canvas;

// The items of the dialog.
enum : std::uint16_t {
    PROP_ITEM_GRID = 104,
    PROP_ITEM_SIZE = 120,
    PROP_ITEM_VISIBLE = 121,
    PROP_ITEM_ORIENTATION = 122,
    PROP_ITEM_HORIZONTAL = 123,
    PROP_ITEM_VERTICAL = 124,
    PROP_ITEM_REQUIRED = 125,
    PROP_ITEM_DELETE = 130,
    PROP_ITEM_MOVE = 131,
    PROP_ITEM_INFO = 132,
    PROP_ITEM_CLOSE = 11,  // Cancel, the close box and Escape
    PROP_ITEM_OK = 14,     // also stores the grid's column widths
};
// The grid's columns and the sizes of their cells in a row record.
enum { PROP_NAME_SIZE = 60, PROP_VALUE_SIZE = 256, PROP_VISIBLE_SIZE = 8 };
constexpr int kPropRowSize = PROP_NAME_SIZE + PROP_VALUE_SIZE + PROP_VISIBLE_SIZE;

// What the dialog tells the core (with the item the message came from).
enum : std::uint16_t {
    PROP_EVENT_DESTROYED = 0,
    PROP_EVENT_CLICKED = 1,       // a button
    PROP_EVENT_LEFT = 8,          // an edit lost the focus
    PROP_EVENT_OPENED = 12,       // the controls are made; the grid is empty
    PROP_EVENT_SELECTED = 20,     // the grid's selection changed
    PROP_EVENT_CELL_EDITED = 42,  // a grid cell took a new text
    PROP_EVENT_CHOSEN = 52,       // a choice list's selection changed
};
struct PropEvent {
    plat::HWND dialog;  // the context of every request
    std::uint16_t code;
    std::uint16_t item;
};
using PropCallback = void (*)(PropEvent* event);

// What the core asks of an item: the operation, the item, an integer, a 16-bit value and a
// pointer, each operation using those it needs (io_dialog_item_request lists them).
struct PropRequest {
    std::uint16_t op;
    std::uint16_t item;
    int i = 0;
    std::uint16_t v = 0;
    void* p = nullptr;
};
enum : std::uint16_t {
    PROP_SET_TEXT = 5,     // p the text
    PROP_LINE_LENGTH = 6,  // of line i
    PROP_GET_LINE = 7,     // line i into p, whose first 16 bits v sets to its size
    PROP_ENABLE = 9,       // i nonzero enables; 1 when the item exists
    PROP_END = 15,         // the dialog ends with the item as its result
    PROP_APPEND_ROW = 16,  // p a row record
    PROP_DELETE_ROWS = 17,
    PROP_END_EDIT = 18,    // an open cell edit ends, its text kept
    PROP_INSERT_ROW = 37,  // before row i, p a row record
    PROP_SET_FONT = 38,    // i the font
    PROP_REDRAW = 39,
    PROP_BEGIN_EDIT = 40,    // p the address of a packed cell
    PROP_EDIT_CELL = 41,     // the packed cell of the open or last cell edit
    PROP_GET_ROW = 43,       // row i into the record p
    PROP_DELETE_ROW = 44,    // row i
    PROP_GET_ANCHOR = 45,    // the packed anchor cell of the selection
    PROP_GET_END = 46,       // the packed end cell
    PROP_SET_ANCHOR = 47,    // column i (0xFFFF: the whole row), row v
    PROP_SET_END = 48,       // the same
    PROP_SET_CELL = 49,      // column i, row v, text p
    PROP_COLUMN_STATE = 50,  // of column i
    PROP_LOCK_COLUMN = 51,   // column i locked when v is 1
    PROP_ADD_CHOICE = 53,    // p the text
    PROP_CHOICE = 54,        // the selected entry
    PROP_CHOOSE = 55,        // entry i
    PROP_FOCUS = 56,
    PROP_CHECKED = 62,
    PROP_CHECK = 63,  // i the state
};

// The dialog's end value (PROP_ITEM_OK, PROP_ITEM_CLOSE, PROP_ITEM_MOVE as the core ends it),
// or -1 when it could not be made. `element` names the symbol whose description, when the
// editor knows one, becomes the title.
enum { PROP_DIALOG_FAILED = -1 };
int io_properties_dialog(Canvas* canvas, PropCallback callback, const char* element = nullptr);
plat::LRESULT io_dialog_item_request(plat::HWND dialog, const PropRequest& request);

// The description of a symbol for the title, supplied by the editor above the layer.
using SymbolDescriptionFn = const char* (*)(const char* symbol);
void io_set_symbol_description(SymbolDescriptionFn fn);

// What the system simulator's engine says of a value typed for a parameter of an element (a
// symbol's primitive): its message with the range it takes, or empty when it takes the value,
// cannot tell yet, or is not installed. The engine library is bound by name, as the shell binds
// its plug-ins.
std::string io_parameter_refusal(const char* element, const char* parameter, const char* value);

// The choice words of each attribute list, after its empty first entry.
extern const char* const kPropVisibleChoices[3];      // Nothing, All, Value
extern const char* const kPropOrientationChoices[4];  // Normal, Up, Down, Over
extern const char* const kPropHorizontalChoices[3];   // Left, Center, Right
extern const char* const kPropVerticalChoices[5];     // Base, Bottom, Center, Cap, Top
