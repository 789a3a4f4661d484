// ":option" and the Preferences dialog: each page brings the editor's settings to what it shows
// through the editor's own commands, and stores what changed as start-up defaults.
#include <functional>

#include "cmedit.h"
#include "cmoption.h"
#include "dialog_fixture.h"
#include "edoption.h"
#include "edsettings.h"
#include "plat/app.h"
#include "plat/app/gadgets.h"

using namespace plat;

namespace {

// The order matters: a value is both the index sent to the tab control and the index into
// kOneControl in Page, so a new tab needs its place in both.
enum Tab { NAMES, GRID, USER, WIRE, VISIBILITY, PATH, TEXT, VIEW, PROPERTY };

// The schematic editor's answers, with every line the pages run kept.
class Recorder : public EditorSettings {
public:
    // Lines stay in the order the pages ran them and pile up until Option clears them.
    std::vector<std::string> lines;
    // The real settings object; calls are passed on to it, so a recorded line also takes effect
    // and the tests can check the resulting value.
    EditorSettings& e = *schematic_settings();
    std::string program() override { return e.program(); }
    std::optional<std::string> value(const char* n) override { return e.value(n); }
    int flag(const char* n) override { return e.flag(n); }
    bool limits(const char* n, double* lo, double* hi) override { return e.limits(n, lo, hi); }
    // The line is kept before it is passed on, exactly as the page wrote it, with its escapes and
    // any second command after a semicolon.
    void run(const char* line) override {
        lines.push_back(line);
        e.run(line);
    }
    std::optional<std::string> word(const char* t) override { return e.word(t); }
    // Passed on without being recorded: a variable changed this way leaves no entry in `lines`, so
    // a test can see it only through Value.
    void set(const char* n, const char* v) override { e.set(n, v); }
    void register_help(int i, HWND w) override { e.register_help(i, w); }
    void help(HWND w) override { e.help(w); }
    bool link_active() override { return e.link_active(); }
    void unsync_link() override { e.unsync_link(); }
};

// Puts the recorder between the Preferences dialog and the editor. A test hands Option the work to
// do inside the open dialog, then compares the lines returned, the boxes shown and the variables
// left behind.
class Options : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Installed after the base set-up and before a test opens the dialog, so the pages talk to
        // the recorder instead of straight to the schematic editor.
        io_set_editor_settings(&rec);
    }
    void TearDown() override {
        commands_reset();
        DialogFixture::TearDown();
    }
    // Runs ":option" with `a` done in the dialog before `b` is pressed; the lines the pages ran.
    std::vector<std::string> Option(std::function<void(HWND)> a, int b = IDOK) {
        // Both must be stored before ":option" runs, because the dialog is worked and closed
        // inside that command. An empty function is allowed and leaves the dialog untouched.
        act = std::move(a);
        button = b;
        // Each call starts from an empty record, and the result is returned as a copy, so a second
        // Option in the same test does not mix with the first.
        rec.lines.clear();
        run_commands(":option");
        return rec.lines;
    }
    // The page of a tab, made by choosing the tab as a click does.
    static HWND Page(HWND d, int tab) {
        HWND tabs = GetDlgItem(d, 104);
        // The page has to be chosen before it is looked for, since choosing the tab is what makes
        // it.
        SendMessage(tabs, TABM_SELECT, WPARAM(tab), 1);
        // One control id for each tab, in the order of Tab, that tells its page from the others.
        // For example PATH is 5, so its page is the child holding control 259.
        static const int kOneControl[] = {222, 200, 214, 236, 240, 259, 248, 229, 251};
        for (HWND c = GetWindow(tabs, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (kOneControl[tab] && GetDlgItem(c, kOneControl[tab])) return c;
        // No child holds the tab's control; callers that can go on without the page test for null.
        return nullptr;
    }
    // The message carries the address of the value, not the value itself. The local is good for
    // this because SendDlgItemMessage returns only after the control has handled it.
    static void Spin(HWND page, int id, int value) { SendDlgItemMessage(page, id, GM_SETVALUE, 0, LPARAM(&value)); }
    static void Radio(HWND page, int first, int last, int id) { CheckRadioButton(page, first, last, id); }
    static void Pick(HWND page, int id, int index) { SendDlgItemMessage(page, id, CB_SETCURSEL, WPARAM(index), 0); }
    static void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
    // Asks the editor directly, past the recorder. A variable without a value reads as "?", so a
    // comparison with a real setting fails instead of dereferencing nothing.
    static std::string Value(const char* name) { return schematic_settings()->value(name).value_or("?"); }
    // Writes a machine registry file with the given comma-separated list and makes it the one in
    // use. It must run before the dialog is opened, as the parts list is filled from it.
    void WriteSimulators(const char* list) {
        const std::string reg = (root / "machine.reg").string();
        put(reg, std::string(
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvex\\Brevinor\\8.5\\brv85\\Template List]\n\"Simulator\"=\"") +
                     list + "\"\n");
        SetRegistryFiles(reg, (root / "cfg" / "user.reg").string());
    }
    Recorder rec;
};

