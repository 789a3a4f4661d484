// The class library's print dialog over a caller's template: the standard controls filled from
// the dialog's record and read back into it on OK, the output file asked for when printing to a
// file, and the application's printer settings kept between dialogs.
#include "plat/app/printdlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app_internal.h"
#include "plat/msgbox.h"

namespace plat {

namespace {

// Runs the print and print set-up dialogs, over a caller's template when the flags supply one and
// through PrintDlg otherwise. With a template, DoModal shows the dialog, OnInitDialog fills its
// controls from m_pd, and OnOK checks them and writes them back. DoModal then asks for the output
// file and makes the device context if the flags want them. WinApp::DoPrintDialog wraps such a
// run, copying the application's paper and orientation in beforehand and out again after OK.
struct Paper {
    const char* name;
    int widthMm, heightMm;
};
// A position in the dialog's paper list is used as an index into this table, both when filling and
// when reading, so the list must keep this order and not sort itself. Entry 0 is chosen for a size
// that matches no entry.
const Paper kPapers[] = {{"Letter", 216, 279}, {"Legal", 216, 356}, {"A4", 210, 297},
                         {"A3", 297, 420},     {"A5", 148, 210},    {"Tabloid", 279, 432}};

// The printers to choose from, the given one chosen.
void FillPrinters(HWND d, int id, const std::string& chosen) {
    SendDlgItemMessage(d, id, CB_RESETCONTENT, 0, 0);
    // at stays 0, the first printer, when the given name is not in the list. Counting along with n
    // needs a list that keeps the order in which names are added.
    int at = 0, n = 0;
    for (const std::string& name : PrinterNames()) {
        SendDlgItemMessage(d, id, CB_ADDSTRING, 0, LPARAM(name.c_str()));
        if (name == chosen) at = n;
        ++n;
    }
    SendDlgItemMessage(d, id, CB_SETCURSEL, WPARAM(at), 0);
}

// The printer chosen in the list; the one given when none is.
std::string ChosenPrinter(HWND d, int id, const std::string& given) {
    const LRESULT at = SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0);
    // A negative answer means nothing is selected.
    if (at < 0) return given;
    char name[256] = "";
    SendDlgItemMessage(d, id, CB_GETLBTEXT, WPARAM(at), LPARAM(name));
    // An empty text also falls back to the given printer, so the record does not lose its device
    // name.
    return name[0] ? std::string(name) : given;
}

// A caller's template may leave controls out, so a missing one is passed over.
void Enable(HWND d, int id, bool on) {
    if (HWND c = GetDlgItem(d, id)) EnableWindow(c, on ? TRUE : FALSE);
}

// A control the template lacks counts as not checked.
bool Checked(HWND d, int id) { return GetDlgItem(d, id) && IsDlgButtonChecked(d, id) == BST_CHECKED; }

// A template handle goes before a template name, and the set-up dialog looks at its own pair of
// flags. Null makes DoModal use PrintDlg instead.
const DialogTemplate* TemplateOf(const PRINTDLG& pd, bool setup) {
    const DWORD f = pd.Flags;
    if (setup) {
        if (f & PD_ENABLESETUPTEMPLATEHANDLE) return pd.hSetupTemplate;
        if ((f & PD_ENABLESETUPTEMPLATE) && pd.lpSetupTemplateName)
            return FindDialogTemplate(pd.hInstance, pd.lpSetupTemplateName);
        return nullptr;
    }
    if (f & PD_ENABLEPRINTTEMPLATEHANDLE) return pd.hPrintTemplate;
    if ((f & PD_ENABLEPRINTTEMPLATE) && pd.lpPrintTemplateName)
        return FindDialogTemplate(pd.hInstance, pd.lpPrintTemplateName);
    return nullptr;
}

}  // namespace

