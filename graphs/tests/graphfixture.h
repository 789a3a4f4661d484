#pragma once
// The host of the graph tests: a private home, an application with an MDI main frame, the
// graph library started, and reports with traces built by hand from the trace record's layout.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "commandout.h"
#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gt {

using namespace plat;

// One trace's data: x values, y values (polar charts: real and imaginary parts of reflection).
struct TraceData {
    TraceData() = default;
    TraceData(std::vector<double> xs, std::vector<double> ys, int axis = 1, const char* label = "trace")
        : x(std::move(xs)), y(std::move(ys)), yAxis(axis), name(label) {}
    std::vector<double> x, y;
    int yAxis = 1;
    const char* name = "trace";
    std::vector<double> y2;  // imaginary parts of a polar trace
};
// A polar trace: frequencies and reflection coefficients.
TraceData Reflections(std::vector<double> re, std::vector<double> im, const char* name = "S11");

class GraphHost : public ::testing::Test {
protected:
    // Real-display tests start the GUI first.
    virtual bool OnDisplay() const { return false; }
    void SetUp() override;
    void TearDown() override;

    // A report of the kind (kPlotRect or kPlotPolar) with the X axis and Y axis 1 in use.
    GraphReport* NewReport(int kind = kPlotRect);
    TraceVector* AddTrace(GraphReport* r, const TraceData& data);
    // A Smith chart of one reflection trace spiralling inwards, titled.
    GraphReport* NewSmithReport(int gridType, const char* title);
    // The single-trace free callback checks this report's drawing.
    void WatchSingleFrees(GraphReport* r);
    // Opens the report's window at a fixed size and paints it; null on failure.
    HWND Open(GraphReport* r, int width = 640, int height = 480);
    GraphDrawing* Drawing(GraphReport* r) const { return gw::DrawingOf(r); }
    // Paints every window at once.
    void Paint(HWND w) const;
    // The drawing child's picture with the visible child windows (tags, labels) composed in.
    QImage Picture(GraphReport* r) const;
    QImage Picture(HWND window) const;  // a window with its visible children
    // World point of a drawing to the drawing child's client pixel, and back.
    POINT ToPixel(GraphReport* r, int x, int y) const;
    POINT ToWorld(GraphReport* r, int px, int py) const;
    // Sends a mouse message to the drawing child at a client pixel.
    void Mouse(GraphReport* r, UINT msg, POINT pixel, WPARAM keys = 0) const;
    void Key(GraphReport* r, UINT vk) const;
    // Compares a picture with tests/data/<name>.png; GRAPH_WRITE_PICTURES=1 writes it instead.
    void ExpectPicture(const QImage& got, const char* name) const;

    std::string root;
    WinApp* app = nullptr;
    MDIFrameWnd* main = nullptr;
    std::vector<std::string> statusTexts;
};

// The status callback records what the library shows.
extern std::vector<std::string>* g_status;
// The host's free callbacks count the drawing's polylines still pointing into a trace freed.
extern int g_borrowedAtFree;
void FreeTrace(TraceVector* t);

// What a shell command writes to its standard output.
inline std::string Shell(const std::string& command) { return brvtest::CommandOutput(command); }

}  // namespace gt
