// The circuit editor's dialogs on an open circuit under the offscreen platform: Find and Find
// and Replace walking the text forward without wrapping, Replace All, the colours and the font
// chosen, applied and kept in the settings, and the Simulator Preferences written and read back.
#include "frontend_fixture.h"

#include "plat/app/richedit.h"

using namespace plat;
using namespace fetest;

namespace {

constexpr int kFindText = 1147, kReplaceText = 1148, kFindNext = 1149, kReplace = 1150, kReplaceAll = 1151;

class EditorDialogs : public ShellWithFrontEnd {
protected:
    void SetUp() override {
        ShellWithFrontEnd::SetUp();
        ASSERT_TRUE(Start());
        RegisterProject();
        ASSERT_NE(Open(WriteCircuit("chain.sph", kChain)), nullptr) << Boxes();
        ASSERT_NE(Editor(), nullptr);
    }
    void SetText(const std::string& text) {
        SendMessage(Editor(), WM_SETTEXT, 0, LPARAM(text.c_str()));
        Select(0, 0);
    }
    void Select(LONG from, LONG to) { SendMessage(Editor(), EM_SETSEL, WPARAM(from), LPARAM(to)); }
    CHARRANGE Selection() const {
        CHARRANGE r;
        SendMessage(Editor(), EM_EXGETSEL, 0, LPARAM(&r));
        return r;
    }
    // The dialog of a search command, opened or brought forward.
    HWND Search(UINT id) {
        Command(id);
        return TopWindow(id == 2030 ? "Find" : "Find and Replace");
    }
    void Press(HWND dlg, int id) {
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id)));
        PumpMessages();
    }
    void Type(HWND dlg, int id, const std::string& text) { SetDlgItemText(dlg, id, text.c_str()); }
    static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
    std::string LastBox() const { return boxes->requests.empty() ? "" : boxes->requests.back().text; }
    static std::string Setting(const char* section, const char* key) {
        char text[64] = "";
        IniReadString(section, key, "", text, sizeof text);
        return text;
    }
};

// Find Next searches forward from the end of the selection, case ignored and inside words, and
// at the end warns instead of wrapping to the start.
TEST_F(EditorDialogs, FindNextWalksForwardAndStopsAtTheEnd) {
    SetText("Res res RESET\nres");
    const struct {
        LONG caret;
        const char* what;
        LONG from, to;  // the selection after; -1: a miss
    } rows[] = {
        {0, "res", 0, 3},    {1, "res", 4, 7},    {5, "RES", 8, 11},
        {11, "res", 14, 17}, {15, "res", -1, -1}, {0, "set\nr", 10, 15},
    };
    HWND dlg = Search(2030);
    ASSERT_NE(dlg, nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Select(r.caret, r.caret);
        Type(dlg, kFindText, r.what);
        const size_t asked = boxes->requests.size();
        Press(dlg, kFindNext);
        if (r.from < 0) {
            ASSERT_EQ(boxes->requests.size(), asked + 1);
            EXPECT_EQ(LastBox(), std::string("End of File Found Before ") + r.what + ".");
            EXPECT_EQ(Selection().cpMin, r.caret);  // nothing selected at the start
        } else {
            EXPECT_EQ(boxes->requests.size(), asked);
            EXPECT_EQ(Selection().cpMin, r.from);
            EXPECT_EQ(Selection().cpMax, r.to);
        }
    }
    // Find Next again goes on from the hit.
    Select(0, 0);
    Type(dlg, kFindText, "res");
    Press(dlg, kFindNext);
    Press(dlg, kFindNext);
    EXPECT_EQ(Selection().cpMin, 4);
    // An empty field disables Find Next; the dialog stays open after a miss.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kFindText, EN_CHANGE), 0);
    EXPECT_TRUE(Enabled(dlg, kFindNext));
    Type(dlg, kFindText, "");
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kFindText, EN_CHANGE), 0);
    EXPECT_FALSE(Enabled(dlg, kFindNext));
    EXPECT_TRUE(IsWindow(dlg));
}

