// The project tree and file list read from the tree file, the item records through which a
// schematic is found, and the window placements kept in the project file.
#include <cstdio>
#include <cstring>

#include "plat/plat.h"
#include "prjdoc.h"
#include "prjids.h"
#include "prjutil.h"
#include "prjview.h"
#include "textfile.h"

using namespace plat;

namespace prj {

namespace {

// One window placement as a "MRU List" value holds it: ten numbers with commas between them, in
// the order of the fields here. SavePlacement sets only showCmd and normal, so the flags and the
// min and max points are stored as 0.
struct Placement {
    unsigned flags = 0, showCmd = 5;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    RECT normal;
};

// True only when all ten numbers were read. sscanf fills the fields from the left and stops at the
// first that fails, so "0,3,0,0" gives false but has already set showCmd to 3; look at the result
// before using *p.
bool ParsePlacement(const std::string& text, Placement* p) {
    return std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &p->flags, &p->showCmd, &p->minX, &p->minY,
                       &p->maxX, &p->maxY, &p->normal.left, &p->normal.top, &p->normal.right, &p->normal.bottom) == 10;
}

// Goes by the first view alone. A null document or one without a view gives nullptr, which both
// placement methods take as nothing to do.
FrameWnd* FrameOf(Document* d) {
    View* v = d ? d->GetFirstView() : nullptr;
    return v ? v->GetParentFrame() : nullptr;
}

// The rectangle of a child frame in its parent's client coordinates.
RECT ParentRect(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    // Without a parent the corners stay in screen coordinates.
    if (HWND p = GetParent(w)) {
        ScreenToClient(p, &tl);
        ScreenToClient(p, &br);
    }
    return RECT{tl.x, tl.y, br.x, br.y};
}

// Places a frame so that its rectangle, measured as ParentRect measures it, is `want`: the
// measure of a child frame may stand off its moved corner by the frame's own border.
void PlaceAt(HWND w, const RECT& want) {
    // The frame is moved, measured and moved again by the difference. With want.left 10 and a
    // measured 12, dx is 2 and the second move goes to 8; the size is the same in both moves.
    MoveWindow(w, want.left, want.top, want.width(), want.height(), TRUE);
    const RECT got = ParentRect(w);
    const int dx = got.left - want.left, dy = got.top - want.top;
    if (dx || dy) MoveWindow(w, want.left - dx, want.top - dy, want.width(), want.height(), TRUE);
}

}  // namespace

// An empty name means this project. The extension must stay four characters long, because
// RefreshProjectTree cuts four off to name its backup.
std::string CProjectDoc::TreeFilePath(const std::string& projectName) {
    return OutputPath((projectName.empty() ? m_name : projectName) + ".st%");
}

// Makes sure that there is a tree file and a top-level schematic to go with it. A tree file that
// has content is kept, so a caller who wants the fallback text must delete the old file first.
// When the schematic cannot be written the result is 0, but a tree file written just before it
// stays.
int CProjectDoc::WriteFallbackTree(const std::string&, std::string* treeFile, int markValid) {
    if (treeFile->empty()) *treeFile = TreeFilePath();
    if (!HasContent(*treeFile) && !SaveTextFile(*treeFile, FallbackTreeText(m_topLevel))) return 0;
    if (!m_topLevel.empty() && !PathExists(m_topLevel))
        if (!SaveTextFile(m_topLevel, MinimalSchematicText(m_name, m_location, m_simulator))) return 0;
    if (markValid) m_valid = true;
    return 1;
}

// Rebuilds the tree file and fills the view again only if the file came out different. The result
// is the builder's own, 1 when there is no schematic to build from, and 0 when the changed file
// cannot be read. A failed build gives 0 even though a fallback tree is then shown.
int CProjectDoc::RefreshProjectTree(const std::string&) {
    std::string tree = TreeFilePath();
    const std::string backup = tree.substr(0, tree.size() - 4) + ".scf";
    // The old tree must be copied before the builder writes over it, as the comparison below
    // decides whether the view is refilled.
    CopyFileOver(tree, backup);
    int built = 0;
    std::string top = m_topLevel;
    if (!PathExists(top)) {
        // A top-level schematic missing at its recorded path is looked for by file name under
        // m_relativePath. When found there, m_topLevel itself changes, not just the path used for
        // this run.
        const std::string below = m_relativePath.empty() ? std::string() : m_relativePath + FileNameOf(top);
        if (!below.empty() && PathExists(below)) top = m_topLevel = below;
    }
    if (PathExists(top)) {
        built = RunTreeBuilder(m_name, tree);
        if (!built) {
            DeletePath(tree);
            WriteFallbackTree(m_name, &tree, 0);
        }
    } else {
        DeletePath(tree);
        WriteFallbackTree(m_name, &tree, 1);
        built = 1;
    }
    int result = built;
    // An equal tree leaves the view and the item records alone, so expanded nodes and document
    // pointers survive.
    if (!FilesEqual(tree, backup)) {
        std::vector<std::string> lines;
        if (!ReadTextLines(tree, &lines, kLineLimit)) {
            result = 0;
        } else {
            // The order matters: the first call empties m_items and makes new records, the second
            // hangs the symbols on them, and the third sets again the document pointers that went
            // with the old records.
            FillProjectTree(m_name);
            FillFileList(m_name);
            MatchDocumentsToItems();
            if (HWND main = MainWindow()) InvalidateRect(main, nullptr, TRUE);
        }
    }
    DeletePath(backup);
    return result;
}

