#pragma once
// The project document: one open project with its file, tree, work copies, editor documents
// and netlist document, the tool runs and the exchanges with the editors.
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plat/app.h"
#include "plugkit/plugnotify.h"
#include "prjfile.h"
#include "siminfo.h"
#include "treefile.h"
#include "workfiles.h"

namespace prj {

class CProjectView;
class CProjectFrame;
class CProjectDlg;

// The images of the tree, in the order the view loads them.
enum : int { kRootImage = 0, kFileImage = 1, kSymbolImage = 4, kPdfImage = 6 };

// One schematic node of the tree.
struct ProjectItem {
    enum : unsigned { kOpen = 0x1, kClosed = 0x2, kSaved = 0x4 };
    unsigned flags = 0;
    int kind = 105;
    std::string path;
    plat::Document* document = nullptr;
    std::vector<std::string> symbols;
    plat::HTREEITEM treeItem = nullptr;
};

class CProjectDoc : public plat::Document {
public:
    CProjectDoc();
    ~CProjectDoc() override;

    // Document.
    plat::BOOL IsModified() override;
    plat::BOOL SaveModified() override;
    int AskToSave(plat::BOOL) override { return 0; }  // its documents are asked on their own
    void SetModifiedFlag(plat::BOOL modified = plat::TRUE) override { m_bModified = modified; }
    void DeleteContents() override;
    plat::BOOL OnNewDocument() override;
    plat::BOOL OnOpenDocument(const char* path) override;
    void OnCloseDocument() override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    const plat::MessageMap* GetMessageMap() const override;
    virtual void ActivateEditorWindow();

    // Opening, checking, saving and closing.
    int OpenProject(const std::string& path, int reopening);
    int ValidateProject(int reopening);
    int CloseProject();
    int SaveProject(int closing, int keepOpen);
    int UpdateProjectFile(int markModified);
    int OpenTopLevel();
    plat::Document* OpenProjectFile(const std::string& path, int showAlways);
    void RegisterDocument(ProjectItem* item, plat::Document* document);
    void ForgetDocument(plat::Document* document);
    // 0 when the dialog's keys could not all be written; m_dialogWrites says why.
    int ApplyProjectDialog(CProjectDlg& dlg);
    KeyWrites m_dialogWrites;
    int ApplyModifiedProject(CProjectDlg& dlg);
    int RunProjectDialog(plat::UINT mode);
    void SetDocumentTitle(plat::Document* document, int inProject, const std::string& defaultTitle);
    void ShowStatus(const std::string& text) const;
    int Alert(const std::string& text, const char* caption, plat::UINT style) const;
    std::vector<std::string> ReadSearchPaths() const;
    bool WriteSearchPaths(const std::string& projectFile, const std::vector<std::string>& paths) const;
    // Tells the user, once for the operation that wrote them, when keys of the project file were
    // not written.
    void TellKeyWrites(const KeyWrites& writes, const std::string& projectFile);
    // One command of the user's: within it the keys that could not be written are told once,
    // however many of its steps (the keys, the windows' placements) failed to write them.
    struct Operation {
        explicit Operation(CProjectDoc* d) : doc(d) {
            if (doc->m_operations++ == 0) doc->m_toldInOperation = false;
        }
        ~Operation() { --doc->m_operations; }
        CProjectDoc* doc;
    };
    int m_operations = 0;
    bool m_toldInOperation = false;
    void ShowProjectPane();
    void TogglePane();
    // The project file's lock, held while the project is open (the old one goes first).
    bool TakeLock(const std::string& projectFile);
    void ReleaseLock();

    // Tree, items and placements.
    std::string TreeFilePath(const std::string& projectName = {});
    int RefreshProjectTree(const std::string& path);
    int FillProjectTree(const std::string& projectName);
    int FillFileList(const std::string& projectName);
    int WriteFallbackTree(const std::string& projectName, std::string* treeFile, int markValid);
    ProjectItem* AddItem(const std::string& nodeName, const std::string& filePath, plat::HTREEITEM treeItem);
    const char* FindItemByLabel(const std::string& label) const;
    ProjectItem* FindItem(const std::string& nodeName);
    ProjectItem* FindItemByPath(const std::string& path);
    ProjectItem* FindItemByDocument(plat::Document* document);
    ProjectItem* FindItemBySymbol(const std::string& symbolPath, size_t* position);
    void SavePlacements();
    bool SavePlacement(plat::Document* document, const std::string& projectFile);
    void RestorePlacement(plat::Document* document, const std::string& projectFile);
    int FillSimulatorList(plat::HWND comboBox);

