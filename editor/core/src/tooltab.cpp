/*
 * Builds two constant tables from one list of rows and answers lookups in them. The list is
 * included twice with the two row macros defined differently, so each table keeps only its own
 * kind of row. An identifier is searched in the tool table, and the group found there selects rows
 * of the fly-out table.
 */
#include "tooltab.h"

#include <cstring>

namespace {

constexpr ToolTableRow kRows[] = {
#define TOOL_ROW(id, group, command, label) {id, 0xFFFF, group, command, label},
#define FLYOUT_ROW(id, row, group)
#include "tooltab.def"
#undef TOOL_ROW
#undef FLYOUT_ROW
};

constexpr FlyOutRow kFlyOuts[] = {
#define TOOL_ROW(id, group, command, label)
#define FLYOUT_ROW(id, row, group) {id, 0xFFFF, row, group, 0},
#include "tooltab.def"
#undef TOOL_ROW
#undef FLYOUT_ROW
};

constexpr int kToolCount = int(sizeof kRows / sizeof kRows[0]);
constexpr int kFlyOutCount = int(sizeof kFlyOuts / sizeof kFlyOuts[0]);
static_assert(kToolCount == 422, "the tool table has 422 rows");
static_assert(kFlyOutCount == 381, "the fly-out table has 381 rows");

}  // namespace

int durodid_tool_count() { return kToolCount; }
int durodid_flyout_count() { return kFlyOutCount; }

const ToolTableRow* tool_row(int index) { return index >= 0 && index < kToolCount ? &kRows[index] : nullptr; }
const FlyOutRow* flyout_row(int index) { return index >= 0 && index < kFlyOutCount ? &kFlyOuts[index] : nullptr; }

const ToolTableRow* tool_row_of(int id) {
    for (const ToolTableRow& r : kRows)
        if (r.id == id) return &r;
    return nullptr;
}

const char* tool_command(int id) {
    const ToolTableRow* r = tool_row_of(id);
    return r ? r->command : nullptr;
}

std::vector<unsigned> flyout_buttons(int id) {
    std::vector<unsigned> ids;
    const ToolTableRow* r = tool_row_of(id);
    // Group 0 counts as no fly-out, just like -1.
    if (!r || r->flyout <= 0) return ids;
    // The pane shows each fly-out row's own button: one row of the table names another button's
    // row, which would put that button twice in the panes and leave its own out.
    for (const FlyOutRow& f : kFlyOuts)
        if (f.flyout == r->flyout) ids.push_back(unsigned(f.id));
    return ids;
}

int io_is_tool_label(const char* text) {
    if (!text) return 0;
    // The text may stand anywhere inside a command and its case matters; an empty text is found in
    // the first row and gives 1.
    for (const ToolTableRow& r : kRows)
        if (std::strstr(r.command, text)) return 1;
    return 0;
}
