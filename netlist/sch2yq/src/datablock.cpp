// The DATA block of the circuit netlist: substrates of the model labels, data references
// with their statistics, device libraries, impedance data, goals, library, model and noise
// statements and the state-circuit data.
#include <cstring>

#include "labels.h"
#include "nlrun.h"
#include "sch2yq.h"

namespace {

std::vector<PnlHandle> top_instances(PnlHandle top, const char* primitive) {
    nl_cur_primitive = primitive;
    Listing l;
    Instances(top, l, MatchCurPrimitive);
    return std::vector<PnlHandle>(l.a, l.a + l.n);
}

std::string text(const char* s) { return s ? s : ""; }

void WriteSubstrate(PnlHandle net, PnlHandle sub, ModelLabel& m) {
    const char* part = xxsympart(sub);
    if (m.found) {
        xxerror('w', "\n\\\\%s\\%s| Duplicated substrate *%s* is ignored.", TnOf(net), nl_inst_name(sub),
                m.label.c_str());
        return;
    }
    m.found = true;
    ckt_current = sub;
    if (CktInactive(sub))
        CktLine("*" + m.label + ":" + part);
    else
        CktLine(" " + m.label + ":" + part);
    WriteDataRecord(sub, part, 1);
    CktLine(std::string(" ;") + nl_inst_name(sub) + "\n");
    ckt_current = nullptr;
}

void WriteTemperature(const std::vector<PnlHandle>& temps, const std::string& label) {
    for (PnlHandle t : temps) {
        const char* l = nl_prop(t, "Label", 0x602);
        if (!l) {
            nl_inst_msg('w', t, "Property Label for temperature coefficients not found\n");
            CktLineOut("* Property Label for temperature coefficients not found\n");
            continue;
        }
        if (!strcieql(l, label.c_str())) continue;
        CktLine(label + ": ");
        Listing props;
        props.n = xxproptbl(t, &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            std::string name = text(xxpropname(props[k]));
            if (name == "primitive" || name == "Label") continue;
            if (const char* v = xxpropval(props[k]))
                CktLine(name + " = " + v + " ");
            else
                CktLine(name + " ");
        }
        CktLineOut("\n");
        return;
    }
}

void WriteStatistics(const DataEntry& d) {
    for (StatEntry& s : StatisticsList()) {
        if (!strcieql(s.reflabel.c_str(), d.reflabel.c_str()) && !strcieql(s.reflabel.c_str(), d.device.c_str()))
            continue;
        PnlHandle st = s.inst;
        const char* option = nl_prop(st, "option", 0x202);
        const bool mp = option && strcieql(option, "MP"), ri = option && strcieql(option, "RI");
        if (!mp && !ri) nl_inst_msg('w', st, "required property option incorrectly specified, expecting MP or RI");
        s.used = true;
        const std::string mark = CktInactive(st) ? "*" : "";
        const std::string owner = TnOf(xxownernet(st, 0));
        const char* a = ri ? "R" : "M";
        const char* b = ri ? "I" : "P";
        std::string line1 = mark + "+ " + a + "=" + text(nl_prop(st, a, 0x202));
        if (nl_prop(st, ri ? "MIN" : "MAX", 0x202)) line1 += ri ? " MIN=0" : " MAX=1";
        CktLine(line1 + "\n");
        CktLine(mark + "+ " + b + "=" + text(nl_prop(st, b, 0x202)) + " ;" + owner + "\\" + nl_inst_name(st) + "\n");
        return;
    }
}

void WriteDataReferences(const std::vector<PnlHandle>& temps) {
    for (const DataEntry& d : DataRecordList()) {
        if (!d.hasDevice) {
            CktLine(d.label + ": file=" + d.file + "\n");
        } else if (d.device == "UNDEFINED" && !d.hasFile) {
            if (temps.empty())
                CktLine(" " + d.label + ": DTC\n");
            else
                WriteTemperature(temps, d.label);
        } else if (d.device == "UNDEFINED" || !d.hasFile) {
            CktLine(d.label + ": file=" + d.file + "\n");
        } else {
            std::string line = d.label + ":" + d.device + " file=" + d.file;
            if (!d.intp.empty() && (d.intp.size() < 4 || d.intp[3] != '/')) line += " INTP=" + d.intp;
            CktLine(line + "\n");
            WriteStatistics(d);
            if (!d.noise.empty()) CktLine("NOI file=" + d.noise + "\n");
        }
    }
    DataRecordList().clear();
    for (const StatEntry& s : StatisticsList())
        if (!s.used)
            nl_inst_msg('w', s.inst, "%s, label was not netlisted (references statistical data)\n", s.reflabel.c_str());
}

void WriteImpedanceData(const std::vector<PnlHandle>& imps) {
    for (PnlHandle inst : imps) {
        const char* label = nl_prop(inst, "Label", 0x202);
        if (!label) {
            nl_inst_msg('w', inst, "Property Label for Impedance data not found\n");
            CktLineOut("* Property Label for Impedance data not found\n");
            continue;
        }
        CktLine(std::string(label) + ": IMP");
        if (const char* intp = nl_prop(inst, "INTP", 0x202)) {
            std::string v = intp;
            if (!strcieql(intp, "lin") && !strcieql(intp, "cub")) {
                xxerror('w', "\n\\\\%s\\%s | Property INTP for Impedance data should be either LIN or CUB\n",
                        nl_subckt.c_str(), nl_inst_name(inst));
                v = "CUB";
            }
            CktLine(" INTP=" + v + "\n");
        } else {
            CktLineOut("\n");
        }
        Listing props;
        props.n = xxproptbl(inst, &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            std::string name = text(xxpropname(props[k]));
            const char* v = xxpropval(props[k]);
            if (!v || name == "primitive" || name == "Label" || name == "INTP") continue;
            if (name[0] == 'Z')
                CktLine(std::string(v) + "\n");
            else
                CktLine(name + " " + v + "\n");
        }
        CktLine(std::string("* ") + nl_inst_name(inst) + "\n");
    }
}

void WriteGoals(const std::vector<PnlHandle>& goals) {
    for (PnlHandle inst : goals) {
        const char* label = nl_prop(inst, "Label", 0x202);
        if (!label) {
            nl_inst_msg('w', inst, "Property Label for Frequency Dependent Goals data not found\n");
            CktLineOut("* Property Label for Frequency Dependent Goals data not found\n");
            continue;
        }
        CktLine(std::string(" ") + label + ": GOAL\n");
        Listing props;
        props.n = xxproptbl(inst, &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            std::string name = text(xxpropname(props[k]));
            const char* v = xxpropval(props[k]);
            if (v && name != "primitive" && name != "Label") CktLine(std::string(" ") + v + "\n");
        }
        CktLine(std::string("* ") + nl_inst_name(inst) + "\n");
    }
}

void WriteLibraries(const std::vector<PnlHandle>& libs) {
    for (PnlHandle inst : libs) {
        const char* file = nl_prop(inst, "filename", 0x602);
        if (!file) {
            nl_inst_msg('w', inst, "Property filename for .Lib data not found\n");
            CktLine(std::string(".LIB NOM.LIB ;") + nl_inst_name(inst) + "\n");
            continue;
        }
        if (CktInactive(inst))
            CktLine(std::string("*.LIB ") + file + " ;" + nl_inst_name(inst) + "\n");
        else
            CktLine(std::string(" .LIB ") + file + " ;" + nl_inst_name(inst) + "\n");
    }
}

void WriteModels(const std::vector<PnlHandle>& mods) {
    for (PnlHandle inst : mods) {
        const char* ref = nl_prop(inst, "ref_label", 0x200);
        const char* type = nl_prop(inst, "device_type", 0x200);
        if (!ref) {
            nl_inst_msg('w', inst, "Property ref_label for .Model data not found\n");
            CktLineOut("* Property ref_label for .Model data not found\n");
            continue;
        }
        if (!type) {
            nl_inst_msg('w', inst, "Property device_type for .Model data not found\n");
            CktLineOut("* Property device_type for .Model data not found\n");
            continue;
        }
        CktLineOut("\n");
        ckt_current = inst;
        MarkInactiveCkt(inst);
        CktLine(std::string(" .MODEL ") + ref + " ");
        CktLine(std::string(type) + " (");
        Listing props;
        props.n = xxproptbl(inst, &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            std::string name = text(xxpropname(props[k]));
            if (name == "primitive" || name == "ref_label" || name == "device_type") continue;
            if (const char* v = xxpropval(props[k]))
                CktLine(name + " = " + v + " ");
            else
                CktLine(name + " ");
        }
        CktLine(std::string(")") + "; " + nl_inst_name(inst) + "\n");
        ckt_current = nullptr;
    }
}

void WriteNoise(const std::vector<PnlHandle>& nois) {
    for (PnlHandle inst : nois) {
        ckt_current = inst;
        WriteCircuitElement(inst, ".NOI");
        Listing props;
        props.n = xxproptbl(inst, &props.a, nullptr, 2);
        for (int k = 0; k < props.n; ++k) {
            std::string name = text(xxpropname(props[k]));
            const char* v = xxpropval(props[k]);
            if (!v || nl_is_one_of(name.c_str(), {"primitive", "type", "name", "fn", "fcp"})) continue;
            CktLine(" " + name + " = " + v);
        }
        CktLine(std::string("\n* ") + nl_inst_name(inst) + "\n");
        CktLineOut(CktInactive(inst) ? "*.ENDN\n" : " .ENDN\n");
        ckt_current = nullptr;
    }
}

}  // namespace

