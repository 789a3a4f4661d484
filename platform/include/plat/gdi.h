#pragma once
// Device contexts over retained images. Every window painted by the suite owns an image;
// a DC draws into it (or into a memory bitmap) with antialiasing off, and raster operations
// are exact, so drawing twice in XOR mode restores every pixel. Map modes, origins and
// extents behave as GDI defines them.
#include <string>
#include "plat/types.h"

class QImage;

namespace plat {

// Pen styles.
enum : int {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6
};
// Brush styles and hatches.
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
// Stock objects.
enum : int {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19
};
// Binary raster operations of lines and fills (SetROP2).
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16
};
// Ternary raster operations of BitBlt, PatBlt and StretchBlt.
enum : DWORD {
    SRCCOPY = 0x00CC0020u,
    SRCPAINT = 0x00EE0086u,
    SRCAND = 0x008800C6u,
    SRCINVERT = 0x00660046u,
    SRCERASE = 0x00440328u,
    NOTSRCCOPY = 0x00330008u,
    NOTSRCERASE = 0x001100A6u,
    MERGECOPY = 0x00C000CAu,
    MERGEPAINT = 0x00BB0226u,
    PATCOPY = 0x00F00021u,
    PATPAINT = 0x00FB0A09u,
    PATINVERT = 0x005A0049u,
    DSTINVERT = 0x00550009u,
    BLACKNESS = 0x00000042u,
    WHITENESS = 0x00FF0062u
};
// Map modes.
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8
};
// Background modes, text alignment, DrawText flags.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : UINT {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24
};
enum : UINT {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 1,
    DT_RIGHT = 2,
    DT_VCENTER = 4,
    DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000
};
// GetDeviceCaps indices.
enum : int {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    ASPECTX = 40,
    ASPECTY = 42,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113
};
// Font weights and charsets used by the suite.
enum : LONG {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_LIGHT = 300,
    FW_NORMAL = 400,
    FW_MEDIUM = 500,
    FW_SEMIBOLD = 600,
    FW_BOLD = 700,
    FW_HEAVY = 900
};
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, OEM_CHARSET = 255 };
enum : BYTE {
    DEFAULT_PITCH = 0,
    FIXED_PITCH = 1,
    VARIABLE_PITCH = 2,
    FF_DONTCARE = 0,
    FF_ROMAN = 16,
    FF_SWISS = 32,
    FF_MODERN = 48
};
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    std::uintptr_t lbHatch = 0;
};
struct LOGFONT {
    LONG lfHeight = 0;  // < 0: character height; > 0: cell height, in logical units
    LONG lfWidth = 0;
    LONG lfEscapement = 0;  // tenths of a degree, counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
struct TEXTMETRIC {
    LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
    LONG tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
    LONG tmDigitizedAspectX = 96, tmDigitizedAspectY = 96;
    BYTE tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = 0;
    RECT rcPaint;
};
struct BITMAP {
    LONG bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
    WORD bmPlanes = 1, bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// Objects.
[[nodiscard]] PLAT_API HPEN CreatePen(int style, int width, COLORREF color);
[[nodiscard]] PLAT_API HPEN CreatePenIndirect(const LOGPEN& lp);
[[nodiscard]] PLAT_API HBRUSH CreateSolidBrush(COLORREF color);
[[nodiscard]] PLAT_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
[[nodiscard]] PLAT_API HBRUSH CreateBrushIndirect(const LOGBRUSH& lb);
[[nodiscard]] PLAT_API HBRUSH CreatePatternBrush(HBITMAP bm);
[[nodiscard]] PLAT_API HFONT CreateFontIndirect(const LOGFONT& lf);
[[nodiscard]] PLAT_API HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                                        DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                                        DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                                        const char* face);
[[nodiscard]] PLAT_API HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h);
[[nodiscard]] PLAT_API HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits);
PLAT_API HGDIOBJ GetStockObject(int index);
PLAT_API BOOL DeleteObject(HGDIOBJ obj);                   // refused while selected; stock objects ignore it
PLAT_API int GetObject(HGDIOBJ obj, int size, void* out);  // LOGPEN, LOGBRUSH, LOGFONT or BITMAP
PLAT_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);        // returns the previous object of that kind
PLAT_API HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
enum : UINT { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_FONT = 6, OBJ_BITMAP = 7 };

