#pragma once
// The schematic editor as the desktop shell binds it, under the offscreen platform, in a
// throw-away home (shellbench.h) with a schematic of many resistors from generate_schematic:
// the set-up the editor's benchmarks share. Construct it, check ok(), then time what runs in
// the view.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "brevinor.h"
#include "homedir.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/module.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/plat.h"
#include "plat/registry.h"
#include "schematic_gen.h"
#include "shellbench.h"
#include "shellutil.h"

class SchematicInShell {
public:
    SchematicInShell(const char* tag, int instances, int property_visibility) {
        namespace fs = std::filesystem;
        using namespace plat;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        root_ = bench_shell_root((std::string("bench_") + tag).c_str());
        // The editor and the shell's test project manager, in one library folder.
        bench_shell_modules(root_, {"Schemar"}, {"shelltest/lib/TestProject.so"});
        std::ofstream(root_ / "work/res.sym") << "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a symbol 0 -16 0 0\n"
                                                 "port 16 0 45 0 b symbol 0 16 0 0\n[attributes]\np 0 12 50 0 -1 "
                                                 "model:RES\n[layers]\nr 0 -8 -4 8 4\nl 100 7 0 0 0 res\n";
        generate_schematic(File(), instances, property_visibility);

        InitGuiDefault();
        boxes_ = std::make_unique<ModalRecorder>();
        std::string profile;
        if (!bench_shell_profile(
                root_,
                {{{"Template List", "Template1"},
                  "Project,Project,Project,Project Files (*.ssp),.ssp,Project,Project,TestProject.DLL,,EOP"},
                 {{"Template List", "Template2"},
                  "Schematic,Schematic,Schematic,Schematic Files (*.sch),.sch,Brevinor.Schematic,Brevinor "
                  "Schematic,Schemar.DLL,,EOP"}},
                &profile))
            return;
        const std::string home = (root_ / "home/brv").string();
        fs::copy_file(profile, home + "/" + PathFileName(ProgramPath()) + ".ini", fs::copy_options::overwrite_existing);
        app_ = std::make_unique<shell::CBrevinor>();
        app_->m_pszExeName = "brevinor";
        static char name[] = "brevinor";
        char* args[] = {name};
        app_->SetCommandLine(1, args);
        started_ = app_->InitApplication() && app_->InitInstance();
    }
    ~SchematicInShell() {
        if (app_) {
            if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
            app_->ExitInstance();
            app_.reset();
        }
        boxes_.reset();
        shell::SetHomeDirAsker(nullptr);
        plat::SetRegistryFiles("", "");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    bool ok() const { return started_; }
    std::string File() const { return (root_ / "work/big.sch").string(); }
    // Opens the schematic; its view, or null when it did not open.
    plat::HWND Open() {
        app_->OpenDocumentFile(File().c_str());
        plat::PumpMessages();
        return FindView(app_->MainFrame()->m_hWnd);
    }
    // The view as a user has it: the program's window over a whole screen of width x height and
    // the schematic's window maximised in it. The view's client size.
    plat::SIZE Maximise(plat::HWND view, int width, int height) {
        using namespace plat;
        HWND main = app_->MainFrame()->m_hWnd;
        MoveWindow(main, 0, 0, width, height, TRUE);
        HWND client = app_->MainFrame()->m_hWndMDIClient, child = view;
        while (child && GetParent(child) != client) child = GetParent(child);
        if (child) SendMessage(client, WM_MDIMAXIMIZE, WPARAM(child), 0);
        PumpMessages();
        RECT rc{};
        GetClientRect(view, &rc);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }

private:
    static plat::HWND FindView(plat::HWND main) {
        plat::HWND found = nullptr;
        plat::EnumChildWindows(
            main,
            [](plat::HWND w, plat::LPARAM lp) -> plat::BOOL {
                char cls[64] = "";
                plat::GetClassName(w, cls, sizeof cls);
                if (std::string(cls) != "SchematicView") return plat::TRUE;
                *reinterpret_cast<plat::HWND*>(lp) = w;
                return plat::FALSE;
            },
            plat::LPARAM(&found));
        return found;
    }
    std::filesystem::path root_;
    std::unique_ptr<plat::ModalRecorder> boxes_;
    std::unique_ptr<shell::CBrevinor> app_;
    bool started_ = false;
};
