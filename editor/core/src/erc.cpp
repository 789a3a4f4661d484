/*
 * Checks the pins of the design's instances and records each finding as a marker property, a line
 * of report text and, for most kinds, a selection. cm_qcheck opens the error file, then takes the
 * instances one by one: old markers come off, check_instance runs the pin tests, and report
 * records what they find. A Check object carries the text, the count and the changed flag through
 * all of this. Connections are judged by node name, meaning the first label of the wire on a pin,
 * and the text is written once the loop has ended.
 */
#include "erc.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>

#include "cmedit.h"
#include "cmview.h"
#include "dbutil.h"
#include "display.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "nets.h"
#include "plat/paths.h"
#include "plat/savefile.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace {

// The values index kFindings, so both must keep the same order. report also relies on it: the
// kinds from MULTIPLE_OUTPUTS on name the node in their line, except UNUSED_GATE.
enum Finding {
    FLOATING_INPUT,
    UNCONNECTED_OUTPUT,
    UNCONNECTED_BIDIR,
    UNCONNECTED_UNDEF,
    OUTPUT_TO_INPUT,
    MULTIPLE_OUTPUTS,
    OUTPUT_TO_GLOBAL,
    OUTPUT_TO_GND,
    OUTPUT_TO_VCC,
    TOO_NARROW,
    CONNECTOR_WIDTH,
    PORT_WIDTH,
    UNUSED_GATE,
};

// The number and order of "%s" in line must match the arguments report passes for that kind. A
// null marker means that report builds the marker's value from the node name.
struct FindingRow {
    const char* line;  // instance (or connector), port, node, symbol file
    const char* marker;
    bool counted, selects;
};

// One row a finding: the error-file line, the marker's value, whether it counts and selects.
const FindingRow kFindings[] = {
    {"Floating Input, instance: %s, port: %s\n\t%s\n", "floating_input", true, true},
    {"Unconnected Output, instance: %s, port: %s\n\t%s\n", "unconnected_output", true, true},
    {"Unconnected Bidirectional Port, instance: %s, port: %s\n\t%s\n", "unconnected_bidir_port", true, true},
    {"Unconnected Undefined Port, instance: %s, port: %s\n\t%s\n", "unconnected_undef_port", true, true},
    {"Output connected to input, instance: %s, port: %s\n\t%s\n", "output_connected_to_input", false, true},
    {"Multiple outputs connected, instance: %s, port: %s, node: %s\n\t%s\n", nullptr, true, true},
    {"Output connected to global connector, instance: %s, port: %s, node: %s\n\t%s\n",
     "output_connected_to_global_conn", true, true},
    {"Output connected to GND, instance: %s, port: %s, node: %s\n\t%s\n", "output_connected_to_GND", true, true},
    {"Output connected to Vcc, instance: %s, port: %s, node: %s\n\t%s\n", "output_connected_to_Vcc", true, true},
    {"Alias or connector is not wide enough to handle wire, instance: %s, port: %s, node: %s\n\t%s\n",
     "Alias/conn_too_narrow_for_wire", true, true},
    {"Connector width does not match wire width, connector: %s, node: %s\n\t%s\n", "connector/wire_width_mismatch",
     true, true},
    {"Portwidth does not match wire width, instance: %s, port: %s, node: %s\n\t%s\n", "port/wire_width_mismatch", true,
     true},
    {"Unused gate, instance: %s\n\t%s\n", "Unused_gate", false, false},
};

struct Check {
    std::string report;
    int count = 0;
    bool changed = false;  // markers added or taken off
};

const char* text_of(const char* s) { return s ? s : ""; }
const char* name_of(const PinRecord* p) { return p && p->names ? p->names->text : nullptr; }
const char* node_of(const PinRecord* p) {
    const DesignObject* w = p ? p->wire : nullptr;
    return w && w->labels ? w->labels->text : nullptr;
}
// Two missing names do not count as equal, so pins without a node never match each other.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
bool connector(const DesignObject* o) { return connector_name(o, nullptr) != nullptr; }
bool starts_ci(const char* s, const char* prefix) { return s && string_ncmpi(s, prefix, std::strlen(prefix)) == 0; }

