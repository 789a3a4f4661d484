// The report file: a header line, then records, each its length (4 bytes) and its fields in a
// fixed order. Fixed texts are stored whole and read back ended within their fields.
#include "xrdio.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ktitools.h"
#include "plat/paths.h"
#include "plat/savefile.h"

namespace {

constexpr char kHeader[] = "XRDIO 1\n";
constexpr std::uint32_t kMaxRecord = 64u << 20;

struct Out {
    std::string& s;
    void Bytes(const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
    void I32(std::int32_t v) { Bytes(&v, sizeof v); }
    void F32(float v) { Bytes(&v, sizeof v); }
    template <class T>
    void Raw(const T& v) {
        Bytes(&v, sizeof v);
    }
};

struct In {
    const char* p;
    const char* end;
    bool ok = true;
    void Bytes(void* to, size_t n) {
        if (!ok || size_t(end - p) < n) {
            ok = false;
            std::memset(to, 0, n);
            return;
        }
        std::memcpy(to, p, n);
        p += n;
    }
    std::int32_t I32() {
        std::int32_t v = 0;
        Bytes(&v, sizeof v);
        return v;
    }
    float F32() {
        float v = 0;
        Bytes(&v, sizeof v);
        return v;
    }
    template <class T>
    void Raw(T& v) {
        Bytes(&v, sizeof v);
    }
    template <size_t N>
    void Text(char (&t)[N]) {
        Bytes(t, N);
        t[N - 1] = 0;
    }
};

std::int32_t* Ints(GraphReport* r, int which) {
    std::int32_t* all[] = {&r->plotKind,       &r->reportKind,    &r->linearFlag,       &r->autoTitle,
                           &r->selectedTrace,  &r->selectedPoint, &r->arrows,           &r->symbols,
                           &r->symbolInterval, &r->traceLabels,   &r->minorGridDisplay, &r->smithGridType,
                           &r->secondGridFlag, &r->scaleFixed,    &r->markerScale};
    return which < int(std::size(all)) ? all[which] : nullptr;
}
constexpr int kIntCount = 15;

void EncodeAxis(Out& o, const AxisRecord* a) {
    o.I32(a ? 1 : 0);
    if (!a) return;
    o.I32(a->orientation);
    o.I32(a->axisNumber);
    o.I32(a->logarithmic);
    o.Raw(a->title);
    o.Raw(a->name);
    o.Raw(a->minimum);
    o.Raw(a->maximum);
    o.I32(a->majorIntervals);
    o.I32(a->minorIntervals);
    o.I32(a->userScaled);
    o.Raw(a->format);
    o.I32(a->autoUnits);
    o.I32(a->side);
    o.Raw(a->attributes);
}

void DecodeAxis(In& in, AxisRecord* a) {
    AxisRecord scratch{};
    if (!a) a = &scratch;  // read past an axis the fresh report lacks
    a->orientation = in.I32();
    a->axisNumber = in.I32();
    a->logarithmic = in.I32();
    in.Text(a->title);
    in.Text(a->name);
    in.Raw(a->minimum);
    in.Raw(a->maximum);
    a->majorIntervals = in.I32();
    a->minorIntervals = in.I32();
    a->userScaled = in.I32();
    in.Raw(a->format);
    a->autoUnits = in.I32();
    a->side = in.I32();
    in.Raw(a->attributes);
    a->attributes.font.lfFaceName[sizeof a->attributes.font.lfFaceName - 1] = 0;
}

// The fields of one record into a fresh report; false when the record is damaged.
bool Decode(In& in, GraphReport* r, plat::RECT* placement) {
    for (int i = 0; i < kIntCount; ++i) *Ints(r, i) = in.I32();
    r->polarScale = in.F32();
    r->refTermRe = in.F32();
    r->refTermIm = in.F32();
    in.Text(r->subTitle);
    in.Text(r->pathText);
    in.Text(r->textLine3);
    in.Text(r->title);
    in.Text(r->textLine5);
    in.Text(r->dateText);
    in.Text(r->timeText);
    in.Raw(r->items);
    in.Raw(r->traceAttributes);
    const std::int32_t responses = in.I32();
    if (!in.ok || responses < 0 || responses > GRAPH_MAX_TRACES) return false;
    for (int i = 0; i < responses; ++i) {
        ReportResponse& q = r->responses[i];
        in.Raw(q);
        q.expression[sizeof q.expression - 1] = 0;
        q.source[sizeof q.source - 1] = 0;
        for (auto& f : q.functions) f[sizeof f - 1] = 0;
        if (q.functionCount < 0 || q.functionCount > 3) q.functionCount = 0;
    }
    r->responseCount = responses;
    for (AxisRecord* a : r->axes)
        if (in.I32()) DecodeAxis(in, a);
    const std::int32_t labels = in.I32();
    if (!in.ok || labels < 0 || labels > GRAPH_MAX_LABELS) return false;
    for (int i = 0; i < labels; ++i) {
        const std::int32_t n = in.I32();
        if (!in.ok || n < 0 || n > in.end - in.p) return false;
        auto* l = static_cast<LabelRecord*>(GetMem(sizeof(LabelRecord)));
        if (!l) return false;
        l->text = static_cast<char*>(GetMem(unsigned(n) + 1));
        if (l->text) {
            in.Bytes(l->text, size_t(n));
            l->text[n] = 0;
        } else {
            in.p += n;
        }
        l->x = in.I32();
        l->y = in.I32();
        in.Raw(l->attributes);
        l->segment = GRAPH_NO_SEGMENT;
        r->labels[r->labelCount++] = l;
    }
    const std::int32_t traces = in.I32();
    if (!in.ok || traces < 0 || traces > GRAPH_MAX_TRACES) return false;
    for (int i = 0; i < traces; ++i) {
        auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
        if (!t) return false;
        for (int& seg : t->segments) seg = GRAPH_NO_SEGMENT;
        in.Raw(t->style);
        t->drawKind = in.I32();
        r->traces[i] = t;
        r->traceCount = i + 1;
    }
    r->creationTraceCount = r->traceCount;
    placement->left = in.I32();
    placement->top = in.I32();
    placement->right = in.I32();
    placement->bottom = in.I32();
    // A data table's layout block follows; records written before tables were saved end here.
    if (in.ok && in.p != in.end) {
        const std::int32_t n = in.I32();
        if (!in.ok || n != XRDIO_TABLE_DATA_SIZE || r->plotKind != kPlotTable) return false;
        r->tableData = GetMem(unsigned(n));
        if (!r->tableData) return false;
        in.Bytes(r->tableData, size_t(n));
    }
    return in.ok && in.p == in.end;
}

void FreeRead(GraphReport* r) {
    for (int i = 0; i < r->traceCount; ++i) FreeMem(r->traces[i]);
    r->traceCount = 0;
    for (int i = 0; i < r->labelCount; ++i) {
        if (r->labels[i]) FreeMem(r->labels[i]->text);
        FreeMem(r->labels[i]);
        r->labels[i] = nullptr;
    }
    r->labelCount = 0;
    FreeMem(r->tableData);
    r->tableData = nullptr;
    for (AxisRecord*& a : r->axes) {
        if (!a) continue;
        FreeMem(a->minHolder);
        FreeMem(a->maxHolder);
        FreeMem(a);
        a = nullptr;
    }
    FreeMem(r);
}

bool ReadAll(const char* file, std::string* text) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
    text->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

}  // namespace

std::string XRDIOHeader() { return kHeader; }

void XRDIOEncode(const GraphReport* report, const plat::RECT* placement, std::string* out) {
    std::string body;
    Out o{body};
    auto* r = const_cast<GraphReport*>(report);
    for (int i = 0; i < kIntCount; ++i) o.I32(*Ints(r, i));
    o.F32(r->polarScale);
    o.F32(r->refTermRe);
    o.F32(r->refTermIm);
    o.Raw(r->subTitle);
    o.Raw(r->pathText);
    o.Raw(r->textLine3);
    o.Raw(r->title);
    o.Raw(r->textLine5);
    o.Raw(r->dateText);
    o.Raw(r->timeText);
    o.Raw(r->items);
    o.Raw(r->traceAttributes);
    const int responses = r->responseCount < 0                  ? 0
                          : r->responseCount > GRAPH_MAX_TRACES ? GRAPH_MAX_TRACES
                                                                : r->responseCount;
    o.I32(responses);
    for (int i = 0; i < responses; ++i) o.Raw(r->responses[i]);
    for (const AxisRecord* a : r->axes) EncodeAxis(o, a);
    int labels = 0;
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i) labels += r->labels[i] ? 1 : 0;
    o.I32(labels);
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i) {
        const LabelRecord* l = r->labels[i];
        if (!l) continue;
        const std::int32_t n = l->text ? std::int32_t(std::strlen(l->text)) : 0;
        o.I32(n);
        o.Bytes(l->text ? l->text : "", size_t(n));
        o.I32(l->x);
        o.I32(l->y);
        o.Raw(l->attributes);
    }
    const int traces = r->traceCount < 0 ? 0 : r->traceCount > GRAPH_MAX_TRACES ? GRAPH_MAX_TRACES : r->traceCount;
    o.I32(traces);
    for (int i = 0; i < traces; ++i) {
        GraphAttributes style{};
        std::int32_t form = 999;  // no trace: nothing to give back
        if (r->traces[i]) {
            style = r->traces[i]->style;
            form = r->traces[i]->drawKind;
        }
        o.Raw(style);
        o.I32(form);
    }
    const plat::RECT p = placement ? *placement : plat::RECT{};
    o.I32(p.left);
    o.I32(p.top);
    o.I32(p.right);
    o.I32(p.bottom);
    if (r->plotKind == kPlotTable && r->tableData) {
        o.I32(XRDIO_TABLE_DATA_SIZE);
        o.Bytes(r->tableData, XRDIO_TABLE_DATA_SIZE);
    }
    const auto n = std::uint32_t(body.size());
    out->append(reinterpret_cast<const char*>(&n), sizeof n);
    out->append(body);
}

