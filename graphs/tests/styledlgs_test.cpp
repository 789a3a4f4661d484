// The settings dialogs for every graph: the pens of traces and grids, the symbols on data points,
// the colours of the parts (and the plain colour picker), the fonts of the lettered parts.
// Each is driven through the layer's modal hook: a step acts on the open dialog and answers the
// button to press; the values land in the open graphs and, when saved, in the settings.
#include <cstdio>
#include <functional>

#include "graphfixture.h"
#include "plat/app/commdlg.h"
#include "plat/app/dialog.h"
#include "plat/app/gadgets.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

// A modal hook that runs one step per question; message boxes are answered OK and kept.
class Steps {
public:
    explicit Steps(std::vector<std::function<int(HWND)>> steps) : steps_(std::move(steps)) {
        previous_ = SetModalHook([this](const ModalRequest& req) -> int {
            if (req.kind == ModalRequest::MessageBox) {
                boxes.push_back(req.text);
                return IDOK;
            }
            if (req.kind == ModalRequest::OtherDialog) plain.push_back(req.templateName);
            if (steps_.empty()) return int(IDCANCEL);
            auto step = steps_.front();
            steps_.erase(steps_.begin());
            return step(CurrentModalDialog());
        });
    }
    ~Steps() { SetModalHook(previous_); }
    std::vector<std::string> boxes, plain;

private:
    std::vector<std::function<int(HWND)>> steps_;
    ModalHook previous_;
};

class StyleDialogs : public GraphHost {
protected:
    GraphReport* TwoTraces() {
        GraphReport* r = NewReport();
        AddTrace(r, {{0, 1, 2, 3}, {0, 1, 4, 9}, 1, "a"});
        AddTrace(r, {{0, 1, 2, 3}, {5, 4, 3, 2}, 1, "b"});
        return r;
    }
    static void Select(HWND d, int index) {
        SendDlgItemMessage(d, 1005, CB_SETCURSEL, WPARAM(index), 0);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(1005, CBN_SELCHANGE), LPARAM(GetDlgItem(d, 1005)));
    }
    static int Width(HWND d) {
        int v = 0;
        SendDlgItemMessage(d, 418, GM_GETVALUE, 0, LPARAM(&v));
        return v;
    }
    static void TypeWidth(HWND d, int v) {
        SendDlgItemMessage(d, 418, GM_SETVALUE, 0, LPARAM(&v));
        SendMessage(d, WM_COMMAND, MAKEWPARAM(418, EN_CHANGE), LPARAM(GetDlgItem(d, 418)));
    }
};

// A broken pen for trace 2 is one unit wide; Save & Close gives it to the open graph and keeps
// it in the settings, the other entries as they were read.
TEST_F(StyleDialogs, LineStyleSavedGoesToTheGraphAndTheSettings) {
    GraphReport* r = TwoTraces();
    ASSERT_NE(Open(r), nullptr);
    int widthShown = 0;
    BOOL widthEnabled = TRUE;
    Steps steps({[&](HWND d) {
        EXPECT_EQ(SendDlgItemMessage(d, 1005, CB_GETCOUNT, 0, 0), 27);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1003)));
        EXPECT_EQ(Width(d), 30);  // the first trace's pen as read
        Select(d, 2);
        SendDlgItemMessage(d, 420, BM_CLICK, 0, 0);
        widthShown = Width(d);
        widthEnabled = IsWindowEnabled(GetDlgItem(d, 418));
        return int(IDOK);
    }});
    EXPECT_EQ(GraphicsLineStyleDialog(GetHWNDFrame()), 1);
    EXPECT_TRUE(steps.boxes.empty());
    EXPECT_EQ(widthShown, 1);
    EXPECT_FALSE(widthEnabled);
    EXPECT_EQ(r->traces[1]->style.lineStyle, 1);
    EXPECT_EQ(r->traces[1]->style.width, 1);
    EXPECT_EQ(r->traces[0]->style.lineStyle, 0);
    int style = -1, width = -1;
    INIReadTraceLineStyle(1, &style, &width);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(width, 1);
    INIReadGridLineStyle(1, &style, &width);
    EXPECT_EQ(width, 8);
}

// "All Traces" copies its pen to the sixteen trace entries on Update All, which the open graph
// takes at once; Close then stores nothing.
TEST_F(StyleDialogs, UpdateAllCopiesAllTracesAndCloseStoresNothing) {
    GraphReport* r = TwoTraces();
    ASSERT_NE(Open(r), nullptr);
    Steps steps({[&](HWND d) {
        TypeWidth(d, 12);
        SendMessage(d, WM_COMMAND, 1003, 0);
        return int(IDCANCEL);
    }});
    EXPECT_EQ(GraphicsLineStyleDialog(GetHWNDFrame()), 2);
    EXPECT_EQ(r->traces[0]->style.width, 12);
    EXPECT_EQ(r->traces[1]->style.width, 12);
    int style = -1, width = -1;
    INIReadTraceLineStyle(5, &style, &width);
    EXPECT_EQ(width, 30);
}

