/*
 * Declares the template with two pieces of state of its own, a pointer to the open project and a
 * latch against opening, which the document and the command handlers consult.
 */
#pragma once
// The project template: one open project at a time, shown in a docking pane of the main
// frame instead of an MDI child.
#include "plugapp/mixtmpl.h"

namespace prj {

class CProjectDoc;
class CProjectFrame;

class CProjectTemplate : public CMixMDITemplate {
public:
    CProjectTemplate();
    ~CProjectTemplate() override;

    plat::Document* OpenDocumentFile(const char* path, plat::BOOL makeVisible = plat::TRUE) override;
    plat::FrameWnd* CreateNewFrame(plat::Document* doc, plat::FrameWnd* other) override;
    void InitialUpdateFrame(plat::FrameWnd* frame, plat::Document* doc, plat::BOOL makeVisible = plat::TRUE) override;
    void RemoveDocument(plat::Document* doc) override;
    int ResetMenu() override { return 1; }
    int BuildMenu() override { return 1; }
    int StatusPaneTable() override { return 1; }
    int RegisterToolGroups() override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    const plat::MessageMap* GetMessageMap() const override;

    // Clears the project pointer without deleting anything; the document calls it just before its
    // own base close.
    void ReleaseDocument(plat::Document* doc);
    CProjectFrame* CreatePane(plat::Document* doc);
    CProjectDoc* Project() const { return m_pProject; }
    // Goes true on ID_LOCK_OPENING, and nothing in this class sets it back; open and delete are
    // then disabled.
    bool OpenLocked() const { return m_openLocked; }

private:
    void OnPosted(plat::UINT id);
    void OnLockOpening() { m_openLocked = true; }
    void OnUpdateUnlocked(plat::CmdUI* ui);
    void OnUpdateWithProject(plat::CmdUI* ui);
    // Not freed by the template's destructor. Null means no project is open, which
    // OpenDocumentFile relies on after closing one.
    CProjectDoc* m_pProject = nullptr;
    bool m_openLocked = false;
};

CProjectTemplate* ProjectTemplate();

}  // namespace prj
