#pragma once
// The MDI child frame of every open schematic: it owns the frame Canvas, starts and ends the
// editor core, routes accelerator and menu commands to the active view, keeps its menu in step
// with the template's shared menu and holds the symbol description table.
#include <map>
#include <string>

#include "edio.h"
#include "plat/app.h"

class CSymbolView;
class CMixMDITemplate;

enum : plat::UINT { IDR_SCHEMATIC = 27649 };

class CSymbolFrame : public plat::MDIChildWnd {
public:
    CSymbolFrame();
    ~CSymbolFrame() override;
    void OnDestroy() override;

    static plat::MDIFrameWnd* m_pMDIFrame;
    static plat::HINSTANCE m_hInstance;
    static void* m_pDLL;
    static CMixMDITemplate* m_pDocTemplate;
    static plat::HMENU m_hMenu;
    static int m_iInitialized;
    static int m_bCreateInvisible;
    static const char* s_frameClass;  // the window class of the editor's frames

    static void Initialize(CMixMDITemplate* tmpl);
    static void Terminate();
    static void SetDllHandle(void* dll);
    static void* GetDllHandle() { return m_pDLL; }
    static void SetInstanceHandle(plat::HINSTANCE instance) { m_hInstance = instance; }
    static plat::HINSTANCE GetInstanceHandle() { return m_hInstance; }
    static void BuildSymbolDescriptionMap();
    static void DestroySymbolDescriptionMap();

    int m_activationHold = 1;
    int m_repaintIgnore = 0;
    int m_unused = 0;
    int m_zoomOnMax = 1;
    Canvas m_canvas{};
    bool m_inSize = false;

    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    plat::BOOL PreTranslateMessage(plat::MSG* m) override;
    void ActivateFrame(int cmdShow = -1) override;
    virtual int ReloadMenu();

    int OnCreate(plat::CREATESTRUCT* cs) override;
    void OnClose() override;
    void OnSize(plat::UINT type, int cx, int cy) override;
    int OnMouseActivate(plat::HWND top, plat::UINT hit, plat::UINT msg) override;
    void OnMDIActivate(plat::BOOL activate, plat::HWND activated, plat::HWND deactivated) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    // A right click on a tool button: the buttons of its fly-out group in a pane; 0 when none.
    int OnFlyOutToolBar(plat::UINT id, void* tool_info);
    const plat::MessageMap* GetMessageMap() const override;

    int CreateFrame();
    int CreateDummy();
    plat::LRESULT ProcessAcceleratorCmd(plat::UINT id);
    CSymbolView* EditorView() const;

private:
    void OnRepaintIgnore() { m_repaintIgnore = 1; }
    void OnRepaintRestore() { m_repaintIgnore = 0; }
    void OnCloseCommand() { OnClose(); }
};

// The one-line description of a symbol, or null (a static buffer that the next call reuses).
const char* symbol_description(const char* name);
