#pragma once
// The net model of the schematic editor: a net is the set of wires joined through their ends,
// all bearing one name; bus names encode widths; wires are made from entered points, their
// ends attach to pins, wires and buses, and moved objects are reconnected.
#include "dbsch.h"

// 0 for an undefined or malformed name; a plain name is one wide.
int bus_width(const char* name);
// A fresh default wire name ("n#12", or "n#12[0-3]" for width 4); a new block.
[[nodiscard]] char* net_default_name(int width);
// 0 free, 1 a wire's name, 2 the connector name of a connector (neither ignored object).
int name_in_use(const char* name, DesignObject* ignore1, DesignObject* ignore2);
// Whether b is reachable from a through junctions, starts and ends (a == b counts).
int wires_connected(DesignObject* a, DesignObject* b);

// Direction of a touched segment or pin: 1 or 2; 3 when nothing was touched.
enum { DIR_NONE = 3 };
// Makes a wire through the points between the two end objects (either may be none), shaped,
// named and attached; null when it failed (nothing added). The points stay the caller's.
DesignObject* make_wire(const PointNode* points, DesignObject* start_obj, int start_x, int start_y, int start_dir,
                        DesignObject* end_obj, int end_x, int end_y, int end_dir, const char* name);
// Attaches the free ends of other wires that lie on `wire`; 1 on a width conflict (then the
// wire is deleted when `destroy` is set).
int join_free_ends(DesignObject* wire, DesignObject* start_obj, DesignObject* end_obj, int destroy);
// Attaches what lies at the pins or ends of a moved object; 0 when it stopped on an error.
int reconnect(DesignObject* obj);

// The route the points of a new wire take (corners added, then simplified); a new list.
PointNode* shape_route(const PointNode* points, DesignObject* start_obj, int start_dir, DesignObject* end_obj,
                       int end_dir);

// Fills the database's net hooks with the operations above.
void nets_install();
