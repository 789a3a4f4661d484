// The report selection dialog and its Display.
#include "plat/plat.h"
#include "reportdlg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "busy.h"
#include "runguard.h"
#include "graphglue.h"
#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/app.h"
#include "report.h"
#include "services.h"
#include "reportwin.h"
#include "tablewin.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

using Names = std::vector<std::string>;

// The report the dialog modifies (with its window), and the one built before it is handed to a
// window: freed with the dialog when a fault stops it on the way.
struct ReportEdit {
    // 1 while the dialog edits an existing report, 0 when it makes new ones. FillReportDialog sets
    // it, and CreateSystemReport drops it to 0 when the edited window has gone.
    int ModifyMode = 0;
    GraphReport* EditedReport = nullptr;
    // Kept beside the report so that IsWindow can tell whether the report is still shown without
    // reading the report, which may have gone with its window.
    HWND EditedReportWindow = nullptr;
    GraphReport* NewReport = nullptr;
};
ReportEdit& Edit() { return OwnState<ReportEdit>(); }

// Modify of a data table: the table's map of responses to columns as the edits move them, so
// that each response's columns keep their formats; empty when there is none.
std::vector<TraceMapEntry> g_pendingMap;

// Every change of the grid's rows passes through here to keep the map in step. Without a living
// edited window the map is dropped, and an empty map is left alone, so the row functions need not
// ask about the mode.
void EditPendingMap(void (*edit)(std::vector<TraceMapEntry>&, int, int), int index, int count) {
    if (!IsWindow(Edit().EditedReportWindow)) g_pendingMap.clear();
    if (!g_pendingMap.empty()) edit(g_pendingMap, index, count);
}

// A list of the engine's, as texts; the list goes back to the engine.
Names Take(SysStringList* l) {
    // The texts are copied before the list is given back. A null item becomes an empty text, which
    // keeps the positions of the others.
    Names out;
    for (int i = 0; l && i < l->count; ++i) out.emplace_back(l->items[i] ? l->items[i] : "");
    SysFreeList(l);
    return out;
}

LRESULT Item(HWND dlg, int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return SendDlgItemMessage(dlg, id, msg, wp, lp);
}

// Empty for a missing or disabled box and for one without a selection, so disabling a box is
// enough to take its value out of the queries and the report.
std::string ComboText(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c || !IsWindowEnabled(c)) return std::string();
    const LRESULT sel = plat::SendMessage(c, CB_GETCURSEL, 0, 0);
    if (sel < 0) return std::string();
    // One byte more than the length for the terminator. A failed length query returns -1 and is
    // raised to 0 before the cast to an unsigned size.
    std::string t(size_t(std::max<LRESULT>(0, plat::SendMessage(c, CB_GETLBTEXTLEN, WPARAM(sel), 0))) + 1, '\0');
    plat::SendMessage(c, CB_GETLBTEXT, WPARAM(sel), LPARAM(t.data()));
    t.resize(std::strlen(t.c_str()));
    return t;
}

std::string ListText(HWND dlg, int id, int index) {
    const LRESULT n = Item(dlg, id, LB_GETTEXTLEN, WPARAM(index));
    if (n < 0) return std::string();
    std::string t(size_t(n) + 1, '\0');
    Item(dlg, id, LB_GETTEXT, WPARAM(index), LPARAM(t.data()));
    t.resize(size_t(n));
    return t;
}

// The count is asked first to size the buffer, and a negative answer counts as no selection. The
// vector is then cut to the number of indexes really delivered.
std::vector<int> Selected(HWND dlg, int id) {
    std::vector<int> out(size_t(std::max<LRESULT>(0, Item(dlg, id, LB_GETSELCOUNT))));
    if (!out.empty()) out.resize(size_t(Item(dlg, id, LB_GETSELITEMS, WPARAM(out.size()), LPARAM(out.data()))));
    return out;
}

// Setting the selection by message sends no CBN_SELCHANGE, so whoever calls this has to refill the
// lists that depend on the box.
void FillCombo(HWND dlg, int id, const Names& names) {
    Item(dlg, id, CB_RESETCONTENT);
    for (const std::string& n : names) Item(dlg, id, CB_ADDSTRING, 0, LPARAM(n.c_str()));
    Item(dlg, id, CB_SETCURSEL, 0);
}

void FillList(HWND dlg, int id, const Names& names) {
    Item(dlg, id, LB_RESETCONTENT);
    for (const std::string& n : names) Item(dlg, id, LB_ADDSTRING, 0, LPARAM(n.c_str()));
    Item(dlg, id, LB_SETCURSEL, 0);
}

