// The SystemNetlist: the line writer, node numbers, element lines, the SYS block of each
// sub-circuit, the variable lines and the DATA, SWEEP and SOURCE blocks.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datatab.h"
#include "labels.h"
#include "nlrun.h"
#include "sch2wz.h"

FILE* sph_out = nullptr;
int sph_digital_count = 0;
PnlHandle sph_current = nullptr;

namespace {

int g_col = 0;


}  // namespace

bool ValueFits(PnlHandle inst, const std::string& name, const char* value) {
    if (nl_one_word(value) && nl_one_word(name.c_str(), kNotInAName)) return true;
    nl_inst_msg('w', inst, "value of %s cannot be read by the simulator as one word; not written.\n",
                nl_comment(name).c_str());
    return false;
}

bool NameFits(PnlHandle inst, const char* name) {
    if (nl_one_word(name, kNotInAName)) return true;
    nl_inst_msg('w', inst, "label %s cannot be read by the simulator as one word; not written.\n",
                nl_comment(name).c_str());
    return false;
}

// A value of a block where a line holds the rest of it: blanks are allowed, line ends not.
bool LineFits(PnlHandle inst, const std::string& name, const char* value) {
    bool ok = nl_one_word(name.c_str(), kNotInAName);
    for (const char* c = value; ok && *c; ++c) ok = static_cast<unsigned char>(*c) >= 0x20 || *c == '\t';
    if (!ok)
        nl_inst_msg('w', inst, "value of %s cannot be read by the simulator on one line; not written.\n",
                    nl_comment(name).c_str());
    return ok;
}

namespace {

void marker(PnlHandle inst) {
    if (!MarkInactive(inst)) SphLineOut(" ");
}

int IsMediumInstance(PnlHandle inst) {
    const char* p = xxsympart(inst);
    if (strcieql(p, "ms") || strcieql(p, "sl")) return 1;
    return strcieql(p, "rwg") && xxporttbl(inst, nullptr, nullptr, 0) == 0 ? 1 : 0;
}
int IsSweepInstance(PnlHandle inst) { return strcieql(xxsympart(inst), "sweep") ? 1 : 0; }
int IsSusoInstance(PnlHandle inst) { return strcieql(xxsympart(inst), "suso") ? 1 : 0; }

// The per-block node table.
struct NodeTable {
    Listing nodes;
    std::vector<int> numbers;
    int of(PnlHandle node) const { return NodeNumberOf(node, nodes.a, numbers.data(), nodes.n); }
};

int WriteElementHead(PnlHandle inst, const char* part, const NodeTable& nt) {
    Listing ports;
    ports.n = xxporttbl(inst, &ports.a, nullptr, 8);
    if (ports.n < 1) return 0;
    marker(inst);
    const char* name = xxsymname(inst, 0);
    const bool labelled =
        name && !strchr(name, '#') && !(!nl_has_prop(inst, "primitive", 0) && nl_has_prop(inst, "Inst_name", 0));
    if (labelled && NameFits(inst, name)) SphLineOut((std::string(name) + ": ").c_str());
    SphLineOut(part);
    for (int i = 0; i < ports.n; ++i) {
        char num[24];
        snprintf(num, sizeof num, " %d", nt.of(xxportnode(ports[i], 0)));
        SphLineOut(num);
    }
    return ports.n;
}

void WriteElementLine(PnlHandle inst, const NodeTable& nt) {
    sph_current = inst;
    const std::string closing = " ;" + nl_comment(nl_inst_name(inst)) + "\n";
    if (PnlHandle def = xxsymnetdescr(inst)) {
        if (const char* in = nl_prop(inst, "Inst_name", 0); in && NameFits(inst, in))
            SphLineOut((std::string(in) + ": ").c_str());
        WriteElementHead(inst, TnOf(def), nt);
        SphLineOut(closing.c_str());
    } else {
        const char* p = xxsympart(inst);
        std::string part = p ? p : "";
        if (part == "var") ++sph_digital_count;
        if (!part.empty() && WriteElementHead(inst, part.c_str(), nt) > 0) {
            WriteSystemElement(inst, part.c_str());
            SphLineOut(closing.c_str());
        }
    }
    sph_current = nullptr;
}

// The medium's parameters by its data record.
void WriteMediumProperties(PnlHandle medium, const char* part) {
    int r = FindDataRecord(part, 1);
    if (r < 0) return;
    const NlDataRecord& rec = nl_data_record(r);
    for (int i = 0; i < rec.count(); ++i) {
        const NlDataParam& p = rec.params[i];
        const char* v = nl_prop(medium, p.name, 0x602);
        if (!v && strcmp(p.name, "name") == 0) v = nl_inst_name(medium);
        if (v) {
            SphLineOut((std::string(" ") + p.name + " = " + v).c_str());
        } else if (p.required) {
            xxerror('w', "\n\\\\%s\\%s| Required property not specified: %s\n", TnOf(xxownernet(medium, 0)),
                    nl_inst_name(medium), p.name);
            return;
        }
    }
}

void WriteSubstrates(PnlHandle net) {
    Listing media;
    Instances(net, media, IsMediumInstance);
    for (ModelLabel* m = nl_model_labels(); m; m = m->next)
        for (int i = 0; i < media.n; ++i) {
            const char* label = nl_prop(media[i], "Label", 0x202);
            if (!label || !strcieql(label, m->label.c_str())) continue;
            if (m->found) {
                xxerror('w', "\n\\\\%s\\%s| Duplicated substrate *%s* is ignored.", TnOf(net), nl_inst_name(media[i]),
                        m->label.c_str());
                continue;
            }
            m->found = true;
            sph_current = media[i];
            marker(media[i]);
            const char* part = xxsympart(media[i]);
            SphLineOut((m->label + ":" + part).c_str());
            WriteMediumProperties(media[i], part);
            SphLineOut((" ;" + nl_comment(nl_inst_name(media[i])) + "\n").c_str());
            sph_current = nullptr;
        }
}

// The properties of an instance as listed with flags 2.
struct Props {
    Listing l;
    explicit Props(PnlHandle obj) { l.n = xxproptbl(obj, &l.a, nullptr, 2); }
    int size() const { return l.n; }
    std::string name(int i) const {
        const char* n = xxpropname(l[i]);
        return n ? n : "";
    }
    const char* value(int i) const { return xxpropval(l[i]); }
};

}  // namespace

