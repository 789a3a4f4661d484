/*
 * Links the editor with an external circuit simulator through messages, started programs and an
 * ini file in which the netlister leaves its result. cm_analyse has the design saved, then
 * analyse_saved runs the netlister, waits for its result and either hands the netlist to a running
 * simulator or starts one. In the second case the hand-over waits until ipc_service_registered
 * reports the simulator's service. ipc_back_annotate goes the other way and reloads the design
 * after a translator has run. Messages go out through the sender given to ipc_set_link, and the
 * sync flag, which ipc_send keeps in step with SYNC_APPLICATION, decides whether edits are
 * announced.
 */
#include "ipc.h"

#include <cstring>
#include <iterator>
#include <string>

#include "cmedit.h"
#include "cmload.h"
#include "cmplace.h"
#include "cmprop.h"
#include "cmquote.h"
#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edprogram.h"
#include "edstring.h"
#include "plat/clock.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/process.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/window.h"
#include "variables.h"

namespace {

// The three simulators.
const SimulatorRecord kTable[] = {
    {"KTI", "sch2yq", ".ckt", "YQ65", "LuvanneFrameClass", "Luvanne", "/bin/yq", "KTIINSTALLDIR"},
    {"HXP", "sch2hxpi -QPSPICE,HXSPICE", ".cir", "HX10", "HaldrixFrameClass", "Haldrix", "/bin/hdx", "ZAVOZEVOZOR"},
    {"FWK", "sch2wz", ".ckt", "FWK20", "TessarinAppWindow", "Fenwyck", "/bin/fenwyck", "RUDORIDERID"},
};

// State of the link. busy counts nested requests, changed remembers that the simulator was already
// told of edits, and last_row is the simulator used by the last analysis, or -1 before the first.
struct Link {
    int sync = 0;
    int busy = 0;
    bool changed = false;
    bool back_annotating = false;
    // Set when a simulator has been started and still has to be given its netlist.
    bool pending_load = false;
    int last_row = -1;
    bool active = false;
    IpcSender sender = nullptr;
    IpcPeerProbe probe = nullptr;
} g;

struct Device {
    std::string file, name, model, layout;
    bool library = false;
    bool pending = false;  // placed by ":get", its properties still to come
    // The user's setting, kept while set_device_info switches it off and put back by
    // device_placed.
    std::int32_t saved_readproperties = 0;
} g_device;

constexpr const char* kResultFile = "durodid4.ini";
// Milliseconds: look every 0.1 second, poke again every 10 seconds, give up after 300 seconds.
constexpr plat::DWORD kRound = 10000, kPoll = 100, kGiveUp = 300000;

std::string ini_file(const char* file) {
    std::string f = file ? file : "";
    // Only the result file is moved to the product's home folder; other names are used as given.
    if (string_cmpi(f.c_str(), kResultFile) == 0) {
        const std::string home = plat::ProductHomeDir();
        if (!home.empty()) f = plat::PathJoin(home, f);
    }
    return f;
}

// A poke the simulator may not be there to take: its failure is not told, and it leaves the
// link flag as it is.
void quiet_poke(int row, const char* command, const char* argument) {
    const char* service = ipc_sim_field(row, &SimulatorRecord::service);
    if (service && g.sender) g.sender(service, command, argument);
}

// The design's name with the extension of the row's netlists.
std::string netlist_name(int row) {
    std::string n = ed_vars.fullname ? ed_vars.fullname : "";
    const std::size_t dot = n.rfind('.'), sep = n.find_last_of("/\\");
    // A dot counts only after the last separator: "/a/amp.sch" becomes "/a/amp", while "/a.b/amp"
    // stays whole.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) n.resize(dot);
    const char* ext = ipc_sim_field(row, &SimulatorRecord::extension);
    return n + (ext ? ext : "");
}

// The running simulator loads the netlist and comes to the front.
void hand_over(int row, const std::string& netlist) {
    // Sync goes first: through ipc_send it also turns on the local flag, so later edits are
    // announced.
    ipc_send(row, "SYNC_APPLICATION", "TRUE");
    ipc_send(row, "LOAD_SCHEMATIC_FILE", netlist.c_str());
    ipc_sim_activate(row);
}

void warn(const char* text) { ed_message_box(text, plat::MB_OK | plat::MB_ICONEXCLAMATION); }

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The picked device has been placed (or its placement ended): the instance takes the device's
// library file, model and layout, and the settings' question for properties comes back.
void device_placed(const char*) {
    pop_continuation();
    // Makes a second call harmless: the properties are set and the setting restored once for each
    // device.
    if (!g_device.pending) return;
    g_device.pending = false;
    DesignObject* o = just_placed_instance();
    if (o) {
        const std::string model = property_value_escape(g_device.model), file = property_value_escape(g_device.file);
        if (g_device.library) {
            // A library device needs a name of its own, "_lib" with a number. The project supplies
            // the number, and the unique id stands in when it returns a negative one.
            int number = io_project_next_number();
            if (number < 0) number = ed_vars.uniqueid;
            cm_property(("A Mod:" + model + "+A File:\"" + file + "\"+A Name:_lib" + std::to_string(number)).c_str());
        } else {
            cm_property(("A Device:" + model + "+A File:\"" + file + "\"").c_str());
        }
        if (!g_device.layout.empty()) cm_property(("A layout:" + property_value_escape(g_device.layout)).c_str());
    }
    // Restored even if nothing was placed. The question for properties, held back during
    // placement, is asked now if the user had it on and the instance has properties.
    ed_vars.readproperties = g_device.saved_readproperties;
    if (o && g_device.saved_readproperties == VAR_YES && has_properties(o)) cm_property("");
}

}  // namespace

