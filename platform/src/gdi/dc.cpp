// Device contexts: window and memory contexts, paint brackets, attributes, map modes and
// clipping. Windows draw into their retained images, sized to the client area.
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include "gdi/gdi_internal.h"

namespace plat {

namespace {

// Makes, tracks and frees device contexts, and keeps the image that each window draws into. A
// context comes from NewDc and ends in FreeDc, and IsLiveDc checks a handle against the set of
// live ones before it is used. For drawing, TargetImage finds the image, EffectiveClip the area
// that may change, and the map mode functions set how logical units become pixels. BeginPaint
// confines drawing to the update area until EndPaint reports it to the backend; outside that
// bracket ImageTouched reports the changes. When a window's surface goes, contexts still held for
// it are marked dead, not freed.
enum { NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

std::unordered_set<DcObj*>& Dcs() {
    static std::unordered_set<DcObj*> dcs;
    return dcs;
}

// A window of a class with its own context keeps one context for its whole life.
struct OwnDcs {
    std::vector<std::pair<HWND, DcObj*>> list;
    DcObj* find(HWND w) const {
        for (auto& p : list)
            if (p.first == w) return p.second;
        return nullptr;
    }
};
OwnDcs& OwnDcList() {
    static OwnDcs l;
    return l;
}

// The context found live last: drawing calls ask after one context many times over.
DcObj* g_recentDc = nullptr;

DcObj* NewDc(DcObj::Kind kind) {
    auto* dc = new DcObj;
    dc->kind = kind;
    dc->s.pen = GetStockObject(BLACK_PEN);
    dc->s.brush = GetStockObject(WHITE_BRUSH);
    dc->s.font = GetStockObject(SYSTEM_FONT);
    if (kind == DcObj::Memory) dc->s.bitmap = DefaultBitmapObj();
    // The state holds references to its objects, which FreeDc gives back with ReleaseState.
    RetainState(dc->s);
    Dcs().insert(dc);
    return dc;
}

void FreeDc(DcObj* dc) {
    // IsLiveDc accepts g_recentDc without looking further, so a freed context must not stay there.
    if (g_recentDc == dc) g_recentDc = nullptr;
    Dcs().erase(dc);
    if (dc->kind == DcObj::Printer) FreePrintJob(dc);
    if (IsLiveObj(dc->s.bitmap) && dc->s.bitmap->selectedInto == dc) dc->s.bitmap->selectedInto = nullptr;
    ReleaseState(dc->s);
    // SaveDC took references for each saved copy as well, so those not restored are released here.
    for (DcState& st : dc->saved) ReleaseState(st);
    dc->magic = 0;
    delete dc;
}

int Round(double v) { return RoundHalfUp(v); }

// Keeps the aspect ratio of an isotropic mapping by shrinking one viewport extent.
void FixIsotropic(DcState& s) {
    if (s.mapMode != MM_ISOTROPIC) return;
    // Taken as long long because the products of two extents below may not fit an int.
    const long long wx = std::llabs(s.wExt.cx), wy = std::llabs(s.wExt.cy);
    const long long vx = std::llabs(s.vExt.cx), vy = std::llabs(s.vExt.cy);
    if (!wx || !wy || !vx || !vy) return;
    // The viewport is too wide for the window's ratio. With a window of 100 by 100 and a viewport
    // of 200 by 100, 20000 is more than 10000 and the width shrinks to 100; its sign, which gives
    // the direction of the axis, is kept.
    if (vx * wy > vy * wx) {
        int nx = std::max(1, MulDiv(int(wx), int(vy), int(wy)));
        s.vExt.cx = s.vExt.cx < 0 ? -nx : nx;
    } else if (vy * wx > vx * wy) {
        int ny = std::max(1, MulDiv(int(wy), int(vx), int(wx)));
        s.vExt.cy = s.vExt.cy < 0 ? -ny : ny;
    }
}

int RegionType(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Stands for no clipping at all where a region is needed to intersect with or cut from.
const QRect kWhole(-32768, -32768, 65536, 65536);

HBRUSH ClassBrush(HWND w) {
    if (!w->cls) return nullptr;
    return ResolveBrush(w->cls->background ? w->cls->background : w->cls->wc.hbrBackground);
}

std::uint32_t BackgroundPixel(HWND w) {
    HBRUSH br = ClassBrush(w);
    if (br && br->brush.lbStyle == BS_SOLID) return ToPixel(br->brush.lbColor);
    // Without a solid class brush a new surface starts out white.
    return 0xFFFFFFFFu;
}

// The pictures of windows that went, kept for a while: a window made again at the same size (a
// dialog, a graph opened after the last one closed) takes one whose memory is already the
// process's, rather than faulting in a fresh megabyte.
std::vector<QImage>& SparePictures() {
    static std::vector<QImage> spare;
    return spare;
}

// A spare picture must match in both width and height. It still shows what its last window drew,
// and a new one is not initialised, so the caller has to fill it.
QImage NewPicture(int w, int h) {
    auto& spare = SparePictures();
    for (auto it = spare.begin(); it != spare.end(); ++it)
        if (it->width() == w && it->height() == h) {
            QImage img = std::move(*it);
            spare.erase(it);
            return img;
        }
    return QImage(w, h, QImage::Format_RGB32);
}

void KeepPicture(QImage&& img) {
    // The smallest kept is 64 KB, a picture of 128 by 128 at 4 bytes a pixel, and all together may
    // take 16 MB.
    constexpr qsizetype kSmallest = 64 * 1024, kAtMost = 16 << 20;
    // A picture whose pixels are shared with another QImage is not kept, as its memory would not
    // be free for reuse.
    if (img.isNull() || img.sizeInBytes() < kSmallest || !img.isDetached()) return;
    auto& spare = SparePictures();
    // The newest goes to the front, so the cut below drops the oldest.
    spare.insert(spare.begin(), std::move(img));
    qsizetype total = 0;
    for (size_t i = 0; i < spare.size(); ++i) {
        total += spare[i].sizeInBytes();
        // Cuts at the first picture that passes a limit: of three with 6 MB each the sums are 6,
        // 12 and 18, so the third goes. At most six stay.
        if (total > kAtMost || i >= 6) {
            spare.resize(i);
            break;
        }
    }
}

void DestroySurface(PaintSurface* s) {
    if (!s) return;
    std::vector<DcObj*> dead;
    for (DcObj* dc : Dcs())
        if (dc->window == s->owner && dc->kind == DcObj::Window) {
            // The holder may still use and release this context, so it stays allocated; with dead
            // set, TargetImage gives it nothing to draw into.
            dc->window = nullptr;
            dc->dead = true;
        }
    auto& own = OwnDcList().list;
    for (auto it = own.begin(); it != own.end();) {
        if (it->first == s->owner) {
            // A window's own context is not freed by ReleaseDC or EndPaint, so it ends here with
            // the window.
            FreeDc(it->second);
            it = own.erase(it);
        } else
            ++it;
    }
    KeepPicture(std::move(s->image));
    delete s;
}

// What DefWindowProc does for WM_ERASEBKGND: the class brush over the client area.
LRESULT EraseWithClassBrush(HWND w, HDC dc) {
    HBRUSH br = IsLiveWindow(w) && IsLiveDc(dc) ? ClassBrush(w) : nullptr;
    if (!br) return 0;
    RECT rc;
    GetClientRect(w, &rc);
    // The context may carry a map mode and origins set by the program, while the client rectangle
    // is in pixels. Both are reset for the fill and then restored.
    const int save = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    FillRect(dc, &rc, br);
    RestoreDC(dc, save);
    return 1;
}

// What DefWindowProc does for WM_PAINT: validate, erasing as due.
void DefaultPaint(HWND w) {
    PAINTSTRUCT ps;
    if (BeginPaint(w, &ps)) EndPaint(w, &ps);
}

struct InstallHooks {
    // Runs during static initialisation and hands these functions, which are local to this file,
    // to the hooks that call them.
    InstallHooks() {
        g_destroySurface = &DestroySurface;
        g_defEraseBackground = &EraseWithClassBrush;
        g_defPaint = &DefaultPaint;
    }
} installHooks;

bool IsOwnDc(HDC dc) {
    for (auto& p : OwnDcList().list)
        if (p.second == dc) return true;
    return false;
}

// QRect's right and bottom are the last pixels inside, RECT's are one past them: a QRect at 0 with
// width 10 has right 9 and gives 10.
RECT ToRECT(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

}  // namespace

bool IsLiveDc(HDC dc) {
    if (!dc) return false;
    if (dc == g_recentDc) return true;
    // The set is asked before the magic is read, because a stale handle may point to freed memory.
    if (!Dcs().count(dc) || dc->magic != 0x44434F42) return false;
    g_recentDc = dc;
    return true;
}

int ScreenWidth() {
    int v = GetSystemMetrics(SM_CXSCREEN);
    return v > 0 ? v : 1920;
}
int ScreenHeight() {
    int v = GetSystemMetrics(SM_CYSCREEN);
    return v > 0 ? v : 1080;
}

PaintSurface* EnsureSurface(HWND w) {
    if (!IsLiveWindow(w)) return nullptr;
    // Asked before each drawing operation: the size is worked out again only after a change.
    if (PaintSurface* s = w->surface; s && s->sized && s->sizedAt == w->geometrySerial && !w->desktop) return s;
    RECT rc;
    GetClientRect(w, &rc);
    const int cw = std::max<LONG>(0, rc.right - rc.left), ch = std::max<LONG>(0, rc.bottom - rc.top);
    PaintSurface* s = w->surface;
    if (!s) {
        s = new PaintSurface;
        s->owner = w;
        w->surface = s;
    }
    if (s->image.width() != cw || s->image.height() != ch) {
        // Kept across resizes: the old picture stays, new area shows the background.
        QImage img = NewPicture(cw, ch);
        if (!img.isNull()) {
            img.fill(BackgroundPixel(w));
            if (!s->image.isNull()) {
                QPainter p(&img);
                // Copies the old pixels as they are instead of blending them over the background.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(0, 0, s->image);
            }
        }
        s->image = img;
    }
    // Remembers the geometry this size was worked out for; a changed serial makes the next call
    // measure again.
    s->sizedAt = w->geometrySerial;
    s->sized = s->image.width() == cw && s->image.height() == ch;  // a failed allocation is tried again
    return s;
}

// Null means there is nothing to draw into: a dead context, one for the screen, a memory context
// without a live bitmap or a surface without pixels.
QImage* TargetImage(DcObj* dc) {
    if (dc->kind == DcObj::Printer) return PrinterPage(dc);
    if (dc->kind == DcObj::Memory) {
        GdiObj* bm = LiveObj(dc->s.bitmap, GdiKind::Bitmap);
        return bm ? &bm->image : nullptr;
    }
    if (dc->dead || !dc->window) return nullptr;
    // A paint context's surface was sized by BeginPaint: no size to ask for on every operation.
    if (dc->paint && dc->window->surface && !dc->window->surface->image.isNull()) return &dc->window->surface->image;
    PaintSurface* s = EnsureSurface(dc->window);
    return s && !s->image.isNull() ? &s->image : nullptr;
}

void ImageTouched(DcObj* dc, const QRect& r) {
    // During a paint nothing is reported here, because EndPaint reports the whole update rectangle
    // at once.
    if (dc->kind != DcObj::Window || dc->paint || !dc->window || r.isEmpty()) return;
    if (const PaintSurface* s = dc->window->surface; s && s->reported.contains(r)) return;
    if (WindowBackend* b = Backend()) b->imageChanged(dc->window, ToRECT(r));
}

// All parts are in device pixels: the image's bounds, then the update area while painting, then
// the program's own clip if it has set one.
QRegion EffectiveClip(DcObj* dc, const QImage& img) {
    QRegion r(img.rect());
    if (dc->paint) r &= dc->system;
    if (dc->s.hasClip) r &= dc->s.clip;
    return r;
}

// SetExt turns away extents of zero, which could not be divided by here.
double ScaleX(const DcState& s) { return double(s.vExt.cx) / s.wExt.cx; }
double ScaleY(const DcState& s) { return double(s.vExt.cy) / s.wExt.cy; }

POINT ToLogical(const DcState& s, int x, int y) {
    // In MM_TEXT one unit is one pixel and only the origins count: with a viewport origin of 10
    // and a window origin of 5, pixel 30 is logical 25.
    if (s.mapMode == MM_TEXT) return POINT{x - s.vOrg.x + s.wOrg.x, y - s.vOrg.y + s.wOrg.y};
    return POINT{Round(double(x - s.vOrg.x) * s.wExt.cx / s.vExt.cx + s.wOrg.x),
                 Round(double(y - s.vOrg.y) * s.wExt.cy / s.vExt.cy + s.wOrg.y)};
}

QRect DeviceRect(const DcState& s, int l, int t, int r, int b) {
    QPoint a = ToDevice(s, l, t), c = ToDevice(s, r, b);
    // An axis with extents of opposite signs swaps the corners, so they are sorted. The right and
    // bottom edges stay outside: 10 to 20 in MM_TEXT is 10 pixels wide.
    int x1 = std::min(a.x(), c.x()), x2 = std::max(a.x(), c.x());
    int y1 = std::min(a.y(), c.y()), y2 = std::max(a.y(), c.y());
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

int DeviceWidth(const DcState& s, int w) { return Round(std::fabs(w * ScaleX(s))); }

// ---- contexts ----

HDC BeginPaint(HWND w, PAINTSTRUCT* ps) {
    if (!IsLiveWindow(w) || !ps) return nullptr;
    EnsureSurface(w);
    // Copied before the window is validated, which clears it. Without an update the rectangle is
    // empty, and so is the area the context may draw into.
    RECT upd = w->hasUpdate ? w->update : RECT{};
    const bool erase = w->hasUpdate && w->eraseUpdate;
    ValidateRect(w, nullptr);
    w->hasUpdate = false;
    w->eraseUpdate = false;
    DcObj* dc = nullptr;
    if (w->cls && (w->cls->wc.style & CS_OWNDC))
        dc = GetDC(w);
    else {
        dc = NewDc(DcObj::Window);
        dc->window = w;
    }
    // Set before WM_ERASEBKGND is sent, so that erasing too is held to the update area.
    dc->paint = true;
    dc->system = QRect(upd.left, upd.top, upd.right - upd.left, upd.bottom - upd.top);
    ps->hdc = dc;
    ps->rcPaint = upd;
    ps->fErase = 0;
    // Erased by the procedure, or by DefWindowProc with the class brush; else the caller must.
    if (erase && !SendMessage(w, WM_ERASEBKGND, WPARAM(dc), 0)) ps->fErase = 1;
    return dc;
}

BOOL EndPaint(HWND w, const PAINTSTRUCT* ps) {
    if (!ps || !IsLiveDc(ps->hdc)) return 0;
    DcObj* dc = ps->hdc;
    // A window's own context lives on after the bracket and must draw unclipped by the update area
    // again.
    dc->paint = false;
    if (IsLiveWindow(w) && !dc->dead)
        if (WindowBackend* b = Backend()) b->imageChanged(w, ps->rcPaint);
    if (!IsOwnDc(dc)) FreeDc(dc);
    return 1;
}

HDC GetDC(HWND w) {
    if (!w) return NewDc(DcObj::Window);  // the screen: device capabilities only
    if (!IsLiveWindow(w)) return nullptr;
    if (w->cls && (w->cls->wc.style & CS_OWNDC)) {
        // The same context comes back at each call, so pens, map mode and the like last from one
        // use to the next.
        if (DcObj* own = OwnDcList().find(w)) return own;
        DcObj* dc = NewDc(DcObj::Window);
        dc->window = w;
        OwnDcList().list.emplace_back(w, dc);
        EnsureSurface(w);
        return dc;
    }
    DcObj* dc = NewDc(DcObj::Window);
    dc->window = w;
    EnsureSurface(w);
    return dc;
}

int ReleaseDC(HWND w, HDC dc) {
    if (!IsLiveDc(dc) || dc->kind != DcObj::Window) return 0;
    // For a window's own context releasing does nothing but still counts as success.
    if (!IsOwnDc(dc)) FreeDc(dc);
    return 1;
}

// The given context is not looked at; the new one starts with the default bitmap until another is
// selected.
HDC CreateCompatibleDC(HDC) { return NewDc(DcObj::Memory); }

DcObj* NewPrinterDc() { return NewDc(DcObj::Printer); }

BOOL DeleteDC(HDC dc) {
    if (!IsLiveDc(dc) || IsOwnDc(dc)) return 0;
    FreeDc(dc);
    return 1;
}

int SaveDC(HDC dc) {
    if (!IsLiveDc(dc)) return 0;
    dc->saved.push_back(dc->s);
    RetainState(dc->s);
    // The depth after saving serves as the level that RestoreDC takes, starting at 1.
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    if (!IsLiveDc(dc)) return 0;
    const int n = int(dc->saved.size());
    // A negative number counts back from the newest: with three saved states -1 means level 3 and
    // -3 means level 1. Zero matches no level and is refused.
    int target = saved < 0 ? n + saved + 1 : saved;
    if (target < 1 || target > n) return 0;
    DcState st = dc->saved[std::size_t(target - 1)];
    HGDIOBJ bm = dc->s.bitmap;
    // The restored state takes over the saved copy's references; later copies are dropped.
    ReleaseState(dc->s);
    // Index target - 1 is the state being restored, so the copies from index target on are the
    // later ones.
    for (int i = target; i < n; ++i) ReleaseState(dc->saved[std::size_t(i)]);
    dc->s = st;
    dc->saved.resize(std::size_t(target - 1));
    if (bm != dc->s.bitmap) {
        // Releasing the state may have ended the old bitmap, hence the check before it is touched.
        // Its mark is cleared because it is no longer selected here.
        if (IsLiveObj(bm) && bm->selectedInto == dc) bm->selectedInto = nullptr;
        if (IsLiveObj(dc->s.bitmap) && !dc->s.bitmap->stock) dc->s.bitmap->selectedInto = dc;
    }
    return 1;
}

HWND WindowFromDC(HDC dc) { return IsLiveDc(dc) && dc->kind == DcObj::Window && !dc->dead ? dc->window : nullptr; }

int GetDeviceCaps(HDC dc, int index) {
    // A printer context answers for itself where it can; what it does not know falls through to
    // the screen's figures.
    if (int v = 0; IsLiveDc(dc) && dc->kind == DcObj::Printer && PrinterCaps(dc, index, &v)) return v;
    switch (index) {
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    // Millimetres at 96 pixels an inch: 1920 pixels are 20 inches, and 1920 * 254 / 960 gives 508.
    case HORZSIZE: return MulDiv(ScreenWidth(), 254, 960);
    case VERTSIZE: return MulDiv(ScreenHeight(), 254, 960);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case ASPECTX:
    case ASPECTY: return 36;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

// ---- attributes ----

#define DC_OR(ret) \
    if (!IsLiveDc(dc)) return ret

int SetROP2(HDC dc, int rop) {
    DC_OR(0);
    if (rop < R2_BLACK || rop > R2_WHITE) return 0;
    int old = dc->s.rop2;
    dc->s.rop2 = rop;
    return old;
}
int GetROP2(HDC dc) {
    DC_OR(0);
    return dc->s.rop2;
}
COLORREF SetTextColor(HDC dc, COLORREF c) {
    DC_OR(CLR_INVALID);
    COLORREF o = dc->s.textColor;
    // Keeps the three colour bytes and drops the top one; SetBkColor does the same.
    dc->s.textColor = c & 0xFFFFFF;
    return o;
}
COLORREF GetTextColor(HDC dc) {
    DC_OR(CLR_INVALID);
    return dc->s.textColor;
}
COLORREF SetBkColor(HDC dc, COLORREF c) {
    DC_OR(CLR_INVALID);
    COLORREF o = dc->s.bkColor;
    dc->s.bkColor = c & 0xFFFFFF;
    return o;
}
COLORREF GetBkColor(HDC dc) {
    DC_OR(CLR_INVALID);
    return dc->s.bkColor;
}
int SetBkMode(HDC dc, int mode) {
    DC_OR(0);
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int o = dc->s.bkMode;
    dc->s.bkMode = mode;
    return o;
}
int GetBkMode(HDC dc) {
    DC_OR(0);
    return dc->s.bkMode;
}
UINT SetTextAlign(HDC dc, UINT align) {
    DC_OR(0xFFFFFFFFu);
    UINT o = dc->s.align;
    dc->s.align = align;
    return o;
}
UINT GetTextAlign(HDC dc) {
    DC_OR(0xFFFFFFFFu);
    return dc->s.align;
}

// ---- coordinates ----

int SetMapMode(HDC dc, int mode) {
    DC_OR(0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    DcState& s = dc->s;
    const int old = s.mapMode;
    // Asked of this very context, so on a printer the units follow the page and not the screen.
    const int hs = GetDeviceCaps(dc, HORZSIZE), vs = GetDeviceCaps(dc, VERTSIZE);
    const int hr = GetDeviceCaps(dc, HORZRES), vr = GetDeviceCaps(dc, VERTRES);
    // With a screen of 1920 pixels and 508 mm, MM_LOMETRIC maps 5080 units to 1920 pixels, so 100
    // units, or 10 mm, cover about 38. The negative viewport height makes y grow upwards.
    auto metric = [&](int perMm10x, int per254) {
        // Window extent: the screen's size in the mode's units; viewport: its pixels, y up.
        s.wExt = per254 ? SIZE{MulDiv(hs, per254, 254), MulDiv(vs, per254, 254)} : SIZE{hs * perMm10x, vs * perMm10x};
        s.vExt = SIZE{hr, -vr};
    };
    s.mapMode = mode;
    switch (mode) {
    case MM_TEXT:
        s.wExt = SIZE{1, 1};
        s.vExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC: metric(10, 0); break;
    case MM_HIMETRIC: metric(100, 0); break;
    case MM_LOENGLISH: metric(0, 1000); break;
    case MM_HIENGLISH: metric(0, 10000); break;
    // Units for ten inches, as for the English modes above: 508 * 14400 / 254 gives 28800, which
    // is 1440 for each of 20 inches.
    case MM_TWIPS: metric(0, 14400); break;
    // Keeps the extents of the mode before and only trims the viewport to equal scales.
    case MM_ISOTROPIC: FixIsotropic(s); break;
    default: break;  // anisotropic keeps the extents it had
    }
    return old;
}

int GetMapMode(HDC dc) {
    DC_OR(0);
    return dc->s.mapMode;
}

static BOOL SetPoint(HDC dc, POINT DcState::*field, int x, int y, POINT* old) {
    DC_OR(0);
    if (old) *old = dc->s.*field;
    dc->s.*field = POINT{x, y};
    return 1;
}

static BOOL SetExt(HDC dc, SIZE DcState::*field, int x, int y, SIZE* old) {
    DC_OR(0);
    if (old) *old = dc->s.*field;
    // The other modes have fixed extents: the call changes nothing but still succeeds.
    if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return 1;
    if (x == 0 || y == 0) return 0;
    dc->s.*field = SIZE{x, y};
    // Trims the viewport at once, so in MM_ISOTROPIC the window extent should be set first; a
    // viewport set before it has already been cut to the old ratio.
    FixIsotropic(dc->s);
    return 1;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DcState::wOrg, x, y, old); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &DcState::vOrg, x, y, old); }
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) { return SetExt(dc, &DcState::wExt, x, y, old); }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) { return SetExt(dc, &DcState::vExt, x, y, old); }
BOOL GetWindowOrgEx(HDC dc, POINT* p) {
    DC_OR(0);
    if (p) *p = dc->s.wOrg;
    return 1;
}
BOOL GetWindowExtEx(HDC dc, SIZE* s) {
    DC_OR(0);
    if (s) *s = dc->s.wExt;
    return 1;
}
BOOL GetViewportOrgEx(HDC dc, POINT* p) {
    DC_OR(0);
    if (p) *p = dc->s.vOrg;
    return 1;
}
BOOL GetViewportExtEx(HDC dc, SIZE* s) {
    DC_OR(0);
    if (s) *s = dc->s.vExt;
    return 1;
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
    DC_OR(0);
    return SetWindowOrgEx(dc, dc->s.wOrg.x + dx, dc->s.wOrg.y + dy, old);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
    DC_OR(0);
    return SetViewportOrgEx(dc, dc->s.vOrg.x + dx, dc->s.vOrg.y + dy, old);
}

BOOL LPtoDP(HDC dc, POINT* pts, int count) {
    DC_OR(0);
    if (!pts || count < 0) return 0;
    for (int i = 0; i < count; ++i) {
        QPoint d = ToDevice(dc->s, pts[i].x, pts[i].y);
        pts[i] = POINT{d.x(), d.y()};
    }
    return 1;
}

BOOL DPtoLP(HDC dc, POINT* pts, int count) {
    DC_OR(0);
    if (!pts || count < 0) return 0;
    for (int i = 0; i < count; ++i) pts[i] = ToLogical(dc->s, pts[i].x, pts[i].y);
    return 1;
}

// ---- clipping ----

static int ClipResult(HDC dc) {
    QImage* img = TargetImage(dc);
    // Without an image the answer comes from the program's clip alone, or from the whole plane if
    // there is none.
    if (!img) return RegionType(dc->s.hasClip ? dc->s.clip : QRegion(kWhole));
    return RegionType(EffectiveClip(dc, *img));
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
    DC_OR(0);
    QRegion base = dc->s.hasClip ? dc->s.clip : QRegion(kWhole);
    // The rectangle is in logical units and becomes pixels now, so a later change of the mapping
    // does not move the clip.
    dc->s.clip = base & DeviceRect(dc->s, l, t, r, b);
    dc->s.hasClip = true;
    return ClipResult(dc);
}

int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
    DC_OR(0);
    QRegion base = dc->s.hasClip ? dc->s.clip : QRegion(kWhole);
    dc->s.clip = base - DeviceRect(dc->s, l, t, r, b);
    dc->s.hasClip = true;
    return ClipResult(dc);
}

int SelectClipRect(HDC dc, const RECT* r) {
    DC_OR(0);
    if (!r) {
        // A null rectangle removes the program's clip; the image's bounds and the update area
        // still hold.
        dc->s.hasClip = false;
        dc->s.clip = QRegion();
    } else {
        // Unlike the two functions above, this takes device pixels and maps nothing. The edges are
        // sorted, and 1 is taken off because QRect's corner lies inside: 0 to 10 covers pixels 0
        // to 9.
        QRect q = QRect(QPoint(std::min(r->left, r->right), std::min(r->top, r->bottom)),
                        QPoint(std::max(r->left, r->right) - 1, std::max(r->top, r->bottom) - 1));
        dc->s.clip = QRegion(q);
        dc->s.hasClip = true;
    }
    return ClipResult(dc);
}

int GetClipBox(HDC dc, RECT* out) {
    DC_OR(0);
    if (!out) return 0;
    QImage* img = TargetImage(dc);
    QRegion reg = img ? EffectiveClip(dc, *img) : QRegion(QRect(0, 0, ScreenWidth(), ScreenHeight()));
    QRect b = reg.boundingRect();
    if (reg.isEmpty()) {
        *out = RECT{};
        return NULLREGION;
    }
    POINT a = ToLogical(dc->s, b.left(), b.top());
    // One past the last pixel, as the far edges of a RECT are outside. The corners are sorted
    // below since y may grow upwards.
    POINT c = ToLogical(dc->s, b.right() + 1, b.bottom() + 1);
    *out = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    return RegionType(reg);
}

// Points at the window's live image, not a copy, so later drawing and resizing show through it.
const QImage* GetWindowImage(HWND w) {
    PaintSurface* s = EnsureSurface(w);
    return s ? &s->image : nullptr;
}

BOOL SaveWindowImage(HWND w, const char* pngPath) {
    const QImage* img = GetWindowImage(w);
    if (!img || img->isNull() || !pngPath) return 0;
    return img->save(QString::fromUtf8(pngPath), "PNG") ? 1 : 0;
}

}  // namespace plat
