// Data-table windows: the document, frame and view over the grid, filled from the report.
#include "plat/plat.h"
#include "tablewin.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "audit.h"
#include "cmdstate.h"
#include "editor.h"
#include "graphglue.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/app/grid.h"
#include "plat/clipboard.h"
#include "plat/savefile.h"
#include "printing.h"
#include "report.h"
#include "reportfile.h"
#include "reportwin.h"
#include "services.h"
#include "tablefmt.h"
#include "tracemap.h"
#include "tracevector.h"

using namespace plat;

namespace jq {

namespace {

// Shows a report's data in a grid inside an MDI child window and keeps the two in step. The
// windows nest as frame, view and grid: the report hangs on the frame as a property, the trace map
// on the grid, and the column layout on the report, so most functions start from the grid handle
// and look up the rest. CreateDataTable attaches these before it first calls FillDataTable, and
// refilling, transposing or replacing the report goes through FillDataTable again. Destroying the
// view frees what was attached.
enum : UINT {
    ID_TABLE_COPY_FILE = 487,
    ID_TABLE_COPY_ALL = 488,
    ID_TABLE_COPY_WITH = 489,
    ID_TABLE_COPY_PLAIN = 490,
    ID_TABLE_SAVE = 1137,
    ID_TABLE_TRANSPOSE = 1188,
    ID_TABLE_RESET_ORDER = 1190,
    ID_TABLE_FONT = 1192,
};
constexpr int kDefaultColumnWidth = 80;
constexpr int kDefaultRowHeight = 18;  // the grid's own, before a font changes it

// Hands the grid handle from the view, which stores it in OnCreate, back to CreateTableDocument,
// which has only the document to go by.
class CYQTabDoc : public Document {
public:
    HWND grid = nullptr;
};

class CYQTabFrame : public MDIChildWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        MDIChildWnd::PreCreateWindow(cs);
        cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
        return TRUE;
    }
    BOOL OnCreateClient(CREATESTRUCT* cs, CreateContext* context) override {
        // The property value is the kind number cast to a handle, not a real handle, so there is
        // nothing to free behind it.
        SetProp(m_hWnd, KTI_PROP_MDICHILD_TYPE, reinterpret_cast<HANDLE>(std::intptr_t(kKindTable)));
        m_hMenuShared = GetSharedMenu();
        return MDIChildWnd::OnCreateClient(cs, context);
    }
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override {
        if (code == CN_UPDATE_COMMAND_UI && id == ID_MODIFY_REPORTS && extra) {
            static_cast<CmdUI*>(extra)->Enable(TRUE);
            return TRUE;
        }
        // The flag starts set, so the graph handler must clear it for the base class to see the
        // message.
        int handled = 1;
        const int r = OnGraphCmdMsg(id, code, extra, info, m_hWnd, &handled);
        if (handled) return r;
        return MDIChildWnd::OnCmdMsg(id, code, extra, info);
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (LOWORD(wp) == ID_SHELL_CLOSE) {
            Close();
            return TRUE;
        }
        if (OnGraphCommand(m_hWnd, LOWORD(wp), lp)) return TRUE;
        return MDIChildWnd::OnCommand(wp, lp);
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // A close from the system takes the same path as ID_SHELL_CLOSE, and so does the WM_CLOSE
        // that CreateDataTable sends when it runs out of memory.
        if (msg == WM_CLOSE) {
            Close();
            return 0;
        }
        return MDIChildWnd::WindowProc(msg, wp, lp);
    }
    void Close() { CloseWithDocument(GetActiveDocument()); }
};

class CYQTable : public View {
public:
    HWND grid = nullptr;
    int OnCreate(CREATESTRUCT* cs) override {
        const int r = View::OnCreate(cs);
        if (r < 0) return r;
        // The column layout goes to the grid as its window text: one size per column, joined by
        // commas. PutRow counts on these equal sizes when it places cells in a record.
        std::string layout;
        for (int c = 0; c < kTableColumns; ++c) layout += (c ? "," : "") + std::to_string(kTableCellSize);
        RECT rc;
        plat::GetClientRect(m_hWnd, &rc);
        grid = CreateWindowEx(
            0, kGridClass, layout.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | GRS_SELECTCOLUMNS, 0, 0,
            rc.right, rc.bottom, m_hWnd, reinterpret_cast<HMENU>(std::intptr_t(kTableGridId)), nullptr, nullptr);
        // A result of -1 makes the creation of the view fail, so no table is left without a grid.
        if (!grid) return -1;
        if (auto* doc = dynamic_cast<CYQTabDoc*>(GetDocument())) doc->grid = grid;
        if (FrameWnd* f = GetParentFrame()) f->SetActiveView(this, FALSE);
        return r;
    }
    void OnSize(UINT type, int cx, int cy) override {
        View::OnSize(type, cx, cy);
        // A size message can come before OnCreate has made the grid.
        if (grid) plat::MoveWindow(grid, 0, 0, cx, cy, TRUE);
    }
    void OnDestroy() override {
        // A parent gets WM_DESTROY before its children are destroyed, so the grid's font and trace
        // map can still be fetched here, and the frame can still be found from the grid.
        TableMessageHandler(grid, WM_DESTROY, 0, 0);
        View::OnDestroy();
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        // Both menu choices and the grid's own notifications arrive here; the handler tells them
        // apart by the low word of wp.
        if (TableMessageHandler(grid, WM_COMMAND, wp, lp)) return TRUE;
        return View::OnCommand(wp, lp);
    }
    // A double click on the grid opens the unit dialog for the column under it, after the grid's
    // own handling.
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->hwnd != grid || m->message != WM_LBUTTONDBLCLK) return View::PreTranslateMessage(m);
        ::plat::SendMessage(grid, m->message, m->wParam, m->lParam);
        TableMessageHandler(grid, m->message, m->wParam, m->lParam);
        // The direct send has already delivered the click, so it is reported as handled to keep it
        // from being dispatched a second time.
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // WM_CONTEXTMENU carries the clicked window in wp and screen coordinates in lp. The
        // handler's button case expects such coordinates, and the view rather than the grid as its
        // window.
        if (msg == WM_CONTEXTMENU && HWND(wp) == grid) {
            TableMessageHandler(m_hWnd, WM_RBUTTONDOWN, 0, lp);
            return 0;
        }
        return View::WindowProc(msg, wp, lp);
    }
    // The grid fills the view and paints itself.
    void OnDraw(HDC) override {}
};

