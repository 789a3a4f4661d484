// Tags: numbered marks on trace points (one point or a pair) with a box that shows the values,
// the tag store of a graph (list and five-slot table), the markers drawn on the curve, the
// texts, and the tag window.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"

namespace gw {

namespace {

// Marks trace points with numbered symbols, works out the values there as text and shows them in
// small child windows. A tag is a record in the report's doubly linked list, while the slot table
// decides its window position and number, which SyncRecords carries back to the record. RebuildTag
// discards marker, window and texts, then draws the segment, builds the texts and creates the
// window last, because the window copies the record when it is created. That copy, a font and a
// logical rectangle live on as window properties.
const char* const kPropTag = "TagIndexProp";
const char* const kPropFont = "TagIndexFont";
const char* const kPropRect = "TagIndexRect";

char* Copy(const char* s) {
    if (!s) return nullptr;
    char* c = static_cast<char*>(GetMem(unsigned(std::strlen(s) + 1)));
    if (c) std::strcpy(c, s);
    return c;
}

// Nulls the pointers after freeing, so the record can be refilled or freed again.
void FreeTexts(TagRecord* t) {
    for (char** p : {&t->text1, &t->text2, &t->text3}) {
        FreeMem(*p);
        *p = nullptr;
    }
}

// Numbers run on through the table, and a pair (kind 1) uses two. With kinds 0, 1, 0 the first
// three slots get 1, 2 and 4, since the pair shows 2 and 3.
void Renumber(TagSlot* slots) {
    for (int i = 0; i < GRAPH_TAG_SLOTS; ++i)
        slots[i].number = i == 0 ? 1 : slots[i - 1].number + (slots[i - 1].kind == 1 ? 2 : 1);
}

// The table decides slot and number; this writes both into the matching list records. It has to
// follow each Renumber, since markers, texts and window places are made from the records.
void SyncRecords(GraphReport* r) {
    for (int i = 0; i < GRAPH_TAG_SLOTS; ++i) {
        if (!r->tagSlots[i].id) continue;
        for (TagNode* n = r->tagHead; n; n = n->next)
            if (n->tag && n->tag->id == r->tagSlots[i].id) {
                n->tag->slot = i;
                n->tag->number = r->tagSlots[i].number;
            }
    }
}

// Moves later entries one place down, so used slots stay together at the front: ids 7, 8, 9
// without 8 become 7, 9, 0, 0, 0. Tags behind the gap change slot and number and need a rebuild to
// show it.
void RemoveFromSlots(GraphReport* r, int id) {
    if (!r->tagSlots) return;
    int at = -1;
    for (int i = 0; i < GRAPH_TAG_SLOTS; ++i)
        if (r->tagSlots[i].id == id) at = i;
    if (at < 0) return;
    for (int i = at; i + 1 < GRAPH_TAG_SLOTS; ++i) {
        r->tagSlots[i].id = r->tagSlots[i + 1].id;
        r->tagSlots[i].kind = r->tagSlots[i + 1].kind;
    }
    r->tagSlots[GRAPH_TAG_SLOTS - 1] = TagSlot{0, 0, 0};
    Renumber(r->tagSlots);
    SyncRecords(r);
}

TagNode* NodeOf(GraphReport* r, int id) {
    for (TagNode* n = r ? r->tagHead : nullptr; n; n = n->next)
        if (n->tag && n->tag->id == id) return n;
    return nullptr;
}

void Unlink(GraphReport* r, TagNode* n) {
    if (n->previous)
        n->previous->next = n->next;
    else
        r->tagHead = n->next;
    if (n->next)
        n->next->previous = n->previous;
    else
        r->tagTail = n->previous;
}

// Frees the record, so t is invalid afterwards. The texts must have been freed before, because
// GmrDeleteTag does not release them.
void RemoveTag(GraphReport* r, TagRecord* t) {
    if (t->window && IsWindow(t->window)) DestroyWindow(t->window);
    RemoveFromSlots(r, t->id);
    int ok;
    GmrDeleteTag(r, t->id, &ok);
}

std::string Format(double v, const UnitFormat& f) {
    char buf[128];
    FormatUnitsAndPrecision(v, &f, buf, 80, 1);
    return buf;
}

UnitFormat XFormat(const GraphReport* r) { return r->axes[0] ? r->axes[0]->format : UnitFormat{6, 2, 0, 0, 0}; }

// Writes up to three texts from the traces' current data. A pair shows differences, second point
// minus first, labelled with number + 1 and number. The point indexes must already lie inside
// their traces; a missing trace leaves the texts untouched.
void BuildTexts(GraphReport* r, TagRecord* tag) {
    const TraceVector* a = TraceAt(r, tag->trace1);
    const TraceVector* b = tag->kind == 1 ? TraceAt(r, tag->trace2) : a;
    if (!a || !b) return;
    const int n = tag->number;
    const bool pair = tag->kind == 1;
    char t1[256] = "", t2[256] = "", t3[256] = "";
    auto xAt = [](const TraceVector* t, int p) { return t->xValues ? t->xValues[p] : 0.0; };
    if (!IsPolar(r)) {
        const AxisRecord* ya = YAxisOfTrace(r, a);
        const UnitFormat yf = ya ? ya->format : UnitFormat{6, 2, 0, 0, 0};
        const double x = xAt(a, tag->point1), y = a->yValues ? a->yValues[tag->point1] : 0;
        if (!pair) {
            std::snprintf(t1, sizeof t1, "X%d= %s", n, Format(x, XFormat(r)).c_str());
            std::snprintf(t2, sizeof t2, "Y%d= %s", n, Format(y, yf).c_str());
        } else {
            const double dx = xAt(b, tag->point2) - x, dy = (b->yValues ? b->yValues[tag->point2] : 0) - y;
            std::snprintf(t1, sizeof t1, "X%d-X%d= %s", n + 1, n, Format(dx, XFormat(r)).c_str());
            std::snprintf(t2, sizeof t2, "Y%d-Y%d= %s", n + 1, n, Format(dy, yf).c_str());
        }
    } else {
        static const char* const kFirst[5] = {"M", "R", "G", "Q", "VSWR"};
        static const char* const kSecond[5] = {"P", "X", "B", "", ""};
        // The scale indexes both label tables, so it is held to 0..4. Scales 3 and 4 have no
        // second quantity, and their second text is skipped.
        const int scale = std::clamp(r->markerScale, 0, 4);
        auto values = [&](const TraceVector* t, int p, double* va, double* vb) {
            double first, v[4];
            PointToDataValues(r, t->screenPoints[2 * p], t->screenPoints[2 * p + 1], &first, v);
            *va = first;
            *vb = v[0];
        };
        double a1, b1;
        values(a, tag->point1, &a1, &b1);
        if (!pair) {
            std::snprintf(t1, sizeof t1, "%s%d= %.3f", kFirst[scale], n, a1);
            if (scale < 3) std::snprintf(t2, sizeof t2, "%s%d= %.3f", kSecond[scale], n, b1);
            UnitFormat f = XFormat(r);
            f.width = 5;
            f.precision = 3;
            std::snprintf(t3, sizeof t3, "%s", Format(xAt(a, tag->point1), f).c_str());
        } else {
            double a2, b2;
            values(b, tag->point2, &a2, &b2);
            if (scale == 4) {
                std::snprintf(t1, sizeof t1, "%s%d-%d= %.3f", "VSWR", n + 1, n, a2 - a1);
            } else {
                std::snprintf(t1, sizeof t1, "%s%d-%s%d= %.3f", kFirst[scale], n + 1, kFirst[scale], n, a2 - a1);
                if (scale < 3)
                    std::snprintf(t2, sizeof t2, "%s%d-%s%d= %.3f", kSecond[scale], n + 1, kSecond[scale], n, b2 - b1);
            }
            std::snprintf(t3, sizeof t3, "%s", Format(xAt(b, tag->point2) - xAt(a, tag->point1), XFormat(r)).c_str());
        }
    }
    SetTagTexts(r, tag->id, t1, t2, t3);
}

void Marker(GraphReport* r, GraphDrawing* d, int trace, int point, int number) {
    const TraceVector* t = TraceAt(r, trace);
    if (!t || !t->screenPoints || !bPointInBoundingRect(r, trace, point)) return;
    const int x = t->screenPoints[2 * point], y = t->screenPoints[2 * point + 1];
    const GraphAttributes& a = r->items[kItemTags];
    if (DrawingObject* s = AddSymbol(d, x, y, 8, -1)) {
        SetObjectAttribute(d, s, kColour, a.colour);
        SetObjectAttribute(d, s, kFillMode, a.fillMode);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    // Cuts the label to one digit for 0 to 9 and to two characters otherwise. Five pairs start at
    // 1, 3, 5, 7 and 9, so the highest label is 10.
    text[number >= 0 && number <= 9 ? 1 : 2] = 0;
    // Polar y grows upwards and rectangular y downwards, so the opposite signs both put the number
    // above its symbol.
    if (DrawingObject* o = AddText(d, text, x, IsPolar(r) ? y + 64 : y - 64, &a.font, TA_CENTER | TA_BOTTOM, nullptr))
        SetObjectAttribute(d, o, kColour, a.colour);
}

// The tag window's place in the drawing child: a column at the right of a polar chart, a row
// along the bottom of a rectangular plot.
RECT TagPlace(GraphReport* r, HWND parent, int slot) {
    RECT c;
    GetClientRect(parent, &c);
    if (IsPolar(r)) {
        // A client rectangle starts at 0, so right and bottom are width and height. A child of 700
        // by 500 gives a box of 100 by 50 with its left edge at 595; slot 0 starts at y = 110,
        // slot 1 at 160.
        const int w = c.right / 7, h = c.bottom / 10;
        const int left = c.right - w - 5, top = c.top + (slot + 1) * h + 60;
        return RECT{left, top, left + w, top + h};
    }
    const int w = c.right / 5, h = c.bottom / 14;
    const int left = c.left + slot * w + 5, top = c.bottom - h;
    return RECT{left, top, left + w, top + h};
}

// WM_CREATE receives the record as creation parameter and copies it, so slot, segment and texts
// must be set before this call.
void CreateTagWindow(GraphReport* r, TagRecord* tag) {
    if (!r->graphicChild) return;
    const RECT p = TagPlace(r, r->graphicChild, tag->slot);
    tag->window =
        CreateWindowEx(0, "TagsWindowChild", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER,
                       p.left, p.top, p.right - p.left, p.bottom - p.top, r->graphicChild,
                       reinterpret_cast<HMENU>(std::intptr_t(tag->id + 9999)), nullptr, tag);
    // The chart's read-out boxes keep clear of the new box.
    if (IsPolar(r)) PlaceReadoutWindows(r, r->graphicChild);
}

void DrawTagTexts(HDC dc, const TagRecord* t, const RECT& box, bool polar) {
    const int width = box.right - box.left, height = box.bottom - box.top;
    const int m = width / 60;
    if (polar) {
        // A margin of a twelfth, then three lines: height 120 gives 10, 46 and 82. An empty text
        // uses no line here, so those after it move up; the two halves of a rectangular box below
        // are fixed.
        const int h12 = height / 12, lh = (height - h12) / 3;
        int y = box.top + h12;
        for (const char* s : {t->text1, t->text2, t->text3})
            if (s && *s) {
                TextOut(dc, box.left + m, y, s, int(std::strlen(s)));
                y += lh;
            }
        return;
    }
    if (t->text1) TextOut(dc, box.left + m, box.top + height / 24, t->text1, int(std::strlen(t->text1)));
    if (t->text2) TextOut(dc, box.left + m, box.top + height / 2 + height / 24, t->text2, int(std::strlen(t->text2)));
}

// The tag's font on a printer's page: its face and style, sized so that its lines fit their
// share of the box (two lines, three on polar graphs) and the longest fits its width.
LOGFONT PageTagFont(HDC dc, LOGFONT f, const TagRecord* t, const RECT& box, bool polar) {
    const int height = box.bottom - box.top, width = box.right - box.left;
    const int line = polar ? (height - height / 12) / 3 : height / 2;
    f.lfHeight = -std::max(1, line * 3 / 4);
    f.lfWidth = 0;
    f.lfEscapement = f.lfOrientation = 0;
    HFONT probe = CreateFontIndirect(f);
    HGDIOBJ old = SelectObject(dc, probe);
    int widest = 0;
    for (const char* s : {t->text1, t->text2, t->text3})
        if (s && *s) {
            SIZE ext{0, 0};
            GetTextExtentPoint32(dc, s, int(std::strlen(s)), &ext);
            widest = std::max(widest, int(ext.cx));
        }
    SelectObject(dc, old);
    DeleteObject(probe);
    // Leaves the same margin on the right as DrawTagTexts does on the left. Width 600 has room for
    // 580; if the widest text measures 725 at height 40, the height drops to 32.
    const int room = width - 2 * (width / 60);
    if (widest > room && room > 0) f.lfHeight = -std::max(1, int(std::abs(f.lfHeight) * double(room) / widest));
    return f;
}

}  // namespace

// A tag window's texts drawn into a context of the window's size, from its properties.
void DrawTagBoxTo(HDC dc, HWND w, GraphReport* r, bool highlighted) {
    auto* copy = static_cast<TagRecord*>(GetProp(w, kPropTag));
    auto* font = static_cast<LOGFONT*>(GetProp(w, kPropFont));
    auto* logical = static_cast<RECT*>(GetProp(w, kPropRect));
    if (!copy || !font || !logical) return;
    RECT client;
    GetClientRect(w, &client);
    const int saved = SaveDC(dc);
    // Maps the logical rectangle stored at creation onto the present client area, so the font,
    // chosen once, stretches with the window. RestoreDC takes the mapping back.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, std::max(1, int(logical->right)), std::max(1, int(logical->bottom)), nullptr);
    SetViewportExtEx(dc, std::max(1, int(client.right)), std::max(1, int(client.bottom)), nullptr);
    HFONT f = CreateFontIndirect(*font);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, highlighted ? 0x00FFFF : 0);
    // The list record is preferred because UpdateTagText changes it without touching the window's
    // copy; the copy serves when no tag has that segment any more.
    const TagRecord* live = TagOfSegment(r, copy->segment);
    DrawTagTexts(dc, live ? live : copy, *logical, IsPolar(r));
    SelectObject(dc, old);
    DeleteObject(f);
    RestoreDC(dc, saved);
}

namespace {

// WM_CREATE makes the window's three blocks and WM_DESTROY frees them. Messages arriving earlier
// or later find null pointers, which is why the handlers test copy before using it.
LRESULT TagWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    GraphReport* r = ReportOfWindow(GetParent(w));
    auto* copy = static_cast<TagRecord*>(GetProp(w, kPropTag));
    auto* font = static_cast<LOGFONT*>(GetProp(w, kPropFont));
    auto* logical = static_cast<RECT*>(GetProp(w, kPropRect));
    switch (m) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        const auto* src = static_cast<const TagRecord*>(cs->lpCreateParams);
        auto* c = static_cast<TagRecord*>(GetMem(sizeof(TagRecord)));
        auto* f = static_cast<LOGFONT*>(GetMem(sizeof(LOGFONT)));
        auto* rc = static_cast<RECT*>(GetMem(sizeof(RECT)));
        // Returning -1 makes CreateWindowEx fail with a null handle, so no window runs with part
        // of its data.
        if (!c || !f || !rc) {
            FreeMem(c);
            FreeMem(f);
            FreeMem(rc);
            return -1;
        }
        if (src) {
            *c = *src;
            // The plain assignment shares the text pointers with the list record; replacing them
            // with copies lets each record free its own.
            c->text1 = Copy(src->text1);
            c->text2 = Copy(src->text2);
            c->text3 = Copy(src->text3);
        }
        *f = ArialFont(-iPointSizeToLogical(w, 12), 0, 0);
        // The logical size follows the font: average width 8 and height 20 give 480 by 48, or 480
        // by 80 on a polar graph.
        const TEXTMETRIC tm = WindowFontMetrics(w, *f);
        *rc = RECT{0, 0, 60 * tm.tmAveCharWidth, IsPolar(r) ? 4 * tm.tmHeight : int(std::lround(2.4 * tm.tmHeight))};
        SetProp(w, kPropTag, c);
        SetProp(w, kPropFont, f);
        SetProp(w, kPropRect, rc);
        return 0;
    }
    case WM_SIZE:
        if (ValidPointer(r) && copy) {
            const RECT p = TagPlace(r, GetParent(w), copy->slot);
            RECT now;
            GetWindowRect(w, &now);
            // GetWindowRect answers in screen coordinates and TagPlace in the parent's client
            // coordinates, hence the conversion. MoveWindow can send WM_SIZE again; moving only on
            // a difference ends that recursion.
            POINT o{now.left, now.top};
            ScreenToClient(GetParent(w), &o);
            if (o.x != p.left || o.y != p.top || now.right - now.left != p.right - p.left ||
                now.bottom - now.top != p.bottom - p.top)
                MoveWindow(w, p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);
        }
        return 0;
    case WM_ERASEBKGND: {
        GraphDrawing* d = DrawingOf(r);
        RECT rc;
        GetClientRect(w, &rc);
        HBRUSH b = CreateSolidBrush(d ? COLORREF(GetDrawingAttribute(d, kFill)) : 0x808080);
        FillRect(reinterpret_cast<HDC>(wp), &rc, b);
        DeleteObject(b);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a valid report, because otherwise the area
        // would stay invalid and WM_PAINT would keep coming.
        HDC dc = BeginPaint(w, &ps);
        if (ValidPointer(r))
            DrawTagBoxTo(dc, w, r, r->pickedSegment != kNoSegment && copy && r->pickedSegment == copy->segment);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (ValidPointer(r) && copy) {
            const TagRecord* live = GmrGetTagData(r, copy->id, nullptr);
            if (live) HiliteSegment(r, DrawingOf(r), live->segment);
        }
        return 0;
    case WM_USER + 251: {  // print: the printer context and the graph's print rectangle
        HDC dc = reinterpret_cast<HDC>(wp);
        const auto* rect = reinterpret_cast<const RECT*>(lp);
        if (!dc || !rect || !copy || !font || !ValidPointer(r)) return 0;
        ShowGraphStatus("Print from tag win");
        // On paper the boxes stand in a row along the bottom for both graph kinds. A rectangle of
        // 1000 by 1600 gives boxes 200 wide and 100 high, or 150 high on a polar graph.
        const int width = (rect->right - rect->left) / 5;
        const int height = IsPolar(r) ? 3 * (rect->bottom - rect->top) / 32 : (rect->bottom - rect->top) / 16;
        const RECT box{rect->left + copy->slot * width, rect->bottom - height, rect->left + (copy->slot + 1) * width,
                       rect->bottom};
        HFONT f = CreateFontIndirect(PageTagFont(dc, *font, copy, box, IsPolar(r)));
        HGDIOBJ old = SelectObject(dc, f);
        SetTextColor(dc, 0);
        SetBkMode(dc, TRANSPARENT);
        DrawTagTexts(dc, copy, box, IsPolar(r));
        SelectObject(dc, old);
        DeleteObject(f);
        return 1;
    }
    case WM_DESTROY:
        if (copy) {
            FreeTexts(copy);
            FreeMem(copy);
        }
        FreeMem(font);
        FreeMem(logical);
        RemoveProp(w, kPropTag);
        RemoveProp(w, kPropFont);
        RemoveProp(w, kPropRect);
        return 0;
    default: return DefWindowProc(w, m, wp, lp);
    }
}