// Turns the flat list of levels into a tree with a stack of open parents. For levels 1, 2, 2, 1
// the second and third nodes go under the first, and the fourth pops back to the root. The root
// entry has level 0 and is never popped.
void CProjectDoc::InsertTreeNodes(const TreeFile& tree) {
    std::vector<std::pair<int, HTREEITEM>> parents{{0, m_treeRoot}};
    for (const TreeNode& n : tree.nodes) {
        while (parents.size() > 1 && parents.back().first >= n.level) parents.pop_back();
        // Lookups depend on this form: FindItemByLabel cuts the label at "[" and the view's
        // OnItemOpen at the first blank.
        const std::string label = n.name + "  [" + n.nameInParent + "]";
        HTREEITEM item = m_pView->InsertItem(label.c_str(), parents.back().second, TVI_SORT, 1);
        // A name used twice gets two tree nodes but one record, which keeps the path and tree item
        // of its first use.
        AddItem(n.name, n.path, item);
        parents.push_back({n.level, item});
    }
}

// The name given here only labels the root; the tree file read is the project's own.
int CProjectDoc::FillProjectTree(const std::string& projectName) {
    if (!m_pView) return 0;
    // The tree items go before m_listedPaths, since items of the file list hold addresses of its
    // strings. Clearing m_items destroys the records, so a ProjectItem pointer taken earlier is
    // dead after this call.
    m_pView->DeleteAllItems();
    m_items.clear();
    m_listedPaths.clear();
    m_fileListRoot = m_pdfRoot = nullptr;
    const std::string sim = m_simInfo ? m_simInfo->GetSimulatorName() : std::string();
    const std::string label =
        projectName + " - [" + (sim.empty() || sim == "Not Installed" ? std::string("Project Tree") : sim) + "]";
    std::vector<std::string> lines;
    // Without its tree file the project shows an empty tree.
    if (!ReadTextLines(TreeFilePath(), &lines, kLineLimit)) lines.clear();
    const TreeFile tree = ParseTreeFile(lines);
    m_treeRoot = m_pView->InsertRoot(label);
    // The bare root line stays in the view, but no item record is made for it.
    if (!tree.hasRoot) return 0;
    AddItem(tree.rootName, tree.rootPath, m_treeRoot);
    InsertTreeNodes(tree);
    m_pView->Expand(m_treeRoot, TVE_EXPAND);
    if (HTREEITEM first = m_pView->GetChildItem(m_treeRoot)) m_pView->Expand(first, TVE_EXPAND);
    return 1;
}

// Must follow FillProjectTree: it looks up the records made there and appends to their symbols, so
// a second run without that reset would double them.
int CProjectDoc::FillFileList(const std::string& projectName) {
    if (!m_pView) return 0;
    std::vector<std::string> lines;
    if (!ReadTextLines(TreeFilePath(), &lines, kLineLimit)) lines.clear();
    const TreeFile tree = ParseTreeFile(lines);
    // With the file list switched off there is no root and no entry is inserted, but the upgrades
    // and the symbol lists below are still worked through.
    if (m_showFileList) m_fileListRoot = m_pView->InsertRoot(projectName + " - Project FileList");
    for (const TreeFileEntry& e : tree.files) {
        HTREEITEM entry = m_fileListRoot ? m_pView->InsertFileItem(m_fileListRoot, e.schematic) : nullptr;
        if (e.upgrade) {
            if (IsReadOnlyFile(e.schematic))
                Alert("The file needs to be updated to the current version.\n" + e.schematic + " is read only!", "",
                      MB_ICONEXCLAMATION);
            else
                UpgradeFile(e.schematic);
        }
        ProjectItem* item = FindItem(BaseNameOf(e.schematic));
        for (const std::string& sym : e.symbols) {
            if (item) item->symbols.push_back(sym);
            if (!entry) continue;
            // The tree item keeps the address of this string and OnItemOpen reads it back, so
            // m_listedPaths must not move its elements as it grows.
            m_listedPaths.push_back(sym);
            m_pView->InsertFileItem(entry, sym, LPARAM(&m_listedPaths.back()));
        }
    }
    if (m_fileListRoot) m_pView->Expand(m_fileListRoot, TVE_EXPAND);
    return 1;
}