// Not in the shell's template list: tables are only made here. The slot is there at the
// library's unload, when the template goes (ReleaseTableTemplate).
MultiDocTemplate*& TemplateSlot() {
    static MultiDocTemplate* t = nullptr;
    return t;
}

// Makes the template on first use. Since t refers to the slot itself, a call after
// ReleaseTableTemplate has emptied it would make a new one.
MultiDocTemplate* Template() {
    MultiDocTemplate*& t = TemplateSlot();
    if (!t) t = new MultiDocTemplate(115, DocumentOf<CYQTabDoc>(), FrameOf<CYQTabFrame>(), ViewOf<CYQTable>());
    return t;
}

HWND CreateTableDocument(const char* title) {
    auto* doc = dynamic_cast<CYQTabDoc*>(Template()->OpenDocumentFile(nullptr, FALSE));
    if (!doc) return nullptr;
    doc->SetTitle(title ? title : "");
    // The view's OnCreate has filled this in while the document was being opened; it stays null if
    // there is no grid.
    return doc->grid;
}

}  // namespace

// Climbs two parents, grid to view to frame; TableGridOf goes the other way. A null grid gives
// null.
HWND FrameOfGrid(HWND grid) {
    HWND view = grid ? GetParent(grid) : nullptr;
    return view ? GetParent(view) : nullptr;
}

// The table is still empty and has no report: TableReportOf gives null for this grid until
// CreateDataTable sets the frame's property.
HWND CreateTableWindow(GraphReport* r) {
    char title[128] = "";
    CreateReportTitle(r, title);
    HWND grid = CreateTableDocument(title);
    if (!grid || !IsWindow(grid)) {
        ErrorBox("Unable To Create Table Child Window");
        return nullptr;
    }
    ApplyTableBackground(grid);
    return grid;
}

void ApplyTableBackground(HWND grid) {
    if (grid && IsWindow(grid)) plat::SendMessage(grid, GRM_SETBKCOLOR, 0, LPARAM(S().TableBackground));
}

namespace {

// Measures in whatever font is selected into dc, so callers select the grid's font first.
int TextWidth(HDC dc, const std::string& s) {
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
    return int(sz.cx);
}

// Each shown column as wide as its longest title line or cell, never below the default.
void AutoSizeColumns(HWND grid, GraphReport* r, int only = -1) {
    HDC dc = GetDC(grid);
    HGDIOBJ old = nullptr;
    if (HFONT f = reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0))) old = SelectObject(dc, f);
    // In a short table the sampled rows repeat or fall outside the range: one row gives 0, 1, 0,
    // -1, 0, of which the check below lets through only row 0.
    const int cols = TableColumnCount(r), rows = TableRowCount(r, nullptr);
    // With only at 3 the loop runs for column 3 alone; at -1 it runs over the report's columns.
    for (int c = only < 0 ? 0 : only; c < (only < 0 ? cols : only + 1); ++c) {
        int w = 0;
        const std::string title = BuildColumnTitle(r, c);
        // Measures the title line by line. For "A\nBC" the first pass takes "A" and sets at to 2,
        // the second finds no newline, takes "BC" up to the end and sets at to 5, which ends the
        // loop.
        for (size_t at = 0; at <= title.size();) {
            const size_t nl = std::min(title.find('\n', at), title.size());
            w = std::max(w, TextWidth(dc, title.substr(at, nl - at)));
            at = nl + 1;
        }
        // The widest of the first and last rows stands for the column: the values share a format.
        for (int row : {0, 1, rows / 2, rows - 2, rows - 1})
            if (row >= 0 && row < rows) w = std::max(w, TextWidth(dc, FormatCell(r, row, c) + "   "));
        // A widest text of 100 pixels gives 112; one of 50 gives 62, which is raised to 80.
        w = std::max(w + 12, kDefaultColumnWidth);
        SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(c), w);
        // The layout follows the grid, so an automatic width replaces one the user had set.
        if (LayoutOf(r)) LayoutOf(r)->widths[c] = w;
    }
    // The grid's font has to be out of the device context before the context is released.
    if (old) SelectObject(dc, old);
    ReleaseDC(grid, dc);
}

// A transposed table's columns sized to their cells; the untransposed widths stay in the layout.
void AutoSizeTransposedColumns(HWND grid, GraphReport* r) {
    HDC dc = GetDC(grid);
    HGDIOBJ old = nullptr;
    if (HFONT f = reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0))) old = SelectObject(dc, f);
    const int cols = TransposedColumnCount(r), records = TableColumnCount(r);
    for (int c = 0; c < cols; ++c) {
        int w = 0;
        // Each record is measured, not a sample, because the cells down a transposed column come
        // from different table columns, each with its own format.
        for (int record = 0; record < records; ++record) {
            const std::string cell = TransposedCell(r, record, c);
            if (!cell.empty()) w = std::max(w, TextWidth(dc, c ? cell + "   " : cell));
        }
        SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(c), std::max(w + 12, kDefaultColumnWidth));
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(grid, dc);
}

