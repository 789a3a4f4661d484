/*
 * Keeps a plug-in's share of the main window in step with its documents and frames. The first
 * document opened loads the tool group and removing the last one unloads it, while a change of
 * active frame between templates switches the tools, the status panes and m_active together.
 * SetupTools fills m_toolGroup, the name the group is loaded, enabled and unloaded by, so it has
 * to run before a document is opened. m_active decides whether the low command ids are enabled and
 * whether a status text is sent or only stored in m_panes.
 */
#include "plugapp/mixtmpl.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "plat/module.h"
#include "plat/msgbox.h"
#include "panekit.h"
#include "plugkit/plugmsg.h"

using namespace plat;

namespace {

// Characters no file name may hold.
constexpr const char* kForbidden = "@:|*.<>?; \"#/\\+";

DocTemplate* TemplateOfFrame(FrameWnd* f) {
    if (!f) return nullptr;
    View* v = f->GetActiveView();
    Document* d = v ? v->GetDocument() : nullptr;
    return d ? d->GetDocTemplate() : nullptr;
}

}  // namespace

PluginModule& plugin_module() {
    static PluginModule m;
    return m;
}

HINSTANCE GetPluginResourceHandle() { return plugin_module().instance; }

HINSTANCE plugin_own_module() {
    Dl_info info{};
    // dladdr turns this function's own address into the path of the library that holds it. Loading
    // that path again gives the handle of the module already there, and the extra reference goes
    // back at once.
    if (!dladdr(reinterpret_cast<void*>(&plugin_own_module), &info) || !info.dli_fname) return nullptr;
    HMODULE m = LoadLibrary(info.dli_fname);
    if (m) FreeLibrary(m);
    return m;
}

CMixMDITemplate::CMixMDITemplate(UINT id, DocumentFactory doc, FrameFactory frame, ViewFactory view)
    : MultiDocTemplate(id, std::move(doc), std::move(frame), std::move(view)) {
    LoadSharedMenu();
}

CMixMDITemplate::~CMixMDITemplate() {
    if (m_hMenuShared && IsMenu(m_hMenuShared)) DestroyMenu(m_hMenuShared);
    m_hMenuShared = nullptr;
    m_hAccelTable = nullptr;  // a loaded table belongs to its module
}

int CMixMDITemplate::ResetSharedMenu() {
    LoadAccelerators(MAKEINTRESOURCE(m_nIDResource));
    if (m_hMenuShared && IsMenu(m_hMenuShared)) DestroyMenu(m_hMenuShared);
    m_hMenuShared = nullptr;
    return 1;
}

HMENU CMixMDITemplate::LoadSharedMenu() {
    if (m_hMenuShared && IsMenu(m_hMenuShared)) DestroyMenu(m_hMenuShared);
    const char* name = MAKEINTRESOURCE(IDR_SHELL_DOCUMENT_MENU);
    m_hMenuShared = LoadMenu(FindResourceModule(name, ResourceKind::Menu), name);
    return m_hMenuShared;
}

int CMixMDITemplate::InsertPopups(const char*, HMENU source, int position, UINT flags) {
    if (!m_hMenuShared || !source) return 0;
    // Walking from the last item and inserting at one fixed position keeps the order: for A, B, C
    // at position 2, C goes in first, B pushes it to 3, and A pushes both on.
    for (int i = GetMenuItemCount(source) - 1; i >= 0; --i) {
        HMENU popup = GetSubMenu(source, i);
        if (!popup) continue;
        char title[32] = "";
        if (GetMenuString(source, UINT(i), title, sizeof title, MF_BYPOSITION) <= 0 && !title[0]) continue;
        if (!InsertMenu(m_hMenuShared, UINT(position), flags | MF_POPUP, UINT_PTR(popup), title)) return 0;
    }
    return 1;
}

int CMixMDITemplate::SetupTools() {
    m_toolGroup = GetDocString(ToolGroupString());
    if (!m_toolGroup.empty()) {
        RegisterToolGroups();
        ResetMenu();
        StatusPaneTable();
    }
    return 1;
}

int CMixMDITemplate::UnloadTools() {
    if (!m_toolGroup.empty()) UnloadToolGroup(m_toolGroup.c_str(), 1);
    return 1;
}

void CMixMDITemplate::EnableTools(int flag) {
    if (!m_toolGroup.empty()) EnableToolGroup(m_toolGroup.c_str(), flag);
}

void CMixMDITemplate::OnFrameActivate(int flag, FrameWnd* activated, FrameWnd* deactivated) {
    // A switch between two frames of the same template changes nothing on the main window.
    if (TemplateOfFrame(activated) == TemplateOfFrame(deactivated)) return;
    EnableTools(flag);
    StatusPaneLayout(flag);
    m_active = flag;
}