const ProcBinding bindTagWindow(kProcTagWindow, TagWindowProc);

}  // namespace

TagRecord* TagOfSegment(const GraphReport* r, int segment) {
    // Without this test kNoSegment would match a tag that is not drawn.
    if (!r || segment == kNoSegment) return nullptr;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag && n->tag->segment == segment) return n->tag;
    return nullptr;
}

// Appends at the tail, so the list keeps the order of creation. A duplicate id is not noticed
// here; NewTag picks a free one and sets the starting values.
TagRecord* GmrAddTag(GraphReport* r, int id, int* ok) {
    if (ok) *ok = 0;
    if (!ValidPointer(r)) {
        ErrorBox("Invalid graph structure : GmrAddTag");
        return nullptr;
    }
    auto* node = static_cast<TagNode*>(GetMem(sizeof(TagNode)));
    auto* tag = static_cast<TagRecord*>(GetMem(sizeof(TagRecord)));
    if (!node || !tag) {
        FreeMem(node);
        FreeMem(tag);
        ErrorBox("GmrAddTag: GetMem");
        return nullptr;
    }
    tag->id = id;
    node->tag = tag;
    node->previous = r->tagTail;
    if (r->tagTail)
        r->tagTail->next = node;
    else
        r->tagHead = node;
    r->tagTail = node;
    if (ok) *ok = 1;
    return tag;
}

