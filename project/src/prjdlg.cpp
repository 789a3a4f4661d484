// The project dialog of every project command: its fields per mode, the name that fills the
// top level and the location as it is typed, the search path list, the checks and the
// writing of the project file.
#include "prjdlg.h"

#include "plugapp/mixtmpl.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "plat/plat.h"
#include "plat/casename.h"
#include "prjdoc.h"
#include "prjfile.h"
#include "prjids.h"
#include "prjutil.h"
#include "textfile.h"
#include "transfer.h"
#include "workfiles.h"

using namespace plat;

namespace prj {

namespace {

const char* const kNotAllowed = "@:|*.<>?;#/\\+\" ";

}  // namespace

// The string is input and output: its old value is the folder the picker opens in, and it changes
// only when the user confirms a non-empty choice, cut to 259 characters. Callers can therefore
// pass a copy of a field and drop it on false.
bool BrowseForDirectory(const char* title, std::string* chosen) {
    FileDialog dlg(TRUE, nullptr, nullptr, OFN_PICKFOLDERS | OFN_PATHMUSTEXIST | OFN_LONGNAMES, nullptr, GetMainHwnd());
    dlg.m_title = title ? title : "";
    dlg.m_initialDir = *chosen;
    if (dlg.DoModal() != IDOK || dlg.GetPathName().empty()) return false;
    *chosen = dlg.GetPathName().substr(0, 259);
    return true;
}

// Returns 1 only when the folder exists at the end and has become the current directory, so
// success moves the whole process there. OnCreate and OnCancel restore the starting directory
// later. An empty path gives 0, and a failure halfway leaves the process in the last level it
// could enter.
int CreateDirectoryPath(const std::string& path) {
    if (path.empty()) return 0;
    const std::string p = ResolvePath(path);
    if (DirectoryExists(p)) return SetCurrentDirectory(p.c_str()) ? 1 : 0;
    // The path grows one level at a time. For "/a/b/c" with only "/a" present, "/a/" is entered,
    // then "/a/b/" and "/a/b/c/" are each created and entered.
    std::string walk = p[0] == '/' ? "/" : "";
    for (const std::string& part : SplitPathParts(p)) {
        if (part.empty()) continue;
        walk += part + "/";
        if (SetCurrentDirectory(walk.c_str())) continue;
        std::error_code ec;
        // create_directory also returns false when the folder is already there, so a false result
        // counts as a failure only if the folder is still missing.
        if (!std::filesystem::create_directory(walk, ec) && !DirectoryExists(walk)) return 0;
        if (!SetCurrentDirectory(walk.c_str())) return 0;
    }
    return SetCurrentDirectory(p.c_str()) ? 1 : 0;
}

// New Project is the default mode. Another command has to set m_mode before the dialog is shown,
// since OnInitDialog and SetUpMode read it to fill and grey the fields.
CProjectDlg::CProjectDlg() : Dialog(UINT(IDD_PROJECT), GetMainWnd()), m_mode(ID_NEW_PROJECT) {}

CProjectDlg::~CProjectDlg() {
    ImageList_Destroy(m_largeIcons);
    ImageList_Destroy(m_smallIcons);
}

std::string CProjectDlg::Field(int id) const { return GetDlgItemTextString(m_hWnd, id); }

// Setting the text of an edit control raises EN_CHANGE at once, inside the call. The flag makes
// OnCmdMsg drop that message, so a field filled by code is not taken for typing. Callers that want
// it to count as edited set the flag for it themselves.
void CProjectDlg::SetField(int id, const std::string& text) {
    m_filling = true;
    SetDlgItemText(m_hWnd, id, text.c_str());
    m_filling = false;
}

// A type of 0 gives a plain OK box with an exclamation mark; questions pass their own buttons and
// compare the returned button. The focus moves after the box has closed, and a focusId of 0 leaves
// it alone.
int CProjectDlg::Warn(const std::string& text, int focusId, UINT type) {
    const int r = MessageBox(m_hWnd, text.c_str(), kCaption, type ? type : MB_OK | MB_ICONEXCLAMATION);
    if (focusId) SetFocus(::plat::GetDlgItem(m_hWnd, focusId));
    return r;
}

BOOL CProjectDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Taken before SetUpMode, which falls back on it and changes the current directory while it
    // tests folders. It is also the directory restored when the dialog closes.
    m_startDir = CurrentDir();
    // OnCreate overwrites m_location with the target folder, so the folder to copy from is kept
    // here for TransferProject.
    m_sourceLocation = m_location;
    HWND combo = ::plat::GetDlgItem(m_hWnd, IDC_SIMULATOR);
    WinApp* app = GetApp();
    if (m_pDoc) m_pDoc->FillSimulatorList(combo);
    const int count = int(::plat::SendMessage(combo, CB_GETCOUNT, 0, 0));
    // The profile holds a position in the list, while m_simulator holds the item data of an entry.
    // The two must not be mixed.
    int choice = app ? int(app->GetProfileInt("Settings", "SimInPrjNewDlg", 0)) : 0;
    // An existing project shows its own simulator, found by item data. If the entries carry 0, 2
    // and 5 and m_simulator is 5, position 2 is chosen. With no match the remembered position
    // stands, and one beyond the end of the list becomes 0.
    if (m_mode != ID_NEW_PROJECT)
        for (int i = 0; i < count; ++i)
            if (int(::plat::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0)) == m_simulator) choice = i;
    ::plat::SendMessage(combo, CB_SETCURSEL, WPARAM(choice < count ? choice : 0), 0);
    SetUpMode();
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_PATHS);
    // The list's icons, large and small.
    m_largeIcons = ImageList_Create(32, 32, ILC_MASK, 2, 0);
    m_smallIcons = ImageList_Create(16, 16, ILC_MASK, 2, 0);
    for (UINT id : {IDI_PATH, IDI_PATH_OPEN}) {
        const char* name = MAKEINTRESOURCE(id);
        if (HICON icon = LoadIcon(FindResourceModule(name, ResourceKind::Icon), name)) {
            ImageList_AddIcon(m_largeIcons, icon);
            ImageList_AddIcon(m_smallIcons, icon);
            // The image lists keep their own copy of the picture, so the icon can go as soon as it
            // has been added to both.
            DestroyIcon(icon);
        }
    }
    ::plat::SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(m_largeIcons));
    ::plat::SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(m_smallIcons));
    LVCOLUMN col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 1024;
    col.pszText = const_cast<char*>("Search Paths");
    ::plat::SendMessage(list, LVM_INSERTCOLUMN, 0, LPARAM(&col));
    for (const std::string& p : m_searchPaths) {
        LVITEM it;
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        // The current count is the position after the last row, which keeps the paths in the order
        // of m_searchPaths.
        it.iItem = int(::plat::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        it.pszText = const_cast<char*>(p.c_str());
        ::plat::SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it));
    }
    EnablePathButtons();
    // The focus goes to a field the mode leaves enabled: the name is grey in Modify, Copy and
    // Archive, and the top level is grey in Copy, Archive and Rename.
    const int focus = m_mode == ID_MODIFY_PROJECT                                 ? IDC_TOPLEVEL
                      : m_mode == ID_COPY_PROJECT || m_mode == ID_ARCHIVE_PROJECT ? IDC_LOCATION
                                                                                  : IDC_NAME;
    SetFocus(::plat::GetDlgItem(m_hWnd, focus));
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move to
    // the first control.
    return FALSE;
}

