// Pens, brushes, fonts, bitmaps and stock objects; selection into contexts.
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include "gdi/gdi_internal.h"

namespace plat {

namespace {

// Creates graphics objects, hands out their addresses as handles and frees them. Creation goes
// through NewObj, which enters the address in a process-wide set, and destruction goes through
// FreeObj, which takes it out, so a handle can be checked before it is dereferenced. SelectObject
// puts a live object into a context's state and counts it there, and DeleteObject refuses while a
// count or a bitmap's selectedInto remains. Stock objects sit in the same set but are flagged, so
// they outlive deletion requests. The set, the recent slots and the stock caches are shared
// without a lock.
std::unordered_set<GdiObj*>& Objects() {
    static std::unordered_set<GdiObj*> objs;
    return objs;
}

// Objects found live lately, by address: a drawing call asks after the same few objects again
// and again. A freed object leaves its slot before it goes.
GdiObj* g_recent[8] = {};
// The slot comes from address bits 4 to 6: 0x1230 and 0x12B0 both land in slot 3, and the later
// one simply replaces the earlier. Callers must therefore compare the slot's content with the
// address they ask about.
GdiObj*& RecentSlot(const GdiObj* o) { return g_recent[(reinterpret_cast<std::uintptr_t>(o) >> 4) & 7]; }

GdiObj* NewObj(GdiKind kind) {
    auto* o = new GdiObj;
    o->kind = kind;
    Objects().insert(o);
    return o;
}

// The slot and the set entry are cleared before the delete, since IsLiveObj would otherwise accept
// the freed address. A pattern brush owns its bitmap copy, which is a registered object too and so
// goes the same way. Reference counts are not looked at here; DeleteObject does that first.
void FreeObj(GdiObj* o) {
    if (RecentSlot(o) == o) RecentSlot(o) = nullptr;
    Objects().erase(o);
    if (o->patternBits) FreeObj(o->patternBits);
    o->magic = 0;
    delete o;
}

// Registered like an ordinary pen, so the liveness checks accept it; the stock flag is what keeps
// DeleteObject from freeing it.
GdiObj* StockPen(int style, COLORREF c) {
    GdiObj* o = NewObj(GdiKind::Pen);
    o->pen.lopnStyle = UINT(style);
    o->pen.lopnWidth = POINT{1, 0};
    o->pen.lopnColor = c;
    o->stock = true;
    return o;
}

GdiObj* StockBrush(UINT style, COLORREF c) {
    GdiObj* o = NewObj(GdiKind::Brush);
    o->brush.lbStyle = style;
    o->brush.lbColor = c;
    o->stock = true;
    return o;
}

GdiObj* StockFont(LONG height, LONG weight, BYTE pitch, const char* face) {
    GdiObj* o = NewObj(GdiKind::Font);
    o->font.lfHeight = height;
    o->font.lfWeight = weight;
    o->font.lfPitchAndFamily = pitch;
    std::strncpy(o->font.lfFaceName, face, sizeof o->font.lfFaceName - 1);
    o->stock = true;
    return o;
}

// Builds a new object on each call, so handles stay unique only because GetStockObject keeps the
// result. An index without a case gives null.
GdiObj* MakeStock(int index) {
    switch (index) {
    case WHITE_BRUSH: return StockBrush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return StockBrush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return StockBrush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return StockBrush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return StockBrush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return StockBrush(BS_NULL, 0);
    case DC_BRUSH: return StockBrush(BS_SOLID, RGB(255, 255, 255));
    case WHITE_PEN: return StockPen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return StockPen(PS_SOLID, RGB(0, 0, 0));
    case DC_PEN: return StockPen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return StockPen(PS_NULL, 0);
    case OEM_FIXED_FONT: return StockFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    case ANSI_FIXED_FONT: return StockFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    case SYSTEM_FIXED_FONT: return StockFont(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    case ANSI_VAR_FONT: return StockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case DEFAULT_GUI_FONT: return StockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    default: return nullptr;
    }
}

// Made on first use and then shared by every caller. Being stock, it may sit in several memory
// contexts at once, which SelectObject refuses for other bitmaps.
GdiObj* DefaultBitmap() {
    static GdiObj* bm = [] {
        GdiObj* o = NewObj(GdiKind::Bitmap);
        o->image = QImage(1, 1, QImage::Format_RGB32);
        o->image.fill(0xFF000000u);
        o->mono = true;
        o->stock = true;
        return o;
    }();
    return bm;
}

GdiObj* NewBitmap(int w, int h) {
    // The upper limit also keeps the row size computed in CreateBitmap within an int: 32767 * 32
    // bits is about a million.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
    GdiObj* o = NewObj(GdiKind::Bitmap);
    o->image = QImage(w, h, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image. The object is already registered by
    // then, so it has to leave through FreeObj.
    if (o->image.isNull()) {
        FreeObj(o);
        return nullptr;
    }
    o->image.fill(0xFF000000u);
    return o;
}

}  // namespace

// A slot hit answers without touching the set. Otherwise membership is tested before magic is
// read, because an address missing from the set may point at freed memory. Only a successful
// lookup fills the slot.
bool IsLiveObj(HGDIOBJ o) {
    if (!o) return false;
    GdiObj*& slot = RecentSlot(o);
    if (slot == o) return true;
    if (!Objects().count(o) || o->magic != 0x47444930) return false;
    slot = o;
    return true;
}

// The kind is read only once the handle is known to be live; null, dead and wrong-kind handles all
// give null.
GdiObj* LiveObj(HGDIOBJ o, GdiKind kind) { return IsLiveObj(o) && o->kind == kind ? o : nullptr; }

void RetainObj(HGDIOBJ o) {
    if (IsLiveObj(o)) ++o->refs;
}
void ReleaseObj(HGDIOBJ o) {
    // The count stops at zero, and reaching zero frees nothing: an object goes only through
    // DeleteObject.
    if (IsLiveObj(o) && o->refs > 0) --o->refs;
}

// Counts one more holder for each handle of a copied state, so an object used by a saved state
// cannot be deleted. Null or dead handles are passed over.
void RetainState(const DcState& s) {
    for (HGDIOBJ o : {s.pen, s.brush, s.font, s.bitmap}) RetainObj(o);
}
// Lowers the counts only: the handles stay in the state and a bitmap's selectedInto is left as it
// is.
void ReleaseState(DcState& s) {
    for (HGDIOBJ o : {s.pen, s.brush, s.font, s.bitmap}) ReleaseObj(o);
}

HGDIOBJ DefaultBitmapObj() { return DefaultBitmap(); }

GdiObj* ResolveBrush(HBRUSH br) {
    // A brush may name a system colour (its index + 1) in place of a brush object.
    auto v = reinterpret_cast<std::uintptr_t>(br);
    // Values 1 to 32 are colour numbers and must be caught before anything treats them as a
    // pointer. For example, 16 gives index 15, the button face, RGB(240, 240, 240). Indices
    // without a case get white.
    if (v > 0 && v <= 32) {
        static HBRUSH cache[32] = {};
        const std::uintptr_t index = v - 1;
        if (!cache[index]) {
            COLORREF c = RGB(255, 255, 255);
            switch (index) {
            case 1: c = RGB(192, 192, 192); break;  // scroll bar
            case 2:
            case 3: c = RGB(0, 120, 215); break;  // captions
            case 6:
            case 7: c = RGB(0, 0, 0); break;         // frame, menu text
            case 12: c = RGB(171, 171, 171); break;  // application workspace
            case 15: c = RGB(240, 240, 240); break;  // button face
            case 16: c = RGB(160, 160, 160); break;  // button shadow
            default: break;
            }
            // Kept as a stock brush, so a caller that deletes it does not leave a dangling pointer
            // in the cache.
            cache[index] = StockBrush(BS_SOLID, c);
        }
        return cache[index];
    }
    return LiveObj(br, GdiKind::Brush);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp;
    lp.lopnStyle = UINT(style);
    lp.lopnWidth = POINT{width, 0};
    lp.lopnColor = color;
    return CreatePenIndirect(lp);
}

HPEN CreatePenIndirect(const LOGPEN& lp) {
    // The style is unsigned here, so a negative one given to CreatePen has become a huge value and
    // is refused as well.
    if (lp.lopnStyle > PS_INSIDEFRAME) return nullptr;
    GdiObj* o = NewObj(GdiKind::Pen);
    o->pen = lp;
    if (o->pen.lopnWidth.x < 0) o->pen.lopnWidth.x = 0;
    return o;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb;
    lb.lbStyle = BS_SOLID;
    lb.lbColor = color;
    return CreateBrushIndirect(lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    LOGBRUSH lb;
    lb.lbStyle = BS_HATCHED;
    lb.lbColor = color;
    lb.lbHatch = std::uintptr_t(hatch);
    return CreateBrushIndirect(lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& lb) {
    // For a pattern brush lbHatch carries a bitmap handle, not a hatch number, so this case must
    // leave before the range check on hatches.
    if (lb.lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb.lbHatch));
    if (lb.lbStyle > BS_PATTERN) return nullptr;
    if (lb.lbStyle == BS_HATCHED && lb.lbHatch > std::uintptr_t(HS_DIAGCROSS)) return nullptr;
    GdiObj* o = NewObj(GdiKind::Brush);
    o->brush = lb;
    return o;
}

// A handle that is not a live bitmap is refused before anything is allocated. The copy's handle is
// kept only in patternBits, and FreeObj releases it along with the brush.
HBRUSH CreatePatternBrush(HBITMAP bm) {
    GdiObj* src = LiveObj(bm, GdiKind::Bitmap);
    if (!src) return nullptr;
    // The brush keeps its own copy, so the bitmap may be deleted afterwards.
    GdiObj* copy = NewObj(GdiKind::Bitmap);
    copy->image = src->image.copy();
    copy->mono = src->mono;
    GdiObj* o = NewObj(GdiKind::Brush);
    o->brush.lbStyle = BS_PATTERN;
    o->patternBits = copy;
    return o;
}

HFONT CreateFontIndirect(const LOGFONT& lf) {
    GdiObj* o = NewObj(GdiKind::Font);
    o->font = lf;
    // The caller's structure may fill the whole face array, so the last byte is forced to zero to
    // end the name.
    o->font.lfFaceName[sizeof o->font.lfFaceName - 1] = 0;
    return o;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with zero before narrowing: a flag of 256 would become 0 if it were cast straight
    // to a byte.
    lf.lfItalic = BYTE(italic != 0);
    lf.lfUnderline = BYTE(underline != 0);
    lf.lfStrikeOut = BYTE(strikeOut != 0);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face) std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(lf);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h) { return NewBitmap(w, h); }

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) return nullptr;
    GdiObj* o = NewBitmap(w, h);
    if (!o) return nullptr;
    // Marks the bitmap as 1-bit for GetObject; the pixels are held as 32-bit values whatever the
    // depth asked for. With null bits the image stays black from NewBitmap.
    o->mono = bitsPerPixel == 1;
    if (bits) {
        // Rows are padded to 16 bits, as bitmap bits are laid out.
        const auto* p = static_cast<const unsigned char*>(bits);
        // At 24 bits a width of 5 needs 120 bits: (120 + 15) / 16 = 8 words, a stride of 16 bytes.
        // At 1 bit a width of 10 takes one word, 2 bytes.
        const int stride = ((w * int(bitsPerPixel) + 15) / 16) * 2;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = p + std::size_t(y) * stride;
            auto* out = reinterpret_cast<std::uint32_t*>(o->image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if (bitsPerPixel == 1) {
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. A
                    // set bit becomes white.
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFFu : 0xFF000000u;
                } else {
                    // Bytes come in the order blue, green, red; the fourth byte of a 32-bit pixel
                    // is ignored and alpha is set to opaque.
                    const unsigned char* px = row + x * int(bitsPerPixel / 8);
                    out[x] = 0xFF000000u | (std::uint32_t(px[2]) << 16) | (std::uint32_t(px[1]) << 8) | px[0];
                }
            }
        }
    }
    return o;
}

