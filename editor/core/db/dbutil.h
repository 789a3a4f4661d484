#pragma once
// Routines the editing commands, the readers and writers and the display share: the text
// form of a property and its parsing, ordered property lists, the element classes derived
// from properties, default names with the design's unique counter, copying a set, and the
// reference point of a set of instances with its alignment to the snap grid.
#include "dbsch.h"

// "(prefix)name(qualifier):value", each bracketed or colon part only when present.
[[nodiscard]] char* property_format(const char* prefix, const char* name, const char* qualifier, const char* value);
// Each out text is a new block or null.
void property_parse(const char* text, char** prefix, char** name, char** qualifier, char** value);
[[nodiscard]] char* property_text(const PropertyRecord* p);

enum { PROP_CMP_PREFIX = 1, PROP_CMP_NAME = 2, PROP_CMP_QUALIFIER = 4, PROP_CMP_VALUE = 8, PROP_CMP_ORDER = 7 };
int property_compare(const PropertyRecord* a, const PropertyRecord* b, int flags);
PropertyRecord* property_find(int flags, const char* prefix, const char* name, const char* qualifier, const char* value,
                              PropertyRecord* list);
// Inserts in order; one equal under PROP_CMP_ORDER is replaced and handed back through
// replaced, or freed when replaced is null.
void property_insert(PropertyRecord* p, PropertyRecord** head, PropertyRecord** replaced);
void property_merge(PropertyRecord** head, PropertyRecord* list, PropertyRecord** keep);
int has_positive_size_property(const PropertyRecord* list);

// A property of the instance itself, else of its symbol's attributes (case kept).
const PropertyRecord* instance_property(const DesignObject* obj, const char* name);
int is_connector(const DesignObject* obj);
int is_modelled(const DesignObject* obj);
int is_frame(const DesignObject* obj);
int is_hier_connector(const DesignObject* obj);
const char* connector_name(const DesignObject* obj, int* primitive_flag);

int is_default_name(const char* name, const char* base);
[[nodiscard]] char* default_name(DesignObject* obj);
// The design's unique counter, moved on; past the largest int it starts again from 0 (names
// in use are skipped by the callers).
std::int32_t take_unique_id();
// A new text: the name with "[0-N]" when its bus width is 2 or more.
[[nodiscard]] char* name_add_range(const DesignObject* obj, const char* name);
void name_object(DesignObject* obj);
void copy_set(DesignObject* first, int ref_x, int ref_y, const PointNode* points, int count, int which, int redraw);

// Reference point of the first instance of a list (following the selection links).
int instance_reference_point(DesignObject* list, int* x, int* y);
void align_set_to_grid(DesignObject* set);

// The instance name a property value gives: cut at its first blank; null (after a message)
// when the rest holds "." or a double quote, which an instance name in the file cannot carry.
[[nodiscard]] char* instance_name_from_value(const char* value);
// Sets the first label of an instance (made at its first box corner when it has none), with an
// undo entry.
void set_instance_label(DesignObject* obj, const char* name);
