// Report attributes: the colour, pen and font records of a graph, reloaded from the settings
// and applied to the segments of its drawing; the library's highlight colour.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"
#include "plat/profile.h"

namespace gw {

namespace {

// A dashed or dotted pen is drawn one unit wide.
void PenRule(int style, int* width) {
    // GDI's CreatePen draws a dashed or dotted style as a solid line once the width is above one,
    // so a style of 2 read with a width of 5 becomes style 2, width 1. A style of 0 keeps its
    // width.
    if (style != 0) *width = 1;
}

// The height is passed negated: a negative LOGFONT height asks for a character height, a positive
// one for a cell height that includes the internal leading.
LOGFONT DefaultTraceFont(HWND child) { return ArialFont(-iPointSizeToLogical(child, 12), 700, 0); }

// The record is taken by value, so Apply can vary the pen and fill for one segment while the
// report's own item stays as it is.
GraphAttributes WithStyle(GraphAttributes a, int style, int width, int fill) {
    a.lineStyle = style;
    a.width = width;
    a.fillMode = fill;
    return a;
}

// Refills the records from the settings and restyles no segment; UpdateGraphicWindowAttributes
// runs Apply afterwards to carry them into the drawing. Items come first, because the axes copy
// theirs from the finished items.
void Reload(GraphReport* r, GraphDrawing* d) {
    // A few values for each trace: the settings are looked at once for them all.
    const plat::ProfileReadScope settings;
    // Items start as copies of this template with their own colour, so a field that no later line
    // sets keeps the value given here, such as width 1 and line style 0.
    GraphAttributes tmpl{};
    tmpl.colour = 0;
    tmpl.secondColour = 0xFFFF;
    tmpl.width = 1;
    tmpl.lineStyle = 0;
    tmpl.fillMode = -1;
    tmpl.setFlag = 1;
    tmpl.font = d->font;
    COLORREF colours[kItemCount];
    INIReadGraphicsColor(colours);
    for (int k = 0; k < kItemCount; ++k) {
        r->items[k] = tmpl;
        r->items[k].colour = colours[k];
    }
    ReadINIFont("GraphicsTitleFont", &r->items[kItemTitles].font, nullptr);
    ReadINIFont("GraphicsSubTitleFont", &r->items[kItemLabels].font, nullptr);
    ReadINIFont("GraphicsTagFont", &r->items[kItemTags].font, nullptr);
    int style, width;
    INIReadGridLineStyle(1, &style, &width);
    // The rule runs on the local pair before it is stored, so the item already holds a width that
    // its style can be drawn with.
    PenRule(style, &width);
    r->items[kItemMajorGrid].lineStyle = style;
    r->items[kItemMajorGrid].width = width;
    ReadINIFont("GraphMajorFont", &r->items[kItemMajorGrid].font, nullptr);
    r->minorGridDisplay = ReadIniMinorGridFlag();
    INIReadGridLineStyle(0, &style, &width);
    PenRule(style, &width);
    r->items[kItemMinorGrid].lineStyle = style;
    r->items[kItemMinorGrid].width = width;
    INIReadGraphAxisFont(-1, &r->items[kItemRhoAxis].font, nullptr);
    r->items[kItemRhoAxis].width = 10;
    INIReadGraphAxisFont(-2, &r->items[kItemCircularAxis].font, nullptr);
    // Axis n, its font setting n and item kItemXAxis + n go together; the five axis items must
    // stay consecutive and in this order.
    for (int n = 0; n <= 4; ++n) {
        INIReadGraphAxisFont(n, &r->items[kItemXAxis + n].font, nullptr);
        r->items[kItemXAxis + n].setFlag = 1;
    }
    // A polar graph takes its circular axis from axes[0]. The fill and width are changed in the
    // axis's own copy, so the item keeps the values it was given above. The rho axis has no such
    // copy and is styled from its item in Apply.
    if (IsPolar(r)) {
        if (r->axes[0]) {
            r->axes[0]->attributes = r->items[kItemCircularAxis];
            r->axes[0]->attributes.fillMode = kFillNone;
            r->axes[0]->attributes.width = 10;
        }
    } else {
        for (int n = 0; n <= 4; ++n)
            if (r->axes[n]) r->axes[n]->attributes = r->items[kItemXAxis + n];
    }
    // The eight polar grid kinds use consecutive items from kItemGridKind0, the same indexing
    // Apply and StoreObjectAttribute use with a grid's kind.
    for (int n = 0; n < 8; ++n) {
        INIReadPolarGridLineStyle(n, &style, &width);
        PenRule(style, &width);
        GraphAttributes& g = r->items[kItemGridKind0 + n];
        g.lineStyle = style;
        g.width = width;
        INIReadPolarGridFont(n, &g.font, nullptr);
    }
    const int total = INIReadNumTotalTraceColor();
    const LOGFONT traceFont = DefaultTraceFont(r->graphicChild);
    // The colour pairs repeat after the stored count: each is read once.
    std::vector<std::array<COLORREF, 2>> pairs;
    // Runs over the traces or the stored colours, whichever are more, but past 16 only while there
    // are traces, since just 16 default records exist. With 3 traces and 20 stored colours it
    // stops after j = 15; with 20 traces and 8 colours it goes on to j = 19.
    for (int j = 0; j < std::max(r->traceCount, total) && !(j >= 16 && j >= r->traceCount); ++j) {
        // While j is below the stored count one pair is added per pass, so pairs[j % total] has
        // been read by the time it is used. With 8 stored pairs, trace 19 takes pair 3.
        if (j < total) {
            COLORREF read[2] = {0, 0xFFFF};
            INIReadGraphicsTraceColor(j, read, IsPolar(r) ? 1 : 0);
            pairs.push_back({read[0], read[1]});
        }
        const std::array<COLORREF, 2>& pair = pairs[size_t(j % total)];
        INIReadTraceLineStyle(j, &style, &width);
        PenRule(style, &width);
        int fill = 0;
        INIReadTraceFillStyle(j, &fill);
        // Just a polar trace has a use for the stored second colour, for its second segment; on
        // other graphs the record gets the fixed 0xFFFF.
        GraphAttributes a{pair[0], IsPolar(r) ? pair[1] : COLORREF(0xFFFF), width, style, fill, 1, traceFont};
        // The first 16 results are also the defaults that TraceLooks hands to traces whose record
        // is unset; a trace beyond them still gets its own style below.
        if (j < 16) r->traceAttributes[j] = a;
        if (TraceVector* t = TraceAt(r, j)) {
            t->style = a;
            // Set after the default record was stored, so the width of 30 belongs to this trace
            // alone and overrides the one-unit rule for dashed pens.
            if (t->drawKind == 4 || t->drawKind == 5) t->style.width = 30;
        }
    }
}

// Attribute changes gathered by segment, then made in one walk over the drawing: styling a
// graph of many traces walked its thousands of objects once for each change. Each object takes
// its segment's changes in the order they were asked; a font asked of a segment turns its axis
// title as SetSegmentAttribute does.
class SegmentBatch {
public:
    // Queues a whole record for a segment. The record is copied into styles_, so the caller may
    // pass a temporary. A segment that was not drawn is skipped, which lets callers pass ids
    // unchecked.
    void style(int seg, const GraphAttributes& a) {
        if (seg == kNoSegment) return;
        // The index is taken before the push below, so it is the place the new record will have.
        add(seg, Op{int(styles_.size()), 0, 0, -1});
        styles_.push_back(a);
    }
    // Queues one attribute. For kFont the value is a pointer to a LOGFONT and just the pointer is
    // kept, so the font must stay alive and in place until apply has run.
    void code(int seg, int c, std::intptr_t v) {
        if (seg == kNoSegment) return;
        add(seg, Op{-1, c, v, -1});
        if (c == kFont) turned_.push_back(seg);
    }
    // Needed after a whole style, which carries a font as well but, unlike code with kFont, does
    // not ask for the turn itself.
    void turnTitle(int seg) { turned_.push_back(seg); }
    // Makes the queued changes. It is const and leaves the queue full, so the callers here build a
    // fresh batch for one use.
    void apply(GraphDrawing* d) const {
        if (!runs_.empty())
            for (DrawingObject* o = d->first; o; o = o->next) {
                // Looked up per object because a segment can own many objects, scattered along the
                // drawing's list; objects of segments with no change cost one lookup.
                const auto it = runs_.find(o->segment);
                if (it == runs_.end()) continue;
                // Follows the segment's chain from its first change; an index of -1 ends it. When
                // two changes set the same attribute, the later one wins.
                for (int k = it->second.first; k >= 0; k = ops_[size_t(k)].next) {
                    const Op& op = ops_[size_t(k)];
                    if (op.style >= 0)
                        StyleObject(d, o, styles_[size_t(op.style)]);
                    else
                        SetAttributeOfObject(d, o, op.code, op.value);
                }
            }
        // Turning comes after the walk because it writes the escapement into the text's font,
        // which a font change made later would replace.
        for (int seg : turned_) RotateAxisTitle(d, seg);
    }

private:
    // One queued change: a whole style when style is 0 or more, otherwise a code with its value.
    struct Op {
        int style;  // the index of a whole style, or -1 for the one code
        int code;
        std::intptr_t value;
        int next;  // the segment's next change, or -1
    };
    // Each segment's changes chained in the order asked: its first and its last.
    void add(int seg, const Op& op) {
        // Links are indices into ops_, not pointers, because the vector moves its elements as it
        // grows.
        const int at = int(ops_.size());
        ops_.push_back(op);
        // A segment's first change starts a run whose first and last are the same. Later ones are
        // hung on the last: if segment 7 gets ops 0 and 2 and segment 5 gets op 1, the run of 7 is
        // (0, 2) and ops_[0].next is 2.
        const auto [it, fresh] = runs_.try_emplace(seg, at, at);
        if (!fresh) {
            ops_[size_t(it->second.second)].next = at;
            it->second.second = at;
        }
    }
    std::vector<Op> ops_;
    std::vector<GraphAttributes> styles_;
    // Segment id to the indices of its first and last change in ops_.
    std::unordered_map<int, std::pair<int, int>> runs_;
    std::vector<int> turned_;
};

// The traces' segments styled from their records; a refresh after new data neither fills in
// unset records nor touches the label segments.
void TraceLooks(GraphReport* r, bool refreshOnly, SegmentBatch& b) {
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
        TraceVector* t = r->traces[i];
        if (!t) continue;
        // The 16 default records are reused in turn, so trace 17 falls back on record 1.
        const GraphAttributes& slot = r->traceAttributes[i % 16];
        if (IsRect(r)) {
            // A width of -1 marks a record not yet filled in. It then takes the default colour and
            // width with a solid line and no fill, and the font of the first default record; its
            // second colour is kept as it was.
            if (t->style.width == -1 && !refreshOnly) {
                t->style = GraphAttributes{slot.colour,      t->style.secondColour,     slot.width, 0, kFillNone,
                                           t->style.setFlag, r->traceAttributes[0].font};
            }
            const int seg = t->segments[kSegRect];
            // These draw kinds have their area filled in the trace's own colour. The codes are
            // queued one by one because a whole record has a single main colour and no separate
            // fill colour.
            if (t->drawKind == 2 || t->drawKind == 3 || t->drawKind == 6) {
                b.code(seg, kColour, t->style.colour);
                b.code(seg, kFill, t->style.colour);
                b.code(seg, kFillMode, t->style.fillMode);
                b.code(seg, kWidth, t->style.width);
                b.code(seg, kPenStyle, t->style.lineStyle);
            } else {
                b.style(seg, t->style);
            }
        } else if (IsPolar(r)) {
            if (t->style.width == -1 && !refreshOnly) {
                t->style = GraphAttributes{slot.colour,      slot.secondColour,         slot.width, 0, kFillNone,
                                           t->style.setFlag, r->traceAttributes[0].font};
            }
            // A polar trace is two segments that share one record: both are drawn solid, the first
            // in the main colour and the second in secondColour. Working on copies leaves the
            // trace's record alone.
            GraphAttributes first = t->style;
            first.lineStyle = 0;
            b.style(t->segments[kSegPolarA], first);
            GraphAttributes second = first;
            second.colour = t->style.secondColour;
            b.style(t->segments[kSegPolarB], second);
        }
        // The symbols follow the trace's colour and width, so they are queued after the record may
        // have been filled in above.
        b.code(t->segments[kSegSymbol], kColour, t->style.colour);
        b.code(t->segments[kSegSymbol], kWidth, t->style.width);
        b.code(t->segments[kSegSymbol], kVisible, r->symbols == 1);
        if (!refreshOnly) {
            b.code(t->segments[kSegContourLabel], kVisible, r->traceLabels == 1);
            b.code(t->segments[kSegContourLabel], kColour, t->style.colour);
        }
        b.code(t->segments[kSegArrow], kWidth, 15);
        b.code(t->segments[kSegArrow], kVisible, r->arrows == 1);
    }
}

// Outlines the contrast area in black, one unit wide, and fills it with the contrast colour. Both
// segment ids are tried; the batch drops one that is kNoSegment.
void ContrastLooks(GraphReport* r, SegmentBatch& b) {
    for (int seg : {r->polarContrastSegment, r->rectContrastSegment}) {
        b.code(seg, kColour, 0);
        b.code(seg, kFill, r->items[kItemContrast].colour);
        b.code(seg, kFillMode, kFillSolid);
        b.code(seg, kWidth, 1);
    }
}

}  // namespace