void sph_reset() {
    sph_out = nullptr;
    sph_digital_count = 0;
    sph_current = nullptr;
    g_col = 0;
}

int SphLineOut(const char* text) {
    if (!sph_out || !text) return g_col;
    const char* lf = strchr(text, '\n');
    const int len = int(lf ? lf - text : strlen(text));
    if ((g_col + len) / 80 > g_col / 80) {
        fputs("\n", sph_out);
        if (sph_current && nl_inactive(sph_current)) fputs("*", sph_out);
        fputs("+ ", sph_out);
        g_col = 80 * (g_col / 80) + 82 + len;
    } else {
        g_col += len;
    }
    fputs(text, sph_out);
    if (lf) g_col = int(strlen(strrchr(text, '\n') + 1));
    return g_col;
}

void SphDirect(const char* format, ...) {
    if (!sph_out) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(sph_out, format, ap);
    va_end(ap);
}

int MarkInactive(PnlHandle inst) {
    if (!nl_inactive(inst)) return 0;
    SphLineOut("*");
    return 1;
}

int NumberSystemNodes(PnlHandle net, const PnlHandle* nodes, int* numbers, int count) {
    (void)net;
    for (int i = 0; i < count; ++i) {
        const char* name = xxnodename(nodes[i], 0);
        int v = name ? atoi(name) : 0;
        numbers[i] = UnusedNodeNumber(v, numbers, i) > 0 ? v : 0;
    }
    for (int i = 0; i < count; ++i) {
        if (numbers[i]) continue;
        const char* name = xxnodename(nodes[i], 0);
        const char* d = name ? strpbrk(name, "0123456789") : nullptr;
        if (d && UnusedNodeNumber(atoi(d), numbers, count) > 0) numbers[i] = atoi(d);
    }
    int next = 1;
    for (int i = 0; i < count; ++i) {
        if (numbers[i]) continue;
        while (UnusedNodeNumber(next, numbers, count) < 0) ++next;
        numbers[i] = next;
    }
    for (int i = 0; i < count; ++i) {
        const char* name = xxnodename(nodes[i], 0);
        if (name && strcieql(name, "GND")) {
            numbers[i] = 0;
            break;
        }
    }
    return 1;
}