// Rows one pixel above the font, the heading high enough for the title's lines.
void SetTableRowHeights(HWND grid, const GraphReport* r, HFONT font) {
    LOGFONT lf{};
    // A font height can be negative, hence the absolute value. No font, or one smaller than the
    // default, counts as 18.
    const int h = std::max(font && GetObject(font, sizeof lf, &lf) ? int(std::abs(lf.lfHeight)) : 0, kDefaultRowHeight);
    // A transposed table has plain numbers for headings, so one line is enough there. Otherwise
    // each kind of label or multi-value trace in the report adds a line to the title.
    int lines = 1;
    if (!LayoutOf(r) || !LayoutOf(r)->transposed)
        lines += int(HasSecondLabels(r)) + int(HasMultiValueTraces(r)) + int(HasFirstLabels(r));
    SendMessage(grid, GRM_SETROWHEIGHT, WPARAM(h + 1), 0);
    // At a height of 18, a single line gives a heading of 21 pixels and three lines give 4 * 18 =
    // 72.
    SendMessage(grid, GRM_SETHEADHEIGHT, WPARAM(lines == 1 ? h + 3 : (lines + 1) * h), 0);
}

// The record is one block of kTableColumns slots of kTableCellSize bytes, with cell c starting at
// c * kTableCellSize. It must already have that size.
void PutRow(HWND grid, std::string& record, const std::vector<std::string>& cells) {
    // Clearing first removes the previous row's text, and since at most kTableCellSize - 1 bytes
    // are copied per cell, a zero is left to end it.
    std::fill(record.begin(), record.end(), '\0');
    for (size_t c = 0; c < cells.size() && c < size_t(kTableColumns); ++c)
        std::memcpy(&record[c * kTableCellSize], cells[c].data(),
                    std::min(cells[c].size(), size_t(kTableCellSize - 1)));
    SendMessage(grid, GRM_APPENDROW, 0, reinterpret_cast<LPARAM>(record.data()));
}

// The shown columns are the first ones and the hidden ones follow. SaveColumnWidths and
// ResetColumnOrder rely on this when they stop at the first hidden column.
void ShowColumns(HWND grid, int shown) {
    for (int c = 0; c < kTableColumns; ++c)
        SendMessage(grid, GRM_SETCOLSTATE, WPARAM(c), MAKELONG(c < shown ? 0 : GRCOL_HIDDEN, GRCOL_HIDDEN));
}

// A cell of the table's grid, formatted from its report when the grid draws or reads it.
void ReportCell(void* owner, int row, int column, char* text, int size) {
    // The owner is the grid handle that FillColumns put in the source. Looking up the report on
    // each call means the cells follow whichever report the frame holds now, and are blank when
    // there is none.
    const GraphReport* r = TableReportOf(static_cast<HWND>(owner));
    const std::string cell = r && column < TableColumnCount(r) ? FormatCell(r, row, column) : std::string();
    // The size includes the closing zero: 8 allows 7 characters. A size of 0 or less still writes
    // the zero, so text needs room for one byte.
    const size_t n = std::min(cell.size(), size_t(std::max(size, 1) - 1));
    std::memcpy(text, cell.data(), n);
    text[n] = 0;
}

// The table's traces as columns, their points as rows: the grid asks for the cells it shows.
void FillColumns(HWND grid, GraphReport* r) {
    bool cut = false;
    const int rows = TableRowCount(r, &cut), cols = TableColumnCount(r);
    if (cut) AppendErrorLog("The Tabular Data Row Limit Is 2500 - Data Set Has Been Truncated To Fit");
    // Runs over the unused columns too, so that headings from an earlier, wider fill are blanked.
    for (int c = 0; c < kTableColumns; ++c) {
        const std::string title = c < cols ? BuildColumnTitle(r, c) : "";
        SendMessage(grid, GRM_SETHEADING, WPARAM(c), reinterpret_cast<LPARAM>(title.c_str()));
    }
    ShowColumns(grid, cols);
    const GridSource source{ReportCell, grid};
    SendMessage(grid, GRM_SETSOURCE, WPARAM(rows), reinterpret_cast<LPARAM>(&source));
    AutoSizeColumns(grid, r);
}

// Each column (X and traces) as a record row; the first 39 rows as numbered columns.
void FillRecords(HWND grid, GraphReport* r) {
    const int records = TableColumnCount(r), cols = TransposedColumnCount(r);
    for (int c = 0; c < kTableColumns; ++c) {
        // Column 0 has no number, so the first value column is headed 1.
        const std::string title = c == 0 || c >= cols ? "" : std::to_string(c);
        SendMessage(grid, GRM_SETHEADING, WPARAM(c), reinterpret_cast<LPARAM>(title.c_str()));
    }
    ShowColumns(grid, cols);
    // One buffer serves for the rows in turn. Unlike FillColumns, this hands the grid finished
    // text, so a later change of format has to rewrite the cells, as RedrawTableCells does.
    std::string record(size_t(kTableColumns * kTableCellSize), '\0');
    std::vector<std::string> cells(static_cast<size_t>(cols));
    for (int k = 0; k < records; ++k) {
        for (int c = 0; c < cols; ++c) cells[size_t(c)] = TransposedCell(r, k, c);
        PutRow(grid, record, cells);
    }
    AutoSizeTransposedColumns(grid, r);
}

// The map must end with a kTraceMapEnd entry, which is how GridTraceMap finds its length. The new
// block is allocated before the old one is removed, so when memory runs out the grid keeps its old
// map.
void AttachTraceMap(HWND grid, const std::vector<TraceMapEntry>& map) {
    auto* block = static_cast<TraceMapEntry*>(GetMem(unsigned(sizeof(TraceMapEntry) * map.size())));
    if (!block) return;
    std::copy(map.begin(), map.end(), block);
    FreeMem(RemoveProp(grid, kTraceMapProperty));
    SetProp(grid, kTraceMapProperty, block);
}

}  // namespace

// The common way from a grid to its report. It gives null without a frame or a valid report on it,
// and callers test for that instead of checking the window themselves.
GraphReport* TableReportOf(HWND grid) {
    HWND frame = FrameOfGrid(grid);
    void* p = frame ? GetProp(frame, KTI_PROP_TABLE_DATA_OFFSET) : nullptr;
    return ValidPointer(p) ? static_cast<GraphReport*>(p) : nullptr;
}