// Selects the first entry of a combo box that begins with the text, ignoring case.
void SelectByPrefix(HWND dlg, int id, const std::string& text) {
    const LRESULT n = Item(dlg, id, CB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i) {
        std::string t(size_t(std::max<LRESULT>(0, Item(dlg, id, CB_GETLBTEXTLEN, WPARAM(i)))) + 1, '\0');
        Item(dlg, id, CB_GETLBTEXT, WPARAM(i), LPARAM(t.data()));
        // Only as many characters as the text has are compared, so "Freq" selects "Frequency". An
        // empty text matches the first entry.
        if (strncasecmp(t.c_str(), text.c_str(), text.size()) == 0) {
            Item(dlg, id, CB_SETCURSEL, WPARAM(i));
            return;
        }
    }
    Item(dlg, id, CB_SETCURSEL, 0);
}

// These four buttons need at least one row to work on. Add is left out, as it must work on an
// empty grid.
void EnableRowButtons(HWND dlg, bool on) {
    for (int id : {IDC_RPT_DISPLAY, IDC_RPT_DELETE, IDC_RPT_DELETE_ALL, IDC_RPT_REPLACE})
        EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE);
}

int RowCount(HWND dlg) { return int(Item(dlg, IDC_RPT_GRID, GRM_ROWCOUNT)); }

// The row selected whole in the grid, or -1.
int WholeRow(HWND dlg) {
    // The high word is the row and the low word the column, with 0xFFFF for none. 0x0002FFFF is
    // row 2 selected whole; 0x00020001 is a single cell and gives -1.
    const LRESULT sel = Item(dlg, IDC_RPT_GRID, GRM_GETSELECTION);
    return HIWORD(sel) != 0xFFFF && LOWORD(sel) == 0xFFFF ? int(HIWORD(sel)) : -1;
}

// Builds the block the grid exchanges for one row: zeroed, with each text at its own offset.
// Longer texts are cut, to 510 characters for response and function and 15 for the axis.
std::vector<char> Row(const std::string& response, const std::string& function, const std::string& axis) {
    std::vector<char> r(kRowSize, 0);
    std::snprintf(r.data() + kRowResponse, 511, "%s", response.c_str());
    std::snprintf(r.data() + kRowFunction, 511, "%s", function.c_str());
    std::snprintf(r.data() + kRowAxis, 16, "%s", axis.c_str());
    return r;
}

// Shows the message itself, so a caller just stops. It is asked before each row, and rows added up
// to then stay.
bool Full(HWND dlg) {
    if (RowCount(dlg) < kMaxGridRows) return false;
    Box("The Maximum Number of Responses that can be Graphed has been Reached.", MB_ICONEXCLAMATION);
    return true;
}

// ---- The lists, source to values.

void SetReportPeriod(HWND dlg) {
    // The engine decides by the function's name whether a period applies. Below 1 the field is
    // emptied and disabled, and ReadSelection then leaves the period at 0, which adds no
    // qualifier.
    const LRESULT f = Item(dlg, IDC_RPT_FUNCTION, LB_GETCURSEL);
    const std::string function = f >= 0 ? ListText(dlg, IDC_RPT_FUNCTION, int(f)) : std::string();
    const int period = SysSetPeriod(function.c_str());
    EnableWindow(GetDlgItem(dlg, IDC_RPT_PERIOD_LABEL), period >= 1);
    EnableWindow(GetDlgItem(dlg, IDC_RPT_PERIOD), period >= 1);
    if (period >= 1)
        SetDlgItemInt(dlg, IDC_RPT_PERIOD, UINT(period), FALSE);
    else
        SetDlgItemText(dlg, IDC_RPT_PERIOD, "");
}

// Depends on source, domain and output type, so those three boxes must hold their final selection
// before this runs.
void FillResponseList(HWND dlg) {
    const std::string s = ComboText(dlg, IDC_RPT_SOURCE), d = ComboText(dlg, IDC_RPT_DOMAIN),
                      o = ComboText(dlg, IDC_RPT_OUTPUT);
    FillList(dlg, IDC_RPT_RESPONSE, Take(SysGetResponse(s.c_str(), d.c_str(), o.c_str())));
}

void FillFunctionList(HWND dlg) {
    const std::string s = ComboText(dlg, IDC_RPT_SOURCE), d = ComboText(dlg, IDC_RPT_DOMAIN);
    FillList(dlg, IDC_RPT_FUNCTION, Take(SysGetFunctions(s.c_str(), d.c_str())));
}

void FillOutputTypeList(HWND dlg) { FillCombo(dlg, IDC_RPT_OUTPUT, Take(SysGetOutputType())); }

