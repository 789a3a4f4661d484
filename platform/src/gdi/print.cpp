// Printer contexts that write PDF files or print to the system's queues: each page is an image
// at the printer's resolution, drawn with the exact raster operations of every context, and a
// picture of the same drawing in vector form, kept while every operation has one; the page
// goes out when it ends. A PDF file is saved as every file is: a document that is aborted,
// fails to write or whose context goes before it ends leaves the file of that name as it was.
#include <QDir>
#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/app/dialog.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/print.h"
#include "plat/savefile.h"

namespace plat {

struct PrintedText {
    QFont font;
    QTransform transform;
    QPoint at;
    QString text;
};

// The PDF writer's output, into a save of the file.
class SaveDevice : public QIODevice {
public:
    explicit SaveDevice(SaveFile& save) : m_save(save) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        return m_save.Write(data, static_cast<size_t>(size)) ? size : -1;
    }

private:
    SaveFile& m_save;
};

struct PrintJob {
    std::string path;     // empty: named after the document in the print folder
    std::string printer;  // a system queue; empty for a PDF file
    ABORTPROC abort = nullptr;
    std::vector<PrintedText> texts;  // of the page being drawn
    int widthMm = 216, heightMm = 279, dpi = 300;
    int pixelsX = 0, pixelsY = 0;
    std::unique_ptr<SaveFile> save;  // of the document being written
    std::unique_ptr<SaveDevice> device;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPrinter> queue;  // the system printer's document
    std::unique_ptr<QPainter> painter;
    QPicture picture;  // the page being drawn, in vector form
    std::unique_ptr<QPainter> recorder;
    bool vector = false;      // the page's picture holds all of its drawing
    bool allVectors = false;  // every page of the document went out as its picture
    bool cancelled = false;   // no file was named for the document
    std::string writing;      // the file of the document being written
    QImage page;              // the page being drawn, null outside a page
    std::string failure;      // why the file could not be written, for the caller's message
    int pages = 0;
    bool inDoc = false;
    bool preview = false;      // pages kept, nothing written
    std::vector<QImage> kept;  // a preview's pages
};

namespace {

PrintJob* JobOf(HDC dc) { return IsLiveDc(dc) && dc->kind == DcObj::Printer ? dc->job : nullptr; }

QPagedPaintDevice* Output(PrintJob* j) {
    if (j->queue) return j->queue.get();
    return j->writer.get();
}

void StopRecording(PrintJob* j) {
    if (j->recorder && j->recorder->isActive()) j->recorder->end();
    j->recorder.reset();
}

// Ends the file: saved in place of the earlier one when kept, else given up. False, with the
// cause in the job's failure, when a kept file could not be saved.
bool CloseWriter(PrintJob* j, bool keep) {
    StopRecording(j);
    if (j->queue && !keep) (void)j->queue->abort();
    if (j->painter && j->painter->isActive()) j->painter->end();
    j->painter.reset();
    bool ok = true;
    if (j->queue && keep && j->queue->printerState() == QPrinter::Error) {
        j->failure = j->printer + ": the printer did not take the document";
        ok = false;
    }
    j->queue.reset();
    j->writer.reset();
    j->device.reset();
    if (j->save) {
        ok = !keep || j->save->Commit();
        if (!ok) j->failure = j->writing + ": " + j->save->Error();
        j->save.reset();  // without a commit its temporary goes
    }
    j->writing.clear();
    j->inDoc = false;
    j->page = QImage();
    return ok;
}

}  // namespace

QImage* PrinterPage(DcObj* dc) { return dc->job && !dc->job->page.isNull() ? &dc->job->page : nullptr; }

QPainter* PageVectorPainter(DcObj* dc) {
    PrintJob* j = dc ? dc->job : nullptr;
    return j && j->vector && j->recorder && j->recorder->isActive() ? j->recorder.get() : nullptr;
}

void PageNeedsRaster(DcObj* dc) {
    if (PrintJob* j = dc ? dc->job : nullptr) j->vector = false;
}

bool PrinterCaps(DcObj* dc, int index, int* out) {
    PrintJob* j = dc->job;
    if (!j) return false;
    switch (index) {
    case HORZRES:
    case PHYSICALWIDTH: *out = j->pixelsX; return true;
    case VERTRES:
    case PHYSICALHEIGHT: *out = j->pixelsY; return true;
    case HORZSIZE: *out = j->widthMm; return true;
    case VERTSIZE: *out = j->heightMm; return true;
    case LOGPIXELSX:
    case LOGPIXELSY: *out = j->dpi; return true;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: *out = 0; return true;
    case ASPECTX:
    case ASPECTY: *out = j->dpi; return true;
    default: return false;
    }
}