    // Tool runs.
    std::string DefaultNetlistPath() const;
    int RunTool(const std::string& library, unsigned flags, const std::vector<std::string>& extraArgs);
    int Netlist();
    int UpdateNetlist();
    int RunTreeBuilder(const std::string& projectName, const std::string& treeFile);
    int RunProjectCopy(const std::string& target, int mode);
    int UpgradeFile(const std::string& path);
    int ParkWorkFiles(const std::string& name);
    void RestoreWorkFiles(const std::string& name);

    // Work files, the netlist document and menus.
    std::string WorkFile(const std::string& path);
    // A file the project makes (its tree, its netlist): beside the project file, or in the work
    // folder of a read-only project whose folder cannot be written.
    std::string OutputPath(const std::string& fileName);
    void CopyToWorkFile(const std::string& path);
    void SaveToWorkFile(plat::Document* document);
    std::string MapWorkFileName(const std::string& path) const;
    void RemoveWorkDirectory();
    int CheckOutputsWritable();
    int OpenNetlistDocument();
    void ReleaseNetlistDocument();
    void WriteNetlistHeader() const;
    void SetNetlistName(const std::string& location, const std::string& name);
    void LoadPluginMenus(PluginNotify* notice);
    void MergeMenus(PluginNotify* notice);
    void AddSymbolSearchPath(const char* text);
    void SaveAsWarning();

    // Exchanges with the editors.
    void SelectElementByName(const char* text);
    plat::Document* ActivateOrOpen(const std::string& path, const std::string& label);
    int SelectElement(const char* text);
    int UpdateElement(const char* text);
    int LockToolPanes(int lock);
    void AssociationAdvisory(plat::Document* document);
    plat::LRESULT NotifyView(plat::Document* document, int code, std::intptr_t argument, const void* text,
                             void* documentField = nullptr);
    plat::LRESULT Forward(plat::Document* document, PluginNotify* notice);

    // Editor notices of the analysis road.
    int OnMenuUpdateNotice(PluginNotify* n);
    int OnMenuHandleNotice(PluginNotify* n);
    int OnAnalyzingNotice(PluginNotify* n);
    int OnUpdatePortsNotice(PluginNotify* n);
    int OnTuningNotice(PluginNotify* n);
    int OnSmithToolNotice(PluginNotify* n);
    int OnCustomizeToolBarNotice(PluginNotify* n);
    int OnSymbolSavedNotice(PluginNotify* n);
    int OnIsSymbolUsedNotice(PluginNotify* n);
    int OnLockNotice(PluginNotify* n);
    int OnGetElementNotice(PluginNotify* n);
    int OnSelectElementNotice(PluginNotify* n);
    void RememberPending(int running, int code);
    void DeliverPending(plat::Document* document);

    // Project commands.
    void OnModifyProject();
    void OnArchiveProject();
    void OnCopyProject();
    void OnRenameProject();
    void OnUpdateProject();
    void OnInsertPdf();
    void OnDeletePdf();
    void OnCloseProjectWindows();
    void AddPdfDocument(const std::string& path, int addToList);
    void LoadPdfDocuments();
    void CopyPdfDocuments(const std::string& targetDirectory);
    void SendRemoveSearchPaths();
    void SendSearchPaths();
    int OnProjectException(PluginNotify* n);

    void OnDeleteProject();

    // The filter import and the layout link.
    char* OnImportFilterSch(PluginNotify* n);
    int CreateFilterSch(const std::string& basePath, const std::string& description, int closeAfter);
    int ReplaceSch(const std::string& schematicPath, const std::string& newFile);
    int IsLayoutInStep();
    int StartLayoutInAutoCAD();
    int OnAutoGenerate();
    void OnAutoGenerateCommand() { OnAutoGenerate(); }

    // Rename Schematic.
    void OnRenameSch();
    int IsProjectFileName(const std::string& name);
    int RenameSchInProject(const std::string& oldName, const std::string& newName, const std::string& directory);
    void RenameOutsideProject(plat::Document* doc, const std::string& directory, const std::string& oldName,
                              const std::string& newName);
    int RecoverFatalFiles(const std::string& projectFilePath);
    void ScanLibraryIndex();

