// The exported interface of the tool-pane library: thin entries over the one manager of the
// process, the dialogs and the library-wide flags. No exception leaves an entry.
#include <exception>

#include "panedlgs.h"
#include "panekit.h"
#include "toolmgr.h"
#include "toolpane.h"

using namespace plat;
using namespace panes;

namespace {

template <class R, class F>
R Guard(R fallback, F&& f) {
    try {
        return f();
    } catch (const std::exception&) { return fallback; }
}

std::string Text(const char* s) { return s ? s : ""; }
CToolPaneMgr* Mgr() { return Kit().mgr; }

HMENU g_popup = nullptr;  // the pane menu, made on first use

}  // namespace

BRV_C_API int LoadToolPaneMgr(FrameWnd* frame) {
    return Guard(1, [&] {
        // A manager whose frame went without unloading it is not the new frame's.
        if (Kit().mgr && Kit().mgr->Orphaned()) UnloadToolPaneMgr();
        if (!Kit().mgr) Kit().mgr = new CToolPaneMgr(frame);
        return 1;
    });
}

BRV_C_API int UnloadToolPaneMgr(void) {
    return Guard(1, [] {
        if (CCustomizeToolPaneDlg* d = Kit().customize) {
            Kit().customize = nullptr;
            Kit().customizing = 0;
            if (d->m_hWnd)
                d->DestroyWindow();
            else
                delete d;
        }
        delete Kit().mgr;
        Kit().mgr = nullptr;
        return 1;
    });
}

BRV_C_API int RegisterToolGroup(const char* group, const char* name, HMODULE module, const unsigned* ids,
                                unsigned count, const SIZE* size) {
    return Guard(1, [&] {
        if (Mgr()) Mgr()->Register(Text(group), Text(name), module, nullptr, ids, count, size);
        return 1;
    });
}

BRV_C_API void LoadToolGroup(const char* group, HMODULE module, FrameWnd* frame, unsigned controlId) {
    Guard(0, [&] {
        if (Mgr()) Mgr()->LoadGroup(Text(group), module, frame, controlId);
        return 0;
    });
}

BRV_C_API void UnloadToolGroup(const char* group, int forget) {
    Guard(0, [&] {
        if (Mgr()) Mgr()->UnloadGroup(Text(group), forget != 0);
        return 0;
    });
}

BRV_C_API int EnableToolGroup(const char* group, int flag) {
    return Guard(0, [&] { return Mgr() && Mgr()->EnableGroup(Text(group), flag != 0) ? 1 : 0; });
}

BRV_C_API int VisibilityToolPaneMgr(int mode) {
    return Guard(0, [&] {
        if (!Mgr()) return 0;
        Mgr()->Visibility(mode);
        return 1;
    });
}

BRV_C_API Wnd* CreateToolPane(const char* group, const char* name, HMODULE module, FrameWnd* frame, unsigned controlId,
                              const unsigned* ids, unsigned count, const SIZE* size) {
    return Guard<Wnd*>(nullptr, [&]() -> Wnd* {
        return Mgr() ? Mgr()->CreatePane(Text(group), Text(name), module, frame, controlId, ids, count, size) : nullptr;
    });
}

BRV_C_API Wnd* CreateNewToolPane(const char* group, const char* baseName, unsigned controlId, unsigned commandId) {
    return Guard<Wnd*>(nullptr, [&]() -> Wnd* {
        return Mgr() ? Mgr()->CreateNewPane(Text(group), Text(baseName), controlId, commandId) : nullptr;
    });
}

BRV_C_API int RemoveToolPane(Wnd* pane) {
    return Guard(0, [&] {
        auto* p = dynamic_cast<CToolPane*>(pane);
        return Mgr() && p ? Mgr()->RemovePane(p, true) : 0;
    });
}

BRV_C_API Wnd* LookupToolPane(const char* group, const char* name) {
    return Guard<Wnd*>(nullptr, [&]() -> Wnd* { return Mgr() ? Mgr()->LookupPane(Text(group), Text(name)) : nullptr; });
}

BRV_C_API Wnd* LookupToolPaneDefault(const char* group, const char* name, HMODULE& module, const unsigned*& ids,
                                     unsigned& count, SIZE* size) {
    module = nullptr;
    ids = nullptr;
    count = 0;
    return Guard<Wnd*>(nullptr, [&]() -> Wnd* {
        ToolGroupEntry* e = Mgr() ? Mgr()->LookupEntry(Text(group), Text(name)) : nullptr;
        if (!e) return nullptr;
        module = e->module;
        ids = e->ids;
        count = e->count;
        if (size) *size = SIZE{e->width, e->height};
        return e->pane;
    });
}

