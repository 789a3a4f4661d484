#pragma once
// Documents and their views.
#include <string>
#include <vector>
#include "plat/app/wnd.h"
#include "plat/print.h"

namespace plat {

class DocTemplate;
class WinApp;
class View;
class FrameWnd;

class PLAT_API Document : public CmdTarget {
public:
    Document();
    ~Document() override;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const char* title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Also sets the title from the file name; addToMRU adds the path to the recent files.
    virtual void SetPathName(const char* path, BOOL addToMRU = TRUE);
    DocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL modified = TRUE);

    // Views.
    const std::vector<View*>& GetViews() const { return m_views; }
    View* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void AddView(View* v);
    void RemoveView(View* v);
    void UpdateAllViews(View* sender, LPARAM hint = 0, CmdTarget* hintObject = nullptr);
    virtual void OnChangedViewList();  // closes a document that lost its last view

    // Life cycle.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const char* path);
    virtual BOOL OnSaveDocument(const char* path);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    virtual BOOL SaveModified();  // asks to save a modified document; false cancels
    // Only the question of SaveModified: IDYES, IDNO or IDCANCEL, 0 when there is nothing to
    // ask. The answer is kept in m_saveAnswer by a SaveQuestions round, and SaveModified (and
    // every later close of the round) acts on it instead of asking again.
    virtual int AskToSave(BOOL exiting);
    // Saves a document answered Yes before anything of the round closes (a document whose
    // close does more than save leaves it to its close); false when the save failed.
    virtual BOOL SaveBeforeClose();
    virtual BOOL CanCloseFrame(FrameWnd* frame);
    virtual void PreCloseFrame(FrameWnd* frame);
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);  // null path: ask for one
    virtual BOOL DoFileSave();
    void OnFileSave() { DoFileSave(); }
    void OnFileSaveAs() { DoSave(nullptr); }
    void OnFileClose();

    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    const MessageMap* GetMessageMap() const override;

    BOOL m_bAutoDelete = TRUE;  // deleted when its last view closes
    BOOL m_bEmbedded = FALSE;
    int m_saveAnswer = 0;  // IDYES or IDNO taken before the close that acts on it; 0: ask

protected:
    std::string m_strTitle, m_strPathName;
    DocTemplate* m_pDocTemplate = nullptr;
    std::vector<View*> m_views;
    BOOL m_bModified = FALSE;
    friend class DocTemplate;
};

// A close of many documents asks every question before it writes or closes anything: the
// constructor asks each open document that has no answer yet (AskToSave) and keeps the
// answers; a Cancel forgets the answers it took and leaves Answered() false. Then Saved()
// saves the documents answered Yes, before the close begins. The destructor forgets the
// answers of the documents still open, so a later close asks again.
class PLAT_API SaveQuestions {
public:
    SaveQuestions(WinApp* app, BOOL exiting);
    ~SaveQuestions();
    SaveQuestions(const SaveQuestions&) = delete;
    SaveQuestions& operator=(const SaveQuestions&) = delete;
    bool Answered() const { return m_answered; }
    // Answered, and every document answered Yes saved (false at the first that was not).
    bool Saved();

private:
    void Forget();
    WinApp* m_app;
    std::vector<Document*> m_asked;  // the documents whose answers this round took
    bool m_answered = true;
};

// What a print run of a view carries from page to page.
struct PLAT_API PrintInfo {
    PrintInfo();
    PRINTDLG* m_pPD;  // the dialog's record (m_pd unless replaced)
    PRINTDLG m_pd;
    BOOL m_bDirect = FALSE;  // print without asking where when a context is known
    BOOL m_bPreview = FALSE;
    // The context's document is the caller's, begun and ended by it: the run adds its pages only
    // and leaves the context to it.
    BOOL m_bCallersDoc = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    std::string m_strPageDesc;
    RECT m_rectDraw;  // the page in device pixels
    void SetMinPage(UINT n) { m_pPD->nMinPage = WORD(n); }
    void SetMaxPage(UINT n) { m_pPD->nMaxPage = WORD(n); }
    UINT GetMinPage() const { return m_pPD->nMinPage; }
    UINT GetMaxPage() const { return m_pPD->nMaxPage; }
};

class PLAT_API View : public Wnd {
public:
    View();
    ~View() override;
    Document* GetDocument() const { return m_pDocument; }

    // Printing: prepare (the print dialog unless a context is given), begin, one call of
    // OnPrepareDC and OnPrint per page (OnPrint draws with OnDraw), end. Commands
    // ID_FILE_PRINT and ID_FILE_PRINT_DIRECT run it.
    virtual BOOL OnPreparePrinting(PrintInfo* info);
    BOOL DoPreparePrinting(PrintInfo* info);
    virtual void OnBeginPrinting(HDC dc, PrintInfo* info) {}
    virtual void OnPrepareDC(HDC dc, PrintInfo* info) {}
    virtual void OnPrint(HDC dc, PrintInfo* info);
    virtual void OnEndPrinting(HDC dc, PrintInfo* info) {}
    // The whole run; false when nothing was printed.
    BOOL PrintPages(BOOL direct);
    void ReportPrintFailure(HDC dc);
    // One OnPrepareDC and OnPrint for each page of the run in a started document; false when a
    // page could not be made.
    bool PrintEachPage(HDC dc, PrintInfo& info);
    void OnFilePrint() { PrintPages(FALSE); }
    void OnFilePrintDirect() { PrintPages(TRUE); }
    // The pages as a print run would make them, shown on the screen at the printer's paper;
    // the preview's Print button prints them through the print dialog.
    void OnFilePrintPreview();
    const MessageMap* GetMessageMap() const override;

    virtual void OnDraw(HDC dc);
    virtual void OnInitialUpdate();                                           // default: OnUpdate(nullptr, 0, nullptr)
    virtual void OnUpdate(View* sender, LPARAM hint, CmdTarget* hintObject);  // default: repaint
    virtual void OnActivateView(BOOL activate, View* activated, View* deactivated);
    virtual void OnActivateFrame(UINT state, FrameWnd* frame);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    int OnCreate(CREATESTRUCT* cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    int OnMouseActivate(HWND top, UINT hit, UINT msg) override;
    void PostNcDestroy() override;  // deletes the view

protected:
    Document* m_pDocument = nullptr;
    friend class Document;
};

}  // namespace plat
