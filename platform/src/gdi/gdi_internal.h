#pragma once
// Objects, contexts and surfaces of the painting code. Not exported.
#include <QFont>
#include <QPainter>
#include <QImage>
#include <QRegion>
#include <QString>
#include <climits>
#include <string>
#include <vector>
#include "plat/gdi.h"
#include "window_internal.h"

namespace plat {

// The retained image of a window, sized to its client area.
struct PaintSurface {
    HWND owner = nullptr;
    QImage image;
    // The owner's geometrySerial when the image was last sized to its client area.
    unsigned sizedAt = 0;
    bool sized = false;
    // Pixels the backend was asked to show since it last painted the window: drawing inside
    // them need not be reported again. The backend keeps it; empty when it wants every report.
    QRect reported;
};

enum class GdiKind { Pen, Brush, Font, Bitmap };

struct GdiObj {
    std::uint32_t magic = 0x47444930;
    GdiKind kind = GdiKind::Pen;
    bool stock = false;
    int refs = 0;  // selections into contexts, including saved states
    LOGPEN pen;
    LOGBRUSH brush;
    HBITMAP patternBits = nullptr;  // pattern brush: its own copy of the bitmap
    LOGFONT font;
    QImage image;                   // bitmap contents (Format_RGB32)
    bool mono = false;              // a 1-bit bitmap: black is 0, white is 1
    DcObj* selectedInto = nullptr;  // bitmaps go into one memory context at a time
};

struct DcState {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    int rop2 = R2_COPYPEN;
    COLORREF textColor = 0, bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    POINT wOrg, vOrg;
    SIZE wExt{1, 1}, vExt{1, 1};
    POINT cp;
    bool hasClip = false;
    QRegion clip;  // device coordinates
};

struct PrintJob;  // print.cpp

struct DcObj {
    std::uint32_t magic = 0x44434F42;
    enum Kind { Window, Memory, Printer } kind = Window;
    PrintJob* job = nullptr;  // printer contexts
    HWND window = nullptr;    // window contexts; cleared when the window goes away
    bool paint = false;       // made by BeginPaint
    bool dead = false;        // its window was destroyed
    QRect system;             // paint contexts: the update rectangle (device)
    DcState s;
    std::vector<DcState> saved;
};

// Validity checks that never touch freed memory.
bool IsLiveObj(HGDIOBJ o);
bool IsLiveDc(HDC dc);
GdiObj* LiveObj(HGDIOBJ o, GdiKind kind);

// Reference counting of selections.
void RetainObj(HGDIOBJ o);
void ReleaseObj(HGDIOBJ o);
void ReleaseState(DcState& s);
void RetainState(const DcState& s);
// A brush handle, or a system colour index + 1 as class backgrounds give it.
GdiObj* ResolveBrush(HBRUSH br);
// The 1 x 1 bitmap of a fresh memory context.
HGDIOBJ DefaultBitmapObj();

// Printer contexts (print.cpp): the page being drawn (null outside a page), the device
// capabilities, and the end of a context.
QImage* PrinterPage(DcObj* dc);
// A printer page's vector form (print.cpp): the painter of its picture while every operation on
// the page had one, else null; and an operation without one, after which the page goes out as
// its image.
struct OpTarget;
QPainter* PageVectorPainter(DcObj* dc);
void PageNeedsRaster(DcObj* dc);
// The painter that takes an operation's vector form on a printer's page, with the context's
// clip set, or null (not a printer, or no vector form for the raster operation); the operation
// counts as recorded. Restore it with VectorDone.
QPainter* VectorFor(OpTarget& t);
void VectorDone(QPainter* p);
// A text drawn on a printer's page (device pixels, through the transform) for the file's text.
void RecordPrintedText(DcObj* dc, const QFont& font, const QTransform& transform, QPoint at, const QString& text);
bool PrinterCaps(DcObj* dc, int index, int* out);
void FreePrintJob(DcObj* dc);
DcObj* NewPrinterDc();

// The image a context draws into (null when there is none any more).
QImage* TargetImage(DcObj* dc);
// Makes or resizes the retained image of a window to its client area.
PaintSurface* EnsureSurface(HWND w);
// The window's image changed inside r (device coordinates): tell the backend.
void ImageTouched(DcObj* dc, const QRect& r);

// Coordinates.
double ScaleX(const DcState& s);
double ScaleY(const DcState& s);
// floor(v + 0.5) as an int, without a call; INT_MIN outside int's range, as the processor
// converts it.
inline int RoundHalfUp(double v) {
    const double f = v + 0.5;
    if (!(f >= -2147483648.0 && f < 2147483648.0)) return INT_MIN;
    const int t = int(f);
    return t - (double(t) > f ? 1 : 0);
}
// One axis of a mapping, its factors read once for a run of points.
struct AxisMap {
    int wOrg, vOrg;
    double vExt, wExt;
    bool text;
    AxisMap(const DcState& s, bool y)
        : wOrg(y ? s.wOrg.y : s.wOrg.x), vOrg(y ? s.vOrg.y : s.vOrg.x), vExt(y ? s.vExt.cy : s.vExt.cx),
          wExt(y ? s.wExt.cy : s.wExt.cx), text(s.mapMode == MM_TEXT) {}
    int operator()(int c) const {
        if (text) return c - wOrg + vOrg;
        return RoundHalfUp(double(c - wOrg) * vExt / wExt + vOrg);
    }
};
inline QPoint ToDevice(const DcState& s, int x, int y) { return QPoint(AxisMap(s, false)(x), AxisMap(s, true)(y)); }
POINT ToLogical(const DcState& s, int x, int y);
QRect DeviceRect(const DcState& s, int l, int t, int r, int b);  // normalised, right/bottom excluded
int DeviceWidth(const DcState& s, int logicalWidth);             // pen widths and the like
int ScreenWidth();
int ScreenHeight();

// Colours: COLORREF to the image's 0xffRRGGBB and back.
inline std::uint32_t ToPixel(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ToColorRef(std::uint32_t p) { return RGB(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)); }

// Fonts: the Qt font of a LOGFONT in a context (heights in logical units scaled to the device).
QFont RealiseFont(const LOGFONT& lf, double scaleY);
QString FaceFor(const LOGFONT& lf);
// The faces a user can choose: those the suite's files name, then the installed families.
std::vector<std::string> InstalledFaces();
QString DecodeText(const char* text, int len);

// The region a context may draw into (device coordinates), already within its image.
QRegion EffectiveClip(DcObj* dc, const QImage& img);

// ---- rasterising ----
// A shape is first rasterised into a coverage mask (no antialiasing), then its colour is
// combined with each covered pixel by the raster operation's truth table, so every
// operation is exact and XOR twice restores the picture.

// One drawing operation on a context.
struct OpTarget {
    DcObj* dc = nullptr;
    QImage* img = nullptr;
    QRegion clip;
    QRect clipBox;
    bool rectClip = false;  // the clip is clipBox alone (clip is then not made)
    QRect touched;
    bool recorded = false;  // a printer's page has the operation in vector form too
    bool clipContains(const QPoint& p) const { return rectClip ? clipBox.contains(p) : clip.contains(p); }
};
bool BeginOp(HDC dc, OpTarget& t);
void EndOp(OpTarget& t);

struct Mask {
    QRect box;   // device coordinates covered by img
    QImage img;  // Format_Alpha8: non-zero where the shape covers
    bool empty() const { return box.isEmpty(); }
    bool at(int x, int y) const { return box.contains(x, y) && img.constScanLine(y - box.top())[x - box.left()] != 0; }
    void set(int x, int y) {
        if (box.contains(x, y)) img.scanLine(y - box.top())[x - box.left()] = 255;
    }
    void clear(int x, int y) {
        if (box.contains(x, y)) img.scanLine(y - box.top())[x - box.left()] = 0;
    }
};
Mask NewMask(const OpTarget& t, const QRect& bounds);
// A painter over the mask in device coordinates, white, aliased.
void SetupMaskPainter(QPainter& p, const Mask& m);
// a &= ~b
void SubtractMask(Mask& a, const Mask& b);

inline std::uint32_t Rop2(int rop, std::uint32_t p, std::uint32_t d) {
    const unsigned c = unsigned(rop - 1);
    auto m = [c](unsigned bit) { return (c >> bit) & 1u ? 0xFFFFFFFFu : 0u; };
    std::uint32_t r = (~p & ~d & m(0)) | (~p & d & m(1)) | (p & ~d & m(2)) | (p & d & m(3));
    return 0xFF000000u | (r & 0xFFFFFFu);
}
inline std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1u)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return 0xFF000000u | (r & 0xFFFFFFu);
}

