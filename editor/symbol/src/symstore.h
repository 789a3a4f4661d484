#pragma once
// The symbol editor's item store: the drawing items of one symbol (ports, invisible ports,
// notes, polylines, arcs, rectangles, labels) with the symbol's attributes, comment and tool
// lines, the geometry the commands rely on (extents, area tests, picking, vertex snapping,
// turning, mirroring and moving, copies, default names), and the undo journal with :undo.
//
// The current symbol lives in the design state of the core (ed_design): items and their
// selection, attributes in `props`, comments, tools, the digitised points and the modified
// flag, so that the core's edit contexts switch it with each window.
#include <cstdint>
#include <string>
#include <vector>

#include "dbsch.h"

enum : std::int32_t { SYM_CHAIN_ITEMS = 0, SYM_CHAIN_SELECTION = 1, SYM_ONE_ITEM = 2 };

// Mirror bits of a transform: 1 negates y offsets (":xmirror"), 2 negates x offsets.
enum : int { MIRROR_Y_OFFSETS = 1, MIRROR_X_OFFSETS = 2 };

// One record of the undo journal.
enum SymbolUndoKind : std::uint8_t {
    SU_ITEM_ADDED = 1,
    SU_ITEM_REMOVED = 2,
    SU_ITEM_CHANGED = 3,
    SU_TEXT_ADDED = 7,
    SU_TEXT_REMOVED = 8,
    SU_TEXT_CHANGED = 9,
    SU_PROP_ADDED = 14,
    SU_PROP_REMOVED = 15,
};
struct SymbolUndoEntry {
    std::int32_t word;  // kept for the recorder's caller
    std::uint8_t kind;
    void* list;         // the head of the list the object belongs to
    void* object;       // the item, text or property in the store
    void* saved;        // the item or text copy that holds the earlier state
    SymbolItem* owner;  // the item a text belongs to
    SymbolUndoEntry* next;
};

// The store's lists.
inline SymbolItem*& sym_items() { return ed_design.items; }
inline SymbolItem*& sym_selection() { return ed_design.item_selection; }
inline PropertyRecord*& sym_attributes() { return ed_design.props; }

struct SymBox {
    int x1, y1, x2, y2;
};
// Bounding box of one item (SYM_ONE_ITEM), the items list or the selection chain; 0, 0, 0, 0
// for none.
SymBox zozuv_extents(const SymbolItem* first, int mode);
int zozuv_in_area(const SymbolItem* item, int x1, int y1, int x2, int y2);
int zozuv_touches_area(const SymbolItem* item, int x1, int y1, int x2, int y2);
SymbolItem* zozuv_pick(int x, int y, SymbolItem* items);

// A place of an item within reach of a point: kind 2 a point of its point list (node), 1 the
// anchor of one of its texts, 3 its port location.
struct SymVertex {
    int kind = 0;
    PointNode* node = nullptr;
    int x = 0, y = 0;
    SymbolItem* item = nullptr;
};
bool zozuv_nearest_vertex(int x, int y, SymbolItem* items, SymVertex* hit);
// The point a click stands for; it becomes the last entered point and the point count grows
// by one (callers that keep no point lower it again).
void zozuv_snap_to_object(int x, int y, int* ox, int* oy, int grid, int align, int vertices);

void zozuv_transform(SymbolItem* item, int mirror, int turns, int dx, int dy, int ox, int oy, int keep_texts);
// A transformed copy at the head of the list, journalled when asked.
SymbolItem* zozuv_copy_item(const SymbolItem* item, int mirror, int turns, int dx, int dy, int ox, int oy, int journal,
                            SymbolItem** list);
// A full copy outside every list.
SymbolItem* zozuv_duplicate_item(const SymbolItem* item);
void zozuv_place_copies(SymbolItem* chain, int ox, int oy, const PointNode* points, int count, int selector,
                        int redraw_first);
[[nodiscard]] char* zozuv_default_name(const SymbolItem* item);

// Adding and removing, journalled.
SymbolItem* zozuv_add_item(int kind, int a1, int a2, int a3, PointNode* points, PinRecord* pin, TextRecord* texts);
void zozuv_unlink_item(SymbolItem* item, SymbolItem** list);
void zozuv_set_text(TextRecord* text, int x, int y, int size, int orientation, int justification, const char* string,
                    SymbolItem* owner, int journal);
void zozuv_unlink_text(TextRecord* text, TextRecord** list, SymbolItem* owner);
void zozuv_unlink_prop(PropertyRecord* prop, PropertyRecord** list);
PinRecord* zozuv_new_port_record(int x, int y, TextRecord* names, int function, int reserved, PropertyRecord* props);
void zozuv_free_pin(SymbolItem* item);
void zozuv_free_item(SymbolItem* item);
void zozuv_db_clear();

// The selection chain.
bool zozuv_is_selected(const SymbolItem* item);
void zozuv_select(SymbolItem* item);
void zozuv_deselect(SymbolItem* item);
void zozuv_select_clear();
int zozuv_selection_count();

// Port names: of a chain (the items list by design links), and of a symbol file on disk
// (false when it cannot be read, after its message).
std::vector<std::string> zozuv_store_port_names(const SymbolItem* items);
bool zozuv_file_port_names(const char* file, std::vector<std::string>* names);
bool zozuv_ports_differ(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The undo journal. Every recorder does nothing while undo recording (the core's) is off.
void zozuv_undo_add_item(SymbolItem* item, SymbolItem** list);
void zozuv_undo_item_removed(SymbolItem* item, SymbolItem** list);
void zozuv_undo_keep_item(SymbolItem* item, SymbolItem** list, int word);
void zozuv_undo_text_removed(TextRecord* text, SymbolItem* owner, TextRecord** list);
void zozuv_undo_keep_text(TextRecord* text, SymbolItem* owner);
void zozuv_undo_prop_added(PropertyRecord* prop, PropertyRecord** list);
void zozuv_undo_prop_removed(PropertyRecord* prop, PropertyRecord** list);
void zozuv_undo_commit();
// Forgets both steps, freeing what they keep.
void zozuv_undo_forget();
void zozuv_cmd_undo(const char* args);

// Kinds of the point list of an arc: its first point is the centre, which bounds nothing.
inline const PointNode* outline_points(const SymbolItem* item) {
    const PointNode* p = item->points;
    return item->kind == ITEM_ARC && p ? p->next : p;
}
