#pragma once
// The simulator side of the front end around its one frame: start-up when the library is
// linked, the settings when the frame makes its client, the frame procedure, the message pump
// of long work, the closing dialogs and the shut-down.
#include <string>

#include "plat/app.h"

namespace jq {

int InitSystemSimulator(plat::HINSTANCE instance, const char* commandLine);
int SetupJQSettings();
int CloseSystemSimulator();
plat::LRESULT JQFrameProc(plat::HWND window, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
void WindowPositionIni(plat::HWND window, int mode);
// Runs the waiting messages; WM_QUIT once the application is quitting, else the last message's
// number (low 16 bits).
int PumpMessages();
int CloseCircuitDialog(plat::HWND owner);
// Whether the circuit of the frame may close now (1) or stays (0): the closing answer given ahead
// acted on, else the user asked when edits or report windows would be lost.
int MayCloseCircuit(plat::HWND window);
int FatalShutdownDialog(plat::HWND owner);
// The question of a close, asked before anything closes: the closing dialog that the shell's
// exit (`exiting`) or a close of the circuit would show, its answer kept for that close.
// IDYES (answered), IDCANCEL, or 0 when nothing is asked.
int AskClosing(bool exiting);
void ExceptionHandlerMessage(unsigned code);
// A fault that stopped the front end's work: shown, and the frame told (message 1076).
void ReportFault(unsigned code);
// A dialog procedure of the front end: its messages offered to the help filter first, then
// handled under the fault guard; after a fault `cleanup` runs and the fault is reported.
using DialogHandler = std::intptr_t (*)(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM);
std::intptr_t GuardedDialogProc(plat::HWND dlg, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp, int helpContext,
                                DialogHandler handle, void (*cleanup)(plat::HWND));
void CloseModelessWindow(plat::HWND window);
void CloseModelessDialogs();
plat::HMENU GetFileMenu();
int SaveCircuitOrRefresh();
// The simulator's output file beside a circuit (its extension "OUT").
std::string OutputFileName(const std::string& circuit);
// The closing dialogs' "Circuit: name.ext", the name cut after 30 characters.
std::string ClosingCircuitLabel(const std::string& circuit);
// The placement a saved "Window" position gives on a screen of that size.
plat::RECT PlacementOnScreen(plat::RECT saved, int screenWidth, int screenHeight);

}  // namespace jq
