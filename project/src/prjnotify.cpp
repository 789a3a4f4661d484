// The project's side of the notification records: records sent to an editor's view, and the
// requests that drive the schematic editor (select an element, update a property).
#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"

using namespace plat;

namespace prj {

namespace {

// "\\node\element|property": the node up to the next backslash, the element up to the bar, the
// property text after it; for a selection a blank also ends the node and the element.
struct ElementPath {
    // Parts that the text does not have stay empty, and the callers test for that.
    std::string node, element, property;
};

// For an update, "\\filter\R1|R=50" gives node "filter", element "R1" and property "R=50". Text
// without the two leading backslashes is refused; "\\filter" alone is accepted, with the node
// only.
bool ParseElementPath(const char* text, bool blankEndsNode, ElementPath* out) {
    const std::string t = text ? text : "";
    if (t.compare(0, 2, "\\\\") != 0) return false;
    const size_t nodeEnd = t.find_first_of(blankEndsNode ? "\\ " : "\\", 2);
    out->node = t.substr(2, nodeEnd == std::string::npos ? std::string::npos : nodeEnd - 2);
    // In a selection the node may end at a blank, as in "\\filter no convergence". What follows is
    // then a message and not an element, so parsing stops with the node "filter".
    if (nodeEnd == std::string::npos || t[nodeEnd] != '\\') return true;
    const std::string rest = t.substr(nodeEnd + 1);
    const size_t bar = rest.find('|');
    out->element = rest.substr(0, bar);
    if (bar != std::string::npos) out->property = rest.substr(bar + 1);
    // A selection's text may go on after the element with a message: the element is its name.
    if (blankEndsNode) out->element = out->element.substr(0, out->element.find_first_of(" \t"));
    return true;
}

// The first "=" of a property text becomes ":"; for the harmonic-balance sources only the
// value is kept, under the name Amp.
std::string PropertyCommand(const std::string& element, const std::string& property) {
    // "R=50" becomes "R:50", and a text without "=" is passed on unchanged. For an element whose
    // name holds "yqsoun3", "P=2" becomes "Amp :2". Later "=" signs stay as they are.
    const size_t eq = property.find('=');
    if (eq == std::string::npos) return property;
    const std::string e = Lower(element);
    for (int i = 1; i <= 7; ++i)
        if (e.find("yqsoun" + std::to_string(i)) != std::string::npos) return "Amp :" + property.substr(eq + 1);
    return property.substr(0, eq) + ":" + property.substr(eq + 1);
}

}  // namespace

// Builds a new record and returns what the view wrote into its result field. Forward, in contrast,
// passes on the caller's record and returns just whether it was delivered. The record and its text
// may be local because SendMessage returns only after the view has handled them.
LRESULT CProjectDoc::NotifyView(Document* document, int code, std::intptr_t argument, const void* text,
                                void* documentField) {
    // The document is checked against the live ones before it is dereferenced, so a pointer to a
    // closed document gives 0 and sends nothing.
    View* v = document && IsLiveDocument(document) ? document->GetFirstView() : nullptr;
    if (!v) return 0;
    PluginNotify n{m_pView ? m_pView->m_hWnd : nullptr,
                   SENDER_PROJECT,
                   code,
                   documentField,
                   argument,
                   static_cast<const char*>(text),
                   0,
                   0};
    SendMessage(v->m_hWnd, WM_NOTIFY, 0, LPARAM(&n));
    return n.result;
}

LRESULT CProjectDoc::Forward(Document* document, PluginNotify* notice) {
    View* v = document && IsLiveDocument(document) ? document->GetFirstView() : nullptr;
    if (!v) return 0;
    SendMessage(v->m_hWnd, WM_NOTIFY, 0, LPARAM(notice));
    return 1;
}

// A document belongs to the project if an item knows it by pointer or by path, if it is the
// netlist document, or if it is the symbol of an item.
bool CProjectDoc::IsProjectItemDocument(Document* d) {
    if (!d) return false;
    if (FindItemByDocument(d) || FindItemByPath(d->GetPathName())) return true;
    if (d == NetlistDocument()) return true;
    size_t pos = 0;
    return FindItemBySymbol(d->GetPathName(), &pos) != nullptr;
}

// Tries three ways in turn: the top-level schematic, when not yet open, goes through OpenTopLevel;
// a document already open under the path is brought forward; otherwise the file is opened and
// registered with its item. The result is null if opening fails.
Document* CProjectDoc::ActivateOrOpen(const std::string& path, const std::string& label) {
    if (EqualNoCase(path, m_topLevel) && !TopLevelDocument()) {
        OpenTopLevel();
        if (Document* top = TopLevelDocument(); top && top->GetFirstView())
            if (FrameWnd* f = top->GetFirstView()->GetParentFrame()) f->ActivateFrame(SW_SHOW);
        // Asked again because OpenTopLevel may have failed; the caller then gets null.
        return TopLevelDocument();
    }
    for (Document* d : ProjectDocuments())
        if (EqualNoCase(d->GetPathName(), path)) {
            if (View* v = d->GetFirstView())
                if (FrameWnd* f = v->GetParentFrame()) f->ActivateFrame(SW_SHOW);
            return d;
        }
    Document* d = OpenProjectFile(path, 1);
    if (d) {
        // A label may carry a bracketed part: "filter [2]" is cut to "filter" before the item is
        // looked up. If the label finds nothing, the path decides which item the document is
        // registered with.
        ProjectItem* item = FindItemByLabel(label) ? FindItem(TrimBlanks(label.substr(0, label.find('[')))) : nullptr;
        RegisterDocument(item ? item : FindItemByPath(path), d);
    }
    return d;
}

void CProjectDoc::SelectElementByName(const char* text) {
    const std::string label = text ? text : "";
    if (const char* path = FindItemByLabel(label)) ActivateOrOpen(path, label);
}

int CProjectDoc::SelectElement(const char* text) {
    ElementPath p;
    // Refused text returns here, before a view is touched, so the current selections stay.
    if (!text || !SafeForCommands(text) || !ParseElementPath(text, true, &p)) return 0;
    // A message of the whole schematic names no element: its schematic is brought forward.
    const std::string element = p.element.empty() ? std::string() : EditorWord(p.element);
    // An element that was given but from which EditorWord leaves nothing is an error, unlike a
    // text that names no element.
    if (!p.element.empty() && element.empty()) return 0;
    // The selection is cleared in all project documents first, so no old one stays visible in
    // another schematic. This happens before the node is looked up, so an unknown node clears them
    // too.
    for (Document* d : ProjectDocuments()) NotifyView(d, PN_RUN_COMMAND, 0, ":unselect");
    ProjectItem* item = FindItem(p.node);
    if (!item) return 0;
    Document* d = ActivateOrOpen(item->path, p.node);
    if (!d || !d->GetFirstView()) return 0;
    NotifyView(d, PN_ACTIVATE, 0, d->GetFirstView());
    if (element.empty()) return 1;
    // During tuning the view is unlocked for the commands and locked again at the end. A new early
    // return between these two steps would leave it unlocked.
    if (m_tuning) NotifyView(d, PN_LOCK, 0, nullptr);
    // Repeated for this document because ActivateOrOpen may have opened it after the loop above
    // had run.
    NotifyView(d, PN_RUN_COMMAND, 0, ":unselect");
    NotifyView(d, PN_RUN_COMMAND, 0, (":findsymbol " + element).c_str());
    if (m_tuning) NotifyView(d, PN_LOCK, 1, nullptr);
    return 1;
}

int CProjectDoc::UpdateElement(const char* text) {
    ShowStatus(std::string("Updating schematic element (") + (text ? text : "") + ") ...");
    // The text comes from the front end or a partner of the link: it may not carry commands.
    ElementPath p;
    if (!text || !SafeForCommands(text) || !ParseElementPath(text, false, &p)) return 0;
    const std::string element = EditorWord(p.element);
    if (element.empty()) return 0;
    ProjectItem* item = FindItem(p.node);
    if (!item) return 0;
    Document* d = ActivateOrOpen(item->path, p.node);
    if (!d || !d->GetFirstView()) return 0;
    if (m_tuning) NotifyView(d, PN_LOCK, 0, nullptr);
    // The three commands depend on their order: ":property" names no element, so it works on what
    // ":findsymbol" has just selected, and ":unselect" keeps earlier selections out of the change.
    // Their results are not read, so 1 means that they were sent.
    NotifyView(d, PN_RUN_COMMAND, 0, ":unselect");
    NotifyView(d, PN_RUN_COMMAND, 0, (":findsymbol " + element).c_str());
    NotifyView(d, PN_RUN_COMMAND, 0, (":property T " + EditorRest(PropertyCommand(p.element, p.property))).c_str());
    if (m_tuning) NotifyView(d, PN_LOCK, 1, nullptr);
    // The change came by command, so the document is marked as modified and its view repainted
    // here.
    d->SetModifiedFlag(TRUE);
    d->GetFirstView()->Invalidate();
    return 1;
}

// Returns 1 even without a main window, as there are then no panes to lock.
int CProjectDoc::LockToolPanes(int lock) {
    HWND main = MainWindow();
    if (!main) return 1;
    if (lock) {
        SendMessage(main, WM_COMMAND, ID_LOCK_PANES, 0);
        return 1;
    }
    SendMessage(main, WM_COMMAND, ID_UNLOCK_PANES, 0);
    // After unlocking, the active child window is shown and told that it is active again; locking
    // does neither.
    if (auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd()))
        if (MDIChildWnd* c = mdi->MDIGetActive()) {
            c->ShowWindow(SW_SHOW);
            // The record goes to the child frame itself and not to a document's view, so
            // NotifyView cannot be used.
            PluginNotify n{m_pView ? m_pView->m_hWnd : nullptr, SENDER_PROJECT, PN_ACTIVATE, nullptr, 0, nullptr, 0, 0};
            SendMessage(c->m_hWnd, WM_NOTIFY, 0, LPARAM(&n));
        }
    return 1;
}

void CProjectDoc::AssociationAdvisory(Document* document) {
    // Silent for a document that belongs to the project and for a path without ".sch"; symbols
    // therefore never raise the advisory on their own.
    if (!document || !ContainsNoCase(document->GetPathName(), ".sch") || IsProjectItemDocument(document)) return;
    if (!m_topLevel.empty())
        AdvisoryBox("Schematic Not Part of Current Project",
                    "The schematic file you are opening is not part of the current project.  It will not be used "
                    "during analysis of the project, nor will be it analyzed along with the project.",
                    "SkipAssociationDlg");
    else
        AdvisoryBox("Schematic Not Associated with Simulator",
                    "You are opening a schematic file directly, rather than as part of a project.  You will not be "
                    "able to analyze the schematic because it is not associated with a simulator.  To enable "
                    "simulation, open the schematic as part of a project.",
                    "SkipAssociationDlg");
}

}  // namespace prj