// Changes the drawing's objects without invalidating the window, as does ApplyContrastAttributes;
// a repaint is up to the caller, whereas Apply asks for one itself.
void ApplyTraceAttributes(GraphReport* r, GraphDrawing* d, bool refreshOnly) {
    SegmentBatch b;
    TraceLooks(r, refreshOnly, b);
    b.apply(d);
}

void ApplyContrastAttributes(GraphReport* r, GraphDrawing* d) {
    SegmentBatch b;
    ContrastLooks(r, b);
    b.apply(d);
}

namespace {

// Carries the records into the drawing through a single batch, so the order of the calls decides
// which change wins where two touch the same segment.
void Apply(GraphReport* r, GraphDrawing* d) {
    // The background belongs to the drawing and to no segment, so it is set directly and not
    // through the batch.
    SetDrawingAttribute(d, kFill, r->items[kItemBackground].colour);
    SegmentBatch b;
    TraceLooks(r, false, b);
    ContrastLooks(r, b);
    b.code(r->titleSegment, kColour, r->items[kItemTitles].colour);
    // The pointer aims into the report's items, which outlive the batch.
    b.code(r->titleSegment, kFont, reinterpret_cast<std::intptr_t>(&r->items[kItemTitles].font));
    b.style(r->subTitleSegment, WithStyle(r->items[kItemLabels], -1, -1, -1));
    AxisRecord* y1 = AxisInUse(r, 1);
    // A width of 0 marks a Y axis whose attributes are unset. It borrows from axis 1 if that has a
    // width, else from axis 0. Axis 1 is handled first, so if it borrows from axis 0 the later
    // axes find it filled in.
    for (int k = 1; k <= 4; ++k) {
        AxisRecord* a = AxisInUse(r, k);
        if (!a || a->attributes.width != 0) continue;
        a->attributes =
            (y1 && y1->attributes.width != 0) ? y1->attributes : (r->axes[0] ? r->axes[0]->attributes : a->attributes);
    }
    for (int k = 0; k <= 4; ++k) {
        AxisRecord* a = AxisInUse(r, k);
        if (!a || a->segment == kNoSegment) continue;
        b.style(a->segment, a->attributes);
        // The whole style also brings an unrotated font, so the titles of axes 1 to 4 have to be
        // turned again; axis 0 is left level.
        if (k >= 1) b.turnTitle(a->segment);
    }
    if (IsPolar(r)) {
        b.style(r->rhoAxisSegment,
                WithStyle(r->items[kItemRhoAxis], r->items[kItemRhoAxis].lineStyle, r->items[kItemRhoAxis].width, -1));
        for (GridNode* n = r->gridList; n; n = n->next)
            if (n->grid) {
                // A kind outside 0 to 7 is pulled to the nearest end, so it still indexes one of
                // the eight grid items.
                const GraphAttributes& g = r->items[kItemGridKind0 + std::clamp(n->grid->kind, 0, 7)];
                b.style(n->grid->segment, WithStyle(g, g.lineStyle, g.width, -1));
            }
    } else {
        const GraphAttributes& major = r->items[kItemMajorGrid];
        // The one-unit rule is repeated here because ApplyLineStyles and StoreObjectAttribute can
        // put a style and a width into the item without it.
        const int majorWidth = major.lineStyle != 0 ? 1 : major.width;
        b.style(r->gridSegments[8], WithStyle(major, major.lineStyle, majorWidth, -1));
        // Queued after ContrastLooks, so on this path the border of the contrast area takes the
        // major grid's width in place of the 1 asked there.
        b.code(r->rectContrastSegment, kColour, 0);
        b.code(r->rectContrastSegment, kPenStyle, 0);
        b.code(r->rectContrastSegment, kWidth, majorWidth);
        const GraphAttributes& minor = r->items[kItemMinorGrid];
        b.style(r->minorGridSegment, WithStyle(minor, minor.lineStyle, minor.lineStyle != 0 ? 1 : minor.width, -1));
        // Queued after the style, so the display flag has the last word on whether the minor grid
        // shows.
        b.code(r->minorGridSegment, kVisible, r->minorGridDisplay);
    }
    for (TagNode* n = r->tagHead; n; n = n->next)
        if (n->tag) b.style(n->tag->segment, r->items[kItemTags]);
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i)
        if (LabelRecord* l = r->labels[i]) b.style(l->segment, l->attributes);
    b.apply(d);
    InvalidateRect(r->graphicChild, nullptr, TRUE);
}

}  // namespace

