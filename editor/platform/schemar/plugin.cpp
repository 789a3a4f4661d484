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
#include "mixtmpl.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "plugnotify.h"
#include "symdoc.h"
#include "symframe.h"
#include "symview.h"
#include "panekit.h"
#include "variables.h"

using namespace plat;

namespace {

constexpr const char* kService = "durodid";

// The editor's tool groups: pane names and their buttons (0 a separator).
const UINT kEditing[] = {1021, 1070, 1003, 1004, 1010, 1012, 1016, 1030, 1058, 0, 1036, 1040,
                         1042, 1044, 1038, 0,    1046, 1048, 0,    1026, 1068, 0, 1000, 1020};
const UINT kView[] = {1028, 0, 1066, 1060, 1062, 1064};
const UINT kMiscellaneous[] = {9026, 9000, 0, 9006, 9008, 9002, 9004, 0, 9010, 9112};
const UINT kConnector[] = {5164, 5350, 6254, 6256};
const UINT kBorder[] = {5042, 5836, 5044, 5838, 5046, 5840, 5048, 5842, 5050,
                        5052, 5054, 5056, 5058, 5060, 6270, 6274, 6272, 6276};
const UINT kActiveLinear[] = {5118, 5148, 5150, 5276, 5322, 5878};
const UINT kActiveNonlinear[] = {5120, 5142, 5144, 5152, 5154, 5156, 5278, 5324, 5582,
                                 5584, 5536, 5538, 5518, 5516, 5880, 5884, 5882};
const UINT kBlackBox[] = {5000, 5002, 5004, 5006, 5850, 5852, 5854, 5856,
                          5628, 5654, 5660, 5664, 5652, 5658, 5662, 5666};
const UINT kMicrostrip[] = {5294, 5408, 5086, 5088, 5288, 6278, 5470, 5472, 6172, 6170};
const UINT kStripline[] = {5504, 5412, 5090, 5092, 5290, 6280, 5474, 5476, 6018, 6016};
const UINT kIdealMedia[] = {5082, 5084, 5304, 5306, 6148, 6146, 5382, 5384, 6152,
                            6150, 5466, 5468, 6156, 6154, 5418, 5420, 6158, 6160};
const UINT kCoaxialMedia[] = {5072, 6232, 5074, 6234, 5073, 6236};
const UINT kLumped1[] = {5062, 5064, 5066, 5806, 5116, 5178, 5180, 5182, 5534, 5532, 5528, 5530, 5809, 5238, 5320,
                         5326, 5328, 5330, 5348, 5811, 5356, 5360, 5362, 5368, 5370, 5372, 5452, 5702, 5454, 5704,
                         5706, 5708, 5710, 5712, 5714, 5698, 5826, 5828, 5830, 5832, 5692, 5586, 5588, 5590, 5592,
                         5594, 5596, 5598, 5600, 5602, 5604, 5606, 5608, 5610, 5612, 5614, 5616};
const UINT kLumped2[] = {5070, 5510, 6384, 6388, 6393, 6394, 6395, 6396, 6397, 6398, 6399, 6412, 6413, 6414,
                         6415, 6416, 6417, 6418, 6419, 6402, 6403, 6404, 6405, 6406, 6407, 6408, 6409};
const UINT kMiscElements[] = {5286, 5524, 5820, 5822, 5824, 6238, 6370};
const UINT kSources[] = {5034, 5508, 6266, 6268, 5068, 5114, 5352, 5480, 5488};
const UINT kControlBlocks[] = {5158, 5176, 5248, 5250, 5252, 5834, 5254, 5256,
                               5258, 5262, 6258, 5292, 5478, 5816, 6286, 6386};
const UINT kFilterElements[] = {6420, 6421, 6422, 6423, 6428, 6429, 6432, 6433, 6424, 6425, 6426, 6427};
const UINT kMrMisc[] = {14116, 14180, 14126, 14128, 14146, 14188, 14150, 14120, 14154, 14194, 14158, 14160, 14162,
                        14164, 14282, 14284, 14134, 14292, 14190, 14182, 14184, 14186, 14434, 14448, 14443, 14444};
const UINT kMrFilters[] = {14124, 14152, 14272, 14270, 14332};
const UINT kMrSources[] = {14112, 14384, 14328, 14172, 14308, 14302, 14304,
                           14300, 14306, 14296, 14298, 14362, 14360, 14040};
const UINT kMrChannels[] = {14109, 14110, 14136};
const UINT kMrModulators[] = {14320, 14312, 14310, 14280, 14144, 14342, 14350};
const UINT kMrLogic[] = {14196, 14198, 14200, 14202, 14372, 14374, 14382, 14402, 14376, 14378, 14380, 14386, 14388};
const UINT kMrMath[] = {14204, 14206, 14208, 14210, 14212, 14214, 14222, 14224, 14216,
                        14218, 14220, 14226, 14228, 14230, 14232, 14334, 14366, 14364};
const UINT kMrCdma[] = {14254, 14256, 14258, 14260};
const UINT kMrProbes[] = {14266, 14170, 14442, 14441, 14408, 14412};
const UINT kMrDemodulators[] = {14318, 14314, 14316, 14400, 14142, 14344, 14352, 14290};
const UINT kMrConverters[] = {14156, 14122};
const UINT kMrCoders[] = {14114, 14132, 14174, 14166};
const UINT kMrEqualizers[] = {14130, 14192};
const UINT kMrConnector[] = {14413, 14423};
const UINT kMrStatistical[] = {14332, 14346};
const UINT kMrSynthesizers[] = {14276, 14274};
const UINT kMrControlBlocks[] = {14108, 14294};

struct ToolGroupRow {
    const char* name;
    const UINT* ids;
    UINT count;
};
#define ROW(n, a) \
    { n, a, UINT(sizeof a / sizeof a[0]) }
const ToolGroupRow kToolGroups[] = {
    ROW("Editing", kEditing),
    ROW("View", kView),
    ROW("YQ_Miscellaneous", kMiscellaneous),
    ROW("YQ_Connector", kConnector),
    ROW("YQ_Border", kBorder),
    ROW("YQ_Active Linear", kActiveLinear),
    ROW("YQ_Active Nonlinear", kActiveNonlinear),
    ROW("YQ_Black Box (1-20)", kBlackBox),
    ROW("YQ_Microstrip", kMicrostrip),
    ROW("YQ_Stripline", kStripline),
    ROW("YQ_Ideal Media", kIdealMedia),
    ROW("YQ_Coaxial Media", kCoaxialMedia),
    ROW("YQ_Lumped1", kLumped1),
    ROW("YQ_Lumped2", kLumped2),
    ROW("YQ_Miscellaneous Elements", kMiscElements),
    ROW("YQ_Sources", kSources),
    ROW("YQ_Control Blocks", kControlBlocks),
    ROW("YQ_Filter Elements", kFilterElements),
    ROW("MARRO_Miscellaneous (Functional)", kMrMisc),
    ROW("MARRO_Filters", kMrFilters),
    ROW("MARRO_Sources", kMrSources),
    ROW("MARRO_Channels", kMrChannels),
    ROW("MARRO_Modulators", kMrModulators),
    ROW("MARRO_DigitalLogic", kMrLogic),
    ROW("MARRO_Math", kMrMath),
    ROW("MARRO_CDMA", kMrCdma),
    ROW("MARRO_Probes", kMrProbes),
    ROW("MARRO_Demodulators", kMrDemodulators),
    ROW("MARRO_Data Converters", kMrConverters),
    ROW("MARRO_Coders/Decoders", kMrCoders),
    ROW("MARRO_Equalizers", kMrEqualizers),
    ROW("MARRO_Connector", kMrConnector),
    ROW("MARRO_Border", kBorder),
    ROW("MARRO_Statistical", kMrStatistical),
    ROW("MARRO_Frequency Synthesizers", kMrSynthesizers),
    ROW("MARRO_Control Blocks", kMrControlBlocks),
    ROW("MARRO_Miscellaneous", kMiscellaneous),
};
#undef ROW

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