TEST_F(StyleDialogs, WithNoGraphUpdateAllIsDisabled) {
    BOOL enabled = TRUE;
    Steps steps({[&](HWND d) {
        enabled = IsWindowEnabled(GetDlgItem(d, 1003));
        return int(IDCANCEL);
    }});
    EXPECT_EQ(GraphicsLineStyleDialog(GetHWNDFrame()), 2);
    EXPECT_FALSE(enabled);
    Steps symbols({[](HWND d) { return int(IDOK); }});
    EXPECT_EQ(GraphicsDataSymbolDialog(GetHWNDFrame()), 0);  // nothing to give them to
}

// Symbols: an interval that is not a whole number above 0 is refused and the dialog stays;
// Save & Close gives the open graphs the interval and keeps both values; Cancel changes nothing.
TEST_F(StyleDialogs, SymbolIntervalIsCheckedGivenToTheGraphsAndSaved) {
    GraphReport* r = TwoTraces();
    ASSERT_NE(Open(r), nullptr);
    BOOL editEnabled = FALSE;
    {
        Steps steps({[&](HWND d) {
                         EXPECT_EQ(GetDlgItemTextString(d, 1346), "15");
                         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1346)));
                         SendDlgItemMessage(d, 1355, BM_CLICK, 0, 0);
                         editEnabled = IsWindowEnabled(GetDlgItem(d, 1346));
                         SetDlgItemText(d, 1346, "0");
                         return 1695;
                     },
                     [](HWND d) {
                         SetDlgItemText(d, 1346, "x7");
                         return 1695;
                     },
                     [](HWND d) {
                         SetDlgItemText(d, 1346, "7");
                         return 1695;
                     }});
        EXPECT_NE(GraphicsDataSymbolDialog(GetHWNDFrame()), 0);
        EXPECT_EQ(steps.boxes,
                  std::vector<std::string>(2, "Please Enter A Non-Zero Integer For The Symbol Drawing Interval"));
    }
    EXPECT_TRUE(editEnabled);
    EXPECT_EQ(r->symbolInterval, 7);
    EXPECT_EQ(r->symbols, 1);
    EXPECT_EQ(ReadIniSymbolInterval(), 7);
    EXPECT_TRUE(ReadIniSymbolFlag());
    Steps cancelled({[](HWND d) {
        SetDlgItemText(d, 1346, "3");
        return int(IDCANCEL);
    }});
    EXPECT_EQ(GraphicsDataSymbolDialog(GetHWNDFrame()), 0);
    EXPECT_EQ(r->symbolInterval, 7);
}

TEST_F(StyleDialogs, PlainPickerAnswersTheChoiceOrTheStartingColour) {
    int cancelled = -1;
    {
        Steps steps({[](HWND) {
            AnswerChooseColor(RGB(1, 2, 3));
            return int(IDOK);
        }});
        EXPECT_EQ(GetCommDlgColor(RGB(9, 9, 9), 0, &cancelled, nullptr), RGB(1, 2, 3));
        EXPECT_EQ(steps.plain, std::vector<std::string>{"ChooseColor"});
    }
    EXPECT_EQ(cancelled, 0);
    Steps none({});
    EXPECT_EQ(GetCommDlgColor(RGB(9, 9, 9), 0, &cancelled, nullptr), RGB(9, 9, 9));
    EXPECT_EQ(cancelled, 1);
}

