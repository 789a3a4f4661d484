#pragma once
// The project's docking pane and its tree view, the project window of the suite: the
// editors and front ends send their notification records, commands and questions here.
#include <memory>

#include "dockpane.h"
#include "plat/app.h"
#include "plugkit/plugnotify.h"

namespace prj {

class CProjectDoc;
class CProjectView;
class CErcResultDialog;

class CProjectFrame : public shell::CDockPane {
public:
    CProjectFrame();
    ~CProjectFrame() override;
    bool CreatePane(plat::FrameWnd* parent, const char* title, plat::DWORD style, plat::CreateContext* ctx) override;
    void LoadProfile() override;
    void LayoutHook() override;
    void Close();
    CProjectView* View() const { return m_pView; }
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    // The pane's window went with the main window, the project not closed: the document lets go
    // of the pane, which goes too.
    void PostNcDestroy() override;

private:
    CProjectView* m_pView = nullptr;
    plat::CreateContext* m_ctx = nullptr;
    bool m_closing = false;
};

class CProjectView : public plat::TreeView {
public:
    CProjectView();
    ~CProjectView() override;
    CProjectDoc* GetDocument() const;

    plat::HTREEITEM InsertRoot(const std::string& text);
    plat::HTREEITEM InsertFileItem(plat::HTREEITEM parent, const std::string& text, plat::LPARAM data = 0);
    int SetNotifyLock(int flag);
    int NotifyLock() const { return m_notifyLock; }
    plat::HTREEITEM RootItem() const { return m_root; }
    int AnalysisCheck() const { return m_analysisCheck; }
    void OnItemOpen();
    // The rules check over the project: 1 to go on, 0 when the user stopped it.
    int RunRulesCheck(int askContinue);
    // The result dialog goes when no schematic of the project stays open.
    void CloseRulesDialog();

    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    void OnActivateView(plat::BOOL activate, plat::View* activated, plat::View* deactivated) override;
    int OnCreate(plat::CREATESTRUCT* cs) override;
    void OnDestroy() override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    const plat::MessageMap* GetMessageMap() const override;

private:
    // The codes a record of that sender is accepted with; false hands it to the default.
    bool Accepts(std::intptr_t sender, std::intptr_t code) const;
    plat::LRESULT Dispatch(PluginNotify* n);
    plat::LRESULT OnOpened(PluginNotify* n);
    plat::LRESULT OnClosed(PluginNotify* n);
    plat::LRESULT OnSaved(PluginNotify* n);
    plat::LRESULT MayCloseNetlist(PluginNotify* n);
    plat::LRESULT NetlistRequest(plat::WPARAM id, char* buffer);
    plat::LRESULT BillOfMaterials();
    void Print();
    void Trace(const char* when, const PluginNotify* n) const;

    int m_notifyLock = 0;
    int m_trace = 0;
    plat::HIMAGELIST m_images = nullptr;
    plat::HTREEITEM m_root = nullptr;
    int m_analysisCheck = 0;
    int m_firstQuestion = 1;
    plat::HMODULE m_tallory = nullptr;
    std::unique_ptr<CErcResultDialog> m_rulesDialog;
    void DestroyRulesDialog();
    void OnRulesCheck() { RunRulesCheck(0); }
    // Project › Bill of Materials: the part list of the top-level schematic's hierarchy.
    void OnBillOfMaterials() { (void)BillOfMaterials(); }
};

}  // namespace prj
