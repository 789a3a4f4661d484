// The schematic editor plug-in: its entries for the shell, its document template with the
// editor's tool groups, status panes and the shared menu built from the menu file "schemar",
// and the routing of editor command identifiers to the active view.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "cmedit.h"
#include "eddde.h"
#include "edhooks.h"
#include "edstart.h"
#include "ipc.h"
#include "menufile.h"
#include "plugapp/mixtmpl.h"
#include "plugapp/plugentry.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "plugnotify.h"
#include "propdlg.h"
#include "symdoc.h"
#include "symframe.h"
#include "symview.h"
#include "panekit.h"
#include "variables.h"

using namespace plat;

namespace {

// Connects the schematic editor to the shell. Linking creates one document template, hands it to
// the frame and view classes, installs the core's hooks and starts the link service; unlinking
// takes these down again in a set order. In between, calls on the template build the shared menu,
// lay out the status panes and register the tool groups, while commands in the editor's range pass
// through it to the active view. The file-level template pointer is the state they share, so
// status text from the core goes nowhere while it is null.
constexpr const char* kService = "durodid";

// A row of the tool group table; ids is a bare pointer, so count must agree with the length of the
// array behind it.
struct ToolGroupRow {
    const char* name;
    const UINT* ids;
    UINT count;
};
#include "toolgroups.inc"

// The seven status panes: measuring text, nominal width.
// The panes are as wide as these texts: each is the widest its pane shows (the snap grid, the
// widest alignment word, the visible grid).
const char* const kPaneTexts[7] = {"(Message)",    "(0000, 0000)", "- POINT - | - CANCEL - | - UNPOINT -",
                                   "(0000, 0000)", "SGrid:0000",   "ORTHO",
                                   "VGrid:0000"};

class CSymbolMDITemplate : public CMixMDITemplate {
public:
    CSymbolMDITemplate()
        : CMixMDITemplate(IDR_SCHEMATIC, DocumentOf<CSymbolDoc>(), FrameOf<CSymbolFrame>(), ViewOf<CSymbolView>()) {
        m_strDocStrings =
            "Schematic\nSchema\nSchematic\nSchematic (*.sch)\n.sch\nSchematic.Document\nSchematic Document";
    }
    ~CSymbolMDITemplate() override = default;

    HMENU m_editorMenu = nullptr;

    // Identifiers 1 to 0x5FFF are taken here before the base class sees them: update requests are
    // answered from m_active, and plain commands go to the active view. Other identifiers, such as
    // 0x6000, and other codes get the base routing.
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (id >= 1 && id <= 0x5FFF) {
            if (code == CN_UPDATE_COMMAND_UI && extra) {
                static_cast<CmdUI*>(extra)->Enable(m_active ? TRUE : FALSE);
                return TRUE;
            }
            // With info set nothing is executed here and the request goes on to the base class. A
            // plain command counts as handled even when no view is active, so it is then dropped.
            if (code == CN_COMMAND && !info) {
                if (CSymbolView* v = active_editor_view()) v->MenuCommand(id);
                return TRUE;
            }
        }
        return CMixMDITemplate::OnCmdMsg(id, code, extra, info);
    }

    void RemoveDocument(Document* doc) override {
        CMixMDITemplate::RemoveDocument(doc);
        // This test has to follow the base call, which takes the document out of the list; only
        // then does an empty list mean that the last one has gone.
        if (!project_window("ProjectCmdUI") && !GetFirstDocPosition()) ResetMenu();
    }

    int ResetMenu() override { return ResetSharedMenu(); }

    int BuildMenu() override {
        // An existing shared menu is left alone, so a repeated call does nothing and returns 0.
        if (m_hMenuShared) return 0;
        LoadSharedMenu();
        menu_free_all();
        menu_free_tables();
        m_editorMenu = io_load_menu_file("schemar");
        // A null m_editorMenu does not stop the build: the shared menu is then used without the
        // editor's popups. Only a failed insertion ends it early.
        if (m_editorMenu && !InsertPopups("", m_editorMenu, 2, MF_BYPOSITION)) return 0;
        if (HWND p = project_window()) {
            // The notification lives on the stack, which is enough because SendMessage returns
            // only after the window has handled it. The menu handle travels cast to a text
            // pointer, so it must not be read as a string.
            PluginNotify n{
                p, SENDER_SCHEMATIC, 208, nullptr, ipc_sim_choice(), reinterpret_cast<const char*>(m_hMenuShared), 0,
                0};
            plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
        }
        if (HWND main = GetMainHwnd()) {
            SetMenu(main, m_hMenuShared);
            // The property holds the address of the member, not the menu handle itself, so it has
            // to be removed before the template is deleted.
            SetProp(main, "SchMenuHandle", &m_hMenuShared);
        }
        return 1;
    }