// Sets one field of a record and returns 1, or 0 for a null record or an unknown code. Codes 0 and
// 1 both write the one colour. For code 6 the value points to a LOGFONT that is copied; a null
// pointer leaves the font and still returns 1.
int SetAttribute(GraphAttributes* a, int code, std::intptr_t value) {
    if (!a) return 0;
    switch (code) {
    case 0:
    case 1: a->colour = COLORREF(value); return 1;
    case 2: a->lineStyle = int(value); return 1;
    case 3: a->width = int(value); return 1;
    case 4: a->fillMode = int(value); return 1;
    case 5: a->setFlag = int(value); return 1;
    case 6:
        if (value) a->font = *reinterpret_cast<const LOGFONT*>(value);
        return 1;
    default: ErrorBox("SetAttribute:Unknown Object Attribute"); return 0;
    }
}

// Finds which of axes 1 to 4 owns the segment, then turns the text in it that matches the axis
// title. Polar graphs, other segments and empty titles are left untouched.
void RotateAxisTitle(GraphDrawing* d, int segment) {
    GraphReport* r = ReportOf(d);
    if (!ValidPointer(r) || IsPolar(r) || segment == kNoSegment) return;
    const AxisRecord* axis = nullptr;
    for (int k = 1; k <= 4 && !axis; ++k)
        if (const AxisRecord* a = AxisInUse(r, k); a && a->segment == segment) axis = a;
    if (!axis || !axis->title[0]) return;
    // The length is bounded by the array, so a title that fills it without a terminator is not
    // read past its end.
    const size_t n = strnlen(axis->title, sizeof axis->title);
    for (DrawingObject* o = d->first; o; o = o->next) {
        if (o->kind != kText || o->segment != segment) continue;
        auto* t = static_cast<TextPayload*>(o->payload);
        // The segment can hold other texts too, so the title is told apart by its wording; a text
        // that begins with the whole title matches as well.
        if (std::strncmp(t->text, axis->title, n) != 0) continue;
        // Escapement counts tenths of a degree, so 900 is a quarter turn anticlockwise.
        t->font.lfEscapement = 900;
        // Both sizes are read before the box is overwritten, then swapped and centred on y. A text
        // 80 wide and 20 high at x = 100, y = 500 gets the box 100, 460, 120, 540.
        const int w = o->box[2] - o->box[0], h = std::abs(o->box[3] - o->box[1]);
        o->box[0] = o->x;
        o->box[1] = o->y - w / 2;
        o->box[2] = o->x + h;
        o->box[3] = o->y + w / 2;
    }
}

