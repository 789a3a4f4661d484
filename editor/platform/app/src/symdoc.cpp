/*
 * Connects an open design with its file, its companion symbol and the project window. The design
 * itself and its modified state live in the CSymbolView objects, so most methods here find the
 * views and pass the work to EditFile, SaveDesign or SetDesignModified. A save runs from
 * DoFileSave through DoSave to OnSaveDocument, which afterwards lets the companion follow a
 * changed path. m_saving is shared by OnSaveDocument and SaveModified and stops one save from
 * starting inside another. Margins go to and from the application profile around the page set-up
 * dialog.
 */
#include "symdoc.h"

#include <strings.h>
#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cmedit.h"
#include "plugapp/custprint.h"
#include "edstart.h"
#include "edmem.h"
#include "plugapp/mixtmpl.h"
#include "plat/savefile.h"
#include "plugnotify.h"
#include "symframe.h"
#include "symview.h"
#include "variables.h"

using namespace plat;

namespace {

// Cuts at the first dot, not the last, so "lib/amp.v2.sym" gives "amp". Both slash kinds count as
// separators.
std::string BaseName(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Takes the last four characters for the extension without looking at them: "amp.sch" becomes
// "amp.sym". A path of three characters or fewer just gets ".sym" added.
std::string WithSym(const std::string& path) {
    return path.size() >= 4 ? path.substr(0, path.size() - 4) + ".sym" : path + ".sym";
}

bool Exists(const std::string& p) { return !p.empty() && access(ResolvePath(p).c_str(), F_OK) == 0; }

// False for a missing file. When it returns true, errno still holds the cause from the W_OK test,
// and DoFileSave relies on that.
bool ReadOnly(const std::string& p) { return Exists(p) && access(ResolvePath(p).c_str(), W_OK) != 0; }

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string editor_save_dialog(const char* extension, const char* filter, const char* pattern) {
    // The pair needs embedded null characters between its parts, so they are appended as single
    // chars; in a string literal they would end the text early.
    const std::string f = std::string(filter ? filter : "") + '\0' + (pattern ? pattern : "") + '\0';
    std::string initial = ed_vars.basename ? ed_vars.basename : "";
    // A name the suite would refuse to open is refused here, with the reason, and asked again.
    for (;;) {
        FileDialog dlg(FALSE, extension, initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                       frame_context() ? frame_context()->window : nullptr);
        dlg.m_filter = f;
        if (dlg.DoModal() != IDOK) return std::string();
        const std::string chosen = dlg.GetPathName();
        // The title: the name without the folder and without the extension the dialog adds.
        std::string title = PathFileName(chosen);
        const std::size_t n = std::strlen(extension);
        // Case does not matter here. With the extension ".sch", "Amp.SCH" has 7 characters and is
        // cut to 3, "Amp"; a title that is nothing but the extension is left whole.
        if (title.size() > n && strcasecmp(title.c_str() + title.size() - n, extension) == 0)
            title.resize(title.size() - n);
        if (CheckFileName(title.c_str())) return chosen;
        initial = chosen;
    }
}

std::string editor_open_dialog(const char* filter, const char* pattern) {
    const std::string f = std::string(filter ? filter : "") + '\0' + (pattern ? pattern : "") + '\0';
    FileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr,
                   frame_context() ? frame_context()->window : nullptr);
    dlg.m_filter = f;
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : std::string();
}

bool copy_companion_symbol(const std::string& from, const std::string& to) {
    std::ifstream in(ResolvePath(from), std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const std::string old_base = BaseName(from), new_base = BaseName(to);
    // Names that differ only in case count as the same, and the text is then copied with its label
    // untouched.
    if (Lower(old_base) != Lower(new_base)) {
        // The symbol's name is the text of its name label ("l size code x y name"); only that
        // word changes, wherever else the name appears.
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            std::string line = text.substr(at, stop - at);
            // Only the working copy loses the carriage return. The replacement below is measured
            // on that shorter line, so the one in the text stays in place.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The name is the last word of the line. In "l 10 0 5 5 amp" the last blank is at 10,
            // so three characters from 11 on are replaced; the search stops after the first label
            // that matches.
            const std::size_t word = line.find_last_of(' ');
            if (line.compare(0, 2, "l ") == 0 && word != std::string::npos &&
                Lower(line.substr(word + 1)) == Lower(old_base)) {
                text.replace(at + word + 1, line.size() - word - 1, new_base);
                break;
            }
            at = stop + 1;
        }
    }
    return plat::SaveFileContents(ResolvePath(to), text);
}

std::string CSymbolDoc::CompanionOf(const std::string& path) const { return WithSym(path); }

CSymbolDoc::CSymbolDoc() = default;
CSymbolDoc::~CSymbolDoc() = default;

const MessageMap* CSymbolDoc::GetMessageMap() const {
    static const MessageMap map{Document::GetMessageMap(),
                                {
                                    MapCommand(ID_SHELL_SAVE, &CSymbolDoc::OnSaveCommand),
                                    MapCommand(ID_SHELL_SAVE_AS, &CSymbolDoc::OnSaveAsCommand),
                                    MapCommand(ID_SHELL_PRINT_SETUP, &CSymbolDoc::OnPageSetup),
                                }};
    return &map;
}

CSymbolView* CSymbolDoc::FirstEditorView() const { return dynamic_cast<CSymbolView*>(GetFirstView()); }

// Under a project window the title goes out as a PN_TITLE notice and the document's own title
// stays as it was. Without a view nothing is sent.
void CSymbolDoc::SetTitle(const char* title) {
    if (project_window()) {
        if (CSymbolView* v = FirstEditorView()) v->NotifyProject(PN_TITLE, 0, title);
        return;
    }
    Document::SetTitle(title);
}

// Asks the first editor view alone, while SetModifiedFlag writes to all of them. A document
// without an editor view counts as unmodified.
BOOL CSymbolDoc::IsModified() {
    CSymbolView* v = FirstEditorView();
    return v ? v->IsDesignModified() : 0;
}

void CSymbolDoc::SetModifiedFlag(BOOL modified) {
    for (View* v : GetViews())
        if (auto* s = dynamic_cast<CSymbolView*>(v)) s->SetDesignModified(modified);
}

void CSymbolDoc::ImportProjectSearchPaths() {
    WinApp* app = GetApp();
    if (!app) return;
    const std::string project = app->GetProfileString("BREVINOR", "ProjectSearchPath", "");
    if (project.empty()) return;
    // A null value deletes the key, so the project's paths are taken over once and not added again
    // by the next document that opens.
    app->WriteProfileString("BREVINOR", "ProjectSearchPath", nullptr);
    for (int n = 0; n <= 254; ++n) {
        char key[32], value[262] = "";
        std::snprintf(key, sizeof key, "SearchPath%d", n);
        GetPrivateProfileString("Search Paths", key, "", value, 261, project.c_str());
        // The numbering must have no gaps: with SearchPath0 and SearchPath2 set, only the first is
        // added.
        if (!value[0]) break;
        char* quoted = command_quote(value);
        if (!quoted) continue;
        run_commands((std::string(":path +") + quoted).c_str());
        // The quoted text belongs to the caller and must go back through nu_free.
        nu_free(quoted);
    }
}

void CSymbolDoc::RefreshFrameMenu(CSymbolView* view) {
    auto* t = dynamic_cast<CMixMDITemplate*>(GetDocTemplate());
    // The frame takes over the template's menu handle, so it is reloaded only after BuildMenu has
    // reported success.
    if (!t || !view || !t->BuildMenu()) return;
    if (auto* f = dynamic_cast<CSymbolFrame*>(view->GetParentFrame())) f->ReloadMenu();
}

BOOL CSymbolDoc::OnNewDocument() {
    if (!Document::OnNewDocument()) return FALSE;
    // Walks a copy of the view list, so that a view added or removed meanwhile does not upset the
    // loop.
    for (View* v : std::vector<View*>(GetViews()))
        if (auto* s = dynamic_cast<CSymbolView*>(v)) {
            s->EditFile(nullptr);
            RefreshFrameMenu(s);
        }
    const std::string ext = GetDocTemplate() ? GetDocTemplate()->GetDocString(DocTemplate::filterExt) : "";
    // Calls the base class directly, because the override would send the title to the project
    // instead of storing it here.
    if (!ext.empty() && ext[0] == '.') Document::SetTitle((GetTitle() + ext).c_str());
    return TRUE;
}

BOOL CSymbolDoc::OnOpenDocument(const char* path) {
    // Has to come before EditFile, so that the project's search paths are already in force when
    // the design is read.
    ImportProjectSearchPaths();
    if (!Document::OnOpenDocument(path)) return FALSE;
    SetPathName(path);
    const std::string sym = CompanionOf(path ? path : "");
    // Remembered only when the file exists; an empty m_companion makes OnSaveDocument skip the
    // copy.
    if (Exists(sym)) m_companion = sym;
    CSymbolView* v = FirstEditorView();
    if (!v) return TRUE;
    v->EditFile(path);
    if (!v->IsContextReady()) return FALSE;
    RefreshFrameMenu(v);
    return TRUE;
}

BOOL CSymbolDoc::OnSaveDocument(const char* path) {
    // A nested call reports success without writing anything; the outer save does the work.
    if (m_saving) return TRUE;
    // A work copy for the project's tools ("<project>.~PT") is a copy: the design stays the
    // user's file, so that the next save does not go to a copy the project deletes.
    const std::string own = GetPathName(), ownCompanion = m_companion;
    const std::string target = path ? path : "";
    const bool workCopy = !own.empty() && target != own && target.find(".~PT") != std::string::npos;
    m_saving = 1;
    int result = 1;
    for (View* view : std::vector<View*>(GetViews())) {
        // SaveDesign gives 1 for a completed save. The first other result ends the loop and
        // becomes the return value.
        if (result != 1) break;
        auto* v = dynamic_cast<CSymbolView*>(view);
        if (!v) continue;
        // The view is made active in its frame before it saves, unless it already is the active
        // view of the main window's active frame.
        if (auto* main = dynamic_cast<FrameWnd*>(GetMainWnd()); main && main->GetActiveFrame()->GetActiveView() != v)
            if (FrameWnd* f = v->GetParentFrame()) f->SetActiveView(v);
        v->SetEditFile(path);
        result = v->SaveDesign(path, 1);
    }
    m_saving = 0;
    // Compares against the path the document has now, which may differ from the one it had on
    // entry. After "amp.sch" became "amp2.sch", the remembered "amp.sym" is copied to "amp2.sym"
    // with its label renamed.
    const std::string now = CompanionOf(GetPathName());
    if (!m_companion.empty() && !now.empty() && m_companion != now) {
        copy_companion_symbol(m_companion, now);
        m_companion = now;
    }
    // The file's name is held in three places, the document's path, m_companion and the edit file
    // of the views, and they must be put back together.
    if (workCopy) {
        Document::SetPathName(own.c_str(), FALSE);
        m_companion = ownCompanion;
        for (View* view : GetViews())
            if (auto* v = dynamic_cast<CSymbolView*>(view)) v->SetEditFile(own.c_str());
    }
    return result;
}

BOOL CSymbolDoc::DoSave(const char* path, BOOL) {
    WinApp* app = GetApp();
    if (app) app->BeginWaitCursor();
    const BOOL r = OnSaveDocument(path) != 0;
    if (app) app->EndWaitCursor();
    return r;
}

BOOL CSymbolDoc::DoFileSave() {
    const std::string& p = GetPathName();
    if (ReadOnly(p) && p.find("~PT") == std::string::npos && p.find("~pt") == std::string::npos) {
        // Why the file cannot be written, before another name is asked for.
        const int why = errno;
        const std::string text =
            "Can't write file '" + p + "' : " + std::strerror(why) + "\n\nSave it under another name.";
        HWND owner = GetFirstView() ? GetFirstView()->m_hWnd : nullptr;
        MessageBox(owner, text.c_str(), "Brevinor", MB_OK | MB_ICONEXCLAMATION);
    }
    // A null path means that there is no usable file name yet: the document is unnamed, its file
    // is gone or it cannot be written.
    if (p.empty() || !Exists(p) || ReadOnly(p)) return DoSave(nullptr);
    return DoSave(p.c_str());
}

BOOL CSymbolDoc::SaveModified() {
    if (m_saving) return TRUE;
    // While this is set, an OnSaveDocument reached from SaveDesign returns at once.
    m_saving = 1;
    BOOL answer = TRUE;
    if (View* first = GetFirstView()) {
        if (auto* v = dynamic_cast<CSymbolView*>(first)) {
            if (FrameWnd* f = v->GetParentFrame()) f->SetActiveView(v);
            // TRUE lets the caller go on: either there was nothing to save or SaveDesign gave a
            // non-zero result.
            answer = !v->IsDesignModified() || v->SaveDesign(nullptr, 0) ? TRUE : FALSE;
        }
    }
    m_saving = 0;
    return answer;
}

// Translates the view's answer into dialog codes; 0 stands for no view or an answer outside the
// three.
int CSymbolDoc::AskToSave(BOOL) {
    CSymbolView* v = FirstEditorView();
    switch (v ? v->SaveQuestion() : 0) {
    case IO_YES: return IDYES;
    case IO_NO: return IDNO;
    case IO_CANCEL: return IDCANCEL;
    default: return 0;
    }
}

BOOL CSymbolDoc::SaveBeforeClose() {
    CSymbolView* v = FirstEditorView();
    // Acts only on a yes given earlier. Any other answer lets the close go on without a save, as
    // does an unmodified design.
    if (m_saveAnswer != IDYES || !v || !v->IsDesignModified()) return TRUE;
    return v->SaveDesign(nullptr, 2) == 1;
}

void CSymbolDoc::PreCloseFrame(FrameWnd* frame) {
    for (View* v : std::vector<View*>(GetViews()))
        if (auto* s = dynamic_cast<CSymbolView*>(v)) s->SaveDesign(nullptr, 0);
    Document::PreCloseFrame(frame);
}

void CSymbolDoc::OnCloseDocument() {
    const BOOL autoDelete = m_bAutoDelete;
    // Keeps the document alive while its views go, since the loop still uses it after the last
    // frame is destroyed. Each way out has to restore the flag.
    m_bAutoDelete = FALSE;
    while (!GetViews().empty()) {
        View* first = GetViews().front();
        auto* v = dynamic_cast<CSymbolView*>(first);
        if (!v) {
            RemoveView(first);
            continue;
        }
        auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd());
        if (main && main->GetActiveView() == v) main->SetActiveView(nullptr, FALSE);
        if (main) main->MDINext();
        // A refused save ends the close here: this view and those behind it stay open, while views
        // handled before it are already gone.
        if (!v->SaveDesign(GetPathName().c_str(), 0)) {
            m_bAutoDelete = autoDelete;
            return;
        }
        FrameWnd* f = v->GetParentFrame();
        if (f) f->DestroyWindow();
        // Destroying the frame normally takes the view off the list. If it is still in front it is
        // removed here, or the loop would never end. After the destroy, v is only compared until
        // it is found in the list.
        if (!GetViews().empty() && GetViews().front() == v) RemoveView(v);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // Has to be the last step, as no member may be touched after it.
    if (m_bAutoDelete) delete this;
}

void CSymbolDoc::ReadMargins() {
    WinApp* app = GetApp();
    const std::string v = app ? app->GetProfileString("Settings", "Margins", "1,1,1,1,1") : "1,1,1,1,1";
    int units = 1;
    // Missing numbers fall back to 1, not to the previous margins: "0,0.5" gives units 0, top 0.5
    // and 1 for the rest. A text that does not start with a number changes nothing.
    double t = 1, b = 1, l = 1, r = 1;
    if (std::sscanf(v.c_str(), "%d,%lf,%lf,%lf,%lf", &units, &t, &b, &l, &r) >= 1) {
        m_inches = units;
        m_marginTop = t;
        m_marginBottom = b;
        m_marginLeft = l;
        m_marginRight = r;
    }
}

void CSymbolDoc::OnPageSetup() {
    CCustomPrintDlg dlg(TRUE, PD_NOSELECTION | PD_USEDEVMODECOPIES);
    // Margins are read afresh because the profile is common to all documents and another one may
    // have changed them.
    ReadMargins();
    dlg.m_printBorder = CSymbolView::s_printHeader;
    dlg.m_windowedPortion = CSymbolView::s_printArea;
    dlg.m_fitWide = m_pagesAcross;
    dlg.m_fitTall = m_pagesDown;
    dlg.m_units = m_inches;
    // The order top, bottom, left, right is the same in the profile text and when the dialog's
    // values are read back below.
    const double margins[4] = {m_marginTop, m_marginBottom, m_marginLeft, m_marginRight};
    std::copy(margins, margins + 4, dlg.m_margins);
    WinApp* app = GetApp();
    if ((app ? app->DoPrintDialog(&dlg) : dlg.DoModal()) != IDOK) return;
    // These two are static in the view class and so apply to every document, whereas the page
    // counts belong to this one. A cancelled dialog changes none of them.
    CSymbolView::s_printHeader = dlg.m_printBorder;
    CSymbolView::s_printArea = dlg.m_windowedPortion;
    m_pagesAcross = dlg.m_fitWide;
    m_pagesDown = dlg.m_fitTall;
    m_inches = dlg.m_units;
    m_marginTop = dlg.m_margins[0];
    m_marginBottom = dlg.m_margins[1];
    m_marginLeft = dlg.m_margins[2];
    m_marginRight = dlg.m_margins[3];
    WriteMargins();
}

void CSymbolDoc::WriteMargins() {
    char v[128];
    // Writes the order that ReadMargins expects, for example "1,1.0000,0.5000,1.0000,1.0000" for a
    // bottom margin of 0.5.
    std::snprintf(v, sizeof v, "%d,%.4f,%.4f,%.4f,%.4f", m_inches, m_marginTop, m_marginBottom, m_marginLeft,
                  m_marginRight);
    if (WinApp* app = GetApp()) app->WriteProfileString("Settings", "Margins", v);
}
