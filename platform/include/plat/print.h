#pragma once
// Printing to a PDF file. A printer context draws into the image of the current page at the
// printer's resolution, with the same exact raster operations as every context; each page
// that ends goes into the PDF file, which is complete when the document ends.
#include <string>
#include "plat/gdi.h"

namespace plat {

struct DOCINFO {
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;  // another file than the context's own, or null
};

// A printer context that writes `pdfPath`; the page is widthMm x heightMm at dpi dots per
// inch (Letter at 300 when not given). GetDeviceCaps answers the page's pixels and the dpi.
[[nodiscard]] PLAT_API HDC CreatePrinterDC(const char* pdfPath, int widthMm = 216, int heightMm = 279, int dpi = 300);
PLAT_API bool IsPrinterDC(HDC dc);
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
constexpr int SP_ERROR = -1;

// The print dialog: where the pages go. Flags as the common dialog's; PD_RETURNDEFAULT asks
// only for the default printer, which there is none of here (FALSE).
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
    PD_USEDEVMODECOPIES = 0x40000
};
struct PRINTDLG {
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;  // with PD_RETURNDC on OK: a printer context for the chosen file
    DWORD Flags = 0;
    WORD nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 1, nCopies = 1;
    std::string output;  // the chosen PDF file
};
// Asks the modal hook first (ModalRequest kind OtherDialog, template name "PrintDlg"); with
// the GUI a save dialog for the PDF file shows; headless it is cancelled. TRUE on OK.
PLAT_API BOOL PrintDlg(PRINTDLG* pd);
// From inside the modal hook: the file the print dialog answers with when the hook says IDOK.
PLAT_API void AnswerPrintDialog(const char* pdfPath);

}  // namespace plat
