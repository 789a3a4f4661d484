// The editors' print dialog: set-up mode with margins, border, windowed portion and fit; print
// mode with the current or all schematics.
#include "plugapp/custprint.h"

#include <cstdlib>
#include <string>

using namespace plat;

namespace {

// The margin fields and their spin buttons are reached as base id plus an index 0 to 3, so each
// run of four must stay consecutive and in the order of m_margins: 27955 and 27959 both belong to
// index 2, the left margin. CheckRadioButton takes the two radio pairs as ranges, so the ids of a
// pair must stay adjacent.
enum {
    IDC_BORDER = 27938,
    IDC_WINDOWED = 27939,
    IDC_CURRENT = 27941,
    IDC_ALL_SCHEMATICS = 27942,
    IDC_FIT_TALL = 27945,
    IDC_FIT_TALL_SPIN = 27946,
    IDC_FIT_WIDE_SPIN = 27947,
    IDC_FIT_WIDE = 27948,
    IDC_MARGIN = 27953,       // top, bottom, left, right
    IDC_MARGIN_SPIN = 27957,  // the spin button of each
    IDC_INCHES = 27968,
    IDC_MM = 27969
};
constexpr double kInchPerMm = 0.03937007874015748;

// The main window has a live project command window: a project is open.
bool ProjectOpen() {
    HWND main = GetMainHwnd();
    auto* w = main ? static_cast<HWND>(GetProp(main, "ProjectCmdUI")) : nullptr;
    // IsWindow turns down a handle that is still in the property after its window was destroyed.
    return w && IsWindow(w);
}

}  // namespace

CCustomPrintDlg::CCustomPrintDlg(BOOL setupMode, DWORD flags, Wnd* parent)
    : PrintDialog(setupMode, flags, parent), m_setupMode(setupMode ? 1 : 0) {
    const UINT id = setupMode ? PRINT_SETUP_TEMPLATE : PRINT_TEMPLATE;
    m_templateName = std::to_string(id);
    // The main program's own template, handed over as it stands.
    const DialogTemplate* t = FindDialogTemplate(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
    // Each mode fills its own template field and sets the flag that goes with it, without which
    // the dialog would not look at the field.
    if (setupMode) {
        m_pd.hSetupTemplate = t;
        m_pd.Flags |= PD_ENABLESETUPTEMPLATEHANDLE;
    } else {
        m_pd.hPrintTemplate = t;
        m_pd.Flags |= PD_ENABLEPRINTTEMPLATEHANDLE;
    }
    RegisterCommonControls();
}

void CCustomPrintDlg::DoDataExchange(DataExchange* dx) {
    PrintDialog::DoDataExchange(dx);
    // Print mode has no fields of its own to exchange; its one choice, m_allSchematics, is kept by
    // OnCommand.
    if (!m_setupMode) return;
    DDX_Check(dx, IDC_BORDER, m_printBorder);
    DDX_Check(dx, IDC_WINDOWED, m_windowedPortion);
    for (int i = 0; i < 4; ++i) DDX_Text(dx, IDC_MARGIN + i, m_margins[i]);
    DDX_Text(dx, IDC_FIT_WIDE, m_fitWide);
    // A page count below one would print nothing (or divide by it).
    DDV_MinMaxInt(dx, m_fitWide, 1, 32767);
    DDX_Text(dx, IDC_FIT_TALL, m_fitTall);
    DDV_MinMaxInt(dx, m_fitTall, 1, 32767);
}

// Writing a margin field raises EN_CHANGE, and MarginEdited would then read the other fields, some
// still holding their old text, back over m_margins. m_filling makes OnCommand ignore these
// changes, so members that were just altered reach the controls intact.
void CCustomPrintDlg::Fill() {
    m_filling = true;
    UpdateData(FALSE);
    m_filling = false;
}

void CCustomPrintDlg::Initialise() {
    if (m_setupMode) {
        for (int id : {IDC_FIT_WIDE_SPIN, IDC_FIT_TALL_SPIN}) SendDlgItemMessage(m_hWnd, id, UDM_SETRANGE32, 1, 32767);
        CheckRadioButton(m_hWnd, IDC_INCHES, IDC_MM, m_units ? IDC_INCHES : IDC_MM);
        Fill();
        return;
    }
    CheckRadioButton(m_hWnd, IDC_CURRENT, IDC_ALL_SCHEMATICS, IDC_CURRENT);
    m_allSchematics = 0;
    if (!ProjectOpen()) ::plat::EnableWindow(GetDlgItem(IDC_ALL_SCHEMATICS), FALSE);
}

BOOL CCustomPrintDlg::OnInitDialog() {
    const BOOL r = PrintDialog::OnInitDialog();
    Initialise();
    return r;
}

LRESULT CCustomPrintDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT && m_firstPaint) {
        // Initialise runs a second time here, so its settings are the ones shown even if the
        // controls were changed after OnInitDialog.
        Initialise();
        m_firstPaint = 0;
    }
    return PrintDialog::WindowProc(msg, wp, lp);
}

