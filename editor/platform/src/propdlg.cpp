// The Properties dialog: the grid of rows, the row editor under it and the attribute controls,
// each change handed to the editor core's grid.
#include "propdlg.h"

#include <cstdio>
#include <string>

#include "edio.h"
#include "edpath.h"
#include "plat/app.h"
#include "plat/profile.h"

using namespace plat;

const char* const kPropVisibleChoices[3] = {"Nothing", "All", "Value"};
const char* const kPropOrientationChoices[4] = {"Normal", "Up", "Down", "Over"};
const char* const kPropHorizontalChoices[3] = {"Left", "Center", "Right"};
const char* const kPropVerticalChoices[5] = {"Base", "Bottom", "Center", "Cap", "Top"};

namespace {

enum {
    IDC_GRID = 104,
    IDC_NAME = 110,
    IDC_VALUE = 111,
    IDC_SIZE = 120,
    IDC_VISIBLE = 121,
    IDC_ORIENTATION = 122,
    IDC_HORIZONTAL = 123,
    IDC_VERTICAL = 124,
    IDC_REQUIRED = 125,
    IDC_DELETE = 130,
    IDC_MOVE = 131,
    IDC_INFO = 132,
};
constexpr int kNameShown = 59, kValueShown = 255;

const DialogTemplate& PropertiesTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "Properties";
        d.cx = 300;
        d.cy = 190;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        const DWORD child = WS_CHILD | WS_VISIBLE, tab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        const DWORD edit = tab | WS_BORDER | ES_AUTOHSCROLL, list = tab | WS_VSCROLL | CBS_DROPDOWNLIST;
        d.items = {
            {kListViewClass, IDC_GRID, "", 7, 7, 286, 98, tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0},
            {kStaticClass, -1, "Property:", 7, 112, 34, 10, child, 0},
            {kEditClass, IDC_NAME, "", 42, 110, 100, 12, edit, 0},
            {kStaticClass, -1, "Value:", 148, 112, 26, 10, child, 0},
            {kEditClass, IDC_VALUE, "", 175, 110, 118, 12, edit, 0},
            {kStaticClass, -1, "Size:", 7, 130, 34, 10, child, 0},
            {kEditClass, IDC_SIZE, "", 42, 128, 40, 12, edit, 0},
            {kStaticClass, -1, "Visible:", 90, 130, 30, 10, child, 0},
            {kComboBoxClass, IDC_VISIBLE, "", 122, 128, 60, 60, list, 0},
            {kStaticClass, -1, "Orientation:", 188, 130, 42, 10, child, 0},
            {kComboBoxClass, IDC_ORIENTATION, "", 233, 128, 60, 70, list, 0},
            {kStaticClass, -1, "Horizontal:", 7, 148, 34, 10, child, 0},
            {kComboBoxClass, IDC_HORIZONTAL, "", 42, 146, 60, 60, list, 0},
            {kStaticClass, -1, "Vertical:", 110, 148, 30, 10, child, 0},
            {kComboBoxClass, IDC_VERTICAL, "", 142, 146, 60, 80, list, 0},
            {kButtonClass, IDC_REQUIRED, "Required", 215, 147, 70, 10, tab | BS_AUTOCHECKBOX, 0},
            {kButtonClass, IDOK, "OK", 7, 168, 50, 14, tab | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, IDCANCEL, "Cancel", 65, 168, 50, 14, tab, 0},
            {kButtonClass, IDC_DELETE, "Delete", 123, 168, 50, 14, tab, 0},
            {kButtonClass, IDC_MOVE, "Move", 181, 168, 50, 14, tab, 0},
            {kButtonClass, IDC_INFO, "Info", 239, 168, 50, 14, tab, 0},
        };
        return d;
    }();
    return t;
}

const char* TemplateName() { return "PropertiesDlg"; }

