#pragma once
// What the analysis driver and the result readers need of the network solution of RF systems,
// which the RF layer installs at engine start (a missing entry makes the run fail with the
// analysis error); and what the analysis offers the code it runs.
#include <cstdint>
#include <vector>

#include "cnum.h"

struct SystemRecord;
struct ElementRecord;
struct RfSourceRecord;

// The frequency-domain side.
struct EngRfServices {
    // The analysis of one RF source: every point of its variables solved and its totals blocks
    // (and probes) written to the current store block. 0 done, 1 error (reported), 3 stopped.
    int (*source_run)(SystemRecord* s, RfSourceRecord* source);
    // Solves the system at the single point of a source (budgets read the solution); false when
    // that failed.
    bool (*solve_source_point)(SystemRecord* s, RfSourceRecord* source);
    // Budget quantities of the solution left behind (node numbers as in the netlist).
    ElementRecord* (*find_stage)(SystemRecord* s, int a, int b);
    Cd* (*cascade_sparams)(SystemRecord* s, int a1, int b1, int a2, int b2);  // new 2 x 2; caller frees
    double (*cascade_noise_factor)(SystemRecord* s, int a1, int b1, int a2, int b2);
    double (*stage_power)(SystemRecord* s, int a1, int b1, int a2, int b2);
    double (*node_frequency)(SystemRecord* s, int node);
    // An element alone between reference terminations.
    Cd* (*totals_matrix)(ElementRecord* e);  // new n x n; caller frees
    double (*totals_noise)(ElementRecord* e, int i, int j);
    // Noise factor from source port i to output port j of a solved multi-port (0-based), with
    // terminations z.
    double (*noise_factor)(const Cd* y, const Cd* n, const Cd* z, int i, int j, int ports);
};
void eng_set_rf_services(const EngRfServices* services);
const EngRfServices& eng_rf_services();

// The names of the fixed blocks an RF source run writes, 14 characters each, in this order.
enum : int {
    TOTALS_SPARAMS = 0,
    TOTALS_YPARAMS = 1,
    TOTALS_NOISE = 2,
    TOTALS_LOADS = 3,
    TOTALS_OTHERS = 4,
    TOTALS_MULTITONE = 5,
    TOTALS_SPURS = 6,
    TOTALS_BUDGET = 7,
    TOTALS_BUDGET50 = 8,
    TOTALS_COUNT = 9,
};
const char* eng_totals_name(int index);

// A port record of the others block: 12 doubles per port, the first two integers.
enum : int {
    PORT_RECORD_DOUBLES = 12,
    PR_TEMP = 0,  // noise temperature at the port
    PR_IP3 = 1,   // output third-order intercept (2e38 none)
    PR_PSAT = 2,  // saturated output power (2e38 none)
    PR_FREQ = 3,  // frequency at the port
    PR_VRE = 4,
    PR_VIM = 5,
    PR_POUT = 6,  // power delivered into the port's load
    PR_PIN = 7,   // power available at the port from its source
    PR_GD = 8,    // group delay from the input port (2e38 none)
    PR_NBW = 9,   // noise bandwidth
};
struct TotalsPortRecord {
    int32_t port;      // port number from 1
    int32_t position;  // its row in the port matrices, from 0
    double v[10];
};

// The budget path of an RF system: node numbers through its elements of two or more nodes, in
// list order, each next node the one that is not the last.
std::vector<int32_t> rf_budget_chain(const SystemRecord* s);

// Progress of a point of a time-domain run (nested 1 inside a nested system and for the status
// texts of a computation such as an impulse response), throttled to steps of 2 percent.
void SysReportProgress(SystemRecord* s, int nested, const char* status);
// Progress of the points of an RF source run.
void sys_report_point_progress(int done, int total);
// An RF source run's store block: the fixed blocks, then the value probes it registered (in the
// run's value-probe list); 0 when written. Probe k of that list is block TOTALS_COUNT + k.
[[nodiscard]] int sys_begin_run_block();
// The stop poll of the running analysis (0 without a host).
int sys_stop_requested();