void CProjectDlg::SetUpMode() {
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) ::plat::EnableWindow(::plat::GetDlgItem(m_hWnd, id), on);
    };
    const std::initializer_list<int> pathButtons{IDC_PATH_ADD, IDC_PATH_DELETE, IDC_PATH_EDIT, IDC_PATH_UP,
                                                 IDC_PATH_DOWN};
    // A new project takes nothing but a starting folder and leaves early, before m_locationEdited
    // is set, so the location can still follow the name as it is typed.
    if (m_mode == ID_NEW_PROJECT) {
        ::plat::SetWindowText(m_hWnd, "New Project");
        WinApp* app = GetApp();
        std::string loc = app ? app->GetProfileString("BREVINOR", "~", "") : std::string();
        if (loc.empty()) loc = m_startDir;
        // Entering the folder is the test. While it fails the path is cut back to its parent: if
        // "/work/a/b" and "/work/a" are gone, "/work" is used. A path that is its own parent ends
        // the search with an empty location.
        while (!loc.empty() && !SetCurrentDirectory(loc.c_str()))
            loc = DirectoryOf(WithoutSeparator(loc)) == loc ? std::string() : DirectoryOf(WithoutSeparator(loc));
        // The search above may have moved the process into the folder it found.
        RestoreDirectory(m_startDir);
        // This is the base folder to which OnNameChange appends the name, not yet the project's
        // own folder.
        m_location = loc;
        SetField(IDC_LOCATION, loc);
        return;
    }
    SetField(IDC_NAME, m_name);
    SetField(IDC_TOPLEVEL, m_topLevel);
    SetField(IDC_LOCATION, m_location);
    // An existing project has its place. Without this, typing a new name in Rename mode would
    // append that name to the location.
    m_locationEdited = true;
    switch (m_mode) {
    case ID_MODIFY_PROJECT:
        ::plat::SetWindowText(m_hWnd, "Modify Project");
        SetDlgItemText(m_hWnd, IDC_CREATE, "&Update");
        enable({IDC_NAME, IDC_LOCATION, IDC_BROWSE_LOCATION, IDC_SIMULATOR}, false);
        break;
    case ID_COPY_PROJECT:
    case ID_ARCHIVE_PROJECT:
        ::plat::SetWindowText(m_hWnd, m_mode == ID_COPY_PROJECT ? "Copy Project" : "Archive Project");
        SetDlgItemText(m_hWnd, IDC_CREATE, m_mode == ID_COPY_PROJECT ? "Cop&y" : "Archive");
        enable({IDC_NAME, IDC_TOPLEVEL, IDC_BROWSE_TOPLEVEL, IDC_SIMULATOR}, false);
        // EnablePathButtons returns early in these modes, so a later selection change in the list
        // does not turn the buttons on again.
        enable(pathButtons, false);
        break;
    case ID_RENAME_PROJECT:
        ::plat::SetWindowText(m_hWnd, "Rename Project");
        SetDlgItemText(m_hWnd, IDC_CREATE, "&Rename");
        enable({IDC_TOPLEVEL, IDC_LOCATION, IDC_BROWSE_TOPLEVEL, IDC_BROWSE_LOCATION, IDC_SIMULATOR}, false);
        enable(pathButtons, false);
        // The name can be typed in this mode, and the top level schematic must not follow it. In
        // the other modes for existing projects the name field is grey, so they need no such mark.
        m_topLevelEdited = true;
        break;
    default: break;
    }
}