void FreePrintJob(DcObj* dc) {
    if (!dc->job) return;
    CloseWriter(dc->job, false);
    delete dc->job;
    dc->job = nullptr;
}

// The texts of a printer's page, to go into the file as text.
void RecordPrintedText(DcObj* dc, const QFont& font, const QTransform& transform, QPoint at, const QString& text) {
    if (dc && dc->job && !dc->job->page.isNull()) dc->job->texts.push_back(PrintedText{font, transform, at, text});
}

std::string PrintFolder() {
    if (const char* d = std::getenv("BREVINOR_PRINT_DIR"); d && *d) return d;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/PDF";
}

namespace {

// A document's name as a file name: path separators and control characters become "_".
std::string FileNameOf(const char* doc) {
    std::string out;
    for (const char* p = doc ? doc : ""; *p; ++p)
        out += (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 32) ? '_' : *p;
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    return out.empty() ? "print" : out;
}

// The file a document of the PDF printer goes to, asked for when it starts: false when the
// user gave none. An empty answer leaves the file to the print folder: without a display no
// one can be asked, and BREVINOR_PRINT_DIR names the folder for runs that ask no one.
bool AskedFile(const std::string& suggested, std::string* chosen) {
    chosen->clear();
    if (const char* d = std::getenv("BREVINOR_PRINT_DIR"); d && *d) return true;
    FileDialog dlg(FALSE, "pdf", PathFileName(suggested).c_str(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                   "PDF Files (*.pdf)|*.pdf|");
    dlg.m_title = "Print to File";
    dlg.m_initialDir = PrintFolder();
    if (!GuiAvailable()) return true;
    if (dlg.DoModal() != IDOK || dlg.GetPathName().empty()) return false;
    std::string path = dlg.GetPathName();
    if (path.size() < 4 || QString::fromStdString(path.substr(path.size() - 4)).toLower() != ".pdf") path += ".pdf";
    *chosen = path;
    return true;
}

// The system's printers as the print system has them now. The CUPS client keeps the server it
// first asked (from CUPS_SERVER or its configuration) for the life of the process; it is made to
// look again, so that a server started or changed since then is the one asked. Nothing is kept
// before Qt's print support has loaded the client.
void AskTheCurrentServer() {
    void* client = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!client) return;
    if (auto* reset = reinterpret_cast<void (*)(const char*)>(::dlsym(client, "cupsSetServer"))) reset(nullptr);
    ::dlclose(client);
}

// A document for a system queue: Qt's printer, the page as the settings give it.
int StartQueueDoc(PrintJob* j, const DOCINFO* info) {
    AskTheCurrentServer();
    const QPrinterInfo found = QPrinterInfo::printerInfo(QString::fromStdString(j->printer));
    if (found.isNull()) {
        j->failure = j->printer + ": the printer is not there";
        return SP_ERROR;
    }
    j->queue = std::make_unique<QPrinter>(found, QPrinter::HighResolution);
    j->queue->setOutputFormat(QPrinter::NativeFormat);
    j->queue->setFullPage(true);
    const bool landscape = j->widthMm > j->heightMm;
    j->queue->setPageSize(
        QPageSize(QSizeF(std::min(j->widthMm, j->heightMm), std::max(j->widthMm, j->heightMm)), QPageSize::Millimeter));
    j->queue->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    j->queue->setPageMargins(QMarginsF(0, 0, 0, 0));
    j->queue->setDocName(QString::fromUtf8(info && info->lpszDocName ? info->lpszDocName : "Brevinor"));
    j->queue->setCreator(QStringLiteral("Brevinor"));
    j->pages = 0;
    j->inDoc = true;
    return 1;
}

}  // namespace

void PaperOf(const DEVMODE& m, int* widthMm, int* heightMm) {
    const bool landscape = (m.dmFields & DM_ORIENTATION) && m.dmOrientation == DMORIENT_LANDSCAPE;
    *widthMm = landscape ? m.paperHeightMm : m.paperWidthMm;
    *heightMm = landscape ? m.paperWidthMm : m.paperHeightMm;
}