// Returns the table row whose key equals the "libchoice" variable, or -1. The result can go
// straight to ipc_sim_field, which answers null for a row out of range.
int ipc_sim_choice() {
    BuiltinVariable* v = builtin_find("libchoice");
    if (!v) return -1;
    char* value = builtin_value_text(v);
    int row = -1;
    for (int r = 0; value && *value && r < int(std::size(kTable)); ++r)
        if (std::strcmp(value, kTable[r].key) == 0) row = r;
    nu_free(value);
    return row;
}

const char* ipc_sim_field(int row, const char* SimulatorRecord::*field) {
    if (row < 0 || row >= int(std::size(kTable))) return nullptr;
    return kTable[row].*field;
}

const char* ipc_sim_netlister() { return ipc_sim_field(ipc_sim_choice(), &SimulatorRecord::netlister); }

int ipc_send(int row, const char* command, const char* argument) {
    // The local flag changes before the message is sent and stays changed if sending fails.
    if (command && std::strcmp(command, "SYNC_APPLICATION") == 0)
        ipc_set_sync(argument && std::strcmp(argument, "TRUE") == 0 ? 1 : 0);
    const char* service = ipc_sim_field(row, &SimulatorRecord::service);
    // The sender returns 0 for success. A row out of range or a missing sender is reported in the
    // same way as a failed send.
    if (!service || !g.sender || g.sender(service, command ? command : "", argument ? argument : "") != 0) {
        message_out("\n Error: DDE Link Failed");
        return 0;
    }
    return 1;
}

// Flag 1 marks an edit and -1 clears the mark. With sync on, only the first edit after a clear is
// sent: 1, 1, -1, 1 sends two messages. With sync off nothing is sent and 0 is returned.
int ipc_mark_dirty(int flag) {
    if (!g.sync) {
        g.changed = flag == 1;
        return 0;
    }
    if (flag == -1) {
        g.changed = false;
    } else if (flag == 1 && !g.changed) {
        g.changed = true;
        ipc_send(ipc_sim_choice(), "SCHEMATIC_FILE_DIRTY", nullptr);
    }
    return 1;
}

int ipc_get_sync() { return g.sync; }

void ipc_set_sync(int value) {
    const bool was = g.sync != 0;
    g.sync = value ? 1 : 0;
    // Turning sync off also gives back one busy level, along with its menu lock.
    if (was && !g.sync) ipc_set_busy(0);
}

bool ipc_is_busy() { return g.busy > 0; }