// Contexts.
PLAT_API HDC BeginPaint(HWND w, PAINTSTRUCT* ps);
PLAT_API BOOL EndPaint(HWND w, const PAINTSTRUCT* ps);
[[nodiscard]] PLAT_API HDC GetDC(HWND w);  // draws outside paint: into the image, repaint scheduled
PLAT_API int ReleaseDC(HWND w, HDC dc);
[[nodiscard]] PLAT_API HDC CreateCompatibleDC(HDC dc);  // a memory context with a 1 x 1 bitmap
PLAT_API BOOL DeleteDC(HDC dc);
PLAT_API int SaveDC(HDC dc);
PLAT_API BOOL RestoreDC(HDC dc, int saved);  // negative: relative to the newest
PLAT_API HWND WindowFromDC(HDC dc);
PLAT_API int GetDeviceCaps(HDC dc, int index);

// Attributes.
PLAT_API int SetROP2(HDC dc, int rop);
PLAT_API int GetROP2(HDC dc);
PLAT_API COLORREF SetTextColor(HDC dc, COLORREF c);
PLAT_API COLORREF GetTextColor(HDC dc);
PLAT_API COLORREF SetBkColor(HDC dc, COLORREF c);
PLAT_API COLORREF GetBkColor(HDC dc);
PLAT_API int SetBkMode(HDC dc, int mode);
PLAT_API int GetBkMode(HDC dc);
PLAT_API UINT SetTextAlign(HDC dc, UINT align);
PLAT_API UINT GetTextAlign(HDC dc);

// Coordinates.
PLAT_API int SetMapMode(HDC dc, int mode);
PLAT_API int GetMapMode(HDC dc);
PLAT_API BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
PLAT_API BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
PLAT_API BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
PLAT_API BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
PLAT_API BOOL GetWindowOrgEx(HDC dc, POINT* p);
PLAT_API BOOL GetWindowExtEx(HDC dc, SIZE* s);
PLAT_API BOOL GetViewportOrgEx(HDC dc, POINT* p);
PLAT_API BOOL GetViewportExtEx(HDC dc, SIZE* s);
PLAT_API BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
PLAT_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
PLAT_API BOOL LPtoDP(HDC dc, POINT* pts, int count);
PLAT_API BOOL DPtoLP(HDC dc, POINT* pts, int count);

// Clipping (device rectangles after conversion).
PLAT_API int IntersectClipRect(HDC dc, int l, int t, int r, int b);
PLAT_API int ExcludeClipRect(HDC dc, int l, int t, int r, int b);
PLAT_API int SelectClipRect(HDC dc, const RECT* r);  // null: no clipping
PLAT_API int GetClipBox(HDC dc, RECT* r);

