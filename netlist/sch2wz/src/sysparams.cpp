// Parameters of the elements of a system netlist: the variant of the element table chosen
// by the instance's properties, then the parameters of its catalogue record or RF model.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "elttab.h"
#include "labels.h"
#include "nlrun.h"
#include "sch2wz.h"

namespace {

// References gathered for the DATA block, kept until sph_data_refs_clear. push_front shifts the
// index of older entries but does not move them, so a pointer from sph_data_ref outlives later
// additions while its index does not.
std::deque<DataRef> g_refs;  // newest first

const char* owner_tn(PnlHandle inst) {
    PnlHandle net = xxownernet(inst, 0);
    const char* tn = net ? xxnetname(net, 0) : nullptr;
    return tn ? tn : "";
}

void out(const std::string& text) { SphLineOut(text.c_str()); }

// Records label as a reference to file and device only when the part's rules are met; each other
// path returns without an entry, some with a warning. A "two" with file a.s2p and no device warns
// and stores nothing.
void CheckDataReference(PnlHandle inst, const char* label, const char* device, const char* file) {
    if ((file && !ValueFits(inst, "file", file)) || (device && !ValueFits(inst, "device", device))) return;
    const char* p = xxsympart(inst);
    if (nl_is_one_of(p, {"intlv", "deilv"}) && !file) return;
    // These parts may lack both properties without a message but need the two together. The parts
    // outside the list must have a file.
    if (!nl_is_one_of(p, {"two", "mixer", "amp", "psplit", "pcombine", "atte", "coupler", "mixer3p"})) {
        if (!file) {
            nl_inst_msg('w', inst, "file for the element is not specified.\n");
            return;
        }
        // Parts outside both lists may omit the device; the entry then holds an empty device and
        // false in its last field.
        if (!device && nl_is_one_of(p, {"one", "thr", "fou"})) {
            nl_inst_msg('w', inst, "device for the element is not specified.\n");
            return;
        }
    } else if (file && !device) {
        nl_inst_msg('w', inst, "device not found while file and/or label are specified.\n");
        return;
    } else if (device && !file) {
        nl_inst_msg('w', inst, "file not found while label and/or device are specified.\n");
        return;
    } else if (!file) {
        return;
    }
    // The first entry for a label wins, and a later one with the same label is dropped without a
    // message.
    for (const DataRef& r : g_refs)
        if (strcieql(r.label.c_str(), label)) return;
    g_refs.push_front(DataRef{label, device ? device : "", file, device != nullptr});
}

// Writes a generated label on the element line, then tries to record it. The label goes out before
// the check, so an element whose reference is refused still shows it, as in "A1: two 1 2 label0".
// The label is owned here and freed once the entry has its own copy.
int WriteDataFileLabel(PnlHandle inst) {
    char* label = NewLabelName();
    if (!label) return 1;
    const char* file = nl_prop(inst, "file", 0x202);
    const char* device = nl_prop(inst, "device", 0x202);
    if (file) out(std::string(" ") + label);
    CheckDataReference(inst, label, device, file);
    free(label);
    return 1;
}

void WriteModDemOption(PnlHandle inst) {
    const char* option = nl_prop(inst, "option", 0x200);
    if (option && (strcieql(option, "MOD") || strcieql(option, "DEM"))) out(std::string(" ") + option);
}

// Catalogue positions whose label is a data file, not a substrate: TWO, MIXER*, BLPF, THR,
// FOU, BBSF and CBSF.
bool data_file_record(int index) {
    for (int i : {0, 1, 3, 14, 15, 16, 17})
        if (i == index) return true;
    return false;
}

// Writes one parameter according to its type code and returns 1 if the type's output was made, 0
// if the value is absent, refused or the type is unknown.
int WriteModelParameter(PnlHandle inst, const std::string& name, int type, int index, int kind, int rfType,
                        const NlVariant& variant) {
    const char* kv = variant.pair_values("KorV");
    switch (type) {
    case 1:
    case 2:
    case 7:
    case 8: {
        const char* v = nl_prop(inst, name.c_str(), 0x200);
        // The parameter named by the variant's "KorV" pair defaults to 1, so an ideal line with
        // Z:50 and P:0.1 also gets "K=1".
        if (!v && kv && strcieql(name.c_str(), kv)) v = "1";
        if (!v) {
            // Only type 1 is required; types 2, 7 and 8 are left out silently when the instance
            // has no value.
            if (type == 1) nl_inst_msg('w', inst, "required value is not specified.\n");
            return 0;
        }
        if (!ValueFits(inst, name, v)) return 0;
        // The engine reads a network element's values only with "=" right after the name.
        out(kind == CAT_RF ? " " + name + "=" + v + " " : " " + name + " = " + v + " ");
        return 1;
    }
    case 3:
    case 4: out(name + " "); return 1;
    case 5:
    case 6: {
        const char* label = nl_prop(inst, "label", 0x200);
        if (label && !ValueFits(inst, "label", label)) label = nullptr;
        if (label) out(std::string(" ") + label);
        // A substrate label is recorded under the owning net's name, to be matched with a medium
        // later; the remaining cases refer to a data file and get a generated label.
        if ((kind == CAT_RF && rfType == 11) || (kind == CAT_RECORD && !data_file_record(index)))
            AddModelLabel(label, owner_tn(inst), inst);
        else
            WriteDataFileLabel(inst);
        return 1;
    }
    default: return 0;
    }
}

// option counts from 1. For an RF model it picks the parameter list slots[option - 1]; for a
// catalogue record it is only checked against the range, since the parameters are the same for
// each option.
int printModelProperties(PnlHandle inst, const char* part, int option, const NlVariant& variant) {
    int kind = CAT_NONE;
    int index = FindCatalogEntry(part, &kind);
    if (kind == CAT_RF) {
        const RfModel* m = RfModelOf(index);
        if (!m) return 0;
        if (option > m->options || option < 1) {
            SphLineOut("Error:nOpt too large in printModelProperties");
            return 0;
        }
        // The list ends at an entry with a null name. Only the last three digits of the stored
        // type choose the format, so 1002 is handled as 2.
        for (const RfParam* p = m->slots[option - 1]; p->name; ++p)
            WriteModelParameter(inst, p->name, p->type % 1000, index - 1, CAT_RF, m->type, variant);
        return index - 1;
    }
    if (kind != CAT_RECORD) return 0;
    const CatalogRecord& r = CatalogRecordAt(index);
    if (option > r.options || option < 1) {
        SphLineOut("Error:nOpt too large in printModelProperties");
        return 0;
    }
    for (int i = 0; i < r.nparams; ++i) {
        const CatalogParam& p = CatalogParamAt(r.firstParam + i);
        // Catalogue names are padded with blanks to four characters: "T   " is cut to "T", while
        // "MS11" has no blank and stays whole.
        WriteModelParameter(inst, p.name.substr(0, p.name.find(' ')), p.type, index, CAT_RECORD, 0, variant);
    }
    // Bit 0x8 marks a digital record. It is counted in sph_digital_count, and only records without
    // the bit can get the MOD or DEM word.
    if (r.family & 0x8)
        ++sph_digital_count;
    else
        WriteModDemOption(inst);
    return index;
}

}  // namespace

