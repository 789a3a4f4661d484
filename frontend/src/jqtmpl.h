#pragma once
// The front end's document template: the circuit template over ".sph" files, on the mixed
// template of the suite's plug-ins (plugapp/mixtmpl.h), with its opening and closing handshake with the project manager and its command
// routing.
#include <string>

#include "jqstate.h"
#include "plat/app.h"
#include "plugapp/mixtmpl.h"

namespace jq {

class CJQIDoc;
class CJQIFrame;

class CJQIMDITemplate : public ::CMixMDITemplate {
public:
    CJQIMDITemplate();
    ~CJQIMDITemplate() override;

    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    Confidence MatchDocType(const char* path, plat::Document*& match) override;
    void InitialUpdateFrame(plat::FrameWnd* frame, plat::Document* doc, plat::BOOL makeVisible = plat::TRUE) override;
    plat::BOOL SaveAllModified() override;
    plat::Document* OpenDocumentFile(const char* path, plat::BOOL makeVisible = plat::TRUE) override;
    int ResetMenu() override;
    int StatusPaneTable() override;
    DocStringIndex ToolGroupString() const override { return docName; }
    int LoadAccelerators(const char* name) override;
    int RegisterToolGroups() override;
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
