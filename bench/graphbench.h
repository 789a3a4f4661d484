#pragma once
// What the graph benchmarks share: an offscreen host with a throw-away home, the settings file
// and a main frame for the graph windows; a rectangular report, its window shown and redrawn;
// and the rippled traces of the 501-trace graph.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "graphwin.h"
#include "ktitools.h"
#include "plat/app.h"
#include "plat/registry.h"

inline double bench_ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class GraphBenchHost {
public:
    explicit GraphBenchHost(const char* title) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        char tmpl[] = "/tmp/brv-graph-bench-XXXXXX";
        home_ = mkdtemp(tmpl);
        setenv("HOME", home_.c_str(), 1);
        setenv("BREVINOR_CONFIG_HOME", (home_ / "config").c_str(), 1);
        plat::SetRegistryFiles((home_ / "machine.reg").string(), (home_ / "config/user.reg").string());
        SetINICktFileName(nullptr);
        if (!SetupINIFile()) return;
        app_ = std::make_unique<plat::WinApp>(title);
        main_ = new plat::MDIFrameWnd;
        if (!main_->Create(nullptr, title, plat::WS_OVERLAPPEDWINDOW, plat::RECT{0, 0, 1280, 1024})) {
            std::fprintf(stderr, "no main window\n");
            main_ = nullptr;
            return;
        }
        app_->m_pMainWnd = main_;
        main_->ShowWindow(plat::SW_SHOW);
        InitializeWinGraphics();
        InitializeYQGraphics();
    }
    ~GraphBenchHost() {
        if (main_) {
            CloseYQGraphicsWindows();
            main_->DestroyWindow();
        }
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    bool ok() const { return main_ != nullptr; }

private:
    std::filesystem::path home_;
    std::unique_ptr<plat::WinApp> app_;
    plat::MDIFrameWnd* main_ = nullptr;
};

// A rectangular report with its two axes, to be filled with traces.
inline GraphReport* bench_rect_report() {
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(r, 1);
    r->plotKind = kPlotRect;
    r->axes[0]->orientation = 0;
    r->axes[0]->axisNumber = 0;
    r->axes[1]->orientation = 1;
    r->axes[1]->axisNumber = 1;
    return r;
}

// A graph's frame shown in its place, the messages of its showing handled.
inline void bench_place_graph(plat::HWND frame) {
    const plat::RECT place{0, 0, 1200, 900};
    ShowMDIChild(frame, &place);
    plat::PumpMessages();
}

// The report's graph window made and shown in its place; null when it was not made.
inline plat::HWND bench_show_graph(GraphReport* r) {
    plat::HWND frame = CreateGraph(r, 1);
    if (frame) bench_place_graph(frame);
    return frame;
}

// The host's release of a trace and of every trace of a report (the library's callbacks).
inline void bench_free_trace(TraceVector* t) {
    if (!t) return;
    for (void* p : {static_cast<void*>(t->xValues), static_cast<void*>(t->yValues), static_cast<void*>(t->yValues2),
                    static_cast<void*>(t->screenPoints)})
        FreeMem(p);
    FreeMem(t);
}
inline int bench_free_traces(GraphReport* r) {
    for (int i = 0; i < r->traceCount; ++i) {
        bench_free_trace(r->traces[i]);
        r->traces[i] = nullptr;
    }
    return 1;
}

// One frame: the window repainted whole, in milliseconds.
inline double bench_redraw_ms(plat::HWND child) {
    const auto t0 = std::chrono::steady_clock::now();
    plat::InvalidateRect(child, nullptr, plat::TRUE);
    plat::UpdateWindow(child);
    return bench_ms(std::chrono::steady_clock::now() - t0);
}

// Trace k of the many-trace graph: `points` points of a decaying ripple from 1 GHz.
inline TraceVector* bench_ripple_trace(int k, int points) {
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    t->pointCount = points;
    t->xValues = static_cast<double*>(GetMem(sizeof(double) * points));
    t->yValues = static_cast<double*>(GetMem(sizeof(double) * points));
    t->screenPoints = static_cast<std::int32_t*>(GetMem(sizeof(std::int32_t) * 2 * points));
    for (int i = 0; i < points; ++i) {
        t->xValues[i] = 1e9 + 1e6 * i;
        t->yValues[i] = -20 * std::exp(-0.002 * i) + 0.05 * k + std::sin(0.02 * i + 0.1 * k);
    }
    t->yAxis = 1;
    for (std::int32_t& s : t->segments) s = GRAPH_NO_SEGMENT;
    t->style.width = 1;
    t->style.fillMode = 600;
    return t;
}
