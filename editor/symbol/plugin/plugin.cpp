// The symbol editor plug-in: its entries for the shell, its document template with the
// editor's tool groups, status panes and the shared menu built from the menu file "symbol",
// and the routing of editor command identifiers to the active view.
#include <string>

#include "cmedit.h"
#include "eddde.h"
#include "edhooks.h"
#include "edstart.h"
#include "menufile.h"
#include "plugapp/mixtmpl.h"
#include "plugapp/plugentry.h"
#include "panekit.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "plugnotify.h"
#include "symapp.h"
#include "symcmd.h"
#include "symstore.h"
#include "symview.h"
#include "symwrite.h"
#include "variables.h"

using namespace plat;

namespace {

constexpr const char* kService = "zozuv";

// The zeros stand between command ids and match no row of the tool table.
const UINT kEditing[] = {1021, 1070, 1004, 1010, 1012, 1016, 1030, 1058, 0, 1036, 1040, 1042,
                         1044, 1038, 0,    1046, 1048, 0,    1026, 1068, 0, 1000, 1020};
const UINT kView[] = {1028, 0, 1066, 1060, 1062, 1064};
// The 14506 button stands for all the ports: OnFlyOutToolBar finds its group 272 and opens 14502,
// 14504, 14506 and 14508.
const UINT kDraw[] = {14500, 14510, 14512, 14506, 14514};

// The seven status panes: measuring text, nominal width.
const char* const kPaneTexts[7] = {"(Message)",    "(0000, 0000)", "- POINT - | - CANCEL - | - UNPOINT -",
                                   "(0000, 0000)", "Align:nn",     "Adj:nn",
                                   "Grid:nn"};

class CSymbolMDITemplate : public CMixMDITemplate {
public:
    CSymbolMDITemplate()
        : CMixMDITemplate(IDR_SCHEMATIC, DocumentOf<SymbolEditorDoc>(), FrameOf<SymbolEditorFrame>(),
                          ViewOf<SymbolEditorView>()) {
        // The fields are parted by newlines and found by position. LinkSymbolDll calls SetupTools
        // only when the window title field is not empty.
        m_strDocStrings = "Symbol\nSymbol\nSymbol\nSymbol Files (*.sym)\n.sym\nBrevinor.Symbol\nBrevinor Symbol";
    }
    ~CSymbolMDITemplate() override = default;

    // Claims ids 1 to 0x5FFF ahead of the base class. An update request enables the entry only
    // while m_active is set. A command that comes without info goes to the active view, and TRUE
    // is returned even when there is no view; with info set, the base class answers.
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (id >= 1 && id <= 0x5FFF) {
            if (code == CN_UPDATE_COMMAND_UI && extra) {
                static_cast<CmdUI*>(extra)->Enable(m_active ? TRUE : FALSE);
                return TRUE;
            }
            if (code == CN_COMMAND && !info) {
                if (CSymbolView* v = active_editor_view()) v->MenuCommand(id);
                return TRUE;
            }
        }
        return CMixMDITemplate::OnCmdMsg(id, code, extra, info);
    }

    // The base class takes the document out first, so that GetFirstDocPosition tells whether it
    // was the last one. While a project window exists, the menu stays.
    void RemoveDocument(Document* doc) override {
        CMixMDITemplate::RemoveDocument(doc);
        if (!project_window("ProjectCmdUI") && !GetFirstDocPosition()) ResetMenu();
    }

    int ResetMenu() override { return ResetSharedMenu(); }

    // A shared menu that already exists makes this return 0. The old menu tables are freed before
    // "symbol" is loaded, and its popups go in at position 2. If no menu is loaded, the shared
    // menu is shown without them.
    int BuildMenu() override {
        if (m_hMenuShared) return 0;
        LoadSharedMenu();
        menu_free_all();
        menu_free_tables();
        HMENU editor = io_load_menu_file("symbol");
        if (editor && !InsertPopups("", editor, 2, MF_BYPOSITION)) return 0;
        if (HWND p = project_window()) {
            // The menu handle travels in the text field, so the receiver must cast it back and not
            // read it as a string. SendMessage waits for the receiver, which lets the notice live
            // on the stack.
            PluginNotify n{p, SENDER_SYMBOL, PN_MENU_BAR, nullptr, -1, reinterpret_cast<const char*>(m_hMenuShared), 0,
                           0};
            plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
        }
        if (HWND main = GetMainHwnd()) {
            SetMenu(main, m_hMenuShared);
            // The property holds the address of the member, not the menu handle. UnlinkSymbolDll
            // compares that address to tell whether the property is this template's.
            SetProp(main, "SymMenuHandle", &m_hMenuShared);
        }
        return 1;
    }

