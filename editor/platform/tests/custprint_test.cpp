// The editors' print dialog over the program's templates, answered through the modal hook: the
// margins in either unit and their spin buttons, the fit to pages, and the choice of the current
// or all schematics with the page range that goes with it.
#include <gtest/gtest.h>

#include <functional>

#include "plugapp/custprint.h"
#include "plat/msgbox.h"

using namespace plat;

namespace {

// The tests reach the controls by these numbers, so they have to agree with the dialog template
// that CCustomPrintDlg loads.
enum {
    IDC_INCHES = 27968,
    IDC_MM = 27969,
    IDC_TOP = 27953,
    IDC_TOP_SPIN = 27957,
    IDC_WIDE = 27948,
    IDC_WIDE_SPIN = 27947,
    IDC_CURRENT = 27941,
    IDC_ALL = 27942
};

// Runs each dialog without a user: the hook calls act on the open dialog and then answers OK. An
// OK that the dialog refuses brings the hook round again, so act has to put the bad value right in
// a later round or DoModal would not come to an end.
struct PrintDialogs : ::testing::Test {
    std::function<void(HWND)> act;
    int rounds = 0;
    std::vector<std::string> boxes;
    void SetUp() override {
        SetModalHook([this](const ModalRequest& r) {
            // Message boxes are answered before the count, so the box that explains a refusal is
            // recorded in boxes but adds no round.
            if (r.kind == ModalRequest::MessageBox) {
                boxes.push_back(r.text);
                return int(IDOK);
            }
            ++rounds;
            if (act) act(CurrentModalDialog());
            return int(IDOK);
        });
    }
    void TearDown() override { SetModalHook(nullptr); }
    static void Click(HWND d, int id) {
        // The notification goes straight to the dialog, with no mouse message to the button, so it
        // arrives even when the button is disabled.
        SendMessage(d, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(d, id)));
    }
    // A click on the upper (up) or lower (down) arrow of a spin button.
    static void Spin(HWND d, int id, bool up) {
        HWND s = GetDlgItem(d, id);
        RECT rc;
        GetClientRect(s, &rc);
        // y = 1 falls on the upper arrow, two pixels above the bottom edge on the lower one. The
        // release ends the press, so one call gives one step.
        SendMessage(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, up ? 1 : rc.bottom - 2));
        SendMessage(s, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
    }
    static std::string Text(HWND d, int id) { return GetDlgItemTextString(d, id); }
};

}  // namespace

// 25.4 mm become 1 inch. A second click on the unit already chosen must not divide again, and
// going back gives 25.4, not a rounded neighbour.
TEST_F(PrintDialogs, MarginsChangeUnitsOnceAndBackAgain) {
    CCustomPrintDlg dlg(TRUE, PD_NOSELECTION);
    dlg.m_units = 0;
    for (double& m : dlg.m_margins) m = 25.4;
    std::vector<std::string> shown;
    act = [&](HWND d) {
        Click(d, IDC_INCHES);
        shown.push_back(Text(d, IDC_TOP));
        Click(d, IDC_INCHES);
        shown.push_back(Text(d, IDC_TOP));
        Click(d, IDC_MM);
        shown.push_back(Text(d, IDC_TOP));
        // Leaves the dialog in inches at OK, so that the stored unit and a margin whose text was
        // not read, m_margins[3], are checked as well.
        Click(d, IDC_INCHES);
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "1", "25.4"}));
    EXPECT_EQ(dlg.m_units, 1);
    EXPECT_DOUBLE_EQ(dlg.m_margins[3], 1.0);
}

// No unit is set here, so the test counts on a new dialog starting in inches. 0.1 less 0.25 is
// held at 0, two steps up give 0.5, and in millimetres one step from 0 gives 1.
TEST_F(PrintDialogs, TheMarginSpinStepsAQuarterInchAndNeverBelowNothing) {
    CCustomPrintDlg dlg(TRUE, PD_NOSELECTION);
    dlg.m_margins[0] = 0.1;
    std::vector<std::string> shown;
    act = [&](HWND d) {
        Spin(d, IDC_TOP_SPIN, false);
        shown.push_back(Text(d, IDC_TOP));
        Spin(d, IDC_TOP_SPIN, true);  // the default range runs downwards: up raises it
        Spin(d, IDC_TOP_SPIN, true);
        shown.push_back(Text(d, IDC_TOP));
        SetDlgItemText(d, IDC_TOP, "-3");  // typed negative
        // Read back at once: the negative number is replaced by 0 while the dialog is still open,
        // not at OK.
        shown.push_back(Text(d, IDC_TOP));
        Click(d, IDC_MM);
        Spin(d, IDC_TOP_SPIN, true);
        shown.push_back(Text(d, IDC_TOP));
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "0.5", "0", "1"}));
    EXPECT_DOUBLE_EQ(dlg.m_margins[0], 1.0);
}