BOOL CProjectDlg::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // Calls that carry extra data or ask for handler information are not plain commands and go to
    // the base class untouched.
    if (info || extra) return Dialog::OnCmdMsg(id, code, extra, info);
    if (code == EN_CHANGE) {
        if (m_filling) return TRUE;
        if (id == UINT(IDC_NAME)) OnNameChange();
        // The focus test limits the mark to text the user types into the field. Once it is set,
        // OnNameChange leaves the location alone; the next line does the same for the top level.
        if (id == UINT(IDC_LOCATION) && GetFocus() == ::plat::GetDlgItem(m_hWnd, IDC_LOCATION)) m_locationEdited = true;
        if (id == UINT(IDC_TOPLEVEL) && GetFocus() == ::plat::GetDlgItem(m_hWnd, IDC_TOPLEVEL)) m_topLevelEdited = true;
        return TRUE;
    }
    if (code != CN_COMMAND && code != BN_CLICKED) return Dialog::OnCmdMsg(id, code, extra, info);
    switch (id) {
    case IDC_CREATE: OnCreate(); return TRUE;
    case IDC_CANCEL: OnCancel(); return TRUE;
    case IDC_BROWSE_TOPLEVEL: BrowseTopLevel(); return TRUE;
    case IDC_BROWSE_LOCATION: BrowseLocation(); return TRUE;
    case IDC_PATH_ADD: AddPath(); return TRUE;
    case IDC_PATH_EDIT: EditSelectedPath(); return TRUE;
    case IDC_PATH_DELETE: DeleteSelectedPath(); return TRUE;
    case IDC_PATH_UP: MovePath(-1); return TRUE;
    case IDC_PATH_DOWN: MovePath(1); return TRUE;
    default: return Dialog::OnCmdMsg(id, code, extra, info);
    }
}

BOOL CProjectDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    // List view notifications begin with the same header, so the code can be read through this
    // type. The item part is valid for LVN_ENDLABELEDIT and is read in that case alone.
    const auto* nm = reinterpret_cast<const NMLVDISPINFO*>(lp);
    if (int(wp) != IDC_PATHS || !nm) return Dialog::OnNotify(wp, lp, result);
    switch (nm->hdr.code) {
    case LVN_ITEMCHANGED: EnablePathButtons(); break;
    case LVN_ENDLABELEDIT: PathEdited(nm->item.iItem, nm->item.pszText); break;
    default: return Dialog::OnNotify(wp, lp, result);
    }
    *result = FALSE;  // the validation has set the label itself
    return TRUE;
}

void CProjectDlg::EditSelectedPath() {
    const int sel = SelectedPath();
    if (sel < 0) return;
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_PATHS);
    ::plat::SendMessage(list, LVM_ENSUREVISIBLE, WPARAM(sel), FALSE);
    // A value of 0 or more makes EnablePathButtons leave the buttons grey, even if a selection
    // change arrives during the edit. PathEdited resets it when the edit ends.
    m_editedIndex = sel;
    for (int id : {IDC_PATH_ADD, IDC_PATH_DELETE, IDC_PATH_EDIT, IDC_PATH_UP, IDC_PATH_DOWN})
        ::plat::EnableWindow(::plat::GetDlgItem(m_hWnd, id), FALSE);
    ::plat::SetFocus(list);
    // If the list refuses to open the label editor, no end-of-edit notification will follow, so
    // the state set above has to be undone here.
    if (!::plat::SendMessage(list, LVM_EDITLABEL, WPARAM(sel), 0)) {
        m_editedIndex = -1;
        EnablePathButtons();
    }
}

void CProjectDlg::PathEdited(int index, const char* text) {
    // Cleared first, otherwise EnablePathButtons at the end would return early and the buttons
    // would stay grey.
    m_editedIndex = -1;
    // A new text replaces the label; a cancelled or empty edit checks the old one again.
    if (text && *text) {
        LVITEM it;
        it.iSubItem = 0;
        it.pszText = const_cast<char*>(text);
        SendDlgItemMessage(m_hWnd, IDC_PATHS, LVM_SETITEMTEXT, WPARAM(index), LPARAM(&it));
    }
    // The check may delete the row, so the buttons are brought up to date after it, and the index
    // must not be used again.
    ValidatePathItem(index);
    EnablePathButtons();
}