    int StatusPaneTable() override {
        m_panes = Panes{};
        m_panes.count = 7;
        for (int i = 0; i < 7; ++i) {
            m_panes.measure[i] = kPaneTexts[i];
            m_panes.texts[i] = kPaneTexts[i];
        }
        StatusPaneLayout(1);
        return 1;
    }

    int RegisterToolGroups() override {
        HMODULE m = GetPluginResourceHandle();
        RegisterToolGroup("symbol", "Editing", m, kEditing, UINT(std::size(kEditing)), nullptr);
        RegisterToolGroup("symbol", "View", m, kView, UINT(std::size(kView)), nullptr);
        RegisterToolGroup("symbol", "Draw", m, kDraw, UINT(std::size(kDraw)), nullptr);
        return 1;
    }
};

CSymbolMDITemplate* g_template = nullptr;
bool g_linked = false;

int SetStatusFromCore(int pane, const char* text) { return g_template ? g_template->SetStatusText(pane, 0, text) : 0; }

void OutputLine(const char* line, bool error_log) {
    io_send_frame_message(error_log ? WM_SHELL_LOG_TEXT : WM_SHELL_ADDLINE, 0, line);
}

}  // namespace

// Starts the editor and returns its template. The names and the save function are set before
// zozuv_start, and g_template before the status hook that reads it. g_linked is set last, so
// UnlinkSymbolDll acts only after a complete start.
BRV_C_API DocTemplate* LinkSymbolDll() {
    if (plugkit::RecordPluginModule()) {
        CSymbolFrame::SetInstanceHandle(plugin_module().instance);
        CSymbolFrame::SetDllHandle(plugin_module().instance);
    }
    ED_PROGRAM = "zozuv";
    ED_TITLE = "Brevinor Symbol Editor";
    CSymbolFrame::s_frameClass = "SymbolFrame";
    CSymbolView::s_viewClass = "SymbolView";
    CSymbolView::s_save = zozuv_save_symbol;
    set_notify_sender(SENDER_SYMBOL);
    auto* t = new CSymbolMDITemplate;
    g_template = t;
    CSymbolFrame::Initialize(t);
    zozuv_start();
    CSymbolView::s_template = t;
    io_set_status_hook(SetStatusFromCore);
    set_output_sink(OutputLine);
    ed_hooks().save_dialog = [](const char* filter, const char* pattern) {
        return editor_save_dialog(".sym", filter, pattern);
    };
    ed_hooks().open_dialog = editor_open_dialog;
    // The help file is the suite's: the shell opens it, whatever the topic.
    ed_hooks().help = [](int, int) { io_send_frame_message(WM_SHELL_CONTEXT_HELP, 0, nullptr); };
    if (io_dde_start(kService) != 0) io_send_frame_message(WM_SHELL_ADDLINE, 0, "DDE Connection failed");
    if (WinApp* app = GetApp()) CSymbolView::s_doLock = int(app->GetProfileInt("Project", "DoLock", 1));
    WNDCLASS wc;
    // UnlinkSymbolDll does not unregister the class, so a later link may find it still there.
    // CS_DBLCLKS is what makes the window receive double-click messages.
    if (!GetClassInfo(nullptr, CSymbolView::s_viewClass, &wc)) {
        wc = WNDCLASS{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
        wc.lpfnWndProc = ClassLibraryWndProc;
        wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(32512));
        wc.hIcon = LoadIcon(plugin_module().instance, MAKEINTRESOURCE(IDR_SCHEMATIC));
        wc.lpszClassName = CSymbolView::s_viewClass;
        RegisterClass(wc);
    }
    if (!t->GetDocString(DocTemplate::windowTitle).empty()) t->SetupTools();
    g_linked = true;
    return t;
}


// Clears the flag first, so a second call returns at once. Documents are closed while the template
// and the symbol store still exist; zozuv_cleanup then empties the store, and the template is
// deleted after that.
BRV_C_API void UnlinkSymbolDll() {
    if (!g_linked) return;
    g_linked = false;
    io_dde_end();
    if (g_template) {
        if (!g_template->m_toolGroup.empty()) UnloadToolGroup(g_template->m_toolGroup.c_str(), 1);
        if (GetMainHwnd()) g_template->CloseAllDocuments(FALSE);
    }
    zozuv_cleanup();
    CSymbolFrame::Terminate();
    if (g_template) {
        // The property points into the template, so it has to go before the delete. One that holds
        // another address is left in place.
        if (HWND main = GetMainHwnd(); main && GetProp(main, "SymMenuHandle") == &g_template->m_hMenuShared)
            RemoveProp(main, "SymMenuHandle");
        delete g_template;
        g_template = nullptr;
        CSymbolView::s_template = nullptr;
    }
    io_set_status_hook(nullptr);
    set_output_sink(nullptr);
}

PLUGKIT_ENTRY(LinkSymbolDll, UnlinkSymbolDll)