// Ties open schematics to their records by base name, without regard to case or directory. Records
// that already have a document are passed over.
void CProjectDoc::MatchDocumentsToItems() {
    for (auto& [key, item] : m_items) {
        if (item->document) continue;
        for (Document* d : ProjectDocuments()) {
            if (!ContainsNoCase(d->GetPathName(), ".sch")) continue;
            if (EqualNoCase(BaseNameOf(d->GetPathName()), key)) {
                item->document = d;
                item->flags |= ProjectItem::kOpen;
            }
        }
    }
}

// The key is the name in lower case. Only an empty slot is filled, so a second call with the same
// name returns the first record unchanged.
ProjectItem* CProjectDoc::AddItem(const std::string& nodeName, const std::string& filePath, HTREEITEM treeItem) {
    const std::string key = Lower(nodeName);
    auto& slot = m_items[key];
    if (!slot) {
        slot = std::make_unique<ProjectItem>();
        slot->path = MapWorkFileName(filePath);
        slot->treeItem = treeItem;
    }
    return slot.get();
}

ProjectItem* CProjectDoc::FindItem(const std::string& nodeName) {
    auto it = m_items.find(Lower(nodeName));
    return it == m_items.end() ? nullptr : it->second.get();
}

// "Amp  [X1]" is looked up as "amp"; a label without "[" is used whole. The returned text belongs
// to the record and is gone once the items are cleared.
const char* CProjectDoc::FindItemByLabel(const std::string& label) const {
    const std::string key = Lower(TrimBlanks(label.substr(0, label.find('['))));
    auto it = m_items.find(key);
    return it == m_items.end() ? nullptr : it->second->path.c_str();
}

// Tries the text as an item name first, then compares file names with their extensions.
// Directories do not count, so "/a/AMP.sch" finds an item stored as "/b/amp.sch".
ProjectItem* CProjectDoc::FindItemByPath(const std::string& path) {
    if (ProjectItem* exact = FindItem(path)) return exact;
    for (auto& [key, item] : m_items)
        if (EqualNoCase(FileNameOf(item->path), FileNameOf(path))) return item.get();
    return nullptr;
}

// A null document would match the first record that has none open, so check for null before
// calling.
ProjectItem* CProjectDoc::FindItemByDocument(Document* document) {
    for (auto& [key, item] : m_items)
        if (item->document == document) return item.get();
    return nullptr;
}

// Can be called again to find further users of a symbol. *position is the count of items already
// looked at: a match in the second item sets it to 2, and the next call starts at the third. The
// symbol path is compared exactly, case included.
ProjectItem* CProjectDoc::FindItemBySymbol(const std::string& symbolPath, size_t* position) {
    size_t i = 0;
    for (auto& [key, item] : m_items) {
        if (i++ < *position) continue;
        *position = i;
        for (const std::string& s : item->symbols)
            if (s == symbolPath) return item.get();
    }
    *position = i;
    return nullptr;
}

void CProjectDoc::SavePlacements() {
    WinApp* app = GetApp();
    if (app) app->WriteProfileString("Project", "MRU", GetPathName().c_str());
    // A session's file goes once it is opened: its windows' places are not kept in a new one.
    const bool gone = IsSessionProject() && !PathExists(GetPathName());
    KeyWrites w;
    if (!gone) w(WriteProjectKey(GetPathName(), "MRU List", nullptr, nullptr));
    if (auto* main = dynamic_cast<MDIFrameWnd*>(GetMainWnd()); main && app) {
        BOOL maximized = FALSE;
        main->MDIGetActive(&maximized);
        // RestorePlacement reads this value back as the show state for editor windows: 3 for
        // maximized, 9 for anything else.
        app->WriteProfileInt("Settings", "ShowCmd", maximized ? 3 : 9);
    }
    // In a foreign session neither the window places nor the PDF list are written; the results
    // gathered so far are still reported.
    if (m_foreignSession) return TellKeyWrites(w, GetPathName());
    if (gone) return;
    for (Document* d : ProjectDocuments()) w(SavePlacement(d, GetPathName()));
    w(WriteProjectKey(GetPathName(), "PdfFiles", nullptr, nullptr));
    for (size_t i = 0; i < m_pdfList.size(); ++i)
        w(WriteProjectKey(GetPathName(), "PdfFiles", ("PdfFiles" + std::to_string(i)).c_str(), m_pdfList[i].c_str()));
    TellKeyWrites(w, GetPathName());
}

