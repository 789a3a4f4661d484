// The tool panes: registration and names, the profile lists and sections (a bad profile
// included), loading a group and finding it again after a restart, renaming, the defaults,
// the simulator types, and the Customize and Toolbar List dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "panedlgs.h"
#include "panekit.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "plugkit/plugnotify.h"
#include "toolmgr.h"
#include "toolpane.h"

using namespace plat;
using namespace panes;
namespace fs = std::filesystem;

namespace {

// A 0 in a button list is a separator and still counts as an entry, so the count passed with this
// array is 4. 25603 is in both arrays and 26499 only in the second, which lets a test tell the two
// lists apart.
const unsigned kStandard[] = {25600, 25601, 0, 25603};
const unsigned kTools[] = {26499, 25603};

// The project window: it counts the customising notices.
std::vector<std::intptr_t> g_customizing;
// Keeps the argument of each matching notice in order, so a test can compare the whole sequence,
// such as 1 then 0. The list is global because a window procedure is a plain function with no
// access to the fixture; SetUp empties it. The null check comes first because lp is read as a
// pointer.
LRESULT ProjectProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY && lp) {
        const auto* n = reinterpret_cast<const PluginNotify*>(lp);
        if (n->sender == SENDER_TOOLPANES && n->code == 231) g_customizing.push_back(n->argument);
    }
    return DefWindowProc(w, msg, wp, lp);
}

// Gives each test its own temporary profile folder and a visible frame that allows docking. The
// manager is not loaded here: a test calls Start() for that, so that the calls made without a
// manager can be tested too.
class ToolPanes : public ::testing::Test {
protected:
    std::string root;
    WinApp app{"paneapp"};
    FrameWnd* frame = nullptr;
    HINSTANCE self = GetModuleHandle(nullptr);

    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/brvpanesXXXXXX";
        root = mkdtemp(t);
        app.SetProfileFolder(root);
        app.m_pszExeName = "paneapp";
        frame = new FrameWnd;
        // A failed assertion here skips the test body, but TearDown still runs; that is why it
        // checks m_hWnd before destroying the frame.
        ASSERT_TRUE(frame->Create(nullptr, "Panes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 900, 600}));
        frame->EnableDocking(CBRS_ALIGN_ANY);
        app.m_pMainWnd = frame;
        g_customizing.clear();
    }
    void TearDown() override {
        // The manager was given the frame, so it is unloaded while the frame's window still
        // exists.
        UnloadToolPaneMgr();
        // The customizing state can be set with no manager loaded, as the first test does, so it
        // is cleared here for the next test.
        IsCustomizingToolPane(0);
        app.m_pMainWnd = nullptr;
        if (frame->m_hWnd) frame->DestroyWindow();
        ResetWindowsForTests();
        fs::remove_all(root);
    }
    // A missing key reads as "~" and a key with an empty value as "", so tests can tell a deleted
    // section from a list that has merely become empty.
    std::string Get(const char* section, const char* key) { return app.GetProfileString(section, key, "~"); }
    void Set(const char* section, const char* key, const char* value) { app.WriteProfileString(section, key, value); }
    CToolPaneMgr* Mgr() const { return Kit().mgr; }
    void Start() {
        // The manager has to come first: a group registered before it is loaded is not known to it
        // later.
        LoadToolPaneMgr(frame);
        RegisterToolGroup("Desktop", "Standard", self, kStandard, 4, nullptr);
    }
    // A pane section with the standard buttons, listed for its group.
    void Listed(const char* group, const char* name) {
        // For "Desktop" and "Standard" the section is "ToolBar::Desktop.Standard". Its two buttons
        // differ from the four registered entries, so a test can see that a pane took its list
        // from the profile.
        const std::string sec = std::string("ToolBar::") + group + "." + name;
        Set(sec.c_str(), "NoOfButtons", "2");
        Set(sec.c_str(), "Button0", "25600");
        Set(sec.c_str(), "Button1", "25601");
        // This goes through the manager pointer, so Start() must have run before Listed().
        Mgr()->AppendToList(group, name);
    }
};

}  // namespace

