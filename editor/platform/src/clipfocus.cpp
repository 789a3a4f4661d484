// Two small services of the core's commands: activating a sibling window by the start of its
// title, and an off-screen canvas whose picture goes to the clipboard.
#include <cstring>
#include <string>
#include <vector>

#include "edio.h"
#include "plat/clipboard.h"

using namespace plat;

// Lets the core switch to a sibling window and put a picture on the clipboard. The picture takes
// three steps: io_create_clip_canvas makes a bitmap canvas filled with colour 0, the caller draws
// on it, and io_set_clipboard_bitmap copies the pixels out. The copy leaves the canvas alone, so
// the caller still has to free it with io_delete_dc.
int io_transfer_focus(Canvas* canvas, const char* title) {
    HWND self = canvas ? canvas->window : nullptr;
    if (!self || !title) return 0;
    const std::size_t n = std::strlen(title);
    std::vector<HWND> matches;
    HWND exact = nullptr;
    int exact_count = 0;
    for (HWND w = GetWindow(self, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char text[512] = "";
        GetWindowText(w, text, sizeof text);
        if (std::strncmp(text, title, n) != 0) continue;
        matches.push_back(w);
        if (std::strlen(text) == n && exact_count++ == 0) exact = w;
    }
    HWND chosen = exact_count == 1 ? exact : matches.size() == 1 ? matches.front() : nullptr;
    // A single exact title beats longer ones: "Lib" picks "Lib" even beside "Library". Otherwise 0
    // means no match and 2 or more an ambiguous one, so 1 always means activated.
    if (!chosen) return int(matches.size());
    SetActiveWindow(chosen);
    BringWindowToTop(chosen);
    return 1;
}

Canvas* io_create_clip_canvas(Canvas* like, int w, int h, int left, int bottom, int right, int top) {
    Canvas* c = io_create_bitmap_canvas(like, std::int16_t(w), std::int16_t(h));
    if (!c) return nullptr;
    io_set_colour(c, 0);
    io_fill_rect(c, 0, 0, c->width, c->height);
    io_set_extents(c, left, bottom, right, top);
    return c;
}

int io_set_clipboard_bitmap(Canvas* owner, Canvas* canvas) {
    if (!canvas || !canvas->bitmap) return 0;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = canvas->width;
    info.bmiHeader.biHeight = canvas->height;
    info.bmiHeader.biBitCount = 24;
    // Rows of a DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // 16.
    const std::size_t row = (std::size_t(canvas->width) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + row * std::size_t(canvas->height));
    if (GetDIBits(canvas->dc, canvas->bitmap, 0, UINT(canvas->height), dib.data() + sizeof(BITMAPINFOHEADER), &info,
                  DIB_RGB_COLORS) != canvas->height)
        return 0;
    info.bmiHeader.biSizeImage = DWORD(row * std::size_t(canvas->height));
    std::memcpy(dib.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    if (!OpenClipboard(owner ? owner->window : nullptr)) return 0;
    EmptyClipboard();
    const BOOL ok = SetClipboardData(CF_DIB, dib.data(), dib.size());
    CloseClipboard();
    return ok ? 1 : 0;
}

void io_delete_dc(Canvas* canvas) { io_free_bitmap_canvas(canvas); }
