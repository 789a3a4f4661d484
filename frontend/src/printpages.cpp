// The page frame of printed text and tables, the text page printer and the two text sources:
// the circuit editor and the simulator output file.
#include "plat/plat.h"
#include "printpages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "jqids.h"
#include "jqstate.h"
#include "printing.h"
#include "reportwin.h"
#include "services.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {}

// Measures with the font currently selected in `dc`, so the caller must select the print font
// first. The floors of 1 keep later divisions and page counts valid when a metric comes back as
// zero.
PageGeometry MeasurePage(HDC dc) {
    PageGeometry g;
    g.width = GetDeviceCaps(dc, HORZRES) * 90 / 100;
    g.height = GetDeviceCaps(dc, VERTRES) * 90 / 100;
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    g.lineHeight = std::max<int>(1, int(tm.tmHeight + tm.tmExternalLeading));
    g.linesPerPage = std::max(1, g.height / g.lineHeight);
    g.averageChar = std::max<int>(1, int(tm.tmAveCharWidth));
    return g;
}

// Shifts the origin so that callers draw from (0, 0). The margins are taken from the already
// reduced size: with HORZRES 5000 the width is 4500 and the left margin 315, leaving 185 on the
// right. Each call needs a matching EndPageFrame, since the device state is saved here.
void BeginPageFrame(HDC dc, const PageGeometry& g) {
    SaveDC(dc);
    SetViewportOrgEx(dc, g.width * 7 / 100, g.height * 5 / 100, nullptr);
    // The two extra lines leave room for the footer, which DrawFooter puts at line `linesPerPage`,
    // just below the body.
    IntersectClipRect(dc, 0, 0, g.width, g.height + 2 * g.lineHeight);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
}

// Restores the most recently saved state, undoing origin, clipping, background mode and alignment
// together. A font selected before BeginPageFrame stays selected.
void EndPageFrame(HDC dc) { RestoreDC(dc, -1); }

int TextWidth(HDC dc, const std::string& text) {
    SIZE sz{};
    GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &sz);
    return int(sz.cx);
}

void DrawTextAt(HDC dc, const PageGeometry& g, int line, int x, const std::string& text) {
    if (!text.empty()) TextOut(dc, x, line * g.lineHeight, text.c_str(), int(text.size()));
}

void DrawTextRight(HDC dc, const PageGeometry& g, int line, int right, const std::string& text) {
    DrawTextAt(dc, g, line, right - TextWidth(dc, text), text);
}

std::string CompanyLine(const std::string& gap) {
    std::string date, time;
    CurrentDateAndTime(&date, &time);
    return "Tolvex Corporation - Brevinor" + gap + date + gap + time;
}

std::string FileLine(HWND window) {
    const bool output = window && GetReportKind(window) == kKindOutput;
    return "File: " + (output ? OutputFileName(S().CircuitFileName) : S().CircuitFileName);
}

void DrawFooter(HDC dc, const PageGeometry& g, const std::string& text) {
    DrawTextRight(dc, g, g.linesPerPage, g.width, text);
}

// True only when the current page closed and a new one opened; if EndPage fails, StartPage is not
// attempted.
bool NextPage(HDC dc) { return EndPage(dc) > 0 && StartPage(dc) > 0; }