// Spinning down from 1 stays at 1 and up from 32767 stays there. The word in the margin makes the
// first OK fail with one box; the second round mends that field alone, and the 32767 of the first
// round must still be stored.
TEST_F(PrintDialogs, FitPagesStayWithinTheirRangeAndTextThatIsNoNumberIsRefused) {
    CCustomPrintDlg dlg(TRUE, PD_NOSELECTION);
    dlg.m_fitWide = 1;
    std::vector<std::string> shown;
    act = [&](HWND d) {
        if (rounds == 1) {
            Spin(d, IDC_WIDE_SPIN, false);
            shown.push_back(Text(d, IDC_WIDE));
            SetDlgItemText(d, IDC_WIDE, "32767");
            Spin(d, IDC_WIDE_SPIN, true);
            shown.push_back(Text(d, IDC_WIDE));
            SetDlgItemText(d, IDC_TOP, "one");
        } else {
            SetDlgItemText(d, IDC_TOP, "0.75");
        }
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "32767"}));
    EXPECT_EQ(rounds, 2);  // the first OK was refused
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(dlg.m_fitWide, 32767);
    EXPECT_DOUBLE_EQ(dlg.m_margins[0], 0.75);
}

TEST_F(PrintDialogs, WithoutAProjectOnlyTheCurrentSchematicAndItsPagesArePrinted) {
    struct Case {
        int pages;
        bool range_on;
    } cases[] = {{1, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        CCustomPrintDlg dlg(FALSE, PD_NOSELECTION);
        dlg.m_pd.nMaxPage = WORD(c.pages);
        dlg.m_pd.nToPage = WORD(c.pages);
        // all_enabled and current start with the values that fail, so an act that never ran could
        // not pass.
        bool all_enabled = true, current = false, pages = false, from_enabled = false;
        act = [&](HWND d) {
            all_enabled = IsWindowEnabled(GetDlgItem(d, IDC_ALL)) != 0;
            current = IsDlgButtonChecked(d, IDC_CURRENT) == BST_CHECKED;
            // Both choices are sent, so the page range is read after the dialog has handled a
            // change to Current, not just in its opening state.
            Click(d, IDC_ALL);
            Click(d, IDC_CURRENT);
            pages = IsDlgButtonChecked(d, PD_CTL_PAGES) == BST_CHECKED;
            from_enabled = IsWindowEnabled(GetDlgItem(d, PD_CTL_FROM)) != 0;
            // With one page the range is off, so this 2 is not held against the page count and OK
            // still succeeds; with three pages it is within 1 to 3 and comes back from
            // GetFromPage.
            SetDlgItemText(d, PD_CTL_FROM, "2");
        };
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(all_enabled);
        EXPECT_TRUE(current);
        EXPECT_EQ(pages, c.range_on);
        EXPECT_EQ(from_enabled, c.range_on);
        EXPECT_EQ(dlg.m_allSchematics, 0);
        EXPECT_EQ(dlg.PrintRange(), c.range_on);
        if (c.range_on) { EXPECT_EQ(dlg.GetFromPage(), 2); }
    }
}

TEST_F(PrintDialogs, APageRangeOutsideTheDocumentIsRefused) {
    CCustomPrintDlg dlg(FALSE, PD_NOSELECTION);
    dlg.m_pd.nMaxPage = 4;
    act = [&](HWND d) {
        Click(d, IDC_CURRENT);
        // 9 lies beyond the 4 pages and is refused with a box; the second round's 3 is accepted.
        SetDlgItemText(d, PD_CTL_TO, rounds == 1 ? "9" : "3");
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "This value is not within the page range.\nEnter a number between 1 and 4.");
    EXPECT_EQ(dlg.GetToPage(), 3);
}

TEST_F(PrintDialogs, TheSetupChoosesThePaperTheApplicationKeeps) {
    WinApp app("print test");
    CCustomPrintDlg dlg(TRUE, PD_NOSELECTION);
    act = [&](HWND d) {
        SendDlgItemMessage(d, PD_CTL_PAPER, CB_SETCURSEL, 2, 0);  // A4
        CheckRadioButton(d, PD_CTL_PORTRAIT, PD_CTL_LANDSCAPE, PD_CTL_LANDSCAPE);
    };
    ASSERT_EQ(app.DoPrintDialog(&dlg), IDOK);
    // Filled from app.m_printer and not from the dialog, which shows that the choice outlives it.
    // A4 is 210 by 297 mm; landscape swaps the two.
    DEVMODE next;
    app.m_printer.ApplyTo(next);
    int w = 0, h = 0;
    PaperOf(next, &w, &h);
    EXPECT_EQ(w, 297);
    EXPECT_EQ(h, 210);
}