// The search text is the selection when there is one, else the last Find text; a second
// command brings the open dialog forward with the new selection. A selection longer than the
// old 255 characters is taken whole, and the warning shows it cut.
TEST_F(EditorDialogs, TheSearchTextComesFromTheSelectionAndIsKept) {
    const std::string longWord(300, 'q');
    SetText("alpha beta alpha " + longWord + " end");
    Select(0, 5);
    HWND dlg = Search(2030);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetDlgItemTextString(dlg, kFindText), "alpha");
    Press(dlg, kFindNext);
    EXPECT_EQ(Selection().cpMin, 11);
    Press(dlg, 2);
    EXPECT_FALSE(IsWindow(dlg));
    Select(0, 0);
    dlg = Search(2030);
    EXPECT_EQ(GetDlgItemTextString(dlg, kFindText), "alpha");  // kept between openings
    Select(17, 17 + LONG(longWord.size()));
    EXPECT_EQ(Search(2030), dlg);
    EXPECT_EQ(GetDlgItemTextString(dlg, kFindText), longWord);
    Press(dlg, kFindNext);
    EXPECT_EQ(LastBox(), "End of File Found Before " + longWord.substr(0, 60) + "....");
    Select(0, 0);
    Press(dlg, kFindNext);
    EXPECT_EQ(Selection().cpMax - Selection().cpMin, LONG(longWord.size()));
    // Replace opens with the Find text, its Replace button waiting for a hit.
    Select(0, 0);
    HWND rep = Search(2035);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(GetDlgItemTextString(rep, kFindText), longWord);
    EXPECT_TRUE(Enabled(rep, kFindNext));
    EXPECT_TRUE(Enabled(rep, kReplaceAll));
    EXPECT_FALSE(Enabled(rep, kReplace));
}

// Replace All works from the caret to the end of the text, case ignored, and each search starts
// after the text put in; with no occurrence after the caret it warns and changes nothing.
TEST_F(EditorDialogs, ReplaceAllFromTheCaretToTheEnd) {
    const struct {
        const char* text;
        LONG caret;
        const char* find;
        const char* with;
        const char* after;
        const char* said;  // the status line, or the warning
    } rows[] = {
        {"a b a", 0, "a", "aa", "aa b aa", "2 occurrences of 'a' replaced with 'aa'"},
        {"x1 x2 x3", 3, "x", "y", "x1 y2 y3", "2 occurrences of 'x' replaced with 'y'"},
        {"Ab ab", 0, "AB", "c", "c c", "2 occurrences of 'AB' replaced with 'c'"},
        {"x1 x2", 5, "x", "y", "x1 x2", "End of File Found Before 'x'."},
        {"one two", 0, "two", "", "one ", "1 occurrences of 'two' replaced with ''"},
    };
    HWND dlg = Search(2035);
    ASSERT_NE(dlg, nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        SetText(r.text);
        Select(r.caret, r.caret);
        Type(dlg, kFindText, r.find);
        Type(dlg, kReplaceText, r.with);
        const size_t asked = boxes->requests.size();
        Press(dlg, kReplaceAll);
        EXPECT_EQ(EditorText(), r.after);
        if (std::string(r.after) == r.text) {
            ASSERT_EQ(boxes->requests.size(), asked + 1);
            EXPECT_EQ(LastBox(), r.said);
        } else {
            EXPECT_EQ(boxes->requests.size(), asked);
            EXPECT_EQ(StatusLine(), r.said);
            EXPECT_FALSE(Enabled(dlg, kReplace));
        }
    }
}