// An empty face name means that no font has been chosen; a font with a face name is left as it is.
void DefaultGraphFont(LOGFONT* f) {
    if (!f || f->lfFaceName[0]) return;
    *f = ArialFont(DefaultFontHeight(), 700, 7);
}

// The array starts with the item colours, holds 16 trace pairs from index 23 to 54 and ends with
// the highlight at 55, so it needs 56 entries. Trace pair 3 is at 29 and 30.
void ApplyColourSet(GraphReport* r, const COLORREF* c) {
    if (!ValidPointer(r) || !ValidPointer(c)) return;
    for (int k = 0; k < kItemCount; ++k) r->items[k].colour = c[k];
    for (int j = 0; j < 16; ++j) {
        r->traceAttributes[j].colour = c[23 + 2 * j];
        r->traceAttributes[j].secondColour = c[24 + 2 * j];
    }
    // The highlight is kept in the library's shared state, so it changes for the other graphs too.
    Lib().highlight = c[55];
    // Apply styles the axes from their own records, so changing the items alone would not show.
    if (IsPolar(r)) {
        if (r->axes[0]) r->axes[0]->attributes.colour = c[kItemCircularAxis];
    } else {
        for (int n = 0; n <= 4; ++n)
            if (r->axes[n]) r->axes[n]->attributes.colour = c[kItemXAxis + n];
    }
    // At least 1 keeps the remainder below defined, and at most 16 keeps the index inside the
    // array. With 6 pairs, trace 7 uses pair 1, which is c[25] and c[26].
    const int pairs = std::clamp(INIReadNumTotalTraceColor(), 1, 16);
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (TraceVector* t = r->traces[i]) {
            t->style.colour = c[23 + 2 * (i % pairs)];
            t->style.secondColour = c[24 + 2 * (i % pairs)];
        }
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i)
        if (r->labels[i]) r->labels[i]->attributes.colour = c[kItemLabels];
    // The 1 keeps the records as just set; with 0 they would be reloaded from the settings and the
    // new colours lost.
    UpdateGraphicWindowAttributes(r, r->frame, 1);
}

