#pragma once
// The design database of the schematic editor: one DesignObject per wire, instance, note,
// box, text and bus, with point, text, property and pin records hanging from it, and one
// CellDefinition per symbol, loaded once and shared by its instances.
//
// Change points: every operation that changes the design through this module calls the
// undo recorders of undodb.h (created, deleted, snapshot, label changed, connected,
// disconnected, property added or removed) before or as it makes the change.
#include <cstdint>

#include "edmem.h"

// The coordinates a design holds: a file's coordinates beyond them are refused, and so is
// anything placed beyond them, so that the arithmetic of arcs, notes and transforms on them
// (centre plus radius, text line offsets, rotations) stays inside an int.
constexpr int DB_COORD_LIMIT = 1 << 28;

enum ObjectType : std::int32_t {
    OBJ_WIRE = 1,
    OBJ_INSTANCE = 4,
    OBJ_NOTE = 5,
    OBJ_BOX = 6,
    OBJ_TEXT = 7,
    OBJ_BUS = 8,
};

struct PointNode {
    std::int32_t x, y;
    PointNode* next;
};

// Records take no padding: a design holds millions of them.
struct TextRecord {
    char* text;
    std::int32_t x, y;
    std::int32_t size;  // percent of the default height; 0 or below is not drawn
    std::int16_t orientation;
    std::int16_t justification;  // vertical * 3 + horizontal
    TextRecord* next;
};

enum : std::int32_t {
    PROP_VIS_MASK = 3,  // 0 nothing, 1 name and value, 2 value only
    PROP_MARKED = 0x10,
    PROP_INHERITED = 0x20,
};

struct PropertyRecord {
    char* prefix;
    char* name;
    char* qualifier;
    char* value;
    std::int32_t x, y;
    std::int32_t size;  // negative: protected
    std::int32_t orientation, justification, flags, order;
    PropertyRecord* next;
};

struct DesignObject;

struct PinRecord {
    std::int32_t x, y;
    std::int32_t kind;  // 0 undefined, 1 input, 2 output, 3 bidirectional; 0 on junctions
    std::int32_t tag;
    NuRef<TextRecord> names;   // the first is the pin's name
    NuRef<DesignObject> wire;  // the wire whose end is attached here
    PropertyRecord* props;
    PinRecord* next;
};

struct CellDefinition;

struct DesignObject {
    std::int16_t type;
    std::int16_t rotation;  // instances: 0..7, bit 2 a left-right mirror applied before the turns
    std::int16_t label_orientation;
    std::int32_t label_size;
    std::int32_t state;   // instances: 0 active, 1 deactivated, 2 deactivated with shorted pins
    std::int32_t cx, cy;  // prototype's box centre in the symbol file's coordinates
    NuRef<CellDefinition> cell;
    NuRef<PinRecord> pins;  // instance pins, or junction records on a wire or bus
    NuRef<DesignObject> start_obj;
    NuRef<DesignObject> end_obj;
    NuRef<PinRecord> start_pin;
    NuRef<PinRecord> end_pin;
    TextRecord* labels;
    PointNode* points;
    PropertyRecord* props;
    DesignObject** sel_owner;  // the selection head it belongs to
    DesignObject* next;
    DesignObject* sel_next;
};

enum ItemKind : std::int32_t {
    ITEM_PORT = 2,
    ITEM_NOTE = 5,
    ITEM_VCHAIN = 7,
    ITEM_CCHAIN = 8,
    ITEM_ARC = 9,
    ITEM_RECT = 10,
    ITEM_LABEL = 11,
    ITEM_IPORT = 12,
};

struct SymbolItem {
    std::int32_t kind;
    std::int32_t number1;      // line style, or text size for port, label and note
    std::int32_t orientation;  // arcs: the extent in degrees
    std::int32_t number2;      // label justification; arc start angle; note 3
    char* word;
    TextRecord* texts;
    PointNode* points;
    PinRecord* pin;
    SymbolItem* next;
    SymbolItem* sel_next;  // the symbol editor's selection chain
};

struct SymbolUndoEntry;

enum DisplayKind : std::int32_t { DL_ARC = 0, DL_LINE = 1, DL_POLYLINE = 2, DL_RECT = 3 };

struct DisplayElement {
    std::int32_t kind;
    std::int32_t style;
    DisplayElement* next;
    std::int32_t x1, y1, x2, y2;  // arc: the square around its circle
    std::int32_t start, extent;   // arcs, in degrees
    std::int32_t count;           // polylines
    std::int16_t* xy;             // polylines: count x, y pairs
};

struct CellDefinition {
    char* name;
    char* path;
    DisplayElement* dlist;
    TextRecord* labels;
    DesignObject* proto;
    std::uint8_t written;  // a user block whose symbol file is due at the next write
    std::uint8_t has_attributes;
    CellDefinition* next;
};

