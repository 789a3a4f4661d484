// Opens a project of N schematics through the desktop shell and the project manager as a user
// opens it (the tree built by the tree tool, the pane filled, the top level opened in the
// schematic editor, the project netlisted), then netlists it again with Update Project, and
// prints the time per schematic for N from 100 to 1 000 with the ratio of the largest to the
// smallest: flat means a ratio near 1 (the limit printed is 1.5).
// The hierarchy: a top schematic with a chain of N sub-schematics, each an RF two-port between
// its ports. A stand-in of the simulator's front end holds the netlist document.
// Usage: bench_ProjectOpen [runs]   (build the targets Project, Schemar, TestFrontEnd first)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "brevinor.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/module.h"
#include "plat/plat.h"
#include "shellbench.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

const char* const kTemplates[] = {
    "Project,Project,Project,Project Files (*.ssp),.ssp,Brevinor.Project,Brevinor Project,Project.DLL,,EOP",
    "Schematic,Schematic,Schematic,Schematic Files (*.sch),.sch,Brevinor.Schematic,Brevinor Schematic,Schemar.DLL,,EOP",
    "Marrowel,SystemNetlist,System Netlist,System Netlist Files (*.sph),.sph,Brevinor.SystemNetlist,Brevinor "
    "System Netlist,TestFrontEnd.DLL,,EOP"};

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Symbol(const std::string& name, const std::string& props) {
    return "[symbol2]\nbbox -20 -10 20 10\nport -20 0 100 0 in symbol 1 -20 0 0\nport 20 0 100 0 out symbol 2 20 0 0\n"
           "uniq 0\n[tools]\n[attributes]\np 1 1 50 1792 -1 Inst_name\n" +
           props + "[layers]\n<symbol>\nr 0 -20 -10 20 10\nl 100 7 0 0 0 " + name + "\n";
}

std::string Connector(const char* name, const char* io) {
    return std::string(
               "[symbol2]\nbbox -10 -10 10 10\nport 10 0 100 0 p symbol 1 10 0 0\nuniq 0\n[tools]\n"
               "[attributes]\np 1 1 50 1792 -1 Inst_name\np 0 20 50 0 0 model:connector\np 0 30 50 0 0 IO:") +
           io + "\n[layers]\n<symbol>\nr 0 -10 -10 10 10\nl 100 7 0 0 0 " + name + "\n";
}

