/*
 * Stands in for a document type whose code sits in a library that is loaded at the first open.
 * Create stores the entry text, OpenDocumentFile has Bind load the library and fetch its template,
 * and the overrides then pass documents, commands and save questions on to m_pPlugin. While
 * nothing is bound they answer like a template without documents. Bind and Unbind keep m_hLibrary
 * and m_pPlugin in step, and OnIdle unbinds when auto-unload is on and no document is left.
 * Pointers into the library that the main window holds have to be cleared before it is freed.
 */
#include "proxytmpl.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "plat/plat.h"
#include "shellids.h"
#include "shellutil.h"

using namespace plat;

namespace shell {

namespace {

// Falls back to the path as given when it cannot be resolved, so a comparison still has something
// to work with.
std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// True when the address lies in the image of the given library.
bool AddressIn(const void* address, const std::string& libraryPath) {
    // libraryPath must already have gone through RealPath: only the name from dladdr is resolved
    // here, and the comparison is exact.
    if (!address || libraryPath.empty()) return false;
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return false;
    return RealPath(info.dli_fname) == libraryPath;
}

}  // namespace

bool SearchFile(const std::string& name) {
    if (name.empty()) return false;
    if (!FindPathNoCase(name).empty()) return true;
    // An absolute path names one place, so the folder search is skipped for it.
    if (PathIsAbsolute(NormalizePath(name))) return false;
    // Only the file name is carried into the folders: "sub/x.dat" is looked for there as "x.dat".
    const std::string base = PathFileName(NormalizePath(name));
    for (const std::string& dir : {ProgramFolder(), LibraryFolder()})
        if (!FindPathNoCase(PathJoin(dir, base)).empty()) return true;
    if (const char* path = std::getenv("PATH"))
        for (const std::string& dir : SplitText(path, ':'))
            if (!dir.empty() && !FindPathNoCase(PathJoin(dir, base)).empty()) return true;
    return false;
}

// Has to run while the library is still loaded, because dladdr can only match addresses to images
// that are mapped.
void ForgetPointersInto(HMODULE lib) {
    HWND main = GetMainHwnd();
    if (!lib || !main) return;
    char file[PATH_MAX] = {0};
    if (!GetModuleFileName(lib, file, sizeof file)) return;
    const std::string path = RealPath(file);
    // The property holds the address of a window-handle variable, so the variable is set to null
    // and the property stays; the menu properties below hold the pointer itself and are removed.
    if (auto** slot = static_cast<HWND**>(GetProp(main, "ModelessHandle")); slot && AddressIn(*slot, path))
        *slot = nullptr;
    for (const char* prop : {"SchMenuHandle", "SymMenuHandle"})
        if (AddressIn(GetProp(main, prop), path)) RemoveProp(main, prop);
}

CProxyDocTemplate::CProxyDocTemplate()
    : MultiDocTemplate(IDR_PROXY, DocumentOf<Document>(), FrameOf<MDIChildWnd>(), ViewOf<View>()) {}

// The order matters: the plug-in's template is emptied and taken off the document manager while
// its code is still mapped, and the library goes last.
CProxyDocTemplate::~CProxyDocTemplate() {
    WinApp* app = GetApp();
    if (app && app->m_pDocManager && m_pPlugin) {
        // The documents stay with the plug-in: they are detached, not closed.
        for (POSITION pos = m_pPlugin->GetFirstDocPosition(); pos;) {
            // GetNextDoc moves pos on before the document is detached, so the removal does not
            // disturb the walk.
            Document* d = m_pPlugin->GetNextDoc(pos);
            if (d) m_pPlugin->RemoveDocument(d);
        }
        app->m_pDocManager->RemoveDocTemplate(m_pPlugin);
        m_pPlugin = nullptr;
    }
    if (m_hLibrary) {
        ForgetPointersInto(m_hLibrary);
        FreeLibrary(m_hLibrary);
        m_hLibrary = nullptr;
    }
}

bool CProxyDocTemplate::Create(const std::string& entryText) {
    m_strDocStrings = entryText;
    WinApp* app = GetApp();
    m_bAutoUnload = app && app->GetProfileInt("Settings", "AutoUnloadDll", 0) != 0;
    return true;
}

// Empty fields keep their place, so "a\n\nb" has "b" at index 2. An index outside the entry gives
// an empty string, which callers treat as not set.
std::string CProxyDocTemplate::Field(int index) const {
    std::vector<std::string> f = SplitText(m_strDocStrings, '\n');
    return index >= 0 && size_t(index) < f.size() ? f[size_t(index)] : std::string();
}

const MessageMap* CProxyDocTemplate::GetMessageMap() const {
    static const MessageMap map{MultiDocTemplate::GetMessageMap(),
                                {
                                    MapCommand(ID_SHELL_QUIT, &CProxyDocTemplate::OnAutoUnloadOn),
                                }};
    return &map;
}

BOOL CProxyDocTemplate::OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) {
    // The plug-in's template gets the command first; what it does not handle falls to the proxy's
    // own map and its base.
    if (m_pPlugin && m_pPlugin->OnCmdMsg(id, code, extra, info)) return TRUE;
    return MultiDocTemplate::OnCmdMsg(id, code, extra, info);
}

