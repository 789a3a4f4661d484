// Library start-up: the state every graph window shares, the clipboard settings, the default
// text height by screen width, and the window classes of the graph's small windows. The
// classes' procedures belong to later modules, which bind them (ProcBinding); until a module
// binds its procedure, the class leaves every message to the default procedure.
#include <cstdio>

#include "gwbase.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwwindows.h"

namespace gw {

namespace {

template <ProcSlot slot>
LRESULT LateProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (WNDPROC p = Lib().procs[slot]) return p(w, m, wp, lp);
    return DefWindowProc(w, m, wp, lp);
}

// The floating-cursor and frequency windows: the library draws into them as the cursor and the
// marker move; a repaint shows the last read-out and the last frequency again.
LRESULT FreqWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
    HWND child = GetParent(w);
    GraphReport* r = ReportOfWindow(child);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    const bool floating = child && GetProp(child, KTI_PROP_FLOAT_CURSOR_WIN) == w;
    if (floating && ValidPointer(r)) DrawFloatingReadout(dc, w, r, -9999, -9999, 1);
    EndPaint(w, &ps);
    if (!floating && ValidPointer(r)) ShowFrequencyText(r, w, nullptr);
    return 0;
}
const ProcBinding bindFreq(kProcFreqWindow, FreqWindowProc);

struct ScreenClass {
    int width, textHeight, fontLimit, dropDownRows, resolution;
};
const ScreenClass kScreens[] = {{640, 160, 18, 18, 1}, {800, 130, 18, 18, 2}, {1024, 110, 16, 16, 3}};

}  // namespace

HICON GraphIcon() {
    if (!Lib().icon) Lib().icon = LoadIcon(nullptr, "GRAPHICON");
    return Lib().icon;
}

}  // namespace gw

using namespace gw;

BRV_C_API void InitializeWinGraphics(void) {
    Guard([&] {
        Library& g = Lib();
        g.symbolHalf = 32;
        g.hostMenu = nullptr;
        g.hostAccel = nullptr;
        g.gridLabels = 1;
        g.floatCursor = 1;
        g.objectIds = 0;
        g.segmentOpen = false;
        ReadIniClipboardSettings(&g.clipSize, &g.clipColour, &g.clipTimePath);
        g.clipboardCopy = 0;

        RECT desk;
        GetWindowRect(GetDesktopWindow(), &desk);
        ScreenClass sc{0, 100, 16, 16, 0};
        for (const ScreenClass& s : kScreens)
            if (desk.right == s.width) sc = s;
        g.defaultTextHeight = sc.textHeight;
        g.fontSizeLimit = sc.fontLimit;
        g.dropDownRows = sc.dropDownRows;
        UI() = Interaction{};
        SetScreenResolution(sc.resolution);

        const HINSTANCE self = GetModuleHandle(nullptr);
        // The slider's system colour brush (the menu colour) is the light grey stock brush here.
        HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        const struct {
            const char* name;
            WNDPROC proc;
            UINT style;
            int extra;
            HBRUSH brush;
            bool icon;
        } classes[] = {
            {"LabelWindowChild", LateProc<kProcLabelWindow>, 0x88b, 0, nullptr, false},
            {"TagsWindowChild", LateProc<kProcTagWindow>, 0x88b, 0, nullptr, false},
            {"PropertyDlg", LateProc<kProcPropertyDlg>, 3, 0, grey, true},
            {"SliderWindow", LateProc<kProcSlider>, 3, 24, grey, false},  // a pointer at 8
            {"FloatingCursorWindow", LateProc<kProcFreqWindow>, 3, 0, nullptr, false},
            {"FreqWindow", LateProc<kProcFreqWindow>, 3, 0, nullptr, false},
        };
        for (const auto& c : classes) {
            WNDCLASS wc;
            // A class left by an earlier load of this library names code that is gone: it is made anew.
            if (GetClassInfo(self, c.name, &wc)) {
                if (wc.lpfnWndProc == c.proc) continue;
                UnregisterClass(c.name, self);
            }
            wc = WNDCLASS{};
            wc.style = c.style;
            wc.lpfnWndProc = c.proc;
            wc.cbWndExtra = c.extra;
            wc.hInstance = self;
            if (c.icon) wc.hIcon = GraphIcon();
            wc.hbrBackground = c.brush;
            wc.lpszClassName = c.name;
            if (!RegisterClass(wc)) {
                char msg[128];
                std::snprintf(msg, sizeof msg, "%s : failed to Register.", c.name);
                ErrorBox(msg);
            }
        }
    });
}