TEST_F(ToolPanes, ExportsWithoutAManager) {
    // The result is 1 even though nothing is kept; the lookup of the defaults further down finds
    // no entry.
    EXPECT_EQ(RegisterToolGroup("Desktop", "Standard", self, kStandard, 4, nullptr), 1);
    EXPECT_EQ(GetSimulatorTypeOn(), "Empty");
    EXPECT_EQ(VisibilityToolPaneMgr(0), 0);
    EXPECT_EQ(LookupToolPane("Desktop", "Standard"), nullptr);
    // Passing 1 turns the state on and hands back 0, the state before the call; -1 only asks, and
    // now gets 1.
    EXPECT_EQ(IsCustomizingToolPane(1), 0);
    EXPECT_EQ(IsCustomizingToolPane(-1), 1);
    LoadToolPaneMgr(frame);
    EXPECT_EQ(GetSimulatorTypeOn(), "MARRO");
    EXPECT_EQ(GetSimulatorTypeOff(), "YQ");
    EXPECT_EQ(GetProp(frame->m_hWnd, "ToolPaneMgr"), Mgr());
    HMODULE m = nullptr;
    const unsigned* ids = nullptr;
    // Starts at a value other than 0, so the check below proves that a failed lookup sets the
    // count itself.
    unsigned n = 7;
    EXPECT_EQ(LookupToolPaneDefault("Desktop", "Standard", m, ids, n, nullptr), nullptr);
    EXPECT_EQ(n, 0u);  // registered before the manager: nothing
    UnloadToolPaneMgr();
    EXPECT_EQ(GetProp(frame->m_hWnd, "ToolPaneMgr"), nullptr);
}

TEST_F(ToolPanes, NamesListsAndUniqueNames) {
    Start();
    // None of these three names may make an entry. A leading digit is allowed, so "2nd" is the one
    // Symbol entry counted below, although it is registered twice.
    for (const char* bad : {" Blank", "_under", ""}) RegisterToolGroup("Symbol", bad, self, kTools, 2, nullptr);
    RegisterToolGroup("Symbol", "2nd", self, kTools, 2, nullptr);
    RegisterToolGroup("Symbol", "2nd", self, kStandard, 4, nullptr);
    int symbols = 0;
    for (const auto& [key, e] : Mgr()->Entries()) symbols += GroupPart(key) == "Symbol";
    EXPECT_EQ(symbols, 1);
    // This compares addresses: the entry holds the caller's array and not a copy, so a registered
    // array must live as long as its entry.
    EXPECT_EQ(Mgr()->LookupEntry("Symbol", "2nd")->ids, kStandard);  // the later ids

    // The trailing comma must not produce an empty name. Appending "view" drops "View", since case
    // is ignored, and puts the new spelling at the end.
    Set("ToolBars", "Schematic", "View,Edit,");
    Mgr()->AppendToList("Schematic", "view");
    EXPECT_EQ(Get("ToolBars", "Schematic"), "Edit,view");
    Set("ToolBars", "Schematic", "View,Edit");
    Mgr()->RemoveFromList("Schematic", "Edit");
    EXPECT_EQ(Get("ToolBars", "Schematic"), "View");

    RegisterToolGroup("Desktop", "ToolBar", self, kTools, 2, nullptr);
    RegisterToolGroup("Desktop", "ToolBar2", self, kTools, 2, nullptr);
    // "ToolBar" and "ToolBar2" are taken and numbering starts at 2, so the first free name is
    // "ToolBar3". "*" gives the same result, so it stands for the base name "ToolBar".
    std::string name = "ToolBar";
    ASSERT_TRUE(Mgr()->UniqueName("Desktop", name));
    EXPECT_EQ(name, "ToolBar3");
    name = "*";
    ASSERT_TRUE(Mgr()->UniqueName("Desktop", name));
    EXPECT_EQ(name, "ToolBar3");
}

TEST_F(ToolPanes, WhenUniqueNamesRunOutNoPaneIsReplaced) {
    Start();
    CToolPane* mine = static_cast<CToolPane*>(CreateToolPane("Desktop", "ToolBar", self, frame, 0, kTools, 2, nullptr));
    ASSERT_NE(mine, nullptr);
    // Together with the live "ToolBar" this takes every name up to "ToolBar127". Creation must
    // then return null and leave the existing pane registered, instead of reusing its name.
    for (int n = 2; n <= 127; ++n)
        RegisterToolGroup("Desktop", ("ToolBar" + std::to_string(n)).c_str(), self, kTools, 2, nullptr);
    EXPECT_EQ(CreateNewToolPane("Desktop", "ToolBar", 0, 25600), nullptr);
    EXPECT_EQ(LookupToolPane("Desktop", "ToolBar"), mine);
}

