// The title block above a plot (maker line, title, path with the date and time stamps,
// sub-title) and the title text of a report, set by the host or built automatically.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwbuild.h"

namespace gw {

namespace {

// Draws the heading lines as drawing segments and keeps the report's title string. DrawTitleText
// either measures the height or adds the lines, spaced by the title font. The title comes from the
// host through SetReportTitle or is composed by BuildAutoTitle from grid kind, trace names and,
// failing those, response expressions; autoTitle says which applies. CreateReportTitle chooses
// between them, and DrawTitleText gives a title line to the host's title alone.
std::string Trimmed(const char* s) {
    std::string t(s);
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The dots separate names in the title; a name of 80 characters or more goes without them, as
// AppendFitting cuts it anyway.
std::string TraceTitleName(const char* name) {
    if (!name || !*name) return "";
    std::string n(name);
    if (n.size() <= 79) n += "..";
    return n;
}

// Appends a name so that "... " still fits in 80 characters; answers whether it was cut.
bool AppendFitting(std::string& title, const std::string& name) {
    // With 70 characters present and a name of 10, six are taken, and the four of the closing mark
    // make 80.
    if (title.size() + name.size() >= 77) {
        const size_t keep = title.size() < 76 ? 76 - title.size() : 0;
        title += name.substr(0, keep);
        return true;
    }
    title += name;
    return false;
}

}  // namespace

int DrawTitleText(GraphDrawing* d, GraphReport* r, int measureOnly, RECT rect, HDC dc) {
    if (!ValidPointer(r)) {
        ErrorBox("Invalid Report Pointer In DrawTitleText");
        return 0;
    }
    HFONT font = CreateFontIndirect(r->items[kItemTitles].font);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int h = std::abs(int(tm.tmHeight)) + std::abs(int(tm.tmExternalLeading));
    const bool polar = IsPolar(r);
    const bool sub = r->subTitle[0] != 0;
    // With h = 100 a rectangular graph needs 300, a polar one 400, and a sub-title adds 100.
    // Measuring ends below but still puts the old font back, since a selected font must not be
    // deleted.
    const int height = (polar ? 4 : 3) * h + (sub ? h : 0);
    if (measureOnly || !d) {
        SelectObject(dc, old);
        DeleteObject(font);
        return height;
    }
    RECT client;
    GetClientRect(r->graphicChild, &client);
    SetFullExtents(r->graphicChild, dc, client);
    auto lineY = [&](int k) { return polar ? 3000 - k * h : k * h; };
    const int cx = polar ? (rect.left + rect.right) / 2 : 3000;
    const LOGFONT& tf = r->items[kItemTitles].font;
    {
        SegmentScope title(d);
        r->titleSegment = title.id();
        if (title.ok()) {
            char maker[160];
            std::snprintf(maker, sizeof maker, "%s - %s", "Tolvex Corporation", GetSimulatorName());
            AddText(d, maker, cx, lineY(1), &tf, TA_CENTER | TA_TOP, nullptr);
            if (r->autoTitle == 0)
                AddText(d, Trimmed(r->title).c_str(), cx, lineY(2), &tf, TA_CENTER | TA_TOP, nullptr);
            // When clipboardCopy is set without clipTimePath, just the part after the last
            // backslash is shown, without date and time.
            if (Lib().clipboardCopy && !Lib().clipTimePath) {
                const char* slash = std::strrchr(r->pathText, '\\');
                AddText(d, slash ? slash + 1 : r->pathText, cx, lineY(3), &tf, TA_CENTER | TA_TOP, nullptr);
            } else {
                AddText(d, r->pathText, cx, lineY(3), &tf, TA_CENTER | TA_TOP, nullptr);
                const std::tm lt = LocalNow();
                std::snprintf(r->dateText, sizeof r->dateText, "%02u/%02u/%02u", unsigned(lt.tm_mon + 1) % 100u,
                              unsigned(lt.tm_mday) % 100u, unsigned(lt.tm_year) % 100u);
                std::snprintf(r->timeText, sizeof r->timeText, "%02u:%02u:%02u", unsigned(lt.tm_hour) % 100u,
                              unsigned(lt.tm_min) % 100u, unsigned(lt.tm_sec) % 100u);
                AddText(d, r->dateText, polar ? -2900 : 200, lineY(1), &tf, TA_LEFT | TA_TOP, nullptr);
                AddText(d, r->timeText, polar ? 2900 : 5800, lineY(1), &tf, TA_RIGHT | TA_TOP, nullptr);
            }
        }
    }
    if (sub) {
        SegmentScope subtitle(d);
        r->subTitleSegment = subtitle.id();
        if (subtitle.ok())
            AddText(d, r->subTitle, cx, lineY(4), &r->items[kItemLabels].font, TA_CENTER | TA_TOP, nullptr);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseFullExtents(dc);
    return height;
}

void BuildAutoTitle(GraphReport* r, char* out) {
    std::string title;
    if (IsPolar(r)) {
        static const char* const kGrid[4] = {"", "Impedance Grid ", "Admittance Grid ", "Polar Grid "};
        if (r->smithGridType >= 1 && r->smithGridType <= 3) title = kGrid[r->smithGridType];
    }
    bool cut = false, appended = false;
    std::string last;
    const int traces = std::min(r->traceCount, 3);
    for (int i = 0; i < traces && !cut; ++i) {
        const TraceVector* t = TraceAt(r, i);
        last = TraceTitleName(t ? t->name : nullptr);
        if (last.empty()) continue;
        cut = AppendFitting(title, last);
        appended = true;
    }
    // Expressions step in when the last trace looked at had no name, or there are no traces. They
    // bypass TraceTitleName and get no dots between them.
    if (last.empty()) {
        for (int i = 0; i < std::min(r->responseCount, 3) && !cut; ++i) {
            const char* e = r->responses[i].expression;
            if (!*e) continue;
            cut = AppendFitting(title, e);
            appended = true;
        }
    }
    // A new graph's title is built before its creation count is taken: the count of its traces.
    const int family = r->creationTraceCount ? r->creationTraceCount : r->traceCount;
    // A single trace named A gives "A.." and nothing more; the closing mark is added for three or
    // more traces, for a cut name, or when nothing could be named.
    if (family >= 3 || cut || !appended) title += "... ";
    CopyText(r->title, sizeof r->title, title.c_str());
    if (out) CopyText(out, 81, r->title);
}

}  // namespace gw

using namespace gw;

// Null or empty text is refused and leaves the old title; longer text is cut at 81 characters.
// Clearing autoTitle keeps CreateReportTitle from overwriting it.
BRV_C_API int SetReportTitle(GraphReport* r, const char* text) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r) || !text || !*text) return 0;
        std::snprintf(r->title, 82, "%.81s", text);
        r->autoTitle = 0;
        return 1;
    });
}

// An automatic title is built afresh on each call, following the present traces. An empty one is
// built too and counts as automatic from then on, while a host title is just copied out. out may
// be null; otherwise it needs room for 81 characters.
BRV_C_API int CreateReportTitle(GraphReport* r, char* out) {
    return Guard<int>(0, [&]() -> int {
        if (!ValidPointer(r)) return 0;
        if (r->autoTitle) {
            BuildAutoTitle(r, out);
        } else if (!r->title[0]) {
            BuildAutoTitle(r, out);
            r->autoTitle = 1;
        } else if (out) {
            CopyText(out, 81, r->title);
        }
        return 1;
    });
}