BRV_C_API int RenameToolPane(const char* group, const char* name, std::string& newName) {
    return Guard(0, [&] { return Mgr() ? Mgr()->Rename(Text(group), Text(name), newName) : 0; });
}

BRV_C_API void FillToolGroup(const char* group, HWND listBox, int live) {
    Guard(0, [&] {
        if (Mgr() && group) Mgr()->FillList(group, listBox, live != 0);
        return 0;
    });
}

BRV_C_API int ResetToolGroup(const char* group) {
    return Guard(0, [&] { return Mgr() && Mgr()->ResetGroup(group) ? 1 : 0; });
}

BRV_C_API int DefaultToolGroup(const char*, const char*) {
    return Guard(0, [&] { return Mgr() ? Mgr()->RestoreDefaults() : 0; });
}

BRV_C_API int SelectAllFromToolGroup(const char* group, const char* name) {
    return Guard(0, [&] { return Mgr() ? Mgr()->SelectAll(Text(group), Text(name)) : 0; });
}

BRV_C_API Wnd* CreateFlyOutToolPane(const char* group, const unsigned* ids, unsigned count, const void* toolInfo) {
    return Guard<Wnd*>(nullptr,
                       [&]() -> Wnd* { return Mgr() ? Mgr()->FlyOut(Text(group), ids, count, toolInfo) : nullptr; });
}

BRV_C_API std::string GetSimulatorTypeOn(void) { return Mgr() ? Mgr()->m_typeOn : std::string("Empty"); }
BRV_C_API std::string GetSimulatorTypeOff(void) { return Mgr() ? Mgr()->m_typeOff : std::string("Empty"); }

BRV_C_API int IsCustomizingToolPane(int value) {
    const int old = Kit().customizing;
    if (value != -1) Kit().customizing = value;
    return old;
}

BRV_C_API int IsToolPaneLocked(int value) {
    const int old = Kit().locked;
    if (value != -1) {
        Kit().locked = value;
        Guard(0, [] {
            if (Mgr()) Mgr()->ReapplyLock();
            return 0;
        });
    }
    return old;
}

BRV_C_API int OpenCustomizeToolPaneDlg(void) {
    return Guard(1, [] {
        if (CCustomizeToolPaneDlg* old = Kit().customize) {
            Kit().customizing = 0;
            Kit().customize = nullptr;
            old->DestroyWindow();
        }
        RegisterCommonControls();
        auto* dlg = new CCustomizeToolPaneDlg;
        Kit().customize = dlg;
        if (!dlg->Create(IDD_CUSTOMIZE, nullptr)) {
            Kit().customize = nullptr;
            delete dlg;
            return 1;
        }
        dlg->ShowWindow(SW_SHOW);
        Kit().customizing = 1;
        NotifyCustomizing(1, dlg->m_hWnd);
        return 1;
    });
}

BRV_C_API int CloseCustomizeToolPaneDlg(void) {
    return Guard(1, [] {
        Kit().customizing = 0;
        CCustomizeToolPaneDlg* dlg = Kit().customize;
        NotifyCustomizing(0, dlg ? dlg->m_hWnd : nullptr);
        Kit().customize = nullptr;
        if (auto* main = dynamic_cast<FrameWnd*>(GetMainWnd()); main && main->m_hWnd) {
            main->Invalidate();
            SetForegroundWindow(main->m_hWnd);
            if (FrameWnd* active = main->GetActiveFrame(); active && active != main) active->ActivateFrame(SW_SHOW);
        }
        return 1;
    });
}

BRV_C_API int DisplayToolPaneListDlg(void) {
    return Guard(1, [] {
        RegisterCommonControls();
        CToolPaneListDlg dlg;
        dlg.DoModal();
        if (HWND main = GetMainHwnd()) SendMessage(main, WM_NCACTIVATE, 1, 0);
        return 1;
    });
}

BRV_C_API void DisplayToolBarPopup(Wnd* owner) {
    Guard(0, [&] {
        if (Kit().customizing || !owner || !owner->m_hWnd) return 0;
        if (!g_popup) g_popup = LoadMenu(nullptr, MAKEINTRESOURCE(PANEKIT_MENU_POPUP));
        HMENU sub = g_popup ? GetSubMenu(g_popup, 0) : nullptr;
        if (!sub) return 0;
        POINT c;
        GetCursorPos(&c);
        TrackPopupMenu(sub, TPM_RIGHTBUTTON, c.x, c.y, 0, owner->m_hWnd, nullptr);
        return 0;
    });
}

BRV_C_API int LinkToolPaneDll(void) { return 1; }
BRV_C_API void UnlinkToolPaneDll(void) {}