// Module state of one open design; swapped as a whole when another window becomes current.
struct DesignState {
    std::int32_t modified;
    DesignObject* selection;
    DesignObject* objects;
    TextRecord* comments;
    TextRecord* tools;
    PropertyRecord* props;
    PointNode* digitised;
    std::int32_t ndigitised;
    CellDefinition* cells;
    void* canvas;
    // The previous digitised point of the snapping.
    std::int32_t prev_x, prev_y;
    // The symbol editor's store beside the design: its items (newest first), their selection
    // and the two steps of its undo journal, switched with the rest of the design.
    SymbolItem* items;
    SymbolItem* item_selection;
    SymbolUndoEntry* journal_current;
    SymbolUndoEntry* journal_previous;
};
extern DesignState ed_design;

// Operations of the net model that the database calls but does not own. Empty slots: no
// reconnection, every name one wide, and names in use looked up among wires and connectors.
struct DbNetHooks {
    int (*reconnect)(DesignObject* obj) = nullptr;
    int (*bus_width)(const char* name) = nullptr;
    int (*name_in_use)(const char* name, DesignObject* ignore1, DesignObject* ignore2) = nullptr;
};
DbNetHooks& db_net_hooks();
int db_reconnect(DesignObject* obj);
int db_bus_width(const char* name);
int db_name_in_use(const char* name, DesignObject* ignore1, DesignObject* ignore2);

// Creation and linking.
DesignObject* db_new_object(int type, int rotation, PointNode* points, int label_size, int label_orientation,
                            TextRecord* labels, CellDefinition* cell, PinRecord* pins);
DesignObject* db_add_object(int type, int rotation, PointNode* points, int label_size, int label_orientation,
                            TextRecord* labels, CellDefinition* cell, PinRecord* pins, DesignObject** head);
void db_push(DesignObject* obj, DesignObject** head);
void db_append_list(DesignObject** head, DesignObject* list);
PointNode* point_new(int x, int y);
// The four corners of a box as notes and frames keep them: (x1, y1), (x2, y2), (x1, y2), (x2, y1).
PointNode* corner_points(int x1, int y1, int x2, int y2);
PointNode* point_append(int x, int y, PointNode** head);
TextRecord* text_append(int x, int y, int size, int orientation, int justification, const char* text,
                        TextRecord** head);
PropertyRecord* property_append(int x, int y, int size, int orientation, int justification, int flags, char* prefix,
                                char* name, char* qualifier, char* value, int copy, PropertyRecord** head);
PinRecord* db_new_pin(int x, int y, TextRecord* names, int kind, int tag, PropertyRecord* props);
void pin_append(PinRecord* pin, NuRef<PinRecord>* head);
SymbolItem* db_new_item(int kind, int number1, int orientation, int number2, PointNode* points, PinRecord* pin,
                        TextRecord* texts);
SymbolItem* db_push_item(int kind, int number1, int orientation, int number2, PointNode* points, PinRecord* pin,
                         TextRecord* texts, SymbolItem** head);
void copy_point_list(const PointNode* src, PointNode** dst);
// Appends to an arc's points (its centre first) the extreme points, centre plus or minus the
// radius, of the quadrants the arc passes from its start angle through its extent (degrees).
void arc_quadrant_points(PointNode* points, double start, int extent, int radius);
void copy_text_list(const TextRecord* src, TextRecord** dst);
void copy_property_list(const PropertyRecord* src, PropertyRecord** dst);
PropertyRecord* copy_property(const PropertyRecord* p);
// Positions, names, kind and tag of every record; nothing attached.
void copy_pin_list(const PinRecord* src, NuRef<PinRecord>* dst);
void db_set_text(TextRecord* t, int x, int y, int size, int orientation, int justification, const char* text,
                 DesignObject* owner, int record);
void db_unlink_sub(PropertyRecord* prop, PropertyRecord** head, DesignObject* owner);
void undo_unlink_text(TextRecord* text, TextRecord** head, DesignObject* owner);

// Freeing.
void free_point_list(PointNode* p);
void free_text_list(TextRecord* t);
void free_property(PropertyRecord* p);
void free_property_list(PropertyRecord* p);
void free_pin_list(PinRecord* p);
void free_item_list(SymbolItem* items);
void dlist_free_elements(DisplayElement* d);
// The object and everything it owns; it must be unlinked.
void db_free_object(DesignObject* obj);
void db_free_object_list(DesignObject* list);
void cell_free(CellDefinition* cell);
void db_free_design();

// Selection.
int select_add(DesignObject* obj, DesignObject** head);
int select_remove(DesignObject* obj, DesignObject** head);
int is_selected_in(const DesignObject* obj, DesignObject* const* head);
void select_clear_list(DesignObject* first);
void select_clear();

// Small accessors.
int point_count(const PointNode* p);
const PointNode* last_point(const PointNode* p);
const char* object_label_text(const DesignObject* obj);
inline bool is_wire_or_bus(const DesignObject* o) { return o && (o->type == OBJ_WIRE || o->type == OBJ_BUS); }

// Queries.
CellDefinition* cell_find(const char* name);
DesignObject* find_port_prefix(const char* text, DesignObject* list);
DesignObject* find_port_name(const char* text, DesignObject* list);
int db_instance_name_state(const char* name, DesignObject* list);

