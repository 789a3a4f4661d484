#include "rfinstall.h"

#include "elmlib.h"
#include "matlab.h"
#include "rfnet.h"
#include "system.h"

// The element model library's start-up, and the system hooks of the core: the RF record of a
// system goes with it, and an RF-only system is marked for the network solution when it has
// been read; and what an analysis and its result readers need of the network solution.
void rf_install() {
    ELMINI();
    rf_install_run_services();
    sys_release_analysis = rf_release_system;
    sys_mark_rf_system = rf_mark_subsystem;
    mat_element_data = [](ElementRecord* e, double* out, int metal) {
        return metal ? vh_metal_data(e, out) : vh_substrate_data(e, out);
    };
}
