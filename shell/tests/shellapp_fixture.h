/*
 * Lets a test run the real application object inside the test process. SetUp writes a profile
 * below the private home, a test may change it with Set, and Start then builds the application
 * from an argument list. TearDown closes the main window and clears the home asker and the library
 * folder, which are set outside the fixture object. It skips the application part when there is
 * none, so a test may call it by hand between two starts.
 */
#pragma once
// The shell started as the program starts it, in a private world of its own, for the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brevinor.h"
#include "homedir.h"
#include "mainfrm.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "shellutil.h"
#include "testenv.h"

namespace shelltest {

using namespace plat;
using namespace shell;


// The fifth field is the extension, the eighth the library and the ninth the files the library
// requires, parted by blanks; here it is empty.
const char* const kProjectEntry =
    "Project,Project,Project,Project Files (*.ssp),.ssp,Project,Project,TestProject.DLL,,EOP";
const char* const kTestEntry = "Test,Test,Test,Test Files (*.sch),.sch,Test,Test,TestPlug.DLL,,EOP";

class ShellApp : public ::testing::Test {
protected:
    shelltest::TestEnv env{false};
    // Held by pointer so that a test can drop it and make another between two starts.
    std::unique_ptr<ModalRecorder> boxes = std::make_unique<ModalRecorder>();
    std::unique_ptr<CBrevinor> app;
    std::string home = env.path("home/brv");
    std::string profile;

    void SetUp() override {
        InitGuiDefault();
        SetLibraryFolder(BRV_SHELL_TEST_LIB_DIR);
        SetHomeDirAsker([this](std::string& d) {
            d = home;
            return true;
        });
        ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
        Set("Brevinor", "SkipSplash", "1");
        Set("Quick Start", "Initialize", "0");
        Set("Template List", "Template1", kProjectEntry);
        Set("Template List", "Template2", kTestEntry);
    }
    void TearDown() override {
        if (app) {
            // Both pointers are tested again after WM_CLOSE, since closing may already have taken
            // the window away.
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) {
                // As the program ends: the main window closes, its project, panes and tool panes
                // with it, every question answered by its default; what stays is destroyed.
                {
                    ModalRecorder quiet;
                    SendMessage(app->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
                }
                if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
            }
            app->ExitInstance();
            app.reset();
        }
        SetHomeDirAsker(nullptr);
        SetLibraryFolder("");
    }
    void Set(const char* section, const char* key, const std::string& value) {
        EXPECT_TRUE(WriteProfileText(profile, section, key, value));
    }
    bool Start(std::vector<std::string> args = {}) {
        app = std::make_unique<CBrevinor>();
        app->m_pszExeName = "brevinor";
        std::vector<char*> argv{const_cast<char*>("brevinor")};
        // The pointers lead into args, which is this function's own copy and so outlives
        // InitInstance.
        for (std::string& a : args) argv.push_back(a.data());
        app->SetCommandLine(int(argv.size()), argv.data());
        if (!app->InitApplication()) return false;
        const bool ok = app->InitInstance() != 0;
        if (!ok)
            for (const ModalRequest& r : boxes->requests) std::fprintf(stderr, "start-up box: %s\n", r.text.c_str());
        return ok;
    }
    CMainFrame* Frame() const { return app ? app->MainFrame() : nullptr; }
    HWND Main() const { return Frame() ? Frame()->m_hWnd : nullptr; }
    LRESULT Send(UINT msg, WPARAM wp = 0, const void* lp = nullptr) {
        return plat::SendMessage(Main(), msg, wp, LPARAM(lp));
    }
    // The cast relies on the ".sch" entry having been turned into a proxy; without such an entry
    // the result is null.
    CProxyDocTemplate* TestProxy() const {
        for (DocTemplate* t : app->m_pDocManager->GetTemplates())
            if (t->GetDocString(DocTemplate::filterExt) == ".sch") return static_cast<CProxyDocTemplate*>(t);
        return nullptr;
    }
    std::string File(const std::string& name, const std::string& text = "x") {
        env.writeFile("work/" + name, text);
        return env.path("work/" + name);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> t;
        for (const ModalRequest& r : boxes->requests)
            if (r.kind == ModalRequest::MessageBox) t.push_back(r.text);
        return t;
    }
    // The count is stored as the property's value itself, not behind a pointer, so a missing
    // property reads as 0.
    std::uintptr_t Attaches() const { return reinterpret_cast<std::uintptr_t>(GetProp(Main(), "TestPlugAttaches")); }
    // Waiting messages go first, then idle counts 0, 1 and 2, as in a message loop that has run
    // dry.
    void Idle() {
        PumpMessages();
        for (long i = 0; i < 3; ++i) app->OnIdle(i);
    }
};

}  // namespace shelltest