// The array needs 18 fonts: titles at 0, axes 0 to 4 at 1 to 5, rho axis 6, circular axis 7, the
// grid kinds at 8 to 15, labels 16 and tags 17. Axes and labels hold copies, which are updated as
// well.
void ApplyFontSet(GraphReport* r, const LOGFONT* f) {
    if (!ValidPointer(r) || !f) return;
    r->items[kItemTitles].font = f[0];
    r->items[kItemLabels].font = f[16];
    r->items[kItemTags].font = f[17];
    for (int k = 0; k < 8; ++k) r->items[kItemGridKind0 + k].font = f[8 + k];
    r->items[kItemRhoAxis].font = f[6];
    r->items[kItemCircularAxis].font = f[7];
    for (int n = 0; n <= 4; ++n) r->items[kItemXAxis + n].font = f[1 + n];
    if (IsPolar(r)) {
        if (r->axes[0]) r->axes[0]->attributes.font = r->items[kItemCircularAxis].font;
    } else {
        for (int n = 0; n <= 4; ++n)
            if (r->axes[n]) r->axes[n]->attributes.font = r->items[kItemXAxis + n].font;
    }
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i)
        if (r->labels[i]) r->labels[i]->attributes.font = f[16];
    UpdateGraphicWindowAttributes(r, r->frame, 1);
}

