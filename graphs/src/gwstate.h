#pragma once
// The library-wide state (one copy per process) and what the user is doing in a graph window.
#include "gwbase.h"
#include "gwdrawing.h"

namespace gw {

// ---- Library-wide state (one copy per process).
enum ProcSlot : int { kProcLabelWindow, kProcTagWindow, kProcPropertyDlg, kProcSlider, kProcFreqWindow, kProcCount };

struct GraphCreateRecord {
    std::int32_t words[6];
    GraphReport* report;  // word 6
    std::int32_t word7;
};

struct Library {
    bool segmentOpen = false;
    std::int32_t objectIds = 0;
    int symbolHalf = 32;
    HMENU hostMenu = nullptr;
    HACCEL hostAccel = nullptr;
    int gridLabels = 1;
    int floatCursor = 1;
    int clipSize = 1, clipColour = 1, clipTimePath = 1;
    int clipboardCopy = 0;
    int defaultTextHeight = 100;
    int fontSizeLimit = 16;
    COLORREF highlight = 0x00ffff;
    GraphCallbacks callbacks{};
    int polarRadius = 2750;  // chart radius of the newest polar build
    int dropDownRows = 16;
    HWND mdiClient = nullptr;
    const GraphCreateRecord* pendingCreate = nullptr;
    HCURSOR cursors[3] = {};         // graph, zoom, text
    HICON icon = nullptr;            // the graph windows' icon, loaded once
    WNDPROC procs[kProcCount] = {};  // bound by the files that own the windows
    long long (*now)() = nullptr;    // the title block's clock; null: the system's
    struct Building {
        const GraphDrawing* drawing = nullptr;
        GraphReport* report = nullptr;
        int arrows = -1;  // the arrow setting, once read
    } building;           // the drawing a builder is filling, and its report (BuildScope)
};
Library& Lib();

// While a builder fills a drawing its report stays the same: the objects it adds, thousands
// for a large graph, find the report without going through the windows each time.
class BuildScope {
public:
    BuildScope(const GraphDrawing* d, GraphReport* r) : saved_(Lib().building) { Lib().building = {d, r, -1}; }
    ~BuildScope() { Lib().building = saved_; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    Library::Building saved_;
};

// A later module binds the procedure of one of the library's window classes.
struct ProcBinding {
    ProcBinding(ProcSlot slot, WNDPROC proc) { Lib().procs[slot] = proc; }
};

// ---- What the user is doing in a graph window: one state for the library, as one graph is
// worked on at a time.
struct Interaction {
    bool zoomArmed = false, zoomDragging = false;
    int zoomRect[4] = {};    // left, top, right, bottom: the anchor, then the moving corner
    int focusRect[4] = {};   // the focus rectangle drawn last, in world units
    bool dragFlips = false;  // a rectangular drag above its anchor
    bool panArmed = false;
    POINT menuPoint{};  // where the context menu was opened, in client pixels
    bool labelAdding = false, labelDragging = false, labelMoved = false;
    bool tagPending = false;
    int pendingTag = 0;
    POINT tagAnchor{};
    int scrollMax[2] = {};  // horizontal, vertical
    bool sizing = false, wasMinimised = false;
    bool waitActive = false;
    HWND waitCapture = nullptr;
    HCURSOR waitCursor = nullptr;
};
Interaction& UI();
// Places a new label with its text at a client pixel of the drawing child: the placing window
// follows the mouse until the click.
int PlaceNewLabel(GraphDrawing* d, GraphReport* r, const char* text, int x, int y);

// Messages of the graph windows.
constexpr UINT kMsgFrameCursor = 1034, kMsgFrameFocus = 1036;
enum FrameCursor : int { kCursorGraph = 0, kCursorZoom = 1, kCursorText = 2 };

}  // namespace gw