// The list is cleared even when the engine has no values. In that case its enabled state is left
// as the caller set it.
void FillValues(HWND dlg, int id, const std::string& sweep) {
    Item(dlg, id, LB_RESETCONTENT);
    SysValueList* v = SysGetSweepValues(sweep.c_str());
    if (!v) return;
    EnableWindow(GetDlgItem(dlg, id), TRUE);
    // A single value needs no "All" entry. With several, "All" is entry 0, which is the one
    // selected at the end.
    if (v->count > 1) Item(dlg, id, LB_ADDSTRING, 0, LPARAM("All"));
    for (int i = 0; i < v->count; ++i) {
        char t[64];
        // This text is more than display: ChosenValues puts it into the qualifier and
        // RestoreSweepSelection looks it up by exact match. %g keeps six significant digits, so
        // 2.5 stays "2.5" and 1000000 becomes "1e+06".
        std::snprintf(t, sizeof t, "%g", v->values[i]);
        Item(dlg, id, LB_ADDSTRING, 0, LPARAM(t));
    }
    SysFreeValuesList(v);
    Item(dlg, id, LB_SETCURSEL, 0);
}

void FillSweepValueList(HWND dlg) {
    // The sweep chosen in the box fills the first value list, and the remaining sweep, if there is
    // one, is named beside the second list and fills that.
    Item(dlg, IDC_RPT_VALUES1, LB_RESETCONTENT);
    Item(dlg, IDC_RPT_VALUES2, LB_RESETCONTENT);
    SetDlgItemText(dlg, IDC_RPT_OTHER_SWEEP, "");
    const LRESULT sel = Item(dlg, IDC_RPT_SWEEP, CB_GETCURSEL);
    const LRESULT count = Item(dlg, IDC_RPT_SWEEP, CB_GETCOUNT);
    if (sel < 0 || count <= 0) {
        EnableWindow(GetDlgItem(dlg, IDC_RPT_VALUES1), FALSE);
        EnableWindow(GetDlgItem(dlg, IDC_RPT_VALUES2), FALSE);
        return;
    }
    FillValues(dlg, IDC_RPT_VALUES1, ComboText(dlg, IDC_RPT_SWEEP));
    if (count < 2) {
        EnableWindow(GetDlgItem(dlg, IDC_RPT_VALUES2), FALSE);
        return;
    }
    // FillSweepBoxes puts at most two sweeps into the box, so the other one is entry 1 when entry
    // 0 is chosen, and entry 0 otherwise.
    const LRESULT other = sel == 0 ? 1 : 0;
    std::string name(size_t(std::max<LRESULT>(0, Item(dlg, IDC_RPT_SWEEP, CB_GETLBTEXTLEN, WPARAM(other)))) + 1, '\0');
    Item(dlg, IDC_RPT_SWEEP, CB_GETLBTEXT, WPARAM(other), LPARAM(name.data()));
    name.resize(std::strlen(name.c_str()));
    // ReadSelection takes the second sweep's name from this label, so it has to be the exact name.
    SetDlgItemText(dlg, IDC_RPT_OTHER_SWEEP, name.c_str());
    FillValues(dlg, IDC_RPT_VALUES2, name);
}

void FillSweepBoxes(HWND dlg) {
    // Rows already in the grid were chosen for the previous source and domain, so they go first,
    // and the pending map is marked with them. Everything after runs from the output type down to
    // the sweep values, each list filled after those it is queried with.
    plat::SendMessage(dlg, WM_COMMAND, IDC_RPT_DELETE_ALL, 0);
    FillOutputTypeList(dlg);
    FillResponseList(dlg);
    FillFunctionList(dlg);
    SetReportPeriod(dlg);
    Item(dlg, IDC_RPT_SWEEP, CB_RESETCONTENT);
    const std::string s = ComboText(dlg, IDC_RPT_SOURCE), d = ComboText(dlg, IDC_RPT_DOMAIN);
    // The second sweep is asked for with the first one as an argument. Just the first name of each
    // answer is used.
    const Names first = Take(SysGetFirstSweep(s.c_str(), d.c_str()));
    const bool any = !first.empty();
    EnableWindow(GetDlgItem(dlg, IDC_RPT_SWEEP_LABEL), any);
    EnableWindow(GetDlgItem(dlg, IDC_RPT_SWEEP), any);
    if (any) {
        Item(dlg, IDC_RPT_SWEEP, CB_ADDSTRING, 0, LPARAM(first[0].c_str()));
        const Names second = Take(SysGetSecondSweep(s.c_str(), d.c_str(), first[0].c_str()));
        if (!second.empty()) Item(dlg, IDC_RPT_SWEEP, CB_ADDSTRING, 0, LPARAM(second[0].c_str()));
        Item(dlg, IDC_RPT_SWEEP, CB_SETCURSEL, 0);
    }
    // Comes last because it reads the count and the selection of the sweep box filled above.
    FillSweepValueList(dlg);
}