// Expects the first page to be started already and leaves the last one open for the caller to end,
// because NextPage runs only between pages. The result is 1 on every path, so a page failure shows
// only in `*stop`.
int PrintTextPages(HWND window, PrintSource source, HDC dc, HFONT font, int* stop) {
    if (!source || !dc) return 1;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const PageGeometry g = MeasurePage(dc);
    // The count must be asked for before any text: OutputLineSource loads its file on this
    // request.
    const int lines = std::max(0, source(window, kSourceLines, 0, 0, nullptr));
    const int perPage = std::max(1, g.linesPerPage - 5);
    const int pages = std::max(1, (lines + perPage - 1) / perPage);
    // Built once, so every page carries the same date and time.
    const std::string company = CompanyLine("  "), file = FileLine(window);
    std::string heading, text;
    const bool hasHeading = source(window, kSourceHeading, 0, 0, &heading) > 0;
    int next = 0;
    bool ended = false;
    for (int page = 1; page <= pages && !ended && !(stop && *stop); ++page) {
        if (page > 1 && !NextPage(dc)) {
            if (stop) *stop = 1;
            break;
        }
        BeginPageFrame(dc, g);
        DrawTextAt(dc, g, 0, 0, company);
        DrawTextAt(dc, g, 1, 0, file);
        if (hasHeading) DrawTextAt(dc, g, 4, 0, heading);
        for (int line = 5; line < g.linesPerPage && next < lines; ++line, ++next) {
            text.clear();
            if (source(window, kSourceText, 0, next, &text) < 0) {
                // A negative length ends the job early, but the current page still gets its footer
                // and its frame is closed.
                ended = true;
                break;
            }
            DrawTextAt(dc, g, line, 0, text);
        }
        char footer[64];
        std::snprintf(footer, sizeof footer, "Page %d of %d", page, pages);
        DrawFooter(dc, g, footer);
        EndPageFrame(dc);
    }
    if (font) SelectObject(dc, old);
    return 1;
}

namespace {

// The circuit editor: the window's top child is the editor control.
int EditorLineSource(HWND window, int op, int, int second, std::string* text) {
    HWND editor = window ? GetWindow(window, GW_CHILD) : nullptr;
    if (!editor) return -1;
    if (op == kSourceLines) return int(SendMessage(editor, EM_GETLINECOUNT, 0, 0));
    if (op != kSourceText || !text) return -1;
    // EM_LINELENGTH takes a character index, not a line number, so the line's start is looked up
    // first; a negative start means there is no such line.
    const LRESULT start = SendMessage(editor, EM_LINEINDEX, WPARAM(second), 0);
    if (start < 0) return -1;
    const size_t length = size_t(SendMessage(editor, EM_LINELENGTH, WPARAM(start), 0));
    // The control reads the room it may fill from the buffer's first word.
    std::vector<char> buffer(std::max<size_t>(length + 2, sizeof(WORD)), '\0');
    const WORD room = WORD(std::min<size_t>(length, 0xFFFF));
    std::memcpy(buffer.data(), &room, sizeof room);
    const LRESULT got = SendMessage(editor, EM_GETLINE, WPARAM(second), LPARAM(buffer.data()));
    // EM_GETLINE does not terminate the text, so the returned count sets the length.
    text->assign(buffer.data(), size_t(std::max<LRESULT>(0, got)));
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    std::replace(text->begin(), text->end(), '\t', ' ');
    return int(text->size());
}

// The simulator output file beside the circuit, read once when its lines are counted; only
// printable characters and tabs are kept.
std::vector<std::string> g_outputLines;

int OutputLineSource(HWND, int op, int, int second, std::string* text) {
    if (op == kSourceLines) {
        g_outputLines.clear();
        // Binary mode leaves carriage returns in the line, and the filter below drops them as
        // codes under 32. A file that cannot be opened yields zero lines.
        std::ifstream in(OutputFileName(S().CircuitFileName), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            std::string kept;
            for (char c : line)
                if (c == '\t' || static_cast<unsigned char>(c) >= 32) kept += c == '\t' ? ' ' : c;
            g_outputLines.push_back(kept);
        }
        return int(g_outputLines.size());
    }
    if (op != kSourceText || !text || second < 0 || second >= int(g_outputLines.size())) return -1;
    *text = g_outputLines[size_t(second)];
    return int(text->size());
}

}  // namespace

int PrintReportWindow(HWND window, HDC dc, HFONT font, int* stop) {
    switch (GetReportKind(window)) {
    case kKindGraph: {
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        // The message carries only the device context, so the font has to be selected in it
        // beforehand.
        SendMessage(window, WM_GRAPH_RENDER, WPARAM(dc), 0);
        if (font) SelectObject(dc, old);
        return 1;
    }
    case kKindTable: return PrintTablePages(window, GetTableText, dc, font, stop);
    case kKindOutput: return PrintTextPages(window, OutputLineSource, dc, font, stop);
    default: return PrintTextPages(window, EditorLineSource, dc, font, stop);
    }
}

}  // namespace jq