// The project "chain" in `dir`: chain.sch uses cell0 .. cell<n-1>, each a schematic of its own.
void Generate(const fs::path& dir, int n) {
    fs::create_directories(dir);
    Put(dir / "inhier.sym", Connector("inhier", "input"));
    Put(dir / "outhier.sym", Connector("outhier", "output"));
    Put(dir / "two.sym", Symbol("two", "p 0 20 50 0 1 primitive:two\n"));
    std::string top = "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n";
    top += "w 0 0 100 0 n0 inhier.in.p 0 0 10 0 free\nw 0 0 100 0 n" + std::to_string(n) +
           " outhier.out.p 0 0 10 0 free\n";
    std::string uses = "[cell use]\nuse inhier 0 12 100 0 in\nxform 0 0 0\nuse outhier 0 12 100 0 out\nxform 0 0 0\n";
    for (int c = 0; c < n; ++c) {
        const std::string cell = "cell" + std::to_string(c), inst = "C" + std::to_string(c);
        top += "w 0 0 100 0 n" + std::to_string(c) + " " + cell + "." + inst + ".in 0 0 10 0 free\n";
        top += "w 0 0 100 0 n" + std::to_string(c + 1) + " " + cell + "." + inst + ".out 0 0 10 0 free\n";
        uses += "use " + cell + " " + std::to_string(c * 60) + " 14 100 0 " + inst + "\nxform 0 " +
                std::to_string(c * 60) + " 0\n";
        Put(dir / (cell + ".sym"), Symbol(cell, ""));
        Put(dir / (cell + ".sch"),
            "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\nw 0 0 100 0 a inhier.in.p 0 0 10 0 free\n"
            "w 0 0 100 0 a two.A1.in 0 0 10 0 free\nw 0 0 100 0 b two.A1.out 0 0 10 0 free\n"
            "w 0 0 100 0 b outhier.out.p 0 0 10 0 free\n[cell use]\nuse inhier 0 12 100 0 in\nxform 0 0 0\n"
            "use outhier 0 12 100 0 out\nxform 0 0 0\nuse two 0 14 100 0 A1\nxform 0 0 0\n"
            "p 0 0 50 0 1 MS21:2\n[comments]\n");
    }
    Put(dir / "chain.sch", top + uses + "[comments]\n");
    Put(dir / "chain.ssp",
        "[Project]\nProjectID=chain\nProjectRelease=4.0\nProjectVersion=40\nDateCreated=\n"
        "LastUpdated=\nTopLevelSchematic=" +
            (dir / "chain.sch").string() + "\nSimulator=1\nLocation=" + dir.string() +
            "/\nRelativePath=\n\n[Search Paths]\nSearchPath0=" + dir.string() + "\n[Setting]\n\n[Extra]\n\n");
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Timing {
    int schematics;
    double open, update;
};

// One start of the shell: the project opened, then Update Project, then closed.
bool RunOnce(const fs::path& root, int n, Timing* out) {
    const fs::path dir = root / ("chain" + std::to_string(n));
    Generate(dir, n);
    shell::CBrevinor app;
    app.m_pszExeName = "brevinor";
    char* argv[] = {const_cast<char*>("brevinor")};
    app.SetCommandLine(1, argv);
    if (!app.InitApplication() || !app.InitInstance()) return false;
    HWND main = GetMainHwnd();
    Document* doc = nullptr;
    out->schematics = n + 1;
    out->open = Seconds([&] {
        doc = app.OpenDocumentFile((dir / "chain.ssp").c_str());
        PumpMessages();
    });
    const bool opened = doc && GetProp(main, "ProjectCmdUI") && fs::exists(dir / "chain.sph");
    fs::remove(dir / "chain.sph");
    out->update = Seconds([&] {
        SendMessage(main, WM_COMMAND, 26456, 0);
        PumpMessages();
    });
    const bool netlisted = fs::exists(dir / "chain.sph");
    if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd) app.m_pMainWnd->DestroyWindow();
    app.ExitInstance();
    if (!opened || !netlisted)
        fprintf(stderr, "the project of %d schematics did not %s\n", n, opened ? "netlist" : "open");
    return opened && netlisted;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path root = bench_shell_root("prjbench");
    // The suite's modules and the front end's stand-in, in one library folder.
    bench_shell_modules(root, {"Project", "Schemar", "Arbolyn", "Versiq", "Tallory", "Sch2Wz", "Sch2Yq"},
                        {"projecttest/lib/TestFrontEnd.so"});
    InitGuiDefault();
    std::string profile;
    if (!bench_shell_profile(root,
                             {{{"Template List", "Template1"}, kTemplates[0]},
                              {{"Template List", "Template2"}, kTemplates[1]},
                              {{"Template List", "Template3"}, kTemplates[2]},
                              {{"Template List", "Simulator"}, "Marrowel"},
                              {{"Project", "SkipNetlist"}, "0"},
                              {{"Settings", "ShowCmd"}, "9"}},
                             &profile)) {
        std::fprintf(stderr, "the shell's profile could not be written\n");
        return 1;
    }

    std::vector<Timing> best;
    for (int n : {100, 250, 500, 1000}) {
        Timing b{0, 1e30, 1e30};
        for (int r = 0; r < runs; ++r) {
            Timing t{};
            if (!RunOnce(root, n, &t)) return 1;
            b = Timing{t.schematics, std::min(b.open, t.open), std::min(b.update, t.update)};
        }
        best.push_back(b);
    }
    printf("Project open and netlist through the shell (best of %d)\n", runs);
    printf("  schematics   open s   per schematic ms   update s   per schematic ms\n");
    for (const Timing& t : best)
        printf("  %10d %8.3f %18.3f %10.3f %18.3f\n", t.schematics, t.open, 1e3 * t.open / t.schematics, t.update,
               1e3 * t.update / t.schematics);
    const Timing &lo = best.front(), &hi = best.back();
    const double openRatio = (hi.open / hi.schematics) / (lo.open / lo.schematics);
    const double updateRatio = (hi.update / hi.schematics) / (lo.update / lo.schematics);
    printf("  per schematic at %d over %d: open %.2f, update %.2f (limit 1.5)\n", hi.schematics, lo.schematics,
           openRatio, updateRatio);
    shell::SetHomeDirAsker(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
