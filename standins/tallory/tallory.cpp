// The stand-in of the part-list library: the parts of a design's whole hierarchy, read through
// the netlisters' reading library, written one line a part (instance path, symbol, properties)
// beside the top schematic as "<top>.bom", and shown in a window.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nlrun.h"
#include "plat/app.h"
#include "plat/export.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/window.h"

using namespace plat;

namespace {

struct Part {
    std::string instance, symbol, properties;
};

struct Run {
    std::string schematic, prefix, file, log;
    std::vector<Part> parts;
    FILE* out = nullptr;
    FILE* logStream = nullptr;
    PnlHandle* nets = nullptr;
} g_run;

struct Shown {
    HWND window = nullptr;
    std::vector<Part> parts;
    std::string file;
} g_shown;

constexpr int kDepth = 64;  // a use deeper than this is a loop the reading library let through

void Cleanup() {
    nl_release_design(g_run.nets);
    nl_close(g_run.out);
    nl_close(g_run.logStream);
}

std::string PropertiesOf(PnlHandle inst) {
    PnlHandle* props = nullptr;
    const int n = xxproptbl(inst, &props, nullptr, 0);
    std::string out;
    for (int i = 0; i < n; ++i) {
        const char* name = xxpropname(props[i]);
        const char* value = xxpropval(props[i]);
        if (!name || !*name) continue;
        if (!out.empty()) out += ", ";
        out += name;
        if (value && *value) out += std::string(":") + value;
    }
    xxfree(props);
    return out;
}

// Every part below a schematic: its leaves (primitives and symbols without a schematic), named
// by the instances that lead to them.
void Walk(PnlHandle net, const std::string& path, int depth) {
    PnlHandle* syms = nullptr;
    const int n = xxsymtbl(net, &syms, nullptr, 0);
    for (int i = 0; i < n; ++i) {
        PnlHandle inst = syms[i];
        if (xxflags(inst) & (XX_SYM_CONNECTOR | XX_SYM_FRAME)) continue;
        const std::string name = nl_inst_name(inst);
        const std::string full = path.empty() ? name : path + "/" + name;
        if (PnlHandle below = xxsymnetdescr(inst); below && depth < kDepth) {
            Walk(below, full, depth + 1);
            continue;
        }
        const char* symbol = xxname(xxsymdef(inst), 0);
        g_run.parts.push_back(Part{full, symbol ? symbol : "", PropertiesOf(inst)});
    }
    xxfree(syms);
}

int Body(int argc, char** argv) {
    if (const char* err = ParseComLine("partlist", &argc, &argv, nullptr)) {
        xxerror('e', "%s", err);
        NetlistExit(-1);
    }
    std::string dir, base;
    nl_split_schematic(g_run.schematic, dir, base);
    PnlHandle top = xxreadfile(nullptr, base.c_str(), nullptr, 0);
    if (!top) {
        xxerror('e', "failure reading file %s", g_run.schematic.c_str());
        NetlistExit(-1);
    }
    (void)xxnettbl(nullptr, &g_run.nets, nullptr, 0);
    Walk(top, "", 0);
    g_run.out = nl_open_output(g_run.file);
    if (!g_run.out) {
        xxerror('e', "The part list %s can not be opened.", g_run.file.c_str());
        NetlistExit(-1);
    }
    std::fprintf(g_run.out, "* Bill of materials of %s (%s)\nInstance\tSymbol\tProperties\n", g_run.schematic.c_str(),
                 g_run.prefix.c_str());
    for (const Part& p : g_run.parts)
        std::fprintf(g_run.out, "%s\t%s\t%s\n", p.instance.c_str(), p.symbol.c_str(), p.properties.c_str());
    const bool saved = nl_commit_outputs();
    const int errors = xxmsgcount;
    if (!nl_end_run() || !saved) return -1;
    return errors;
}

constexpr int kList = 101, kFile = 102;

std::intptr_t ListProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetDlgItemText(dlg, kFile, g_shown.file.c_str());
        HWND list = GetDlgItem(dlg, kList);
        ListViewAddColumns(list, {{"Instance", 120}, {"Symbol", 90}, {"Properties", 420}});
        for (const Part& p : g_shown.parts) ListViewAddRow(list, {p.instance, p.symbol, p.properties});
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) DestroyWindow(dlg);
        return TRUE;
    case WM_DESTROY: g_shown = Shown{}; return FALSE;
    default: return FALSE;
    }
}

DialogTemplate ListTemplate() {
    DialogTemplate t;
    t.caption = "Bill of Materials";
    t.cx = 380;
    t.cy = 210;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.AddItem("Static", kFile, "", 6, 6, 368, 10, 0);
    t.AddItem(kListViewClass, kList, "", 6, 20, 368, 162, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL);
    t.AddItem("Button", IDCANCEL, "&Close", 316, 188, 58, 14, DWORD(WS_TABSTOP) | BS_DEFPUSHBUTTON);
    return t;
}

void Show() {
    // The list's window outlives the run, after which the project manager unloads the library:
    // the library stays in the process while the window may show.
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&ListProc), &self) && self.dli_fname)
        (void)dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (g_shown.window && IsWindow(g_shown.window)) DestroyWindow(g_shown.window);
    g_shown.parts = g_run.parts;
    g_shown.file = g_run.file;
    static const DialogTemplate t = ListTemplate();
    g_shown.window = CreateDialogIndirectParam(t, GetMainHwnd(), ListProc, 0);
}

}  // namespace

BRV_C_API int CreatePartList(const char* schematic, const char* prefix) {
    g_run = Run{};
    g_run.schematic = schematic ? schematic : "";
    g_run.prefix = prefix ? prefix : "";
    std::string dir, base;
    nl_split_schematic(g_run.schematic, dir, base);
    g_run.file = PathJoin(dir, base + ".bom");
    g_run.log = g_run.file + ".log";
    // The schematic's folder, then the suite's library of symbols.
    std::string path = dir + "+" + PathJoin(InstallDataFolder(), "support/kvd/lib");
    std::vector<std::string> args{"partlist", "-p", path, g_run.schematic};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    nl_begin_run(Cleanup);
    xxclrinact();
    g_run.logStream = nl_open_output(g_run.log, true);
    xxlog = g_run.logStream;
    const int result = nl_guarded(Body, int(args.size()), argv.data());
    Cleanup();
    if (result != 0) {
        MessageBox(GetMainHwnd(),
                   ("The part list of " + g_run.schematic + " could not be made.\n\nSee " + g_run.log + ".").c_str(),
                   "Bill of Materials", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    Show();
    return 1;
}

BRV_C_API void DestroyPartList() {}