// The marker on the instance, its error-file line, and the count and selection.
void report(Check& ck, DesignObject* inst, const PinRecord* pin, Finding f, const char* node,
            DesignObject* wire = nullptr) {
    // Needs an instance with a label, which cm_qcheck makes sure of. The pin may be null only for
    // UNUSED_GATE, whose line and marker do not use it.
    const FindingRow& row = kFindings[f];
    const char* inst_name = inst->labels->text;
    const char* port = name_of(pin);
    const char* file = text_of(inst->cell ? inst->cell->path : nullptr);
    if (f == UNUSED_GATE)
        text_appendf(ck.report, row.line, inst_name, file);
    else if (f == CONNECTOR_WIDTH)
        text_appendf(ck.report, row.line, inst_name, text_of(node), file);
    else if (f >= MULTIPLE_OUTPUTS)
        text_appendf(ck.report, row.line, inst_name, port, text_of(node), file);
    else
        text_appendf(ck.report, row.line, inst_name, port, file);
    // Only MULTIPLE_OUTPUTS has no fixed marker: on node "n1" it becomes "outputs_conn,node_n1".
    std::string marker = row.marker ? row.marker : std::string("outputs_conn,node_") + text_of(node);
    const char* qualifier = f == UNUSED_GATE ? nullptr : f == CONNECTOR_WIDTH ? inst_name : port;
    // A marker sits at the pin, or for an unused gate at the instance's first point, or at 0, 0 if
    // it has no points.
    const PointNode* at = inst->points;
    const int x = pin && f != UNUSED_GATE ? pin->x : at ? at->x : 0;
    const int y = pin && f != UNUSED_GATE ? pin->y : at ? at->y : 0;
    PropertyRecord* p =
        property_append(x, y, ed_vars.textsize, ed_vars.orientation, ed_vars.justification, 1, const_cast<char*>("ERC"),
                        const_cast<char*>("warn"), const_cast<char*>(qualifier), marker.data(), 1, &inst->props);
    // Logged for undo, so a check can be taken back like an edit.
    undo_log_property_added(p, &inst->props, inst);
    ck.changed = true;
    // Counting and selecting are separate: an output tied to an input is selected but not counted,
    // and an unused gate is neither.
    if (row.counted) ++ck.count;
    if (!row.selects) return;
    select_add(inst, &ed_design.selection);
    if (wire) select_add(wire, &ed_design.selection);
}

// Whether another pin, or a junction of a bus, is attached to a wire of the node's name.
bool node_reaches_more(const PinRecord* self, const char* node) {
    for (const DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o->type != OBJ_INSTANCE && o->type != OBJ_BUS) continue;
        // The pin itself is left out by address, so another pin of the same instance on the same
        // node is enough to count as connected.
        for (const PinRecord* p = o->pins; p; p = p->next)
            if (p != self && same(node_of(p), node)) return true;
    }
    return false;
}

void remove_markers(Check& ck, DesignObject* inst) {
    for (PropertyRecord* p = inst->props; p;) {
        // The successor is read first because the record may be gone after the unlink. "ERC" is
        // the text that report gives its markers, so other properties stay.
        PropertyRecord* next = p->next;
        if (p->prefix && std::strcmp(p->prefix, "ERC") == 0) {
            db_unlink_sub(p, &inst->props, inst);
            ck.changed = true;
        }
        p = next;
    }
}

// True when one wire joins an input and an output of the same instance. Kind 1 is an input and
// kind 2 an output, as the table in check_instance shows.
bool output_to_input(const DesignObject* inst, const PinRecord* pin) {
    const DesignObject* w = pin->wire;
    if (!w || w->start_obj != inst || w->end_obj != inst || !w->start_pin || !w->end_pin) return false;
    const int a = w->start_pin->kind, b = w->end_pin->kind;
    return (a == 1 && b == 2) || (a == 2 && b == 1);
}

// Looks through the other instances for anything that meets this output on its node. Ordinary
// instances lead to one finding at most, while each matching global connector gives its own.
void check_outputs(Check& ck, DesignObject* inst, const PinRecord* pin, const char* node) {
    bool multiple = false;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        if (o == inst || o->type != OBJ_INSTANCE) continue;
        if (!connector(o)) {
            // Once another output is found, further ordinary instances are skipped but the loop
            // goes on, since connectors still have to be looked at.
            if (multiple) continue;
            for (const PinRecord* p = o->pins; p; p = p->next)
                if (p->kind == 2 && same(node_of(p), node)) multiple = true;
            if (multiple) report(ck, inst, pin, MULTIPLE_OUTPUTS, node, pin->wire);
            continue;
        }
        // A connector is judged by its first pin only.
        if (!o->pins || !same(node_of(o->pins), node)) continue;
        const PropertyRecord* type = instance_property(o, "connectortype");
        const char* t = type ? type->value : nullptr;
        // The type is compared by its start, ignoring case, so "Global_in" passes as global. The
        // names Vcc and GND below must match in case, and any other name is reported as a plain
        // global connector.
        if (!(starts_ci(t, "global") || starts_ci(t, "logic0") || starts_ci(t, "logic1"))) continue;
        const char* name = o->labels ? o->labels->text : nullptr;
        report(ck, inst, pin,
               same(name, "Vcc")   ? OUTPUT_TO_VCC
               : same(name, "GND") ? OUTPUT_TO_GND
                                   : OUTPUT_TO_GLOBAL,
               node);
    }
}

void check_widths(Check& ck, DesignObject* inst, const PinRecord* pin, const char* node) {
    const int node_width = bus_width(node);
    // For a modelled instance only a node wider than the port matters, and only if it has the
    // "connect" property: a node 8 wide on a port 4 wide is reported, 4 on 8 is not. Elsewhere any
    // difference counts.
    if (is_modelled(inst)) {
        if (instance_property(inst, "connect") && node_width > bus_width(name_of(pin)))
            report(ck, inst, pin, TOO_NARROW, node);
        return;
    }
    const bool conn = connector(inst);
    // A connector's width comes from its own name, not from its pin's name.
    if (bus_width(conn ? inst->labels->text : name_of(pin)) != node_width)
        report(ck, inst, pin, conn ? CONNECTOR_WIDTH : PORT_WIDTH, node);
}

