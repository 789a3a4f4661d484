#pragma once
// Frame windows (single-document, MDI frame over an MDI client, MDI children), control bars
// laid out along the frame's edges, and the status bar.
#include <functional>
#include <string>
#include <vector>
#include "plat/app/doctemplate.h"
#include "plat/drop.h"

namespace plat {

class ControlBar;
class StatusBar;
class DockBar;
class DockContext;
class MiniDockFrameWnd;

class PLAT_API FrameWnd : public Wnd {
public:
    FrameWnd();
    ~FrameWnd() override;

    // Creates the frame from resource id: its menu, accelerators and title (string id; the
    // first "\n" field), with the style and the context's view.
    [[nodiscard]] virtual BOOL LoadFrame(UINT resourceId, DWORD style = DWORD(WS_OVERLAPPEDWINDOW) | FWS_ADDTOTITLE,
                                         Wnd* parent = nullptr, CreateContext* context = nullptr);
    [[nodiscard]] BOOL Create(const char* cls, const char* title, DWORD style, const RECT& rc, Wnd* parent = nullptr,
                              HMENU menu = nullptr, DWORD exStyle = 0, CreateContext* context = nullptr);
    virtual BOOL OnCreateClient(CREATESTRUCT* cs, CreateContext* context);
    View* CreateView(CreateContext* context, UINT id = IDW_PANE_FIRST);

    virtual View* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(View* v, BOOL notify = TRUE);
    virtual FrameWnd* GetActiveFrame() { return this; }
    virtual Document* GetActiveDocument();
    virtual void ActivateFrame(int cmdShow = -1);
    virtual void InitialUpdateFrame(Document* doc, BOOL makeVisible);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Lays out the child windows with ids first..last (WM_SIZEPARENT); `leftOver` gets the
    // rest. With queryOnly the rest is only written to *clientRect.
    void RepositionBars(UINT first, UINT last, UINT leftOver, BOOL queryOnly = FALSE, RECT* clientRect = nullptr);
    virtual HACCEL GetDefaultAccelerator();
    virtual void GetMessageString(UINT id, std::string& out) const;
    BOOL IsFrameWnd() const { return TRUE; }

    // Control bars. EnableDocking makes a dock bar for each side asked for that has none.
    void EnableDocking(DWORD sides);
    // Docks into the dock bar of that id (0: the first side both the bar and the frame allow),
    // at a screen rectangle when given.
    void DockControlBar(ControlBar* bar, UINT dockBarId = 0, const RECT* screenRect = nullptr);
    void DockControlBar(ControlBar* bar, DockBar* dockBar, const RECT* screenRect = nullptr);
    // Floats the bar in a floating frame whose top-left corner is at the screen point.
    void FloatControlBar(ControlBar* bar, POINT screen, DWORD style = CBRS_ALIGN_TOP);
    // The style of the first visible dock bar of an allowed side that the screen rectangle
    // touches (0: none); *dockBar gets that bar.
    DWORD CanDock(const RECT& screenRect, DWORD dockStyle, DockBar** dockBar = nullptr);
    // Shows or hides a bar (and a floating bar's frame); the layout follows unless delayed.
    void ShowControlBar(ControlBar* bar, BOOL show, BOOL delay = FALSE);
    // The floating frame made for a bar that floats (the layer's own by default).
    std::function<MiniDockFrameWnd*()> m_newMiniFrame;
    ControlBar* GetControlBar(UINT id) const;
    const std::vector<ControlBar*>& ControlBars() const { return m_listControlBars; }
    void AddControlBar(ControlBar* bar);
    void RemoveControlBar(ControlBar* bar);
    StatusBar* GetStatusBar() const;
    DWORD m_dwDockStyle = 0;

    // Status texts.
    void SetMessageText(const char* text);
    void SetMessageText(UINT id);
    UINT m_nIDLastMessage = 0, m_nIDTracking = 0;
    // Menu items without an update handler are disabled unless they have a command handler.
    BOOL m_bAutoMenuEnable = TRUE;
    std::string m_strTitle;
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;

    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    BOOL PreTranslateMessage(MSG* m) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    int OnCreate(CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void OnClose() override;
    // The close of a frame that is not the main window: a document that deletes itself and
    // shows all its views here closes, and the frame with it; otherwise the document hears that
    // the frame goes, and the frame is destroyed.
    enum class Closed { Document, Frame };
    Closed CloseWithDocument(Document* doc);
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(HWND old) override;
    void OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu) override;
    void OnMenuSelect(UINT item, UINT flags, HMENU menu) override;
    virtual LRESULT OnSetMessageString(WPARAM wp, LPARAM lp);
    virtual void OnIdleUpdateCmdUI();
    // Files dropped on the frame: it is activated and the application opens each of them.
    virtual void OnDropFiles(HDROP drop);
    void PostNcDestroy() override;  // deletes the frame
    const MessageMap* GetMessageMap() const override;

protected:
    View* m_pViewActive = nullptr;
    std::vector<ControlBar*> m_listControlBars;
    CreateContext* m_pendingContext = nullptr;
    bool m_inRecalc = false;
    friend class View;
};

class MDIChildWnd;

class PLAT_API MDIFrameWnd : public FrameWnd {
public:
    MDIFrameWnd();
    HWND m_hWndMDIClient = nullptr;

