// The element writer of the circuit netlister: the variant of the element table that the
// instance's properties select, and the writer for its code.
#include <cstring>

#include "nlrun.h"
#include "sch2yq.h"

namespace {
bool device_model_part(const char* part) { return nl_is_one_of(part, {"fet", "diod", "bip", "jfet"}); }
}  // namespace

const NlVariant* SelectModelVariant(PnlHandle inst, const NlElement& element) {
    return nl_select_variant(inst, element, "Either property %s must be specified\n");
}

int WriteCircuitElement(PnlHandle inst, const char* part) {
    const NlElement* e = nl_find_element(part, NlTable::Circuit);
    if (!e) {
        if (!ckt_nonlinear && ckt_nonlinear_udm && ckt_nonlinear_udm(part) == 1) ckt_nonlinear = true;
        WriteGenericElement(inst);
        return -1;
    }
    const NlVariant* v = SelectModelVariant(inst, *e);
    if (!v || v->code.empty()) return 0;
    const std::string& code = v->code;
    if (code == "vh") {
        printModelProperties(inst, part, v->number, 1, *v);
    } else if (code == "yq") {
        if (device_model_part(part)) WriteModOption(inst);
        printModelProperties(inst, part, v->number, 2, *v);
    } else if (code == "ct") {
        if (nl_is_one_of(part, {"one", "two", "thr", "fou", "imp"}))
            WriteDataElement(inst, part);
        else
            WriteDataRecord(inst, part, v->number);
    } else if (code == "de") {
        WriteDeviceModel(inst, part);
        if (device_model_part(part)) {
            WriteModOption(inst);
            printModelProperties(inst, part, v->number, 2, *v);
        } else if (nl_is_one_of(part, {"capq", "capd", "capr", "indq", "cryr", "cryq", "indd", "indr", "chpr"})) {
            printModelProperties(inst, part, v->number, 2, *v);
        }
    }
    return 0;
}
