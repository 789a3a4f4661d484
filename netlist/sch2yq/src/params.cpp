// Parameters of circuit elements: the model parameter table of the circuit simulator's
// models, n-port data and device model references, statistics, and elements the table does
// not know.
#include <cstdlib>
#include <cstring>

#include "labels.h"
#include "nlrun.h"
#include "sch2yq.h"

namespace {

struct ModelParam {
    std::string name;  // lower case
    int code;          // kind * 1000 + type
};
struct ModelOption {
    bool unknown = false;  // parameters not known: the instance's other properties as they stand
    std::vector<ModelParam> params;
};
struct Model {
    const char* name;
    int type;  // 11: a line model that refers to a substrate
    std::vector<ModelOption> options;
};

struct ModelText {
    const char* name;
    int type;
    const char* options;
};
const ModelText kModels[] = {
#define NL_MODEL(n, t, o) {n, t, o},
#include "models.def"
#undef NL_MODEL
};
static_assert(sizeof kModels / sizeof kModels[0] == 128, "the circuit models");

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const std::vector<Model>& models() {
    static const std::vector<Model> table = [] {
        std::vector<Model> t;
        for (const ModelText& m : kModels) {
            Model model{m.name, m.type, {}};
            std::string text = m.options;
            size_t start = 0;
            while (!trim(text).empty()) {
                size_t bar = text.find('|', start);
                std::string opt = trim(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                ModelOption o;
                size_t p = 0;
                while (p < opt.size()) {
                    size_t q = opt.find(' ', p);
                    std::string word = opt.substr(p, q == std::string::npos ? std::string::npos : q - p);
                    size_t colon = word.rfind(':');
                    if (word == "*")
                        o.unknown = true;
                    else if (!word.empty())
                        o.params.push_back(ModelParam{word.substr(0, colon), atoi(word.c_str() + colon + 1)});
                    if (q == std::string::npos) break;
                    p = q + 1;
                }
                model.options.push_back(std::move(o));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            t.push_back(std::move(model));
        }
        return t;
    }();
    return table;
}

std::vector<DataEntry> g_data, g_devices;
std::vector<StatEntry> g_stats;

std::string text_or_empty(const char* s) { return s ? s : ""; }

void AddDataRecord(std::vector<DataEntry>& list, PnlHandle inst, const char* part, const char* label,
                   const char* device, const char* file, const char* intp, const char* noise, const char* reflabel) {
    if (!device && !strcieql(part, "optmdata")) {
        nl_inst_msg('m', inst, "missing device name for optimization modeling data.\n");
        return;
    }
    DataEntry e;
    e.label = text_or_empty(label);
    e.device = text_or_empty(device);
    e.hasDevice = device != nullptr;
    e.file = text_or_empty(file);
    e.hasFile = file != nullptr;
    e.intp = text_or_empty(intp);
    e.noise = text_or_empty(noise);
    e.reflabel = text_or_empty(reflabel);
    list.insert(list.begin(), std::move(e));
}

const char* owner_tn(PnlHandle inst) { return TnOf(xxownernet(inst, 0)); }

// The properties with a value that the option's own parameters did not write.
void WriteOtherProperties(PnlHandle inst, const std::vector<ModelParam>& written) {
    Listing props;
    props.n = xxproptbl(inst, &props.a, nullptr, 2);
    for (int i = 0; i < props.n; ++i) {
        const char* name = xxpropname(props[i]);
        const char* value = xxpropval(props[i]);
        if (!name || !value || strcmp(name, "primitive") == 0 || strcmp(name, "label") == 0) continue;
        bool known = false;
        for (const ModelParam& p : written) known = known || strcieql(p.name.c_str(), name);
        if (!known) CktLine(std::string(" ") + name + " = " + value);
    }
}

}  // namespace

int FindModelIndex(const char* part) {
    if (!part || !*part || strlen(part) > 8) return -1;
    const std::vector<Model>& t = models();
    for (size_t i = 0; i < t.size(); ++i)
        if (strcmp(t[i].name, part) == 0) return int(i) + 1;
    return -1;
}

int KeywordSuppressed(const char* part, const char* name) {
    return strcmp(name, "mod") == 0 && nl_is_one_of(part, {"cros", "tee", "bend", "tfc"}) ? 1 : 0;
}

int KeywordEnabled(PnlHandle inst, const char* part, const char* name) {
    if (!nl_is_one_of(part, {"res", "ind", "cst", "circ", "tee", "lang", "npor", "bend", "open"})) return 1;
    const char* v = nl_prop(inst, name, 0x202);
    return v && strcieql(v, "on") ? 1 : 0;
}

int WriteModOption(PnlHandle inst) {
    const char* mod = nl_prop(inst, "MOD", 0x602);
    if (!mod) return 0;
    CktLine(std::string(" MOD = ") + mod);
    return 1;
}

int printModelProperties(PnlHandle inst, const char* part, int option, int kind, const NlVariant& variant) {
    const int m = FindModelIndex(part);
    if (m < 0) return 0;
    const Model& model = models()[size_t(m - 1)];
    if (strcmp(model.name, "sho") == 0) return 0;
    if (option < 1 || option > int(model.options.size())) {
        nl_inst_msg('w', inst, "nOpt too large in printModelProperties.");
        CktLineOut("\n;Error:nOpt too large in printModelProperties.");
        return 0;
    }
    const ModelOption& o = model.options[size_t(option - 1)];
    if (o.unknown && o.params.empty()) {
        WriteGenericElement(inst);
        return m;
    }
    const char* kv = variant.pair_values("KorV");
    const std::string firstValue = variant.pairs.empty() ? "" : variant.pairs[0].values;
    bool modelNameWritten = false;
    for (const ModelParam& p : o.params) {
        const int pk = p.code / 1000, t = p.code % 1000;
        if (pk != 0 && pk != kind) continue;
        const std::string& name = p.name;
        switch (t) {
        case 1:
        case 2:
        case 7:
        case 8: {
            const char* value = nullptr;
            if (name == "name") {
                value = nl_prop(inst, "name", 0x602);
                if (!value) value = nl_inst_name(inst);
            } else {
                value = nl_prop(inst, name.c_str(), 0x202);
                if (!value && kv && strcieql(name.c_str(), kv) && nl_has_prop(inst, name.c_str(), 0x202)) value = "1";
            }
            if (value) {
                CktLine(" " + name + " = " + value);
            } else if (strcieql(part, "fet") && (name == "w" || name == "l") &&
                       strcieql(text_or_empty(nl_prop(inst, "fetmodel", 0x200)).c_str(), "bsim3")) {
                nl_inst_msg('w', inst, "Required property for model BSIM3 not specified: %s\n", name.c_str());
            } else if ((t == 1 || t == 7) && !strcieql(firstValue.c_str(), "device")) {
                nl_inst_msg('w', inst, "Required property not specified: %s\n", name.c_str());
            }
            break;
        }
        case 3:
        case 4:
            if (!KeywordSuppressed(part, name.c_str()) && (t == 3 || KeywordEnabled(inst, part, name.c_str())))
                CktLine(" " + name);
            break;
        case 5:
        case 6: {
            const char* label = nl_prop(inst, "label", 0x200);
            if (nl_is_one_of(part, {"fet", "dfet"})) {
                if (label) {
                    CktLine(std::string(" ") + label);
                    AddDataRecord(g_data, inst, part, label, "UNDEFINED", nullptr, nullptr, nullptr, nullptr);
                }
            } else if (strcieql(part, "npor")) {
                char* generated = NewLabelName();
                if (generated) {
                    CktLine(std::string(" ") + generated);
                    WriteNportData(inst, part, generated);
                    free(generated);
                }
            } else {
                if (label) CktLine(std::string(" ") + label);
                if (model.type == 11) AddModelLabel(label, owner_tn(inst), inst);
                if (!label && t == 5) nl_inst_msg('m', inst, "parameter label for element not specified\n");
            }
            break;
        }
        case 9: {
            if (modelNameWritten) break;
            modelNameWritten = true;
            const char* source = strcieql(part, "diod")  ? "model"
                                 : strcieql(part, "bip") ? "bipmodel"
                                 : strcieql(part, "fet") ? "type"
                                                         : nullptr;
            const char* v = source ? nl_prop(inst, source, 0x200) : name.c_str();
            if (v) CktLine(std::string(" ") + v + " ");
            break;
        }
        default: break;
        }
    }
    if (o.unknown) WriteOtherProperties(inst, o.params);
    return m;
}

int WriteDataElement(PnlHandle inst, const char* part) {
    if (strcieql(part, "imp")) {
        if (const char* label = nl_prop(inst, "Label", 0x202))
            CktLine(std::string(" ") + label);
        else
            nl_inst_msg('w', inst, "Required label for element not specified");
        return 1;
    }
    char* label = NewLabelName();
    if (!label) return 0;
    CktLine(std::string(" ") + label);
    const char* option = nl_prop(inst, "option", 0x200);
    if (option && option[0] != '*') CktLine(std::string(" ") + option);
    const char* chosen = nullptr;
    int on = 0;
    for (const char* o : {"SS", "SO", "SHS"}) {
        const char* v = nl_prop(inst, o, 0x200);
        if (v && strcieql(v, "on")) {
            chosen = o;
            ++on;
        }
    }
    if (on > 1) nl_inst_msg('w', inst, "Only one of the options *SS/SO/SHS* can be specified\n");
    if (chosen) CktLine(std::string(" ") + chosen);
    AddDataRecord(g_data, inst, part, label, nl_prop(inst, "device", 0x200), nl_prop(inst, "file", 0x202),
                  nl_prop(inst, "intp", 0x200), nl_prop(inst, "noifile", 0x200), nl_prop(inst, "label", 0x200));
    free(label);
    return 1;
}

int WriteNportData(PnlHandle inst, const char* part, const char* label) {
    AddDataRecord(g_data, inst, part, label, nl_prop(inst, "Device", 0x202), nl_prop(inst, "File", 0x202),
                  nl_prop(inst, "Intp", 0x202), nl_prop(inst, "noifile", 0x202), nullptr);
    return 1;
}

int WriteOptimizationData(PnlHandle inst, const char* part) {
    const char* label = nl_prop(inst, "Label", 0x202);
    if (!label) nl_inst_msg('w', inst, "Required label for element not specified");
    const char* file = nl_prop(inst, "file", 0x202);
    if (!file && strcieql(part, "optmdata")) nl_inst_msg('w', inst, "Required file name for element not specified");
    AddDataRecord(g_data, inst, part, label, nl_prop(inst, "device", 0x202), file, nl_prop(inst, "intp", 0x202),
                  nullptr, nullptr);
    return 1;
}

int WriteDeviceModel(PnlHandle inst, const char* part) {
    const char* mod = nl_has_prop(inst, "Mod", 0x202) ? nl_prop(inst, "Mod", 0x202) : nl_inst_name(inst);
    const char* name = nl_prop(inst, "Name", 0x202);
    if (!mod) {
        nl_inst_msg('w', inst, "Required Mod for element not specified");
        return 0;
    }
    if (!nl_is_one_of(part, {"bip", "diod", "fet", "jfet"}))
        CktLine(std::string(" MOD=") + mod + " NAME=" + text_or_empty(name));
    DataEntry e;
    e.label = mod;
    e.device = text_or_empty(name);
    e.hasDevice = name != nullptr;
    const char* file = nl_prop(inst, "File", 0x202);
    e.file = text_or_empty(file);
    e.hasFile = file != nullptr;
    e.intp = text_or_empty(nl_prop(inst, "Intp", 0x202));
    g_devices.insert(g_devices.begin(), std::move(e));
    return 1;
}

void AddStatistics(PnlHandle inst) {
    const char* ref = nl_prop(inst, "ref_label", 0x200);
    if (!ref) {
        nl_inst_msg('w', inst, "Required Property ref_label not specified\n");
        return;
    }
    for (const StatEntry& s : g_stats)
        if (strcieql(s.reflabel.c_str(), ref)) {
            nl_inst_msg('w', inst, "%s, Duplicate label for statistial data specified\n", ref);
            return;
        }
    g_stats.insert(g_stats.begin(), StatEntry{inst, ref, false});
}

int WriteGenericElement(PnlHandle inst) {
    if (xxproptbl(inst, nullptr, nullptr, 2) > 1) WriteOtherProperties(inst, {});
    if (const char* label = nl_prop(inst, "label", 0)) {
        AddModelLabel(label, nl_subckt.c_str(), inst);
        CktLine(std::string(" ") + label);
    }
    return 0;
}

std::vector<DataEntry>& DataRecordList() { return g_data; }
std::vector<DataEntry>& DeviceModelList() { return g_devices; }
std::vector<StatEntry>& StatisticsList() { return g_stats; }

void params_reset() {
    g_data.clear();
    g_devices.clear();
    g_stats.clear();
}