struct DbBox {
    int x1, y1, x2, y2;
};
// Text box of a text, and its pen origin, relative to nothing: absolute coordinates. 0 when
// done, 1 when the computation overflows.
int text_extents(const char* text, int x, int y, int size, int orientation, int justification, DbBox* box, int* pen_dx,
                 int* pen_dy);
// which: 0 the design links, 1 the selection links. Returns 0 for an empty list.
int db_list_extents(DesignObject* first, int which, DbBox* box, int* anchor_dx, int* anchor_dy);
void db_list_bounds(DesignObject* first, int which, DbBox* box);
int db_within_window(const DesignObject* obj, int x1, int y1, int x2, int y2);
int object_in_area(const DesignObject* obj, int x1, int y1, int x2, int y2);
int wire_is_degenerate(const DesignObject* obj);

// Picking.
struct NearestOnWire {
    int x, y;
    long long d2;
    int dir;  // 1 vertical segment, 2 horizontal, 0 oblique
};
NearestOnWire wire_nearest_point(int px, int py, const DesignObject* wire);
// The vertex nearest to P; *index from 1.
const PointNode* wire_nearest_vertex(const DesignObject* wire, int px, int py, int* index);
DesignObject* wire_find_nearest(int px, int py, DesignObject* list);
struct PickResult {
    DesignObject* obj = nullptr;
    PinRecord* pin = nullptr;
    int x = 0, y = 0;
    int dir = 0;
    int end = 0;  // 1 start, 2 end of a wire with a free end near the point
};
PickResult db_find_nearest(int px, int py, DesignObject* list);
PickResult db_find_pin_near(int px, int py, const DesignObject* excluded, const char* name, DesignObject* list);
PickResult db_find_connect_target(int px, int py, const DesignObject* obj, long long best, DesignObject* list);

// Changing.
DesignObject* db_copy_object(const DesignObject* obj, int mirror, int turns, int dx, int dy, int pivot_x, int pivot_y,
                             int in_group, int copy_props, DesignObject** dest);
void db_transform(DesignObject* obj, int mirror, int turns, int dx, int dy, int pivot_x, int pivot_y, int skip_texts);
void db_transform_object(DesignObject* obj, int mirror, int turns, int dx, int dy, int pivot_x, int pivot_y,
                         int skip_texts, DesignObject** head);
void rotate_offset(int x, int y, int rotation, int cx, int cy, int* ox, int* oy);
void text_justify(int rotation, int orientation, int justification, int* out_orientation, int* out_justification);
// Unlinks and disconnects. With undo recording off nothing keeps the object, so it is freed.
void db_delete_object(DesignObject* obj, DesignObject** head, int keep_selected);
void db_connect(DesignObject* wire, PinRecord* pin, DesignObject* target, int end);
void db_disconnect(DesignObject* target, DesignObject* wire, int end);
DesignObject* wire_join(DesignObject* a, DesignObject* b, DesignObject* w);
void wire_simplify_points(PointNode** head, const DesignObject* start_obj, const DesignObject* end_obj);
int wire_follow_start(int x, int y, DesignObject* wire, int redraw, int* out_x, int* out_y);
int wire_follow_end(int x, int y, DesignObject* wire, int redraw, int* out_x, int* out_y);
void wire_follow_attachments(DesignObject* obj, int redraw, int follow_own_ends);
void wire_replace_label(DesignObject* wire);
void net_rename(DesignObject* first, const char* name);

// Cell definitions.
extern const char* const DB_DONE;              // "done"
extern const char* const READ_UNABLE_TO_LOAD;  // "\nUnable to load schematic '%s'"
// The definition of a symbol, read through the symbol reader when it is not yet known: DB_DONE
// or READ_UNABLE_TO_LOAD.
[[nodiscard]] const char* cell_load(const char* name, DesignObject** proto, int flags);
// Reads a symbol file as the file reader does, telling the user of a file it cannot read; the
// file reader installs it, so that the database reads no file itself. DB_DONE or a failure.
using SymbolReader = const char* (*)(const char* name, char** full, SymbolItem** items, PropertyRecord** attrs,
                                     int bbox[4], int* has_attributes, int flags);
void db_set_symbol_reader(SymbolReader reader);
// Builds a definition from the items of a symbol read; takes the items' records over.
CellDefinition* cell_from_symbol(const char* name, const char* path, SymbolItem* items, PropertyRecord* attrs,
                                 const int bbox[4], int has_attributes);
CellDefinition* cell_new(const char* name, const char* path, DisplayElement* dlist, TextRecord* labels,
                         PointNode* corners, PinRecord* pins, PropertyRecord* attrs, int cx, int cy,
                         int has_attributes);
int hier_port_instances(const char* symbol, DesignObject** dest);

// Snapping.
int snap_point(int x, int y, int* ox, int* oy, int grid, int mode, int has_previous, int px, int py);
int snap_to_object(int x, int y, int* ox, int* oy, int grid, int mode, int seek);
int ortho_snap(int px, int py, int* nx, int* ny, int mode);
