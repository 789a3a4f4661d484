#pragma once
// The front end's document template: the mixed template of the suite's plug-ins (shared menu,
// tool group, status panes, enabling while its frame is active) and the circuit template over
// ".sph" files, with its opening and closing handshake with the project manager and its command
// routing.
#include <string>

#include "jqstate.h"
#include "plat/app.h"

namespace jq {

class CJQIDoc;
class CJQIFrame;

class CMixMDITemplate : public plat::MultiDocTemplate {
public:
    CMixMDITemplate(plat::UINT id, plat::DocumentFactory doc, plat::FrameFactory frame, plat::ViewFactory view);
    ~CMixMDITemplate() override;

    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    void RemoveDocument(plat::Document* doc) override;
    plat::Document* OpenDocumentFile(const char* path, plat::BOOL makeVisible = plat::TRUE) override;

    virtual int ResetExtraMenu() { return 1; }
    virtual int LoadTools();
    virtual int SetupPanes();
    virtual int LoadAccelerators(const char* name);
    virtual int RegisterTools() = 0;
    virtual int SetPaneText(int index, plat::WPARAM word, const char* text);

    void LoadSharedMenu();
    int InsertMenus(const char* name, plat::HMENU source, int position, plat::UINT flags);
    int SetupTools();
    void OnFrameActivate(int activate, plat::FrameWnd* activated, plat::FrameWnd* deactivated);
    void EnableTools(int flag);
    void ApplyPanes(int measure);

    int m_active = 0;
    std::string m_toolGroup;
    unsigned m_paneCount = 1;
    int m_paneWidths[8] = {};
    const char* m_paneSamples[8] = {};
    std::string m_paneTexts[8];
};

class CJQIMDITemplate : public CMixMDITemplate {
public:
    CJQIMDITemplate();
    ~CJQIMDITemplate() override;

    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    Confidence MatchDocType(const char* path, plat::Document*& match) override;
    void InitialUpdateFrame(plat::FrameWnd* frame, plat::Document* doc, plat::BOOL makeVisible = plat::TRUE) override;
    plat::BOOL SaveAllModified() override;
    plat::Document* OpenDocumentFile(const char* path, plat::BOOL makeVisible = plat::TRUE) override;
    int ResetExtraMenu() override;
    int SetupPanes() override;
    int LoadAccelerators(const char* name) override;
    int RegisterTools() override;
    virtual void OnDocumentClosing(plat::Document* doc);
    const plat::MessageMap* GetMessageMap() const override;

    // Command routing and the file commands the document uses.
    int OnTemplateCommand(plat::HWND window, plat::UINT id, plat::LPARAM argument);
    int IsSaveAsBlocked(plat::UINT id);
    int SaveAs(const char* name);
    // Whether the circuit reached the file at path (the document's save answers with it).
    [[nodiscard]] bool SaveThroughCommand(const char* path);
    // Whether the circuit's file was read into the editor (the document's open answers with it).
    bool LoadThroughCommand(const char* name);
    int RefreshNetlist();

    CJQIDoc* m_currentDoc = nullptr;
    CJQIFrame* m_currentFrame = nullptr;
    plat::HMENU m_extraMenu = nullptr;
    plat::HWND m_projectWindow = nullptr;
    int m_projectUI = 0;
    int m_saveAsOpen = 0;
    int m_pendingSave = 0;

private:
    plat::Document* FirstDocument();
    bool RefusedInProjectUI(const char* path);
    void OnClose();
    void OnSave();
    void OnSaveAs();
    void OnPrint();
    void OnPrintSetup();
    void OnReload();
    void OnReloadFromFile();
    void OnHelp();
    void OnUpdateSave(plat::CmdUI* ui);
    void OnUpdatePrint(plat::CmdUI* ui);
};

// The template the library built, or null.
CJQIMDITemplate* CircuitTemplate();
// The main window's project manager window ("Project" or "ProjectCmdUI"), or null.
plat::HWND ProjectProperty(const char* name);
// Sets the enable state and check of a command UI from the command state table.
int UpdateFromCommandState(plat::UINT id, plat::CmdUI* ui);
// Command 1001 with the request; what it came to (kOpenNotRead, kOpenDone, kOpenReadUnmapped).
int PostOpenRequest(const CircuitOpenRequest& request);

}  // namespace jq