TEST_F(ToolPanes, ABadProfileLoadsWithoutHarm) {
    Start();
    // One bad value per case. The pane reads its section while it is constructed and needs no
    // window, so the check can run straight away.
    struct Case {
        const char* key;
        const char* value;
        std::function<void(const CToolPane&)> check;
    };
    const Case cases[] = {
        {"NoOfButtons", "-5", [](const CToolPane& p) { EXPECT_EQ(p.Buttons().size(), 2u); }},  // the given ids stay
        {"NoOfButtons", "999999999", [](const CToolPane& p) { EXPECT_LE(p.Buttons().size(), size_t(kMaxButtons)); }},
        {"BmpSize", "100000", [](const CToolPane& p) { EXPECT_EQ(p.BmpSize(), kMaxBmpSize); }},
        {"BmpSize", "-3", [](const CToolPane& p) { EXPECT_EQ(p.BmpSize(), 1); }},
        {"DockAt", "-5,-7",
         [](const CToolPane& p) {
             // Negative coordinates are raised to 0.
             EXPECT_EQ(p.DockAt().x, 0);
             // Only x is given, and it must still be read although the y part is missing.
             EXPECT_EQ(p.DockAt().y, 0);
         }},
        {"FloatAt", "12", [](const CToolPane& p) { EXPECT_EQ(p.FloatAt().x, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Without this the key set by the previous case would still be in the section and could
        // affect the next check.
        DeleteProfileSection("ToolBar::Desktop.Bad");
        Set("ToolBar::Desktop.Bad", c.key, c.value);
        CToolPane pane("Desktop", "Bad", self, kTools, 2);
        c.check(pane);
    }
    // Duplicates and commands without a picture are dropped; separators stay.
    DeleteProfileSection("ToolBar::Desktop.Bad");
    Set("ToolBar::Desktop.Bad", "NoOfButtons", "4");
    Set("ToolBar::Desktop.Bad", "Button0", "25600");
    Set("ToolBar::Desktop.Bad", "Button1", "0");
    Set("ToolBar::Desktop.Bad", "Button2", "25600");
    Set("ToolBar::Desktop.Bad", "Button3", "4242");
    // No ids are passed, so the list can come only from the section. Of its four entries the first
    // 25600 and the 0 stay; the second 25600 is a duplicate and 4242 has no picture.
    CToolPane pane("Desktop", "Bad", self, nullptr, 0);
    EXPECT_EQ(pane.Buttons(), (std::vector<unsigned>{25600, 0}));
}

TEST_F(ToolPanes, AGroupLoadsItsPanesAndFindsThemAgainAfterARestart) {
    Start();
    Listed("Desktop", "Standard");
    LoadToolGroup("Desktop", self, frame, 736);
    auto* pane = static_cast<CToolPane*>(LookupToolPane("Desktop", "Standard"));
    ASSERT_NE(pane, nullptr);
    // The section holds no saved place yet, so the pane starts docked at the top.
    EXPECT_EQ(GetParent(pane->m_hWnd), frame->GetDlgItem(IDW_DOCKBAR_TOP));
    EXPECT_TRUE(pane->IsWindowVisible());
    frame->FloatControlBar(pane, POINT{321, 234}, CBRS_ALIGN_TOP);
    pane->m_pDockContext->m_ptMRUFloatPos = POINT{321, 234};
    // Unloading the group is what saves the position: the profile is read right after it, while
    // the manager is still loaded.
    UnloadToolGroup("Desktop", 0);
    EXPECT_EQ(LookupToolPane("Desktop", "Standard"), nullptr);
    EXPECT_EQ(Get("ToolBar::Desktop.Standard", "FloatAt"), "321,234");
    EXPECT_EQ(Get("ToolBar::Desktop.Standard", "IsDocked"), "0");
    // With the manager gone, only the profile carries the pane's state into the second half of the
    // test.
    UnloadToolPaneMgr();

    // The next session.
    Start();
    LoadToolGroup("Desktop", self, frame, 736);
    pane = static_cast<CToolPane*>(LookupToolPane("Desktop", "Standard"));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsFloating());
    RECT r;
    // A floating pane sits in a dock bar inside a small frame of its own, so the saved left edge
    // is checked on that outer window.
    pane->m_pDockBar->GetParent()->GetWindowRect(&r);
    EXPECT_EQ(r.left, 321);
    EXPECT_EQ(pane->Buttons(), (std::vector<unsigned>{25600, 25601}));
    // A listed name without buttons leaves the list.
    Mgr()->AppendToList("Desktop", "Empty");
    LoadToolGroup("Desktop", self, frame, 736);
    EXPECT_EQ(Get("ToolBars", "Desktop"), "Standard");
}

TEST_F(ToolPanes, RenamingKeepsTheSchematicPrefix) {
    Start();
    RegisterToolGroup("Schematic", "YQ_Sources", self, kTools, 2, nullptr);
    RegisterToolGroup("Symbol", "YQ_Sources", self, kTools, 2, nullptr);
    std::string name = "Src";
    // The name goes in and comes back changed: the old name starts with "YQ_", so "Src" becomes
    // "YQ_Src". The same rename in the Symbol group leaves "Src" as it is.
    ASSERT_EQ(RenameToolPane("Schematic", "YQ_Sources", name), 1);
    EXPECT_EQ(name, "YQ_Src");
    name = "Src";
    ASSERT_EQ(RenameToolPane("Symbol", "YQ_Sources", name), 1);
    EXPECT_EQ(name, "Src");
    EXPECT_NE(Mgr()->LookupEntry("Schematic", "YQ_Src"), nullptr);
    EXPECT_EQ(Mgr()->LookupEntry("Schematic", "YQ_Sources"), nullptr);
    // A live pane takes its new name, window text and section.
    Listed("Desktop", "Standard");
    LoadToolGroup("Desktop", self, frame, 0);
    name = "Main";
    ASSERT_EQ(RenameToolPane("Desktop", "Standard", name), 1);
    auto* pane = static_cast<CToolPane*>(LookupToolPane("Desktop", "Main"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetWindowText(), "Main");
    // The section moves with the name: the button count is found under "Main" and the old section
    // reads as missing.
    EXPECT_EQ(Get("ToolBar::Desktop.Main", "NoOfButtons"), "2");
    EXPECT_EQ(Get("ToolBar::Desktop.Standard", "NoOfButtons"), "~");
    EXPECT_EQ(Get("ToolBars", "Desktop"), "Main");
}

TEST_F(ToolPanes, DefaultsAndSimulatorTypes) {
    Start();
    RegisterToolGroup("Schematic", "View", self, kTools, 2, nullptr);
    Listed("Desktop", "Standard");
    Listed("Schematic", "YQ_Filters");
    Listed("Schematic", "MARRO_Sources");
    LoadToolGroup("Desktop", self, frame, 0);
    LoadToolGroup("Schematic", self, frame, 0);
    auto pane = [](const char* g, const char* n) { return static_cast<CToolPane*>(LookupToolPane(g, n)); };
    ASSERT_NE(pane("Schematic", "MARRO_Sources"), nullptr);
    ASSERT_NE(pane("Schematic", "YQ_Filters"), nullptr);
    EXPECT_FALSE(pane("Schematic", "YQ_Filters")->IsWindowVisible());  // the type that is off
    // This swaps the two simulator types: the YQ pane appears and the MARRO pane hides, while a
    // pane with neither prefix stays visible.
    VisibilityToolPaneMgr(0);
    EXPECT_TRUE(pane("Schematic", "YQ_Filters")->IsWindowVisible());
    EXPECT_FALSE(pane("Schematic", "MARRO_Sources")->IsWindowVisible());
    EXPECT_TRUE(pane("Desktop", "Standard")->IsWindowVisible());
    VisibilityToolPaneMgr(2);

    // Each value is "Group.Name". Toolbar2 is left out on purpose in this data: the gap must not
    // stop Toolbar3 from being read.
    Set("Default::ToolBars", "Toolbar1", "Desktop.Standard");
    Set("Default::ToolBars", "Toolbar3", "Schematic.View");
    Set("Default::Schematic.View", "NoOfButtons", "1");
    Set("Default::Schematic.View", "Button0", "26499");
    // One button here against two in the pane's own section, so the check below shows that the
    // default list replaced the saved one.
    Set("Default::Desktop.Standard", "NoOfButtons", "1");
    Set("Default::Desktop.Standard", "Button0", "25603");
    EXPECT_EQ(DefaultToolGroup("ignored", "too"), 1);
    ASSERT_NE(pane("Schematic", "View"), nullptr);
    ASSERT_NE(pane("Desktop", "Standard"), nullptr);
    EXPECT_EQ(pane("Desktop", "Standard")->Buttons(), std::vector<unsigned>{25603});
    EXPECT_EQ(pane("Schematic", "YQ_Filters"), nullptr);  // every other pane goes
    EXPECT_EQ(pane("Schematic", "MARRO_Sources"), nullptr);
}

TEST_F(ToolPanes, CustomizingMovesButtonsAndRemovesAnEmptyPane) {
    Start();
    WNDCLASS wc;
    wc.lpfnWndProc = ProjectProc;
    wc.lpszClassName = "PaneTestProject";
    RegisterClass(wc);
    HWND project = CreateWindowEx(0, "PaneTestProject", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The customizing notices reach the project window through this property of the frame, so it
    // must be set before the dialog opens.
    SetProp(frame->m_hWnd, "Project", project);
    Listed("Desktop", "Standard");
    RegisterToolGroup("Desktop", "Spare", self, kTools, 2, nullptr);
    LoadToolGroup("Desktop", self, frame, 0);
    auto* pane = static_cast<CToolPane*>(LookupToolPane("Desktop", "Standard"));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(OpenCustomizeToolPaneDlg(), 1);
    EXPECT_EQ(IsCustomizingToolPane(-1), 1);
    EXPECT_EQ(g_customizing, std::vector<std::intptr_t>{1});
    CCustomizeToolPaneDlg* dlg = Kit().customize;
    ASSERT_NE(dlg, nullptr);
    // The palette shows the registered pane that is not on screen.
    EXPECT_EQ(SendMessage(dlg->m_list, LB_GETCOUNT, 0, 0), 1);
    ASSERT_EQ(dlg->m_palette.GetCount(), 2);
    EXPECT_EQ(dlg->m_palette.GetItemID(0), 26499u);

    // A palette button dropped onto the pane joins it.
    RECT pr;
    pane->GetWindowRect(&pr);
    RECT item;
    dlg->m_palette.GetItemRect(0, &item);
    // The drop point lies 3 pixels inside the pane's right edge at mid-height, over the last
    // button. It is converted to the palette's client coordinates because the mouse messages go to
    // the palette.
    POINT target{pr.right - 3, (pr.top + pr.bottom) / 2};
    ScreenToClient(dlg->m_palette.m_hWnd, &target);
    // The move and the release are queued before the press is sent. The press runs the whole drag
    // and takes them from the queue, so the drop is complete when SendMessage returns.
    PostMessage(dlg->m_palette.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target.x, target.y));
    PostMessage(dlg->m_palette.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(target.x, target.y));
    SendMessage(dlg->m_palette.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 2, item.top + 2));
    EXPECT_EQ(pane->Buttons(), (std::vector<unsigned>{25600, 26499, 25601}));  // at the button under the drop
    EXPECT_EQ(Get("ToolBar::Desktop.Standard", "NoOfButtons"), "3");

    // Every button dragged from the pane back into the dialog: the pane goes, with its section.
    for (int i = 0; i < 3; ++i) {
        RECT b;
        // Index 0 serves in each round, because the remaining buttons move up after a removal.
        pane->GetItemRect(0, &b);
        POINT inDialog{20, 20};
        ClientToScreen(dlg->m_hWnd, &inDialog);
        ScreenToClient(pane->m_hWnd, &inDialog);
        PostMessage(pane->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inDialog.x, inDialog.y));
        PostMessage(pane->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(inDialog.x, inDialog.y));
        // The press is handed to PreTranslateMessage directly, since a message sent with
        // SendMessage would go to the window procedure without passing through it.
        MSG press{pane->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b.left + 2, b.top + 2), 0, POINT{}};
        ASSERT_TRUE(pane->PreTranslateMessage(&press));
        // After the third round the pane is gone, so it is looked up only in the first two, and
        // the pointer must not be used after the loop.
        if (i < 2) { ASSERT_EQ(LookupToolPane("Desktop", "Standard"), pane); }
    }
    EXPECT_EQ(LookupToolPane("Desktop", "Standard"), nullptr);
    EXPECT_EQ(Get("ToolBar::Desktop.Standard", "NoOfButtons"), "~");
    EXPECT_EQ(Get("ToolBars", "Desktop"), "");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
    // The dialog finishes closing through queued messages; only then are the kit's pointer and the
    // customizing state checked.
    PumpMessages();
    EXPECT_EQ(Kit().customize, nullptr);
    EXPECT_EQ(IsCustomizingToolPane(-1), 0);
    EXPECT_EQ(g_customizing, (std::vector<std::intptr_t>{1, 0}));
    RemoveProp(frame->m_hWnd, "Project");
}