void PrinterDefaults::ApplyTo(DEVMODE& mode) const {
    mode.paperWidthMm = paperWidthMm;
    mode.paperHeightMm = paperHeightMm;
    // Until an orientation has been chosen, the mode keeps the one it has. DM_ORIENTATION marks
    // the field as set, which TakeFrom and OnInitDialog check before they read it.
    if (orientationSet) {
        mode.dmOrientation = short(orientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        mode.dmFields |= DM_ORIENTATION;
    }
}

void PrinterDefaults::TakeFrom(const DEVMODE& mode) {
    paperWidthMm = mode.paperWidthMm;
    paperHeightMm = mode.paperHeightMm;
    // A mode that does not say its orientation leaves the remembered one in place.
    if (mode.dmFields & DM_ORIENTATION) {
        orientation = mode.dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
        orientationSet = true;
    }
}

std::intptr_t WinApp::DoPrintDialog(PrintDialog* dialog) {
    if (!dialog) return IDCANCEL;
    m_printer.ApplyTo(dialog->m_pd.devMode);
    const std::intptr_t r = dialog->DoModal();
    // After a cancel the application's settings stay as they were, even if the dialog's own record
    // has changed.
    if (r == IDOK) m_printer.TakeFrom(dialog->m_pd.devMode);
    return r;
}

PrintDialog::PrintDialog(BOOL printSetupOnly, DWORD flags, Wnd* parent)
    : Dialog(printSetupOnly ? "PrintSetup" : "Print", parent), m_bPrintSetupOnly(printSetupOnly) {
    m_pd.Flags = flags | (printSetupOnly ? DWORD(PD_PRINTSETUP) : 0);
    m_pd.device = DefaultPrinterName();
}

BOOL PrintDialog::GetDefaults() {
    // Works on a copy so that PD_RETURNDEFAULT does not stay in m_pd.Flags, where it would keep a
    // later PrintDlg from showing its dialog. Only the device and its mode are taken over.
    PRINTDLG pd = m_pd;
    pd.Flags |= PD_RETURNDEFAULT;
    if (!PrintDlg(&pd)) return FALSE;
    m_pd.device = pd.device;
    m_pd.devMode = pd.devMode;
    if (WinApp* app = GetApp()) app->m_printer.ApplyTo(m_pd.devMode);
    return TRUE;
}

HDC PrintDialog::CreatePrinterDC() {
    return CreateDC(nullptr, GetDeviceName().c_str(), m_pd.output.empty() ? nullptr : m_pd.output.c_str(),
                    &m_pd.devMode);
}

std::intptr_t PrintDialog::DoModal() {
    const bool setup = SetupMode();
    const DialogTemplate* t = TemplateOf(m_pd, setup);
    if (!t) return PrintDlg(&m_pd) ? IDOK : IDCANCEL;
    m_pTemplate = t;
    // A parent given to the constructor wins over the owner named in the record.
    if (!m_pParentWnd && m_pd.hwndOwner) m_pParentWnd = Wnd::FromHandle(m_pd.hwndOwner);
    const std::intptr_t r = Dialog::DoModal();
    if (r != IDOK) return IDCANCEL;
    if (setup) return IDOK;
    // A file name left from an earlier run would otherwise reach CreatePrinterDC and send this job
    // there too.
    m_pd.output.clear();
    // Printing to a file makes a PDF file, whichever printer was chosen.
    if (m_pd.Flags & PD_PRINTTOFILE) {
        FileDialog file(FALSE, "pdf", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "PDF Files (*.pdf)|*.pdf|",
                        m_pd.hwndOwner);
        file.m_title = "Print to File";
        // Giving up the choice of file cancels the whole dialog, although OnOK has already stored
        // the other choices in m_pd.
        if (file.DoModal() != IDOK) return IDCANCEL;
        m_pd.output = app::PdfName(file.GetPathName());
        m_pd.device = kDefaultPrinter;
    }
    // Made last, because CreatePrinterDC uses the device and output settled above. If it fails,
    // the caller sees a cancel.
    if (m_pd.Flags & PD_RETURNDC) {
        m_pd.hDC = CreatePrinterDC();
        if (!m_pd.hDC) return IDCANCEL;
    }
    return IDOK;
}

BOOL PrintDialog::OnInitDialog() {
    HWND d = m_hWnd;
    if (SetupMode()) {
        FillPrinters(d, PD_CTL_SETUP_PRINTER, GetDeviceName());
        // Both sides must match: 210 by 297 picks entry 2, A4. No match leaves entry 0.
        int chosen = 0;
        for (int i = 0; i < int(std::size(kPapers)); ++i) {
            ::plat::SendDlgItemMessage(d, PD_CTL_PAPER, CB_ADDSTRING, 0, LPARAM(kPapers[i].name));
            if (kPapers[i].widthMm == m_pd.devMode.paperWidthMm && kPapers[i].heightMm == m_pd.devMode.paperHeightMm)
                chosen = i;
        }
        ::plat::SendDlgItemMessage(d, PD_CTL_PAPER, CB_SETCURSEL, WPARAM(chosen), 0);
        const bool landscape =
            (m_pd.devMode.dmFields & DM_ORIENTATION) && m_pd.devMode.dmOrientation == DMORIENT_LANDSCAPE;
        ::plat::CheckRadioButton(d, PD_CTL_PORTRAIT, PD_CTL_LANDSCAPE, landscape ? PD_CTL_LANDSCAPE : PD_CTL_PORTRAIT);
        return Dialog::OnInitDialog();
    }
    const DWORD f = m_pd.Flags;
    FillPrinters(d, PD_CTL_PRINTER, GetDeviceName());
    if (HWND file = ::plat::GetDlgItem(d, PD_CTL_TO_FILE)) {
        if (f & PD_HIDEPRINTTOFILE) ::plat::ShowWindow(file, SW_HIDE);
        ::plat::EnableWindow(file, (f & PD_DISABLEPRINTTOFILE) ? FALSE : TRUE);
        ::plat::CheckDlgButton(d, PD_CTL_TO_FILE, (f & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    }
    Enable(d, PD_CTL_SELECTION, !(f & PD_NOSELECTION));
    for (int id : {PD_CTL_PAGES, PD_CTL_FROM, PD_CTL_TO, PD_CTL_FROM_LABEL, PD_CTL_TO_LABEL})
        Enable(d, id, !(f & PD_NOPAGENUMS));
    // Page numbers win over the selection when both flags are set; with neither, all pages are
    // chosen.
    const int range = (f & PD_PAGENUMS) ? PD_CTL_PAGES : (f & PD_SELECTION) ? PD_CTL_SELECTION : PD_CTL_ALL;
    for (int id : {PD_CTL_ALL, PD_CTL_SELECTION, PD_CTL_PAGES})
        if (::plat::GetDlgItem(d, id)) ::plat::CheckDlgButton(d, id, id == range ? BST_CHECKED : BST_UNCHECKED);
    ::plat::SetDlgItemInt(d, PD_CTL_FROM, m_pd.nFromPage, FALSE);
    ::plat::SetDlgItemInt(d, PD_CTL_TO, m_pd.nToPage, FALSE);
    ::plat::SetDlgItemInt(d, PD_CTL_COPIES, std::max<WORD>(1, m_pd.nCopies), FALSE);
    if (::plat::GetDlgItem(d, PD_CTL_COLLATE))
        ::plat::CheckDlgButton(d, PD_CTL_COLLATE, (f & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
    return Dialog::OnInitDialog();
}

void PrintDialog::OnOK() {
    HWND d = m_hWnd;
    if (SetupMode()) {
        // With no paper selected the index is negative, and the size in the record stays.
        const int paper = int(::plat::SendDlgItemMessage(d, PD_CTL_PAPER, CB_GETCURSEL, 0, 0));
        if (paper >= 0 && paper < int(std::size(kPapers))) {
            m_pd.devMode.paperWidthMm = kPapers[paper].widthMm;
            m_pd.devMode.paperHeightMm = kPapers[paper].heightMm;
        }
        // Without a checked landscape button the result is portrait. The field bit below lets
        // PrinterDefaults::TakeFrom accept the orientation.
        m_pd.devMode.dmOrientation = short(Checked(d, PD_CTL_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        m_pd.devMode.dmFields |= DM_ORIENTATION;
        m_pd.device = ChosenPrinter(d, PD_CTL_SETUP_PRINTER, GetDeviceName());
        Dialog::OnOK();
        return;
    }
    // The new flags are gathered in f and stored only at the end. The four results are cleared
    // first, so that unchecking a box really removes its flag.
    DWORD f = m_pd.Flags & ~DWORD(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE | PD_COLLATE);
    if (Checked(d, PD_CTL_PAGES)) {
        BOOL okFrom = FALSE, okTo = FALSE;
        const int from = int(::plat::GetDlgItemInt(d, PD_CTL_FROM, &okFrom, FALSE));
        const int to = int(::plat::GetDlgItemInt(d, PD_CTL_TO, &okTo, FALSE));
        const int lo = m_pd.nMinPage, hi = std::max<int>(m_pd.nMinPage, m_pd.nMaxPage);
        // With pages 1 to 5, an entry of 4 to 7 is refused because of its end and the focus goes
        // to the To field; 4 to 2 is refused as reversed and the focus goes to From.
        if (!okFrom || !okTo || from < lo || to > hi || from > to) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "This value is not within the page range.\nEnter a number between %d and %d.", lo, hi);
            ::plat::MessageBox(d, text, GetWindowTextString(d).c_str(), MB_OK | MB_ICONEXCLAMATION);
            if (HWND e = ::plat::GetDlgItem(d, !okFrom || from < lo || from > to ? PD_CTL_FROM : PD_CTL_TO))
                ::plat::SetFocus(e);
            // Returning without Dialog::OnOK keeps the dialog open, and nothing has been written
            // to the record yet.
            return;
        }
        m_pd.nFromPage = WORD(from);
        m_pd.nToPage = WORD(to);
        f |= PD_PAGENUMS;
    } else if (Checked(d, PD_CTL_SELECTION)) {
        f |= PD_SELECTION;
    }
    // A hidden box does not count, even if it is checked.
    if (Checked(d, PD_CTL_TO_FILE) && !(m_pd.Flags & PD_HIDEPRINTTOFILE)) f |= PD_PRINTTOFILE;
    if (Checked(d, PD_CTL_COLLATE)) f |= PD_COLLATE;
    m_pd.device = ChosenPrinter(d, PD_CTL_PRINTER, GetDeviceName());
    BOOL okCopies = FALSE;
    const UINT copies = ::plat::GetDlgItemInt(d, PD_CTL_COPIES, &okCopies, FALSE);
    // Zero or an unreadable number keeps the earlier count; larger numbers stop at 9999.
    if (okCopies && copies >= 1) m_pd.nCopies = WORD(std::min<UINT>(copies, 9999));
    m_pd.Flags = f;
    Dialog::OnOK();
}

}  // namespace plat