// A document without a frame or a path has nothing to store and counts as success.
bool CProjectDoc::SavePlacement(Document* document, const std::string& projectFile) {
    FrameWnd* f = FrameOf(document);
    if (!f || document->GetPathName().empty()) return true;
    Placement p;
    // The tests go from the special states down: 3 maximized, 2 minimized, 0 hidden, 5 for an
    // ordinary visible window.
    p.showCmd = IsZoomed(f->m_hWnd) ? 3 : IsIconic(f->m_hWnd) ? 2 : !plat::IsWindowVisible(f->m_hWnd) ? 0 : 5;
    p.normal = ParentRect(f->m_hWnd);
    char value[160];
    std::snprintf(value, sizeof value, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", 0u, p.showCmd, p.minX, p.minY, p.maxX, p.maxY,
                  p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
    return WriteProjectKey(projectFile, "MRU List", document->GetPathName().c_str(), value);
}

// Finds the document's entry in the project file, moves the frame there, then decides how to show
// it. The frame is moved before it is shown, so a hidden window appears in its final place.
void CProjectDoc::RestorePlacement(Document* document, const std::string& projectFile) {
    FrameWnd* f = FrameOf(document);
    if (!f) return;
    WinApp* app = GetApp();
    const int editorShow = app ? int(app->GetProfileInt("Settings", "ShowCmd", 9)) : 9;
    // The section arrives as zero-terminated strings with an empty one at the end. The zeroed
    // buffer makes the loop stop at once when nothing was read.
    std::vector<char> section(12800, 0);
    GetPrivateProfileSection("MRU List", section.data(), DWORD(section.size()), projectFile.c_str());
    bool found = false;
    Placement p;
    bool complete = false;
    for (const char* line = section.data(); *line; line += std::strlen(line) + 1) {
        const std::string entry = line;
        const size_t eq = entry.find('=');
        // Only file names are compared, so an entry still fits after the project's directory has
        // changed. The first match ends the search, even if its numbers cannot be read.
        if (eq == std::string::npos ||
            !EqualNoCase(FileNameOf(entry.substr(0, eq)), FileNameOf(document->GetPathName())))
            continue;
        found = true;
        complete = ParsePlacement(entry.substr(eq + 1), &p);
        break;
    }
    // Of the stored show command only 0, hidden, is honoured; otherwise the application-wide
    // setting decides.
    int show = editorShow;
    if (complete && p.showCmd == 0) show = 0;
    const bool visible = plat::IsWindowVisible(f->m_hWnd) != 0;
    if (complete && !IsZoomed(f->m_hWnd)) PlaceAt(f->m_hWnd, p.normal);
    // While the project is busy the frame gets its rectangle but is neither shown nor raised.
    if (m_busy) return;
    if (!found) {
        BringWindowToTop(f->m_hWnd);
        f->ShowWindow(show == 3 ? SW_SHOWMAXIMIZED : SW_SHOW);
        return;
    }
    // An entry that could not be read in full gives 3 or 5 here, never hidden.
    if (!complete) show = editorShow == 3 ? 3 : 5;
    // A window already visible is at most maximized, and an entry stored as hidden does not hide
    // it. A hidden window stays hidden only for such an entry.
    if (visible) {
        if (show == 3 && !IsZoomed(f->m_hWnd)) f->ShowWindow(SW_SHOWMAXIMIZED);
        f->Invalidate();
    } else if (show != 0) {
        f->ShowWindow(show == 3 ? SW_SHOWMAXIMIZED : SW_SHOW);
    }
}

// Takes at most eight names from the list, and for each the first of Template0 to Template15 that
// starts with it. Without a list it returns 0 and leaves the combo box as it was.
int CProjectDoc::FillSimulatorList(HWND comboBox) {
    const std::string list = GetMachineSetting("Template List", "Simulator");
    if (list.empty()) return 0;
    SendMessage(comboBox, CB_RESETCONTENT, 0, 0);
    const std::vector<std::string> names = SplitFields(list, ',');
    for (size_t n = 0; n < names.size() && n < 8; ++n) {
        const std::string name = TrimBlanks(names[n]);
        if (name.empty()) continue;
        for (int t = 0; t < 16; ++t) {
            const std::string entry = GetMachineSetting("Template List", "Template" + std::to_string(t));
            if (!StartsWithNoCase(entry, name)) continue;
            const std::vector<std::string> fields = SplitFields(entry, ',');
            // The shown text is the seventh field. A shorter entry leaves its simulator out, and
            // later templates are not tried for it.
            if (fields.size() <= 6) break;
            // The item keeps its simulator: the shown type name need not be the simulator's.
            const LRESULT item = SendMessage(comboBox, CB_ADDSTRING, 0, LPARAM(fields[6].c_str()));
            // A negative result is the combo box's error value, so there is no item to attach the
            // index to.
            if (item >= 0) SendMessage(comboBox, CB_SETITEMDATA, WPARAM(item), LPARAM(SimulatorIndexOfChoice(name)));
            break;
        }
    }
    return 1;
}

}  // namespace prj
