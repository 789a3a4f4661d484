#pragma once
// The desktop shell started as the program starts it, with the schematic editor plug-in in its
// Template List, under the platform the test runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "brevinor.h"
#include "homedir.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/paths.h"
#include "plat/plat.h"
#include "shellutil.h"
#include "testenv.h"

namespace schtest {

namespace fs = std::filesystem;

inline const char* const kProjectEntry =
    "Project,Project,Project,Project Files (*.ssp),.ssp,Project,Project,TestProject.DLL,,EOP";
inline const char* const kSchematicEntry =
    "Schematic,Schematic,Schematic,Schematic Files (*.sch),.sch,Brevinor.Schematic,Brevinor Schematic,Schemar.DLL,,EOP";
inline const char* const kSymbolEntry =
    "Symbol,Symbol,Symbol,Symbol Files (*.sym),.sym,Brevinor.Symbol,Brevinor Symbol,Symbol.DLL,,EOP";

class ShellWithEditor : public ::testing::Test {
protected:
    shelltest::TestEnv env{false};
    std::unique_ptr<plat::ModalRecorder> boxes;
    std::unique_ptr<shell::CBrevinor> app;
    std::string home = env.path("home/brv");
    std::string profile;
    fs::path startFolder;

    // On a real display nothing answers the boxes and dialogs for the user.
    virtual bool OnScreen() const { return false; }
    // The symbol editor beside the schematic editor (its library folder given by the test).
    virtual const char* SymbolEditorFolder() const { return nullptr; }

    void SetUp() override {
        // The program moves into the folders it works in; the next test starts where this one did.
        startFolder = fs::current_path();
        if (!OnScreen()) {
            // The pictures are those of the offscreen platform's screen.
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            boxes = std::make_unique<plat::ModalRecorder>();
        }
        plat::InitGuiDefault();
        // The shell's test project manager and the editor, in one library folder.
        fs::create_directories(env.path("lib"));
        fs::create_symlink(std::string(BRV_SHELL_TEST_LIB_DIR) + "/TestProject.so", env.path("lib/TestProject.so"));
        fs::create_symlink(std::string(BRV_EDITOR_LIB_DIR) + "/Schemar.so", env.path("lib/Schemar.so"));
        fs::create_symlink(std::string(BRV_EDITOR_LIB_DIR) + "/YQCMD.so", env.path("lib/YQCMD.so"));
        if (SymbolEditorFolder())
            fs::create_symlink(std::string(SymbolEditorFolder()) + "/Symbol.so", env.path("lib/Symbol.so"));
        plat::SetLibraryFolder(env.path("lib"));
        shell::SetHomeDirAsker([this](std::string& d) {
            d = home;
            return true;
        });
        ASSERT_EQ(shell::SetupHomeDirectory("brevinor", &profile), 1);
        Set("Brevinor", "SkipSplash", "1");
        Set("Quick Start", "Initialize", "0");
        Set("Template List", "Template1", kProjectEntry);
        Set("Template List", "Template2", kSchematicEntry);
        if (SymbolEditorFolder()) Set("Template List", "Template3", kSymbolEntry);
        // The schematics and their symbols are found beside the file opened.
        fs::create_directories(env.path("work"));
        fs::copy(std::string(BRV_SOURCE_DIR) + "/testdata/schematics", env.path("work"), fs::copy_options::recursive);
    }
    void TearDown() override {
        if (app) {
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) {
                // As the program ends: the main window closes, its project, panes and tool panes
                // with it, every question answered by its default; what stays is destroyed.
                {
                    plat::ModalRecorder quiet;
                    plat::SendMessage(app->m_pMainWnd->m_hWnd, plat::WM_CLOSE, 0, 0);
                }
                if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
            }
            app->ExitInstance();
            app.reset();
        }
        boxes.reset();
        shell::SetHomeDirAsker(nullptr);
        plat::SetLibraryFolder("");
        std::error_code ec;
        fs::current_path(startFolder, ec);
    }
    void Set(const char* section, const char* key, const std::string& value) {
        ASSERT_TRUE(shell::WriteProfileText(profile, section, key, value)) << section << "/" << key;
    }
    bool Start() {
        app = std::make_unique<shell::CBrevinor>();
        app->m_pszExeName = "brevinor";
        char* argv[] = {const_cast<char*>("brevinor")};
        app->SetCommandLine(1, argv);
        // The editor reads its tilde names from the settings file named after the program.
        fs::copy_file(profile, home + "/" + plat::PathFileName(plat::ProgramPath()) + ".ini",
                      fs::copy_options::overwrite_existing);
        if (!app->InitApplication()) return false;
        const bool ok = app->InitInstance() != 0;
        if (!ok && boxes)
            for (const plat::ModalRequest& r : boxes->requests)
                std::fprintf(stderr, "start-up box: %s\n", r.text.c_str());
        return ok;
    }
    shell::CMainFrame* Frame() const { return app ? app->MainFrame() : nullptr; }
    plat::HWND Main() const { return Frame() ? Frame()->m_hWnd : nullptr; }
    // The view window of the active schematic (or symbol), or of the first one.
    plat::HWND FindView(const char* view_class = "SchematicView") const {
        struct Search {
            const char* cls;
            plat::HWND found;
        } search{view_class, nullptr};
        plat::EnumChildWindows(
            Main(),
            [](plat::HWND w, plat::LPARAM lp) -> plat::BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                char cls[64] = "";
                plat::GetClassName(w, cls, sizeof cls);
                if (std::string(cls) != s->cls) return plat::TRUE;
                s->found = w;
                return plat::FALSE;
            },
            plat::LPARAM(&search));
        return search.found;
    }
    std::string Work(const std::string& name) const { return env.path("work/" + name); }
};

}  // namespace schtest