void ipc_set_busy(int value) {
    if (value == 1) {
        ++g.busy;
        menu_lock(1);
    } else {
        if (g.busy > 0) --g.busy;
        menu_lock(0);
    }
}

void ipc_send_quit() {
    if (g.sync) ipc_send(ipc_sim_choice(), "QUIT_APPLICATION", nullptr);
}

bool ipc_is_back_annotating() { return g.back_annotating; }

void ipc_back_annotate(const char* file) {
    if (!g.sync || !file) return;
    std::string name = file;
    const std::size_t dot = name.rfind('.');
    const std::size_t sep = name.find_last_of("/\\");
    // Cut like the name in netlist_name, so only a real extension is dropped.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.resize(dot);
    const int row = ipc_sim_choice();
    // The result must be reset before the translator starts. The wait ends as soon as the value is
    // no longer -1, so one left from an earlier run would be taken as the answer.
    ipc_ini_put_string("Netlist", "Result", "-1", kResultFile);
    char* quoted = command_quote(name.c_str());
    plat::ProcessInfo translator;
    const bool started = io_start_program(frame_context(), "yq2sch", quoted ? quoted : "", 0, &translator);
    nu_free(quoted);
    if (!started) {
        warn("The netlister failed");
        return;
    }
    message_out("  done.");
    const int result = ipc_read_netlist_result(translator.pid);
    plat::CloseProcess(&translator);
    switch (result) {
    case 0:
        // Loading replaces the top level, so the editor first climbs back to it.
        if (hierarchy_depth() > 0) {
            warn("The schematic hierarchy has been descended.\nThe Back-annotated schematic will load the top level.");
            return_to_top();
        }
        // Raised only around the load, so code called from there can ask ipc_is_back_annotating.
        g.back_annotating = true;
        load_design(name.c_str(), 0);
        g.back_annotating = false;
        // The schematic has just been loaded, so no edit is outstanding.
        ipc_mark_dirty(-1);
        message_out("  done.");
        break;
    case 1:
        ipc_send(row, "SYNC_APPLICATION", "FALSE");
        message_out("\nNetlist has errors.");
        break;
    case 2: ipc_send(row, "SYNC_APPLICATION", "FALSE"); break;
    default:
        // Also covers -1, when the translator ended without an answer or the wait ran out.
        ipc_send(row, "SYNC_APPLICATION", "FALSE");
        message_out("\nFailed to netlist.");
        break;
    }
}

// Finishes what analyse_saved began when it started the simulator. The netlist name is built again
// from the current design name.
void ipc_service_registered(const char* service) {
    if (!g.pending_load) return;
    g.pending_load = false;
    const char* want = ipc_sim_field(g.last_row, &SimulatorRecord::service);
    if (!want || !service || string_cmpi(want, service) != 0) return;
    hand_over(g.last_row, netlist_name(g.last_row));
}

