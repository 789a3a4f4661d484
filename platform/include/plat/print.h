#pragma once
// Printing to the system's printers (CUPS, through Qt's print support) and to PDF files. A
// printer context draws into the image of the current page at the printer's resolution, with
// the same exact raster operations as every context, and keeps the page's drawing as vector
// graphics too; each page that ends goes to the printer or into the PDF file as its drawing
// (as its picture when an operation had no vector form), and the document is complete when it
// ends.
#include <functional>
#include <string>
#include <vector>
#include "plat/gdi.h"

class QImage;

namespace plat {

struct DOCINFO {
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;  // another file than the context's own, or null
};

// A printer context that writes `pdfPath` (null: the file named after the document in the
// print folder); the page is widthMm x heightMm at dpi dots per inch (Letter at 300 when not
// given). GetDeviceCaps answers the page's pixels and the dpi. The texts drawn on a page also
// go into the file as text, unseen over the page's picture, so that readers find them.
[[nodiscard]] PLAT_API HDC CreatePrinterDC(const char* pdfPath, int widthMm = 216, int heightMm = 279, int dpi = 300);
PLAT_API bool IsPrinterDC(HDC dc);
// The layer's own printer, named "PDF": each document it prints becomes a PDF file, whose name
// the user gives when the document starts (the print dialog, or a save dialog then). Where no
// one can be asked (no display, or a modal hook that passes) and where BREVINOR_PRINT_DIR names
// a folder, the file goes into the print folder (that folder, else "PDF" in the home folder),
// named after the document. A printer's settings: the page, the resolution and the orientation.
struct DEVMODE {
    short dmOrientation = 1;  // DMORIENT_PORTRAIT
    DWORD dmFields = 0;
    int paperWidthMm = 216, paperHeightMm = 279, dpi = 300;  // the paper upright
};
enum : short { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : DWORD { DM_ORIENTATION = 0x1 };
inline constexpr const char* kDefaultPrinter = "PDF";
PLAT_API std::string PrintFolder();
// The printers a user can choose from: "PDF" first, then the system's queues by name.
PLAT_API std::vector<std::string> PrinterNames();
// The system's default queue, else "PDF".
PLAT_API std::string DefaultPrinterName();
// A printer context of "PDF" or of a system queue, its page turned by the settings; null for
// any other device.
[[nodiscard]] PLAT_API HDC CreateDC(const char* driver, const char* device, const char* output,
                                    const DEVMODE* settings);
// The routine a printer context calls with 0 at every page, so that the program can keep its
// windows alive and the user can cancel: its FALSE aborts the document.
using ABORTPROC = BOOL (*)(HDC, int);
PLAT_API int SetAbortProc(HDC dc, ABORTPROC proc);  // positive when set
// A context whose pages are kept as pictures for a preview and written nowhere: the settings'
// paper, turned by their orientation, at `dpi` dots per inch. A document started again begins
// afresh.
[[nodiscard]] PLAT_API HDC CreatePreviewDC(const DEVMODE* settings, int dpi);
// A page of the last document of a preview context, from 0; null past the last one.
PLAT_API const QImage* PreviewPage(HDC dc, int index);
// Positive when started; SP_ERROR (-1) on failure (the file cannot be made, no page open).
[[nodiscard]] PLAT_API int StartDoc(HDC dc, const DOCINFO* info);
[[nodiscard]] PLAT_API int StartPage(HDC dc);  // a fresh white page
[[nodiscard]] PLAT_API int EndPage(HDC dc);
[[nodiscard]] PLAT_API int EndDoc(HDC dc);
PLAT_API int AbortDoc(HDC dc);  // the file is removed
// The pages written so far in the current or last document.
PLAT_API int PrintedPageCount(HDC dc);
// Why the last StartDoc or EndPage failed ("the file", "the reason"), empty when it did not.
PLAT_API std::string PrintFailure(HDC dc);
// Whether the last StartDoc failed because the user gave no file name for it.
PLAT_API bool PrintCancelled(HDC dc);
// Whether the pages of the current or last document went out as vector graphics (every one).
PLAT_API bool PrintedAsVectors(HDC dc);
constexpr int SP_ERROR = -1;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// One call of a print job's abort procedure, as the suite's printers make it: unless the job was
// cancelled, the application's messages run (pump returns the last it took), then the code the
// context passed is read.
enum class PrintStep {
    Continue,   // the job goes on
    Cancelled,  // cancelled before or while the messages ran
    Failed,     // the code is a failure (PrintFailureText)
    Quitting,   // the messages held the application's quit
};
PLAT_API PrintStep NextPrintStep(int code, const std::function<UINT()>& pump, const std::function<bool()>& cancelled);
// The text a failure code of a print job shows: SP_ERROR, SP_OUTOFDISK, SP_OUTOFMEMORY; null for
// any other code.
PLAT_API const char* PrintFailureText(int code);

// The print dialog: where the pages go. Flags as the common dialog's; PD_RETURNDEFAULT asks
// only for the default printer: its device name and settings, and no dialog.
enum : DWORD {
    PD_ALLPAGES = 0x0,
    PD_SELECTION = 0x1,
    PD_PAGENUMS = 0x2,
    PD_NOSELECTION = 0x4,
    PD_NOPAGENUMS = 0x8,
    PD_COLLATE = 0x10,
    PD_PRINTTOFILE = 0x20,
    PD_PRINTSETUP = 0x40,
    PD_RETURNDC = 0x100,
    PD_RETURNDEFAULT = 0x400,
    PD_ENABLEPRINTTEMPLATE = 0x4000,
    PD_ENABLESETUPTEMPLATE = 0x8000,
    PD_ENABLEPRINTTEMPLATEHANDLE = 0x10000,
    PD_ENABLESETUPTEMPLATEHANDLE = 0x20000,
    PD_USEDEVMODECOPIES = 0x40000,
    PD_DISABLEPRINTTOFILE = 0x80000,
    PD_HIDEPRINTTOFILE = 0x100000
};
struct DialogTemplate;
struct PRINTDLG {
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;  // with PD_RETURNDC on OK: a printer context for the chosen file
    DWORD Flags = 0;
    WORD nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 1, nCopies = 1;
    std::string output;  // the chosen PDF file; empty for the printer's own (the print folder)
    std::string device;  // the printer (PD_RETURNDEFAULT)
    DEVMODE devMode;
    // A template of the caller's for the class library's print dialog (plat/app/printdlg.h): by
    // name in a module (PD_ENABLEPRINTTEMPLATE, PD_ENABLESETUPTEMPLATE) or as it stands
    // (PD_ENABLEPRINTTEMPLATEHANDLE, PD_ENABLESETUPTEMPLATEHANDLE).
    HINSTANCE hInstance = nullptr;
    const char* lpPrintTemplateName = nullptr;
    const char* lpSetupTemplateName = nullptr;
    const DialogTemplate* hPrintTemplate = nullptr;
    const DialogTemplate* hSetupTemplate = nullptr;
};
// The paper of the settings, turned by their orientation, in millimetres.
PLAT_API void PaperOf(const DEVMODE& mode, int* widthMm, int* heightMm);
// Asks the modal hook first (ModalRequest kind OtherDialog, template name "PrintDlg"); with
// the GUI a save dialog for the PDF file shows; headless it is cancelled. TRUE on OK; the
// context's page is the settings' paper.
PLAT_API BOOL PrintDlg(PRINTDLG* pd);
// From inside the modal hook: the file the print dialog answers with when the hook says IDOK,
// or the system printer it chooses.
PLAT_API void AnswerPrintDialog(const char* pdfPath);
PLAT_API void AnswerPrintDialogPrinter(const char* printer);

}  // namespace plat
