// Opens a schematic of 10 000 instances (two wires each, labels and a property on every tenth)
// in the schematic editor as the desktop shell binds it, under the offscreen platform, and
// times full redraws of the view into its window image. Target: under 100 ms per redraw; the
// budget over the median redraw (above 1 is within it) and the machine's load are printed.
// Usage: bench_SchematicRedraw [redraws]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchload.h"
#include "brevinor.h"
#include "schematic_gen.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/module.h"
#include "plat/paths.h"
#include "plat/plat.h"
#include "plat/registry.h"
#include "shellbench.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

const int kInstances = 10000;


HWND FindView(HWND main) {
    HWND found = nullptr;
    EnumChildWindows(
        main,
        [](HWND w, LPARAM lp) -> BOOL {
            char cls[64] = "";
            GetClassName(w, cls, sizeof cls);
            if (std::string(cls) != "SchematicView") return TRUE;
            *reinterpret_cast<HWND*>(lp) = w;
            return FALSE;
        },
        LPARAM(&found));
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const int redraws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path root = bench_shell_root("bench_redraw");
    // The editor and the shell's test project manager, in one library folder.
    bench_shell_modules(root, {"Schemar"}, {"shelltest/lib/TestProject.so"});
    std::ofstream(root / "work/res.sym") << "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a symbol 0 -16 0 0\n"
                                            "port 16 0 45 0 b symbol 0 16 0 0\n[attributes]\np 0 12 50 0 -1 model:RES\n"
                                            "[layers]\nr 0 -8 -4 8 4\nl 100 7 0 0 0 res\n";
    generate_schematic((root / "work/big.sch").string(), kInstances, 1);

    InitGuiDefault();
    ModalRecorder boxes;
    const std::string home = (root / "home/brv").string();
    std::string profile;
    if (!bench_shell_profile(
            root,
            {{{"Template List", "Template1"},
              "Project,Project,Project,Project Files (*.ssp),.ssp,Project,Project,TestProject.DLL,,EOP"},
             {{"Template List", "Template2"},
              "Schematic,Schematic,Schematic,Schematic Files (*.sch),.sch,Brevinor.Schematic,Brevinor Schematic,"
              "Schemar.DLL,,EOP"}},
            &profile))
        return 1;
    fs::copy_file(profile, home + "/" + PathFileName(ProgramPath()) + ".ini", fs::copy_options::overwrite_existing);

    int status = 0;
    {
        shell::CBrevinor app;
        app.m_pszExeName = "brevinor";
        char* args[] = {const_cast<char*>("brevinor")};
        app.SetCommandLine(1, args);
        if (!app.InitApplication() || !app.InitInstance()) return 1;
        HWND main = app.MainFrame()->m_hWnd;
        auto t0 = std::chrono::steady_clock::now();
        app.OpenDocumentFile((root / "work/big.sch").c_str());
        PumpMessages();
        const double open = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        HWND view = FindView(main);
        if (!view) {
            std::fprintf(stderr, "the schematic did not open\n");
            status = 1;
        } else {
            RECT rc{};
            GetClientRect(view, &rc);
            std::vector<double> times;
            for (int i = 0; i < redraws; ++i) {
                InvalidateRect(view, nullptr, TRUE);
                t0 = std::chrono::steady_clock::now();
                UpdateWindow(view);
                times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            std::printf(
                "%d instances opened in %.2f s; full redraw of a %ldx%ld view: best %.1f ms, median %.1f ms "
                "(budget 100 ms: %.2fx; %s)\n",
                kInstances, open, long(rc.right), long(rc.bottom), times.front() * 1e3, median * 1e3, 0.1 / median,
                bench_load().c_str());
        }
        if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd) app.m_pMainWnd->DestroyWindow();
        app.ExitInstance();
    }
    shell::SetHomeDirAsker(nullptr);
    SetRegistryFiles("", "");
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
