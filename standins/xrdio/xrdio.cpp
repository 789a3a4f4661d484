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

// Turns GraphReport structures into length-prefixed binary records and back again. Encoding
// appends raw values through Out to a string; decoding takes them through In, a cursor bounded by
// the record's end whose ok flag stays false after the first failed read. Nothing in a record
// names its fields, so each writing method and its reading partner must visit the same fields in
// the same order and widths. Writing puts header and records into one string and saves it whole;
// reading checks the header, then allocates, initialises and decodes one report per record, and
// frees a report that fails.
constexpr char kHeader[] = "XRDIO 1\n";
// 64 << 20 is 67,108,864 bytes; a longer length ends the reading before a report is allocated for
// it.
constexpr std::uint32_t kMaxRecord = 64u << 20;

// Structures go field by field, in declaration order and at their own widths, so that no
// padding reaches the file; the layout is what the structures held when written whole.
constexpr std::int32_t UnitFormat::*kFormatFields[] = {&UnitFormat::width, &UnitFormat::precision,
                                                       &UnitFormat::scientific, &UnitFormat::prefix, &UnitFormat::unit};
constexpr plat::LONG plat::LOGFONT::*kFontWords[] = {&plat::LOGFONT::lfHeight, &plat::LOGFONT::lfWidth,
                                                     &plat::LOGFONT::lfEscapement, &plat::LOGFONT::lfOrientation,
                                                     &plat::LOGFONT::lfWeight};
// Single bytes, moved one at a time: the five font words take 20 bytes, these eight take 8, and
// the face name follows.
constexpr plat::BYTE plat::LOGFONT::*kFontBytes[] = {&plat::LOGFONT::lfItalic,       &plat::LOGFONT::lfUnderline,
                                                     &plat::LOGFONT::lfStrikeOut,    &plat::LOGFONT::lfCharSet,
                                                     &plat::LOGFONT::lfOutPrecision, &plat::LOGFONT::lfClipPrecision,
                                                     &plat::LOGFONT::lfQuality,      &plat::LOGFONT::lfPitchAndFamily};
// The two colours are unsigned and go ahead of these words through U32.
constexpr std::int32_t GraphAttributes::*kAttributeWords[] = {&GraphAttributes::width, &GraphAttributes::lineStyle,
                                                              &GraphAttributes::fillMode, &GraphAttributes::setFlag};
// The report's own words, in the order of the record.
constexpr std::int32_t GraphReport::*kReportWords[] = {
    &GraphReport::plotKind,       &GraphReport::reportKind,       &GraphReport::linearFlag,
    &GraphReport::autoTitle,      &GraphReport::selectedTrace,    &GraphReport::selectedPoint,
    &GraphReport::arrows,         &GraphReport::symbols,          &GraphReport::symbolInterval,
    &GraphReport::traceLabels,    &GraphReport::minorGridDisplay, &GraphReport::smithGridType,
    &GraphReport::secondGridFlag, &GraphReport::scaleFixed,       &GraphReport::markerScale};

// A tag's words, in the order of the record; its texts follow them.
constexpr std::int32_t TagRecord::*kTagWords[] = {&TagRecord::id,     &TagRecord::trace1, &TagRecord::trace2,
                                                  &TagRecord::slot,   &TagRecord::number, &TagRecord::point1,
                                                  &TagRecord::point2, &TagRecord::x1,     &TagRecord::y1,
                                                  &TagRecord::x2,     &TagRecord::y2,     &TagRecord::kind};
constexpr std::int32_t TagSlot::*kSlotWords[] = {&TagSlot::id, &TagSlot::kind, &TagSlot::number};

