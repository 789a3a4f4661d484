// Lumped two-terminal elements: one impedance (form 2) or admittance (form 1) at the model
// frequency (rlc_value), written straight into the result record.
#include "elmlib.h"
#include "rlcvalue.h"

void RLC() {
    elm_clear();
    model_result.form = FORM_ONE_Z;
    if (model.ielmt == 2 && model.variant >= 4 && model.variant <= 7)
        return elm_fail(1, 2, "<RLC>", "No foundry supported");
    float par[6];
    for (int k = 0; k < 6; ++k) par[k] = elm_par(k + 1);
    model_result.form = rlc_value(model.ielmt, model.variant, model.omega, par, &model_result.m[0]);
}
