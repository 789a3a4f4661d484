#pragma once
// The Properties dialog of the window layer: a grid of one object's properties (Property,
// Value, Visible, and an empty entry row at the end) with the attribute controls beside it.
// The dialog shows what the editor core answers and hands every change to it; the core's
// property editing decides what each change does.
#include <string>

struct Canvas;

// Which attribute a choice list sets, with the choices it offers after its empty entry.
enum PropAttr { PROP_ATTR_VISIBLE = 0, PROP_ATTR_ORIENTATION = 1, PROP_ATTR_HORIZONTAL = 2, PROP_ATTR_VERTICAL = 3 };

class PropertyGrid {
public:
    virtual ~PropertyGrid() = default;
    virtual std::string title() = 0;
    virtual bool view_only() = 0;
    // The grid's rows, the entry row not counted.
    virtual int rows() = 0;
    virtual std::string name(int row) = 0;
    virtual std::string value(int row) = 0;
    virtual std::string visible(int row) = 0;
    // Marks the property of the row alone (-1: none, the entry row).
    virtual void select(int row) = 0;
    // The choice the marked properties agree on (1 on), or 0 when they differ or none is marked.
    virtual int attribute(int which) = 0;
    virtual void set_attribute(int which, int choice) = 0;
    // The size the marked properties agree on, or empty.
    virtual std::string size_text() = 0;
    // False when the text is no valid size (the box that says so has been shown).
    virtual bool set_size(const std::string& text) = 0;
    virtual bool required() = 0;
    virtual void set_required(bool on) = 0;
    // A row's new name and value; row -1 adds the entry row's.
    virtual void edit(int row, const std::string& name, const std::string& value) = 0;
    virtual void remove_marked() = 0;
    // Whether the marked properties can be dragged (the dialog then ends to let them move).
    virtual bool can_move() = 0;
    virtual bool has_info() = 0;
    virtual void info() = 0;
};

enum { PROP_DIALOG_FAILED = -1, PROP_DIALOG_CANCEL = 0, PROP_DIALOG_OK = 1, PROP_DIALOG_MOVE = 2 };
int io_properties_dialog(Canvas* canvas, PropertyGrid* grid);

// The choice words of each attribute list, after the empty first entry.
extern const char* const kPropVisibleChoices[3];      // Nothing, All, Value
extern const char* const kPropOrientationChoices[4];  // Normal, Up, Down, Over
extern const char* const kPropHorizontalChoices[3];   // Left, Center, Right
extern const char* const kPropVerticalChoices[5];     // Base, Bottom, Center, Cap, Top
