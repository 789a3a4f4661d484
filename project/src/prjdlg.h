#pragma once
// The project dialog: one dialog creates, modifies, copies, archives and renames a project;
// its mode is the command that opened it.
#include <string>
#include <vector>

#include "plat/app.h"

namespace prj {

class CProjectDoc;

enum : int {
    IDC_NAME = 456,
    IDC_TOPLEVEL = 457,
    IDC_SIMULATOR = 458,
    IDC_LOCATION = 459,
    IDC_PATHS = 460,
    IDC_BROWSE_LOCATION = 462,
    IDC_PATH_ADD = 26828,
    IDC_PATH_DELETE = 26829,
    IDC_PATH_EDIT = 26817,
    IDC_PATH_UP = 26830,
    IDC_PATH_DOWN = 26831,
    IDC_CREATE = 26820,
    IDC_CANCEL = 26816,
    IDC_BROWSE_TOPLEVEL = 26823,
    IDC_HELP = 57670
};

class CProjectDlg : public plat::Dialog {
public:
    CProjectDlg();
    ~CProjectDlg() override;

    // Set by the caller, read back afterwards.
    plat::UINT m_mode;
    CProjectDoc* m_pDoc = nullptr;
    std::string m_projectFile, m_name, m_topLevel, m_location;
    int m_simulator = 0;
    std::vector<std::string> m_searchPaths;
    bool m_topLevelEdited = false, m_locationEdited = false;
    int m_editedIndex = -1;
    std::string m_startDir;

    plat::BOOL OnInitDialog() override;
    void OnOK() override { OnCreate(); }
    void OnCancel() override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;

    int Validate();
    void OnCreate();
    int WriteProjectFile(const std::string& projectPath);
    // Copy and Archive: the project's files into the target folder; 0 when the user stopped it.
    int TransferProject(const std::string& target);
    int TransferReferencedFiles(const std::string& source, const std::string& target);

private:
    void SetUpMode();
    void OnNameChange();
    void BrowseTopLevel();
    void BrowseLocation();
    void AddPath();
    void DeleteSelectedPath();
    void MovePath(int step);
    int SelectedPath() const;
    bool ValidatePathItem(int index);
    void EnablePathButtons();
    // Edit: the selected path's label edited in place; its end validates the new text or the old.
    void EditSelectedPath();
    void PathEdited(int index, const char* text);
    std::vector<std::string> ListedPaths() const;
    std::string Field(int id) const;
    void SetField(int id, const std::string& text);
    int Warn(const std::string& text, int focusId, plat::UINT type = 0);
    // One file of a transfer; false when the user stops the transfer after a failure.
    bool TransferFile(const std::string& from, const std::string& to);
    bool m_filling = false;
    std::string m_sourceLocation;  // the location as the dialog opened
    plat::HIMAGELIST m_largeIcons = nullptr, m_smallIcons = nullptr;
};

// Creates every missing folder of the path; the path becomes the current directory.
int CreateDirectoryPath(const std::string& path);
// The folder picker ("Select Search Path"); false when cancelled.
bool BrowseForDirectory(const char* title, std::string* chosen);

}  // namespace prj