class PropertiesDialog : public Dialog {
public:
    PropertiesDialog(Wnd* parent, PropertyGrid* grid) : Dialog(TemplateName(), parent), grid_(grid) {
        m_pTemplate = FindDialogTemplate(io_module(), TemplateName());
        if (!m_pTemplate) m_pTemplate = &PropertiesTemplate();
    }

    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        const std::string title = grid_->title();
        if (!title.empty()) plat::SetWindowText(m_hWnd, title.c_str());
        Columns();
        Fill(true);
        Choices(IDC_VISIBLE, kPropVisibleChoices, 3);
        Choices(IDC_ORIENTATION, kPropOrientationChoices, 4);
        Choices(IDC_HORIZONTAL, kPropHorizontalChoices, 3);
        Choices(IDC_VERTICAL, kPropVerticalChoices, 5);
        CheckDlgButton(m_hWnd, IDC_REQUIRED, grid_->required() ? 1 : 0);
        if (grid_->view_only())
            for (int id : {int(IDC_NAME), int(IDC_VALUE), int(IDC_DELETE), int(IDC_MOVE), int(IDC_SIZE),
                           int(IDC_VISIBLE), int(IDC_ORIENTATION), int(IDC_HORIZONTAL), int(IDC_VERTICAL), int(IDOK)})
                plat::EnableWindow(plat::GetDlgItem(m_hWnd, id), FALSE);
        plat::EnableWindow(plat::GetDlgItem(m_hWnd, IDC_INFO), grid_->has_info() ? TRUE : FALSE);
        Select(grid_->rows() > 0 ? 0 : grid_->rows());
        return TRUE;
    }

    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override {
        const auto* n = reinterpret_cast<const NMHDR*>(lp);
        if (n && n->idFrom == IDC_GRID && n->code == LVN_ITEMCHANGED) {
            const int row = int(SendDlgItemMessage(m_hWnd, IDC_GRID, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
            if (!selecting_ && row != row_ && row >= 0) {
                const bool kept = Commit();
                Select(kept ? row : row_);
            }
            if (result) *result = 0;
            return TRUE;
        }
        return Dialog::OnNotify(wp, lp, result);
    }

    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case IDOK:
            if (!Commit() || !SizeTaken()) return TRUE;
            Widths();
            EndDialog(IDOK);
            return TRUE;
        case IDCANCEL:
            Widths();
            EndDialog(IDCANCEL);
            return TRUE;
        case IDC_DELETE: Delete(); return TRUE;
        case IDC_MOVE:
            if (!Commit()) return TRUE;
            if (grid_->can_move()) {
                Widths();
                EndDialog(IDC_MOVE);
            }
            return TRUE;
        case IDC_INFO: grid_->info(); return TRUE;
        case IDC_REQUIRED:
            Commit();
            grid_->set_required(IsDlgButtonChecked(m_hWnd, IDC_REQUIRED) != 0);
            Fill(false);
            Select(grid_->rows() > 0 ? 0 : grid_->rows());
            return TRUE;
        case IDC_NAME:
        case IDC_VALUE:
            // Leaving the value commits the row; a new row's name waits for its value.
            if (code == EN_KILLFOCUS && (id == IDC_VALUE || row_ < grid_->rows())) Commit();
            return TRUE;
        case IDC_SIZE:
            if (code == EN_KILLFOCUS) SizeTaken();
            return TRUE;
        case IDC_VISIBLE:
        case IDC_ORIENTATION:
        case IDC_HORIZONTAL:
        case IDC_VERTICAL:
            if (code == CBN_SELCHANGE) {
                const int choice = int(SendDlgItemMessage(m_hWnd, id, CB_GETCURSEL, 0, 0));
                if (choice > 0 && row_ < grid_->rows()) {
                    grid_->set_attribute(id - IDC_VISIBLE, choice);
                    Refresh(row_);
                }
                return TRUE;
            }
            break;
        default: break;
        }
        return Dialog::OnCommand(wp, lp);
    }