void CMixMDITemplate::StatusPaneLayout(int flag) {
    m_panes.widths[0] = 0;
    int count = 1;
    // The count includes pane 0, whose width is left at 0. With flag 0 that pane is the only one
    // declared; otherwise a count of 3 measures panes 1 and 2.
    if (flag) {
        count = m_panes.count;
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        for (int i = 1; i < count && i < 8; ++i) {
            SIZE ext{};
            const char* t = m_panes.measure[i] ? m_panes.measure[i] : "";
            GetTextExtentPoint32(dc, t, int(std::strlen(t)), &ext);
            m_panes.widths[i] = ext.cx;
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    if (HWND main = GetMainHwnd())
        plat::SendMessage(main, WM_SHELL_DECLARE_PANES, WPARAM(count), LPARAM(m_panes.widths));
    if (!flag) return;
    // The panes are being laid out for this template: their texts go out though it is not
    // active yet.
    const int was = m_active;
    m_active = 1;
    for (int i = 1; i < m_panes.count && i < 8; ++i) {
        const std::string text = m_panes.texts[i];
        SetStatusText(i, 0, text.c_str());
    }
    m_active = was;
}

BOOL CMixMDITemplate::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // Ids up to 24575 are answered here by m_active alone, so the base class is not asked about
    // them; 26450, say, goes on to it.
    if (code == CN_UPDATE_COMMAND_UI && extra && id <= 0x5FFF) {
        static_cast<CmdUI*>(extra)->Enable(m_active ? TRUE : FALSE);
        return TRUE;
    }
    return MultiDocTemplate::OnCmdMsg(id, code, extra, info);
}

void CMixMDITemplate::RemoveDocument(Document* doc) {
    MultiDocTemplate::RemoveDocument(doc);
    if (GetFirstDocPosition()) return;
    if (!m_toolGroup.empty()) UnloadToolGroup(m_toolGroup.c_str(), 0);
    // Has to come before m_active is cleared, since SetStatusText sends nothing while the template
    // is inactive.
    SetStatusText(0, 0, "Ready");
    m_active = 0;
}

Document* CMixMDITemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    if (!GetFirstDocPosition()) LoadToolGroups();
    return MultiDocTemplate::OpenDocumentFile(path, makeVisible);
}

int CMixMDITemplate::LoadToolGroups() {
    auto* frame = dynamic_cast<FrameWnd*>(Wnd::FromHandle(plugin_module().main_window));
    LoadToolGroup(m_toolGroup.c_str(), GetPluginResourceHandle(), frame, m_nIDResource);
    return 1;
}

int CMixMDITemplate::StatusPaneTable() {
    // The fresh table has a count of 1, so only pane 0 is laid out; an override that wants more
    // must fill the table before it calls StatusPaneLayout.
    m_panes = Panes{};
    StatusPaneLayout(1);
    return 1;
}

int CMixMDITemplate::LoadAccelerators(const char* name) {
    if (!name) return 0;
    m_hAccelTable = plat::LoadAccelerators(GetPluginResourceHandle(), name);
    return 1;
}

int CMixMDITemplate::EnableMenus(const char* const* titles, int flag) {
    HWND main = GetMainHwnd();
    if (m_hMenuShared && IsMenu(m_hMenuShared)) {
        for (int i = GetMenuItemCount(m_hMenuShared) - 1; i >= 0; --i) {
            if (!GetSubMenu(m_hMenuShared, i)) continue;
            char title[32] = "";
            GetMenuString(m_hMenuShared, UINT(i), title, sizeof title, MF_BYPOSITION);
            if (!title[0]) continue;
            for (const char* const* t = titles; t && *t; ++t) {
                if (strcasecmp(*t, title) != 0) continue;
                // A nonzero flag greys the menu and zero enables it.
                EnableMenuItem(m_hMenuShared, UINT(i),
                               MF_BYPOSITION | (flag ? UINT(MF_GRAYED | MF_DISABLED) : UINT(MF_ENABLED)));
            }
        }
    }
    // Only a flag of exactly 1 switches this group off; a 2 greys the menus but leaves it on.
    EnableToolGroup("Desktop", flag != 1 ? 1 : 0);
    if (Wnd* m = Wnd::FromHandle(main)) m->SendMessageToDescendants(WM_IDLEUPDATECMDUI, 1, 0, TRUE);
    if (main) DrawMenuBar(main);
    return 1;
}

int CMixMDITemplate::SetStatusText(int index, WPARAM extra, const char* text) {
    if (index < 0 || index > 7) return 0;
    // Kept even when nothing is sent, so that StatusPaneLayout can send it once the template's
    // panes are laid out.
    m_panes.texts[index] = text ? text : "";
    if (!m_active) return 0;
    HWND main = GetMainHwnd();
    if (!main) return 0;
    if (index == 0) {
        plat::SendMessage(main, WM_SHELL_SET_PANE, extra, LPARAM(m_panes.texts[0].c_str()));
        return 1;
    }
    // A pane other than 0 sends the whole set from 1 up to the count; a text for an index beyond
    // the count is only stored.
    for (int i = 1; i < m_panes.count && i < 8; ++i)
        plat::SendMessage(main, WM_SHELL_SET_PANE + UINT(i), 0, LPARAM(m_panes.texts[i].c_str()));
    return 1;
}

int CheckFileName(const char* name) {
    if (!name) return 0;
    const std::size_t n = std::strlen(name);
    std::string text;
    // Exactly 260 characters still pass. The dot and both slashes are forbidden, so a bare name is
    // expected: "amp.ckt" is refused, while an empty name is accepted.
    if (n > 260) {
        text = std::string(name) + "\nThis filename has too many characters.";
    } else if (n > 0 && std::strpbrk(name, kForbidden)) {
        // Any of the characters rejects it, also a name made only of them.
        text = std::string(name) + "  " +
               "is not valid filename. Filename must not contain spaces or the characters \n" + " " +
               "*(asterisk), ?(question mark), .(period), #(pound sign), +(plus sign).\n" + " " +
               "?(question mark), :(colon), ;(semicolon), (double quotes), >(greater than sign)\n" + " " +
               "< (less than sign), |(bar sign), @(at sign)";
    } else {
        return 1;
    }
    MessageBox(nullptr, text.c_str(), "Brevinor", MB_OK | MB_ICONWARNING);
    return 0;
}