    // The project's editor documents still alive (a document gone is forgotten).
    std::vector<plat::Document*> ProjectDocuments();
    bool IsLiveDocument(plat::Document* d) const;
    bool SaveOtherDocuments();
    plat::Document* LastEditorDocument();
    plat::Document* NetlistDocument();
    plat::Document* TopLevelDocument();
    CProjectView* ProjectView() const { return m_pView; }
    // A pane's window went without its project closing: no document keeps it.
    static void PaneGone(const CProjectFrame* pane);
    plat::HWND MainWindow() const;

    // State, as the other parts read it.
    std::map<std::string, std::unique_ptr<ProjectItem>> m_items;  // by lower-case node name
    WorkFileMap m_workFiles;
    std::list<plat::Document*> m_documents;
    std::vector<std::string> m_reopen;
    plat::HMENU m_frontEndMenu = nullptr;
    void* m_frontEndHandle = nullptr;  // the front end's exchange handle (code 209)
    plat::HMENU m_savedMainMenu = nullptr;
    plat::HMENU m_layoutMenu = nullptr, m_partsMenu = nullptr;
    plat::Document* m_netlistDoc = nullptr;
    plat::Document* m_topLevelDoc = nullptr;
    plat::Document* m_lastEditorDoc = nullptr;
    std::string m_name, m_topLevel, m_netlistPath, m_logPath, m_location, m_workDir, m_relativePath;
    int m_version = kProjectVersion;
    int m_simulator = -1;
    std::string m_dateCreated;
    bool m_busy = false, m_autoOpenFile = true, m_showFileList = false, m_netlistGuard = false, m_dialogGuard = false,
         m_valid = true, m_canRunTools = false, m_workDirCreated = false, m_savingWorkFiles = false,
         m_foreignSession = false, m_readOnlyOutputs = false, m_tuning = false, m_savingGuard = false,
         m_rebuildNeeded = false, m_commandTestMode = false, m_logToErrorLog = true;
    // The project file (or its folder) could not be written when it was opened: the project is
    // used as it stands and the refused writes to it are not reported one by one.
    bool m_readOnly = false;
    int m_requestCounter = 0;
    int m_pendingCode = 0;
    std::unique_ptr<CSimulatorInfo> m_simInfo;
    plat::HTREEITEM m_treeRoot = nullptr, m_fileListRoot = nullptr, m_pdfRoot = nullptr;
    std::vector<std::string> m_searchPaths;
    std::vector<std::string> m_pdfList;
    std::deque<std::string> m_listedPaths;  // the file list's symbol paths, the data of their tree items
    std::string m_libraryChoice;            // the tool prefix handed to the schematic editor
    int m_lockFd = -1;
    std::string m_lockPath;
    CProjectFrame* m_pFrame = nullptr;
    CProjectView* m_pView = nullptr;

private:
    void RefreshViewPointers();
    void SetSimulator(int number);
    bool IsSessionProject() const;
    int ReadProjectFileIntoDocument(const std::string& path);
    void MatchDocumentsToItems();
    void InsertTreeNodes(const TreeFile& tree);
    bool IsProjectItemDocument(plat::Document* d);
    std::string ToolInputFile();
};

// The wait cursor while it lives.
class WaitCursorScope {
public:
    WaitCursorScope() : m_app(plat::GetApp()) {
        if (m_app) m_app->BeginWaitCursor();
    }
    ~WaitCursorScope() {
        if (m_app) m_app->EndWaitCursor();
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    plat::WinApp* m_app;
};

// The advisory box that a check box silences from then on (the key of section "Project").
void AdvisoryBox(const std::string& title, const std::string& text, const char* key);

// Texts from outside (a partner of the link, a project file) in the editor's command language.
// A text that would end or split a command line (";", CR, LF) is not sent at all.
bool SafeForCommands(const std::string& text);
// One word of a command: "$" and "%" escaped, quoted when it holds blanks; empty when it
// cannot be one.
std::string EditorWord(const std::string& text);
// The rest of a command line, "$" and "%" escaped.
std::string EditorRest(const std::string& text);

// A tool library of the suite's own library folder (never one beside the project), or null.
plat::HMODULE LoadToolLibrary(const std::string& library);
// The library's exported main called with the argument vector; -2 without one.
int CallToolMain(plat::HMODULE lib, const std::vector<std::string>& args);

// The held project document of the template, or null.
CProjectDoc* CurrentProject();
// The lock file of a project file: its folder, "~%", and the name without its first two
// characters when it has 11 or more.
std::string LockFileName(const std::string& projectFile);

}  // namespace prj