// Records a change made to a drawn object so that the next Apply does not undo it. It writes just
// the records: the drawing is not touched and nothing is repainted.
void StoreObjectAttribute(GraphReport* r, int kind, int segment, int code, std::intptr_t value) {
    if (!ValidPointer(r)) return;
    switch (kind) {
    case 0:
        for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i) {
            TraceVector* t = r->traces[i];
            if (!t) continue;
            if (IsPolar(r)) {
                const bool first = t->segments[kSegPolarA] == segment, second = t->segments[kSegPolarB] == segment;
                if (!first && !second) continue;
                if (code == kColour || code == kFill)
                    (first ? t->style.secondColour : t->style.colour) = COLORREF(value);
                else
                    SetAttribute(&t->style, code, value);
            } else if (t->segments[kSegRect] == segment) {
                SetAttribute(&t->style, code, value);
            }
        }
        return;
    case 1:
        if (IsRect(r)) {
            SetAttribute(&r->items[kItemMajorGrid], code, value);
            // The contrast border is drawn as wide as the major grid, so its record follows the
            // width.
            if (code == kWidth) SetAttribute(&r->items[kItemContrast], code, value);
        } else {
            // A kind outside 0 to 7 has no item and is passed over here, where Apply would clamp
            // it.
            for (GridNode* n = r->gridList; n; n = n->next)
                if (n->grid && n->grid->segment == segment && n->grid->kind >= 0 && n->grid->kind < 8)
                    SetAttribute(&r->items[kItemGridKind0 + n->grid->kind], code, value);
        }
        return;
    case 2: SetAttribute(&r->items[kItemMinorGrid], code, value); return;
    case 3: SetAttribute(&r->items[kItemTitles], code, value); return;
    case 5:
        // The rho axis is recorded in its item and the circular axis in its own record, matching
        // where Apply reads them.
        if (IsPolar(r)) {
            if (segment == r->rhoAxisSegment) SetAttribute(&r->items[kItemRhoAxis], code, value);
            if (r->axes[0] && r->axes[0]->segment == segment) SetAttribute(&r->axes[0]->attributes, code, value);
        } else {
            for (AxisRecord* a : r->axes)
                if (a && a->segment == segment) SetAttribute(&a->attributes, code, value);
        }
        return;
    case 6:
        // Background and contrast area have a single colour, so the line and fill codes mean the
        // same for them and other codes are ignored.
        if (code == kColour || code == kFill) r->items[kItemBackground].colour = COLORREF(value);
        return;
    case 7:
        if (code == kColour || code == kFill) r->items[kItemContrast].colour = COLORREF(value);
        return;
    case 8:
        for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i)
            if (r->labels[i] && r->labels[i]->segment == segment) SetAttribute(&r->labels[i]->attributes, code, value);
        return;
    default: return;  // the sub-title keeps no record of its own
    }
}