void CProjectDlg::OnNameChange() {
    std::string name = TrimLeadingBlanks(Field(IDC_NAME));
    const size_t dot = name.rfind('.');
    // Everything from the last dot on is dropped: "amp.ssp" gives "amp", and "amp.v2.ssp" gives
    // "amp.v2". Trailing blanks are trimmed only from a name without a dot.
    name = dot != std::string::npos ? name.substr(0, dot) : TrimBlanks(name);
    if (!m_topLevelEdited) SetField(IDC_TOPLEVEL, name);
    // The location is rebuilt from the base folder on each change, which m_location still holds
    // unaltered. With "/work" as the base, typing "a" then "m" shows "/work/a" and then
    // "/work/am", not "/work/a/am".
    if (!m_locationEdited) SetField(IDC_LOCATION, WithSeparator(m_location) + name);
}

void CProjectDlg::BrowseTopLevel() {
    std::string start = Field(IDC_LOCATION);
    if (start.empty())
        if (WinApp* app = GetApp()) start = app->GetProfileString("BREVINOR", "FileOpenPath", "");
    FileDialog dlg(TRUE, "sch", "*.sch", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, nullptr, m_hWnd);
    dlg.m_title = "Select Top Level Schematic";
    dlg.m_initialDir = start;
    // A filter is a list of description and pattern pairs, each ended by a null character. The
    // nulls are appended one by one because a literal with nulls inside would be cut at the first.
    dlg.m_filter = std::string("Schematic Files (*.sch)") + '\0' + "*.sch" + '\0';
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    // The filter limits what is listed, but another name can still be typed into the file dialog.
    if (!EndsWithNoCase(path, ".sch")) {
        Warn(path + "\nSchematic name specified does not has an extionsion '.sch'!\n\n" +
                 "It will not be used as the top level schematic.\n",
             IDC_NAME);
        return;
    }
    if (!CheckFileName(BaseNameOf(path).c_str())) return;
    SetField(IDC_TOPLEVEL, path);
    m_topLevelEdited = true;
    if (WinApp* app = GetApp()) app->WriteProfileString("BREVINOR", "FileOpenPath", DirectoryOf(path).c_str());
    SetFocus(::plat::GetDlgItem(m_hWnd, IDC_NAME));
    // A new project settles in the folder of the schematic picked for it, and the name no longer
    // moves it. In the other modes the location stays as it is.
    if (m_mode == ID_NEW_PROJECT && PathIsAbsolute(path)) {
        SetField(IDC_LOCATION, DirectoryOf(path));
        m_locationEdited = true;
    }
}

void CProjectDlg::BrowseLocation() {
    std::string dir = Field(IDC_LOCATION);
    if (!BrowseForDirectory("Select Project Location", &dir)) return;
    SetField(IDC_LOCATION, dir);
    // SetField is silent, so the choice has to be marked here or the next letter of the name would
    // overwrite it.
    m_locationEdited = true;
}

// ---- The search path list.

std::vector<std::string> CProjectDlg::ListedPaths() const {
    // While the dialog is open the list control holds the current paths; m_searchPaths is merely
    // what it was filled from until WriteProjectFile stores the result.
    std::vector<std::string> out;
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_PATHS);
    const int n = int(::plat::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // One place is needed for the terminator, so a path is read up to 1023 characters.
        char buf[1024] = {0};
        LVITEM it;
        it.iSubItem = 0;
        it.pszText = buf;
        it.cchTextMax = int(sizeof buf);
        ::plat::SendMessage(list, LVM_GETITEMTEXT, WPARAM(i), LPARAM(&it));
        out.push_back(buf);
    }
    return out;
}

int CProjectDlg::SelectedPath() const {
    // Starting from -1 includes the first row in the search. The result is the first selected row,
    // or -1 if there is none.
    return int(SendDlgItemMessage(m_hWnd, IDC_PATHS, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

void CProjectDlg::EnablePathButtons() {
    if (m_mode == ID_COPY_PROJECT || m_mode == ID_ARCHIVE_PROJECT || m_mode == ID_RENAME_PROJECT) return;
    if (m_editedIndex >= 0) return;  // grey while a label is edited
    const bool sel = SelectedPath() >= 0;
    ::plat::EnableWindow(::plat::GetDlgItem(m_hWnd, IDC_PATH_ADD), TRUE);
    for (int id : {IDC_PATH_DELETE, IDC_PATH_EDIT, IDC_PATH_UP, IDC_PATH_DOWN})
        ::plat::EnableWindow(::plat::GetDlgItem(m_hWnd, id), sel);
}

// A blank or duplicate row is deleted, while a folder that is not found is reported but stays in
// the list. False therefore does not tell whether the row still exists. An index out of range,
// such as -1 from a failed insertion, does nothing.
bool CProjectDlg::ValidatePathItem(int index) {
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_PATHS);
    const std::vector<std::string> paths = ListedPaths();
    if (index < 0 || index >= int(paths.size())) return false;
    const std::string text = paths[size_t(index)];
    auto status = [](const std::string& t) {
        if (HWND main = GetMainHwnd()) ::plat::SendMessage(main, plat::WM_SETMESSAGESTRING, 0, LPARAM(t.c_str()));
    };
    if (TrimBlanks(text).empty()) {
        status("Path is empty!");
        ::plat::SendMessage(list, LVM_DELETEITEM, WPARAM(index), 0);
        return false;
    }
    // Case and a closing separator do not count, so "/lib/Models/" repeats "/lib/models". The row
    // being checked is the one removed, and the earlier entry keeps its place.
    for (size_t i = 0; i < paths.size(); ++i)
        if (int(i) != index && EqualNoCase(WithoutSeparator(paths[i]), WithoutSeparator(text))) {
            status("Duplicate path found!");
            Warn("Duplicate path found!", 0);
            ::plat::SendMessage(list, LVM_DELETEITEM, WPARAM(index), 0);
            return false;
        }
    if (!DirectoryExists(text)) {
        status("Path not found!");
        Warn("Path not found!", 0);
        return false;
    }
    return true;
}

void CProjectDlg::AddPath() {
    std::string dir = Field(IDC_LOCATION);
    if (!BrowseForDirectory("Select Search Path", &dir)) return;
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_PATHS);
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = int(::plat::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    it.pszText = const_cast<char*>(dir.c_str());
    // The path goes in first because the check works on a row of the list. The position returned
    // by the control is used, not the one asked for.
    const int at = int(::plat::SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it)));
    ValidatePathItem(at);
    EnablePathButtons();
}