int WriteVarBlock(PnlHandle net, const char* primitive, const char* separator, const char* lineEnd, const char* head,
                  const char* tail) {
    nl_cur_primitive = primitive;
    Listing vars;
    Instances(net, vars, MatchCurPrimitive);
    if (vars.n == 0) return 0;
    SphDirect("%s", head);
    for (int i = 0; i < vars.n; ++i) {
        Props props(vars[i]);
        for (int k = 0; k < props.size(); ++k) {
            std::string name = props.name(k);
            name = name.substr(0, name.find(' '));
            const char* value = props.value(k);
            if (name == "primitive" || !value) continue;  // a variable needs its value
            if (!ValueFits(vars[i], name, value)) continue;
            sph_current = vars[i];
            if (!MarkInactive(vars[i])) SphDirect(" ");
            SphDirect("%s%s %s ;%s %s", name.c_str(), separator, value, nl_comment(nl_inst_name(vars[i])).c_str(),
                      lineEnd);
        }
    }
    sph_current = nullptr;
    SphDirect("\n%s", tail);
    return vars.n;
}

void WriteSysBlock(PnlHandle net, int level) {
    nl_subckt = TnOf(net);
    sph_digital_count = 0;
    NodeTable nt;
    nt.nodes.n = xxnodetbl(net, &nt.nodes.a, nullptr, 0);
    nt.numbers.assign(size_t(nt.nodes.n), 0);
    NumberSystemNodes(net, nt.nodes.a, nt.numbers.data(), nt.nodes.n);

    SphDirect("SYS\n");
    Listing syms;
    Instances(net, syms);
    for (int i = 0; i < syms.n; ++i) WriteElementLine(syms[i], nt);

    Listing ports;
    ports.n = xxporttbl(net, &ports.a, nullptr, 8);
    if (ports.n > 0) {
        SphDirect("%s: %dPOR", nl_subckt.c_str(), ports.n);
        for (int i = 0; i < ports.n; ++i) SphDirect(" %d", nt.of(xxportnode(ports[i], 0)));
    } else if (level == 0 && sph_digital_count > 0) {
        SphDirect("sys_name: %s", nl_subckt.c_str());
    } else if (level == 0) {
        xxerror('w', "No port or no digital element in top schematic\n");
        NetlistExit(-1);
    } else {
        xxerror('e', "No port in subschematic\n");
        NetlistExit(-1);
    }
    SphDirect("\nEND\n");
    for (int i = 0; i < ports.n; ++i) {
        const char* name = xxportname(ports[i], 0);
        SphDirect("*   port %s: %d\n", nl_comment(name ? name : "").c_str(), nt.of(xxportnode(ports[i], 0)));
    }
    SphDirect("\n");
}

void WriteSystemDataBlock(PnlHandle top) {
    Listing nets;
    nets.n = xxnettbl(nullptr, &nets.a, nullptr, 0);
    int media = 0;
    PnlHandle firstNet = nullptr, firstMedium = nullptr;
    for (int i = nets.n - 1; i >= 0; --i) {
        Listing m;
        Instances(nets[i], m, IsMediumInstance);
        media += m.n;
    }
    for (int i = 0; i < nets.n && !firstNet; ++i) {
        Listing m;
        Instances(nets[i], m, IsMediumInstance);
        if (m.n) {
            firstNet = nets[i];
            firstMedium = m[0];
        }
    }
    if (media == 0 && !nl_model_labels() && sph_data_ref_count() == 0) return;
    SphDirect("DATA\n");
    if (media == 0 && nl_model_labels()) SphDirect("* Substrate data not found in data block\n");
    if (media > 0 && !nl_model_labels()) {
        xxerror('w', "\n\\\\%s\\%s| Substrate data found, without a reference.", TnOf(firstNet),
                nl_inst_name(firstMedium));
        SphDirect("* Substrate data found without a reference\n");
    }
    WriteSubstrates(top);
    for (int i = 0; i < nets.n; ++i)
        if (nets[i] != top) WriteSubstrates(nets[i]);
    for (ModelLabel* m = nl_model_labels(); m; m = m->next)
        if (!m->found) {
            xxerror('w', "\n\\\\%s\\%s| Substrate data: %s not found in data block", m->subckt.c_str(),
                    nl_inst_name(m->inst), m->label.c_str());
            SphDirect("*  Substrate data: %s not found in data block\n", m->label.c_str());
        }
    for (int i = 0; i < sph_data_ref_count(); ++i) {
        const DataRef& r = *sph_data_ref(i);
        if (!r.hasDevice)
            SphDirect(" %s: file=%s\n", r.label.c_str(), r.file.c_str());
        else
            SphDirect(" %s:%s file=%s\n", r.label.c_str(), r.device.c_str(), r.file.c_str());
    }
    sph_data_refs_clear();
    SphDirect("END\n");
}

