#pragma once
// Panekit: the tool panes of the suite. Every editor registers the default buttons of its
// tool bars as a tool group, loads the group when its first document opens and unloads it
// when the last one closes; the panes dock, float, keep their place and buttons in the
// application profile, and are customised, renamed and listed through the dialogs here.
// One manager serves the process; the shell makes it for its main frame. With no manager
// every export does nothing and answers as stated.
#include <string>

#include "plat/app.h"
#include "plat/export.h"

// The tool information value that closes the open fly-out pane.
#define PANEKIT_CLOSE_FLYOUT (reinterpret_cast<const void*>(std::intptr_t(-1)))

// ---- The manager.
BRV_C_API int LoadToolPaneMgr(plat::FrameWnd* frame);  // 1
BRV_C_API int UnloadToolPaneMgr(void);                 // 1

// ---- Tool groups. A button id 0 is a separator; the id array is kept, not copied, so the
// caller keeps it alive while the registration lasts. A null size means 20 by 20.
BRV_C_API int RegisterToolGroup(const char* group, const char* name, plat::HMODULE module, const unsigned* ids,
                                unsigned count, const plat::SIZE* size);
BRV_C_API void LoadToolGroup(const char* group, plat::HMODULE module, plat::FrameWnd* frame, unsigned controlId);
BRV_C_API void UnloadToolGroup(const char* group, int forget);
BRV_C_API int EnableToolGroup(const char* group, int flag);
// Mode 0: "YQ" panes on; 2: "MARRO" on; others keep the types; -1 only hides.
BRV_C_API int VisibilityToolPaneMgr(int mode);

// ---- Panes.
BRV_C_API plat::Wnd* CreateToolPane(const char* group, const char* name, plat::HMODULE module, plat::FrameWnd* frame,
                                    unsigned controlId, const unsigned* ids, unsigned count, const plat::SIZE* size);
BRV_C_API plat::Wnd* CreateNewToolPane(const char* group, const char* baseName, unsigned controlId, unsigned commandId);
BRV_C_API int RemoveToolPane(plat::Wnd* pane);
BRV_C_API plat::Wnd* LookupToolPane(const char* group, const char* name);
BRV_C_API plat::Wnd* LookupToolPaneDefault(const char* group, const char* name, plat::HMODULE& module,
                                           const unsigned*& ids, unsigned& count, plat::SIZE* size);
BRV_C_API int RenameToolPane(const char* group, const char* name, std::string& newName);
// Adds the names of a group's panes to a list box: with `live` those on screen, else the
// registered ones that are not.
BRV_C_API void FillToolGroup(const char* group, plat::HWND listBox, int live);
BRV_C_API int ResetToolGroup(const char* group);
BRV_C_API int DefaultToolGroup(const char* group, const char* name);
BRV_C_API int SelectAllFromToolGroup(const char* group, const char* name);
// Opens a fly-out pane of the ids at the cursor; PANEKIT_CLOSE_FLYOUT closes it.
BRV_C_API plat::Wnd* CreateFlyOutToolPane(const char* group, const unsigned* ids, unsigned count, const void* toolInfo);

// ---- Simulator types and flags.
BRV_C_API std::string GetSimulatorTypeOn(void);  // "Empty" with no manager
BRV_C_API std::string GetSimulatorTypeOff(void);
BRV_C_API int IsCustomizingToolPane(int value);  // the flag before; -1 only reads
BRV_C_API int IsToolPaneLocked(int value);       // the flag before; -1 only reads

// ---- Dialogs and menus.
BRV_C_API int OpenCustomizeToolPaneDlg(void);
BRV_C_API int CloseCustomizeToolPaneDlg(void);
BRV_C_API int DisplayToolPaneListDlg(void);
BRV_C_API void DisplayToolBarPopup(plat::Wnd* owner);

BRV_C_API int LinkToolPaneDll(void);  // 1
BRV_C_API void UnlinkToolPaneDll(void);

// ---- Ids the callers quote.
enum : unsigned {
    PANEKIT_MENU_POPUP = 101,
};
