#pragma once
// The front end's side of the graph windows: the host functions the graph library calls (command
// routing and enabling, activation, freeing traces, dialogs, help, the pop-up menu, the status
// line, contour traces), and the opening of graph windows for finished reports.
#include "graphreport.h"
#include "plat/app.h"

namespace jq {

// Clears the library's table and hands it the front end's functions.
void InstallGraphCallbacks();

int OnGraphCommand(plat::HWND frame, plat::UINT id, plat::LPARAM lp);
int OnGraphCmdMsg(plat::UINT id, int code, void* extra, void* info, plat::HWND frame, int* handled);
int SetGraphSettingsCmdState(plat::HWND dialog, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp, int kind);
int GraphDialogHelpFilter(plat::MSG* m, plat::UINT helpId, int context);
int OnGraphMenuCommand(plat::HWND window, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
int AddGraphPopupItems(plat::HMENU popup, GraphReport* report);

// A graph window for the report, shown; 1 when one was made.
int OpenGraphWindow(GraphReport* report, int newGraph);
int CreateGraphWindowHidden(GraphReport* report, int newGraph);

}  // namespace jq