// Replace takes the found text away for the replace text; a blank replace text is asked about
// first, and No leaves the text.
TEST_F(EditorDialogs, ReplaceAsksBeforePuttingABlankInPlace) {
    SetText("R1 R2 R3");
    HWND dlg = Search(2035);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(Enabled(dlg, kFindNext));  // nothing to look for yet
    Type(dlg, kFindText, "r");
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kFindText, EN_CHANGE), 0);
    EXPECT_TRUE(Enabled(dlg, kFindNext));
    EXPECT_FALSE(Enabled(dlg, kReplace));
    Press(dlg, kFindNext);
    EXPECT_TRUE(Enabled(dlg, kReplace));
    Type(dlg, kReplaceText, "Q");
    Press(dlg, kReplace);
    EXPECT_EQ(EditorText(), "Q1 R2 R3");
    EXPECT_FALSE(Enabled(dlg, kReplace));
    Press(dlg, kFindNext);
    Type(dlg, kReplaceText, "  ");
    boxes->answers = {IDNO};
    Press(dlg, kReplace);
    EXPECT_EQ(LastBox(), "Replace string is a blank.  Continue?");
    EXPECT_EQ(EditorText(), "Q1 R2 R3");
    boxes->answers = {IDYES};
    Press(dlg, kReplace);
    EXPECT_EQ(EditorText(), "Q1   2 R3");
    // A miss says nothing when asked internally, and Replace waits for the next hit.
    Select(9, 9);
    const size_t asked = boxes->requests.size();
    SendMessage(dlg, WM_COMMAND, kFindNext, 9999);  // an internal request
    EXPECT_EQ(boxes->requests.size(), asked);
    EXPECT_FALSE(Enabled(dlg, kReplace));
    // Locking the editor closes Replace.
    Command(2025);
    EXPECT_FALSE(IsWindow(dlg));
    Command(2025);
}

// The dialog asked for by template name, answered by `act` on it; other requests by `other`.
struct Answer {
    std::string name;
    std::function<int(HWND)> act;
};
ModalHook AnswerWith(std::vector<Answer> answers, std::function<int(const ModalRequest&)> other = {}) {
    return SetModalHook([answers, other](const ModalRequest& r) {
        for (const Answer& a : answers)
            if (r.templateName == a.name) return a.act(CurrentModalDialog());
        return other ? other(r) : int(IDCANCEL);
    });
}

CHARFORMAT EditorFormat(HWND editor) {
    CHARFORMAT cf;
    SendMessage(editor, EM_GETCHARFORMAT, SCF_ALL, LPARAM(&cf));
    return cf;
}

