#pragma once
// The shell's docking panes: a resizable pane that hosts one view, docks at a side of the main
// frame or floats, and keeps its place, size, visibility, font and colours in its own section
// of the application profile; the dock frame along each side, which gives one expanded pane
// the whole side and a splitter strip to resize it with; and the pane's tracking context.
// A shared library of its own, so that the plug-ins' panes (the project pane) derive from the
// same classes as the shell's.
#include <string>

#include "plat/app.h"
#include "plat/export.h"

namespace shell {

class CDockFrame;
class CDockPaneContext;

enum : plat::UINT {
    ID_DOCK_TOP = 59419,
    ID_DOCK_LEFT = 59420,
    ID_DOCK_RIGHT = 59421,
    ID_DOCK_BOTTOM = 59422,
    ID_DOCK_FLOAT = 59423,
    IDR_PANE_MENU = 26731,
    IDR_PANE_MENU_NOCHILD = 26740,
    ID_PANE_FONT = 25682,
    ID_PANE_COLOR = 25683,
    ID_PANE_SELECT_ALL = 57642,
    ID_PANE_UNSELECT = 25674,
    ID_PANE_COPY = 57634,
    ID_PANE_CLEAR = 57632,
    ID_PANE_ERASE_ALL = 57633,
    ID_PANE_DOCKING = 26727,
    ID_PANE_HIDE = 26728,
};
constexpr int kSplitter = 5;
constexpr int kMinDockedExtent = 32;

class BRV_EXPORT CDockPane : public plat::ControlBar {
public:
    CDockPane();
    ~CDockPane() override;

    // The window in the frame, hidden and unplaced, with its profile read.
    virtual bool CreatePane(plat::FrameWnd* parent, const char* title, plat::DWORD style, plat::CreateContext* ctx);

    // Profile.
    virtual void LoadProfile();
    virtual void SaveProfile();
    void SaveFontAndColours();
    // Placement.
    virtual void PlaceWithExpansion();
    void GuardedLayout();
    virtual void PrepareContextMenu(plat::HMENU popup);
    virtual void DefaultFont(plat::LOGFONT& lf) const;
    virtual void LayoutHook() {}
    virtual plat::SIZE DockedExtent(plat::SIZE s) const;
    virtual plat::SIZE SizeForLength(int length, plat::DWORD mode);

    void ApplyInitialState(plat::DWORD style, plat::FrameWnd* frame);
    static plat::UINT SideFromStyle(plat::DWORD style);
    int ExpandInDock(int value, bool store);
    void ShowPane(bool show, bool delay, bool record);
    void ToggleVisibilityOrDocking(bool visibility, bool docking);
    // Docks into the target (none: the side of the docking style) at a screen rectangle.
    void Dock(plat::FrameWnd* frame, CDockFrame* target, const plat::RECT* rect, bool fromToggle = false);
    void Float(plat::FrameWnd* frame, plat::DWORD style);
    // The font and colour dialogs of the context menu; true when the choice was taken.
    bool ChooseTextFont(bool save);
    bool ChooseBackColour(bool save);
    void SetTextFont(const plat::LOGFONT& lf);

    plat::SIZE CalcFixedLayout(plat::BOOL stretch, plat::BOOL horizontal) override;
    plat::SIZE CalcDynamicLayout(int length, plat::DWORD mode) override;
    plat::BOOL IsVisible() const override;
    plat::BOOL DestroyWindow() override;
    bool DragStartsAt(plat::POINT client) const override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

    // State, as the profile keeps it.
    std::string m_name;
    plat::HWND m_hChild = nullptr;
    bool m_bCreating = false, m_bPlaced = false, m_bVisible = true, m_bDocked = true, m_bExpanded = false;
    plat::POINT m_dockAt, m_floatAt{100, 100};
    plat::UINT m_dockId = 0;
    plat::UINT m_lastSide = 0;  // the side it docked at last (the toggles dock back there)
    plat::SIZE m_defaultSize{180, 180}, m_dockingSize{180, 180}, m_floatingSize{180, 180};
    plat::COLORREF m_textColor = plat::RGB(0, 0, 0), m_backColor = plat::RGB(255, 255, 255);
    plat::LOGFONT m_font;
    plat::HFONT m_hFont = nullptr;
    plat::HBRUSH m_hBrush = nullptr;
    CDockPaneContext* Context() const;
    CDockFrame* DockFrame() const;

protected:
    void ContextMenu(plat::POINT screen);
    void OnPaneCommand(plat::UINT id);
    void OnWindowPosChanged(const plat::WINDOWPOS& wp);
    plat::FrameWnd* Site() const;
    bool m_bInLayout = false;
    bool m_bOwnShow = false;  // the pane itself shows or hides its window
};

class BRV_EXPORT CDockPaneContext : public plat::DockContext {
public:
    explicit CDockPaneContext(CDockPane* pane);
    void ToggleDocking() override;

protected:
    void EndDrag() override;
    void EndResize() override;
    void DrawFocusRect(bool removeRect = false) override;
    CDockPane* Pane() const { return static_cast<CDockPane*>(m_pBar); }
};

class BRV_EXPORT CDockFrame : public plat::DockBar {
public:
    bool CreateFrame(plat::FrameWnd* parent, const char* title, plat::DWORD style, plat::UINT id);
    // The new expanded pane's context; the previous one is returned.
    CDockPaneContext* SetExpandedPane(CDockPaneContext* ctx);
    CDockPaneContext* ExpandedPane() const { return m_expanded; }
    const plat::RECT& SplitterRect() const { return m_splitter; }
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

protected:
    void AdjustLayoutStart(plat::POINT& start) override;
    void AdjustLayoutTotal(plat::SIZE& total, bool anyVisible) override;
    void OnSizeChanged();
    void PaintBackground(plat::HDC dc);
    int ResizeHitCode() const;
    CDockPaneContext* m_expanded = nullptr;
    plat::RECT m_splitter;
};

// The logical font of a profile text "height,width,\"face\"" over a base font.
BRV_EXPORT bool ParseTextFont(const std::string& text, plat::LOGFONT* lf);
// The colour of a profile text "r,g,b" (missing parts 0), or the fallback without a number.
BRV_EXPORT plat::COLORREF ParseColour(const std::string& text, plat::COLORREF fallback);

}  // namespace shell