POSITION CProxyDocTemplate::GetFirstDocPosition() const {
    return m_pPlugin ? m_pPlugin->GetFirstDocPosition() : nullptr;
}

Document* CProxyDocTemplate::GetNextDoc(POSITION& pos) const {
    if (!m_pPlugin) {
        // A null position ends a caller's loop even if it came in with an old one.
        pos = nullptr;
        return nullptr;
    }
    return m_pPlugin->GetNextDoc(pos);
}

void CProxyDocTemplate::RemoveDocument(Document*) {}

DocTemplate::Confidence CProxyDocTemplate::MatchDocType(const char* path, Document*& match) {
    Confidence c = MultiDocTemplate::MatchDocType(path, match);
    // Only a foreign match is looked at again; other answers of the base class stand.
    if (c != yesAttemptForeign || !path) return c;
    std::string ext = Field(filterExt);
    // An entry for ".ckt" is compared as ".dat" here, so a foreign match on "amp.DAT" becomes a
    // native one.
    if (EqualNoCase(ext, ".ckt")) ext = ".dat";
    const std::string p = path;
    const size_t dot = p.rfind('.');
    if (dot != std::string::npos && !ext.empty() && EqualNoCase(p.substr(dot), ext)) return yesAttemptNative;
    return c;
}

// With nothing bound there is nothing to save, and TRUE lets the caller go on.
BOOL CProxyDocTemplate::SaveAllModified() { return m_pPlugin ? m_pPlugin->SaveAllModified() : TRUE; }

void CProxyDocTemplate::CloseAllDocuments(BOOL endSession) {
    if (m_pPlugin) m_pPlugin->CloseAllDocuments(endSession);
}

namespace {

// A plug-in as the user knows it: the Template List names its Windows library file.
std::string ModuleName(std::string library) {
    if (library.size() > 4 && EqualNoCase(library.substr(library.size() - 4), ".dll"))
        library.resize(library.size() - 4);
    return library;
}

}  // namespace

