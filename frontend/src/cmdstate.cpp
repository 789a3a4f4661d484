// The command state table and the file dialogs' hook.
#include "plat/plat.h"
#include "cmdstate.h"

#include <iterator>

#include "graphglue.h"
#include "jqids.h"
#include "ktitools.h"
#include "plat/messages.h"

namespace jq {

namespace {

// An entry listed by its id alone starts enabled and unchecked.
struct Entry {
    plat::UINT id;
    int enabled = 1, checked = 0;
};
// In the table's order: each command has its own place.
Entry g_table[] = {{ID_FILE_OPEN_CIRCUIT}, {ID_PRINT},       {ID_ACCUMULATE},  {ID_ANALYSIS},     {ID_REPORT_EDITOR},
                   {ID_CLOSE_REPORTS},     {ID_LOCK},        {ID_HELP_SEARCH}, {ID_TOOL_BUTTON},  {ID_FLOAT_CURSOR},
                   {ID_GRAPH_COLOURS},     {ID_GRAPH_FONTS}, {ID_LINE_STYLE},  {ID_DATA_SYMBOLS}, {ID_GRID_LABELS}};

// Null for an id outside the table, which the setters take as nothing to do.
Entry* Find(plat::UINT id) {
    for (Entry& e : g_table)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

void InitCommandStates(int accumulate, int locked) {
    for (Entry& e : g_table) e.enabled = 1, e.checked = 0;
    // Both ids are in the table above, so Find is used without a null check; removing either entry
    // would break this. Accumulate is checked for exactly 1, Lock for any non-zero value.
    if (accumulate == 1) Find(ID_ACCUMULATE)->checked = 1;
    if (locked) Find(ID_LOCK)->checked = 1;
}

void SetCommandState(plat::UINT id, int state) {
    Entry* e = Find(id);
    if (!e) return;
    switch (state) {
    case 0: e->enabled = 1, e->checked = 0; break;
    case 1: e->enabled = 1, e->checked = 1; break;
    case 2: e->enabled = 0; break;
    default: e->enabled = 1; break;
    }
}

int GetCommandState(plat::UINT id, int* enabled, int* checked) {
    const Entry* e = Find(id);
    // 0 also means an unchecked command, so InCommandStateTable is the way to tell the two apart.
    if (!e) return 0;
    if (enabled) *enabled = e->enabled;
    if (checked) *checked = e->checked;
    return e->checked;
}

void PutCommandState(plat::UINT id, int enabled, int checked) {
    if (Entry* e = Find(id)) e->enabled = enabled, e->checked = checked;
}

bool InCommandStateTable(plat::UINT id) { return Find(id) != nullptr; }

std::intptr_t FileDialogHook(plat::HWND dialog, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    plat::MSG m{dialog, msg, wp, lp, 0, {}};
    // The help filter sees each message first, as a MSG rebuilt from the arguments. Answering 1
    // keeps a message it has used from the dialog's own handling.
    if (GraphDialogHelpFilter(&m, plat::ID_HELP, kHelpFileDialog)) return 1;
    if (msg == plat::WM_INITDIALOG) {
        plat::SetWindowLongPtr(dialog, plat::GWLP_USERDATA, std::intptr_t(lp));
        // The last argument is 1 to put the dialog where it was and 0 to record where it is.
        IniDialogPos(dialog, kDialogKeyFile, 1);
    } else if (msg == plat::WM_DESTROY) {
        IniDialogPos(dialog, kDialogKeyFile, 0);
    }
    return 0;
}

}  // namespace jq
