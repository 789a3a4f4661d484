#pragma once
// The document template of the plug-ins that live in the shell's MDI frame: the shell's shared
// menu, the plug-in's tool group (loaded with the first document, unloaded with the last,
// enabled while one of its frames is active), the status panes of the main window,
// accelerators, greying of named menus, and the rule that the plug-in's commands are enabled
// only while its frame is active.
#include <string>

#include "plat/app.h"

// The plug-in's module records, set by its library entry (plugapp/plugentry.h).
struct PluginModule {
    plat::HINSTANCE instance = nullptr;
    plat::HWND main_window = nullptr;  // the application's main window at load time
};
PluginModule& plugin_module();
plat::HINSTANCE GetPluginResourceHandle();
// The module of the plug-in this kit is linked into, as the platform knows it: asked once the
// loader that loaded it has registered it, so the handle stays live while it is loaded.
plat::HINSTANCE plugin_own_module();

// The shell's document menu, shared by the plug-ins' templates.
enum : plat::UINT { IDR_SHELL_DOCUMENT_MENU = 26625 };

class CMixMDITemplate : public plat::MultiDocTemplate {
public:
    CMixMDITemplate(plat::UINT id, plat::DocumentFactory doc, plat::FrameFactory frame, plat::ViewFactory view);
    ~CMixMDITemplate() override;

    plat::HMENU LoadSharedMenu();
    // Inserts the titled pop-ups of the source at the position, keeping their order.
    int InsertPopups(const char* name, plat::HMENU source, int position, plat::UINT flags);
    int SetupTools();
    int UnloadTools();
    void EnableTools(int flag);
    void OnFrameActivate(int flag, plat::FrameWnd* activated, plat::FrameWnd* deactivated);
    void StatusPaneLayout(int flag);

    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    void RemoveDocument(plat::Document* doc) override;
    plat::Document* OpenDocumentFile(const char* path, plat::BOOL makeVisible = plat::TRUE) override;

    virtual int ResetMenu() { return 1; }
    // The editors' menu reset: the accelerators loaded again and the shared menu destroyed, so
    // that the next BuildMenu builds it anew.
    int ResetSharedMenu();
    virtual int BuildMenu() { return 1; }
    // The document string that names the tool group.
    virtual DocStringIndex ToolGroupString() const { return windowTitle; }
    virtual int LoadToolGroups();
    virtual int StatusPaneTable();
    virtual int LoadAccelerators(const char* name);
    virtual int EnableMenus(const char* const* titles, int flag);
    virtual int RegisterToolGroups() { return 1; }
    virtual int SetStatusText(int index, plat::WPARAM extra, const char* text);

    int m_active = 0;
    std::string m_toolGroup;
    struct Panes {
        int count = 1;
        int widths[8] = {};
        const char* measure[8] = {};
        std::string texts[8];
    } m_panes;
};

// A file name given by the user, checked before use: 1 when it may be used, 0 after a box
// that says why not.
[[nodiscard]] int CheckFileName(const char* name);