HGDIOBJ GetStockObject(int index) {
    static GdiObj* stock[DC_PEN + 1] = {};
    if (index < 0 || index > DC_PEN) return nullptr;
    if (!stock[index]) {
        // Aliases share one object.
        if (index == DEVICE_DEFAULT_FONT) return GetStockObject(SYSTEM_FONT);
        stock[index] = MakeStock(index);
    }
    return stock[index];
}

// A stock object reports success but stays alive. One still selected, even just in a saved state,
// is refused and remains valid, so the caller has to select it out first.
BOOL DeleteObject(HGDIOBJ obj) {
    if (!IsLiveObj(obj)) return 0;
    if (obj->stock) return 1;
    if (obj->refs > 0 || obj->selectedInto) return 0;
    FreeObj(obj);
    return 1;
}

int GetObject(HGDIOBJ obj, int size, void* out) {
    if (!IsLiveObj(obj)) return 0;
    auto put = [&](const auto& v) -> int {
        // A null buffer asks for the size needed; a buffer that is too small gets nothing and the
        // answer is 0.
        if (!out) return int(sizeof v);
        if (size < int(sizeof v)) return 0;
        std::memcpy(out, &v, sizeof v);
        return int(sizeof v);
    };
    switch (obj->kind) {
    case GdiKind::Pen: return put(obj->pen);
    case GdiKind::Brush: return put(obj->brush);
    case GdiKind::Font: return put(obj->font);
    case GdiKind::Bitmap: {
        BITMAP bm;
        bm.bmWidth = obj->image.width();
        bm.bmHeight = obj->image.height();
        bm.bmBitsPixel = obj->mono ? 1 : 32;
        // A 1-bit row is reported padded to 16 bits, so a width of 20 gives 4 bytes; otherwise it
        // is four bytes a pixel, 80 for the same width.
        bm.bmWidthBytes = obj->mono ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
        return put(bm);
    }
    }
    return 0;
}

