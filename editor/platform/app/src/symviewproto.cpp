// The view's prototype commands: the schematic's symbol from its ports, the user-model symbols
// and the menus that list them.
#include <cstring>

#include "dbsch.h"
#include "dbutil.h"
#include "edhooks.h"
#include "ipc.h"
#include "plat/paths.h"
#include "plugnotify.h"
#include "protosym.h"
#include "symdoc.h"
#include "symview.h"

using namespace plat;

namespace {

// Another program that edits the same files; working beside it could lose its changes.
bool ConflictingProgramRuns() {
    if (!FindWindow("NJWIN32", nullptr)) return false;
    ed_message_box(
        "The program NJWIN32 is currently running on your PC.\n"
        "  It could conflict with the operation you about to do.\n"
        "       Please, close NJWIN32 and try again",
        MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// Walks the design's object list and returns the ports in that list's order, which is also the
// order proto_assign_ports later gets them in.
std::vector<SchematicPort> CollectSchematicPorts() {
    std::vector<SchematicPort> ports;
    for (DesignObject* o = ed_design.objects; o; o = o->next) {
        // A connector without pins makes no port, so a schematic holding only such connectors
        // counts as having none.
        if (!is_hier_connector(o) || !o->pins) continue;
        SchematicPort p;
        if (o->labels) {
            p.name = o->labels->text ? o->labels->text : "";
            p.x = o->labels->x;
            p.y = o->labels->y;
        }
        // Pushed even when the connector has no label, so the count given to the dialog still
        // includes it.
        ports.push_back(p);
    }
    return ports;
}

}  // namespace

// Matches the whole text exactly. True means the command was taken, even if the user then cancels
// it; false leaves the text to the caller.
bool CSymbolView::PrototypeCommand(const std::string& text) {
    if (text == ":symbol") {
        CreateSymbolFromPorts();
        return true;
    }
    if (text == ":UDMSymbol" || text == ":MatLab") {
        CreateModelSymbol(text == ":UDMSymbol" ? PROTO_UDM : PROTO_MATLAB);
        return true;
    }
    return false;
}

void CSymbolView::CreateModelSymbol(int kind) {
    if (ConflictingProgramRuns()) return;
    PrototypeChoice c;
    c.kind = kind;
    // c takes the kind and sim_row into the dialog and brings edit_prototype and destination back.
    c.sim_row = ipc_sim_choice();
    if (!proto_dialog(GetParentFrame(), c)) return;
    if (c.edit_prototype)
        if (WinApp* app = GetApp()) app->OpenDocumentFile(c.destination.c_str());
}

void CSymbolView::CreateSymbolFromPorts() {
    CSymbolDoc* doc = GetDocument();
    if (!doc) return;
    const std::vector<SchematicPort> ports = CollectSchematicPorts();
    if (ConflictingProgramRuns()) return;
    // The symbol's path is derived from the schematic's, so an unsaved schematic has to get one
    // first. The path is asked for again after saving, and an empty answer ends the command.
    if (doc->GetPathName().empty()) {
        const std::string q = "The schematic " + doc->GetTitle() + " has not been saved." +
                              "\nPlease, save it before creating the symbol.";
        if (ed_message_box(q.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != ED_ID_OK) return;
        doc->DoFileSave();
        if (doc->GetPathName().empty()) return;
    }
    const std::string path = doc->GetPathName();
    if (ports.empty()) {
        const std::string t = "The schematic " + path + " has no ports.";
        ed_message_box(t.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    PrototypeChoice c;
    c.ports = int(ports.size());
    if (!proto_dialog(GetParentFrame(), c)) return;
    // The last four characters give way to the new extension, so "top.sch" becomes "top.sym"; a
    // path of four characters or fewer keeps them all and gets ".sym" added.
    const std::string symbol = path.size() > 4 ? path.substr(0, path.size() - 4) + ".sym" : path + ".sym";
    if (FileExists(symbol)) {
        const std::string q = symbol + "  already exists.\nDo you want to replace it?\n";
        if (ed_message_box(q.c_str(), MB_YESNO | MB_ICONQUESTION) != ED_ID_YES) {
            // Keeping the old file still makes it the schematic's companion.
            doc->m_companion = symbol;
            return;
        }
    }
    // The symbol is made whole from the prototype and written once: a refusal leaves whatever
    // stood at the symbol's path as it was.
    const std::string refused = proto_assign_ports(symbol, c.prototype_lines, ports);
    if (!refused.empty()) {
        ed_message_box(refused.c_str(), MB_OK | MB_ICONEXCLAMATION);
    } else if (c.edit_prototype) {
        if (WinApp* app = GetApp()) {
            // A copy already open is read afresh.
            if (Document* d = app->OpenDocumentFile(symbol.c_str())) {
                d->OnCloseDocument();
                app->OpenDocumentFile(symbol.c_str());
            }
        }
    } else if (HWND p = project_window()) {
        // The project window is told only when the symbol is not opened for editing. n holds a
        // bare pointer to the text of stem, so stem must outlive the call.
        const std::string stem = proto_stem(symbol);
        PluginNotify n{m_hWnd, SENDER_SYMBOL, PN_SYMBOL_CREATED, doc, 0, stem.c_str(), 0, 0};
        plat::SendMessage(p, WM_NOTIFY, 0, LPARAM(&n));
    }
    doc->m_companion = symbol;
}

bool CSymbolView::BuildModelMenu(const char* folder, int kind) {
    const std::string menu = proto_install_dir() + "kvd/lib/" + (kind == PROTO_MATLAB ? "matlab" : "udm") + ".mnu";
    return proto_build_menu(proto_install_parent() + folder, menu);
}

void CSymbolView::BuildModelMenus() {
    if (proto_install_dir().empty()) return;
    // Row 0 builds the user-model menu alone. The results are dropped, so a failed first menu does
    // not keep the second from being built.
    const int row = ipc_sim_choice();
    BuildModelMenu(proto_model_folder(PROTO_UDM, row).c_str(), PROTO_UDM);
    if (row) BuildModelMenu(proto_model_folder(PROTO_MATLAB, row).c_str(), PROTO_MATLAB);
}