TagRecord* GmrGetTagData(GraphReport* r, int id, int* ok) {
    TagNode* n = NodeOf(r, id);
    if (ok) *ok = n ? 1 : 0;
    if (!n) {
        ErrorBox("GmrGetTagData");
        return nullptr;
    }
    return n->tag;
}

// Frees node and record but not the texts, window, drawn segment or table entry; callers clear
// those first, as DeleteTag does.
void GmrDeleteTag(GraphReport* r, int id, int* ok) {
    TagNode* n = NodeOf(r, id);
    if (ok) *ok = n ? 1 : 0;
    if (!n) {
        ErrorBox("GmrDeleteTag");
        return;
    }
    Unlink(r, n);
    FreeMem(n->tag);
    FreeMem(n);
}

// Returns the new id, or 0 on failure, which is why 0 is passed over as an id. The tag has no slot
// until SetTagSlot assigns one.
int NewTag(GraphReport* r) {
    if (!ValidPointer(r)) return 0;
    if (r->tagSlots) {
        bool free = false;
        for (int i = 0; i < GRAPH_TAG_SLOTS; ++i) free = free || r->tagSlots[i].id == 0;
        if (!free) {
            ErrorBox("Cannot add more tags.");
            return 0;
        }
    }
    // The next object id stamps the tag; two tags made without a drawing object between them
    // would share it, so a taken id moves on.
    int id = Lib().objectIds;
    while (id == 0 || NodeOf(r, id)) ++id;
    int ok;
    TagRecord* t = GmrAddTag(r, id, &ok);
    if (!t) return 0;
    t->trace1 = t->trace2 = 0;
    t->number = 0;
    t->point1 = t->point2 = -1;
    t->kind = 0;
    t->segment = kNoSegment;
    t->window = nullptr;
    return id;
}

