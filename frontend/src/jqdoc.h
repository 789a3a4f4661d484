#pragma once
// The circuit document, its MDI child frame and the view that hosts the circuit editor: thin
// classes that hand loading and saving to the command procedure, the frame's messages to the
// frame procedure and the view's to the circuit editor.
#include "plat/app.h"

namespace jq {

class CJQIDoc : public plat::Document {
public:
    void SetTitle(const char* title) override;
    plat::BOOL OnNewDocument() override;
    plat::BOOL OnOpenDocument(const char* path) override;
    plat::BOOL OnSaveDocument(const char* path) override;
    void OnCloseDocument() override;
    plat::BOOL CanCloseFrame(plat::FrameWnd* frame) override;
    plat::BOOL SaveModified() override;
    int AskToSave(plat::BOOL exiting) override;
    plat::BOOL SaveBeforeClose() override { return plat::TRUE; }  // its dialog's choices act at its close
    void PreCloseFrame(plat::FrameWnd* frame) override;

    plat::HWND m_frameWindow = nullptr;
    plat::HWND m_viewWindow = nullptr;
};

class CJQIFrame : public plat::MDIChildWnd {
public:
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void ActivateFrame(int cmdShow = -1) override;
    plat::BOOL OnCreateClient(plat::CREATESTRUCT* cs, plat::CreateContext* context) override;
    plat::HACCEL GetDefaultAccelerator() override;
    void OnMDIActivate(plat::BOOL activate, plat::HWND activated, plat::HWND deactivated) override;
    void InitialUpdateFrame(plat::Document* doc, plat::BOOL makeVisible) override;
    virtual int ConfirmClose();
    virtual void PrepareClose();

    CJQIDoc* m_document = nullptr;
    int m_closeAsked = 0;
    int m_firstActivation = 1;

private:
    void OnClose() override;
    void OnDestroy() override;
    void OnSize(plat::UINT type, int cx, int cy) override;
    void CloseForShell();
};

class CJQIView : public plat::View {
public:
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void OnActivateView(plat::BOOL activate, plat::View* activated, plat::View* deactivated) override;
    void OnDraw(plat::HDC) override {}
    int OnCreate(plat::CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void OnSize(plat::UINT type, int cx, int cy) override;
    void OnPaint() override;
};

}  // namespace jq