// Editor Colors: each button's colour dialog sets its colour, a cancelled one keeps the old;
// OK shows the colours in the editor and stores them, and leaves the syntax colouring switch
// (the dialog has no box for it); Cancel takes none of the colours chosen.
TEST_F(EditorDialogs, EditorColoursAreAppliedAndStored) {
    COLORREF start[8];
    IniReadEditorColors(start);
    std::vector<COLORREF> offered = {RGB(10, 20, 30), COLORREF(-1), RGB(200, 0, 0)};
    size_t next = 0;
    ModalHook previous = AnswerWith({{"NEWEDITCOLOR",
                                      [&](HWND d) {
                                          for (int id : {1688, 1689, 1690})
                                              SendMessage(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                                          return IDOK;
                                      }}},
                                    [&](const ModalRequest& r) {
                                        if (r.templateName != "ChooseColor" || next >= offered.size())
                                            return int(IDCANCEL);
                                        const COLORREF c = offered[next++];
                                        if (c == COLORREF(-1)) return int(IDCANCEL);
                                        AnswerChooseColor(c);
                                        return int(IDOK);
                                    });
    Command(3055);
    EXPECT_EQ(next, 3u);
    RichEditView view;
    ASSERT_TRUE(RichEditViewOf(Editor(), &view));
    EXPECT_EQ(view.background, RGB(10, 20, 30));
    EXPECT_EQ(EditorFormat(Editor()).crTextColor, RGB(200, 0, 0));
    EXPECT_FALSE(SendMessage(Editor(), EM_GETMODIFY, 0, 0));
    COLORREF stored[8];
    IniReadEditorColors(stored);
    EXPECT_EQ(stored[6], RGB(10, 20, 30));
    EXPECT_EQ(stored[7], RGB(200, 0, 0));
    EXPECT_EQ(stored[5], start[5]);
    EXPECT_EQ(Setting("GlobalSettings", "SyntaxColoringToggle"), "TRUE");

    // Chosen, then cancelled: neither shown nor stored.
    offered = {RGB(1, 1, 1)};
    next = 0;
    AnswerWith({{"NEWEDITCOLOR",
                 [](HWND d) {
                     SendMessage(d, WM_COMMAND, MAKEWPARAM(1688, BN_CLICKED), 0);
                     return IDCANCEL;
                 }}},
               [&](const ModalRequest&) {
                   AnswerChooseColor(RGB(1, 1, 1));
                   return int(IDOK);
               });
    Command(3055);
    SetModalHook(previous);
    ASSERT_TRUE(RichEditViewOf(Editor(), &view));
    EXPECT_EQ(view.background, RGB(10, 20, 30));
    IniReadEditorColors(stored);
    EXPECT_EQ(stored[6], RGB(10, 20, 30));
    // A font command after it does not store the cancelled colour either.
    AnswerWith({{"FONTDLG", [](HWND) { return IDOK; }}});
    Command(3050);
    SetModalHook(previous);
    IniReadEditorColors(stored);
    EXPECT_EQ(stored[6], RGB(10, 20, 30));
}

// The colour buttons show the background colour, with "Background..." in black on a light
// red and in white on a dark one.
TEST_F(EditorDialogs, ColourButtonsAreDrawnInTheEditorsColours) {
    struct Seen {
        COLORREF fill = 0;
        int black = 0, white = 0;
    };
    auto look = [](HWND d) {
        ShowWindow(d, SW_SHOW);  // asked before it shows: shown to be painted
        HWND b = GetDlgItem(d, 1688);
        InvalidateRect(b, nullptr, TRUE);
        UpdateWindow(b);
        RECT rc;
        GetClientRect(b, &rc);
        HDC dc = GetDC(b);
        Seen s;
        s.fill = GetPixel(dc, 3, 3);
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                s.black += c == RGB(0, 0, 0);
                s.white += c == RGB(255, 255, 255);
            }
        ReleaseDC(b, dc);
        return s;
    };
    for (const COLORREF back : {RGB(200, 180, 160), RGB(20, 30, 120)}) {
        COLORREF colours[8];
        IniReadEditorColors(colours);
        colours[6] = back;
        IniWriteEditorColors(colours);
        Open(WriteCircuit("chain.sph", kChain));
        Seen seen;
        ModalHook previous = AnswerWith({{"NEWEDITCOLOR", [&](HWND d) {
                                              seen = look(d);
                                              return IDCANCEL;
                                          }}});
        Command(3055);
        SetModalHook(previous);
        EXPECT_EQ(seen.fill, back);
        const bool light = GetRValue(back) > 128;
        EXPECT_GT(light ? seen.black : seen.white, 10);
        EXPECT_EQ(light ? seen.white : seen.black, 0);
    }
}