// Turning slot 0 from single to pair moves the number of slot 1 from 2 to 3, so the tags behind a
// changed one need a rebuild.
void SetTagSlot(GraphReport* r, int id, int kind) {
    TagNode* n = NodeOf(r, id);
    if (!n) return;
    n->tag->kind = kind;
    if (!r->tagSlots) {
        r->tagSlots = static_cast<TagSlot*>(GetMem(sizeof(TagSlot) * GRAPH_TAG_SLOTS));
        if (!r->tagSlots) return;
    }
    int at = -1;
    // The tag's own slot is looked for before a free one, so a repeated call does not give it a
    // second. Free means id 0, which relies on GetMem returning zeroed memory for a new table.
    for (int i = 0; i < GRAPH_TAG_SLOTS && at < 0; ++i)
        if (r->tagSlots[i].id == id) at = i;
    for (int i = 0; i < GRAPH_TAG_SLOTS && at < 0; ++i)
        if (r->tagSlots[i].id == 0) at = i;
    if (at < 0) return;
    r->tagSlots[at].id = id;
    r->tagSlots[at].kind = kind;
    Renumber(r->tagSlots);
    SyncRecords(r);
}

// Ties the tag to the selected trace. FindMarkerTarget gets the selected point in p and may
// replace it; the result is stored in the tag and becomes the selection.
void SetTagPoint1(GraphReport* r, int id, int x, int y) {
    TagNode* n = NodeOf(r, id);
    if (!n) return;
    n->tag->x1 = x;
    n->tag->y1 = y;
    n->tag->trace1 = r->selectedTrace;
    int p = r->selectedPoint;
    FindMarkerTarget(r, r->selectedTrace, x, y, &p);
    n->tag->point1 = p;
    r->selectedPoint = p;
}