// Field 7 names the library and field 8 lists, separated by blanks, the files that must be found
// before it is loaded. On failure the wait cursor is ended, m_hLibrary and m_pPlugin are null, and
// a later open tries again.
bool CProxyDocTemplate::Bind(bool* loadedNow) {
    std::string library = Field(7);
    if (library.empty()) {
        ShellBox("Unable to load DLL;  Please check [Template Setting] in .ini file", MB_ICONEXCLAMATION);
        return false;
    }
    WinApp* app = GetApp();
    if (app) app->BeginWaitCursor();
    // One closing character that is not a letter is dropped: "flt.dll;" becomes "flt.dll". The
    // test for an empty name above makes back() valid.
    if (!std::isalpha(static_cast<unsigned char>(library.back()))) library.pop_back();
    for (const std::string& req : SplitText(Field(8), ' ')) {
        if (req.empty()) continue;
        if (!SearchFile(req)) {
            ShellBox("Required file: '" + req + "' not found.\n\n'" + ModuleName(library) + "' will not be loaded",
                     MB_ICONEXCLAMATION);
            if (app) app->EndWaitCursor();
            return false;
        }
    }
    StatusText("Loading " + Field(fileNewName) + " ...");
    // Plug-ins come from the program's library folder only, never from the work directory.
    m_hLibrary = LoadLibrary(library.c_str());
    StatusText("Ready");
    if (!m_hLibrary) {
        char text[600];
        const std::string name = ModuleName(library);
        // The resolver tells the two failures apart: no path means the file was not found,
        // otherwise it exists but did not load.
        if (ResolveModulePath(library.c_str()).empty())
            std::snprintf(text, sizeof text, "The module %s cannot be found.", name.c_str());
        else
            std::snprintf(text, sizeof text, "Unable to load %s; error code:%x.", name.c_str(), 193u);
        ShellBox(text, MB_ICONEXCLAMATION);
        if (app) app->EndWaitCursor();
        return false;
    }
    if (app) app->EndWaitCursor();
    m_pAttach = reinterpret_cast<AttachDllFn>(GetProcAddress(m_hLibrary, "_AttachDll@0"));
    if (m_pAttach) m_pPlugin = m_pAttach();
    // A missing entry point and one that returns no template end alike: the library is released
    // again.
    if (!m_pPlugin) {
        Unbind();
        return false;
    }
    *loadedNow = true;
    return true;
}

void CProxyDocTemplate::Unbind() {
    if (m_hLibrary) {
        ForgetPointersInto(m_hLibrary);
        FreeLibrary(m_hLibrary);
    }
    m_hLibrary = nullptr;
    m_pPlugin = nullptr;
    m_pAttach = nullptr;
}

Document* CProxyDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    // Checked before Bind, so a missing file does not cause a library load. A null path skips this
    // test and the search for an open document.
    if (path && !SearchFile(path)) {
        ShellBox(std::string("File '") + path + "' was not found.", MB_ICONSTOP);
        return nullptr;
    }
    bool loadedNow = false;
    if (!m_pPlugin && !Bind(&loadedNow)) return nullptr;
    HWND main = GetMainHwnd();
    if (path) {
        Document* open = nullptr;
        // A file that is already open is brought to the front and its document returned, without
        // opening it twice.
        if (m_pPlugin->MatchDocType(path, open) == yesAlreadyOpen && open) {
            if (View* v = open->GetFirstView()) {
                FrameWnd* f = v->GetParentFrame();
                if (f) f->ActivateFrame(SW_SHOW);
                if (f && f->m_hWnd != main && main) {
                    plat::SendMessage(main, WM_COMMAND, ID_SHELL_RELOAD, 0);
                    if (auto* mf = dynamic_cast<FrameWnd*>(GetMainWnd())) mf->ActivateFrame();
                }
            }
            return open;
        }
    }
    if (loadedNow)
        if (auto* mdi = dynamic_cast<MDIFrameWnd*>(GetMainWnd()))
            if (MDIChildWnd* c = mdi->MDIGetActive()) c->ActivateFrame();
    return m_pPlugin->OpenDocumentFile(path, makeVisible);
}

void CProxyDocTemplate::OnIdle() {
    // Without a document the library can go; m_pPlugin is then null, so the next OpenDocumentFile
    // binds afresh.
    if (m_bAutoUnload && m_hLibrary && m_pPlugin && !m_pPlugin->GetFirstDocPosition()) Unbind();
    MultiDocTemplate::OnIdle();
}

}  // namespace shell
