// Copy to the clipboard: the whole graph window (plot, legend, tag boxes and the read-out boxes
// of a polar chart) composed into one picture and handed over as an 8-bit device-independent
// bitmap, under the three clipboard settings and their dialog.
#include <cstring>
#include <memory>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwwindows.h"
#include "plat/clipboard.h"
#include "plat/msgbox.h"

namespace gw {

namespace {

// The dialog's control ids. kSize and kFullScreen are the ends of one radio group, and kSaveClose
// is a second way to accept that also writes the settings.
constexpr int kSize = 1350, kFullScreen = 1351, kAsShown = 1377, kWhite = 1760, kTimePath = 1355, kSaveClose = 1761;

// A memory picture of one part of the window, filled with the graph's background.
struct Part {
    // Owns its device context and bitmap, which the destructor frees, so a part that goes out of
    // scope early or was half made needs no clean-up by the caller.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int w = 0, h = 0;
    bool Make(HDC like, int width, int height, COLORREF background) {
        w = width, h = height;
        dc = CreateCompatibleDC(like);
        // Made compatible with the window's context, because a new memory context holds a
        // monochrome bitmap and would give a monochrome picture. The size is at least 1 by 1, as a
        // closed or empty window measures zero.
        bitmap = dc ? CreateCompatibleBitmap(like, std::max(1, w), std::max(1, h)) : nullptr;
        if (!bitmap) return false;
        old = SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(background);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, b);
        DeleteObject(b);
        return true;
    }
    ~Part() {
        // The bitmap is taken out of the context first, since GDI does not delete one that is
        // still selected.
        if (dc && old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
};

// A null or destroyed window yields an empty rectangle, so it adds no width or height to the
// picture.
RECT ClientOf(HWND w) {
    RECT rc{};
    if (w && IsWindow(w)) GetClientRect(w, &rc);
    return rc;
}

// Redraws the title block (the path alone, or with date and time again) and re-applies the
// attributes.
void RedrawTitles(GraphReport* r, GraphDrawing* d) {
    DeleteSegment(d, r->titleSegment, 0);
    DeleteSegment(d, r->subTitleSegment, 0);
    // The ids are cleared before drawing, so neither still names a deleted segment.
    // CopyGraphToClipboard follows up with UpdateGraphicWindowAttributes, which styles the new
    // text.
    r->titleSegment = r->subTitleSegment = kNoSegment;
    HDC dc = GetDC(r->graphicChild);
    RECT plot{r->plotRect[0], r->plotRect[1], r->plotRect[2], r->plotRect[3]};
    DrawTitleText(d, r, 0, plot, dc);
    ReleaseDC(r->graphicChild, dc);
}

void Fail(HWND w) {
    MessageBeep(0);
    ErrorBox("Insufficient Memory for Copy to Clipboard.");
    (void)w;
}

}  // namespace

// The packed 8-bit DIB of a bitmap on the clipboard.
int PutBitmapOnClipboard(HWND w, HBITMAP bm) {
    BITMAP info;
    if (!GetObject(bm, sizeof info, &info)) return 0;
    const int width = info.bmWidth, height = info.bmHeight;
    // DIB rows are padded to a multiple of four bytes, so a width of 101 takes 104.
    const size_t row = (size_t(width) + 3) / 4 * 4;
    std::vector<unsigned char> block;
    try {
        // The 1064 bytes in front of the pixels are a 40-byte header and 256 palette entries of 4
        // bytes.
        block.assign(row * size_t(height) + 1064, 0);
    } catch (const std::bad_alloc&) {
        MessageBeep(0);
        ErrorBox("Insufficient Memory for Copy to Clipboard");
        return 0;
    }
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = width;
    // A positive height stores the rows from the bottom up.
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biBitCount = 8;
    HDC dc = GetDC(w);
    // This call converts the pixels and also fills in the colour table, so header and palette are
    // copied into the block afterwards.
    const int rows = GetDIBits(dc, bm, 0, UINT(height), block.data() + 1064, &bi, DIB_RGB_COLORS);
    ReleaseDC(w, dc);
    if (rows != height) return 0;
    std::memcpy(block.data(), &bi.bmiHeader, 40);
    std::memcpy(block.data() + 40, bi.bmiColors, 1024);
    // The clipboard is opened after the block is complete, so a failure before this point leaves
    // its former contents in place.
    if (!OpenClipboard(w)) {
        MessageBeep(0);
        ErrorBox("Unable to open the Clipboard");
        return 0;
    }
    EmptyClipboard();
    const BOOL put = SetClipboardData(CF_DIB, block.data(), block.size());
    CloseClipboard();
    return put ? 1 : 0;
}

// Changes the live graph as the settings ask, composes its windows into one picture, then puts the
// graph back. Later steps are skipped once one has failed, but the restoring at the end still
// runs. Returns 1 when the picture was handed over.
int CopyGraphToClipboard(HWND frame, int withFloatingCursor) {
    Library& g = Lib();
    // Raised while the copy is composed; both ways out lower it again.
    g.clipboardCopy = 1;
    const bool wasMaximised = IsZoomed(frame) != 0;
    HWND child = static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPHIC_CHILD));
    HWND legend = static_cast<HWND>(GetProp(frame, KTI_PROP_GRAPH_TEXT_CHILD));
    GraphReport* r = ReportOfFrame(frame);
    GraphDrawing* d = DrawingOfChild(child);
    if (!ValidPointer(r) || !ValidPointer(d) || !legend) {
        g.clipboardCopy = 0;
        return 0;
    }
    const bool titlesOnly = !g.clipTimePath, white = !g.clipColour, fullScreen = !g.clipSize;
    // Read before the switch to white, as it is what the restore at the end puts back.
    const COLORREF background = COLORREF(GetDrawingAttribute(d, kFill));
    if (titlesOnly) RedrawTitles(r, d);
    if (white) {
        SetDrawingAttribute(d, kFill, 0xFFFFFF);
        // The record has to change as well: UpdateGraphicWindowAttributes sets the drawing's fill
        // from it and would bring the old background back.
        StoreObjectAttribute(r, 6, kNoSegment, kColour, 0xFFFFFF);
    }
    if (titlesOnly || white) UpdateGraphicWindowAttributes(r, frame, 1);
    // Done before the client areas are measured, so the picture takes the enlarged size.
    if (fullScreen && !wasMaximised) ShowWindow(frame, SW_MAXIMIZE);