void SetTagPoint2(GraphReport* r, int id, int x, int y) {
    TagNode* n = NodeOf(r, id);
    if (!n) return;
    n->tag->x2 = x;
    n->tag->y2 = y;
    n->tag->trace2 = r->selectedTrace;
    int p = r->selectedPoint;
    FindMarkerTarget(r, r->selectedTrace, x, y, &p);
    n->tag->point2 = p;
    r->selectedPoint = p;
}

// An empty or null text leaves the stored one in place, so texts meant to vanish have to be freed
// beforehand. t1 and t2 must not be null; t3 may be.
void SetTagTexts(GraphReport* r, int id, const char* t1, const char* t2, const char* t3) {
    if (id == 0 || !t1 || !t2) return;
    TagNode* n = NodeOf(r, id);
    if (!n) return;
    const char* texts[3] = {t1, t2, t3};
    char** stored[3] = {&n->tag->text1, &n->tag->text2, &n->tag->text3};
    for (int i = 0; i < 3; ++i) {
        if (!texts[i] || !*texts[i]) continue;
        FreeMem(*stored[i]);
        *stored[i] = Copy(texts[i]);
    }
}

void UpdateTagText(GraphReport* r, TagRecord* tag) {
    if (!r || !tag) return;
    FreeTexts(tag);
    BuildTexts(r, tag);
}