// Selects the first domain of the source. FillSweepBoxes has to follow, since everything below the
// domain still shows the old one.
void FillDomainList(HWND dlg) {
    FillCombo(dlg, IDC_RPT_DOMAIN, Take(SysGetDomains(ComboText(dlg, IDC_RPT_SOURCE).c_str())));
}

// ---- Rows.

void AddReportResponse(HWND dlg) {
    // Adds one row for each selected response, all with the same function and on axis 1.
    const LRESULT f = Item(dlg, IDC_RPT_FUNCTION, LB_GETCURSEL);
    const std::string function = f >= 0 ? ListText(dlg, IDC_RPT_FUNCTION, int(f)) : std::string();
    for (int i : Selected(dlg, IDC_RPT_RESPONSE)) {
        if (Full(dlg)) break;
        std::vector<char> r = Row(ListText(dlg, IDC_RPT_RESPONSE, i), function, "1");
        Item(dlg, IDC_RPT_GRID, GRM_APPENDROW, 0, LPARAM(r.data()));
        Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    }
    EnableRowButtons(dlg, RowCount(dlg) > 0);
}

void DeleteReportResponse(HWND dlg) {
    // A selected cell is not enough; without a whole row nothing happens.
    const int row = WholeRow(dlg);
    if (row < 0) return;
    Item(dlg, IDC_RPT_GRID, GRM_DELETEROW, WPARAM(row));
    Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    // The row number doubles as the response index in the map. The lambda captures nothing, as
    // EditPendingMap takes a plain function pointer, and drops the count that a deletion does not
    // need.
    EditPendingMap([](std::vector<TraceMapEntry>& m, int i, int) { MarkTraceMapDeleted(m, i); }, row, 0);
    if (RowCount(dlg) == 0) EnableRowButtons(dlg, false);
}

void DeleteAllReportResponses(HWND dlg) {
    Item(dlg, IDC_RPT_GRID, GRM_DELETEALL, 1);
    Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    // Index -1 stands for all entries of the map.
    EditPendingMap([](std::vector<TraceMapEntry>& m, int, int) { MarkTraceMapDeleted(m, -1); }, -1, 0);
    EnableRowButtons(dlg, false);
}

void ReplaceReportResponse(HWND dlg) {
    // Takes the row out and inserts the selected responses in its place. With row 2 and three
    // responses selected, the new rows are 2, 3 and 4 and the former row 3 becomes row 5. With
    // none selected the row is simply removed.
    const int row = WholeRow(dlg);
    if (row < 0) return;
    Item(dlg, IDC_RPT_GRID, GRM_DELETEROW, WPARAM(row));
    Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    const LRESULT f = Item(dlg, IDC_RPT_FUNCTION, LB_GETCURSEL);
    const std::string function = f >= 0 ? ListText(dlg, IDC_RPT_FUNCTION, int(f)) : std::string();
    // Tells the map how many rows take the place of the deleted one, so that later responses keep
    // the columns that belong to them.
    EditPendingMap(ShiftTraceMapIndexes, row, int(Selected(dlg, IDC_RPT_RESPONSE).size()));
    int at = row;
    for (int i : Selected(dlg, IDC_RPT_RESPONSE)) {
        if (Full(dlg)) break;
        std::vector<char> r = Row(ListText(dlg, IDC_RPT_RESPONSE, i), function, "1");
        Item(dlg, IDC_RPT_GRID, GRM_INSERTROW, WPARAM(at++), LPARAM(r.data()));
        Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    }
    EnableRowButtons(dlg, RowCount(dlg) > 0);
}

// The chosen values of a sweep's list: "All", or each value and a blank.
std::string ChosenValues(HWND dlg, int id) {
    const std::vector<int> sel = Selected(dlg, id);
    std::string out;
    for (int i : sel) {
        std::string t = ListText(dlg, id, i);
        // "All" outweighs any single values selected with it. No selection at all also counts as
        // "All".
        if (t == "All") return "All";
        const size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
        // Values "1" and "2.5" give "1 2.5 ", the form SweepQualifier puts after the "=" and
        // RestoreSweepSelection splits at the blanks.
        if (a != std::string::npos) out += t.substr(a, b - a + 1) + " ";
    }
    return out.empty() ? "All" : out;
}