// The array holds 26 pairs of width then style: traces at 0 to 15, major grid 16, minor grid 17,
// grid kinds 18 to 25. Grid kind 0 thus reads pairs[36] and pairs[37], and trace 17 shares pair 1.
void ApplyLineStyles(GraphReport* r, const int* pairs) {
    if (!ValidPointer(r) || !pairs) return;
    auto take = [&](GraphAttributes& a, int k) {
        a.width = pairs[2 * k];
        a.lineStyle = pairs[2 * k + 1];
    };
    take(r->items[kItemMajorGrid], 16);
    take(r->items[kItemMinorGrid], 17);
    for (int k = 0; k < 8; ++k) take(r->items[kItemGridKind0 + k], 18 + k);
    for (int j = 0; j < 16; ++j) take(r->traceAttributes[j], j);
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (TraceVector* t = r->traces[i]) take(t->style, i % 16);
    UpdateGraphicWindowAttributes(r, r->frame, 1);
}

}  // namespace gw

using namespace gw;

// Restyles a graph window. A report that is not valid is looked up from the frame instead. With
// keep at 0 the records are first reloaded, which discards unsaved changes in them; otherwise they
// are applied as they stand. Returns 1 when applied, 0 when no report or drawing is found.
BRV_C_API int UpdateGraphicWindowAttributes(GraphReport* r, HWND frame, int keep) {
    return Guard(0, [&] {
        if (!ValidPointer(r)) r = ReportOfFrame(frame);
        GraphDrawing* d = ValidPointer(r) ? DrawingOf(r) : nullptr;
        if (!ValidPointer(r) || !ValidPointer(d)) return 0;
        if (!keep) Reload(r, d);
        Apply(r, d);
        return 1;
    });
}

BRV_C_API COLORREF GetHighlightColor(void) { return Lib().highlight; }
// Stores the colour and repaints nothing.
BRV_C_API void SetHighlightColor(COLORREF colour) { Lib().highlight = colour; }
