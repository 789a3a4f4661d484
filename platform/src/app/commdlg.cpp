// The colour, font and print dialogs: the modal hook first, then Qt's dialogs.
#include "plat/app/commdlg.h"

#include <QColorDialog>
#include <QVBoxLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QDialogButtonBox>
#include <QDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include "app/app_internal.h"
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/casename.h"
#include "plat/msgbox.h"
#include "plat/print.h"
#include "plat/unattended.h"
#include "window_internal.h"

namespace plat {

namespace {

// Runs the print, colour and font choices by asking the modal hook first and putting up a Qt
// dialog only when the hook passed with -1 and MayShow agrees. The hook returns just a button, so
// the details of its answer travel through these globals: an Answer function stores a value and
// raises a flag. The dialog function lowers that flag before it calls the hook and reads it
// afterwards, so an answer counts only when it is given while the hook runs. Results go into the
// caller's structure, and FALSE stands for cancelled, refused or failed.
bool g_printAnswered = false;
std::string g_printAnswer;
std::string g_printerAnswer;  // a system printer, in place of a file
bool g_colorAnswered = false;
COLORREF g_colorAnswer = 0;
bool g_fontAnswered = false;
LOGFONT g_fontAnswer;
// In tenths of a point, kept beside the LOGFONT because a height in whole pixels cannot give back
// every point size.
int g_fontAnswerTenths = 0;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// AskHook and MayShow both build their request here, so the two see the same kind, owner and name
// for one dialog.
ModalRequest Request(HWND owner, const char* name) {
    ModalRequest req;
    req.kind = ModalRequest::OtherDialog;
    req.owner = owner;
    req.templateName = name;
    return req;
}

// The hook's answer: -1 when it passed, else IDOK or another button.
int AskHook(HWND owner, const char* name) { return CallModalHook(Request(owner, name)); }

// Whether the toolkit's own dialog may be shown when the hook passed.
bool MayShow(HWND owner, const char* name) { return MayShowModal(Request(owner, name), IDCANCEL); }

}  // namespace

namespace app {

// At 96 pixels to 72 points, 120 tenths give -16. The minus sign marks a character height, as
// LOGFONT has it.
LONG HeightOfTenths(int tenths) { return -LONG(std::lround(tenths / 10.0 * 96.0 / 72.0)); }
// The sign is dropped, so cell and character heights convert alike. Rounding to whole pixels loses
// a little: 100 tenths become -13, and -13 comes back as 98.
int TenthsOfHeight(LONG height) { return int(std::lround(std::fabs(double(height)) * 72.0 / 96.0 * 10.0)); }

// The ending is compared in lower case but kept as written: "a.PDF" stays, "report" becomes
// "report.pdf", and an empty path becomes ".pdf".
std::string PdfName(std::string path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    // std::tolower is undefined for negative values, which a plain char may hold for bytes above
    // 127; hence the cast.
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (tail != ".pdf") path += ".pdf";
    return path;
}

}  // namespace app

// Each of the two print answers clears the other's string, so a file and a printer are never both
// set. Null becomes an empty string, which PrintDlg takes as a cancel.
void AnswerPrintDialog(const char* pdfPath) {
    g_printAnswer = pdfPath ? pdfPath : "";
    g_printerAnswer.clear();
    g_printAnswered = true;
}

void AnswerPrintDialogPrinter(const char* printer) {
    g_printAnswer.clear();
    g_printerAnswer = printer ? printer : "";
    g_printAnswered = true;
}

namespace {

// The plain print dialog: the printers to choose from; false when cancelled.
bool ChooseListedPrinter(HWND owner, const std::vector<std::string>& names, std::string* printer) {
    // The dialog lives on the stack and owns its widgets once the layouts are attached, so those
    // made with new go when it does.
    QDialog dlg(DialogParent(owner));
    dlg.setWindowTitle(QStringLiteral("Print"));
    auto* list = new QComboBox;
    const std::string chosen = DefaultPrinterName();
    // Entries are added in the order of the names, so the row chosen later indexes the same
    // vector, whatever label was shown.
    for (const std::string& n : names)
        list->addItem(QString::fromStdString(n == kDefaultPrinter ? "PDF (print to a file)" : n));
    // A default that is not in the list is found at the end position, and the modulo turns that
    // into the first row: with three names, 3 % 3 is 0. The list must not be empty, which the
    // caller ensures by asking only for more than one name.
    list->setCurrentIndex(int(std::find(names.begin(), names.end(), chosen) - names.begin()) % int(names.size()));
    auto* label = new QLabel(QStringLiteral("&Printer:"));
    label->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(list, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    *printer = names[size_t(std::max(0, list->currentIndex()))];
    return true;
}

// The printer, and for the PDF printer its file: false when the user cancelled either.
bool ChoosePrinter(HWND owner, std::string* printer, std::string* file) {
    const std::vector<std::string> names = PrinterNames();
    *printer = kDefaultPrinter;
    file->clear();
    // With no printer of the system's there is nothing to choose: the file is asked for at once.
    if (names.size() > 1 && !ChooseListedPrinter(owner, names, printer)) return false;
    // A system printer needs no file, so the file name stays empty.
    if (*printer != kDefaultPrinter) return true;
    const QString f = QFileDialog::getSaveFileName(OwnerWidget(owner), QStringLiteral("Print to PDF File"), QString(),
                                                   QStringLiteral("PDF Files (*.pdf)"));
    if (f.isEmpty()) return false;
    *file = f.toStdString();
    return true;
}

}  // namespace

BOOL PrintDlg(PRINTDLG* pd) {
    if (!pd) return FALSE;
    // The default printer is reported without asking the hook or showing a dialog.
    if (pd->Flags & PD_RETURNDEFAULT) {
        pd->device = DefaultPrinterName();
        pd->devMode = DEVMODE{};
        return TRUE;
    }
    // Drops an answer left from before, so that only one given during this hook call is used.
    g_printAnswered = false;
    std::string chosen, printer = kDefaultPrinter;
    const int a = AskHook(pd->hwndOwner, "PrintDlg");
    if (a != -1) {
        const bool answered = g_printAnswered;
        g_printAnswered = false;
        // OK alone is not enough: there must be a file or a printer to print to.
        if (a != IDOK || !answered || (g_printAnswer.empty() && g_printerAnswer.empty())) return FALSE;
        chosen = g_printAnswer;
        if (!g_printerAnswer.empty()) printer = g_printerAnswer;
    } else {
        if (!MayShow(pd->hwndOwner, "PrintDlg") || !ChoosePrinter(pd->hwndOwner, &printer, &chosen)) return FALSE;
    }
    if (printer == kDefaultPrinter) {
        chosen = app::PdfName(chosen);
        // A PDF whose name differs only in case is replaced only when the user agrees.
        CaseTarget named(chosen);
        if (!named.Claim(pd->hwndOwner, "Print")) return FALSE;
        chosen = named.Path();
    }
    pd->device = printer;
    // The output file is filled in for the PDF printer only; a system printer gets an empty one,
    // passed to CreateDC as null.
    pd->output = printer == kDefaultPrinter ? chosen : std::string();
    if (pd->Flags & PD_RETURNDC) {
        pd->hDC = CreateDC(nullptr, printer.c_str(), pd->output.empty() ? nullptr : pd->output.c_str(), &pd->devMode);
        if (!pd->hDC) return FALSE;
    }
    return TRUE;
}

void AnswerChooseColor(COLORREF c) {
    g_colorAnswer = c;
    g_colorAnswered = true;
}

void AnswerChooseFont(const LOGFONT& lf, int pointSizeTenths) {
    g_fontAnswer = lf;
    g_fontAnswerTenths = pointSizeTenths;
    g_fontAnswered = true;
}

BOOL ChooseColor(CHOOSECOLOR* cc) {
    if (!cc) return FALSE;
    // A caller's own template takes another path entirely, before the hook is asked here.
    if ((cc->Flags & CC_ENABLETEMPLATE) && cc->lpTemplateName) return app::ChooseColorFromTemplate(cc);
    g_colorAnswered = false;
    const int a = AskHook(cc->hwndOwner, "ChooseColor");
    if (a != -1) {
        const bool answered = g_colorAnswered;
        g_colorAnswered = false;
        if (a != IDOK) return FALSE;
        // OK without a stored colour still succeeds and leaves the caller's colour as it was.
        if (answered) cc->rgbResult = g_colorAnswer;
        return TRUE;
    }
    if (!MayShow(cc->hwndOwner, "ChooseColor")) return FALSE;
    // Qt keeps its custom colours per process: load and read back the caller's sixteen.
    if (cc->lpCustColors)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, ToQColor(cc->lpCustColors[i]));
    QColorDialog dlg((cc->Flags & CC_RGBINIT) ? ToQColor(cc->rgbResult) : QColor(Qt::black),
                     DialogParent(cc->hwndOwner));
    if (dlg.exec() != QDialog::Accepted) return FALSE;
    cc->rgbResult = FromQColor(dlg.selectedColor());
    // Read back only after OK, so a cancelled dialog leaves the caller's custom colours untouched.
    if (cc->lpCustColors)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            cc->lpCustColors[i] = FromQColor(QColorDialog::customColor(i));
    return TRUE;
}

BOOL ChooseFont(CHOOSEFONT* cf) {
    if (!cf || !cf->lpLogFont) return FALSE;
    if ((cf->Flags & CF_ENABLETEMPLATE) && cf->lpTemplateName) return app::ChooseFontFromTemplate(cf);
    LOGFONT& lf = *cf->lpLogFont;
    g_fontAnswered = false;
    const int a = AskHook(cf->hwndOwner, "ChooseFont");
    if (a != -1) {
        const bool answered = g_fontAnswered;
        g_fontAnswered = false;
        if (a != IDOK) return FALSE;
        if (answered) {
            lf = g_fontAnswer;
            // A height the hook's answer already has wins; only a zero one is worked out from the
            // point size.
            if (lf.lfHeight == 0) lf.lfHeight = app::HeightOfTenths(g_fontAnswerTenths);
            cf->iPointSize = g_fontAnswerTenths;
        } else if (lf.lfHeight != 0) {
            cf->iPointSize = app::TenthsOfHeight(lf.lfHeight);  // the font the dialog started with
        }
        return TRUE;
    }
    if (!MayShow(cf->hwndOwner, "ChooseFont")) return FALSE;
    QFont initial;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        initial = QFont(FaceFor(lf));
        if (lf.lfHeight != 0) initial.setPointSizeF(app::TenthsOfHeight(lf.lfHeight) / 10.0);
        // A weight of 0 means no preference and is taken as normal; others are held within 100 to
        // 900 before the cast.
        initial.setWeight(QFont::Weight(std::clamp<int>(lf.lfWeight ? lf.lfWeight : FW_NORMAL, 100, 900)));
        initial.setItalic(lf.lfItalic != 0);
        initial.setUnderline(lf.lfUnderline != 0);
        initial.setStrikeOut(lf.lfStrikeOut != 0);
    }
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, DialogParent(cf->hwndOwner));
    if (!ok) return FALSE;
    // Qt gives no positive point size for a font set in pixels, so its pixel size is converted: 16
    // pixels are 12 points.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    const int tenths = int(std::lround(points * 10.0));
    // Starts from the caller's font so that the fields the Qt dialog does not cover keep their
    // values.
    LOGFONT out = lf;
    out.lfHeight = app::HeightOfTenths(tenths);
    out.lfWidth = 0;
    out.lfWeight = LONG(f.weight());
    out.lfItalic = f.italic() ? 1 : 0;
    out.lfUnderline = f.underline() ? 1 : 0;
    out.lfStrikeOut = f.strikeOut() ? 1 : 0;
    // Cleared first because strncpy does not terminate a name that fills its limit; the last byte
    // then stays zero.
    std::memset(out.lfFaceName, 0, sizeof out.lfFaceName);
    std::strncpy(out.lfFaceName, f.family().toLatin1().constData(), sizeof out.lfFaceName - 1);
    lf = out;
    cf->iPointSize = tenths;
    return TRUE;
}

}  // namespace plat