std::vector<std::string> PrinterNames() {
    EnsureQtApp();
    AskTheCurrentServer();
    std::vector<std::string> out{kDefaultPrinter};
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name.toStdString() != kDefaultPrinter) out.push_back(name.toStdString());
    return out;
}

std::string DefaultPrinterName() {
    EnsureQtApp();
    AskTheCurrentServer();
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? std::string(kDefaultPrinter) : name.toStdString();
}

HDC CreateDC(const char*, const char* device, const char* output, const DEVMODE* dm) {
    if (!device) return nullptr;
    const std::string name = device;
    const bool pdf = name == kDefaultPrinter;
    if (!pdf) {
        EnsureQtApp();
        AskTheCurrentServer();
        if (QPrinterInfo::printerInfo(QString::fromStdString(name)).isNull()) return nullptr;
    }
    const DEVMODE m = dm ? *dm : DEVMODE{};
    int w = 0, h = 0;
    PaperOf(m, &w, &h);
    HDC dc = CreatePrinterDC(pdf && output && *output ? output : nullptr, w, h, m.dpi);
    if (PrintJob* j = JobOf(dc); j && !pdf) j->printer = name;
    return dc;
}

int SetAbortProc(HDC dc, ABORTPROC proc) {
    PrintJob* j = JobOf(dc);
    if (!j) return SP_ERROR;
    j->abort = proc;
    return 1;
}

HDC CreatePrinterDC(const char* pdfPath, int widthMm, int heightMm, int dpi) {
    if ((pdfPath && !*pdfPath) || widthMm <= 0 || heightMm <= 0 || dpi < 36 || dpi > 1200) return nullptr;
    auto* job = new PrintJob;
    job->path = pdfPath ? pdfPath : "";
    job->widthMm = widthMm;
    job->heightMm = heightMm;
    job->dpi = dpi;
    job->pixelsX = int(widthMm * dpi / 25.4);
    job->pixelsY = int(heightMm * dpi / 25.4);
    DcObj* dc = NewPrinterDc();
    dc->job = job;
    return dc;
}

bool IsPrinterDC(HDC dc) { return JobOf(dc) != nullptr; }

int StartDoc(HDC dc, const DOCINFO* info) {
    PrintJob* j = JobOf(dc);
    if (!j || j->inDoc) return SP_ERROR;
    EnsureQtApp();
    j->cancelled = false;
    j->allVectors = true;
    j->failure.clear();
    if (j->preview) {
        j->kept.clear();
        j->pages = 0;
        j->inDoc = true;
        return 1;
    }
    if (!j->printer.empty()) return StartQueueDoc(j, info);
    j->writing = info && info->lpszOutput && *info->lpszOutput ? info->lpszOutput : j->path;
    if (j->writing.empty()) {
        const std::string folder = PrintFolder();
        const std::string named = folder + "/" + FileNameOf(info ? info->lpszDocName : nullptr) + ".pdf";
        if (!AskedFile(named, &j->writing)) {
            j->cancelled = true;
            return SP_ERROR;
        }
        if (j->writing.empty()) {
            if (!QDir().mkpath(QString::fromStdString(folder))) return SP_ERROR;
            j->writing = named;
        }
    }
    // The save is opened here, so that a folder that takes no file is told at once with its
    // cause.
    j->save = std::make_unique<SaveFile>(j->writing);
    if (!j->save->Open()) {
        j->failure = j->writing + ": " + j->save->Error();
        j->save.reset();
        j->writing.clear();
        return SP_ERROR;
    }
    j->device = std::make_unique<SaveDevice>(*j->save);
    j->device->open(QIODevice::WriteOnly);
    j->writer = std::make_unique<QPdfWriter>(j->device.get());
    j->writer->setResolution(j->dpi);
    j->writer->setPageSize(QPageSize(QSizeF(j->widthMm, j->heightMm), QPageSize::Millimeter));
    j->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    if (info && info->lpszDocName) j->writer->setTitle(QString::fromUtf8(info->lpszDocName));
    j->writer->setCreator(QStringLiteral("Brevinor"));
    j->pages = 0;
    j->inDoc = true;
    return 1;
}