    int StatusPaneTable() override {
        m_panes = Panes{};
        m_panes.count = 7;
        for (int i = 0; i < 7; ++i) {
            m_panes.measure[i] = kPaneTexts[i];
            // Pane 0 gets an empty text although "(Message)" sets its measure; the other six get
            // their measuring text as content too.
            m_panes.texts[i] = i ? kPaneTexts[i] : "";
        }
        StatusPaneLayout(1);
        return 1;
    }

    int RegisterToolGroups() override {
        for (const ToolGroupRow& r : kToolGroups)
            RegisterToolGroup("Schematic", r.name, GetPluginResourceHandle(), r.ids, r.count, nullptr);
        return 1;
    }

    const MessageMap* GetMessageMap() const override {
        // The entry list is empty, so the map only chains to the base class's map. The qualified
        // call is needed, as an unqualified one would call this override again.
        static const MessageMap map{CMixMDITemplate::GetMessageMap(), {}};
        return &map;
    }
};

CSymbolMDITemplate* g_template = nullptr;
// Lets the unlink work run once for each link; it is cleared on entry, so a repeated or nested
// call returns at once.
bool g_linked = false;

// Gives 0 without a template, as happens in unlinking between the clearing of g_template and the
// removal of the hook.
int SetStatusFromCore(int pane, const char* text) { return g_template ? g_template->SetStatusText(pane, 0, text) : 0; }

void OutputLine(const char* line, bool error_log) {
    io_send_frame_message(error_log ? WM_SHELL_LOG_TEXT : WM_SHELL_ADDLINE, 0, line);
}

int SendLink(const char* service, const char* command, const char* argument) {
    return io_dde_send(service, command, argument);
}

}  // namespace

BRV_C_API DocTemplate* LinkSymbolDll() {
    if (plugkit::RecordPluginModule()) {
        CSymbolFrame::SetInstanceHandle(plugin_module().instance);
        CSymbolFrame::SetDllHandle(plugin_module().instance);
    }
    auto* t = new CSymbolMDITemplate;
    // Set before the status hook goes in, because SetStatusFromCore reads it.
    g_template = t;
    CSymbolFrame::Initialize(t);
    CSymbolView::s_template = t;
    io_set_status_hook(SetStatusFromCore);
    set_output_sink(OutputLine);
    ed_hooks().save_dialog = [](const char* filter, const char* pattern) {
        return editor_save_dialog(".sch", filter, pattern);
    };
    ed_hooks().open_dialog = editor_open_dialog;
    ed_hooks().help = [](int kind, int context) { io_help(kind, context); };
    io_set_symbol_description(symbol_description);
    // A result of 0 means that the service has started, and only then is SendLink installed. A
    // failure puts one line in the shell's output and linking carries on.
    if (io_dde_start(kService) != 0)
        io_send_frame_message(WM_SHELL_ADDLINE, 0, "DDE Connection failed");
    else
        ipc_set_link(true, SendLink, io_dde_peer);
    if (WinApp* app = GetApp()) CSymbolView::s_doLock = int(app->GetProfileInt("Project", "DoLock", 1));
    WNDCLASS wc;
    // A class that is already registered, for instance by an earlier link, is kept as it is.
    if (!GetClassInfo(nullptr, "SchematicView", &wc)) {
        wc = WNDCLASS{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
        wc.lpfnWndProc = ClassLibraryWndProc;
        wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(32512));
        wc.hIcon = LoadIcon(plugin_module().instance, MAKEINTRESOURCE(IDR_SCHEMATIC));
        wc.lpszClassName = "SchematicView";
        RegisterClass(wc);
    }
    if (!t->GetDocString(DocTemplate::windowTitle).empty()) t->SetupTools();
    g_linked = true;
    return t;
}


// Order matters here: the link goes first, the documents are closed while their template still
// exists, and the template is deleted only after CSymbolFrame::Terminate. The pointers to it are
// then cleared at once.
BRV_C_API void UnlinkSymbolDll() {
    if (!g_linked) return;
    g_linked = false;
    io_dde_end();
    ipc_set_link(false, nullptr);
    post_command(":quit");
    if (g_template) {
        if (!g_template->m_toolGroup.empty()) UnloadToolGroup(g_template->m_toolGroup.c_str(), 1);
        if (GetMainHwnd()) g_template->CloseAllDocuments(FALSE);
    }
    CSymbolFrame::Terminate();
    if (g_template) {
        // Another owner may have set the property since, so it is removed only if it still points
        // into this template.
        if (HWND main = GetMainHwnd(); main && GetProp(main, "SchMenuHandle") == &g_template->m_hMenuShared)
            RemoveProp(main, "SchMenuHandle");
        delete g_template;
        g_template = nullptr;
        CSymbolView::s_template = nullptr;
    }
    io_set_status_hook(nullptr);
    set_output_sink(nullptr);
}

PLUGKIT_ENTRY(LinkSymbolDll, UnlinkSymbolDll)