    const RECT A = ClientOf(child), B = ClientOf(legend);
    const COLORREF fill = COLORREF(GetDrawingAttribute(d, kFill));
    HDC like = GetDC(child);
    int result = 1;
    {
        // The inner scope frees the memory pictures before the window's context they were modelled
        // on is released.
        Part picture, legendPart;
        const bool made =
            picture.Make(like, A.right + B.right, A.bottom, fill) && legendPart.Make(like, B.right, B.bottom, fill);
        if (!made) {
            Fail(child);
            result = 0;
        } else {
            SetROP2(picture.dc, R2_COPYPEN);
            SetBkMode(picture.dc, TRANSPARENT);
            SetFullExtents(child, picture.dc, A);
            PaintDrawing(picture.dc, d, 0, r);
            ReleaseFullExtents(picture.dc);
            SetROP2(legendPart.dc, R2_COPYPEN);
            SetBkMode(legendPart.dc, TRANSPARENT);
            PaintLegendTo(legendPart.dc, legend);
            FrameRect(legendPart.dc, &B, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            BitBlt(picture.dc, A.right, A.top, B.right, B.bottom, legendPart.dc, 0, 0, SRCCOPY);
            // Counts the boxes drawn, not the tags, so a tag without a window leaves no gap.
            int n = 0;
            for (TagNode* node = r->tagHead; node && result; node = node->next) {
                const TagRecord* t = node->tag;
                if (!t || !t->window || !IsWindow(t->window)) continue;
                const RECT tc = ClientOf(t->window);
                Part box;
                if (!box.Make(like, tc.right, tc.bottom, fill)) {
                    Fail(child);
                    result = 0;
                    break;
                }
                DrawTagBoxTo(box.dc, t->window, r, t->segment == r->pickedSegment);
                // Polar boxes stack downwards at the right edge of the plot: 50 high, they start
                // at y = 110 and 160. On other graphs they line up from the bottom left: 80 wide,
                // at x = 5 and 85.
                const int x = IsPolar(r) ? A.right - tc.right - 5 : A.left + 5 + n * tc.right;
                const int y = IsPolar(r) ? A.top + 60 + (n + 1) * tc.bottom : A.bottom - tc.bottom;
                BitBlt(picture.dc, x, y, tc.right, tc.bottom, box.dc, 0, 0, SRCCOPY);
                ++n;
            }
            HWND fw = static_cast<HWND>(GetProp(child, KTI_PROP_FLOAT_CURSOR_WIN));
            if (result && fw && IsWindow(fw) && withFloatingCursor && IsPolar(r)) {
                const RECT fc = ClientOf(fw);
                Part box;
                if (!box.Make(like, fc.right, fc.bottom, fill)) {
                    Fail(child);
                    result = 0;
                } else {
                    DrawFloatingReadout(box.dc, fw, r, -9999, -9999, 1);
                    // The floating read-out goes to the bottom left corner of the plot; the
                    // frequency box below takes the bottom right.
                    BitBlt(picture.dc, A.left, A.bottom - fc.bottom, fc.right, fc.bottom, box.dc, 0, 0, SRCCOPY);
                }
            }
            HWND qw = static_cast<HWND>(GetProp(child, KTI_PROP_FREQ_WIN));
            if (result && qw && IsWindow(qw) && IsPolar(r) && (r->markerMode == 1 || r->markerMode == 2)) {
                const RECT qc = ClientOf(qw);
                Part box;
                if (!box.Make(like, qc.right, qc.bottom, fill)) {
                    Fail(child);
                    result = 0;
                } else {
                    DrawFrequencyTextTo(box.dc, qw, r);
                    BitBlt(picture.dc, A.right - qc.right, A.bottom - qc.bottom, qc.right, qc.bottom, box.dc, 0, 0,
                           SRCCOPY);
                }
            }
            if (result) result = PutBitmapOnClipboard(child, picture.bitmap);
        }
    }
    ReleaseDC(child, like);
    g.clipboardCopy = 0;
    // The window as it was.
    if (titlesOnly) RedrawTitles(r, d);
    if (white) {
        SetDrawingAttribute(d, kFill, background);
        StoreObjectAttribute(r, 6, kNoSegment, kColour, background);
    }
    if (titlesOnly || white) UpdateGraphicWindowAttributes(r, frame, 1);
    if (fullScreen && !wasMaximised) ShowWindow(frame, SW_RESTORE);
    return result;
}

std::intptr_t ClipboardSettingsDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
    Library& g = Lib();
    switch (m) {
    case WM_INITDIALOG: {
        IniDialogPos(dlg, 83, 1);
        // Preset to 1 before the read. The controls show the stored settings, not the values held
        // in the library's state.
        int size = 1, colour = 1, timePath = 1;
        ReadIniClipboardSettings(&size, &colour, &timePath);
        CheckRadioButton(dlg, kSize, kFullScreen, size ? kSize : kFullScreen);
        CheckDlgButton(dlg, kAsShown, colour ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kWhite, colour ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(dlg, kTimePath, timePath ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case kSaveClose:
            // Accepting puts the choices into the shared state, where the next copy reads them.
            // The white box is not read, since it is the opposite of the as-shown one.
            g.clipSize = IsDlgButtonChecked(dlg, kSize) == BST_CHECKED;
            g.clipColour = IsDlgButtonChecked(dlg, kAsShown) == BST_CHECKED;
            g.clipTimePath = IsDlgButtonChecked(dlg, kTimePath) == BST_CHECKED;
            if (LOWORD(wp) == kSaveClose) WriteIniClipboardSettings(g.clipSize, g.clipColour, g.clipTimePath);
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        default: return FALSE;
        }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this parameter itself, so they are masked off before
        // comparing.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: IniDialogPos(dlg, 83, 0); return FALSE;
    default: return FALSE;
    }
}

}  // namespace gw

using namespace gw;

// Returns 1 when the choices were accepted and 0 when the dialog was cancelled or closed, the
// values passed to EndDialog.
BRV_C_API int GraphicsClipboardSettings(HWND owner) {
    return Guard(0, [&]() -> int {
        ShowGraphStatus("Clipboard settings.");
        return int(DialogBoxParam(nullptr, "CLIPBRD_SETTINGS", owner, ClipboardSettingsDlgProc, 0));
    });
}