    void RemoveDocument(Document* doc) override {
        CMixMDITemplate::RemoveDocument(doc);
        if (!project_window("ProjectCmdUI") && !GetFirstDocPosition()) ResetMenu();
    }

    int ResetMenu() override { return ResetSharedMenu(); }

    int BuildMenu() override {
        if (m_hMenuShared) return 0;
        LoadSharedMenu();
        menu_free_all();
        menu_free_tables();
        m_editorMenu = io_load_menu_file("schemar");
        if (m_editorMenu && !InsertPopups("", m_editorMenu, 2, MF_BYPOSITION)) return 0;
        if (HWND p = project_window()) {
            PluginNotify n{
                p, SENDER_SCHEMATIC, 208, nullptr, ipc_sim_choice(), reinterpret_cast<const char*>(m_hMenuShared), 0,
                0};
            plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
        }
        if (HWND main = GetMainHwnd()) {
            SetMenu(main, m_hMenuShared);
            SetProp(main, "SchMenuHandle", &m_hMenuShared);
        }
        return 1;
    }

    int StatusPaneTable() override {
        m_panes = Panes{};
        m_panes.count = 7;
        for (int i = 0; i < 7; ++i) {
            m_panes.measure[i] = kPaneTexts[i];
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
        static const MessageMap map{CMixMDITemplate::GetMessageMap(), {}};
        return &map;
    }
};

CSymbolMDITemplate* g_template = nullptr;
bool g_linked = false;

int SetStatusFromCore(int pane, const char* text) { return g_template ? g_template->SetStatusText(pane, 0, text) : 0; }

void OutputLine(const char* line, bool error_log) { io_send_frame_message(error_log ? 26786 : 26732, 0, line); }

int SendLink(const char* service, const char* command, const char* argument) {
    return io_dde_send(service, command, argument);
}

// The main frame's message that opens the help file.
constexpr UINT kShellHelp = 27905;

// Process detach. When the library is unloaded its detach function runs before the static
// objects of the library go; at the end of the process they may go first, and the sentinel
// (made before any object of the editor, so gone after all of them) says so: the process is
// ending and nothing is left to release.
bool g_staticsAlive = false;
struct StaticsSentinel {
    StaticsSentinel() { g_staticsAlive = true; }
    ~StaticsSentinel() { g_staticsAlive = false; }
} g_sentinel;

}  // namespace