private:
    HWND Grid() const { return plat::GetDlgItem(m_hWnd, IDC_GRID); }

    void Columns() {
        static const char* const kHeads[3] = {"Property", "Value", "Visible"};
        int widths[3] = {110, 190, 70};
        const std::string stored = Text("Settings", "PropDlgColWidths");
        int w[3] = {0, 0, 0};
        if (std::sscanf(stored.c_str(), "%d,%d,%d", &w[0], &w[1], &w[2]) == 3)
            for (int i = 0; i < 3; ++i)
                if (w[i] > 0) widths[i] = w[i];
        for (int i = 0; i < 3; ++i) {
            LVCOLUMN c;
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<char*>(kHeads[i]);
            c.cx = widths[i];
            plat::SendMessage(Grid(), LVM_INSERTCOLUMN, WPARAM(i), LPARAM(&c));
        }
    }

    static std::string Text(const char* section, const char* key) {
        char buf[128] = "";
        GetPrivateProfileString(section, key, "", buf, sizeof buf, path_settings_file());
        return buf;
    }

    void Widths() {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d,%d,%d", int(plat::SendMessage(Grid(), LVM_GETCOLUMNWIDTH, 0, 0)),
                      int(plat::SendMessage(Grid(), LVM_GETCOLUMNWIDTH, 1, 0)),
                      int(plat::SendMessage(Grid(), LVM_GETCOLUMNWIDTH, 2, 0)));
        if (!WritePrivateProfileString("Settings", "PropDlgColWidths", buf, path_settings_file()))
            io_status_text(0, (std::string("Column widths not kept: cannot write ") + path_settings_file()).c_str());
    }

    void Choices(int id, const char* const* words, int n) {
        SendDlgItemMessage(m_hWnd, id, CB_ADDSTRING, 0, LPARAM(""));
        for (int i = 0; i < n; ++i) SendDlgItemMessage(m_hWnd, id, CB_ADDSTRING, 0, LPARAM(words[i]));
    }

    void SetCell(int row, int column, const std::string& text) {
        LVITEM li;
        li.iSubItem = column;
        li.pszText = const_cast<char*>(text.c_str());
        plat::SendMessage(Grid(), LVM_SETITEMTEXT, WPARAM(row), LPARAM(&li));
    }

    void Row(int row, bool insert, bool loading) {
        std::string name = row < grid_->rows() ? grid_->name(row) : "";
        std::string value = row < grid_->rows() ? grid_->value(row) : "";
        const std::string vis = row < grid_->rows() ? grid_->visible(row) : "";
        if (loading && name.size() > std::size_t(kNameShown)) {
            Notice("The name of property #%ld has been removed.", row);
            name.resize(kNameShown);
        }
        if (loading && value.size() > std::size_t(kValueShown)) {
            Notice("The value of property #%ld has been chucked.", row);
            value.resize(kValueShown);
        }
        if (insert) {
            LVITEM li;
            li.mask = LVIF_TEXT;
            li.iItem = row;
            li.pszText = const_cast<char*>(name.c_str());
            if (plat::SendMessage(Grid(), LVM_INSERTITEM, 0, LPARAM(&li)) < 0) {
                plat::MessageBox(m_hWnd, "Unable to complete property list.", "Loading", MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        } else {
            SetCell(row, 0, name);
        }
        SetCell(row, 1, value);
        SetCell(row, 2, vis);
    }

    void Notice(const char* format, long row) {
        char text[128];
        std::snprintf(text, sizeof text, format, row);
        plat::MessageBox(m_hWnd, text, "Loading", MB_OK | MB_ICONEXCLAMATION);
    }

    // The rows and the entry row after them.
    void Fill(bool loading) {
        plat::SendMessage(Grid(), LVM_DELETEALLITEMS, 0, 0);
        const int n = grid_->rows();
        for (int i = 0; i <= n; ++i) Row(i, true, loading);
        row_ = -1;
    }

    void Refresh(int row) {
        if (row >= 0 && row < grid_->rows()) Row(row, false, false);
        Attributes();
    }

    void Attributes() {
        for (int id : {IDC_VISIBLE, IDC_ORIENTATION, IDC_HORIZONTAL, IDC_VERTICAL})
            SendDlgItemMessage(m_hWnd, id, CB_SETCURSEL, WPARAM(grid_->attribute(id - IDC_VISIBLE)), 0);
        size_ = grid_->size_text();
        SetDlgItemText(m_hWnd, IDC_SIZE, size_.c_str());
    }

    void Select(int row) {
        row_ = row;
        LVITEM li;
        li.stateMask = LVIS_SELECTED;
        li.state = LVIS_SELECTED;
        selecting_ = true;
        plat::SendMessage(Grid(), LVM_SETITEMSTATE, WPARAM(row), LPARAM(&li));
        selecting_ = false;
        grid_->select(row < grid_->rows() ? row : -1);
        name_ = row < grid_->rows() ? grid_->name(row) : "";
        value_ = row < grid_->rows() ? grid_->value(row) : "";
        SetDlgItemText(m_hWnd, IDC_NAME, name_.c_str());
        SetDlgItemText(m_hWnd, IDC_VALUE, value_.c_str());
        Attributes();
    }

    // The row editor's texts go to the row they were taken from; false when the size is refused.
    bool Commit() {
        if (!SizeTaken()) return false;
        if (row_ < 0 || grid_->view_only()) return true;
        const std::string name = GetDlgItemTextString(m_hWnd, IDC_NAME);
        std::string value = GetDlgItemTextString(m_hWnd, IDC_VALUE);
        if (value.size() > std::size_t(kValueShown)) value.resize(kValueShown);
        if (name == name_ && value == value_) return true;
        const bool entry = row_ >= grid_->rows();
        if (entry && name.empty()) return true;
        grid_->edit(entry ? -1 : row_, name, value);
        Fill(false);
        // The row goes where its name sorts; it stays the chosen one.
        int at = grid_->rows();
        for (int i = 0; i < grid_->rows(); ++i)
            if (grid_->name(i) == name) at = i;
        Select(at);
        return true;
    }

    bool SizeTaken() {
        if (grid_->view_only()) return true;
        const std::string text = GetDlgItemTextString(m_hWnd, IDC_SIZE);
        if (text == size_) return true;
        if (!grid_->set_size(text)) {
            plat::SetFocus(plat::GetDlgItem(m_hWnd, IDC_SIZE));
            return false;
        }
        size_ = text;
        return true;
    }

    void Delete() {
        const bool entry = row_ >= grid_->rows();
        const std::string typed = GetDlgItemTextString(m_hWnd, IDC_NAME);
        if (entry && !typed.empty()) {
            Commit();
            Select(grid_->rows());
            return;
        }
        if (!Commit()) return;
        grid_->remove_marked();
        Fill(false);
        Select(grid_->rows() > 0 ? 0 : grid_->rows());
    }

    PropertyGrid* grid_;
    int row_ = -1;
    bool selecting_ = false;  // the dialog's own choice of a row, not the user's
    std::string name_, value_, size_;
};

}  // namespace

int io_properties_dialog(Canvas* canvas, PropertyGrid* grid) {
    if (!grid) return PROP_DIALOG_FAILED;
    io_release_capture();
    Wnd* owner = canvas && canvas->window ? Wnd::FromHandle(GetAncestorTopLevel(canvas->window)) : nullptr;
    PropertiesDialog dlg(owner, grid);
    const std::intptr_t r = dlg.DoModal();
    if (r == -1) return PROP_DIALOG_FAILED;
    if (r == IDOK) return PROP_DIALOG_OK;
    if (r == IDC_MOVE) return PROP_DIALOG_MOVE;
    return PROP_DIALOG_CANCEL;
}