// The Modify mode's selection of the report's sweeps, from its first response's qualifiers.
void RestoreSweepSelection(HWND dlg, const GraphReport* r) {
    std::vector<std::string> q;
    // The period qualifier, when present, stands before the sweeps. Skipping it leaves the first
    // sweep at 0 and the second at 1.
    for (int j = 0; j < r->responses[0].functionCount && j < 3; ++j)
        if (!std::strstr(r->responses[0].functions[j], "Period")) q.push_back(r->responses[0].functions[j]);
    for (size_t k = 0; k < q.size() && k < 2; ++k) {
        // Cuts the ";" of the "name;" form. The form with values has none, and then the whole text
        // is kept.
        std::string text = q[k].substr(0, q[k].find(';'));
        if (text.empty()) return;
        const int list = k == 0 ? IDC_RPT_VALUES1 : IDC_RPT_VALUES2;
        const size_t eq = text.find('=');
        // Choosing the first sweep also settles the second, because FillSweepValueList fills both
        // value lists. It must run before values are selected, as it would clear them.
        if (k == 0) {
            SelectByPrefix(dlg, IDC_RPT_SWEEP, text.substr(0, eq));
            FillSweepValueList(dlg);
        }
        if (eq == std::string::npos) {
            Item(dlg, list, LB_SETCURSEL, 0);
            continue;
        }
        // Clears the whole list first. An "All" still selected would make ChosenValues ignore the
        // values restored here.
        Item(dlg, list, LB_SETSEL, 0, -1);
        const std::string values = text.substr(eq + 1);
        // With "1 2.5 " p goes from 0 to 2 to 6 and finds "1" and "2.5". The limit to the text's
        // size ends the loop properly when no blank follows the last value.
        for (size_t p = 0; p < values.size();) {
            const size_t blank = std::min(values.find(' ', p), values.size());
            const std::string v = values.substr(p, blank - p);
            if (!v.empty()) {
                const LRESULT at = Item(dlg, list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(v.c_str()));
                // A value that the current analysis no longer offers is passed over.
                if (at >= 0) Item(dlg, list, LB_SETSEL, 1, at);
            }
            p = blank + 1;
        }
    }
}

void FillFromReport(HWND dlg, GraphReport* r) {
    if (r->plotKind == kPlotTable)
        if (const std::vector<TraceMapEntry> m = GridTraceMap(r->frame); !m.empty()) {
            // Each response takes its column count from the grid's map, and its row number as
            // index. The map's last entry is not used as a response: with three entries and three
            // responses, the third gets 0.
            for (int i = 0; i < r->responseCount; ++i)
                g_pendingMap.push_back(TraceMapEntry{i + 1 < int(m.size()) ? m[size_t(i)].count : std::uint16_t(0), i});
            // The end marker closes the map, and also keeps it from being empty, which
            // EditPendingMap and CreateSystemReport take to mean that there is no map.
            g_pendingMap.push_back(TraceMapEntry{0, kTraceMapEnd});
        }
    for (int i = 0; i < r->responseCount; ++i) {
        const std::string expr = r->responses[i].expression;
        // The last blank separates the two, so a response may contain blanks itself. "S21 dB;"
        // gives "S21" and, once the ";" is cut, "dB".
        const size_t blank = expr.rfind(' ');
        std::string function = blank == std::string::npos ? std::string() : expr.substr(blank + 1);
        function = function.substr(0, function.find(';'));
        const std::string response = blank == std::string::npos ? expr : expr.substr(0, blank);
        char axis[16];
        std::snprintf(axis, sizeof axis, "%ld", long(r->responses[i].words[1]));
        std::vector<char> row = Row(response, function, axis);
        Item(dlg, IDC_RPT_GRID, GRM_APPENDROW, 0, LPARAM(row.data()));
        Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    }
    EnableRowButtons(dlg, true);
    // A title made automatically is not shown, so that the field stays empty and the new report is
    // not given it as the user's own.
    if (!r->autoTitle && r->title[0]) {
        char title[160] = "";
        CreateReportTitle(r, title);
        SetDlgItemText(dlg, IDC_RPT_TITLE, title);
    }
    RestoreSweepSelection(dlg, r);
}

