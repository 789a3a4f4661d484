#pragma once
// Undo of database changes.
//
// The database operations call the recorders below for every change they make; each
// recorder does nothing while recording is off and otherwise pushes one entry on the head
// of the current step. ":undo" reverses the current step (or the previous one when the
// current command recorded nothing) and logs the reversal as a new step, so a second
// ":undo" redoes.
#include <cstdint>
#include <string>

struct DesignObject;
struct TextRecord;
struct PropertyRecord;
struct PinRecord;

enum UndoKind : std::uint8_t {
    UNDO_CREATED = 1,
    UNDO_DELETED = 2,
    UNDO_CHANGED = 3,
    UNDO_TEXT_ADDED = 7,
    UNDO_TEXT_REMOVED = 8,
    UNDO_TEXT_CHANGED = 9,
    UNDO_START_CONNECTED = 10,
    UNDO_END_CONNECTED = 11,
    UNDO_START_DISCONNECTED = 12,
    UNDO_END_DISCONNECTED = 13,
    UNDO_PROPERTY_ADDED = 14,
    UNDO_PROPERTY_REMOVED = 15,
    UNDO_PROPERTY_CHANGED = 16,
    UNDO_DEACTIVATED = 17,
    UNDO_ACTIVATED = 18,
    UNDO_DEACTIVATED_SHORTED = 19,
    UNDO_ACTIVATED_SHORTED = 20,
};

struct UndoEntry {
    std::int32_t selected;  // snapshot entries: the object was selected when recorded
    std::uint8_t kind;
    void* list;           // the list head the object or record belongs to
    void* object;         // the live object or record
    void* saved;          // the deleted object, or a copy holding the old state
    DesignObject* extra;  // owner of a text or property record; target of a connection
    PinRecord* pin;       // the pin of a connection
    UndoEntry* next;
};

// Recording switch: on from start-up; loaders and bulk imports turn it off while they run.
void undo_set_recording(bool on);
bool undo_recording();

// Recorders. `list` is the head the object or record is linked into.
void undo_log_created(DesignObject* obj, DesignObject** list);
// An object that never entered the design is freed: the steps forget the changes made inside it
// (a text edited in its dialog before it is placed), which an undo would write into freed memory.
void undo_forget(const DesignObject* obj);
void undo_log_deleted(DesignObject* obj, DesignObject** list);
// Returns the entry, or the existing one when the step already holds a snapshot of obj.
UndoEntry* undo_log_snapshot(DesignObject* obj, DesignObject** list);
void undo_log_text_removed(TextRecord* text, TextRecord** list, DesignObject* owner);
// Before a label record changes: a copy of its old state is kept.
void undo_log_text_changed(TextRecord* text, DesignObject* owner);
// end: 1 start, 2 end. For a wire or bus target the pin is the junction record on it.
void undo_log_connected(DesignObject* wire, PinRecord* pin, DesignObject* target, int end);
void undo_log_disconnected(DesignObject* wire, PinRecord* pin, DesignObject* target, int end);
void undo_log_property_added(PropertyRecord* prop, PropertyRecord** list, DesignObject* owner);
void undo_log_property_removed(PropertyRecord* prop, PropertyRecord** list, DesignObject* owner);
// kind: UNDO_DEACTIVATED .. UNDO_ACTIVATED_SHORTED.
void undo_log_activation(DesignObject* inst, DesignObject** list, UndoKind kind);

// The pin-shorting property of an instance deactivated with shorted pins: "wire(" + first
// pin name + ")" with the other pin names joined by ",".
std::string pin_short_property_name(const DesignObject* inst);
std::string pin_short_property_value(const DesignObject* inst);

void undo_next_step();
void undo_free_all();
// The two steps of the current design, handed over when another design becomes current.
void undo_get_steps(UndoEntry** current, UndoEntry** previous);
void undo_set_steps(UndoEntry* current, UndoEntry* previous);
// The entries of the current and previous steps, newest first (tests).
const UndoEntry* undo_current_step();
const UndoEntry* undo_previous_step();

void cm_undo(const char* args);
// Takes back, newest first, the current step's entries recorded after stop (null: all of
// them), logging nothing: an edit that failed leaves no trace.
void undo_roll_back(const UndoEntry* stop);