int DrawTagSegment(GraphReport* r, GraphDrawing* d, TagRecord* t) {
    if (!r || !d || !t) return kNoSegment;
    {
        // The inner block ends the segment before DrawRealtimeSegment uses it. The id goes into
        // the record, where TagOfSegment looks for it.
        SegmentScope seg(d);
        t->segment = seg.id();
        if (seg.ok()) {
            Marker(r, d, t->trace1, t->point1, t->number);
            if (t->kind == 1) Marker(r, d, t->trace2, t->point2, t->number + 1);
        }
    }
    if (t->segment != kNoSegment) DrawRealtimeSegment(d, t->segment, 0, 0);
    return t->segment;
}

TagRecord* TagDisplayRecord(HWND tagWindow) {
    return tagWindow && IsWindow(tagWindow) ? static_cast<TagRecord*>(GetProp(tagWindow, kPropTag)) : nullptr;
}

// Printing draws from the window's copy, so a text changed in the list record needs this step, or
// a new window, to reach the page.
void CopyTagTexts(TagRecord* display, const TagRecord* from) {
    if (!display || !from) return;
    const char* texts[3] = {from->text1, from->text2, from->text3};
    char** stored[3] = {&display->text1, &display->text2, &display->text3};
    for (int i = 0; i < 3; ++i) {
        if (!texts[i] || !*texts[i]) continue;
        FreeMem(*stored[i]);
        *stored[i] = Copy(texts[i]);
    }
}