TEST_F(ToolPanes, TheListDialogShowsRenamesAndDeletes) {
    Start();
    Listed("Desktop", "Standard");
    Listed("Desktop", "Other");
    LoadToolGroup("Desktop", self, frame, 0);
    auto* other = static_cast<CToolPane*>(LookupToolPane("Desktop", "Other"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->IsWindowVisible());
    // Counts the rename and the confirmation. Checks inside the hook prove nothing if a branch is
    // never entered, so the final value of 2 shows that both ran.
    int step = 0;
    // Plays the user for each modal dialog, and its result becomes the dialog's answer. It is
    // entered again while still running: the Rename and Delete commands sent from the list dialog
    // open further dialogs before they return.
    SetModalHook([&](const ModalRequest& r) -> int {
        HWND d = CurrentModalDialog();
        if (r.templateName == "1741") {
            HWND list = GetDlgItem(d, IDC_PANE_LIST);
            EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
            EXPECT_EQ(SendMessage(list, CLB_GETCHECK, 1, 0), 1);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_RENAME)));
            // The box of "Other" unchecked: the pane hides and its section says so.
            SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 18 + 9));
            EXPECT_FALSE(other->IsWindowVisible());
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_RENAME)));
            SendMessage(d, WM_COMMAND, IDC_RENAME, LPARAM(GetDlgItem(d, IDC_RENAME)));
            // The item stays selected after the rename, so this deletes the pane under its new
            // name, as the confirmation text shows.
            SendMessage(d, WM_COMMAND, IDC_DELETE, LPARAM(GetDlgItem(d, IDC_DELETE)));
            EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1);
            return IDOK;
        }
        if (r.templateName == "1729") {  // the rename
            ++step;
            EXPECT_EQ(GetDlgItemTextString(d, IDC_NEW_NAME), "Other");
            EXPECT_EQ(SendDlgItemMessage(d, IDC_NEW_NAME, EM_GETLIMITTEXT, 0, 0), 64);
            SetDlgItemText(d, IDC_NEW_NAME, "Tools");
            return IDOK;
        }
        if (r.kind == ModalRequest::MessageBox) {
            ++step;
            EXPECT_EQ(r.caption, "Confirm Toolbar Delete");
            EXPECT_EQ(r.text,
                      "ToolBar Desktop::Tools will be PERMANENTLY deleted!\n\nAre you sure you want to continue?\n");
            return IDYES;
        }
        return IDCANCEL;
    });
    EXPECT_EQ(DisplayToolPaneListDlg(), 1);
    // The hook refers to locals of this test, so it must be removed before they go out of scope.
    SetModalHook(nullptr);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(Get("ToolBar::Desktop.Tools", "IsVisible"), "~");  // deleted with its pane
    EXPECT_EQ(LookupToolPane("Desktop", "Tools"), nullptr);
    EXPECT_EQ(Get("ToolBars", "Desktop"), "Standard");
}