// Appends to a string it only refers to, so that string must outlive it. Values are copied as they
// lie in memory, in the machine's byte order and without alignment.
struct Out {
    std::string& s;
    void Bytes(const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
    void I32(std::int32_t v) { Bytes(&v, sizeof v); }
    void U32(std::uint32_t v) { Bytes(&v, sizeof v); }
    void F32(float v) { Bytes(&v, sizeof v); }
    void F64(double v) { Bytes(&v, sizeof v); }
    template <size_t N>
    void Text(const char (&t)[N]) {
        // The whole array goes out, whatever the length of the text: subTitle takes 82 bytes even
        // when empty. A changed array size therefore changes the file layout.
        Bytes(t, N);
    }
    void Format(const UnitFormat& f) {
        for (auto field : kFormatFields) I32(f.*field);
    }
    void Font(const plat::LOGFONT& f) {
        for (auto field : kFontWords) I32(f.*field);
        for (auto field : kFontBytes) Bytes(&(f.*field), 1);
        Text(f.lfFaceName);
    }
    void Attributes(const GraphAttributes& a) {
        U32(a.colour);
        U32(a.secondColour);
        for (auto field : kAttributeWords) I32(a.*field);
        Font(a.font);
    }
    void String(const char* t) {
        // A length of -1 marks null, which keeps it apart from an empty text: null gives -1 alone,
        // "" gives 0, "ab" gives 2 and two bytes. The terminator is not stored.
        const std::int32_t n = t ? std::int32_t(std::strlen(t)) : -1;
        I32(n);
        if (t) Bytes(t, size_t(n));
    }
    void Response(const ReportResponse& q) {
        Text(q.expression);
        Text(q.source);
        // All three function texts are written whatever functionCount says, so each response has
        // one size: five texts of 512 bytes and six words, 2584 bytes.
        for (const auto& f : q.functions) Text(f);
        I32(q.functionCount);
        for (std::int32_t w : q.words) I32(w);
        I32(q.id);
    }
};

// Reads forward from p and never past end. After a failure every further read yields zeros and
// leaves p alone, so callers can read a run of fields and test ok once, before they rely on a
// count.
struct In {
    const char* p;
    const char* end;
    bool ok = true;
    void Bytes(void* to, size_t n) {
        // With 3 bytes left, a 4-byte read fails here: the target is zeroed rather than left
        // unset, and p stays where it is.
        if (!ok || size_t(end - p) < n) {
            ok = false;
            std::memset(to, 0, n);
            return;
        }
        std::memcpy(to, p, n);
        p += n;
    }
    template <class T>
    T Value() {
        // Copied out bytewise because values in a record are not aligned; T must be a type that
        // may be filled that way.
        T v{};
        Bytes(&v, sizeof v);
        return v;
    }
    std::int32_t I32() { return Value<std::int32_t>(); }
    std::uint32_t U32() { return Value<std::uint32_t>(); }
    float F32() { return Value<float>(); }
    double F64() { return Value<double>(); }
    template <size_t N>
    void Text(char (&t)[N]) {
        Bytes(t, N);
        // Ends a text that filled its field when written: an 82-byte field gives back at most 81
        // characters.
        t[N - 1] = 0;
    }
    void Format(UnitFormat& f) {
        for (auto field : kFormatFields) f.*field = I32();
    }
    void Font(plat::LOGFONT& f) {
        for (auto field : kFontWords) f.*field = I32();
        for (auto field : kFontBytes) Bytes(&(f.*field), 1);
        Text(f.lfFaceName);
    }
    void Attributes(GraphAttributes& a) {
        a.colour = U32();
        a.secondColour = U32();
        for (auto field : kAttributeWords) a.*field = I32();
        Font(a.font);
    }
    // A text of its own (GetMem), or null as it was written.
    char* String() {
        const std::int32_t n = I32();
        // Any negative length means null and is no failure; callers tell the two apart by ok.
        if (!ok || n < 0) return nullptr;
        // Tested before the allocation, so a damaged length cannot ask for more memory than the
        // record has bytes.
        if (n > end - p) {
            ok = false;
            return nullptr;
        }
        auto* t = static_cast<char*>(GetMem(unsigned(n) + 1));
        if (!t) {
            ok = false;
            return nullptr;
        }
        Bytes(t, size_t(n));
        t[n] = 0;
        return t;
    }
    void Response(ReportResponse& q) {
        Text(q.expression);
        Text(q.source);
        for (auto& f : q.functions) Text(f);
        q.functionCount = I32();
        for (std::int32_t& w : q.words) w = I32();
        q.id = I32();
    }
};

void EncodeAxis(Out& o, const AxisRecord* a) {
    // The presence word is written even for a missing axis, so the five axes keep their positions.
    // The extent holders and the segment are not stored.
    o.I32(a ? 1 : 0);
    if (!a) return;
    o.I32(a->orientation);
    o.I32(a->axisNumber);
    o.I32(a->logarithmic);
    o.Text(a->title);
    o.Text(a->name);
    o.F64(a->minimum);
    o.F64(a->maximum);
    o.I32(a->majorIntervals);
    o.I32(a->minorIntervals);
    o.I32(a->userScaled);
    o.Format(a->format);
    o.I32(a->autoUnits);
    o.I32(a->side);
    o.Attributes(a->attributes);
}

// Decode has already taken the presence word. The extent holders and the segment are left as the
// fresh report had them.
void DecodeAxis(In& in, AxisRecord* a) {
    AxisRecord scratch{};
    if (!a) a = &scratch;  // read past an axis the fresh report lacks
    a->orientation = in.I32();
    a->axisNumber = in.I32();
    a->logarithmic = in.I32();
    in.Text(a->title);
    in.Text(a->name);
    a->minimum = in.F64();
    a->maximum = in.F64();
    a->majorIntervals = in.I32();
    a->minorIntervals = in.I32();
    a->userScaled = in.I32();
    in.Format(a->format);
    a->autoUnits = in.I32();
    a->side = in.I32();
    in.Attributes(a->attributes);
}

void EncodeMarks(Out& o, const GraphReport* r) {
    // Only mode 1 is kept; modes 2 and 3 are written as 0.
    o.I32(r->markerMode == 1 ? 1 : 0);
    o.I32(r->tagSlots ? GRAPH_TAG_SLOTS : 0);
    for (int i = 0; r->tagSlots && i < GRAPH_TAG_SLOTS; ++i)
        for (auto field : kSlotWords) o.I32(r->tagSlots[i].*field);
    // The count stands before the tags, so the list is walked twice; both walks must skip the same
    // empty nodes or the count would not match what follows.
    std::int32_t tags = 0;
    for (const TagNode* n = r->tagHead; n; n = n->next) tags += n->tag ? 1 : 0;
    o.I32(tags);
    for (const TagNode* n = r->tagHead; n; n = n->next) {
        if (!n->tag) continue;
        for (auto field : kTagWords) o.I32(n->tag->*field);
        for (const char* t : {n->tag->text1, n->tag->text2, n->tag->text3}) o.String(t);
    }
}

// The data marker's mode, the tag slots and the tags, each tag appended to the report's list; it
// gets its drawing and its window when the graph is built.
bool DecodeMarks(In& in, GraphReport* r) {
    r->markerMode = in.I32() == 1 ? 1 : 0;
    const std::int32_t slots = in.I32();
    // The slots are saved all or none: a count other than 0 or GRAPH_TAG_SLOTS means damage.
    if (!in.ok || (slots != 0 && slots != GRAPH_TAG_SLOTS)) return false;
    if (slots) {
        // The block hangs on the report at once, so FreeRead finds it if a later step fails.
        r->tagSlots = static_cast<TagSlot*>(GetMem(unsigned(sizeof(TagSlot) * GRAPH_TAG_SLOTS)));
        if (!r->tagSlots) return false;
        for (int i = 0; i < GRAPH_TAG_SLOTS; ++i)
            for (auto field : kSlotWords) r->tagSlots[i].*field = in.I32();
    }
    const std::int32_t tags = in.I32();
    // A coarse bound: a tag takes at least 60 bytes (twelve words and three text lengths), so a
    // count above the bytes left cannot be true.
    if (!in.ok || tags < 0 || tags > in.end - in.p) return false;
    for (int i = 0; i < tags && in.ok; ++i) {
        auto* node = static_cast<TagNode*>(GetMem(sizeof(TagNode)));
        auto* tag = static_cast<TagRecord*>(GetMem(sizeof(TagRecord)));
        if (!node || !tag) {
            // Neither block is linked to the report yet, so FreeRead could not reach them.
            FreeMem(node);
            FreeMem(tag);
            return false;
        }
        for (auto field : kTagWords) tag->*field = in.I32();
        tag->text1 = in.String();
        tag->text2 = in.String();
        tag->text3 = in.String();
        tag->segment = GRAPH_NO_SEGMENT;
        tag->window = nullptr;
        *node = TagNode{tag, r->tagTail, nullptr};
        (r->tagTail ? r->tagTail->next : r->tagHead) = node;
        // Moved last, since the new node needs the old tail for its back link. A tag whose reads
        // failed is linked too, so that FreeRead releases it with its texts.
        r->tagTail = node;
    }
    return in.ok;
}

// The fields of one record into a fresh report; false when the record is damaged.
bool Decode(In& in, GraphReport* r, plat::RECT* placement) {
    // Must follow XRDIOEncode field by field. The reads up to the response count go unchecked; a
    // failure among them shows at the ok test there.
    for (auto field : kReportWords) r->*field = in.I32();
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
    for (GraphAttributes& a : r->items) in.Attributes(a);
    for (GraphAttributes& a : r->traceAttributes) in.Attributes(a);
    const std::int32_t responses = in.I32();
    if (!in.ok || responses < 0 || responses > GRAPH_MAX_TRACES) return false;
    for (int i = 0; i < responses; ++i) {
        ReportResponse& q = r->responses[i];
        in.Response(q);
        // The count must fit the three texts of functions; 7, for example, becomes 0, and the
        // record is still accepted.
        if (q.functionCount < 0 || q.functionCount > 3) q.functionCount = 0;
    }
    r->responseCount = responses;
    // A failed read gives 0 and so skips the axis; the ok test after the label count then reports
    // the damage.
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
        // Without memory for the text the label is kept with a null text, and its bytes are
        // skipped so that x is read from the right place. The test of n above keeps that skip
        // within the record.
        if (l->text) {
            in.Bytes(l->text, size_t(n));
            l->text[n] = 0;
        } else {
            in.p += n;
        }
        l->x = in.I32();
        l->y = in.I32();
        in.Attributes(l->attributes);
        l->segment = GRAPH_NO_SEGMENT;
        // Stored before ok is tested again, so a label cut short is still released by FreeRead.
        r->labels[r->labelCount++] = l;
    }
    const std::int32_t traces = in.I32();
    if (!in.ok || traces < 0 || traces > GRAPH_MAX_TRACES) return false;
    for (int i = 0; i < traces; ++i) {
        // Only style and draw kind come from the file; the record carries no trace data.
        auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
        if (!t) return false;
        for (int& seg : t->segments) seg = GRAPH_NO_SEGMENT;
        in.Attributes(t->style);
        t->drawKind = in.I32();
        r->traces[i] = t;
        // Raised with each trace, so after a failure FreeRead frees exactly those stored.
        r->traceCount = i + 1;
    }
    r->creationTraceCount = r->traceCount;
    placement->left = in.I32();
    placement->top = in.I32();
    placement->right = in.I32();
    placement->bottom = in.I32();
    // A data table's layout block follows, a graph's data marker and tags; records written
    // before they were saved end here.
    if (in.ok && in.p != in.end && r->plotKind == kPlotTable) {
        const std::int32_t n = in.I32();
        // The block is taken whole or not at all: a size other than XRDIO_TABLE_DATA_SIZE rejects
        // the record.
        if (!in.ok || n != XRDIO_TABLE_DATA_SIZE) return false;
        r->tableData = GetMem(unsigned(n));
        if (!r->tableData) return false;
        in.Bytes(r->tableData, size_t(n));
    } else if (in.ok && in.p != in.end && !DecodeMarks(in, r)) {
        return false;
    }
    // Bytes left over count as damage too, as they show that fields and layout do not agree.
    return in.ok && in.p == in.end;
}