HWND TableGridOf(HWND frame) {
    HWND view = frame ? GetWindow(frame, GW_CHILD) : nullptr;
    return view ? GetWindow(view, GW_CHILD) : nullptr;
}

// Rebuilds the whole grid from the report and layout, which must both be attached. Untransposed,
// it measures the column widths afresh and overwrites those in the layout; a caller that wants to
// keep widths must save them and put them back, as ReplaceTableReport does.
void FillDataTable(HWND grid) {
    GraphReport* r = TableReportOf(grid);
    if (!r || !LayoutOf(r)) return;
    StatusPrintf("Creating Data Table");
    CloseTableUnitDialog();
    SendMessage(grid, GRM_BEGINBULK, LayoutOf(r)->transposed ? 0 : 34, 0);
    SendMessage(grid, GRM_DELETEALL, 0, 0);
    if (LayoutOf(r)->transposed)
        FillRecords(grid, r);
    else
        FillColumns(grid, r);
    // The heights depend on the font and on whether the table is transposed, so they are set again
    // with each fill.
    SetTableRowHeights(grid, r, reinterpret_cast<HFONT>(SendMessage(grid, WM_GETFONT, 0, 0)));
    SendMessage(grid, GRM_REDRAW, 0, 0);
    StatusPrintf("Data Table Creation Completed");
}

// Brings one table column up to date after its format changed, or the whole table when column is
// negative, without a refill.
void RedrawTableCells(HWND grid, int column) {
    GraphReport* r = TableReportOf(grid);
    if (!r || !LayoutOf(r)) return;
    const bool transposed = LayoutOf(r)->transposed;
    const int rows = int(SendMessage(grid, GRM_ROWCOUNT, 0, 0));
    const int first = column < 0 ? 0 : column, last = column < 0 ? TableColumnCount(r) - 1 : column;
    for (int c = first; c <= last; ++c) {
        if (transposed) {
            // A column of the table is a record row here.
            if (c >= rows) break;
            for (int k = 0; k < TransposedColumnCount(r); ++k)
                SendMessage(grid, GRM_SETCELL, MAKEWPARAM(WORD(c), WORD(k)),
                            reinterpret_cast<LPARAM>(TransposedCell(r, c, k).c_str()));
            continue;
        }
        // The grid formats its cells from the report as it shows them: the new format is theirs.
        SendMessage(grid, GRM_SETHEADING, WPARAM(c), reinterpret_cast<LPARAM>(BuildColumnTitle(r, c).c_str()));
        AutoSizeColumns(grid, r, c);
    }
    // One rewritten record puts a cell in each of the grid's columns, so they are measured again
    // together, once the records are done.
    if (transposed) AutoSizeTransposedColumns(grid, r);
    SendMessage(grid, GRM_REDRAW, 1, 0);
}

void SaveColumnOrder(HWND grid) {
    TableLayout* lay = LayoutOf(TableReportOf(grid));
    if (!lay) return;
    // The X column stays leftmost.
    if (const int at = int(SendMessage(grid, GRM_POSITIONOF, 0, 0)); at > 0)
        SendMessage(grid, GRM_MOVECOLUMN, WPARAM(at), 0);
    // Read after the move back, so the stored order starts with X wherever the user dragged it.
    SendMessage(grid, GRM_GETORDER, 0, reinterpret_cast<LPARAM>(lay->order));
}

void SaveColumnWidths(HWND grid) {
    GraphReport* r = TableReportOf(grid);
    TableLayout* lay = LayoutOf(r);
    // A transposed table's widths are its records'; the layout keeps the columns'.
    if (!lay || lay->transposed) return;
    for (int c = 0; c < kTableColumns; ++c) {
        // Hidden columns lie at the end, so nothing after the first one needs saving.
        if (SendMessage(grid, GRM_COLSTATE, WPARAM(c), 0) & GRCOL_HIDDEN) break;
        lay->widths[c] = int(SendMessage(grid, GRM_GETCOLWIDTH, WPARAM(c), 0));
    }
}

void ResetColumnOrder(HWND grid) {
    if (!TableReportOf(grid)) return;
    for (int c = 0; c < kTableColumns; ++c) {
        if (SendMessage(grid, GRM_COLSTATE, WPARAM(c), 0) & GRCOL_HIDDEN) break;
        // Works from the left, so positions below c are already settled. With the order 0, 2, 1,
        // column 1 is found at position 2 and moved to 1, after which column 2 is in place as
        // well.
        SendMessage(grid, GRM_MOVECOLUMN, WPARAM(SendMessage(grid, GRM_POSITIONOF, WPARAM(c), 0)), c);
    }
    SendMessage(grid, GRM_REDRAW, 1, 0);
    SaveColumnOrder(grid);
}