void CProjectDlg::DeleteSelectedPath() {
    const int sel = SelectedPath();
    if (sel >= 0) SendDlgItemMessage(m_hWnd, IDC_PATHS, LVM_DELETEITEM, WPARAM(sel), 0);
    EnablePathButtons();
}

void CProjectDlg::MovePath(int step) {
    const int sel = SelectedPath();
    // The texts are read before the row is deleted, since the insertion below needs the text of
    // that row.
    std::vector<std::string> paths = ListedPaths();
    const int to = sel + step;
    if (sel < 0 || to < 0 || to >= int(paths.size())) return;
    HWND list = ::plat::GetDlgItem(m_hWnd, IDC_PATHS);
    ::plat::SendMessage(list, LVM_DELETEITEM, WPARAM(sel), 0);
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    // The same index serves both directions once the row is out. In A, B, C, moving A down leaves
    // B, C and inserts at 1, giving B, A, C; moving C up leaves A, B and inserts at 1, giving A,
    // C, B.
    it.iItem = to;
    it.pszText = const_cast<char*>(paths[size_t(sel)].c_str());
    ::plat::SendMessage(list, LVM_INSERTITEM, 0, LPARAM(&it));
    // The inserted row starts unselected. Selecting it lets the user press the button again to
    // move the same path further.
    LVITEM state;
    state.stateMask = state.state = LVIS_SELECTED;
    ::plat::SendMessage(list, LVM_SETITEMSTATE, WPARAM(to), LPARAM(&state));
}

// ---- Checks and the operation.

