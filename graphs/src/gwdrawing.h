#pragma once
// The retained drawing: its objects and segments, and the engine that keeps them.
#include <unordered_set>

#include "gwbase.h"

namespace gw {

// ---- The retained drawing.
enum ObjectKind : int { kLine = 1, kPolyline, kCircle, kEllipse, kText, kRectangle, kArc, kSymbol };

// Attribute codes of objects, segments and drawings.
enum Attr : int { kColour = 0, kFill = 1, kPenStyle = 2, kWidth = 3, kFillMode = 4, kVisible = 5, kFont = 6, kRop = 7 };

constexpr int kFillSolid = 500, kFillNone = 600, kRopNone = 99;

struct LinePayload {
    std::int32_t x2, y2;
};
struct PolylinePayload {
    const std::int32_t* points;
    std::int32_t count;
};
struct CirclePayload {
    std::int32_t radius;
};
struct CornerPayload {
    std::int32_t x2, y2;
};  // ellipse and rectangle
// The mapping a text box was measured under: the window's client size, the world extents and
// the chart's kind.
struct TextMeasure {
    std::int32_t width = 0, height = 0, worldWidth = 0, worldHeight = 0, polar = -1;
    bool operator==(const TextMeasure&) const = default;
};
struct TextPayload {
    LOGFONT font;
    char* text;
    std::int32_t right, bottom, left, top;  // the text box
    std::int32_t align;
    LOGFONT measuredFont;  // the font and mapping of the last measure of the box
    TextMeasure measured;
};
struct ArcPayload {
    std::int32_t left, top, right, bottom;
    std::int32_t ex, ey;
};
struct SymbolPayload {
    std::int32_t kind;
};

struct DrawingObject {
    std::int32_t id;
    std::int32_t x, y;
    COLORREF colour;
    COLORREF fill;
    std::int32_t penStyle;
    std::int32_t width;
    std::int32_t fillMode;
    std::int32_t kind;
    std::int32_t visible;
    void* payload;
    DrawingObject* next;      // the next older object
    DrawingObject* previous;  // the next newer object
    std::int32_t segment;
    std::int32_t box[4];   // left, top, right, bottom (top: upper edge on screen)
    std::int32_t clip[4];  // left x, first y, right x, second y as passed
    std::int32_t clipFlag;
    std::int32_t rop;
};

struct SegmentNode {
    std::int32_t id;
    SegmentNode* next;
};

}  // namespace gw

struct GraphDrawing {
    plat::HWND window;
    gw::DrawingObject* first;  // newest
    gw::DrawingObject* last;   // oldest
    std::int32_t segmentCounter;
    std::int32_t openSegment;
    gw::SegmentNode* segments;  // newest first, ids descending
    plat::COLORREF colour;
    plat::COLORREF fill;
    std::int32_t penStyle;
    std::int32_t width;
    std::int32_t fillMode;
    plat::LOGFONT font;
    std::int32_t monoPrint;  // the next print in black on white (SetGraphColorMono)
};

namespace gw {

// ---- Drawing engine.
GraphDrawing* NewDrawing(HWND window);
int StartSegment(GraphDrawing* d);
int OpenSegment(GraphDrawing* d, int id);
void CloseSegment(GraphDrawing* d);
int DeleteSegment(GraphDrawing* d, int id, int redraw);
int DeleteAllSegments(GraphDrawing* d, int redraw);
// The listed segments and their objects, in one walk of each list; how many segments went.
int DeleteSegments(GraphDrawing* d, const std::unordered_set<int>& ids);
// Adds the segments a trace takes out of the drawing with it to ids; the trace forgets them all.
void TakeTraceSegments(GraphReport* r, TraceVector* t, std::unordered_set<int>& ids);
void ClearDrawing(GraphDrawing* d);
DrawingObject* CreateObject(GraphDrawing* d, int kind);
void InitializeObject(GraphDrawing* d, DrawingObject* o, int kind);
void AddObjectToDrawing(GraphDrawing* d, DrawingObject* o);
void AppendObjectToDrawing(GraphDrawing* d, DrawingObject* o);
void RemoveDrawingObject(GraphDrawing* d, DrawingObject* o, int free);
void DeleteSegmentObjects(GraphDrawing* d, int segment, int free);
DrawingObject* AddLine(GraphDrawing* d, int x1, int y1, int x2, int y2, const int* clip);
DrawingObject* AddPolyline(GraphDrawing* d, const std::int32_t* points, int count, const int* clip);
DrawingObject* AddCircle(GraphDrawing* d, int x, int y, int radius, const int* clip);
DrawingObject* AddText(GraphDrawing* d, const char* text, int x, int y, const LOGFONT* font, int align,
                       const int* clip);
DrawingObject* AddRectangle(GraphDrawing* d, int x1, int y1, int x2, int y2, const int* clip);
DrawingObject* AddArc(GraphDrawing* d, int cx, int cy, int radius, float a0, float a1, const int* clip);
DrawingObject* AddArcAsLines(GraphDrawing* d, int cx, int cy, int radius, float a0, float a1, const int* clip);
DrawingObject* AddSymbol(GraphDrawing* d, int x, int y, int kind, int half);
int GetObjectAttribute(GraphDrawing* d, const DrawingObject* o, int code);
int SetObjectAttribute(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value);
void GetObjectFont(GraphDrawing* d, const DrawingObject* o, LOGFONT* out);
void GetSegmentFont(GraphDrawing* d, int segment, LOGFONT* out);
int SetSegmentStyle(GraphDrawing* d, int segment, const GraphAttributes& a);
// One object under the rules of SetSegmentStyle and SetSegmentAttribute.
void StyleObject(GraphDrawing* d, DrawingObject* o, const GraphAttributes& a);
void SetAttributeOfObject(GraphDrawing* d, DrawingObject* o, int code, std::intptr_t value);
int SetDrawingAttribute(GraphDrawing* d, int code, std::intptr_t value);
int GetDrawingAttribute(GraphDrawing* d, int code);
void RefreshTextExtents(GraphDrawing* d, GraphReport* r);
void ComputeTextBox(GraphDrawing* d, DrawingObject* o);
bool SameFont(const LOGFONT& a, const LOGFONT& b);  // by value, the face name up to its end
int ObjectCount(const GraphDrawing* d);

// Keeps the one open segment of the library open for a scope: every return closes it.
class SegmentScope {
public:
    explicit SegmentScope(GraphDrawing* d) : d_(d), id_(d ? StartSegment(d) : kNoSegment) {}
    SegmentScope(GraphDrawing* d, int reopen) : d_(d), id_(d && OpenSegment(d, reopen) ? reopen : kNoSegment) {}
    ~SegmentScope() { close(); }
    SegmentScope(const SegmentScope&) = delete;
    SegmentScope& operator=(const SegmentScope&) = delete;
    int id() const { return id_; }
    bool ok() const { return id_ != kNoSegment; }
    void close() {
        if (ok() && !closed_) CloseSegment(d_);
        closed_ = true;
    }

private:
    GraphDrawing* d_;
    int id_;
    bool closed_ = false;
};

}  // namespace gw