// Switches between the two forms. The result is 1 only when records were left out of the
// transposed table; turning back, a refusal or a missing layout gives 0.
int TransposeTable(HWND grid, bool ask) {
    GraphReport* r = TableReportOf(grid);
    TableLayout* lay = LayoutOf(r);
    if (!lay) {
        ErrorBox("Unable to get table data");
        return 0;
    }
    if (lay->transposed) {
        lay->transposed = 0;
        FillDataTable(grid);
        return 0;
    }
    const bool cut = TableRowCount(r, nullptr) > kTransposedRecords;
    // With ask false the cut goes ahead without a question, and the caller has to tell the user,
    // as ReplaceTableReport does.
    if (cut && ask &&
        MessageBox(grid, "Data table can only convert up to 39 records.\nWould you like to continue?", GetProgramLogo(),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    StatusPrintf("Converting table");
    // Has to come before the flag is set, because SaveColumnWidths does nothing for a transposed
    // table.
    SaveColumnWidths(grid);
    lay->transposed = 1;
    FillDataTable(grid);
    return cut ? 1 : 0;
}

HWND CreateDataTable(GraphReport* r) {
    if (!ValidPointer(r)) {
        ErrorBox("Invalid Graphics Data Structure On Entry To Create Table Window");
        return nullptr;
    }
    // The X values take one column, so a table of 40 has room for 39 traces.
    if (r->traceCount > kTableColumns - 1)
        AdvisoryBox("The Tabular Data Column Limit Is 40 - Data Set Has Been Truncated To Fit");
    HWND grid = CreateTableWindow(r);
    if (!grid) return nullptr;
    auto* lay = static_cast<TableLayout*>(GetMem(sizeof(TableLayout)));
    HWND frame = FrameOfGrid(grid);
    if (!lay) {
        // The report is not on the frame yet, so closing the window does not free it and it stays
        // with the caller.
        SendMessage(frame, WM_CLOSE, 0, kInternal);
        return nullptr;
    }
    std::memset(lay, 0, sizeof *lay);
    r->tableData = lay;
    // Despite its name the field holds the grid; ReplaceTableReport reads it back as such.
    r->frame = grid;
    for (int c = 0; c < TableColumnCount(r); ++c) lay->formats[c] = NewColumnFormat(r, c);
    // From here the window owns the report: its WM_DESTROY handling takes it off the frame and
    // frees it.
    SetProp(frame, KTI_PROP_TABLE_DATA_OFFSET, r);
    SendMessage(grid, GRM_GETORDER, 0, reinterpret_cast<LPARAM>(lay->order));
    AttachTraceMap(grid, TraceMapOfReport(r));
    // The font comes before the fill, which measures widths and heights with it.
    ApplyStoredTableFont(grid);
    FillDataTable(grid);
    ShowMDIChild(grid, nullptr);
    return grid;
}

namespace {

// The keys are addresses, so an entry must go when its report is freed; otherwise a later report
// at the same address would count as already told.
std::set<const GraphReport*> g_trimNoticeShown;  // tables told once that old columns go

// A transposed table refilled with more rows than it can show as records.
void TellRecordsCut(HWND grid, GraphReport* r) {
    if (!LayoutOf(r)->transposed || TableRowCount(r, nullptr) <= kTransposedRecords) return;
    char title[128] = "";
    CreateReportTitle(r, title);
    MessageBox(grid, "Data table can only convert up to 39 records.", title, MB_OK | MB_ICONINFORMATION);
}

void SetTableTitle(HWND grid, GraphReport* r, bool invalid) {
    char title[128] = "";
    CreateReportTitle(r, title);
    SetViewDocumentTitle(GetParent(grid), std::string(title) + (invalid ? "[Invalid data]" : ""));
}

}  // namespace

// Builds the traces again from the report's responses. With accumulate zero they replace the old
// ones, otherwise they are added after them. Returns 1 if each response could be built, and stops
// at the first that could not.
int RefillDataTable(HWND frame, int accumulate) {
    HWND grid = TableGridOf(frame);
    GraphReport* r = TableReportOf(grid);
    TableLayout* lay = LayoutOf(r);
    if (!lay) return 0;
    BeginBusyCursor();
    const int oldCount = r->traceCount;
    // The axis titles are set aside over the rebuild and written back after it. An axis that had
    // no title keeps what the rebuild gives it.
    std::string titles[5];
    for (int a = 1; a <= 4; ++a)
        if (r->axes[a] && r->axes[a]->axisNumber != GRAPH_UNUSED_AXIS) titles[a] = r->axes[a]->title;
    TraceVector* old[GRAPH_MAX_TRACES] = {};
    if (!accumulate) {
        // The old traces are moved out, not freed, so that they can be put back if a response
        // fails. The swap leaves null in their slots.
        for (int i = 0; i < oldCount; ++i) std::swap(old[i], r->traces[i]);
        r->traceCount = 0;
    }
    bool built = true;
    // The map counts what this refill gave each response: accumulated, those are the newest columns.
    std::vector<TraceMapEntry> map;
    for (int i = 0; i < r->responseCount && built; ++i) {
        const int t0 = r->traceCount;
        built = BuildResponseTraces(r, r->responses[i].words[1], i) != 0;
        r->responses[i].words[0] = built ? 1 : 0;
        map.push_back(TraceMapEntry{std::uint16_t(built ? r->traceCount - t0 : 0), i});
        if (!built || !accumulate) continue;
        // Accumulating past the grid's columns: the oldest traces go, their columns with them.
        const int extra = r->traceCount - (kTableColumns - 1), added = r->traceCount - t0;
        // With 40 columns, 36 traces and a response that adds 6, the count is 42 and extra is 3:
        // the three oldest are freed and 39 stay.
        if (extra <= 0) continue;
        if (g_trimNoticeShown.insert(r).second)
            AdvisoryBox("Number of columns in table exceeds maximum (40). Oldest columns will be removed.");
        const int drop = std::min(extra, added);
        for (int k = 0; k < drop; ++k) FreeSingleTraceVector(r->traces[k]);
        for (int k = drop; k < r->traceCount; ++k) r->traces[k - drop] = r->traces[k];
        // The traces have moved down, so the last slots still hold second copies of their
        // pointers; clearing these keeps a trace from being freed twice.
        for (int k = r->traceCount - drop; k < r->traceCount; ++k) r->traces[k] = nullptr;
        r->traceCount -= drop;
        for (int c = 1; c < kTableColumns; ++c) {
            // Continuing with 36 old traces and 3 dropped, columns 1 to 33 take the settings of
            // columns 4 to 36. Those from 34 on belong to the new traces and start blank.
            const bool kept = c + drop < kTableColumns && c <= t0 - drop;
            lay->formats[c] = kept ? lay->formats[c + drop] : ColumnFormat{};
            lay->widths[c] = kept ? lay->widths[c + drop] : 0;
        }
    }
    for (int a = 1; a <= 4; ++a)
        if (!titles[a].empty() && r->axes[a])
            std::snprintf(r->axes[a]->title, sizeof r->axes[a]->title, "%s", titles[a].c_str());
    const int first = accumulate ? oldCount : 0;
    if (!built) {
        // What was built goes; the old traces stay, the title says they are stale.
        const int keep = std::min(first, r->traceCount);
        for (int i = keep; i < r->traceCount; ++i) {
            FreeSingleTraceVector(r->traces[i]);
            r->traces[i] = nullptr;
        }
        r->traceCount = keep;
        if (!accumulate) {
            // The old traces go back into the report, which owns them again.
            for (int i = 0; i < oldCount; ++i) r->traces[i] = old[i];
            r->traceCount = oldCount;
        }
    } else {
        // Only now, with the new traces complete, are the old ones given up.
        for (int i = 0; i < oldCount && !accumulate; ++i) FreeSingleTraceVector(old[i]);
        map.push_back(TraceMapEntry{0, kTraceMapEnd});
        // Attached only on success; after a failure the grid keeps the map it had.
        AttachTraceMap(grid, map);
        // Columns that were not there before get the format of their trace's axis.
        for (int c = 1; c < TableColumnCount(r); ++c)
            if (lay->formats[c].units.width == 0 || c > oldCount) lay->formats[c] = NewColumnFormat(r, c);
    }
    SetTableTitle(grid, r, !built);
    FillDataTable(grid);
    TellRecordsCut(grid, r);
    EndBusyCursor();
    return built ? 1 : 0;
}

// Counts for each response the traces that carry its id. Two responses with 2 and 1 traces give
// the entries 2 at index 0 and 1 at index 1, then the end marker. Without a report there is just
// the marker.
std::vector<TraceMapEntry> TraceMapOfReport(const GraphReport* r) {
    std::vector<TraceMapEntry> map;
    if (!r) return {TraceMapEntry{0, kTraceMapEnd}};
    for (int i = 0; i < r->responseCount; ++i) {
        const int id = r->responses[i].id;
        int n = 0;
        for (int t = 0; t < r->traceCount; ++t) n += r->traces[t] && r->traces[t]->responseId == id ? 1 : 0;
        map.push_back(TraceMapEntry{std::uint16_t(n), i});
    }
    map.push_back(TraceMapEntry{0, kTraceMapEnd});
    return map;
}

// Follows the removal of one response, or of the whole list when index is -1. Removing 1 from 0,
// 1, 2 leaves 0, -1, 1. The entry keeps its count, since ReplaceTableReport still has to step over
// the old columns.
void MarkTraceMapDeleted(std::vector<TraceMapEntry>& map, int index) {
    for (TraceMapEntry& e : map) {
        if (e.index == kTraceMapEnd) break;
        if (index == -1 || e.index == index)
            e.index = -1;
        else if (e.index > index)
            --e.index;
    }
}

// Makes room where one response has become several: with index 0 and count 3, the indexes 0, 1, 2
// become 0, 3, 4. Deleted entries, at -1, stay as they are.
void ShiftTraceMapIndexes(std::vector<TraceMapEntry>& map, int index, int count) {
    if (count <= 1) return;
    for (TraceMapEntry& e : map) {
        if (e.index == kTraceMapEnd) break;
        if (e.index > index) e.index += count - 1;
    }
}

std::vector<TraceMapEntry> GridTraceMap(HWND grid) {
    std::vector<TraceMapEntry> map;
    const auto* m = grid ? static_cast<const TraceMapEntry*>(GetProp(grid, kTraceMapProperty)) : nullptr;
    // Stops at the marker. If none turns up within GRAPH_MAX_TRACES + 1 entries the result is
    // empty, not a partial map.
    for (int i = 0; m && i <= GRAPH_MAX_TRACES; ++i) {
        map.push_back(m[i]);
        if (m[i].index == kTraceMapEnd) return map;
    }
    return {};
}

// Puts fresh into the window that shows old, carries over the user's layout and frees old. A
// result of 0 means nothing was changed: old is still shown and fresh still belongs to the caller.
int ReplaceTableReport(GraphReport* old, GraphReport* fresh, const std::vector<TraceMapEntry>* working) {
    HWND grid = old ? old->frame : nullptr;
    HWND frame = FrameOfGrid(grid);
    if (!ValidPointer(old) || !ValidPointer(fresh) || !frame || TableReportOf(grid) != old) {
        ErrorBox("Invalid Graphics Data Structure On Entry To Modify Table Window");
        return 0;
    }
    auto* lay = static_cast<TableLayout*>(GetMem(sizeof(TableLayout)));
    if (!lay) return 0;
    std::memset(lay, 0, sizeof *lay);
    fresh->tableData = lay;
    fresh->frame = grid;
    TableLayout kept{};
    const TableLayout* was = LayoutOf(old);
    // A table that accumulated until old columns went holds its newest at the end, where the map
    // counts them: they take the first columns before the carry-over.
    if (was && g_trimNoticeShown.count(old) && old->traceCount == kTableColumns - 1) {
        kept = *was;
        // With 40 columns and 3 responses, the settings of columns 37, 38 and 39 are copied to
        // columns 1, 2 and 3. This is done in a local copy, so the old layout is untouched.
        const int m = std::min(fresh->responseCount, kTableColumns - 1);
        for (int k = 0; k < m; ++k) {
            kept.widths[1 + k] = was->widths[kTableColumns - m + k];
            kept.formats[1 + k] = was->formats[kTableColumns - m + k];
        }
        was = &kept;
    }
    // The table stays transposed and its columns in their order.
    if (was) {
        lay->transposed = was->transposed;
        std::memcpy(lay->order, was->order, sizeof lay->order);
    }
    for (int c = 0; c < TableColumnCount(fresh); ++c) lay->formats[c] = NewColumnFormat(fresh, c);
    // Without the dialog's working map, the responses are the old ones in their places.
    const std::vector<TraceMapEntry> before = working ? *working : GridTraceMap(grid);
    const std::vector<TraceMapEntry> after = TraceMapOfReport(fresh);
    std::vector<int> firstColumn(after.size(), 1);
    // Running totals that start at 1, after the X column: counts of 2, 1 and 3 give first columns
    // 1, 3 and 4.
    for (size_t i = 1; i < after.size(); ++i) firstColumn[i] = firstColumn[i - 1] + after[i - 1].count;
    auto carry = [&](int to, int from) {
        lay->widths[to] = was->widths[from];
        ColumnFormat& f = lay->formats[to];
        const ColumnFormat& o = was->formats[from];
        // The width has been carried by now, but a format made for another unit would not suit the
        // new values, so the fresh one stays.
        if (o.units.unit != f.units.unit) return;
        const int rep = f.representation;
        f.units = o.units;
        // Real-imaginary and magnitude-angle trade places; a kind of value that has neither keeps its own.
        if ((rep == 1 || rep == 2) && (o.representation == 1 || o.representation == 2))
            f.representation = o.representation;
    };
    if (was) {
        if (was->formats[0].units.unit == lay->formats[0].units.unit) lay->formats[0] = was->formats[0];
        lay->widths[0] = was->widths[0];
        // A response's columns keep their widths and formats where it gives as many columns as before.
        int oldColumn = 1;
        for (const TraceMapEntry& e : before) {
            if (e.index == kTraceMapEnd) break;
            // Deleted responses have -1 and are passed over, and the + 1 keeps the end entry of
            // the new map from matching.
            if (e.index >= 0 && size_t(e.index) + 1 < after.size() && after[size_t(e.index)].count == e.count)
                for (int j = 0; j < e.count; ++j) {
                    const int to = firstColumn[size_t(e.index)] + j, from = oldColumn + j;
                    if (to < kTableColumns && from < kTableColumns) carry(to, from);
                }
            // Moves on for deleted responses as well, since their columns were in the old table.
            // If a deleted response of 2 columns comes first, the next one is read from old column
            // 3.
            oldColumn += e.count;
        }
    }
    // From here the grid's cells come from the fresh report; the old one is no longer reachable
    // from the window and is freed at the end.
    SetProp(frame, KTI_PROP_TABLE_DATA_OFFSET, fresh);
    AttachTraceMap(grid, after);
    SetTableTitle(grid, fresh, false);
    const bool transposed = lay->transposed != 0;
    // Filled untransposed first, so that the carried widths can be set on real columns. The flag
    // must also be 0 for TransposeTable below, which would otherwise turn the table back.
    lay->transposed = 0;
    std::int32_t widths[kTableColumns];
    // The fill writes measured widths into the layout, so the carried ones are copied out first.
    std::memcpy(widths, lay->widths, sizeof widths);
    FillDataTable(grid);
    // A width below 1 was never carried over, and such a column keeps the measured one.
    for (int c = 0; c < TableColumnCount(fresh); ++c)
        if (widths[c] >= 1) {
            lay->widths[c] = widths[c];
            SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(c), widths[c]);
        }
    if (transposed) {
        // Saves the widths just set into the layout before it transposes.
        TransposeTable(grid, false);
        TellRecordsCut(grid, fresh);
    }
    SendMessage(grid, GRM_REDRAW, 1, 0);
    g_trimNoticeShown.erase(old);
    FreeReport(old);
    return 1;
}

// Gives whole rows: a selection limits which rows are taken, not which columns. The text is empty
// without a report, or when a selection is wanted and there is none.
std::string TableClipboardText(HWND grid, bool selection, bool titles) {
    GraphReport* r = TableReportOf(grid);
    if (!r || !LayoutOf(r)) return "";
    // A transposed table's grid rows are its records.
    const bool transposed = LayoutOf(r)->transposed;
    const int rows = transposed ? TableColumnCount(r) : TableRowCount(r, nullptr);
    const int cols = transposed ? TransposedColumnCount(r) : TableColumnCount(r);
    int first = 0, last = rows - 1;
    if (selection) {
        const DWORD a = DWORD(SendMessage(grid, GRM_GETSELECTION, 0, 0)),
                    e = DWORD(SendMessage(grid, GRM_GETEND, 0, 0));
        if (a == kGridNoCell) return "";
        // The row is in the high word. Without an end cell the selection is a single row, and
        // since it may have been dragged upwards the two ends are put in order below.
        const int ra = HIWORD(a), re = e == kGridNoCell ? ra : HIWORD(e);
        first = std::min(ra, re);
        last = std::min(std::max(ra, re), rows - 1);
    }
    return titles ? TableText(r, first, last, 0, cols - 1) : PlainTableText(r, first, last, 0, cols - 1);
}

// Returns 0 when there is no report or the clipboard refuses the text, for which the menu code
// shows an error. Cancelling the retry box gives 1, so the user's own choice brings no second
// message.
int CopyTableToClipboard(HWND grid, bool selection, bool titles) {
    const std::string text = TableClipboardText(grid, selection, titles);
    if (!TableReportOf(grid)) return 0;
    while (!OpenClipboard(grid))
        if (MessageBox(grid, "Failed to open clipboard.", "Open Clipboard Error", MB_RETRYCANCEL | MB_ICONQUESTION) !=
            IDRETRY)
            return 1;
    const bool ok = EmptyClipboard() && SetClipboardText(text.c_str());
    CloseClipboard();
    return ok ? 1 : 0;
}

// The text is complete in the target only after Commit. The error pointer may be null, and without
// a report the function returns false and leaves the error untouched.
bool WriteTableFile(HWND grid, const std::string& path, std::string* error) {
    GraphReport* r = TableReportOf(grid);
    if (!r) return false;
    std::string date, time;
    CurrentDateAndTime(&date, &time);
    SaveFile out(path);
    if (!out.Open()) {
        if (error) *error = out.Error();
        return false;
    }
    out.Write(TableBanner("\r\n", date.c_str(), time.c_str()));
    out.Write(TableText(r, -1, -1, -1, -1, "\r\n", true));
    out.Write("\r\n");
    // The notice goes into the same save, so a failure leaves no file without it.
    out.Write(AuditNotice("\r\n"));
    if (!out.Commit()) {
        if (error) *error = out.Error();
        return false;
    }
    return true;
}

namespace {

void CopyTableToFile(HWND grid) {
    FileDialog dlg(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK, nullptr, grid);
    dlg.m_hook = FileDialogHook;  // it keeps the dialog's place
    dlg.m_title = "Save As";
    dlg.m_filter = std::string("Data Files(*.txt)\0*.txt\0All Files(*.*)\0*.*\0", 41);
    std::string folder = S().CircuitFileName;
    const size_t slash = folder.rfind('/');
    std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    // Takes off an extension of three characters: "case.dat" becomes "case" and is offered as
    // "case.txt".
    if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
    folder = slash == std::string::npos ? "" : folder.substr(0, slash);
    // A circuit name without a folder falls back on the path from IniReadFileOpenPath, unless the
    // working directory is to be used.
    if (folder.empty() && !S().UseWorkingDir) {
        char f[300] = "";
        IniReadFileOpenPath(f);
        folder = f;
    }
    dlg.m_initialDir = folder;
    if (!name.empty() && name[0] != '[') dlg.m_fileName = name + ".txt";
    if (dlg.DoModal() != IDOK) return;
    std::string error;
    BeginBusyCursor();
    const bool ok = WriteTableFile(grid, dlg.GetPathName(), &error);
    EndBusyCursor();
    if (!ok) ErrorBox(("Cannot open this file.\n" + dlg.GetPathName() + ": " + error).c_str());
}

}  // namespace

int CloseAllTableWindows() {
    Template()->CloseAllDocuments(TRUE);
    return 1;
}

// The windows are closed while there is still a main window, and before the template that manages
// them is deleted. Without a template there is nothing to do.
void ReleaseTableTemplate() {
    MultiDocTemplate*& t = TemplateSlot();
    if (!t) return;
    if (GetMainHwnd()) t->CloseAllDocuments(FALSE);
    delete t;
    t = nullptr;
}

// Takes the view as window for WM_RBUTTONDOWN and the grid for the other messages. A nonzero
// result means the message was dealt with and the view need not pass it on.
int TableMessageHandler(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_RBUTTONDOWN: {
        HMENU menu = LoadMenu(S().Instance, "TABLEMENU");
        if (!menu) return 1;
        // A transposed table does not print (the window is the table's view).
        if (const TableLayout* lay = LayoutOf(ReportOfWindow(GetParent(window))); lay && lay->transposed)
            EnableMenuItem(menu, ID_EDITOR_PRINT, MF_BYCOMMAND | MF_GRAYED);
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};  // on the screen
        // The view owns the menu, so the chosen command comes back through its OnCommand, which
        // calls this function again with the grid.
        TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, window, nullptr);
        DestroyMenu(menu);
        return 1;
    }
    case WM_LBUTTONDBLCLK: OpenColumnUnitDialog(window, lp); return 1;
    case WM_DESTROY: {
        if (HFONT font = reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0))) {
            // The font is taken off the grid before it is deleted, so the grid never holds a
            // deleted one.
            SendMessage(window, WM_SETFONT, 0, 0);
            DeleteObject(font);
        }
        FreeMem(RemoveProp(window, kTraceMapProperty));
        HWND frame = FrameOfGrid(window);
        // Removing the property first means that TableReportOf no longer finds the report while it
        // is being freed.
        auto* r = frame ? static_cast<GraphReport*>(RemoveProp(frame, KTI_PROP_TABLE_DATA_OFFSET)) : nullptr;
        g_trimNoticeShown.erase(r);
        if (ValidPointer(r)) FreeReport(r);
        return 0;
    }
    case WM_COMMAND: break;
    default: return 0;
    }
    HWND grid = window;
    auto copied = [&](int result) {
        if (!result) ErrorBox("Can not allocate enough memory.\nFailed to copy to clipboard");
        return 1;
    };
    switch (LOWORD(wp)) {
    case ID_MODIFY_REPORT_ITEM: SendMessage(S().FrameWindow, WM_COMMAND, ID_MODIFY_REPORTS, kInternal); return 1;
    case ID_EDITOR_PRINT: PrintReports(S().FrameWindow, FrameOfGrid(grid)); return 1;
    case ID_TABLE_SAVE:
        SaveTableReport(TableReportOf(grid));
        EnableDisplayReports(FileExists(S().ReportFileName));
        return 1;
    case ID_TABLE_COPY_FILE: CopyTableToFile(grid); return 1;
    case ID_TABLE_COPY_ALL: return copied(CopyTableToClipboard(grid, false, true));
    case ID_TABLE_COPY_WITH: return copied(CopyTableToClipboard(grid, true, true));
    case ID_TABLE_COPY_PLAIN: return copied(CopyTableToClipboard(grid, true, false));
    case ID_TABLE_FONT: ChooseTableFont(grid, nullptr); return 1;
    case ID_TABLE_TRANSPOSE:
        // The columns go back to their natural order before the table is turned, as a column order
        // means nothing for numbered records.
        ResetColumnOrder(grid);
        TransposeTable(grid, true);
        return 1;
    case ID_TABLE_RESET_ORDER: ResetColumnOrder(grid); return 1;
    case kTableGridId:
        // For a message from a control, the low word is its id and the high word says what
        // happened. User changes to order and width are saved as they are made.
        switch (HIWORD(wp)) {
        case GRN_SELCHANGE: RefreshUnitDialog(grid); return 1;
        case GRN_COLMOVED: SaveColumnOrder(grid); return 1;
        case GRN_COLSIZED: SaveColumnWidths(grid); return 1;
        default: return 0;
        }
    default: return 0;
    }
}

}  // namespace jq