void FillReportDialog(HWND dlg, GraphReport* report) {
    // WM_INITDIALOG arrives before CreateDialogParam returns, so the handle is stored here for
    // code that needs it during the filling.
    S().ReportDialog = dlg;
    g_pendingMap.clear();
    Edit().ModifyMode = report ? 1 : 0;
    Edit().EditedReport = report;
    Edit().EditedReportWindow = report ? report->frame : nullptr;
    SetWindowText(dlg, report ? "Modify System Analysis Report" : "System Analysis Reports");
    if (HMENU sys = GetSystemMenu(dlg, FALSE)) {
        EnableMenuItem(sys, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(sys, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
    }
    RECT rc{};
    GetClientRect(GetDlgItem(dlg, IDC_RPT_RESPONSE), &rc);
    // Four times the visible width, so long response names can be scrolled into view.
    Item(dlg, IDC_RPT_RESPONSE, LB_SETHORIZONTALEXTENT, WPARAM(4 * rc.right));
    GetClientRect(GetDlgItem(dlg, IDC_RPT_GRID), &rc);
    // The width beside the fixed column is shared 3 : 1 : 1. With 500 pixels and a fixed column of
    // 50, w is 90 and the columns are 270, 90 and 90.
    const int w = int((rc.right - Item(dlg, IDC_RPT_GRID, GRM_FIXEDWIDTH)) / 5);
    Item(dlg, IDC_RPT_GRID, GRM_SETCOLWIDTH, 0, 3 * w);
    Item(dlg, IDC_RPT_GRID, GRM_SETCOLWIDTH, 1, w);
    Item(dlg, IDC_RPT_GRID, GRM_SETCOLWIDTH, 5, w);
    Item(dlg, IDC_RPT_GRID, GRM_SETHEADING, 0, LPARAM("Response"));
    Item(dlg, IDC_RPT_GRID, GRM_SETHEADING, 1, LPARAM("Function"));
    Item(dlg, IDC_RPT_GRID, GRM_SETHEADING, 5, LPARAM("Axis"));
    IniDialogPos(dlg, kDialogKeyReport, 1);
    Names sources = Take(SysGetSources());
    if (!sources.empty()) {
        SetDlgItemText(dlg, IDC_RPT_SOURCE_LABEL, "S&ource");
    } else if (!(sources = Take(SysGetSweeps())).empty()) {
        SetDlgItemText(dlg, IDC_RPT_SOURCE_LABEL, "Sweep");
    } else {
        EnableWindow(GetDlgItem(dlg, IDC_RPT_SOURCE_LABEL), FALSE);
        EnableWindow(GetDlgItem(dlg, IDC_RPT_SOURCE), FALSE);
    }
    FillCombo(dlg, IDC_RPT_SOURCE, sources);
    // The edited report's choices are put back from the top down, each before the lists that are
    // queried with it.
    if (report && report->responseCount > 0) SelectByPrefix(dlg, IDC_RPT_SOURCE, report->responses[0].source);
    FillDomainList(dlg);
    if (report) SelectByPrefix(dlg, IDC_RPT_DOMAIN, DomainOfReportKind(report->reportKind));
    FillSweepBoxes(dlg);
    if (report) {
        // FillSweepBoxes has just reset the output type to its first entry, so the report's own
        // type is selected afterwards and the lists that follow from it are read again.
        SelectByPrefix(dlg, IDC_RPT_OUTPUT, OutputOfPlotType(report->plotKind));
        FillResponseList(dlg);
        FillFunctionList(dlg);
        SetReportPeriod(dlg);
    }
    EnableRowButtons(dlg, false);
    // Must come after FillSweepBoxes, which deletes all rows and would mark a map filled earlier
    // as deleted.
    if (report) FillFromReport(dlg, report);
    StatusText("Ready To Display Reports");
}

std::intptr_t Command(HWND dlg, WORD id, WORD code) {
    // List boxes use the same code values for these two notifications as combo boxes, so one test
    // serves both.
    const bool chosen = code == CBN_SELCHANGE || code == CBN_DBLCLK;
    switch (id) {
    case IDC_RPT_SOURCE:
        // A change refills everything below its own level: the source starts at the domains, the
        // domain at the sweep boxes.
        if (chosen) FillDomainList(dlg), FillSweepBoxes(dlg);
        break;
    case IDC_RPT_DOMAIN:
        if (chosen) FillSweepBoxes(dlg);
        break;
    case IDC_RPT_OUTPUT:
        if (chosen) FillResponseList(dlg), FillFunctionList(dlg), SetReportPeriod(dlg);
        break;
    case IDC_RPT_RESPONSE:
        // A double click goes through the Add command, so it behaves as the button does.
        if (code == LBN_DBLCLK) plat::SendMessage(dlg, WM_COMMAND, IDC_RPT_ADD, 0);
        if (code == LBN_SELCHANGE) SetReportPeriod(dlg);
        break;
    case IDC_RPT_FUNCTION:
        if (chosen) SetReportPeriod(dlg);
        break;
    case IDC_RPT_SWEEP:
        if (chosen) FillSweepValueList(dlg);
        break;
    case IDC_RPT_ADD: AddReportResponse(dlg); break;
    case IDC_RPT_DELETE: DeleteReportResponse(dlg); break;
    case IDC_RPT_DELETE_ALL: DeleteAllReportResponses(dlg); break;
    case IDC_RPT_REPLACE: ReplaceReportResponse(dlg); break;
    case IDC_RPT_DISPLAY: CreateSystemReport(dlg); break;
    case IDCANCEL:
        S().ReportDialog = nullptr;
        DestroyWindow(dlg);
        break;
    default: break;
    }
    return TRUE;
}

std::intptr_t Handle(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // lp is the report given to OpenReportDialog, null for a new one.
    case WM_INITDIALOG: FillReportDialog(dlg, reinterpret_cast<GraphReport*>(lp)); return TRUE;
    case WM_COMMAND: return Command(dlg, LOWORD(wp), HIWORD(wp));
    case WM_ACTIVATE: S().ActiveModelessDialog = LOWORD(wp) ? dlg : nullptr; return TRUE;
    // Posted as Cancel, so the dialog is destroyed by the command and not within this message.
    case WM_CLOSE: PostMessage(dlg, WM_COMMAND, IDCANCEL, 0); return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing. Other commands return FALSE and get their default handling.
        if ((wp & 0xFFF0) != SC_CLOSE) return FALSE;
        S().ReportDialog = nullptr;
        DestroyWindow(dlg);
        return TRUE;
    case WM_DESTROY:
        IniDialogPos(dlg, kDialogKeyReport, 0);
        // Modify can open a second dialog while one exists. The handles are cleared just when they
        // are this dialog's, so that the other one stays known.
        if (S().ReportDialog == dlg) S().ReportDialog = nullptr;
        if (S().ActiveModelessDialog == dlg) S().ActiveModelessDialog = nullptr;
        g_pendingMap.clear();
        return TRUE;
    default: return FALSE;
    }
}

// The selection as the dialog holds it; false (after the message) when the period is not a number.
bool ReadSelection(HWND dlg, ReportSelection* s) {
    // Reads the controls into plain data, so that BuildReport needs no window. Whatever is
    // disabled stays empty or 0 and yields no qualifier.
    s->source = ComboText(dlg, IDC_RPT_SOURCE);
    s->domain = ComboText(dlg, IDC_RPT_DOMAIN);
    s->output = ComboText(dlg, IDC_RPT_OUTPUT);
    if (IsWindowEnabled(GetDlgItem(dlg, IDC_RPT_PERIOD))) {
        BOOL ok = FALSE;
        const UINT p = GetDlgItemInt(dlg, IDC_RPT_PERIOD, &ok, FALSE);
        // The field is read as unsigned, so an empty text or a minus sign fails here as well as
        // letters do.
        if (!ok) {
            plat::MessageBox(dlg, "Please enter a valid period value.", "Invalid Number", MB_OK | MB_ICONSTOP);
            SetFocus(GetDlgItem(dlg, IDC_RPT_PERIOD));
            return false;
        }
        s->period = int(p);
    }
    if (IsWindowEnabled(GetDlgItem(dlg, IDC_RPT_VALUES1))) {
        s->sweep1 = ComboText(dlg, IDC_RPT_SWEEP);
        s->values1 = ChosenValues(dlg, IDC_RPT_VALUES1);
    }
    if (IsWindowEnabled(GetDlgItem(dlg, IDC_RPT_VALUES2))) {
        s->sweep2 = GetDlgItemTextString(dlg, IDC_RPT_OTHER_SWEEP);
        s->values2 = ChosenValues(dlg, IDC_RPT_VALUES2);
    }
    std::string title = GetDlgItemTextString(dlg, IDC_RPT_TITLE);
    if (title.size() > 80) title.resize(80);
    s->title = title;
    Item(dlg, IDC_RPT_GRID, GRM_REDRAW, 1);
    for (int i = 0; i < RowCount(dlg); ++i) {
        std::vector<char> row(kRowSize, 0);
        Item(dlg, IDC_RPT_GRID, GRM_GETROW, WPARAM(i), LPARAM(row.data()));
        // The texts are copied into strings, so the row buffer can go at the end of each pass.
        s->responses.push_back({row.data() + kRowResponse, row.data() + kRowFunction, row.data() + kRowAxis});
    }
    return true;
}

// Modify: the new report takes the old one's window and presentation.
void ReplaceInWindow(GraphReport* fresh) {
    GraphReport* old = Edit().EditedReport;
    // Gives the new report the old one's frame and child window, which the title and the update
    // below need.
    CopyReportSettings(old, fresh);
    char title[160] = "";
    CreateReportTitle(fresh, title);
    SetViewDocumentTitle(fresh->graphicChild, title);
    // The window must point to the new report before it is updated. The old report is freed after
    // the update has succeeded; until then it can be put back.
    SetWindowLongPtr(old->frame, GRAPH_LONG_REPORT, std::intptr_t(fresh));
    if (UpdateGraphicsMDIWindow(fresh, 1)) {
        ResizeTraceLegendWin(fresh);
        PaintTraceLegendWin(fresh);
        FreeReport(old);
    } else {
        // The update failed: the window gets its old report again before the new one is freed, so
        // that it does not point to freed memory, and is then redrawn from it.
        SetWindowLongPtr(old->frame, GRAPH_LONG_REPORT, std::intptr_t(old));
        FreeReport(fresh);
        UpdateGraphicsMDIWindow(old, 1);
        ResizeTraceLegendWin(old);
        PaintTraceLegendWin(old);
    }
    Edit().EditedReport = nullptr;
}

}  // namespace