int StartPage(HDC dc) {
    PrintJob* j = JobOf(dc);
    if (!j || !j->inDoc || !j->page.isNull()) return SP_ERROR;
    if (j->abort && !j->abort(dc, 0)) return SP_ERROR;
    j->page = QImage(j->pixelsX, j->pixelsY, QImage::Format_RGB32);
    if (j->page.isNull()) return SP_ERROR;
    j->texts.clear();
    j->page.fill(0xFFFFFFFFu);
    // The same drawing in vector form, on a white page of the same size.
    j->picture = QPicture();
    j->picture.setBoundingRect(QRect(0, 0, j->pixelsX, j->pixelsY));
    j->recorder = std::make_unique<QPainter>();
    j->vector = !j->preview && j->recorder->begin(&j->picture);
    return 1;
}

int EndPage(HDC dc) {
    PrintJob* j = JobOf(dc);
    if (!j || j->page.isNull()) return SP_ERROR;
    if (j->abort && !j->abort(dc, 0)) return SP_ERROR;
    const bool vector = j->vector;
    StopRecording(j);
    if (j->preview) {
        j->kept.push_back(j->page);
        j->texts.clear();
        j->page = QImage();
        ++j->pages;
        return 1;
    }
    QPagedPaintDevice* out = Output(j);
    const std::string where = j->printer.empty() ? j->writing : j->printer;
    if (!j->painter) {
        j->painter = std::make_unique<QPainter>();
        if (!j->painter->begin(out)) {
            j->failure =
                where + (j->printer.empty() ? ": the file could not be written" : ": the printer cannot print");
            CloseWriter(j, false);
            return SP_ERROR;
        }
    } else if (!out->newPage()) {
        j->failure = where + (j->printer.empty() ? ": the file could not be written" : ": the printer cannot print");
        CloseWriter(j, false);
        return SP_ERROR;
    }
    const double sx = out->width() / double(j->pixelsX), sy = out->height() / double(j->pixelsY);
    if (vector) {
        // A picture plays back scaled by the output's resolution over its own.
        const double kx = double(j->picture.logicalDpiX()) / out->logicalDpiX(),
                     ky = double(j->picture.logicalDpiY()) / out->logicalDpiY();
        j->painter->setTransform(QTransform::fromScale(sx * kx, sy * ky));
        j->painter->drawPicture(0, 0, j->picture);
    } else {
        j->allVectors = false;
        j->painter->drawImage(QRect(0, 0, out->width(), out->height()), j->page);
        // The texts over the picture, in no colour: a reader finds them, the page shows the picture.
        j->painter->setPen(QColor(0, 0, 0, 0));
        for (const PrintedText& t : j->texts) {
            j->painter->setTransform(t.transform * QTransform::fromScale(sx, sy));
            j->painter->setFont(t.font);
            j->painter->drawText(t.at, t.text);
        }
    }
    j->picture = QPicture();
    j->painter->resetTransform();
    j->texts.clear();
    j->page = QImage();
    ++j->pages;
    return 1;
}

int EndDoc(HDC dc) {
    PrintJob* j = JobOf(dc);
    if (!j || !j->inDoc) return SP_ERROR;
    // A last page that cannot be written closes the job, which the answer below then reports.
    if (!j->page.isNull()) (void)EndPage(dc);
    if (j->preview) {
        j->inDoc = false;
        return j->pages > 0 ? 1 : SP_ERROR;
    }
    const bool any = j->pages > 0 && j->painter;
    return CloseWriter(j, any) && any ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc) {
    PrintJob* j = JobOf(dc);
    if (!j) return SP_ERROR;
    CloseWriter(j, false);
    j->kept.clear();
    return 1;
}

HDC CreatePreviewDC(const DEVMODE* settings, int dpi) {
    int w = 0, h = 0;
    PaperOf(settings ? *settings : DEVMODE{}, &w, &h);
    HDC dc = CreatePrinterDC(nullptr, w, h, dpi);
    if (PrintJob* j = JobOf(dc)) j->preview = true;
    return dc;
}

const QImage* PreviewPage(HDC dc, int index) {
    PrintJob* j = JobOf(dc);
    return j && index >= 0 && index < int(j->kept.size()) ? &j->kept[std::size_t(index)] : nullptr;
}

int PrintedPageCount(HDC dc) {
    PrintJob* j = JobOf(dc);
    return j ? j->pages : 0;
}

std::string PrintFailure(HDC dc) {
    PrintJob* j = JobOf(dc);
    return j ? j->failure : std::string();
}

bool PrintCancelled(HDC dc) {
    PrintJob* j = JobOf(dc);
    return j && j->cancelled;
}

bool PrintedAsVectors(HDC dc) {
    PrintJob* j = JobOf(dc);
    return j && j->pages > 0 && j->allVectors;
}

}  // namespace plat
