// The notices of the editors, the tool panes and the front ends on the analysis road: most
// show a status text and are handed on to another editor's view.
#include <cctype>
#include <fstream>

#include "panekit.h"
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"

using namespace plat;

namespace prj {

namespace {

// Three sender ids count as a front end for the two menu notices; the analysis, tuning and
// smithtool handlers below are stricter and take SENDER_FRONT_END alone.
bool FromFrontEnd(std::intptr_t s) {
    return s == SENDER_SIMULATOR_140 || s == SENDER_FRONT_END || s == SENDER_OPEN_QUERY;
}
bool FromEditor(std::intptr_t s) { return s == SENDER_SCHEMATIC || s == SENDER_SYMBOL; }
// Only the argument 1 reads as "started"; 0 and every other value read as "ended".
const char* StartedOrEnded(std::intptr_t a) { return a == 1 ? "started" : "ended"; }

// Whether a schematic names a symbol or sub-schematic: on its "w" and "use" lines, as
// " name." or as the whole word after "use " (a name that only begins another is not used).
int FileUsesName(const std::string& schematic, const std::string& name) {
    // The file on disk is searched, so edits that are not yet saved in an open editor do not
    // count. A file that cannot be opened counts as not using the name.
    std::ifstream in(schematic);
    if (!in) return 0;
    const std::string n = Lower(name);
    std::string line;
    while (std::getline(in, line)) {
        // Matching looks at the first 599 characters of a line; a name beyond them is not found.
        if (line.size() > 599) line.resize(599);
        const std::string l = Lower(line);
        const std::string first = l.substr(0, l.find(' '));
        if (first != "w" && first != "use") continue;
        // The blank in front and the dot behind mark a whole name: for "amp", the text " amp.in"
        // matches while " preamp.in" does not.
        if (l.find(" " + n + ".") != std::string::npos) return 1;
        const std::string use = "use " + n;
        // A hit that is only the start of a longer word does not end the search. For "amp" in "use
        // amp2", the hit at 0 ends at index 7, where "2" follows, so the search goes on from index
        // 1. The cast to unsigned char is needed because isspace is undefined for negative values.
        for (size_t at = l.find(use); at != std::string::npos; at = l.find(use, at + 1)) {
            const size_t after = at + use.size();
            if (after == l.size() || std::isspace(static_cast<unsigned char>(l[after]))) return 1;
        }
    }
    return 0;
}

}  // namespace

int CProjectDoc::OnMenuUpdateNotice(PluginNotify* n) {
    // An editor's menus are merged and a front end's are loaded; a record from another sender is
    // left alone and answered with 0.
    if (FromEditor(n->sender)) {
        MergeMenus(n);
        return 1;
    }
    if (!FromFrontEnd(n->sender)) return 0;
    LoadPluginMenus(n);
    return 1;
}

int CProjectDoc::OnMenuHandleNotice(PluginNotify* n) {
    if (FromFrontEnd(n->sender)) {
        // The pointer itself is stored, not the text behind it: the text field merely carries the
        // handle from the front end to the editors.
        m_frontEndHandle = const_cast<char*>(n->text);
        return 1;
    }
    if (!FromEditor(n->sender)) return 0;
    // The answer goes back in the text field of the sender's own record. It is null as long as no
    // netlist document is open, even if a handle was stored before.
    n->text = NetlistDocument() ? static_cast<const char*>(m_frontEndHandle) : nullptr;
    return 1;
}

// Keeps the code of a notice that came while no editor was open, for DeliverPending to send later.
// While running, the first code stored wins and later ones are dropped. When not running, only a
// stored PN_TUNING is cleared; another code stays.
void CProjectDoc::RememberPending(int running, int code) {
    if (running) {
        if (!m_pendingCode) m_pendingCode = code;
        if (m_bModified) UpdateProjectFile(0);
    } else if (m_pendingCode == PN_TUNING) {
        m_pendingCode = 0;
    }
}

void CProjectDoc::DeliverPending(Document* document) {
    // The argument is 1, "started", because RememberPending stores a code only while something
    // runs. The text field carries the view pointer here, not a string.
    if (!m_pendingCode || !document || !document->GetFirstView()) return;
    NotifyView(document, m_pendingCode, 1, document->GetFirstView(), document);
}

int CProjectDoc::OnAnalyzingNotice(PluginNotify* n) {
    if (n->sender != SENDER_FRONT_END) return 0;
    ShowStatus(std::string("Analyzing ") + StartedOrEnded(n->argument) + " ...");
    // Whatever is not a start ends the logging to the error log.
    if (n->argument != 1) m_logToErrorLog = false;
    UpdateProjectFile(1);
    // Without an editor but with a top-level schematic, the notice may be kept for later. What
    // decides is m_tuning, not this notice's argument: an analysis outside tuning stores nothing.
    // Without a top level, Forward gets a null document and returns 0.
    if (!LastEditorDocument() && !m_topLevel.empty()) {
        RememberPending(m_tuning ? 1 : 0, int(n->code));
        return 0;
    }
    return int(Forward(LastEditorDocument(), n));
}

int CProjectDoc::OnTuningNotice(PluginNotify* n) {
    if (n->sender != SENDER_FRONT_END) return 0;
    // Set before anything is sent on, because SelectElement and UpdateElement read this flag to
    // decide whether a view must be unlocked around their commands.
    m_tuning = n->argument != 0;
    ShowStatus(std::string(n->code == PN_TUNING ? "Tuning " : "Optimizing ") + StartedOrEnded(n->argument) + " ...");
    Document* last = LastEditorDocument();
    if (!last) {
        if (!m_topLevel.empty()) RememberPending(m_tuning ? 1 : 0, int(n->code));
        return 0;
    }
    Forward(last, n);
    // The end of tuning takes three messages in a fixed order: the notice itself, a PN_LOCK with
    // argument 0, then the redraw command. The caller's record is reused for the last two, so
    // after the return it no longer holds the original notice.
    if (n->argument == 0) {
        *n = PluginNotify{n->window, SENDER_PROJECT, PN_LOCK, nullptr, 0, nullptr, 0, 0};
        Forward(last, n);
        n->code = PN_COMMAND;
        n->text = ":redraw";
        Forward(last, n);
    }
    return 1;
}

int CProjectDoc::OnSmithToolNotice(PluginNotify* n) {
    if (n->sender != SENDER_FRONT_END) return 0;
    ShowStatus(std::string("SmithTooling ") + (n->text ? n->text : "") + " ...");
    Document* last = LastEditorDocument();
    if (!last) return 0;
    // The command goes to a document newly opened from the last editor's template, so the drawing
    // in the last editor is not touched.
    DocTemplate* t = last->GetDocTemplate();
    Document* fresh = t ? t->OpenDocumentFile(nullptr, TRUE) : nullptr;
    if (View* v = fresh ? fresh->GetFirstView() : nullptr)
        SendMessage(v->m_hWnd, WM_SHELL_TEXT_COMMAND, 0,
                    LPARAM((std::string(":smithtool ") + (n->text ? n->text : "")).c_str()));
    return 1;
}

int CProjectDoc::OnUpdatePortsNotice(PluginNotify* n) {
    if (n->sender != SENDER_SYMBOL) return 0;
    ShowStatus("Updating ports ...");
    auto* reporting = static_cast<Document*>(n->document);
    if (!reporting && !n->text) return 0;
    if (!LastEditorDocument() && !m_topLevel.empty() && !OpenTopLevel()) return 0;
    // The pointer arrived in a record and may belong to a document closed since, so it is checked
    // before its first use.
    if (!reporting || !IsLiveDocument(reporting)) return 0;
    const std::string p = reporting->GetPathName();
    // The last four characters are taken as the extension: "amp.sch" gives "amp.sym". A path of
    // four characters or fewer gets ".sym" appended whole.
    const std::string symbol = (p.size() > 4 ? p.substr(0, p.size() - 4) : p) + ".sym";
    // The position is kept between calls, so the loop goes on to the next item with the same
    // symbol and opens the schematics of all of them.
    size_t pos = 0;
    while (ProjectItem* item = FindItemBySymbol(symbol, &pos)) OpenProjectFile(item->path, 1);
    return 1;
}

int CProjectDoc::OnSymbolSavedNotice(PluginNotify* n) {
    if (n->sender != SENDER_SYMBOL) return 0;
    auto* reporting = static_cast<Document*>(n->document);
    const std::string name = n->text ? n->text : "";
    for (Document* d : ProjectDocuments()) {
        if (!EndsWithNoCase(d->GetPathName(), ".sch") || !FileUsesName(d->GetPathName(), name)) continue;
        FrameWnd* f = d->GetFirstView() ? d->GetFirstView()->GetParentFrame() : nullptr;
        if (!f) continue;
        f->ActivateFrame(SW_SHOW);
        if (f->m_hWnd != MainWindow())
            if (HWND main = MainWindow()) {
                // SendMessage returns after the main window has handled the reload, so one
                // schematic is dealt with before the loop activates the next.
                SendMessage(main, WM_COMMAND, ID_EDITOR_RELOAD, 0);
                if (auto* mf = dynamic_cast<FrameWnd*>(GetMainWnd())) mf->ActivateFrame();
            }
    }
    // The reporting editor is activated last, so that it ends up in front of the schematics raised
    // above.
    if (reporting && IsLiveDocument(reporting) && reporting->GetFirstView())
        if (FrameWnd* f = reporting->GetFirstView()->GetParentFrame()) f->ActivateFrame(SW_SHOW);
    return 1;
}

int CProjectDoc::OnIsSymbolUsedNotice(PluginNotify* n) {
    // No sender is checked here, and the search stops at the first open schematic that uses the
    // name. A schematic of the project that is not open is not searched.
    const std::string name = n->text ? n->text : "";
    for (Document* d : ProjectDocuments())
        if (EndsWithNoCase(d->GetPathName(), ".sch") && FileUsesName(d->GetPathName(), name)) return 1;
    return 0;
}

int CProjectDoc::OnCustomizeToolBarNotice(PluginNotify* n) {
    if (n->sender != SENDER_TOOLPANES) return 0;
    ShowStatus(std::string("Customizing ToolBar ") + StartedOrEnded(n->argument) + " ...");
    IsCustomizingToolPane(int(n->argument));
    // Unlocking also activates the current child window, so this comes before the last editor is
    // raised below.
    LockToolPanes(n->argument == 1 ? 1 : 0);
    if (Document* last = LastEditorDocument()) {
        if (View* v = last->GetFirstView())
            if (FrameWnd* f = v->GetParentFrame()) f->ActivateFrame();
        NotifyView(last, PN_ACTIVATE, 0, last->GetFirstView());
        Forward(last, n);
    }
    Forward(NetlistDocument(), n);
    return 1;
}

int CProjectDoc::OnLockNotice(PluginNotify* n) {
    // While the guard is set, the notice is dropped without even a status text.
    if (m_netlistGuard) return 0;
    ShowStatus(std::string("Locking ") + (n->argument == 1 ? "On" : "Off") + " ...");
    // The lock is passed across: from the schematic to the netlist document, from the front end to
    // the last editor and the tool panes. Other senders change just the status text.
    if (n->sender == SENDER_SCHEMATIC) {
        Forward(NetlistDocument(), n);
    } else if (n->sender == SENDER_FRONT_END) {
        Forward(LastEditorDocument(), n);
        LockToolPanes(n->argument == 1 ? 1 : 0);
    }
    return 1;
}

int CProjectDoc::OnGetElementNotice(PluginNotify* n) {
    ShowStatus("Getting element ...");
    if (!LastEditorDocument() && !m_topLevel.empty()) return 0;
    // The documents get the same record one after another, so what one view writes into it is seen
    // by the next.
    for (Document* d : ProjectDocuments()) Forward(d, n);
    return 1;
}

int CProjectDoc::OnSelectElementNotice(PluginNotify* n) {
    ShowStatus(std::string("Select element ") + (n->text ? n->text : "") + " ...");
    // The result says only whether a live view received the record; the view's own answer stays in
    // the record.
    return int(Forward(NetlistDocument(), n));
}

}  // namespace prj
