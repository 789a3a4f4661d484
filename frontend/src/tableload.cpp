// Opening a data table read back from the report file.
#include "plat/plat.h"
#include "tableload.h"

#include <cstring>

#include "graphwin.h"
#include "ktitools.h"
#include "plat/app/grid.h"
#include "tablefmt.h"
#include "tablewin.h"

using namespace plat;

namespace jq {

int ParkTraceMap(GraphReport* r, int n) {
    auto* map = static_cast<TraceMapEntry*>(GetMem(unsigned(sizeof(TraceMapEntry) * size_t(n + 1))));
    if (!map) return 0;
    for (int i = 0; i <= n; ++i) map[i] = TraceMapEntry{0, i < n ? i : kTraceMapEnd};
    r->frame = reinterpret_cast<HWND>(map);
    return 1;
}

TraceMapEntry* TakeParkedTraceMap(GraphReport* r) {
    if (!ValidPointer(r) || r->plotKind != kPlotTable || !r->frame || IsWindow(r->frame)) return nullptr;
    auto* map = reinterpret_cast<TraceMapEntry*>(r->frame);
    r->frame = nullptr;
    return map;
}

HWND OpenTableWindow(GraphReport* r) {
    if (!ValidPointer(r)) {
        ErrorBox("Invalid Graphics Data Structure On Entry To Load Table Window");
        return nullptr;
    }
    HWND grid = CreateTableWindow(r);
    if (!grid) return nullptr;
    ShowWindow(grid, SW_HIDE);
    HWND frame = GetParent(GetParent(grid));
    if (TraceMapEntry* map = TakeParkedTraceMap(r)) SetProp(grid, kTraceMapProperty, map);
    r->frame = grid;
    // A file written before tables kept their layout gives none: the table starts afresh.
    if (!r->tableData) {
        r->tableData = GetMem(sizeof(TableLayout));
        if (r->tableData) std::memset(r->tableData, 0, sizeof(TableLayout));
    }
    TableLayout* lay = LayoutOf(r);
    SetProp(frame, KTI_PROP_TABLE_DATA_OFFSET, r);
    if (!lay) return grid;
    // The grid shows the traces as columns first, in the saved order; a transposed table turns after.
    const bool transposed = lay->transposed != 0;
    lay->transposed = 0;
    std::int32_t order[kTableColumns];
    std::memcpy(order, lay->order, sizeof order);
    const int cols = TableColumnCount(r);
    for (int c = 0; c < cols; ++c) {
        ColumnFormat& f = lay->formats[c];
        // A column the saved layout did not know (the report gave more traces this time).
        if (f.units.width < 1 || f.units.width > 20) f = NewColumnFormat(r, c);
        if (c > 0 && f.representation == 0 && TraceValueKind(r->traces[c - 1]) >= 1) f.representation = 2;
    }
    std::int32_t widths[kTableColumns];
    std::memcpy(widths, lay->widths, sizeof widths);
    FillDataTable(grid);
    for (int c = 0; c < cols; ++c)
        if (widths[c] >= 1) {
            lay->widths[c] = widths[c];
            SendMessage(grid, GRM_SETCOLWIDTH, WPARAM(c), widths[c]);
        }
    if (!SendMessage(grid, GRM_SETORDER, 0, reinterpret_cast<LPARAM>(order)))
        SendMessage(grid, GRM_GETORDER, 0, reinterpret_cast<LPARAM>(order));  // a file without one
    std::memcpy(lay->order, order, sizeof order);
    if (transposed) TransposeTable(grid, false);
    SendMessage(grid, GRM_REDRAW, 0, 0);
    ShowWindow(grid, SW_SHOW);
    return grid;
}

}  // namespace jq