void WriteSweepBlock(PnlHandle top) {
    Listing sweeps;
    Instances(top, sweeps, IsSweepInstance, 0x60);
    if (sweeps.n == 0) return;
    int active = 0;
    for (int i = 0; i < sweeps.n; ++i) active += nl_inactive(sweeps[i]) ? 0 : 1;
    SphDirect(active ? "%s\n" : "*%s\n", "SWEEP");
    for (int i = sweeps.n - 1; i >= 0; --i) {
        PnlHandle s = sweeps[i];
        Props props(s);
        if (props.size() == 0) continue;
        const char* label = nl_prop(s, "Label", 0x202);
        if (!NameFits(s, label ? label : nl_inst_name(s))) continue;
        sph_current = s;
        if (!MarkInactive(s)) SphDirect(" ");
        if (label)
            SphDirect(" %s: \n", label);
        else
            SphDirect("%s: ", nl_inst_name(s));
        const int n = props.size();
        for (int j = 0; j < n; ++j) {
            std::string name = props.name(j);
            if (name == "primitive" || name == "Label") {
                if (j == n - 1) SphDirect("\t;%s\n", nl_comment(nl_inst_name(s)).c_str());
                continue;
            }
            const char* value = props.value(j);
            if (!value || !LineFits(s, name, value)) continue;
            if (!MarkInactive(s)) SphDirect(" ");
            SphDirect("   %s ", name.c_str());
            if (j == n - 2 && props.name(n - 1) == "primitive")
                SphDirect("  %s", value);
            else
                SphDirect("  %s\n", value);
        }
        sph_current = nullptr;
    }
    SphDirect(active ? "END\n" : "*END\n");
}

void WriteSourceBlock(PnlHandle top) {
    Listing sources;
    Instances(top, sources, IsSusoInstance);
    if (sources.n == 0) return;
    SphDirect("%s\n", "SOURCE");
    for (int i = sources.n - 1; i >= 0; --i) {
        PnlHandle s = sources[i];
        Props props(s);
        if (props.size() == 0) continue;
        const char* given = nl_prop(s, "Label", 0x202);
        if (!NameFits(s, given ? given : nl_inst_name(s))) continue;
        bool lines = true;
        for (int k = 0; k < props.size() && lines; ++k)
            if (props.value(k)) lines = LineFits(s, props.name(k), props.value(k));
        if (!lines) continue;
        if (const char* label = given) {
            SphDirect(" %s: \n", label);
        } else {
            SphDirect("%s: \n", nl_inst_name(s));
            nl_inst_msg('w', s, "Required property Label not specified");
        }
        const char* type = nl_prop(s, "type", 0x200);
        const bool multitone = type && strcieql(type, "multitone");
        if (multitone) SphDirect("   CARRIERS\n");
        auto required = [&](const std::string& name) {
            nl_inst_msg('w', s, "Required property not specified: %s\n", name.c_str());
        };
        for (int k = 0; k < props.size(); ++k) {
            std::string name = props.name(k);
            if (!strncieql(name.c_str(), "carrier", 7)) continue;
            const char* value = props.value(k);
            if (!value) {
                if (multitone && strcieql(name.c_str(), "carrier2")) required(name);
                continue;
            }
            if (strcieql(name.c_str(), "carriers")) {
                SphDirect("   %s\n", name.c_str());
                std::string items = value;
                size_t start = 0;
                for (;;) {
                    size_t comma = items.find(',', start);
                    SphDirect("     %s\n", items.substr(start, comma - start).c_str());
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            } else {
                SphDirect("     %s\n", value);
            }
        }
        for (int k = 0; k < props.size(); ++k) {
            std::string name = props.name(k);
            if (!strcieql(name.c_str(), "Freq")) continue;
            if (const char* value = props.value(k))
                SphDirect("   %s\t%s\n", name.c_str(), value);
            else
                required(name);
        }
        for (int k = 0; k < props.size(); ++k) {
            std::string name = props.name(k);
            const char* value = props.value(k);
            if (!value || strncieql(name.c_str(), "carrier", 7)) continue;
            bool skip = false;
            for (const char* x : {"Freq", "p1", "type", "label", "primitive"}) skip = skip || strcieql(name.c_str(), x);
            if (!skip) SphDirect("   %s\t%s\n", name.c_str(), value);
        }
        for (int k = 0; k < props.size(); ++k) {
            std::string name = props.name(k);
            if (!strcieql(name.c_str(), "p1")) continue;
            if (const char* value = props.value(k))
                SphDirect("   %s\t%s\t;%s\n", name.c_str(), value, nl_comment(nl_inst_name(s)).c_str());
            else
                required(name);
        }
    }
    SphDirect("END\n");
}
