#pragma once
// The view of one open schematic: it owns the design's edit context and the view Canvas, makes
// its context current around every call into the core, turns input into CanvasEvents, paints
// through the core, maps the scroll bars onto the design, prints, and runs the save, close and
// reopen checks; its commands, menus, notifications and private messages.
#include <string>

#include "edctx.h"
#include "edio.h"
#include "plat/app.h"
#include "wrsch.h"

class CSymbolDoc;
class CMixMDITemplate;

enum : plat::UINT {
    ID_SCH_EXPORT_METAFILE = 25634,
    ID_SCH_PREVIEW = 25609,
    WM_VIEW_DEVICE = 1125,
};

class CSymbolView : public plat::View {
public:
    CSymbolView();
    ~CSymbolView() override;

    // Shared by all views.
    static CMixMDITemplate* s_template;
    static const char* s_viewClass;  // the window class of the editor's views
    static int s_doLock;
    static int s_tuning;
    static int s_notifyProject;
    static int s_revert;
    static int s_printHeader;
    static int s_printArea;  // 0 the whole design, 1 the visible area
    // The editor's save (the schematic's, or the one the symbol editor installs).
    using SaveFn = SaveResult (*)(const char* name);
    static SaveFn s_save;

    plat::HFONT m_headerFont = nullptr, m_footerFont = nullptr;
    EditContext* m_ctx;
    int m_hMax = 100, m_vMax = 100, m_hPos = 50, m_vPos = 50;
    const void* m_printHandOver = nullptr;
    int m_lastCheck = 0;
    int m_busy = 0;
    Canvas m_canvas{};
    int m_helpItem = 0;
    CanvasEvent m_event{};
    int m_active = 0;
    int m_areaLeft = -20, m_areaTop = 20, m_areaRight = 20, m_areaBottom = -20;
    plat::RECT m_update{};
    int m_textSize = 50;
    int m_scrollBuffer = 100;
    // Print layout in device pixels.
    int m_headerHeight = 0, m_footerHeight = 0;
    plat::RECT m_pageFrame{};

    CSymbolDoc* GetDocument() const;

    // Operations for the document, the frame and the commands.
    void ExecuteCommand(const char* text);
    void EditFile(const char* path);
    void SetEditFile(const char* path);
    bool IsContextReady() const;
    void ResetLock();
    void AbortCommand();
    // Mode 1 writes (to path, or as :write names it); mode 0 is a close's check, which asks
    // and saves a changed design; mode 2 saves it as that check's Yes does, before a close.
    virtual int SaveDesign(const char* path, int mode);
    // One save through the editor's own, with what a command line does around it.
    SaveResult Save(const std::string& name);
    // The close's question of a changed design (IO_YES, IO_NO, IO_CANCEL; 0 when unchanged),
    // and the answer a close acts on: the one its document was given earlier, or the question.
    int SaveQuestion();
    int SaveAnswer();
    void ActivateCanvas();
    int IsDesignModified() const;
    void SetDesignModified(int value);
    void KeepAreaOnBorderPress(int hit);
    void NotifyProject(int code, int argument = 0, const char* text = nullptr);
    // Runs a text command as private message 0x6870 does; 0, or -1 for a text without colon.
    virtual int TextCommand(const char* text);
    virtual void MenuCommand(plat::UINT id, int code = 0);

    // The symbol of this schematic from a prototype, one pin per port (":symbol"); the symbol
    // of a user-defined (kind 1) or MATLAB (kind 2) model; the menu file of the user-model
    // symbols in a folder under the installation's parent, false when it holds none.
    void CreateSymbolFromPorts();
    void CreateModelSymbol(int kind);
    bool BuildModelMenu(const char* folder, int kind);

    // Class-library operations.
    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    int OnCreate(plat::CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void OnInitialUpdate() override;
    void OnActivateView(plat::BOOL activate, plat::View* activated, plat::View* deactivated) override;
    void OnUpdate(plat::View* sender, plat::LPARAM hint, plat::CmdTarget* hintObject) override;
    void OnDraw(plat::HDC dc) override;
    void OnPaint() override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnSize(plat::UINT type, int cx, int cy) override;
    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    void OnInitMenuPopup(plat::HMENU popup, plat::UINT index, plat::BOOL sysMenu) override;
    void OnMenuSelect(plat::UINT item, plat::UINT flags, plat::HMENU menu) override;

    const plat::MessageMap* GetMessageMap() const override;
    plat::BOOL OnPreparePrinting(plat::PrintInfo* info) override;
    void OnBeginPrinting(plat::HDC dc, plat::PrintInfo* info) override;
    void OnPrint(plat::HDC dc, plat::PrintInfo* info) override;
    void OnEndPrinting(plat::HDC dc, plat::PrintInfo* info) override;

    // Scroll mapping, public for the tests.
    void ApplyRequestedArea();
    void UpdateScrollBars();
    void ScrollTo(bool horizontal, int thumb);
    void OnScroll(bool horizontal, int code, int pos);

protected:
    // What the editor asks of its surroundings as its view starts (search paths and the
    // project's library choice for the schematic editor).
    virtual void StartEditing();
    // The word by which the close question names the design.
    virtual const char* DesignWord() const { return "schematic"; }
    // Asked before a save writes (`named`: a file name was given): false stops it. AfterSave
    // follows every save that went ahead.
    virtual bool BeforeSave(bool named) { return true; }
    virtual void AfterSave() {}
    // Every item of a popup greyed or enabled, but the shell's browser item, which the main
    // window decides.
    static void EnableMenuItems(plat::HMENU popup, bool grey);
    void EscapeToCore();

private:
    void Mouse(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    void Key(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    plat::LRESULT CanvasEventOf(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);
    bool SubeditCheck(const std::string& text);
    bool PrototypeCommand(const std::string& text);
    void BuildModelMenus();
    void Subedit(const std::string& name);
    void Return();
    void Revert();
    void Reload();
    void Renamed(const char* path);
    int RuleCheck(int automatic, char* buffer);
    int SetTextSize(int size);
    void Help();
    void OpenDeviceLibrary();
    void TuningReport();
    void DrawPrinter(plat::HDC dc, plat::PrintInfo* info);
    void MarginsInPixels(plat::HDC dc, int* top, int* bottom, int* left, int* right) const;
    void Replay(const Canvas* from);
};

// A file that can be opened for writing, found without opening it (opening would truncate it);
// a file that exists and cannot be written.
bool editor_file_writable(const std::string& path);
bool editor_file_read_only(const std::string& path);
// The user settings file of the shared tools, in the home directory the registry names.
std::string tools_settings_file();

// The view of the active editor frame when it is one of this editor's (another editor plug-in
// holds views of the same classes, which its own copy of the core serves), for the frame and
// the template.
CSymbolView* active_editor_view();
