#pragma once
// The simulators the editor serves (chosen by `libchoice`), the link it keeps with the running
// simulator (synchronised, busy, changed), the notices it sends over the editors' common DDE
// topic, the back-annotation and the device picked in the device library.

// The row of `libchoice` in the simulator table, -1 for none.
int ipc_sim_choice();
// One simulator the editor serves, a row of the simulator table.
struct SimulatorRecord {
    const char* key;        // the value of `libchoice`
    const char* netlister;  // the program and its options
    const char* extension;  // of the netlist
    const char* service;    // the DDE service
    const char* window_class;
    const char* title;  // also its settings section
    const char* program;
    const char* home_variable;
};
// A field of a row, or null for no such row.
const char* ipc_sim_field(int row, const char* SimulatorRecord::*field);
const char* ipc_sim_netlister();
// 1 when sent, 0 when the link's writer failed.
int ipc_send(int row, const char* command, const char* argument);
int ipc_mark_dirty(int flag);
int ipc_get_sync();
void ipc_set_sync(int value);
bool ipc_is_busy();
void ipc_set_busy(int value);
void ipc_send_quit();
bool ipc_is_back_annotating();
void ipc_back_annotate(const char* file);
void ipc_service_registered(const char* service);
void set_device_info(const char* text);

// Settings files: "durodid4.ini" named without a folder lies in the product's home folder;
// any other name is used as it stands.
int ipc_ini_get_int(const char* section, const char* key, int def, const char* file);
bool ipc_ini_put_string(const char* section, const char* key, const char* text, const char* file);
// Whether the row's simulator has its main window; giving it the focus (nonzero when done).
bool ipc_sim_window_exists(int row);
int ipc_sim_activate(int row);
// -1 when its window exists already, 0 when it could not be started, 1 when started.
int ipc_sim_start(int row, const char* file);
// Waits for a settings value to leave its default, poking the simulator each round; gives up
// after five minutes, or at once when the watched process (pid 0: none) ended without it.
int ipc_wait_ini_int(int row, const char* section, const char* key, int def, const char* file, int watched_pid = 0);
int ipc_read_netlist_result(int watched_pid = 0);
void cm_analyse(const char* args);

// Whether the DDE server of the editor runs, how a notice is poked and whether a service is
// there to take it (the window layer's link). Without a sender every send fails.
using IpcSender = int (*)(const char* service, const char* command, const char* argument);
using IpcPeerProbe = bool (*)(const char* service);
void ipc_set_link(bool active, IpcSender sender, IpcPeerProbe probe = nullptr);
// The link is active while the server runs and the current simulator's service is there.
bool ipc_link_active();

void ipc_reset();
