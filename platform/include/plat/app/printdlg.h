#pragma once
// The class library's print and print set-up dialogs over a template of the caller's, which holds
// the common dialog's standard controls beside controls of its own: the printer, printing to a
// file, the page range and the copies; or the printer, the paper and the orientation. A class
// derived from it handles its own controls through its message map as any dialog does. Without
// a template the dialog is the layer's plain print dialog (PrintDlg).
#include "plat/app/dialog.h"
#include "plat/print.h"

namespace plat {

// The standard controls, by Windows' numbers.
enum : int {
    PD_CTL_PRINTER = 1139,  // the printer (print dialog)
    PD_CTL_TO_FILE = 1040,
    PD_CTL_COLLATE = 1041,
    PD_CTL_ALL = 1056,
    PD_CTL_SELECTION = 1057,
    PD_CTL_PAGES = 1058,
    PD_CTL_FROM_LABEL = 1089,
    PD_CTL_TO_LABEL = 1090,
    PD_CTL_FROM = 1152,
    PD_CTL_TO = 1153,
    PD_CTL_COPIES = 1154,
    PD_CTL_SETUP_PRINTER = 1136,  // the printer (set-up dialog)
    PD_CTL_PAPER = 1137,
    PD_CTL_PORTRAIT = 1056,
    PD_CTL_LANDSCAPE = 1057
};

class PLAT_API PrintDialog : public Dialog {
public:
    explicit PrintDialog(BOOL printSetupOnly,
                         DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                       PD_NOSELECTION,
                         Wnd* parent = nullptr);

    PRINTDLG m_pd;
    BOOL m_bPrintSetupOnly;

    // IDOK with the choices in m_pd (and its printer context with PD_RETURNDC), else IDCANCEL.
    std::intptr_t DoModal() override;
    // The default printer and its settings, without a dialog.
    BOOL GetDefaults();
    std::string GetDeviceName() const { return m_pd.device.empty() ? kDefaultPrinter : m_pd.device; }
    int GetCopies() const { return m_pd.nCopies; }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
    HDC GetPrinterDC() const { return m_pd.hDC; }
    // A printer context for the choices, the caller's to delete.
    HDC CreatePrinterDC();

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    bool SetupMode() const { return m_bPrintSetupOnly || (m_pd.Flags & PD_PRINTSETUP); }
};

}  // namespace plat
