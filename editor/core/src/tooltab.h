#pragma once
// The tool-button table: every button of the editor's tool panes with its command line, fly-out
// group and label, and the fly-out table that lists the buttons a held button's pane shows.
// The rows come from tooltab.def, which homeset/parts/make_parts.py writes from the table of
// parts.
#include <vector>

struct ToolTableRow {
    int id;      // also the number of the button's picture
    int marker;  // 0xFFFF in every row
    int flyout;  // -1: none
    const char* command;
    const char* label;
};
struct FlyOutRow {
    int id;
    int marker;
    int row;  // index of the button's row in the tool table
    int flyout;
    int zero;
};

int durodid_tool_count();
int durodid_flyout_count();
const ToolTableRow* tool_row(int index);
const FlyOutRow* flyout_row(int index);
// The row of an identifier, or null for one the editor does not know.
const ToolTableRow* tool_row_of(int id);
// The command line of a tool button, or null for an identifier the editor does not know.
const char* tool_command(int id);
// The identifiers a fly-out pane shows for a button: those of its group, in fly-out order;
// empty when the button has no fly-out.
std::vector<unsigned> flyout_buttons(int id);
// 1 when the text stands in the command of any row of the table.
int io_is_tool_label(const char* text);
