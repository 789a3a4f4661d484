// Report building and trace evaluation.
#include "plat/plat.h"
#include "report.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "analysis.h"
#include "runguard.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "ktitools.h"
#include "services.h"

namespace jq {

// Read both ways: ReportKindOfDomain goes from a name to the number kept in
// GraphReport::reportKind, and DomainOfReportKind goes back to the name that BuildResponseTraces
// hands to the engine.
const KindName kReportKinds[6] = {{10, "Time"},  {20, "Mixer Spurs"}, {30, "Spectral"},
                                  {50, "Sweep"}, {60, "Budget"},      {70, "Multi Tone"}};
const KindName kPlotTypes[3] = {
    {kPlotRect, "Rectangular Plot"}, {kPlotPolar, "Polar Plot"}, {kPlotTable, "Data Table"}};

namespace {

// The longest text a field holds, leaving its last byte for the terminator. Copy applies this
// limit to expression, source and functions alike, so none of them may be smaller than expression.
constexpr size_t kField = sizeof(ReportResponse::expression) - 1;

// A text of blanks and tabs alone gives npos for both ends, so `a` is tested before the length is
// computed. For "  Period=3; " a is 2 and b is 10, which keeps 9 characters.
std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Cuts the text at kField and terminates it in either case. The cut is silent, which is why
// BuildReport checks lengths before it fills anything.
void Copy(char* field, const std::string& text) {
    std::memcpy(field, text.data(), std::min(text.size(), kField));
    field[std::min(text.size(), kField)] = 0;
}

// An empty source leaves the target as it is, so a text the new report already has survives when
// the old one has none.
void CopyText(char* to, const char* from, size_t size) {
    if (from[0]) std::snprintf(to, size, "%s", from);
}

// Copies field by field because the new axis keeps part of its own state: its title unless the old
// axis was user scaled, and its number format unless the condition at the end holds.
void CopyAxis(AxisRecord* to, const AxisRecord* from) {
    to->logarithmic = from->logarithmic;
    std::memcpy(to->name, from->name, sizeof to->name);
    to->minimum = from->minimum;
    to->maximum = from->maximum;
    to->majorIntervals = from->majorIntervals;
    to->minorIntervals = from->minorIntervals;
    to->userScaled = from->userScaled;
    to->attributes = from->attributes;
    to->side = from->side;
    if (from->userScaled) std::memcpy(to->title, from->title, sizeof to->title);
    // A format chosen by hand fits only values in the same unit, so it is carried over just when
    // both axes show that unit.
    if (!from->autoUnits && from->format.unit == to->format.unit) to->format = from->format;
}

// Every response failed or fine: the report goes with its traces when one fails.
GraphReport* Discard(GraphReport* r, const char* format, int row) {
    FreeReport(r);
    char text[160];
    std::snprintf(text, sizeof text, format, row);
    ErrorBox(text);
    return nullptr;
}

}  // namespace

// Case is ignored against the domain, then the exact table spelling gives the number: "multi tone"
// matches "Multi Tone" and returns 70.
int ReportKindOfDomain(const std::string& domain) {
    // In this order, as the first match wins.
    for (const char* name : {"Sweep", "Budget", "Multi Tone", "Mixer Spurs", "Time", "Spectral"})
        if (strcasecmp(domain.c_str(), name) == 0)
            for (const KindName& k : kReportKinds)
                if (std::strcmp(k.name, name) == 0) return k.kind;
    return 0;
}

const char* DomainOfReportKind(int kind) {
    for (const KindName& k : kReportKinds)
        if (k.kind == kind) return k.name;
    return "";
}

// The comparison is exact, case included. An empty output, as ComboText returns for a disabled
// box, also ends as a rectangular plot.
int PlotTypeOfOutput(const std::string& output) {
    for (const KindName& k : kPlotTypes)
        if (output == k.name) return k.kind;
    return kPlotRect;
}

const char* OutputOfPlotType(int type) {
    for (const KindName& k : kPlotTypes)
        if (k.kind == type) return k.name;
    return "";
}

// "S21" and "dB" give "S21 dB;". FillFromReport takes this apart again at the last blank and the
// ";", so the two must change together.
std::string ResponseExpression(const ResponseSpec& r) { return r.response + " " + r.function + ";"; }

// "3" gives 3, while an empty cell (0 from atoi) and "7" both give 1.
int AxisOfCell(const std::string& cell) {
    const int a = std::atoi(cell.c_str());
    return a < 1 || a > 4 ? 1 : a;
}

// "F" with "All" gives "F;", and "F" with "1 2.5 " gives "F=1 2.5 ". RestoreSweepSelection reads
// both forms back and tells them apart by the "=".
std::string SweepQualifier(const std::string& name, const std::string& values) {
    if (values.empty() || strcasecmp(values.c_str(), "All") == 0) return name + ";";
    return name + "=" + values;
}

// The qualifiers come in a fixed order, period, first sweep, second sweep, and every response
// receives the same ones. RestoreSweepSelection depends on this when it reads just the first
// response.
void FillResponses(GraphReport* r, const ReportSelection& s) {
    std::vector<std::string> qualifiers;
    if (s.period > 0) qualifiers.push_back("Period=" + std::to_string(s.period) + ";");
    if (!s.sweep1.empty()) qualifiers.push_back(SweepQualifier(s.sweep1, s.values1));
    if (!s.sweep2.empty()) qualifiers.push_back(SweepQualifier(s.sweep2, s.values2));
    for (size_t i = 0; i < s.responses.size() && i < GRAPH_MAX_TRACES; ++i) {
        ReportResponse& resp = r->responses[i];
        resp = ReportResponse{};
        Copy(resp.expression, ResponseExpression(s.responses[i]));
        Copy(resp.source, s.source);
        for (size_t q = 0; q < qualifiers.size() && q < 3; ++q) Copy(resp.functions[q], qualifiers[q]);
        resp.functionCount = int(std::min<size_t>(qualifiers.size(), 3));
        // words[1] keeps the axis: BuildReport passes it to the evaluation and FillFromReport
        // shows it in the grid again.
        resp.words[1] = AxisOfCell(s.responses[i].axisCell);
    }
}

// Checks, fills and then evaluates the selection, one response at a time. The caller owns the
// report returned; on a failed response Discard has already freed it with the traces made so far.
GraphReport* BuildReport(const ReportSelection& s) {
    // Done before anything is allocated. Copy would shorten a long expression without notice and
    // drop its closing ";".
    for (size_t i = 0; i < s.responses.size(); ++i)
        if (ResponseExpression(s.responses[i]).size() > kField || s.values1.size() > kField ||
            s.values2.size() > kField) {
            char text[160];
            std::snprintf(text, sizeof text, "The response of trace %zu is too long: %zu characters at most.\n", i + 1,
                          kField);
            ErrorBox(text);
            return nullptr;
        }
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    if (!r) return nullptr;
    InitializeGraphicsStructure(r, 1);
    if (!s.title.empty()) SetReportTitle(r, s.title.c_str());
    // The kind and the plot type must be set before the loop below, since BuildResponseTraces
    // reads both from the report to tell the engine what to evaluate.
    r->reportKind = ReportKindOfDomain(s.domain);
    SetPlotType(r, PlotTypeOfOutput(s.output));
    FillResponses(r, s);
    for (size_t i = 0; i < s.responses.size() && i < GRAPH_MAX_TRACES; ++i) {
        // Masked for one response at a time, so that a floating-point error is found by the check
        // after the call. Both ways out of the check restore the exceptions.
        MaskAnalysisFpExceptions();
        const int built = BuildResponseTraces(r, r->responses[i].words[1], int(i));
        r->responses[i].words[0] = built;
        // Tested before `built`, so a floating-point error discards the report even when the
        // evaluation returned success.
        if (FpErrorOccurred()) {
            RestoreFpExceptions();
            return Discard(r, "A Floating-Point Error Occurred for Trace %d.\n", int(i) + 1);
        }
        RestoreFpExceptions();
        if (!built) return Discard(r, "A Syntax Error or Data Extraction Failure Occurred for Trace %d.\n", int(i) + 1);
        // Raised after success, so responseCount covers evaluated responses, whereas FillResponses
        // has already written all of them.
        ++r->responseCount;
    }
    return r;
}

// Sends the qualifiers first and the main expression last, then marks the traces that resulted. A
// return of 0 can leave traces already appended; BuildReport discards the whole report in that
// case.
int BuildResponseTraces(GraphReport* r, int axis, int index) {
    if (!ValidPointer(r) || index < 0 || index >= GRAPH_MAX_TRACES) return 0;
    if (r->traceCount >= GRAPH_MAX_TRACES) {
        ErrorBox("Sorry, cannot add more traces.");
        return 0;
    }
    ReportResponse& resp = r->responses[index];
    // Ids follow from the previous response, 0, 1, 2 and so on, so responses have to be evaluated
    // in index order.
    resp.id = index == 0 ? 0 : r->responses[index - 1].id + 1;
    const int t0 = r->traceCount;
    SysSetSourceDomainOutputType(resp.source, DomainOfReportKind(r->reportKind), OutputOfPlotType(r->plotKind));
    // The fifth argument is 1 for the first expression of a response and 0 for the others. With
    // two qualifiers the calls pass 1, 0, 0; without any, the main expression passes the 1 itself.
    for (int j = 0; j < resp.functionCount && j < 3; ++j) {
        const std::string q = Trimmed(resp.functions[j]);
        if (!JQParseExpression(q.c_str(), r, 0, axis, j == 0 ? 1 : 0, 0, EngineMessageCallback)) return 0;
    }
    if (!JQParseExpression(resp.expression, r, 1, axis, resp.functionCount == 0 ? 1 : 0, 0, EngineMessageCallback))
        return 0;
    if (bIsContourPlot(r) && !GetContourTraces(r, r->contourSetCount - 1)) return 0;
    // One response may add several traces: with t0 at 3 and a final count of 5, traces 3 and 4 get
    // this id.
    for (int t = t0; t < r->traceCount; ++t)
        if (r->traces[t]) r->traces[t]->responseId = resp.id;
    return 1;
}

namespace {

char* CopyOfText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* c = static_cast<char*>(GetMem(unsigned(n)));
    if (c) std::memcpy(c, text, n);
    return c;
}

// The old report's tags, each a record of its own with its own texts, appended in order to the
// new report's list, and its slot table when the new report has none yet. The tags are drawn
// again, with windows of their own, when the graph is built from the new report.
void CopyTags(const GraphReport* old, GraphReport* fresh, bool polar) {
    if (!old->tagHead) return;
    if (old->tagSlots && !fresh->tagSlots) {
        fresh->tagSlots = static_cast<TagSlot*>(GetMem(unsigned(sizeof(TagSlot) * GRAPH_TAG_SLOTS)));
        if (fresh->tagSlots) std::memcpy(fresh->tagSlots, old->tagSlots, sizeof(TagSlot) * GRAPH_TAG_SLOTS);
    }
    for (const TagNode* n = old->tagHead; n; n = n->next) {
        // A node without a record is passed over, so the new list can be shorter than the old.
        if (!n->tag) continue;
        auto* node = static_cast<TagNode*>(GetMem(sizeof(TagNode)));
        auto* tag = static_cast<TagRecord*>(GetMem(sizeof(TagRecord)));
        if (!node || !tag) {
            FreeMem(node);
            FreeMem(tag);
            return;
        }
        *tag = *n->tag;
        // The structure copy above still points to the old report's texts. Each pointer is
        // replaced or cleared here so that the two reports share none.
        tag->text1 = CopyOfText(n->tag->text1);
        tag->text2 = CopyOfText(n->tag->text2);
        tag->text3 = polar ? CopyOfText(n->tag->text3) : nullptr;
        // The segment and the window belong to the old drawing and must not be reached through the
        // new tag.
        tag->segment = GRAPH_NO_SEGMENT;
        tag->window = nullptr;
        *node = TagNode{tag, fresh->tagTail, nullptr};
        if (fresh->tagTail)
            fresh->tagTail->next = node;
        else
            fresh->tagHead = node;
        fresh->tagTail = node;
    }
}

}  // namespace