int IsSubstrateInstance(PnlHandle inst) {
    const char* p = xxsympart(inst);
    if (nl_is_one_of(p, {"ms", "cpw", "gcpw", "slot", "ss", "sl", "ms4", "osl"})) return 1;
    return strcieql(p, "rwg") && xxporttbl(inst, nullptr, nullptr, 0) == 0 ? 1 : 0;
}

void WriteCircuitDataBlock(PnlHandle top) {
    const std::vector<PnlHandle> libs = top_instances(top, ".LIB"), mods = top_instances(top, ".MODEL"),
                                 nois = top_instances(top, ".NOI"), imps = top_instances(top, "impdata"),
                                 goals = top_instances(top, "optdata"), temps = top_instances(top, ".temp");
    bool realLabel = false;
    for (const DataEntry& d : DataRecordList()) realLabel = realLabel || d.label != "UNDEFINED";
    Listing nets;
    nets.n = xxnettbl(nullptr, &nets.a, nullptr, 0);
    int substrates = 0;
    PnlHandle firstNet = nullptr, firstSub = nullptr;
    for (int i = 0; i < nets.n; ++i) {
        Listing subs;
        Instances(nets[i], subs, IsSubstrateInstance);
        substrates += subs.n;
        if (subs.n && !firstNet) {
            firstNet = nets[i];
            firstSub = subs[0];
        }
    }
    if (libs.empty() && mods.empty() && nois.empty() && imps.empty() && goals.empty() && temps.empty() && !realLabel &&
        substrates == 0 && !nl_model_labels() && DataRecordList().empty() && DeviceModelList().empty() &&
        StateCircuits().empty())
        return;
    CktLineOut("DATA\n");
    if (substrates == 0 && nl_model_labels()) CktLineOut("*  Substrate data not found in data block\n");
    if (substrates > 0 && !nl_model_labels()) {
        xxerror('w', "\n\\\\%s\\%s| Substrate data found, without a reference", TnOf(firstNet), nl_inst_name(firstSub));
        CktLineOut("*  Substrate data found, without a reference\n");
    }
    for (int i = 0; i < nets.n; ++i) {
        Listing subs;
        Instances(nets[i], subs, IsSubstrateInstance);
        for (ModelLabel* m = nl_model_labels(); m; m = m->next)
            for (int k = 0; k < subs.n; ++k) {
                const char* label = nl_prop(subs[k], "Label", 0x202);
                if (label && strcieql(label, m->label.c_str())) {
                    nl_subckt = TnOf(nets[i]);
                    WriteSubstrate(nets[i], subs[k], *m);
                }
            }
    }
    for (ModelLabel* m = nl_model_labels(); m; m = m->next)
        if (!m->found) {
            xxerror('w', "\n\\\\%s\\%s| Substrate data: %s not found in data block", m->subckt.c_str(),
                    nl_inst_name(m->inst), m->label.c_str());
            CktLine("*  Substrate data: " + m->label + " not found in data block\n");
        }
    if (!realLabel && !temps.empty()) {
        nl_inst_msg('w', temps[0], "Temperature coefficient found, without a reference");
        CktLineOut("*  Temperature coefficient found, without a reference\n");
    }
    WriteDataReferences(temps);
    for (const DataEntry& d : DeviceModelList()) {
        if (!d.hasFile)
            CktLineOut(" .LIB NOM.LIB\n");
        else
            CktLine(".LIB " + d.file + "\n");
    }
    DeviceModelList().clear();
    WriteImpedanceData(imps);
    WriteGoals(goals);
    WriteLibraries(libs);
    WriteModels(mods);
    WriteNoise(nois);
    for (const StateCkt& s : StateCircuits()) {
        if (s.label.empty()) continue;
        CktLine(" " + s.label + ":\n");
        for (const auto& p : s.pairs) CktLine("   " + p.second + " " + p.first + "\n");
    }
    CktLineOut("END\n");
}