int CProjectDlg::Validate() {
    // Returns 1 when all fields pass, and 0 after the focus has gone to the field at fault. It
    // also has effects: the trimmed top level and the completed location are written back, a
    // missing folder may be created, and the process is left in the project's location.
    const std::string name = TrimBlanks(Field(IDC_NAME));
    if (name.empty()) return Warn("Please specify a valid project name.\n\n", IDC_NAME), 0;
    if (!CheckFileName(name.c_str())) return SetFocus(::plat::GetDlgItem(m_hWnd, IDC_NAME)), 0;
    const std::string top = TrimBlanks(Field(IDC_TOPLEVEL));
    SetField(IDC_TOPLEVEL, top);
    if (top.empty()) return Warn("Please specify a valid schematic filename.\n\n", IDC_TOPLEVEL), 0;
    if (m_mode == ID_MODIFY_PROJECT && !PathExists(top))
        return Warn("Please create the new Top Level Schematic before modification.\n\n", IDC_TOPLEVEL), 0;
    std::string loc = TrimBlanks(Field(IDC_LOCATION));
    if (loc.empty()) return Warn("Please specify a valid path.", IDC_LOCATION), 0;
    if (!SetCurrentDirectory(loc.c_str())) {
        WinApp* app = GetApp();
        // The setting defaults to 1, which creates the folder without asking. With 0, or without
        // an application object, the user is asked first.
        if (!(app && app->GetProfileInt("Project", "AutoCreateDir", 1) != 0) &&
            Warn(loc + "\n\nDirectory specified does not exist. Do you want to create it?\n ", IDC_LOCATION,
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        if (!CreateDirectoryPath(loc)) return Warn("Unable to create directory: \n\n " + loc + "\n", IDC_LOCATION), 0;
    }
    loc = WithSeparator(loc);
    SetField(IDC_LOCATION, loc);
    // Both sides get the same slashes and a closing separator before they are compared without
    // case, so "/work/amp" and "/Work/amp/" count as the same folder.
    if ((m_mode == ID_ARCHIVE_PROJECT || m_mode == ID_COPY_PROJECT) && m_pDoc &&
        EqualNoCase(Slashes(loc), Slashes(WithSeparator(m_pDoc->m_location))))
        return Warn(std::string(m_mode == ID_ARCHIVE_PROJECT ? "Project cannot be archived. "
                                                             : "Project cannot be copied. ") +
                        "Source and destination are the same.\n\n",
                    IDC_LOCATION),
               0;
    return 1;
}

int CProjectDlg::WriteProjectFile(const std::string& projectPath) {
    WholeProjectFile v;
    v.name = m_name;
    v.topLevel = m_topLevel;
    v.simulator = m_simulator;
    v.location = m_location;
    if (!WriteWholeProjectFile(projectPath, v)) return 0;
    // Without a window there is no list to read, so the paths already held by the object are used.
    std::vector<std::string> paths = m_hWnd ? ListedPaths() : m_searchPaths;
    // An archive does not take over the listed paths; its project file gets just the folders added
    // below.
    if (m_mode == ID_ARCHIVE_PROJECT) paths.clear();
    // Uses the same comparison as ValidatePathItem, so the folders added here cannot bring in a
    // duplicate that the list itself would refuse.
    auto addOnce = [&paths](const std::string& dir) {
        if (dir.empty()) return;
        for (const std::string& p : paths)
            if (EqualNoCase(WithoutSeparator(p), WithoutSeparator(dir))) return;
        paths.push_back(dir);
    };
    addOnce(DirectoryOf(m_location));
    addOnce(DirectoryOf(m_topLevel));
    m_searchPaths = paths;
    // The project document writes them into its own file when it takes the dialog's values.
    if (m_mode == ID_COPY_PROJECT || m_mode == ID_ARCHIVE_PROJECT || !m_pDoc) prj::WriteSearchPaths(projectPath, paths);
    return 1;
}

void CProjectDlg::OnCreate() {
    if (!Validate()) return;
    // The members are about to take the new values, and the steps below still need the old name
    // for renaming, the old top level to detect a change and the old location to find the files.
    const std::string oldName = m_name, oldTop = m_topLevel, startLocation = m_location;
    m_name = TrimBlanks(Field(IDC_NAME));
    m_topLevel = TrimBlanks(Field(IDC_TOPLEVEL));
    m_location = WithSeparator(TrimBlanks(Field(IDC_LOCATION)));
    HWND combo = ::plat::GetDlgItem(m_hWnd, IDC_SIMULATOR);
    const int sel = int(::plat::SendMessage(combo, CB_GETCURSEL, 0, 0));
    if (sel >= 0) m_simulator = int(::plat::SendMessage(combo, CB_GETITEMDATA, WPARAM(sel), 0));
    if (m_simulator < 0) m_simulator = 0;
    // Saves the position in the list, which is what OnInitDialog reads back, with 0 if nothing is
    // selected.
    if (WinApp* app = GetApp()) app->WriteProfileInt("Settings", "SimInPrjNewDlg", sel < 0 ? 0 : sel);
    // The extension comes first, then the folder: "amp" becomes "amp.sch" and, with the location
    // "/work/amp/", "/work/amp/amp.sch". A name that already contains a slash, backslash or colon
    // keeps its own path.
    if (!EndsWithNoCase(m_topLevel, ".sch")) m_topLevel += ".sch";
    if (m_topLevel.find_first_of("/\\:") == std::string::npos) m_topLevel = m_location + m_topLevel;
    // The open project is saved before its top level changes; if that fails, nothing has been
    // written yet and the dialog stays open.
    if (m_mode == ID_MODIFY_PROJECT && m_topLevel != oldTop && m_pDoc && !m_pDoc->SaveProject(0, 0)) {
        Warn("Please save all changes made in the current project \nbefore changing the the top level schematic.\n",
             IDC_TOPLEVEL);
        return;
    }
    const bool transfer = m_mode == ID_COPY_PROJECT || m_mode == ID_ARCHIVE_PROJECT;
    bool exists = false;
    // A copy or archive brings several kinds of files, so any one of these at the target raises
    // the question. The other modes look for the project file alone.
    if (transfer) {
        for (const char* ext : {".ssp", ".sch", ".sym", ".ckt", ".sph"})
            if (PathExists(m_location + m_name + ext)) exists = true;
    } else {
        exists = PathExists(m_location + m_name + ".ssp");
    }
    bool overwrite = false;
    // In Modify the file is expected to exist, and Rename asks its question through the name check
    // further down.
    if (exists && (m_mode == ID_NEW_PROJECT || transfer)) {
        const std::string why = m_mode == ID_NEW_PROJECT ? "\n\nThis project or related files with similar project\n"
                                                           "name already exists at the specified location.\n"
                                                         : "\n\nTarget location (directory) already exists.\n";
        if (Warn(m_name + why + "Some files may be overwritten if you continue\nthis operation.\n\n" +
                     "Do you want to continue?\n",
                 IDC_NAME, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        overwrite = true;
    }
    const std::string projectFile = m_location + m_name + ".ssp";
    if (m_mode == ID_NEW_PROJECT || m_mode == ID_RENAME_PROJECT) {
        // The name given is written. A file whose name differs from it only in case takes it
        // first, when the user agreed to overwrite it above or does now (the project's own
        // file, renamed in case only, needs no question).
        plat::CaseTarget named(projectFile);
        const bool own = m_pDoc && !named.Twin().empty() && EqualNoCase(named.Twin(), m_pDoc->GetPathName());
        if (!overwrite && !own && !named.Agreed(m_hWnd, kCaption)) return;
        (void)named.Take();
        if (!WriteProjectFile(projectFile)) {
            Warn("Error occured while updating project", IDC_NAME);
            return;
        }
    }
    // Modify is left out because it needs ApplyModifiedProject and a written project file before
    // the document takes the values; its own block below does this in that order.
    if (m_mode != ID_MODIFY_PROJECT && m_pDoc) {
        if (!m_pDoc->ApplyProjectDialog(*this)) {
            Warn(UpdateFailureText(m_pDoc->GetPathName(), m_pDoc->m_dialogWrites.Error()), IDC_NAME);
            return;
        }
        if (overwrite && m_mode != ID_NEW_PROJECT) {
            const std::string base = m_location + m_name;
            // The deletion must stay between these two calls, which set work files with this base
            // name aside and put them back.
            m_pDoc->ParkWorkFiles(base);
            DeleteOutputFiles(m_location, m_name);
            m_pDoc->RestoreWorkFiles(base);
        }
    }
    m_projectFile = projectFile;
    if (transfer && m_pDoc) {
        // The project file and the netlist are brought up to date first, since
        // TransferReferencedFiles reads the netlist to learn which files to copy.
        m_pDoc->UpdateProjectFile(0);
        m_pDoc->Netlist();
        if (!TransferProject(m_location)) return;
        // The copy must name its own schematic, so "/src/amp.sch" becomes "/dst/amp.sch" before
        // the project file is written at the target.
        m_topLevel = m_location + FileNameOf(m_topLevel);
        if (!WriteProjectFile(projectFile) && Warn("Failed while transferring " + projectFile +
                                                       "\nDo you still want to continue with copy/archive operation?",
                                                   IDC_LOCATION, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    if (m_mode == ID_MODIFY_PROJECT && m_pDoc) {
        // From here on a failure closes the dialog with -1, unlike the earlier checks, which leave
        // it open for another try.
        if (!m_pDoc->ApplyModifiedProject(*this)) {
            EndDialog(-1);
            return;
        }
        if (!WriteProjectFile(projectFile)) {
            Warn("Error occured while updating project", IDC_NAME);
            EndDialog(-1);
            return;
        }
        if (!m_pDoc->ApplyProjectDialog(*this)) {
            Warn(UpdateFailureText(m_pDoc->GetPathName(), m_pDoc->m_dialogWrites.Error()), IDC_NAME);
            EndDialog(-1);
            return;
        }
    }
    if (m_mode == ID_RENAME_PROJECT && m_pDoc) {
        // The new project file was written above, so the document can move to it and lock it
        // before the old file is deleted. If the names differ only in case, the old file has
        // already given way to the new name and no deletion is needed.
        const std::string oldFile = m_pDoc->m_location + oldName + ".ssp";
        m_pDoc->SetPathName(projectFile.c_str(), TRUE);
        m_pDoc->SetNetlistName(m_location, m_name);
        m_pDoc->TakeLock(projectFile);
        if (!EqualNoCase(oldFile, projectFile)) DeletePath(oldFile);
        for (const char* ext : {".xrdio", ".var", ".dsp", ".out"})
            if (PathExists(startLocation + oldName + ext))
                MoveFileOver(startLocation + oldName + ext, startLocation + m_name + ext);
        // Comes after the moves, so that the files carried over to the new name are no longer
        // found under the old one.
        DeleteOutputFiles(startLocation, oldName);
    }
    // The open project stays where it was; the target was needed in m_location only during the
    // transfer.
    if (transfer) m_location = startLocation;
    RestoreDirectory(m_startDir);
    // 0 reports success to the caller, and -1 a cancelled or failed operation.
    EndDialog(0);
}

// ---- Copy and Archive.

bool CProjectDlg::TransferFile(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string src = ResolvePath(from), dst = ResolvePath(to);
    // A file that no longer exists is skipped without a word.
    if (!PathExists(from) || fs::equivalent(src, dst, ec)) return true;
    // An error here is not examined: if the folder is missing, the copy below fails and the user
    // is asked then.
    fs::create_directories(fs::path(dst).parent_path(), ec);
    bool reading = false;
    const int e = SaveFileCopy(src, dst, &reading);
    // The source may vanish between the test and the copy, and is then skipped as well. The same
    // error on the writing side is a real failure, which is why the reading flag is checked.
    if (e == 0 || (e == ENOENT && reading)) return true;
    // This selects the wording only. Either way the user decides, and Yes returns true so that the
    // transfer goes on without this file.
    const bool refused = e == EACCES || e == EPERM || e == EROFS || e == ENAMETOOLONG || e == EINVAL;
    const std::string question =
        refused
            ? "Failed to transfer file : " + from + " \nto " + to +
                  " \nBecause long file names are not acceptable for this network drive \n or file already exist at "
                  "destination and set as READ ONLY \nDo you still want to continue with copy/archive operation?"
            : "Failed while transferring " + from + "\nDo you still want to continue with copy/archive operation?";
    return Warn(question, 0, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int CProjectDlg::TransferProject(const std::string& target) {
    namespace fs = std::filesystem;
    // Validate left the process in the target folder; going back makes relative source paths
    // resolve from where the dialog started.
    RestoreDirectory(m_startDir);
    if (target.empty()) return 0;
    // A small file is created and removed before anything is copied, so an unwritable target is
    // reported once and not for every file.
    const std::string probe = WithSeparator(target) + "%tfc%.tmp";
    if (std::FILE* f = std::fopen(ResolvePath(probe).c_str(), "w")) {
        std::fclose(f);
        DeletePath(probe);
    } else {
        Warn("Could not write to target location:\n\n" + target + "\n", 0);
        return 0;
    }
    const std::string source = m_sourceLocation;
    std::error_code ec;
    // With the error code given, a source folder that cannot be opened yields an empty loop
    // instead of an exception.
    for (const auto& e : fs::directory_iterator(ResolvePath(WithoutSeparator(source)), ec)) {
        const std::string file = e.path().filename().string();
        // The dot belongs to the prefix: for "amp", "AMP.out" passes this part of the test but
        // "amp2.out" does not.
        if (!e.is_regular_file(ec) || !StartsWithNoCase(file, m_name + ".") || !IsOutputExtension(file)) continue;
        if (!TransferFile(e.path().string(), WithSeparator(target) + file)) return 0;
    }
    if (!TransferReferencedFiles(source, target)) return 0;
    if (m_pDoc) m_pDoc->CopyPdfDocuments(target);
    if (m_pDoc && !m_pDoc->m_topLevel.empty() &&
        m_pDoc->RunProjectCopy(WithSeparator(target), m_mode == ID_COPY_PROJECT ? 0 : 1) == -1)
        return 0;
    return 1;
}

int CProjectDlg::TransferReferencedFiles(const std::string& source, const std::string& target) {
    const std::string top = m_pDoc ? m_pDoc->m_topLevel : m_topLevel;
    if (!top.empty()) {
        std::string name = FileNameOf(top);
        if (EndsWithNoCase(name, ".sch")) name.resize(name.size() - 4);
        // The symbol lies beside the schematic: "/p/amp.sch" gives "/p/amp.sym", copied to the
        // target as "amp.sym". If it does not exist, TransferFile skips it.
        const std::string stem = top.size() > 4 ? top.substr(0, top.size() - 4) : top;
        if (!TransferFile(stem + ".sym", WithSeparator(target) + name + ".sym")) return 0;
    }
    const std::string netlist = !m_pDoc                         ? std::string()
                                : m_pDoc->m_netlistPath.empty() ? m_pDoc->DefaultNetlistPath()
                                                                : m_pDoc->m_netlistPath;
    std::vector<std::string> lines;
    // The netlist is required. Without a document, or when it cannot be read, the whole transfer
    // stops with 0.
    if (netlist.empty() || !ReadTextLines(netlist, &lines, kLineLimit)) return 0;
    WinApp* app = GetApp();
    const std::string devices = app ? app->GetProfileString("YQENV", "KTPARTBANK", "") : std::string();
    for (const std::string& line : lines) {
        const std::string ref = NetlistReference(line);
        if (ref.empty()) continue;
        // An empty plan means that this reference needs no copy; otherwise the plan holds both the
        // source and the target path.
        const std::optional<ReferenceCopy> copy = PlanReferenceCopy(ref, source, target, devices);
        if (!copy) continue;
        if (copy->flattened && m_pDoc)
            m_pDoc->ShowStatus("The file " + ref + " lies outside the project's folder: it is copied as " + copy->to);
        if (!TransferFile(copy->from, copy->to)) return 0;
    }
    // The data files of the report, as the simulator's front end names them.
    const std::string report = netlist.substr(0, netlist.rfind('.')) + ".xrdio";
    HWND main = GetMainHwnd();
    if (!PathExists(report) || !main) return 1;
    // The front end's window is looked up as a property of the main window, under either of two
    // names. If it is not there the data files are left out, and the transfer still counts as
    // done.
    auto* frontEnd = static_cast<Wnd*>(GetProp(main, "Pellucane"));
    if (!frontEnd) frontEnd = static_cast<Wnd*>(GetProp(main, "Marrowel"));
    if (!frontEnd || !frontEnd->m_hWnd) return 1;
    // SendMessage returns after the receiver has handled the message, so a local list can be
    // passed by address for it to fill.
    std::vector<std::string> files;
    ::plat::SendMessage(frontEnd->m_hWnd, WM_FRONT_END_REPORT_FILES, WPARAM(report.c_str()), LPARAM(&files));
    for (const std::string& f : files)
        if (PathExists(f) && !TransferFile(f, WithSeparator(target) + FileNameOf(f))) return 0;
    return 1;
}

void CProjectDlg::OnCancel() {
    // The starting directory is empty if the dialog was never initialised, and there is then
    // nothing to restore.
    if (!m_startDir.empty()) RestoreDirectory(m_startDir);
    EndDialog(-1);
}

}  // namespace prj