// Deletes the tag altogether when its trace has gone, so callers must not keep a node or record
// pointer across the call.
void RebuildTag(GraphReport* r, GraphDrawing* d, int id) {
    TagNode* node = NodeOf(r, id);
    if (!node || !d) return;
    TagRecord* t = node->tag;
    // What the tag showed before goes, also when only its marker or only its window is left.
    if (t->segment != kNoSegment) DeleteSegment(d, t->segment, 0);
    t->segment = kNoSegment;
    if (t->window && IsWindow(t->window)) DestroyWindow(t->window);
    t->window = nullptr;
    FreeTexts(t);
    const TraceVector* a = TraceAt(r, t->trace1);
    const TraceVector* b = t->kind == 1 ? TraceAt(r, t->trace2) : a;
    if (!a || !b) {
        RemoveTag(r, t);
        return;
    }
    // The data may have become shorter than the stored index. The index is then brought into range
    // and nothing is drawn in this pass: point 150 of a trace with 100 points becomes 99, ready
    // for the next rebuild.
    const bool firstOk = t->point1 >= 0 && t->point1 < a->pointCount;
    const bool secondOk = t->kind != 1 || (t->point2 >= 0 && t->point2 < b->pointCount);
    if (!firstOk || !secondOk) {
        if (!firstOk || t->kind != 1) t->point1 = std::clamp(t->point1, 0, std::max(0, a->pointCount - 1));
        if (t->kind == 1 && !secondOk) t->point2 = std::clamp(t->point2, 0, std::max(0, b->pointCount - 1));
        return;
    }
    DrawTagSegment(r, d, t);
    BuildTexts(r, t);
    CreateTagWindow(r, t);
}