// Returns the handle that was selected before, so the caller can put it back later, or null when
// the selection is refused, in which case nothing has changed.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    if (!IsLiveDc(dc) || !IsLiveObj(obj)) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (obj->kind) {
    case GdiKind::Pen: slot = &dc->s.pen; break;
    case GdiKind::Brush: slot = &dc->s.brush; break;
    case GdiKind::Font: slot = &dc->s.font; break;
    case GdiKind::Bitmap:
        // Only memory contexts hold bitmaps, and a bitmap sits in one context at a time.
        if (dc->kind != DcObj::Memory) return nullptr;
        if (obj->selectedInto && obj->selectedInto != dc && !obj->stock) return nullptr;
        slot = &dc->s.bitmap;
        break;
    }
    HGDIOBJ prev = *slot;
    // Selecting the current object again must leave its count alone, as it fills only one slot.
    if (prev == obj) return prev;
    RetainObj(obj);
    ReleaseObj(prev);
    *slot = obj;
    if (obj->kind == GdiKind::Bitmap) {
        // The outgoing bitmap is unbound only if it was bound to this context; after that it can
        // go into another one. Stock bitmaps are never bound.
        if (IsLiveObj(prev) && prev->selectedInto == dc) prev->selectedInto = nullptr;
        if (!obj->stock) obj->selectedInto = dc;
    }
    return prev;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
    if (!IsLiveDc(dc)) return nullptr;
    switch (kind) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    default: return nullptr;
    }
}

// The pointer leads into the bitmap object itself, so it must not be used after the bitmap is
// deleted.
const QImage* GetBitmapImage(HBITMAP bm) {
    GdiObj* o = LiveObj(bm, GdiKind::Bitmap);
    return o ? &o->image : nullptr;
}

}  // namespace plat