// Graph Colors: Accept takes the colour of the edits, Update All gives the colours to the open
// graph, Use Defaults goes back to the settings' colour; Close stores nothing and answers the
// background as read; Save & Close stores the working colours.
TEST_F(StyleDialogs, GraphColoursAcceptUpdateDefaultsAndSave) {
    GraphReport* r = TwoTraces();
    ASSERT_NE(Open(r), nullptr);
    auto type = [](HWND d, int red, int green, int blue) {
        SetDlgItemInt(d, COLOR_RED, UINT(red), FALSE);
        SetDlgItemInt(d, COLOR_GREEN, UINT(green), FALSE);
        SetDlgItemInt(d, COLOR_BLUE, UINT(blue), FALSE);
        SendMessage(d, WM_COMMAND, 1135, 0);
    };
    COLORREF stored[23] = {};
    INIReadGraphicsColor(stored);
    const COLORREF background = stored[0], titles = stored[1];
    int cancelled = -1, items = 0;
    {
        Steps steps({[&](HWND d) {
            items = int(SendDlgItemMessage(d, 1583, LB_GETCOUNT, 0, 0));
            type(d, 44, 0, 0);
            SendMessage(d, WM_COMMAND, 1136, 0);
            return int(IDCANCEL);
        }});
        EXPECT_EQ(GetCommDlgColor(0, 1, &cancelled, nullptr), background);
    }
    EXPECT_EQ(items, 56);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(r->items[0].colour, RGB(44, 0, 0));
    INIReadGraphicsColor(stored);
    EXPECT_EQ(stored[0], background);
    {
        Steps steps({[&](HWND d) {
            SendDlgItemMessage(d, 1583, LB_SETCURSEL, 1, 0);
            type(d, 10, 20, 30);
            SendMessage(d, WM_COMMAND, 14056, 0);  // the titles' colour as read again
            SendDlgItemMessage(d, 1583, LB_SETCURSEL, 55, 0);
            type(d, 0, 128, 0);
            return int(IDOK);
        }});
        GetCommDlgColor(0, 1, &cancelled, nullptr);
    }
    EXPECT_EQ(cancelled, 0);
    INIReadGraphicsColor(stored);
    EXPECT_EQ(stored[1], titles);
    COLORREF highlight = 0;
    IniReadHighlightColor(&highlight);
    EXPECT_EQ(highlight, RGB(0, 128, 0));
}

// Beyond sixteen trace colours the list grows by two items a trace, after the highlight.
TEST_F(StyleDialogs, GraphColoursListTracesBeyondSixteen) {
    ASSERT_EQ(INIWriteNumTotalTraceColor(18), 1);
    std::vector<std::string> texts;
    Steps steps({[&](HWND d) {
        const int n = int(SendDlgItemMessage(d, 1583, LB_GETCOUNT, 0, 0));
        for (int k = 55; k < n; ++k) {
            char text[32] = "";
            SendDlgItemMessage(d, 1583, LB_GETTEXT, WPARAM(k), LPARAM(text));
            texts.push_back(text);
        }
        return int(IDCANCEL);
    }});
    int cancelled = 0;
    GetCommDlgColor(0, 1, &cancelled, nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"Highlight", "Trace 17", "Trace 17a", "Trace 18", "Trace 18a"}));
}

// Graph Font: a row per part; Font needs a selected row, its choice shows in the row, and
// Save & Close keeps it in the part's own section. Close keeps nothing.
TEST_F(StyleDialogs, GraphFontRowsChosenAndSaved) {
    LOGFONT labels{};
    int labelSize = 0;
    INIReadGraphSubtitleFont(&labels, &labelSize);
    std::vector<std::string> row0, row16;
    int rows = 0;
    Steps steps({[&](HWND d) {
                     HWND list = GetDlgItem(d, 1693);
                     rows = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
                     for (int c = 0; c < 4; ++c) row16.push_back(ListViewCell(list, 16, c));
                     SendMessage(d, WM_COMMAND, 1002, 0);  // no row selected
                     LVITEM it;
                     it.state = it.stateMask = LVIS_SELECTED;
                     SendMessage(list, LVM_SETITEMSTATE, 0, LPARAM(&it));
                     SendMessage(d, WM_COMMAND, 1002, 0);
                     for (int c = 0; c < 4; ++c) row0.push_back(ListViewCell(list, 0, c));
                     return int(IDOK);
                 },
                 [](HWND) {
                     LOGFONT lf{};
                     std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Courier New");
                     lf.lfWeight = 700;
                     AnswerChooseFont(lf, 120);
                     return int(IDOK);
                 }});
    EXPECT_EQ(GraphicsFontDialog(GetHWNDFrame()), 1);
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(row16,
              (std::vector<std::string>{"Labels", labels.lfFaceName, StyleText(labels), std::to_string(labelSize)}));
    EXPECT_EQ(steps.boxes, std::vector<std::string>{"To change the font, please select one item"});
    EXPECT_EQ(row0, (std::vector<std::string>{"Title", "Courier New", "Bold", "12"}));
    LOGFONT title{};
    int size = 0;
    INIReadGraphTitleFont(&title, &size);
    EXPECT_STREQ(title.lfFaceName, "Courier New");
    EXPECT_EQ(title.lfWeight, 700);
    EXPECT_EQ(size, 12);
    Steps closed({[](HWND) { return int(IDCANCEL); }});
    EXPECT_EQ(GraphicsFontDialog(GetHWNDFrame()), 2);
}

}  // namespace
