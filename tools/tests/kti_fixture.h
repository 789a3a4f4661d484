#pragma once
// The private home of the platform's tests, and a test window that records what the
// library sends it.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../platform/tests/os/os_fixture.h"

#include "ktitools.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/registry.h"
#include "plat/window.h"

struct Received {
    plat::UINT msg;
    plat::WPARAM wp;
    plat::LPARAM lp;
    std::string text;  // status text, copy-data contents, or what the receiver read back
};

// What the test window does with the command message: answers keyed by function code are
// written into the word lParam points to.
struct Recorder {
    std::vector<Received> got;
    std::map<unsigned, int> answers;
    std::function<void(Received&)> onCommand;
    static Recorder*& Current() {
        static Recorder* r = nullptr;
        return r;
    }
};

inline plat::LRESULT RecordingProc(plat::HWND w, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    Recorder* rec = Recorder::Current();
    if (rec && (msg == KTI_TOOLS_COMMAND_MESSAGE || msg == plat::WM_COPYDATA || msg == plat::WM_COMMAND ||
                msg == plat::WM_SYSCOMMAND)) {
        Received r{msg, wp, lp, {}};
        if (msg == KTI_TOOLS_COMMAND_MESSAGE) {
            unsigned code = unsigned(wp & 0xFFFF);
            if (code == 1127 && lp) r.text = reinterpret_cast<const char*>(lp);
            if (auto it = rec->answers.find(code); it != rec->answers.end() && lp)
                *reinterpret_cast<int*>(lp) = it->second;
            if (rec->onCommand) rec->onCommand(r);
        } else if (msg == plat::WM_COPYDATA && lp) {
            auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(lp);
            r.text = std::to_string(cds->dwData) + ":" + std::to_string(cds->cbData) + ":" +
                     static_cast<const char*>(cds->lpData);
        }
        rec->got.push_back(r);
        return 0;
    }
    return plat::DefWindowProc(w, msg, wp, lp);
}

class KtiTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        Recorder::Current() = &rec;
        plat::WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "KtiTestWindow";
        plat::RegisterClass(wc);
        // Slots left by an earlier test of this process are emptied, command mode's first.
        InitializeKTITools(nullptr, KTI_SLOT_COMMAND_MODE);
        for (int i = 0; i < KTI_SLOT_COUNT; ++i) InitializeKTITools(nullptr, i);
        SetINICktFileName(nullptr);
    }
    void TearDown() override {
        Recorder::Current() = nullptr;
        plat::ResetWindowsForTests();
        TempHome::TearDown();
    }
    plat::HWND MakeWindow(int x = 10, int y = 20, int w = 300, int h = 200, plat::HWND parent = nullptr) {
        plat::DWORD style = parent ? plat::WS_CHILD : plat::WS_OVERLAPPEDWINDOW;
        return plat::CreateWindowEx(0, "KtiTestWindow", "test", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
    // Points the user's "Home Dir" at a folder and rebuilds the settings path.
    void SetHomeDir(const std::string& dir) {
        plat::HKEY k = nullptr;
        EXPECT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0,
                                       nullptr, 0, plat::KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  plat::ERROR_SUCCESS);
        EXPECT_EQ(plat::RegSetValueEx(k, "Home Dir", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(dir.c_str()),
                                      plat::DWORD(dir.size() + 1)),
                  plat::ERROR_SUCCESS);
        plat::RegCloseKey(k);
        SetINICktFileName(nullptr);
    }
    // A home the settings file cannot be written into, also for a privileged user: the
    // folder lies below a plain file.
    std::string UnwritableHome() {
        WriteText(root + "/blocker", "x");
        return root + "/blocker/home";
    }
    std::vector<unsigned> Codes() const {
        std::vector<unsigned> c;
        for (const Received& r : rec.got)
            if (r.msg == KTI_TOOLS_COMMAND_MESSAGE) c.push_back(unsigned(r.wp & 0xFFFF));
        return c;
    }
    Recorder rec;
};
