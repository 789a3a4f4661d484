#pragma once
// The tool bar: a row (or rows) of buttons, each a command id drawn from its place in an image
// strip, that docks and floats like any control bar, enables and checks its buttons through
// update-UI, shows tool tips, and sends the command of a clicked button to its frame. Created
// as a control of a dialog it sends commands and notifications to its parent instead.
#include <string>
#include <vector>
#include "plat/app/commctrl.h"
#include "plat/app/dock.h"

namespace plat {

// Button styles and states (one word per button).
enum : UINT {
    TBBS_BUTTON = 0x0000,
    TBBS_SEPARATOR = 0x0001,
    TBBS_CHECKBOX = 0x0002,
    TBBS_GROUP = 0x0004,
    TBBS_CHECKED = 0x0100,
    TBBS_PRESSED = 0x0200,
    TBBS_DISABLED = 0x0400,
    TBBS_INDETERMINATE = 0x0800,
    TBBS_HIDDEN = 0x1000,
    TBBS_WRAPPED = 0x2000
};
// Window styles of the tool bar: buttons may be dragged out (a customise palette).
enum : DWORD { CCS_ADJUSTABLE = 0x0020 };

// Notifications (WM_NOTIFY to the parent of an adjustable tool bar).
enum : int {
    TBN_GETBUTTONINFO = -700,
    TBN_BEGINDRAG = -701,
    TBN_ENDDRAG = -702,
    TBN_BEGINADJUST = -703,
    TBN_ENDADJUST = -704,
    TBN_RESET = -705,
    TBN_QUERYINSERT = -706,
    TBN_QUERYDELETE = -707,
    TBN_TOOLBARCHANGE = -708,
    TBN_CUSTHELP = -709
};
struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    UINT fsState = 0;  // TBBS_CHECKED, TBBS_DISABLED, ...
    UINT fsStyle = 0;  // TBBS_SEPARATOR, TBBS_CHECKBOX, ...
    std::uintptr_t dwData = 0;
    std::intptr_t iString = 0;
};
struct NMTOOLBAR {
    NMHDR hdr;
    int iItem = 0;  // the command (TBN_BEGINDRAG) or the index (TBN_GETBUTTONINFO)
    TBBUTTON tbButton;
    int cchText = 0;
    char* pszText = nullptr;
};

class PLAT_API ToolBar : public ControlBar {
public:
    ToolBar();
    ~ToolBar() override;
    // A bar of the frame.
    BOOL CreateBar(FrameWnd* parent, DWORD style, UINT id = IDW_TOOLBAR, const char* title = nullptr);
    // A control of a window (a dialog's palette).
    BOOL CreateControl(HWND parent, DWORD style, const RECT& r, UINT id);

    void SetSizes(SIZE button, SIZE image);
    SIZE GetButtonSize() const { return m_sizeButton; }
    SIZE GetImageSize() const { return m_sizeImage; }
    // The images side by side in one bitmap; image i starts at i times the image width. The
    // bar does not own the bitmap.
    void SetBitmap(HBITMAP strip);
    HBITMAP GetBitmap() const { return m_bitmap; }

    // The buttons from command ids (0: a separator); image indexes follow the buttons.
    BOOL SetButtons(const UINT* ids, int count);
    BOOL AddButton(const TBBUTTON& b);
    BOOL DeleteButton(int index);
    void DeleteAllButtons();
    int GetCount() const { return int(m_buttons.size()); }
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    BOOL GetButtonInfo(int index, TBBUTTON* out) const;
    void GetItemRect(int index, RECT* r) const;
    // The button under a client point, -1 over none (separators included).
    int HitTest(POINT client) const;
    // Lets a pressed button go without its command.
    void CancelPress();
    int PressedIndex() const { return m_pressed; }

    SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    SIZE CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(FrameWnd* target, BOOL disableIfNoHandler) override;
    bool DragStartsAt(POINT client) const override { return HitTest(client) < 0; }
    int RowStart() const;  // where a row of buttons begins
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPaint() override;

protected:
    // The command of a clicked button: WM_COMMAND to the frame (a control: to the parent).
    virtual void OnButtonClicked(UINT id);
    // The tip of a button; by default asked of the owner with TTN_NEEDTEXT.
    virtual bool GetTipText(UINT id, std::string& tip);
    // The mouse came over a button (-1: left the buttons).
    virtual void OnHover(int index) {}
    HWND CommandTarget() const;
    // Enables and checks the buttons through the update handlers of a command target.
    void UpdateButtons(CmdTarget* target, BOOL disableIfNoHandler);

    struct Button {
        UINT id = 0;
        UINT style = 0;
        int image = 0;
    };
    std::vector<Button> m_buttons;
    SIZE m_sizeButton{27, 27}, m_sizeImage{20, 20};
    HBITMAP m_bitmap = nullptr;
    int m_pressed = -1, m_hot = -1;
    bool m_pressedInside = false;
    bool m_bControl = false;
    ToolTip m_tip;

private:
    // Where each button sits for a set of row breaks (true: a row ends after that button).
    std::vector<RECT> LayoutFor(const std::vector<bool>& wraps, SIZE* total) const;
    std::vector<bool> WrapsFor(int width) const;
    std::vector<bool> CurrentWraps() const;
    void ApplyWraps(const std::vector<bool>& wraps);
    SIZE SizeFor(const std::vector<bool>& wraps) const;
    void DrawButton(HDC dc, int index, const RECT& r);
    void SetHot(int index);
};

}  // namespace plat