HWND OpenReportDialog(GraphReport* report) {
    // A request for a new report returns to the dialog already open. A request to modify creates a
    // dialog of its own, since its contents come from the given report.
    if (!report && S().ReportDialog && IsWindow(S().ReportDialog)) {
        if (IsIconic(S().ReportDialog)) ShowWindow(S().ReportDialog, SW_RESTORE);
        SetFocus(S().ReportDialog);
        return S().ReportDialog;
    }
    S().ReportDialog = CreateDialogParam(S().Instance, "SYSRPT", S().FrameWindow, ReportDlgProc, LPARAM(report));
    return S().ReportDialog;
}

void CloseReportDialog() {
    if (S().ReportDialog && IsWindow(S().ReportDialog)) CloseModelessWindow(S().ReportDialog);
    S().ReportDialog = nullptr;
}

std::intptr_t ReportDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    return GuardedDialogProc(dlg, msg, wp, lp, kHelpReportDialog, Handle, [](HWND) {
        if (Edit().NewReport) FreeReport(Edit().NewReport);
        // Cleared after freeing, so a second cleanup finds nothing to free.
        Edit().NewReport = nullptr;
    });
}

int CreateSystemReport(HWND dlg) {
    BeginBusyCursor();
    bool closeAfter = false;
    // The edited window was closed while the dialog was open. Its report must not be used any
    // more, so the selection becomes a new report, and the dialog still closes afterwards as
    // Modify does.
    if (Edit().ModifyMode && !IsWindow(Edit().EditedReportWindow)) {
        Edit().ModifyMode = 0;
        Edit().EditedReport = nullptr;
        closeAfter = true;
    }
    ReportSelection sel;
    if (!ReadSelection(dlg, &sel)) {
        // Each way out has to end the busy cursor begun above. The dialog stays open here so that
        // the period can be corrected.
        EndBusyCursor();
        return TRUE;
    }
    // Kept in the shared state until it is handed on, where the cleanup in ReportDlgProc can reach
    // it.
    Edit().NewReport = BuildReport(sel);
    if (Edit().NewReport && S().AutoMinimize) {
        ShowWindow(dlg, SW_MINIMIZE);
        SetFocus(S().FrameWindow);
    }
    if (GraphReport* r = Edit().NewReport) {
        GraphReport* old = Edit().ModifyMode ? Edit().EditedReport : nullptr;
        Edit().NewReport = nullptr;  // handed on: to a window, or freed by it
        const bool table = r->plotKind == kPlotTable;
        // Table for table and graph for graph are replaced within the existing window. A change
        // between the two kinds, or a report without a predecessor, needs a new window.
        if (old && old->plotKind == kPlotTable && table) {
            // A failed replacement leaves the new report with this function, which then frees it.
            // An empty map is passed as null.
            if (!ReplaceTableReport(old, r, g_pendingMap.empty() ? nullptr : &g_pendingMap)) FreeReport(r);
        } else if (old && old->plotKind != kPlotTable && !table) {
            ReplaceInWindow(r);
        } else {
            // A report of the other kind gets a window of its kind, in place of the old one.
            if (old) CloseReportWindow(old->plotKind == kPlotTable ? FrameOfGrid(old->frame) : old->frame);
            if (table ? !CreateDataTable(r) : !OpenGraphWindow(r, 1)) FreeReport(r);
        }
        // By now the old report has been replaced or its window closed, so neither the pointer nor
        // its column map may be used again.
        if (old) {
            g_pendingMap.clear();
            Edit().EditedReport = nullptr;
        }
    }
    EndBusyCursor();
    // A Modify dialog closes after one Display, even when BuildReport failed. A dialog for new
    // reports stays open for the next one.
    if (Edit().ModifyMode || closeAfter) {
        plat::SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        Edit().EditedReportWindow = nullptr;
    }
    return TRUE;
}

}  // namespace jq