    virtual BOOL CreateClient(CREATESTRUCT* cs, HMENU windowMenu);
    BOOL OnCreateClient(CREATESTRUCT* cs, CreateContext* context) override;
    // The Window-menu popup in which the MDI children are listed (null: none listed).
    virtual HMENU GetWindowMenuPopup(HMENU menuBar);

    MDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    HWND MDIGetActiveHwnd(BOOL* maximized = nullptr) const;
    void MDIActivate(HWND child);
    void MDINext();
    void MDIMaximize(HWND child);
    void MDIRestore(HWND child);
    void MDITile(UINT how = 0);  // MDITILE_VERTICAL 0, MDITILE_HORIZONTAL 1
    void MDICascade();
    void MDIIconArrange();
    // Shows `menu` as the bar (the active document's, or the frame's own when null).
    void MDISetMenu(HMENU menu);
    virtual void OnUpdateFrameMenu(HMENU alternate);

    FrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    BOOL PreTranslateMessage(MSG* m) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void RecalcLayout(BOOL notify = TRUE) override;
    void OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnWindowCascade() { MDICascade(); }
    void OnWindowTileHorz() { MDITile(1); }
    void OnWindowTileVert() { MDITile(0); }
    void OnWindowArrange() { MDIIconArrange(); }
    void OnWindowNew();
    void OnUpdateMDIWindowCmd(CmdUI* ui);
    const MessageMap* GetMessageMap() const override;
};

class PLAT_API MDIChildWnd : public FrameWnd {
public:
    MDIChildWnd();
    [[nodiscard]] BOOL LoadFrame(UINT resourceId,
                                 DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                                 Wnd* parent = nullptr, CreateContext* context = nullptr) override;
    MDIFrameWnd* GetMDIFrame() const;
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    // Called by the MDI client when this child becomes or stops being the active one.
    virtual void OnMDIActivate(BOOL activate, HWND activated, HWND deactivated);

    void ActivateFrame(int cmdShow = -1) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* m) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    BOOL DestroyWindow() override;
    int OnMouseActivate(HWND top, UINT hit, UINT msg) override;

    HACCEL GetDefaultAccelerator() override;
    HMENU m_hMenuShared = nullptr;  // the template's menu shown while this child is active
    HACCEL m_hAccelShared = nullptr;
};

// A bar along an edge of its frame (tool bar, status bar, a docked pane): laid out by the
// frame's RepositionBars through WM_SIZEPARENT, or, once docked, by its dock bar (dock.h).
class PLAT_API ControlBar : public Wnd {
public:
    ControlBar();
    ~ControlBar() override;
    [[nodiscard]] BOOL Create(FrameWnd* parent, DWORD style, UINT id, SIZE size, const char* title = nullptr);
    // The bar's size along and across its edge (horizontal bars: cy counts).
    virtual SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal);
    // The size for a length (-1: the bar's own) in a mode of LM_* bits (dock.h); by default
    // the fixed layout.
    virtual SIZE CalcDynamicLayout(int length, DWORD mode);
    virtual void OnUpdateCmdUI(FrameWnd* target, BOOL disableIfNoHandler);
    virtual void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) {}
    virtual BOOL IsDockBar() const { return FALSE; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style);
    // The sides the bar may dock on; with any, the bar gets a dock context (unless it has one).
    void EnableDocking(DWORD sides);
    BOOL IsFloating() const;
    virtual BOOL IsVisible() const;
    FrameWnd* GetDockingFrame() const { return m_pDockSite; }
    void SetDockingFrame(FrameWnd* f) { m_pDockSite = f; }
    // A press on the bar (not over a part of its own) starts its dock context's drag.
    virtual bool DragStartsAt(POINT client) const { return true; }
    void SetBarSize(SIZE s);
    // The child window that fills the bar (a text view, a list), laid out with it.
    void SetContent(HWND child);
    HWND GetContent() const { return m_hContent; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnSize(UINT type, int cx, int cy) override;
    void PostNcDestroy() override;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    SIZE m_size;
    BOOL m_bAutoDelete = FALSE;
    DockBar* m_pDockBar = nullptr;          // the dock bar that holds the bar, or null
    DockContext* m_pDockContext = nullptr;  // owned
    int m_nMRUWidth = 32767;                // the width it had floating last

    virtual void OnSizeParent(LayoutRecord* lr);

protected:
    FrameWnd* m_pDockSite = nullptr;
    HWND m_hContent = nullptr;
};

class PLAT_API StatusBar : public ControlBar {
public:
    StatusBar();
    ~StatusBar() override;
    [[nodiscard]] BOOL Create(FrameWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                              UINT id = IDW_STATUS_BAR);
    // One pane per id; ID_SEPARATOR gives a text pane (the first stretches). Panes with an id
    // show that id's string and are updated through update-UI.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return int(m_panes.size()); }
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    std::string GetPaneText(int index) const;
    void GetItemRect(int index, RECT* r) const;
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);

    SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(FrameWnd* target, BOOL disableIfNoHandler) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPaint() override;

protected:
    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        std::string text;
    };
    std::vector<Pane> m_panes;
    HFONT m_font = nullptr;
    int m_height = 0;
    void Layout(std::vector<RECT>& rects) const;
};

}  // namespace plat