void set_device_info(const char* text) {
    g_device = Device{};
    const std::string t = text ? text : "";
    std::vector<std::string> parts;
    std::string cur;
    // Splits at the quotes. The text "/m/linear/op.lib" in quotes, then OPA M1, then "dip8" in
    // quotes gives five parts: empty, the file, " OPA M1 ", dip8, empty. The name is then OPA, the
    // model M1 and the layout dip8.
    for (char c : t) {
        if (c == '"') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    // "file" name model "layout": parts are "", file, " name model ", layout, "".
    const std::string names = parts.size() > 2 ? trim(parts[2]) : std::string();
    const std::size_t blank = names.find_first_of(" \t");
    // At least a quoted file and two words after it are required; the layout may be missing.
    if (parts.size() < 3 || blank == std::string::npos) {
        message_out("\nERROR: incorrect device information");
        return;
    }
    g_device.file = parts[1];
    g_device.name = names.substr(0, blank);
    g_device.model = trim(names.substr(blank));
    if (parts.size() > 3) g_device.layout = parts[3];
    std::string upper = g_device.file;
    string_toupper(upper.data());
    // Either separator: the device folders are paths of this system.
    const bool folder = upper.find("\\LINEAR") != std::string::npos || upper.find("\\NONLIN") != std::string::npos ||
                        upper.find("/LINEAR") != std::string::npos || upper.find("/NONLIN") != std::string::npos;
    // Only a ".lib" file below a folder whose name starts with "linear" or "nonlin" is a library
    // device, in either case of letters. The path in the example above passes both tests.
    if (folder) {
        const std::size_t dot = upper.rfind('.');
        g_device.library = dot != std::string::npos && upper.substr(dot) == ".LIB";
    }
    g_device.saved_readproperties = ed_vars.readproperties;
    g_device.pending = true;
    // Switched off so that placing the instance does not ask for properties before device_placed
    // has filled them in.
    ed_vars.readproperties = VAR_NO;
    // Pushed before cm_get so that it is already in place when the placement ends.
    push_continuation(device_placed);
    char* quoted = command_quote(g_device.name.c_str());
    cm_get(quoted ? quoted : "");
    nu_free(quoted);
    // If cm_get returned with no placement under way and the continuation is still on top, nothing
    // else will run it, so it is run here to restore the setting.
    if (!ed_locked() && current_continuation() == device_placed) device_placed(nullptr);
}

int ipc_ini_get_int(const char* section, const char* key, int def, const char* file) {
    return int(plat::GetPrivateProfileInt(section, key, def, ini_file(file).c_str()));
}

bool ipc_ini_put_string(const char* section, const char* key, const char* text, const char* file) {
    return plat::WritePrivateProfileString(section, key, text, ini_file(file).c_str()) != 0;
}

bool ipc_sim_window_exists(int row) {
    const char* cls = ipc_sim_field(row, &SimulatorRecord::window_class);
    return cls && plat::FindWindow(cls, nullptr) != nullptr;
}

int ipc_sim_activate(int row) {
    const char* cls = ipc_sim_field(row, &SimulatorRecord::window_class);
    plat::HWND w = cls ? plat::FindWindow(cls, nullptr) : nullptr;
    return w && plat::SetForegroundWindow(w) ? 1 : 0;
}

// Returns -1 if the simulator's window already exists, 0 on failure and 1 when the program was
// started.
int ipc_sim_start(int row, const char* file) {
    if (ipc_sim_window_exists(row)) return -1;
    const char* section = ipc_sim_field(row, &SimulatorRecord::title);
    if (!section) return 0;
    char program[260] = "";
    plat::GetPrivateProfileString(section, "Path", "", program, sizeof program, "brevinor.ini");
    if (!*program) return 0;
    char* quoted = command_quote(file ? file : "");
    const int r = io_run_program(frame_context(), program, quoted ? quoted : "", -1, 0);
    nu_free(quoted);
    if (r != 0) {
        ed_captioned_box("durodid", (std::string("Failed to Execute ") + program).c_str(),
                         plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

// Blocks until the value differs from def, the watched process ends, or the time is up. def must
// therefore be a value the other program does not write as its answer. A watched_pid of 0 turns
// the process test off.
int ipc_wait_ini_int(int row, const char* section, const char* key, int def, const char* file, int watched_pid) {
    const plat::DWORD start = plat::GetTickCount();
    plat::DWORD poked = start;
    quiet_poke(row, "SYNC_APPLICATION", "TRUE");
    for (;;) {
        const int v = ipc_ini_get_int(section, key, def, file);
        if (v != def) return v;
        // A netlister that ended without its answer gives none later.
        if (watched_pid && !plat::IsProcessAlive(watched_pid)) return ipc_ini_get_int(section, key, def, file);
        const plat::DWORD now = plat::GetTickCount();
        if (now - start >= kGiveUp) return v;
        if (now - poked >= kRound) {
            quiet_poke(row, "SYNC_APPLICATION", "TRUE");
            poked = now;
        }
        plat::Sleep(kPoll);
    }
}

int ipc_read_netlist_result(int watched_pid) {
    return ipc_wait_ini_int(ipc_sim_choice(), "Netlist", "Result", -1, kResultFile, watched_pid);
}

namespace {

// Runs after the user was asked about unsaved changes. A design still marked modified was not
// saved, and the netlister would read an outdated file.
void analyse_saved(const char*) {
    if (ed_design.modified) {
        message_out("\n\aCommand aborted");
        return;
    }
    const int row = ipc_sim_choice();
    // When the choice of simulator has changed, the one used before is told to stop following this
    // design.
    if (g.sync && g.last_row >= 0 && g.last_row != row) ipc_send(g.last_row, "SYNC_APPLICATION", "FALSE");
    g.last_row = row;
    const std::string full = ed_vars.fullname ? ed_vars.fullname : "";
    if (full.empty()) {
        warn("Schematic not saved");
        return;
    }
    message_out("\nNetlisting... ");
    // Reset before the netlister starts, so the wait cannot pick up an old result.
    ipc_ini_put_string("Netlist", "Result", "-1", kResultFile);
    // The netlister's own options follow the window option; the schematic is one word.
    const std::string command = ipc_sim_field(row, &SimulatorRecord::netlister);
    // Splits at the first blank: "sch2hxpi -QPSPICE,HXSPICE" runs sch2hxpi with that option
    // followed by the quoted schematic. A command without a blank is the program alone.
    const std::size_t gap = command.find(' ');
    const std::string program = command.substr(0, gap);
    char* quoted = command_quote(full.c_str());
    const std::string arguments =
        (gap == std::string::npos ? std::string() : command.substr(gap + 1) + " ") + (quoted ? quoted : "");
    nu_free(quoted);
    plat::ProcessInfo netlister;
    if (!io_start_program(frame_context(), program.c_str(), arguments.c_str(), 1, &netlister)) {
        warn("The netlister failed");
        return;
    }
    const std::string netlist = netlist_name(row);
    ipc_mark_dirty(-1);
    const int result = ipc_read_netlist_result(netlister.pid);
    plat::CloseProcess(&netlister);
    // Checked after the wait, since a simulator may have been opened or closed in the meantime.
    const bool running = ipc_sim_window_exists(row);
    switch (result) {
    case 0:
        if (running) {
            hand_over(row, netlist);
        } else {
            const int started = ipc_sim_start(row, netlist.c_str());
            if (started == 0) {
                message_out("\nError: Failed to spawn application");
                return;
            }
            // Only -1 can fail here: a window was there when the start was tried and is gone now.
            if (!ipc_sim_window_exists(row) && started != 1) {
                message_out("\nError: Failed to send message to application");
                return;
            }
            // A new simulator cannot take messages until its service registers. Sync stays off
            // until then, and hand_over turns it on again.
            g.pending_load = true;
            ipc_set_sync(0);
        }
        message_out("  done.");
        break;
    case 1:
        if (running) ipc_send(row, "SYNC_APPLICATION", "FALSE");
        message_out("\nNetlist has errors.");
        break;
    case 2:
        if (running) ipc_send(row, "SYNC_APPLICATION", "FALSE");
        message_out("\nThe netlister could not run.");
        break;
    default:
        if (running) ipc_send(row, "SYNC_APPLICATION", "FALSE");
        message_out("\nFailed to netlist.");
        break;
    }
}

}  // namespace

// Tests everything that does not depend on saving first, so the user is not asked to save for an
// analysis that cannot run. analyse_saved relies on the simulator choice being valid.
void cm_analyse(const char*) {
    if (ipc_sim_choice() < 0) {
        message_out("\nFailed to analyse, environment incorrect");
        return;
    }
    if (hierarchy_depth() > 0) {
        warn("The schematic hierarchy has been descended.\nSimulate will only work from the top level of schematic.");
        return;
    }
    save_changes_then(analyse_saved, nullptr, nullptr);
}

void ipc_set_link(bool active, IpcSender sender, IpcPeerProbe probe) {
    g.active = active;
    g.sender = sender;
    g.probe = probe;
}

bool ipc_link_active() {
    if (!g.active) return false;
    const char* service = ipc_sim_field(ipc_sim_choice(), &SimulatorRecord::service);
    // Without a probe, an active link with a valid simulator choice counts as live.
    return service && (!g.probe || g.probe(service));
}

void ipc_reset() {
    g = Link{};
    g_device = Device{};
}