// False when the check has to stop (a pin without a name).
bool check_instance(Check& ck, DesignObject* inst) {
    bool any_connected = false;
    for (PinRecord* pin = inst->pins; pin; pin = pin->next) {
        if (!name_of(pin)) {
            message_out("NULL port name");
            return false;
        }
        const char* node = node_of(pin);
        // A pin with no named node, or alone on its node, gets the unconnected finding for its
        // kind and skips the remaining tests, which need a node shared with something.
        if (!node || !node_reaches_more(pin, node)) {
            static const Finding kByKind[4] = {UNCONNECTED_UNDEF, FLOATING_INPUT, UNCONNECTED_OUTPUT,
                                               UNCONNECTED_BIDIR};
            // Kinds outside 1 to 3 fall into slot 0, the undefined port.
            report(ck, inst, pin, kByKind[pin->kind >= 1 && pin->kind <= 3 ? pin->kind : 0], node);
            continue;
        }
        any_connected = true;
        if (output_to_input(inst, pin)) report(ck, inst, pin, OUTPUT_TO_INPUT, node);
        if (!connector(inst) && pin->kind == 2) check_outputs(ck, inst, pin, node);
        check_widths(ck, inst, pin, node);
    }
    // Also reached by an instance that has no pins at all.
    if (!any_connected) report(ck, inst, nullptr, UNUSED_GATE, nullptr);
    return true;
}

// The argument "amp" gives "amp.erc"; no argument gives "temp.erc".
std::string error_file(const char* args) {
    char* word = nth_word(args ? args : "", 0, nullptr, 0);
    std::string name = word ? std::string(word) + ".erc" : "temp.erc";
    nu_free(word);
    return name;
}

}  // namespace

void cm_qcheck(const char* args) {
    char* word = nth_word(args ? args : "", 0, nullptr, 0);
    const std::string given = word ? word : "";
    nu_free(word);
    const std::string file = error_file(args);
    char* full = nullptr;
    path_canon(file.c_str(), nullptr, &full, 0);
    if (!full || !*full) {
        message_outf("Could not canonicalize path: %s, ERC aborted", file.c_str());
        nu_free(full);
        return;
    }
    const std::string path = full;
    nu_free(full);
    // Cuts the path before its last separator: "/work/amp.erc" gives "/work", and "/amp.erc" gives
    // an empty string, which the next check reads as the root.
    const std::string dir = path.substr(0, std::size_t(path_last_separator(path.c_str()) - path.c_str()));
    struct stat st {};
    if (::stat(plat::ResolvePath(dir.empty() ? "/" : dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        message_outf("Directory %s does not exist.  ERC aborted", dir.c_str());
        return;
    }
    plat::SaveFile out(plat::ResolvePath(path));
    // Opened before the design is touched, so a file that cannot be opened ends the command with
    // selection and markers as they were.
    if (!out.Open()) {
        message_outf("Cannot open errorfile %s: ERC aborted", path.c_str());
        return;
    }
    // The old selection goes first, so that afterwards only the findings are selected.
    cm_unselect("");
    Check ck;
    bool completed = true;
    for (DesignObject* o = ed_design.objects; o && completed; o = o->next) {
        if (o->type != OBJ_INSTANCE) continue;
        // report reads the label without testing it, so an instance without one stops the whole
        // check here.
        if (!o->labels || !o->labels->text) {
            message_out("NULL symbol name");
            completed = false;
            break;
        }
        message_outf("\nChecking %s", o->labels->text);
        // Instances with a nonzero state are named in the messages but not checked, and they keep
        // the markers they have.
        if (o->state != 0) continue;
        // Must come before the check, because new markers carry the same prefix and would be
        // removed with the old ones.
        remove_markers(ck, o);
        completed = check_instance(ck, o);
    }
    draw_set_highlighted(ed_design.selection);
    // A check that stopped early still writes the lines gathered so far, but without the closing
    // total.
    if (completed) {
        message_outf("\nQC/ERC: %d errors or warnings found", ck.count);
        const std::time_t now = std::time(nullptr);
        const char* when = std::ctime(&now);
        // ctime ends its text with a newline; the precision of 24 cuts it off.
        text_appendf(ck.report, "\nQC/ERC: %24.24s: \n\t%d errors or warnings found, file: %s.sch\n", when, ck.count,
                     given.c_str());
    }
    if (!out.Write(ck.report) || !out.Commit())
        message_outf("\nCan't write file '%s' : %s", path.c_str(), out.Error().c_str());
    // Set even if the file could not be written, because the markers in the design have changed
    // all the same.
    if (ck.changed) ed_design.modified = 1;
}