// Needs the new report with its traces built, because styles are matched to traces by index. Axes,
// zoom, labels and tags are tied to the plot kind and are copied just when both kinds agree.
// Neither report is freed here.
int CopyReportSettings(GraphReport* old, GraphReport* fresh) {
    if (!ValidPointer(old) || !ValidPointer(fresh)) return 0;
    const bool same = old->plotKind == fresh->plotKind;
    fresh->graphicChild = old->graphicChild;
    fresh->frame = old->frame;
    fresh->linearFlag = old->linearFlag;
    fresh->creationTraceCount = fresh->traceCount;
    CopyText(fresh->subTitle, old->subTitle, sizeof fresh->subTitle);
    CopyText(fresh->pathText, old->pathText, sizeof fresh->pathText);
    CopyText(fresh->textLine3, old->textLine3, sizeof fresh->textLine3);
    CopyText(fresh->textLine5, old->textLine5, sizeof fresh->textLine5);
    CopyText(fresh->dateText, old->dateText, sizeof fresh->dateText);
    fresh->minorGridDisplay = old->minorGridDisplay;
    fresh->smithGridType = old->smithGridType;
    fresh->secondGridFlag = old->secondGridFlag;
    fresh->polarScale = old->polarScale;
    std::memcpy(fresh->items, old->items, sizeof fresh->items);
    std::memcpy(fresh->traceAttributes, old->traceAttributes, sizeof fresh->traceAttributes);
    for (int i = 0; i < old->traceCount && i < fresh->traceCount; ++i)
        if (old->traces[i] && fresh->traces[i]) fresh->traces[i]->style = old->traces[i]->style;
    for (int a = 0; a < 5 && same; ++a)
        if (old->axes[a] && fresh->axes[a]) CopyAxis(fresh->axes[a], old->axes[a]);
    if (same) {
        fresh->zoomed = old->zoomed;
        if (old->zoomed) {
            fresh->viewGeometry = old->viewGeometry;
            std::memcpy(fresh->fullExtents, old->fullExtents, sizeof fresh->fullExtents);
        }
        // Labels are appended after those the new report already has, up to GRAPH_MAX_LABELS. A
        // failed allocation ends the copying and keeps the labels made so far.
        for (int i = 0; i < old->labelCount && fresh->labelCount < GRAPH_MAX_LABELS; ++i) {
            const LabelRecord* from = old->labels[i];
            if (!from) continue;
            auto* l = static_cast<LabelRecord*>(GetMem(sizeof(LabelRecord)));
            if (!l) break;
            *l = *from;
            l->text = CopyOfText(from->text ? from->text : "");
            fresh->labels[fresh->labelCount++] = l;
        }
        CopyTags(old, fresh, old->plotKind == kPlotPolar);
    }
    fresh->arrows = old->arrows;
    fresh->symbols = old->symbols;
    fresh->symbolInterval = old->symbolInterval;
    fresh->traceLabels = old->traceLabels;
    fresh->refTermRe = old->refTermRe;
    fresh->refTermIm = old->refTermIm;
    fresh->gainCircleRadius = old->gainCircleRadius;
    fresh->gainCentreX = old->gainCentreX;
    fresh->gainCentreY = old->gainCentreY;
    fresh->gammaMagnitude = old->gammaMagnitude;
    fresh->gammaAngle = old->gammaAngle;
    return 1;
}

// Puts an empty trace with four value arrays into the slot at traceCount, and leaves traceCount
// itself unchanged. For 101 points each array takes 808 bytes.
void AllocContourTrace(GraphReport* r, int points) {
    if (!ValidPointer(r) || r->traceCount >= GRAPH_MAX_TRACES || points < 0) return;
    auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
    if (!t) return;
    for (int& seg : t->segments) seg = GRAPH_NO_SEGMENT;
    t->style.colour = plat::COLORREF(-1);
    t->pointCount = points;
    const unsigned size = unsigned(points) * sizeof(double);
    for (double** a : {&t->xValues, &t->xValues2, &t->yValues, &t->yValues2}) *a = static_cast<double*>(GetMem(size));
    r->traces[r->traceCount] = t;
}

// The trace vectors go first, while the report that points to them still exists.
void FreeReport(GraphReport* r) {
    if (!ValidPointer(r)) return;
    FreeTraceVectors(r);
    FreeGraph(r);
}

}  // namespace jq