// What OK runs for the Names page even when nothing on it changed. The nodebase line has to stay
// last: the test of each page replaces the last element for its base character row.
const std::vector<std::string> kNamesSets = {":set append #", ":set connbase c", ":set symbase \"\"",
                                             ":set nodebase n"};

}  // namespace

TEST_F(Options, NothingChangedRunsOnlyTheNamesSets) {
    const std::vector<std::string> ran = Option([](HWND d) {
        // Goes through the tabs from last to first, so that every page has been made when OK is
        // pressed; a page that is made but not changed must add no line.
        for (int t = PROPERTY; t >= NAMES; --t) Page(d, t);
    });
    EXPECT_EQ(ran, kNamesSets);
    EXPECT_TRUE(boxes.empty());
    // Cancel runs nothing at all; REPEAT reopens the dialog either way.
    EXPECT_TRUE(Option(nullptr, IDCANCEL).empty());
    EXPECT_STREQ(last_command(), ":option");
}

TEST_F(Options, EachPageSetsWhatChangedThroughTheEditorsCommands) {
    // One change on one page, the lines it should run and the value it should leave. The value
    // need not be what was entered: a backup time of 99 runs ":set autotime 60". Nor is one choice
    // always one command: Up to Over is two steps of the orientation toggle.
    struct Row {
        const char* what;
        Tab tab;
        std::function<void(HWND)> change;
        std::vector<std::string> lines;  // after the Names page's sets
        const char* var;
        const char* now;
    } rows[] = {
        {"a name question", NAMES, [](HWND p) { Check(p, 222, false); }, {":toggle askpnames"}, "askpnames", "NO"},
        {"a base character", NAMES, [](HWND p) { SetDlgItemText(p, 228, "w;x"); }, {}, "nodebase", "w;x"},
        {"the snap grid", GRID, [](HWND p) { Spin(p, 200, 8); }, {":set snapgridsize 8"}, "snapgridsize", "8"},
        {"the grid style redraws",
         GRID,
         [](HWND p) { Radio(p, 202, 207, 207); },
         {":set gridtype 0", ":redraw"},
         "gridtype",
         "0"},
        {"the constraint", USER, [](HWND p) { Radio(p, 217, 220, 219); }, {":set align horiz"}, "align", "HORIZ"},
        {"the control directory", USER, [](HWND p) { Pick(p, 255, 2); }, {":set controldir LIB"}, "controldir", "LIB"},
        {"the backup time", USER, [](HWND p) { Spin(p, 221, 99); }, {":set autotime 60"}, "autotime", "60"},
        {"the pin distance", WIRE, [](HWND p) { Radio(p, 232, 235, 232); }, {":set p2pdist 100"}, "p2pdist", "100"},
        {"the grid shown",
         VISIBILITY,
         [](HWND p) { Check(p, 242, false); },
         {":toggle gridon;:redraw"},
         "gridon",
         "NO"},
        {"Up to Over toggles twice",
         TEXT,
         [](HWND p) { Pick(p, 252, 3); },
         {":toggle orientation", ":toggle orientation"},
         "orientation",
         "OVER"},
        {"the justification",
         TEXT,
         [](HWND p) { Pick(p, 253, 14); },
         {":set justification TOPRIGHT"},
         "justification",
         "TOPRIGHT"},
        {"property visibility",
         PROPERTY,
         [](HWND p) { Pick(p, 251, 2); },
         {":toggle propertydisplay"},
         "propertydisplay",
         "VALUE"},
        {"the required property, with no command",
         PROPERTY,
         [](HWND p) { Check(p, 268, true); },
         {},
         "propmodel",
         "REQ"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Brings the variables back to their defaults, so a row does not see what the row before
        // it set.
        builtins_init();
        // The orientation row counts its toggles from UP, so the starting point is fixed here.
        ASSERT_EQ(builtin_set(builtin_find("orientation"), "UP"), 0);
        std::vector<std::string> want = kNamesSets;
        // Lines of the other pages follow the Names page's sets; the Names rows are put together
        // separately below.
        if (r.tab != NAMES) want.insert(want.end(), r.lines.begin(), r.lines.end());
        const std::vector<std::string> ran = Option([&](HWND d) {
            Page(d, NAMES);
            if (HWND p = Page(d, r.tab)) r.change(p);
        });
        if (r.tab == NAMES) {
            // The Names page: its toggles come first, then every base it shows is set.
            want = r.lines;
            want.insert(want.end(), kNamesSets.begin(), kNamesSets.end());
            // A semicolon separates commands, so the page writes it as "@;" in the line; the
            // variable itself then holds "w;x", as the row expects.
            if (std::string(r.var) == "nodebase") want.back() = ":set nodebase w@;x";
        }
        EXPECT_EQ(ran, want);
        EXPECT_EQ(Value(r.var), r.now);
    }
}

// Save acts at once and keeps track of what it has written, while the settings themselves wait for
// OK. The dialog is therefore left with Cancel, and the lines recorded are those of Save alone.
TEST_F(Options, SaveWritesWhatChangedSinceTheLastSaveOnce) {
    const std::vector<std::string> ran = Option(
        [](HWND d) {
            HWND names = Page(d, NAMES);
            Check(names, 222, false);
            SetDlgItemText(names, 225, "%");
            SendMessage(d, WM_COMMAND, 102, 0);
            // A second Save with nothing changed in between must write nothing, so askpnames and
            // append appear once in the result.
            SendMessage(d, WM_COMMAND, 102, 0);
            // Property is changed before Text, yet the last Save writes textrotation first: the
            // lines follow the order of the tabs, not of the changes.
            Pick(Page(d, PROPERTY), 251, 0);  // "Nothing"
            Pick(Page(d, TEXT), 250, 2);      // "Full Linkage"
            SendMessage(d, WM_COMMAND, 102, 0);
        },
        IDCANCEL);
    // Property visibility is saved as the setting's own word, which the start-up file reads back.
    EXPECT_EQ(ran, (std::vector<std::string>{":writerc askpnames NO", ":writerc append @%",
                                             ":writerc textrotation FullLinkage", ":writerc propertydisplay OFF"}));
    EXPECT_EQ(Value("askpnames"), "YES");  // cancelled: nothing set
}

TEST_F(Options, TheViewPageSetsAndSavesTheZoomPanAndScrollBuffer) {
    // What the page shows: one decimal, within the variables' limits.
    std::string shown;
    std::vector<std::string> ran = Option([&](HWND d) {
        HWND p = Page(d, VIEW);
        // A failed assertion leaves only this function, not the test; the dialog is still closed
        // and the checks after it still run.
        ASSERT_TRUE(p);
        shown = GetDlgItemTextString(p, 229) + " " + GetDlgItemTextString(p, 230) + " " + GetDlgItemTextString(p, 231);
        SetDlgItemText(p, 229, "2.5");
        SetDlgItemText(p, 230, "7");     // above the variable's limit
        SetDlgItemText(p, 231, "half");  // no number: as it was
        Spin(p, 269, 400);
    });
    EXPECT_EQ(shown, "1.5 0.7 0.5");
    std::vector<std::string> want = kNamesSets;
    // The zoom-out entry of 7 is brought down to the limit and written with one decimal as 1.0.
    // There is no panamount line, because "half" is not a number and the old value stays.
    for (const char* l : {":set zoomin 2.5", ":set zoomout 1.0", ":set ScrollBuffer 400"}) want.push_back(l);
    EXPECT_EQ(ran, want);
    EXPECT_EQ(Value("zoomin"), "2.5");
    EXPECT_EQ(Value("ScrollBuffer"), "400");
    // Save stores what differs from what was stored last, once; OK without a change runs nothing.
    ran = Option(
        [&](HWND d) {
            HWND p = Page(d, VIEW);
            SetDlgItemText(p, 231, "1.5");
            SendMessage(d, WM_COMMAND, 102, 0);
            SendMessage(d, WM_COMMAND, 102, 0);
        },
        IDCANCEL);
    // Only the pan amount is written. The 2.5 and 400 set by the earlier OK were already there
    // when this dialog opened, so they do not count as changes.
    EXPECT_EQ(ran, std::vector<std::string>{":writerc panamount 1.5"});
    // The 1.5 was saved but then cancelled, so the editor's own pan amount did not change and this
    // OK has nothing to set for the page.
    EXPECT_EQ(Option([&](HWND d) { Page(d, VIEW); }), kNamesSets);
}

TEST_F(Options, ThePathPageEditsACopyOfTheSearchPathUntilOk) {
    fs::create_directories(root / "Extra");
    ASSERT_EQ(path_set_symbol_path((root / "work").c_str()), nullptr);
    // `upper` differs from the directory already on the path only in case, and is expected to be
    // refused as a duplicate.
    const std::string extra = (root / "Extra").string(), upper = (root / "WORK").string();
    const std::vector<std::string> ran = Option([&](HWND d) {
        HWND p = Page(d, PATH);
        SetDlgItemText(p, 260, upper.c_str());
        SendMessage(p, WM_COMMAND, 257, 0);
        SetDlgItemText(p, 260, (root / "none").c_str());
        SendMessage(p, WM_COMMAND, 256, 0);
        SetDlgItemText(p, 260, extra.c_str());
        SendMessage(p, WM_COMMAND, 256, 0);
        // The two refused entries added nothing: the list holds the new directory, placed first,
        // and the original one.
        EXPECT_EQ(SendDlgItemMessage(p, 259, LB_GETCOUNT, 0, 0), 2);
        char first[512] = "";
        SendDlgItemMessage(p, 259, LB_GETTEXT, 0, LPARAM(first));
        EXPECT_EQ(std::string(first), extra);
        // Not the editor's yet.
        char* now = path_list_text(&path_symbol_list);
        EXPECT_EQ(std::string(now), (root / "work").string());
        // The text from path_list_text belongs to the caller and is released with nu_free.
        nu_free(now);
        SendMessage(d, WM_COMMAND, 102, 0);
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Error Message: Directory already exists.", "Error Message: Directory does not exist.",
                         "Warning: To update already existing component symbols using the new path,\nyou will need to "
                         "close and reopen the schematic."}));
    const std::string list = extra + "+" + (root / "work").string();
    // Save ran inside the dialog, ahead of the sets that OK runs, so its line is the first. The
    // directories are joined with "+", and this line ends in a newline.
    EXPECT_EQ(ran.front(), ":writepath path " + list + "\n");
    char* now = path_list_text(&path_symbol_list);
    EXPECT_EQ(std::string(now), list);
    nu_free(now);
}

