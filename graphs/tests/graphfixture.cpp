/*
 * Runs each graph test in its own temporary home and collects what the library reports back.
 * Set-up prepares the settings, opens the main frame, starts the library, then registers callbacks
 * and a fixed clock; tear-down undoes this. Tests build a report, add traces, open it, send it
 * messages, and read its fields or its composed picture. The callbacks are plain functions with no
 * fixture argument, so they reach the running test through file-level globals. When the library
 * frees traces, they first count the polylines that still use the points.
 */
#include "graphfixture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plat/registry.h"

namespace gt {

std::vector<std::string>* g_status = nullptr;
int g_borrowedAtFree = 0;

// Releases the arrays before the record, because their addresses are read from it. The caller's
// pointer is left as it was, so whoever keeps one must clear it.
void FreeTrace(TraceVector* t) {
    if (!t) return;
    for (void* p :
         {static_cast<void*>(t->screenPoints), static_cast<void*>(t->xValues), static_cast<void*>(t->xValues2),
          static_cast<void*>(t->yValues), static_cast<void*>(t->yValues2), static_cast<void*>(t->circleRadii),
          static_cast<void*>(t->tickSides), static_cast<void*>(t->arcStarts), static_cast<void*>(t->arcEnds),
          static_cast<void*>(t->limitLines)})
        FreeMem(p);
    FreeMem(t);
}

namespace {

// Text beyond 511 characters is cut off. Without a list set, the text is dropped and the call
// still answers 1.
int RecordStatus(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (g_status) g_status->push_back(text);
    return 1;
}

// Polylines of the report's drawing that still point into a trace's points.
int Borrowing(GraphReport* r, const TraceVector* t) {
    int n = 0;
    if (GraphDrawing* d = gw::DrawingOf(r))
        for (gw::DrawingObject* o = d->first; o; o = o->next)
            if (o->kind == gw::kPolyline) {
                const auto* p = static_cast<gw::PolylinePayload*>(o->payload)->points;
                // A polyline counts when its first point lies inside the trace's array of x, y
                // pairs. With 3 points the range is 6 integers; max keeps it at 2 integers for a
                // trace of no points.
                n += p >= t->screenPoints && p < t->screenPoints + 2 * std::max(1, t->pointCount);
            }
    return n;
}

GraphReport* g_freeing = nullptr;  // the report whose single trace goes

int FreeTraces(GraphReport* r) {
    for (int i = 0; i < r->traceCount; ++i)
        if (TraceVector* t = r->traces[i]) {
            // Counted before the free, since the check reads the trace's point array address and
            // count.
            g_borrowedAtFree += Borrowing(r, t);
            FreeTrace(t);
            // The cleared slot is skipped by a second pass, so no trace is freed twice; traceCount
            // stays as it was.
            r->traces[i] = nullptr;
        }
    return 1;
}

int FreeOneTrace(TraceVector* t) {
    // This callback receives no report, so the count is taken only after a test has named one with
    // WatchSingleFrees.
    if (g_freeing) g_borrowedAtFree += Borrowing(g_freeing, t);
    FreeTrace(t);
    return 1;
}

long long FixedClock() { return 1700000000; }  // 14 Nov 2023, 22:13:20 UTC

}  // namespace

void GraphHost::SetUp() {
    char tmpl[] = "/tmp/brv-graph-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    // HOME and the configuration folder must point into the temporary root before SetupINIFile
    // runs, so that settings stay private to the test.
    const std::string home = root + "/home", config = root + "/config";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("BREVINOR_CONFIG_HOME", config.c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    SetRegistryFiles(root + "/machine.reg", config + "/user.reg");
    SetINICktFileName(nullptr);
    ASSERT_EQ(SetupINIFile(), 1);
    g_status = &statusTexts;

    if (OnDisplay()) { ASSERT_TRUE(InitGuiDefault()); }
    app = new WinApp("Graph Tests");
    app->SetProfileFolder(config);
    main = new MDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(100));
    app->m_pMainWnd = main;
    SetWindowPos(main->m_hWnd, nullptr, 0, 0, 1024, 768, SWP_NOZORDER);
    main->ShowWindow(SW_SHOW);

    InitializeWinGraphics();
    InitializeYQGraphics();
    // Value-initialised, so the callbacks not assigned below are null.
    GraphCallbacks cb{};
    cb.statusPrintf = RecordStatus;
    cb.freeTraceVectors = FreeTraces;
    cb.freeSingleTraceVector = FreeOneTrace;
    g_borrowedAtFree = 0;
    InitializeGraphicCallBacks(&cb);
    gw::Lib().now = FixedClock;
}

void GraphHost::TearDown() {
    // Closed while the host's callbacks are still registered, so a trace freed on the way still
    // passes through the counting.
    CloseYQGraphicsWindows();
    gw::ForgetPrinter();  // each test has the library as if freshly loaded
    GraphCallbacks none{};
    InitializeGraphicCallBacks(&none);
    gw::Lib().now = nullptr;
    g_freeing = nullptr;
    if (Wnd* w = app->m_pMainWnd) w->DestroyWindow();
    delete app;
    ResetWindowsForTests();
    // The list belongs to the fixture and dies with it, so the global must not outlive the test.
    g_status = nullptr;
    SetRegistryFiles("", "");
    // With an error code, a failed removal does not throw out of tear-down.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// Makes up evenly spaced x values: three reflections get 1e9, 2e9 and 3e9. The name is kept as a
// pointer, so its text must outlive the result.
TraceData Reflections(std::vector<double> re, std::vector<double> im, const char* name) {
    TraceData t;
    for (size_t i = 0; i < re.size(); ++i) t.x.push_back(1e9 * double(i + 1));
    t.y = std::move(re);
    t.y2 = std::move(im);
    t.name = name;
    return t;
}

void GraphHost::WatchSingleFrees(GraphReport* r) { g_freeing = r; }

GraphReport* GraphHost::NewReport(int kind) {
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(r, 1);
    r->plotKind = kind;
    r->axes[0]->orientation = 0;
    r->axes[0]->axisNumber = 0;
    r->axes[1]->orientation = 1;
    r->axes[1]->axisNumber = 1;
    return r;
}

// Copies the values, so the data may be a temporary. The length comes from x alone: y, and y2 when
// given, must hold at least as many values.
TraceVector* GraphHost::AddTrace(GraphReport* r, const TraceData& data) {
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    const int n = int(data.x.size());
    t->pointCount = n;
    t->xValues = static_cast<double*>(GetMem(sizeof(double) * size_t(n)));
    t->yValues = static_cast<double*>(GetMem(sizeof(double) * size_t(n)));
    std::memcpy(t->xValues, data.x.data(), sizeof(double) * size_t(n));
    std::memcpy(t->yValues, data.y.data(), sizeof(double) * size_t(n));
    if (!data.y2.empty()) {
        t->yValues2 = static_cast<double*>(GetMem(sizeof(double) * size_t(n)));
        std::memcpy(t->yValues2, data.y2.data(), sizeof(double) * size_t(n));
    }
    // Two integers per point, x then y; they are not filled here.
    t->screenPoints = static_cast<std::int32_t*>(GetMem(sizeof(std::int32_t) * 2 * size_t(n)));
    std::snprintf(t->name, sizeof t->name, "%s", data.name);
    t->yAxis = data.yAxis;
    // No part of the trace is drawn yet, so no segment number may look valid.
    for (std::int32_t& s : t->segments) s = GRAPH_NO_SEGMENT;
    t->style.width = 1;
    t->style.lineStyle = 0;
    t->style.fillMode = 600;
    r->traces[r->traceCount++] = t;
    return t;
}

GraphReport* GraphHost::NewSmithReport(int gridType, const char* title) {
    GraphReport* r = NewReport(kPlotPolar);
    std::vector<double> re, im;
    for (int i = 0; i <= 30; ++i) {
        // The 31 points turn from -2.5 to 2.0 radians while the radius shrinks from 0.85 to 0.40;
        // at i = 10 they are -1.0 and 0.70.
        const double a = -2.5 + 0.15 * i, m = 0.85 - 0.015 * i;
        re.push_back(m * std::cos(a));
        im.push_back(m * std::sin(a));
    }
    AddTrace(r, Reflections(re, im, "S11"));
    r->smithGridType = gridType;
    SetReportTitle(r, title);
    return r;
}

HWND GraphHost::Open(GraphReport* r, int width, int height) {
    HWND frame = CreateGraph(r, 1);
    if (!frame) return nullptr;
    const RECT place{0, 0, width, height};
    ShowMDIChild(frame, &place);
    Paint(frame);
    return frame;
}

// Messages are pumped first so that pending ones are handled before painting, and again afterwards
// for those the painting posts. The enumeration covers descendants but not the window itself,
// which is painted separately.
void GraphHost::Paint(HWND w) const {
    PumpMessages();
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EnumChildWindows(
        w,
        [](HWND c, LPARAM) -> BOOL {
            InvalidateRect(c, nullptr, TRUE);
            UpdateWindow(c);
            return TRUE;
        },
        0);
    PumpMessages();
}

QImage GraphHost::Picture(GraphReport* r) const { return Picture(r->graphicChild); }

QImage GraphHost::Picture(HWND child) const {
    // A deep copy, so composing the children leaves the window's own image unchanged.
    QImage out = GetWindowImage(child)->copy();
    for (HWND c = GetWindow(child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        const QImage* img = GetWindowImage(c);
        if (!img) continue;
        RECT wr;
        GetWindowRect(c, &wr);
        POINT p{wr.left, wr.top};
        // Child positions come in screen coordinates and are turned into the parent's; pixels
        // falling outside the parent are skipped below.
        ScreenToClient(child, &p);
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                if (out.valid(p.x + x, p.y + y)) out.setPixel(p.x + x, p.y + y, img->pixel(x, y));
    }
    return out;
}

POINT GraphHost::ToPixel(GraphReport* r, int x, int y) const { return gw::WorldToClient(r->graphicChild, {x, y}); }

POINT GraphHost::ToWorld(GraphReport* r, int px, int py) const { return gw::ClientToWorld(r->graphicChild, {px, py}); }

void GraphHost::Mouse(GraphReport* r, UINT msg, POINT pixel, WPARAM keys) const {
    // Sent rather than posted, so the handler has finished when this returns and the test can
    // check the report at once.
    SendMessage(r->graphicChild, msg, keys, MAKELPARAM(pixel.x, pixel.y));
}

void GraphHost::Key(GraphReport* r, UINT vk) const {
    SendMessage(r->graphicChild, WM_KEYDOWN, vk, 1);
    SendMessage(r->graphicChild, WM_KEYUP, vk, 1);
}

void GraphHost::ExpectPicture(const QImage& got, const char* name) const {
    const std::string path = std::string(BRV_TEST_SOURCE_DIR) + "/tests/data/" + name + ".png";
    const char* write = std::getenv("GRAPH_WRITE_PICTURES");
    // In this mode the reference is overwritten and nothing is compared.
    if (write && *write == '1') {
        std::filesystem::create_directories(std::string(BRV_TEST_SOURCE_DIR) + "/tests/data");
        ASSERT_TRUE(got.save(QString::fromStdString(path)));
        return;
    }
    const std::string outDir = std::string(BRV_BINARY_DIR) + "/testpictures";
    std::filesystem::create_directories(outDir);
    // Saved before any check, so the picture is there to look at even when the reference is absent
    // or differs in size.
    got.save(QString::fromStdString(outDir + "/" + name + ".png"));
    QImage want(QString::fromStdString(path));
    ASSERT_FALSE(want.isNull()) << "no reference picture " << path;
    // Both go to one format, so a different storage format or alpha channel does not count as a
    // difference.
    const QImage a = got.convertToFormat(QImage::Format_RGB32), b = want.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size()) << name;
    int differ = 0, fx = -1, fy = -1;
    // Every differing pixel is counted, but only the first in row order is kept: with (5,2) and
    // (1,3) differing, the count is 2 and the place 5,2.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && differ++ == 0) {
                fx = x;
                fy = y;
            }
    EXPECT_EQ(differ, 0) << name << ": first difference at " << fx << "," << fy << "; the picture is in " << outDir;
}

}  // namespace gt
