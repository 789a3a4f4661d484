#pragma once
// A window class that records what its procedure sees, for the tests of the Qt backend.
#include <gtest/gtest.h>
#include <QDir>
#include <QString>
#include <functional>
#include <string>
#include <vector>
#include "gdi/qt_backend.h"
#include "plat/gdi.h"
#include "plat/window.h"

namespace qt_test {

using namespace plat;

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> v;
    return v;
}
// Called before the default handling; answers true when it handled the message.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM)>& Hook() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM)> h;
    return h;
}

inline LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_PAINT && m != WM_ERASEBKGND && m != WM_NCHITTEST && m != WM_SETCURSOR && m != WM_MOUSEMOVE)
        Log().push_back(Seen{w, m, wp, lp});
    if (Hook() && Hook()(w, m, wp, lp)) return 0;
    if (m == WM_CLOSE) return 0;
    return DefWindowProc(w, m, wp, lp);
}

inline const char* kRecClass = "QtTestRecording";

// Starts the GUI and registers the recording class once.
inline void StartGui() {
    ASSERT_TRUE(InitGuiDefault());
    WNDCLASS wc;
    if (GetClassInfo(nullptr, kRecClass, &wc)) return;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kRecClass;
    RegisterClass(wc);
}

inline std::vector<Seen> Take(UINT msg) {
    std::vector<Seen> out;
    for (const Seen& s : Log())
        if (s.msg == msg) out.push_back(s);
    return out;
}

inline WinWidget* Widget(HWND w) { return static_cast<WinWidget*>(w->backend); }

inline QString OutputFile(const char* name) {
    const QString dir = QStringLiteral(BRV_BINARY_DIR "/test-output/platform_gdi");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace qt_test