// Drawing, in logical coordinates with the selected pen and brush and the ROP2 mode.
PLAT_API BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
PLAT_API BOOL LineTo(HDC dc, int x, int y);  // the end point is not drawn, as in GDI
PLAT_API BOOL GetCurrentPositionEx(HDC dc, POINT* p);
PLAT_API BOOL Polyline(HDC dc, const POINT* pts, int count);
PLAT_API BOOL Polygon(HDC dc, const POINT* pts, int count);
PLAT_API BOOL PolyPolyline(HDC dc, const POINT* pts, const DWORD* counts, DWORD polylines);
PLAT_API BOOL Rectangle(HDC dc, int l, int t, int r, int b);  // right and bottom excluded
PLAT_API BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h);
PLAT_API BOOL Ellipse(HDC dc, int l, int t, int r, int b);
PLAT_API BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);  // counter-clockwise
PLAT_API BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
PLAT_API BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
PLAT_API int FillRect(HDC dc, const RECT* r, HBRUSH br);
PLAT_API int FrameRect(HDC dc, const RECT* r, HBRUSH br);
PLAT_API BOOL InvertRect(HDC dc, const RECT* r);
PLAT_API BOOL DrawFocusRect(HDC dc, const RECT* r);
// A one-pixel frame: top and left in the first colour, bottom and right in the second.
PLAT_API void Draw3dRect(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight);
PLAT_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
PLAT_API COLORREF GetPixel(HDC dc, int x, int y);
// The colour the context shows nearest to c: every context here holds true colour, so c itself.
PLAT_API COLORREF GetNearestColor(HDC dc, COLORREF c);
PLAT_API BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
PLAT_API BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
PLAT_API BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);

// Text.
PLAT_API BOOL TextOut(HDC dc, int x, int y, const char* text, int len);
PLAT_API int DrawText(HDC dc, const char* text, int len, RECT* r, UINT format);
PLAT_API BOOL GetTextExtentPoint32(HDC dc, const char* text, int len, SIZE* out);
PLAT_API BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out);
PLAT_API int GetTextFace(HDC dc, int size, char* out);

// The installed fonts. Without a face name in `lf`, the callback hears of each family once
// (the faces the suite's files name, such as "Arial", stand for the installed fonts they map
// to); with a face, of each of its styles, and of a bitmap face's styles once for each of its
// sizes (lfHeight the size in points). A scalable face is told as TRUETYPE_FONTTYPE with the
// largest usual size. The callback's 0 stops; the answer is its last.
struct ENUMLOGFONTEX {
    LOGFONT elfLogFont;
    char elfFullName[64] = {};
    char elfStyle[32] = {};
    char elfScript[32] = {};
};
struct NEWTEXTMETRICEX {
    TEXTMETRIC ntmTm;
};
enum : DWORD { RASTER_FONTTYPE = 1, DEVICE_FONTTYPE = 2, TRUETYPE_FONTTYPE = 4 };
using FONTENUMPROC = int (*)(const ENUMLOGFONTEX* font, const NEWTEXTMETRICEX* metrics, DWORD type, LPARAM data);
PLAT_API int EnumFontFamiliesEx(HDC dc, const LOGFONT* lf, FONTENUMPROC proc, LPARAM data, DWORD flags);

// Device-independent bitmaps: a 40-byte header, a colour table of RGBQUADs for 8 bits per
// pixel, then the rows bottom-up, each a multiple of 4 bytes.
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0, biHeight = 0;
    WORD biPlanes = 1, biBitCount = 0;
    DWORD biCompression = 0, biSizeImage = 0;
    LONG biXPelsPerMeter = 0, biYPelsPerMeter = 0;
    DWORD biClrUsed = 0, biClrImportant = 0;
};
struct RGBQUAD {
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
enum : UINT { DIB_RGB_COLORS = 0 };
// The rows [start, start + lines) of a bitmap (counted from the bottom) in the header's form:
// 8 bits per pixel with a colour table (exact while the picture has at most 256 colours, else
// the nearest of 3-3-2 levels), or 24 and 32. The answer is the number of rows copied; null
// bits only fill in the header (and the table).
PLAT_API int GetDIBits(HDC dc, HBITMAP bm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// The bytes of a packed DIB (header, table, rows) as a picture; null when they are not one.
PLAT_API QImage ImageFromPackedDib(const void* data, size_t size);

// The retained image behind a window (tests read pixels and save pictures from it).
PLAT_API const QImage* GetWindowImage(HWND w);
PLAT_API BOOL SaveWindowImage(HWND w, const char* pngPath);
// The image of a memory bitmap.
PLAT_API const QImage* GetBitmapImage(HBITMAP bm);

}  // namespace plat