// Returns -1 after writing a part the System table lacks by its plain properties, otherwise 0,
// even when no variant fits and nothing is written.
int WriteSystemElement(PnlHandle inst, const char* part) {
    const NlElement* e = nl_find_element(part, NlTable::System);
    if (!e) {
        WriteGenericElement(inst);
        return -1;
    }
    const NlVariant* v = nl_select_variant(inst, *e, "Property value not found: %s\n");
    if (!v || v->code.empty()) return 0;
    std::string code = v->code;
    // For these four parts the code "ct" is handled as "mr", so their catalogue parameters are
    // followed by the data file label.
    if (code == "ct" && nl_is_one_of(part, {"one", "two", "thr", "fou"})) code = "mr";
    if (code == "vh") {
        printModelProperties(inst, part, v->number, *v);
    } else if (code == "mr") {
        printModelProperties(inst, part, v->number, *v);
        if (nl_is_one_of(part, {"one", "two", "thr", "fou", "amp", "coupler", "psplit", "atte", "pcombine", "mixer3p",
                                "intlv", "deilv", "rfilesrc", "longcd95", "mixer", "cfilesrc", "fir", "dfilesrc"}))
            WriteDataFileLabel(inst);
    }
    return 0;
}

int WriteGenericElement(PnlHandle inst) {
    PnlHandle* props = nullptr;
    int n = xxproptbl(inst, &props, nullptr, 2);
    if (n == 1) {
        xxfree(props);
        return 0;
    }
    bool hasFile = false;
    const char *label = nullptr, *file = nullptr, *device = nullptr;
    for (int i = 0; i < n; ++i) {
        const char* name = xxpropname(props[i]);
        const char* value = xxpropval(props[i]);
        if (!name) continue;
        // file, label and device are held back until the loop ends, since they decide together
        // what follows the ordinary "name = value" pairs.
        if (strcmp(name, "file") == 0) {
            hasFile = true;
            file = value;
        } else if (strcmp(name, "label") == 0) {
            label = value;
        } else if (strcmp(name, "device") == 0) {
            device = value;
        } else if (strcmp(name, "primitive") != 0 && value && ValueFits(inst, name, value)) {
            out(std::string(" ") + name + " = " + value);
        }
    }
    // Frees only the table; the label, file and device values taken from it are still used below,
    // so they must not live in it.
    xxfree(props);
    if (label && !ValueFits(inst, "label", label)) label = nullptr;
    if (!hasFile) {
        if (label) {
            out(std::string(" ") + label);
            AddModelLabel(label, nl_subckt.c_str(), inst);
        }
    } else if (file) {
        // With a file present the generated label takes the place of the design's own label, which
        // is not written.
        char* generated = NewLabelName();
        if (generated) {
            out(std::string(" ") + generated);
            CheckDataReference(inst, generated, device, file);
            free(generated);
        }
    } else {
        nl_inst_msg('w', inst, "Both properties *label* and *file* must be specified.\n");
    }
    return 0;
}

const DataRef* sph_data_ref(int i) { return i >= 0 && i < int(g_refs.size()) ? &g_refs[size_t(i)] : nullptr; }
int sph_data_ref_count() { return int(g_refs.size()); }
// Must run between netlists in one process: a leftover entry named label0 would win the duplicate
// check over the next run's label0.
void sph_data_refs_clear() { g_refs.clear(); }
