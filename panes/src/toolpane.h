#pragma once
// One named tool bar of a tool group, its profile section, and the fly-out variant that pops
// up under the cursor with a choice of related tools.
#include <string>
#include <vector>

#include "plat/app.h"

namespace panes {

// Marks of a pane.
enum : unsigned { kMarkNew = 16, kMarkEdited = 64, kMarkReadDefaults = 32768 };
constexpr plat::UINT kToolBarId = 59392;  // every pane window has the standard tool-bar id
constexpr int kMaxBmpSize = 32;           // a strip place is 32 pixels wide
constexpr int kMaxButtons = 512;

class CToolPane : public plat::ToolBar {
public:
    CToolPane(const std::string& group, const std::string& name, plat::HMODULE module, const unsigned* ids,
              unsigned count);
    ~CToolPane() override;

    // The window in the frame (the control id is not used); 1 when made.
    [[nodiscard]] int CreatePane(plat::FrameWnd* parent, const char* title, plat::DWORD style, plat::UINT controlId,
                                 bool hidden);
    // The button list (none: empty); with copy the ids are copied. Builds the images.
    int SetPaneButtons(const unsigned* ids, unsigned count, bool copy);
    int BuildImages();
    int ShowPane(bool show);
    int Refresh(bool show);
    int BeginEdit();
    int RestoreSnapshot();
    int Insert(unsigned command, int index);
    int Remove(unsigned command);
    int Move(unsigned command, int index);
    int DropFromElsewhere(unsigned command, plat::POINT screen);
    int MoveWithin(unsigned command, plat::POINT screen);
    int IndexAt(plat::POINT client) const;
    int PositionOf(unsigned command) const;
    void DockAtSavedPlace(plat::FrameWnd* frame);
    void FloatAtPosition(plat::FrameWnd* frame, plat::DWORD style);
    void Wrap(int perRow, bool noRedraw);
    void SetFloatPosition(const plat::POINT* p);
    int NewMark(int value);
    int EditedMark(int value);
    bool SameModule(const CToolPane* other) const { return other && other->m_module == m_module; }
    void SetContextMenuFlag(bool on) { m_bContextMenu = on; }
    bool Filtered() const;

    // The profile section.
    void ReadProfile();
    void WriteProfile();
    std::string Section() const;

    const std::string& Group() const { return m_group; }
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& n) {
        m_name = n;
        m_title = n;
    }
    plat::HMODULE Module() const { return m_module; }
    plat::DocTemplate* Owner() const { return m_owner; }
    const std::vector<unsigned>& Buttons() const { return m_list; }
    unsigned Marks() const { return m_marks; }
    void SetMarks(unsigned m) { m_marks = m; }
    bool VisibleFlag() const { return m_bVisible; }
    void SetVisibleFlag(bool v) { m_bVisible = v; }
    bool DockedFlag() const { return m_bDocked; }
    bool ContextMenuFlag() const { return m_bContextMenu; }
    int BmpSize() const { return m_bmpSize; }
    plat::POINT FloatAt() const { return m_floatAt; }
    plat::POINT DockAt() const { return m_dockAt; }
    plat::UINT DockId() const { return m_dockId; }
    bool IsFlyOut() const { return m_bFlyOut; }

    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    plat::BOOL PreTranslateMessage(plat::MSG* m) override;
    void OnUpdateCmdUI(plat::FrameWnd* target, plat::BOOL disableIfNoHandler) override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    void PostNcDestroy() override;

protected:
    bool GetTipText(plat::UINT id, std::string& tip) override;
    void OnHover(int index) override;
    void OnButtonClicked(plat::UINT id) override;
    void OnWindowPosChanged(const plat::WINDOWPOS& wp);
    void OnLeftUp(plat::POINT pt);
    void OnRightDown(plat::POINT pt);
    // The command a button stands for (5350 is 14413 while the Marrowel type is on).
    unsigned Mapped(unsigned command) const;

    std::string m_title, m_group, m_name;
    plat::DocTemplate* m_owner = nullptr;
    unsigned m_marks = 0;
    bool m_bVisible = true, m_bDocked = true, m_bFlyOut = false, m_bCreating = false;
    bool m_bContextMenu = true, m_bPlaced = false, m_bButtonUpHandled = true, m_bDeleting = false;
    plat::POINT m_floatAt, m_dockAt;
    plat::UINT m_dockId = 59419;
    std::vector<unsigned> m_list;      // command ids, 0 a separator
    std::vector<unsigned> m_snapshot;  // the list when editing began
    bool m_bHasSnapshot = false;
    int m_bmpSize = 20;
    int m_perRow = 0;
    plat::HMODULE m_module = nullptr;
    plat::HBITMAP m_strip = nullptr;
};

class CFlyOutToolPane : public CToolPane {
public:
    CFlyOutToolPane(const std::string& group, plat::HMODULE module, const unsigned* ids, unsigned count);
    // Pops up at the point (or the cursor) and takes the mouse.
    void PopUp(plat::FrameWnd* frame, const plat::POINT* at, const void* toolInfo);
    void Close();
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void OnUpdateCmdUI(plat::FrameWnd* target, plat::BOOL disableIfNoHandler) override;
};

// The frame's active view's frame, and the string of a command ("prompt\ntip").
std::string CommandString(plat::HMODULE module, unsigned id);

}  // namespace panes