// The editor's font dialog: its Make Default box shows and sets the stored choice; with it on
// the font and colour chosen are applied and stored, with it off only applied. Strikeout and
// underline are not offered.
TEST_F(EditorDialogs, EditorFontIsAppliedAndStoredWhenMadeDefault) {
    auto choose = [](HWND d, const char* size, bool makeDefault) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1040)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1041)));
        EXPECT_TRUE(GetWindowLongPtr(GetDlgItem(d, 1139), GWL_STYLE) & WS_VISIBLE);  // not hidden
        SendDlgItemMessage(d, 1136, CB_SETCURSEL,
                           WPARAM(SendDlgItemMessage(d, 1136, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Courier New"))),
                           0);
        SendDlgItemMessage(d, 1138, CB_SETCURSEL, WPARAM(-1), 0);
        SetDlgItemText(d, 1138, size);
        SendDlgItemMessage(d, 1139, CB_SETCURSEL, 12, 0);  // Blue
        CheckDlgButton(d, 1141, makeDefault ? BST_CHECKED : BST_UNCHECKED);
        return IDOK;
    };
    bool wasChecked = false;
    ModalHook previous = AnswerWith({{"FONTDLG", [&](HWND d) {
                                          wasChecked = IsDlgButtonChecked(d, 1141) == BST_CHECKED;
                                          return choose(d, "14", true);
                                      }}});
    Command(3050);
    EXPECT_TRUE(wasChecked);
    CHARFORMAT cf = EditorFormat(Editor());
    EXPECT_STREQ(cf.szFaceName, "Courier New");
    EXPECT_EQ(cf.yHeight, 280);
    EXPECT_EQ(cf.crTextColor, RGB(0, 0, 255));
    LOGFONT lf;
    int points = 0;
    ReadINIFont("EditorFont", &lf, &points);
    EXPECT_EQ(points, 14);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    COLORREF stored[8];
    IniReadEditorColors(stored);
    EXPECT_EQ(stored[7], RGB(0, 0, 255));

    AnswerWith({{"FONTDLG", [&](HWND d) { return choose(d, "9", false); }}});
    Command(3050);
    EXPECT_EQ(EditorFormat(Editor()).yHeight, 180);
    ReadINIFont("EditorFont", &lf, &points);
    EXPECT_EQ(points, 14);
    EXPECT_EQ(Setting("EditorFont", "SaveFont"), "FALSE");
    AnswerWith({{"FONTDLG", [&](HWND d) {
                     wasChecked = IsDlgButtonChecked(d, 1141) == BST_CHECKED;
                     return IDCANCEL;
                 }}});
    Command(3050);
    SetModalHook(previous);
    EXPECT_FALSE(wasChecked);
    EXPECT_EQ(EditorFormat(Editor()).yHeight, 180);
}

// Simulator Preferences shows the settings file (toggles made since it was written are
// dropped), writes its four switches on OK, writes nothing on Cancel, and Reset goes back to
// the file.
TEST_F(EditorDialogs, SimulatorPreferencesAreWrittenAndReadBack) {
    auto click = [](HWND d, int id) { SendDlgItemMessage(d, id, BM_CLICK, 0, 0); };
    auto checked = [](HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; };
    WriteINISettings();
    ASSERT_EQ(Setting("Settings", "AutoMinimize"), "FALSE");
    ASSERT_EQ(Setting("Settings", "ErrorBeep"), "TRUE");
    Command(230);  // a toggle of the menu's, not written
    int copy = -1;
    ISbMinimizeReporter(&copy);
    ASSERT_EQ(copy, 1);
    std::vector<bool> shown;
    ModalHook previous = AnswerWith({{"PROGRAMSETTINGS", [&](HWND d) {
                                          for (int id : {230, 185, 267, 1475}) shown.push_back(checked(d, id));
                                          click(d, 230);
                                          click(d, 1475);
                                          return IDOK;
                                      }}});
    Command(273);
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(Setting("Settings", "AutoMinimize"), "TRUE");
    EXPECT_EQ(Setting("Settings", "ErrorBeep"), "FALSE");
    EXPECT_EQ(Setting("Settings", "AutoReport"), "FALSE");
    EXPECT_EQ(Setting("Settings", "AutoDataLoad"), "TRUE");
    ISbMinimizeReporter(&copy);
    EXPECT_EQ(copy, 1);
    EXPECT_EQ(IsErrorBeep(), 0);

    // Cancel: nothing written, the copies as the file has them; Reset: the boxes from the file.
    AnswerWith({{"PROGRAMSETTINGS", [&](HWND d) {
                     click(d, 185);
                     return IDCANCEL;
                 }}});
    Command(273);
    EXPECT_EQ(Setting("Settings", "AutoReport"), "FALSE");
    ISbAutoReportToggle(&copy);
    EXPECT_EQ(copy, 0);
    shown.clear();
    AnswerWith({{"PROGRAMSETTINGS", [&](HWND d) {
                     click(d, 267);
                     click(d, 1002);
                     shown.push_back(checked(d, 267));
                     return IDOK;
                 }}});
    Command(273);
    SetModalHook(previous);
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_EQ(Setting("Settings", "AutoDataLoad"), "TRUE");
    EXPECT_EQ(Setting("Settings", "AutoMinimize"), "TRUE");
}

}  // namespace