BRV_C_API DocTemplate* LinkSymbolDll() {
    if (!plugin_module().instance) {
        plugin_module().instance = plugin_own_module();
        CSymbolFrame::SetInstanceHandle(plugin_module().instance);
        CSymbolFrame::SetDllHandle(plugin_module().instance);
    }
    if (!plugin_module().main_window) plugin_module().main_window = GetMainHwnd();
    auto* t = new CSymbolMDITemplate;
    g_template = t;
    CSymbolFrame::Initialize(t);
    CSymbolView::s_template = t;
    io_set_status_hook(SetStatusFromCore);
    set_output_sink(OutputLine);
    ed_hooks().save_dialog = [](const char* filter, const char* pattern) {
        return editor_save_dialog(".sch", filter, pattern);
    };
    ed_hooks().open_dialog = editor_open_dialog;
    // The help file is the suite's: the shell opens it, whatever the topic.
    ed_hooks().help = [](int, int) { io_send_frame_message(kShellHelp, 0, nullptr); };
    if (io_dde_start(kService) != 0)
        io_send_frame_message(26732, 0, "DDE Connection failed");
    else
        ipc_set_link(true, SendLink, io_dde_peer);
    if (WinApp* app = GetApp()) CSymbolView::s_doLock = int(app->GetProfileInt("Project", "DoLock", 1));
    WNDCLASS wc;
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

BRV_C_API DocTemplate* AttachDll() { return LinkSymbolDll(); }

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
        if (HWND main = GetMainHwnd(); main && GetProp(main, "SchMenuHandle") == &g_template->m_hMenuShared)
            RemoveProp(main, "SchMenuHandle");
        delete g_template;
        g_template = nullptr;
        CSymbolView::s_template = nullptr;
    }
    io_set_status_hook(nullptr);
    set_output_sink(nullptr);
}


__attribute__((destructor)) static void DetachLibrary() {
    if (g_staticsAlive) UnlinkSymbolDll();
}