void CCustomPrintDlg::PageRange(bool on) {
    HWND d = m_hWnd;
    CheckDlgButton(d, PD_CTL_PAGES, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, PD_CTL_ALL, on ? BST_UNCHECKED : BST_CHECKED);
    for (int id : {PD_CTL_PAGES, PD_CTL_FROM, PD_CTL_TO, PD_CTL_FROM_LABEL, PD_CTL_TO_LABEL})
        if (HWND c = ::plat::GetDlgItem(d, id)) ::plat::EnableWindow(c, on ? TRUE : FALSE);
}

void CCustomPrintDlg::SetUnits(int units) {
    // Choosing the unit already in force must not scale the margins again. A real change to
    // millimetres turns 0.5 into 12.7.
    if (units == m_units) return;
    const double factor = units ? kInchPerMm : 25.4;
    for (double& m : m_margins) m *= factor;
    m_units = units;
    Fill();
}

// A negative margin typed becomes 0; what reads as a number becomes the member. Text that is no
// number is left to the exchange on OK, which refuses it.
void CCustomPrintDlg::MarginEdited(int index) {
    const std::string text = GetDlgItemTextString(m_hWnd, IDC_MARGIN + index);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text has to be consumed: "1.5" counts, while "1.5x" and an empty field do not.
    const bool number = !text.empty() && end && *end == 0;
    if (number && v < 0) {
        m_filling = true;
        SetDlgItemText(m_hWnd, IDC_MARGIN + index, "0");
        m_filling = false;
    }
    for (int i = 0; i < 4; ++i) {
        const std::string t = GetDlgItemTextString(m_hWnd, IDC_MARGIN + i);
        char* e = nullptr;
        const double m = std::strtod(t.c_str(), &e);
        if (!t.empty() && e && *e == 0) m_margins[i] = m;
    }
}

BOOL CCustomPrintDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (m_setupMode && code == EN_CHANGE && id >= IDC_MARGIN && id < IDC_MARGIN + 4) {
        if (!m_filling) MarginEdited(id - IDC_MARGIN);
        return TRUE;
    }
    if (code == BN_CLICKED) switch (id) {
        case IDC_INCHES:
            if (m_setupMode) SetUnits(1);
            return TRUE;
        case IDC_MM:
            if (m_setupMode) SetUnits(0);
            return TRUE;
        case IDC_ALL_SCHEMATICS:
            m_allSchematics = 1;
            PageRange(false);
            return TRUE;
        case IDC_CURRENT:
            m_allSchematics = 0;
            // With a single page there is no range to choose, so the page controls stay as they
            // are.
            if (m_pd.nMaxPage > 1) PageRange(true);
            return TRUE;
        default: break;
        }
    return PrintDialog::OnCommand(wp, lp);
}

BOOL CCustomPrintDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    // Only the header may be read until the code shows UDN_DELTAPOS; other notices carry a
    // different record behind lp.
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(lp);
    const int id = int(wp);
    if (m_setupMode && nm && nm->hdr.code == UDN_DELTAPOS && id >= IDC_MARGIN_SPIN && id < IDC_MARGIN_SPIN + 4) {
        double& m = m_margins[id - IDC_MARGIN_SPIN];
        // A delta of -1 raises the margin by a quarter inch or a whole millimetre. At 0.1 inch a
        // delta of +1 gives -0.15, which the next line turns into 0.
        m -= nm->iDelta * (m_units ? 0.25 : 1.0);
        if (m < 0) m = 0;
        Fill();
        *result = 0;  // the spin button's own position is not used
        return TRUE;
    }
    return PrintDialog::OnNotify(wp, lp, result);
}