void RebuildAllTags(GraphReport* r, GraphDrawing* d) {
    if (!r || !d) return;
    // Ids are gathered first, because RebuildTag can remove nodes and would break a walk along the
    // list.
    std::vector<int> ids;
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag) {
            FreeTexts(n->tag);
            ids.push_back(n->tag->id);
        }
    for (int id : ids) RebuildTag(r, d, id);
    InvalidateRect(d->window, nullptr, TRUE);
}

void PlaceAllTagsAgain(GraphReport* r, GraphDrawing* d) { RebuildAllTags(r, d); }

// Removing one tag shifts those behind it, so the markers and windows of the whole list are taken
// down and made again. The slot goes first, so that new windows get their new places.
int DeleteTag(GraphReport* r, GraphDrawing* d, int id) {
    TagNode* node = ValidPointer(r) ? NodeOf(r, id) : nullptr;
    if (!node) return 0;
    FreeTexts(node->tag);
    RemoveFromSlots(r, id);
    for (TagNode* n = r->tagHead; n; n = n->next) {
        if (!n->tag) continue;
        if (n->tag->segment != kNoSegment) DeleteSegment(d, n->tag->segment, 0);
        n->tag->segment = kNoSegment;
        if (n->tag->window && IsWindow(n->tag->window)) DestroyWindow(n->tag->window);
        n->tag->window = nullptr;
    }
    int ok;
    GmrDeleteTag(r, id, &ok);
    RebuildAllTags(r, d);
    return 1;
}

// Destroying a window makes it free its own copies, so what is freed here belongs to the list
// alone. Segments in the drawing are left as they are.
void FreeAllTags(GraphReport* r) {
    if (!r) return;
    for (TagNode* n = r->tagHead; n;) {
        TagNode* next = n->next;
        if (n->tag) {
            FreeTexts(n->tag);
            if (n->tag->window && IsWindow(n->tag->window)) DestroyWindow(n->tag->window);
            FreeMem(n->tag);
        }
        FreeMem(n);
        n = next;
    }
    r->tagHead = r->tagTail = nullptr;
    FreeMem(r->tagSlots);
    r->tagSlots = nullptr;
}

}  // namespace gw
