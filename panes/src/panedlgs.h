#pragma once
// The Customize Toolbar dialog with its button palette and the button drag, the Toolbar List
// dialog and the Rename Toolbar dialog.
#include <string>

#include "plat/app.h"

namespace panes {

class CToolPane;

enum : plat::UINT {
    IDD_CUSTOMIZE = 1721,
    IDD_RENAME = 1729,
    IDD_LIST = 1741,
    IDC_GROUP_COMBO = 1726,
    IDC_PANE_LIST = 1724,
    IDC_BUTTONS_BOX = 1999,
    IDC_DESCRIPTION_BOX = 1722,
    IDC_DESCRIPTION = 1739,
    IDC_SELECT_ALL = 1734,
    IDC_RESET = 1735,
    IDC_DEFAULT = 1736,
    IDC_CUSTOMIZE_HELP = 1738,
    IDC_RENAME = 1731,
    IDC_DELETE = 1733,
    IDC_LIST_HELP = 1737,
    IDC_NEW_NAME = 1731,
    IDC_RENAME_HELP = 57670,
    kHelpCustomize = 12290,
    kHelpList = 12289,
    kHelpRename = 12296,
};

// The palette: the buttons of one registered pane, dragged from here onto panes.
class CToolPaneBtnList : public plat::ToolBar {
public:
    plat::HWND m_hDescription = nullptr;
    ~CToolPaneBtnList() override;
    // The buttons of a registered default; nothing without its module.
    void Load(const std::string& group, const std::string& name);
    bool HasCommand(unsigned command) const;

protected:
    bool GetTipText(plat::UINT id, std::string& tip) override;
    plat::HMODULE m_module = nullptr;
    plat::HBITMAP m_strip = nullptr;
};

class CToolPaneTracker : public plat::RectTracker {};

class CCustomizeToolPaneDlg : public plat::Dialog {
public:
    CCustomizeToolPaneDlg();
    ~CCustomizeToolPaneDlg() override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    void PostNcDestroy() override;

    std::string Group() const;
    void FillList();
    void LoadPaletteForSelection();
    void Close();

    plat::HWND m_combo = nullptr, m_list = nullptr;
    CToolPaneBtnList m_palette;
    int m_dragged = -1;
    plat::RECT m_paletteRect;
    CToolPaneTracker m_tracker;
    bool m_open = true;
};

// Drags a command from a pane (or, with no pane, from the palette of the open dialog) and
// drops it where the mouse lets go. 0 when the drag could not start.
int ButtonDrag(CToolPane* source, unsigned command);

class CToolPaneListDlg : public plat::Dialog {
public:
    CToolPaneListDlg();
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    std::string Group() const;
    void FillList();
    void OnSelection();
    void OnRename();
    void OnDelete();
    plat::HWND m_combo = nullptr, m_list = nullptr;
};

class CRenameToolPaneDlg : public plat::Dialog {
public:
    explicit CRenameToolPaneDlg(const std::string& name = {}, plat::Wnd* parent = nullptr);
    plat::BOOL OnInitDialog() override;
    void DoDataExchange(plat::DataExchange* dx) override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    std::string m_name;
};

// Centres a dialog on the main window (on the screen without one).
void CentreDialog(plat::HWND dlg);
// "Desktop", then the window title of every template with an open document.
void FillGroupCombo(plat::HWND combo);

}  // namespace panes