// Releases a report that Decode gave up on, at whatever point it stopped, with the axes it holds.
// Counts and links must therefore cover only what was really stored. The placement is not
// included; XRDIORead frees it.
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
    for (TagNode* n = r->tagHead; n;) {
        // Taken before the node is freed, as the link lies inside it.
        TagNode* next = n->next;
        if (n->tag) {
            for (char* t : {n->tag->text1, n->tag->text2, n->tag->text3}) FreeMem(t);
            FreeMem(n->tag);
        }
        FreeMem(n);
        n = next;
    }
    r->tagHead = r->tagTail = nullptr;
    FreeMem(r->tagSlots);
    r->tagSlots = nullptr;
    for (AxisRecord*& a : r->axes) {
        if (!a) continue;
        // The holders belong to the axis and must go before the record that points to them.
        FreeMem(a->minHolder);
        FreeMem(a->maxHolder);
        FreeMem(a);
        a = nullptr;
    }
    FreeMem(r);
}

bool ReadAll(const char* file, std::string* text) {
    // Binary mode, because records may hold any byte and a translated line end would shift every
    // later field. An empty file succeeds with an empty text.
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
    text->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

}  // namespace

std::string XRDIOHeader() { return kHeader; }

void XRDIOEncode(const GraphReport* report, const plat::RECT* placement, std::string* out) {
    // Built apart because the length stands before the fields and is known only at the end.
    std::string body;
    Out o{body};
    const GraphReport* r = report;
    for (auto field : kReportWords) o.I32(r->*field);
    o.F32(r->polarScale);
    o.F32(r->refTermRe);
    o.F32(r->refTermIm);
    o.Text(r->subTitle);
    o.Text(r->pathText);
    o.Text(r->textLine3);
    o.Text(r->title);
    o.Text(r->textLine5);
    o.Text(r->dateText);
    o.Text(r->timeText);
    for (const GraphAttributes& a : r->items) o.Attributes(a);
    for (const GraphAttributes& a : r->traceAttributes) o.Attributes(a);
    // Held to the range Decode accepts: -1 is written as 0, 600 as 501.
    const int responses = r->responseCount < 0                  ? 0
                          : r->responseCount > GRAPH_MAX_TRACES ? GRAPH_MAX_TRACES
                                                                : r->responseCount;
    o.I32(responses);
    for (int i = 0; i < responses; ++i) o.Response(r->responses[i]);
    for (const AxisRecord* a : r->axes) EncodeAxis(o, a);
    int labels = 0;
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i) labels += r->labels[i] ? 1 : 0;
    o.I32(labels);
    for (int i = 0; i < r->labelCount && i < GRAPH_MAX_LABELS; ++i) {
        const LabelRecord* l = r->labels[i];
        if (!l) continue;
        // A null label text is written with length 0 and comes back as an empty text, unlike a
        // tag's text, which stays null.
        const std::int32_t n = l->text ? std::int32_t(std::strlen(l->text)) : 0;
        o.I32(n);
        o.Bytes(l->text ? l->text : "", size_t(n));
        o.I32(l->x);
        o.I32(l->y);
        o.Attributes(l->attributes);
    }
    const int traces = r->traceCount < 0 ? 0 : r->traceCount > GRAPH_MAX_TRACES ? GRAPH_MAX_TRACES : r->traceCount;
    o.I32(traces);
    for (int i = 0; i < traces; ++i) {
        // A missing trace still gets an entry, with a zeroed style, so the traces after it keep
        // their index.
        GraphAttributes style{};
        std::int32_t form = 999;  // no trace: nothing to give back
        if (r->traces[i]) {
            style = r->traces[i]->style;
            form = r->traces[i]->drawKind;
        }
        o.Attributes(style);
        o.I32(form);
    }
    const plat::RECT p = placement ? *placement : plat::RECT{};
    o.I32(p.left);
    o.I32(p.top);
    o.I32(p.right);
    o.I32(p.bottom);
    // A table without a layout block writes nothing more; Decode then finds the end of the record
    // and leaves tableData alone.
    if (r->plotKind == kPlotTable && r->tableData) {
        o.I32(XRDIO_TABLE_DATA_SIZE);
        o.Bytes(r->tableData, XRDIO_TABLE_DATA_SIZE);
    } else if (r->plotKind != kPlotTable && (r->markerMode == 1 || r->tagSlots || r->tagHead)) {
        // A graph without marks ends as records always did.
        EncodeMarks(o, r);
    }
    // The length does not count its own 4 bytes: a body of 1000 bytes adds 1004 to the output.
    const auto n = std::uint32_t(body.size());
    out->append(reinterpret_cast<const char*>(&n), sizeof n);
    out->append(body);
}

int XRDIOWrite(const char* file, const GraphReport* report, const plat::RECT* placement, int append) {
    if (!file || !ValidPointer(report)) return 0;
    std::string text;
    // A missing file leaves the text empty and one that lacks the header is cleared; both then
    // start anew with the header, as with append 0.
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
    // The position never passes the end of the text, so the subtraction cannot wrap. With one
    // record of 1000 bytes the file has 1012: the position goes from 8 to 12 to 1012, and 0 bytes
    // left end the loop.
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
        // Must come before Decode, which fills the axes the report already has and appends to its
        // labels and tags.
        InitializeGraphicsStructure(r, 1);
        In in{text.data() + at, text.data() + at + len};
        if (!Decode(in, r, p)) {
            FreeRead(r);
            FreeMem(p);
            break;
        }
        at += len;
        // From here the caller owns both blocks; entries from the returned count on are not
        // touched.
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
    // A dot counts only after the last slash: "runs.d/amp.rpt" gives "runs.d/amp.sig", while
    // "runs.d/amp" keeps its folder name and gives the same.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) store.resize(dot);
    store += ".sig";
    if (!plat::FileExists(store)) return 0;
    files->push_back(store);
    return 1;
}