// Runs f(rect) for every rectangle of the clip: the clip box alone, or the region's.
template <class F>
void ForClipRects(const OpTarget& t, F f) {
    if (t.rectClip) {
        f(t.clipBox);
        return;
    }
    for (const QRect& r : t.clip) f(r);
}

// Runs f(x, y, pixel&) for every pixel of the mask inside the clip.
template <class F>
void ForMasked(OpTarget& t, const Mask& m, F f) {
    if (m.empty()) return;
    ForClipRects(t, [&](const QRect& r) {
        const QRect a = r & m.box;
        if (a.isEmpty()) return;
        for (int y = a.top(); y <= a.bottom(); ++y) {
            const uchar* mr = m.img.constScanLine(y - m.box.top());
            auto* row = reinterpret_cast<std::uint32_t*>(t.img->scanLine(y));
            for (int x = a.left(); x <= a.right(); ++x)
                if (mr[x - m.box.left()]) f(x, y, row[x]);
        }
        t.touched |= a;
    });
}

void ApplySolid(OpTarget& t, const Mask& m, COLORREF c, int rop2);
// The brush's colour at a device pixel; false where it leaves the pixel alone.
bool BrushPixel(const DcState& s, GdiObj* brush, int x, int y, std::uint32_t& out);
void ApplyBrush(OpTarget& t, const Mask& m, GdiObj* brush, int rop2);

}  // namespace plat