TEST_F(Options, ThePartsListOffersTheSimulatorsUnlessAProjectChooses) {
    WriteSimulators("Marrowel, Pellucane");
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "FWK"), 0);
    // Start values that the expected results cannot match, so the checks fail if the dialog's
    // function never fills them in.
    int entries = 0, shown = -1;
    std::vector<std::string> ran = Option([&](HWND d) {
        HWND p = Page(d, USER);
        entries = int(SendDlgItemMessage(p, 213, CB_GETCOUNT, 0, 0));
        shown = int(SendDlgItemMessage(p, 213, CB_GETCURSEL, 0, 0));
        Pick(p, 213, 1);
    });
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(shown, 0);
    // One line holds two commands, the set and the message. The choice is written in lower case
    // and read back from the variable as "KTI".
    EXPECT_EQ(ran.back(), ":set libchoice kti;:echo .'Parts' menu updated.");
    EXPECT_EQ(Value("libchoice"), "KTI");
    // With a project open the list is off, and OK leaves the choice.
    HWND main = CreateWindowEx(0, kStaticClass, "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND project = CreateWindowEx(0, kStaticClass, "project", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The property on the main window is what tells the page that a project is open, so it is in
    // place before the dialog is opened again.
    SetProp(main, "ProjectCmdUI", project);
    io_set_main_window(main);
    bool enabled = true;
    ran = Option([&](HWND d) {
        HWND p = Page(d, USER);
        enabled = IsWindowEnabled(GetDlgItem(p, 213)) != 0;
        // Moves the selection although the list is disabled, to show that OK passes over a
        // disabled list: libchoice stays "KTI" and no line is run for it.
        Pick(p, 213, 0);
    });
    // The main window is taken back before it is destroyed, so the editor is not left with the
    // handle of a window that is gone.
    io_set_main_window(nullptr);
    DestroyWindow(project);
    DestroyWindow(main);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(ran, kNamesSets);
    EXPECT_EQ(Value("libchoice"), "KTI");
}