int XRDIOWrite(const char* file, const GraphReport* report, const plat::RECT* placement, int append) {
    if (!file || !ValidPointer(report)) return 0;
    std::string text;
    if (append && ReadAll(file, &text) && text.compare(0, sizeof kHeader - 1, kHeader) != 0) text.clear();
    if (text.empty()) text = kHeader;
    XRDIOEncode(report, placement, &text);
    return plat::SaveFileContents(file, text) ? 1 : 0;
}

int XRDIORead(const char* file, int max, GraphReport** reports, plat::RECT** placements) {
    std::string text;
    if (!file || !reports || !placements || max <= 0 || !ReadAll(file, &text)) return 0;
    if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return 0;
    size_t at = sizeof kHeader - 1;
    int n = 0;
    while (n < max && text.size() - at >= 4) {
        std::uint32_t len = 0;
        std::memcpy(&len, text.data() + at, sizeof len);
        at += sizeof len;
        if (len > kMaxRecord || len > text.size() - at) break;
        auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
        auto* p = static_cast<plat::RECT*>(GetMem(sizeof(plat::RECT)));
        if (!r || !p) {
            FreeMem(r);
            FreeMem(p);
            break;
        }
        InitializeGraphicsStructure(r, 1);
        In in{text.data() + at, text.data() + at + len};
        if (!Decode(in, r, p)) {
            FreeRead(r);
            FreeMem(p);
            break;
        }
        at += len;
        reports[n] = r;
        placements[n] = p;
        ++n;
    }
    return n;
}

int XRDIOGetDataFileList(const char* file, int max, std::vector<std::string>* files) {
    std::string text;
    if (!file || !files || max <= 0 || !ReadAll(file, &text) || text.size() <= std::strlen(kHeader) ||
        text.compare(0, std::strlen(kHeader), kHeader) != 0)
        return 0;
    std::string store = file;
    const size_t slash = store.find_last_of("/\\"), dot = store.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) store.resize(dot);
    store += ".sig";
    if (!plat::FileExists(store)) return 0;
    files->push_back(store);
    return 1;
}