TEST_F(ToolPanes, AFlyOutPopsUpTwoToARowAndCloses) {
    Start();
    Listed("Desktop", "Standard");
    LoadToolGroup("Desktop", self, frame, 0);
    const unsigned ids[] = {25600, 25601, 25603};
    auto* fly = static_cast<CFlyOutToolPane*>(CreateFlyOutToolPane("Desktop", ids, 3, nullptr));
    ASSERT_NE(fly, nullptr);
    EXPECT_TRUE(fly->IsFloating());
    // The wrap mark sits on the last button of a row: buttons 0 and 1 share the first row, and
    // button 2 starts the second.
    EXPECT_TRUE(fly->GetButtonStyle(1) & TBBS_WRAPPED);
    EXPECT_FALSE(fly->GetButtonStyle(0) & TBBS_WRAPPED);
    RECT b0, b2;
    fly->GetItemRect(0, &b0);
    fly->GetItemRect(2, &b2);
    EXPECT_GT(b2.top, b0.top);  // the third button on the second row
    // The closing flag needs no ids. The pane is hidden and its object still exists, so it can be
    // asked about its visibility afterwards.
    CreateFlyOutToolPane("Desktop", nullptr, 0, PANEKIT_CLOSE_FLYOUT);
    EXPECT_FALSE(fly->IsWindowVisible());
}
