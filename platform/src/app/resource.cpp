// Module resources: the resource text, its registration per module, lookup along the chain,
// and accelerator tables.
#include <dlfcn.h>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <QImage>
#include "app/app_internal.h"
#include "plat/module.h"
#include "plat/paths.h"
#include "window_internal.h"

namespace plat {

// Turns the resource texts of modules into tables and serves strings, menus, accelerators, dialogs
// and images from them; it also matches key messages against accelerator tables.
// RegisterModuleResources runs Parser over a text, with Lexer cutting it into tokens, and keeps
// the result as one ModuleResources in Sets(). A lookup walks the sets in the order Chain gives
// and takes the first that has the entry. That order depends on g_resourceModule, g_caller and the
// address the lookup returns to. Templates, loaded accelerator tables and file bytes are handed
// out as pointers into a set and end with it, while menus and bitmaps are built anew for each
// call.
struct AccelObj {
    std::vector<ACCEL> entries;
    bool ofModule = false;  // loaded from a module's resources: the module frees it
};
// Serves for icons and cursors alike. A nonzero stock id means there is no image to use, and
// CursorImage then answers null.
struct IconObj {
    QImage image;
    int stock = 0;  // a stock cursor's id
};

namespace {

// One entry of a parsed menu. A popup has its entries in items and no id; a separator has only its
// flag. BuildMenu turns the tree into real menus.
struct MenuNode {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    bool popup = false;
    std::vector<MenuNode> items;
};

// What one registered text defines. Apart from strings, which go by number, entries are keyed by
// name in lower case, or by the decimal digits of a numeric name.
struct ModuleResources {
    // An address inside the module. It leads to the module's file through dladdr, and it is what
    // UnregisterModuleResources recognises the set by.
    const void* anchor = nullptr;
    std::string source;  // the resource text, which tells a module loaded again from another file of it
    std::string path;    // resolved file of the module, found on first use
    bool pathKnown = false;
    std::map<UINT, std::string> strings;
    std::map<std::string, MenuNode> menus;
    std::map<std::string, std::vector<ACCEL>> accels;
    // A loaded accelerator table belongs to its module, as on Windows: one table per
    // resource, handed out again on every load and never destroyed by the caller.
    mutable std::map<std::string, std::unique_ptr<AccelObj>> loadedAccels;
    std::map<std::string, DialogTemplate> dialogs;
    // The bytes are kept as embedded and decoded only when something is loaded. The index 0, 1 or
    // 2 has to agree between the parser and the lookups.
    std::map<std::string, std::vector<unsigned char>> files[3];  // bitmap, icon, cursor
};

// A static inside a function exists from the first call on, so modules can register from their own
// static initialisers in any order. The sets are held by pointer, so their addresses stay put when
// the vector grows.
std::vector<std::unique_ptr<ModuleResources>>& Sets() {
    static std::vector<std::unique_ptr<ModuleResources>> v;
    return v;
}
// Set by SetResourceHandle and searched before everything else. Null means no choice was made, and
// GetResourceHandle then answers the program.
HINSTANCE g_resourceModule = nullptr;

// The class library's own texts, found after every module.
const ModuleResources& Builtin() {
    // This set is not in Sets(). Chain appends it for lookups without a module, so a module can
    // override these texts by defining the same ids, and a lookup that names a module does not see
    // them.
    static ModuleResources r = [] {
        ModuleResources b;
        b.strings = {{IDS_IDLEMESSAGE, "Ready"},
                     {IDS_OPENFILE, "Open"},
                     {IDS_SAVEFILE, "Save As"},
                     {IDS_ALLFILTER, "All Files (*.*)"},
                     {IDS_UNTITLED, "Untitled"},
                     {IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
                     {IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
                     {IDP_ASK_TO_SAVE, "Save changes to %1?"},
                     {IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
                     {IDP_PARSE_INT, "Please enter an integer."},
                     {IDP_PARSE_REAL, "Please enter a number."},
                     {IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
                     {IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
                     {ID_INDICATOR_CAPS, "CAP"},
                     {ID_INDICATOR_NUM, "NUM"},
                     {ID_INDICATOR_SCRL, "SCRL"},
                     {ID_INDICATOR_OVR, "OVR"}};
        DialogTemplate nd;
        nd.caption = "New";
        nd.cx = 180;
        nd.cy = 78;
        nd.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        nd.items = {
            {kStaticClass, -1, "&New", 5, 5, 100, 8, WS_CHILD | WS_VISIBLE, 0},
            {kListBoxClass, 100, "", 5, 15, 120, 58,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0},
            {kButtonClass, IDOK, "OK", 132, 6, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, IDCANCEL, "Cancel", 132, 24, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0}};
        // The number as decimal text is the same key that Parser::name makes for a numeric name.
        b.dialogs[std::to_string(IDD_NEWTYPEDLG)] = nd;
        return b;
    }();
    return r;
}

// The parser lowers names too, so lookups ignore case.
std::string KeyOf(const char* name) { return app::Lower(app::ResourceNameText(name)); }

// Links and relative parts are resolved so that two spellings of one file compare equal. A path
// that cannot be resolved is returned unchanged.
std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// The file is looked up once. pathKnown is set even when dladdr finds nothing, so the empty path
// is remembered as well and not asked for again.
const std::string& SetPath(ModuleResources& r) {
    if (!r.pathKnown) {
        Dl_info info{};
        if (dladdr(r.anchor, &info) && info.dli_fname) r.path = RealPath(info.dli_fname);
        r.pathKnown = true;
    }
    return r.path;
}

// Null stands for the program itself. A module whose file name cannot be had gives an empty path,
// which matches no set in Chain.
std::string ModulePath(HINSTANCE m) {
    if (!m || m == ProgramInstance()) return RealPath(ProgramPath());
    char buf[PATH_MAX] = {};
    if (!GetModuleFileName(m, buf, sizeof buf)) return {};
    return RealPath(buf);
}

// The file of the module whose code or data lies at an address, or empty; remembered by the
// module's base, since status texts and menus ask often.
std::string PathOfAddress(const void* address) {
    Dl_info info{};
    // An address that lies in no loaded object gives an empty path, and Chain then adds nothing
    // for it.
    if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
    static std::map<const void*, std::string> known;
    auto it = known.find(info.dli_fbase);
    if (it == known.end()) it = known.emplace(info.dli_fbase, RealPath(info.dli_fname)).first;
    return it->second;
}

// The code a lookup without a module is made for, while a ResourceCaller lives.
thread_local const void* g_caller = nullptr;

// The sets searched for a module (one) or for the chain: the current module when one was set,
// then the module of the object the class library looks up for (a ResourceCaller) and that of
// the code that asked (`from`, the return address of the exported lookup), so that a plug-in
// finds its own resources whatever else is loaded; then the program, and every other module
// that registered resources.
std::vector<const ModuleResources*> Chain(HINSTANCE module, bool chain, const void* from = nullptr) {
    std::vector<const ModuleResources*> out;
    // Adds all sets of the file in the order they were registered, as a module may have several. A
    // set already in the list is skipped, so its first and highest place counts.
    auto addPath = [&](const std::string& p) {
        for (auto& s : Sets())
            if (!p.empty() && SetPath(*s) == p && std::find(out.begin(), out.end(), s.get()) == out.end())
                out.push_back(s.get());
    };
    auto addModule = [&](HINSTANCE m) { addPath(ModulePath(m)); };
    // A named module is searched alone, with no fallback to the program, other modules or the
    // built-in texts.
    if (!chain) {
        addModule(module);
        return out;
    }
    if (g_resourceModule) addModule(g_resourceModule);
    if (g_caller) addPath(PathOfAddress(g_caller));
    if (from) addPath(PathOfAddress(from));
    // Null makes ModulePath answer the program's own file.
    addModule(nullptr);
    for (auto& s : Sets())
        if (std::find(out.begin(), out.end(), s.get()) == out.end()) out.push_back(s.get());
    out.push_back(&Builtin());
    return out;
}

// Tokens of the resource text.
struct Token {
    // End is the default kind, so a Token that nothing was put into marks the end of the text.
    enum Kind { Word, Number, String, End } kind = End;
    std::string text;
    long value = 0;
    // The line on which the token starts, used in error messages.
    int line = 0;
};

// Cuts the resource text into tokens. It keeps only a pointer, so the text must end in a null
// character and outlive the lexer. Commas count as blanks, which makes them optional throughout
// the text.
struct Lexer {
    const char* p;
    int line = 1;
    explicit Lexer(const char* t) : p(t) {}
    Token next() {
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == ',' || *p == '\n') {
                if (*p == '\n') ++line;
                ++p;
            }
            // Comments, and lines that begin with #, are skipped up to the line's end. The loop
            // then starts again, because more blanks or comments may follow.
            if (*p == '#' || (p[0] == '/' && p[1] == '/')) {
                while (*p && *p != '\n') ++p;
                continue;
            }
            break;
        }
        Token t;
        t.line = line;
        if (!*p) return t;
        if (*p == '"') {
            t.kind = Token::String;
            ++p;
            while (*p && *p != '"') {
                // A backslash followed by any other character stands for that character, which is
                // how a quote or a backslash gets into a text.
                if (*p == '\\' && p[1]) {
                    ++p;
                    switch (*p) {
                    case 'n': t.text += '\n'; break;
                    case 't': t.text += '\t'; break;
                    case 'a': t.text += '\a'; break;
                    case '0': t.text += '\0'; break;
                    default: t.text += *p;
                    }
                } else {
                    if (*p == '\n') ++line;
                    t.text += *p;
                }
                ++p;
            }
            // The check keeps p from stepping beyond the null character when the text ends before
            // the closing quote.
            if (*p == '"') ++p;
            return t;
        }
        // A bare word runs to the next blank, comma or quote, so WS_CHILD|WS_VISIBLE is one token
        // that Parser::value splits later. It has at least one character here, since blanks,
        // commas, quotes and the end were dealt with above.
        const char* s = p;
        while (*p && !std::strchr(" \t\r\n,\"", *p)) ++p;
        t.text.assign(s, p);
        char* end = nullptr;
        // Base 0 reads 0x10 as 16 and 010 as 8. The whole word must be consumed to count as a
        // number, so 12ab stays a word, and so does a lone minus sign.
        const long v = std::strtol(t.text.c_str(), &end, 0);
        if ((std::isdigit((unsigned char)t.text[0]) || t.text[0] == '-') && end && *end == 0) {
            t.kind = Token::Number;
            t.value = v;
        } else {
            t.kind = Token::Word;
        }
        return t;
    }
};

// The names a value may use. They are matched with exact case, unlike the keywords. A style or key
// name that is missing here makes the texts using it fail to parse, so new names have to be added.
const std::map<std::string, long>& Constants() {
    static const std::map<std::string, long> m = [] {
        std::map<std::string, long> c = {{"WS_POPUP", long(WS_POPUP)},
                                         {"WS_CHILD", WS_CHILD},
                                         {"WS_VISIBLE", WS_VISIBLE},
                                         {"WS_DISABLED", WS_DISABLED},
                                         {"WS_CAPTION", WS_CAPTION},
                                         {"WS_BORDER", WS_BORDER},
                                         {"WS_DLGFRAME", WS_DLGFRAME},
                                         {"WS_VSCROLL", WS_VSCROLL},
                                         {"WS_HSCROLL", WS_HSCROLL},
                                         {"WS_SYSMENU", WS_SYSMENU},
                                         {"WS_THICKFRAME", WS_THICKFRAME},
                                         {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
                                         {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
                                         {"WS_GROUP", WS_GROUP},
                                         {"WS_TABSTOP", WS_TABSTOP},
                                         {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
                                         {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
                                         {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
                                         {"DS_MODALFRAME", DS_MODALFRAME},
                                         {"DS_SETFONT", DS_SETFONT},
                                         {"DS_CENTER", DS_CENTER},
                                         {"DS_3DLOOK", DS_3DLOOK},
                                         {"BS_PUSHBUTTON", BS_PUSHBUTTON},
                                         {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
                                         {"BS_CHECKBOX", BS_CHECKBOX},
                                         {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
                                         {"BS_RADIOBUTTON", BS_RADIOBUTTON},
                                         {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
                                         {"BS_3STATE", BS_3STATE},
                                         {"BS_GROUPBOX", BS_GROUPBOX},
                                         {"BS_OWNERDRAW", BS_OWNERDRAW},
                                         {"ES_LEFT", ES_LEFT},
                                         {"ES_MULTILINE", ES_MULTILINE},
                                         {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
                                         {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
                                         {"ES_READONLY", ES_READONLY},
                                         {"ES_NUMBER", ES_NUMBER},
                                         {"ES_PASSWORD", ES_PASSWORD},
                                         {"ES_WANTRETURN", ES_WANTRETURN},
                                         {"SS_LEFT", SS_LEFT},
                                         {"SS_CENTER", SS_CENTER},
                                         {"SS_RIGHT", SS_RIGHT},
                                         {"SS_BITMAP", SS_BITMAP},
                                         {"SS_ICON", SS_ICON},
                                         {"SS_NOTIFY", SS_NOTIFY},
                                         {"SS_ETCHEDHORZ", SS_ETCHEDHORZ},
                                         {"SS_SUNKEN", SS_SUNKEN},
                                         {"LBS_NOTIFY", LBS_NOTIFY},
                                         {"LBS_SORT", LBS_SORT},
                                         {"LBS_STANDARD", LBS_STANDARD},
                                         {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
                                         {"LBS_HASSTRINGS", LBS_HASSTRINGS},
                                         {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
                                         {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
                                         {"ES_NOHIDESEL", 0x100},
                                         {"CBS_DROPDOWN", CBS_DROPDOWN},
                                         {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
                                         {"CBS_SIMPLE", CBS_SIMPLE},
                                         {"CBS_SORT", CBS_SORT},
                                         {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
                                         {"UDS_WRAP", UDS_WRAP},
                                         {"UDS_SETBUDDYINT", UDS_SETBUDDYINT},
                                         {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT},
                                         {"UDS_ALIGNLEFT", UDS_ALIGNLEFT},
                                         {"UDS_AUTOBUDDY", UDS_AUTOBUDDY},
                                         {"UDS_ARROWKEYS", UDS_ARROWKEYS},
                                         {"LVS_REPORT", LVS_REPORT},
                                         {"LVS_SINGLESEL", LVS_SINGLESEL},
                                         {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
                                         {"LVS_EDITLABELS", LVS_EDITLABELS},
                                         {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER},
                                         {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
                                         {"VK_BACK", VK_BACK},
                                         {"VK_TAB", VK_TAB},
                                         {"VK_RETURN", VK_RETURN},
                                         {"VK_ESCAPE", VK_ESCAPE},
                                         {"VK_SPACE", VK_SPACE},
                                         {"VK_PRIOR", VK_PRIOR},
                                         {"VK_NEXT", VK_NEXT},
                                         {"VK_END", VK_END},
                                         {"VK_HOME", VK_HOME},
                                         {"VK_LEFT", VK_LEFT},
                                         {"VK_UP", VK_UP},
                                         {"VK_RIGHT", VK_RIGHT},
                                         {"VK_DOWN", VK_DOWN},
                                         {"VK_INSERT", VK_INSERT},
                                         {"VK_DELETE", VK_DELETE},
                                         {"VK_ADD", VK_ADD},
                                         {"VK_SUBTRACT", VK_SUBTRACT},
                                         {"VK_MULTIPLY", VK_MULTIPLY},
                                         {"VK_DIVIDE", VK_DIVIDE},
                                         {"IDOK", IDOK},
                                         {"IDCANCEL", IDCANCEL},
                                         {"IDC_STATIC", -1}};
        // The function keys follow one another: i = 12 gives VK_F1 + 11 for VK_F12.
        for (int i = 1; i <= 12; ++i) c["VK_F" + std::to_string(i)] = VK_F1 + i - 1;
        return c;
    }();
    return m;
}

// Reads the grammar by recursive descent with one token of lookahead. tok is the token not yet
// used; a rule that succeeds leaves it on the first token after its own part, and the next rule
// relies on that.
struct Parser {
    Lexer lex;
    Token tok;
    std::string error;
    explicit Parser(const char* text) : lex(text) { tok = lex.next(); }
    void advance() { tok = lex.next(); }
    // Returns false so that callers can write "return fail(...)". Only the first message is kept,
    // because it names the place where the parse went wrong.
    bool fail(const std::string& what) {
        if (error.empty()) error = "line " + std::to_string(tok.line) + ": " + what;
        return false;
    }
    // A quoted text never matches, so "END" in quotes is a text and does not close a block.
    bool isWord(const char* w) const { return tok.kind == Token::Word && app::EqualNoCase(tok.text, w); }
    // A number or a name, or several joined by "|" (with or without blanks around the bars).
    bool value(long* out) {
        long v = 0;
        // pending is true while the last token ended in a bar and another part must follow. In
        // "WS_CHILD | WS_VISIBLE 10" the bar sets it, WS_VISIBLE clears it, and 10 then ends the
        // value and is left as the next token.
        bool any = false, pending = false;
        while (tok.kind == Token::Number || tok.kind == Token::Word) {
            const std::string text = tok.text;
            if (any && !pending && text[0] != '|') break;
            bool valid = true;
            for (const std::string& part : Split(text))
                if (!part.empty() && !std::isdigit((unsigned char)part[0]) && part[0] != '-' &&
                    !Constants().count(part))
                    valid = false;
            if (!valid) {
                // An unknown name is an error only at the start. After a part has been read it
                // ends the value and stays the current token for the next rule.
                if (!any) return fail("unknown name " + text);
                break;
            }
            for (const std::string& part : Split(text)) {
                if (part.empty()) continue;
                if (std::isdigit((unsigned char)part[0]) || part[0] == '-')
                    v |= std::strtol(part.c_str(), nullptr, 0);
                else
                    v |= Constants().at(part);
            }
            // A bar alone is not a value, so a text with nothing but bars still fails below.
            any = any || text != "|";
            pending = text.back() == '|';
            advance();
        }
        if (!any) return fail("a value was expected");
        *out = v;
        return true;
    }
    // Empty parts are kept: "A|" gives "A" and an empty part, which value() skips. There is at
    // least one part, so callers may look at the first without checking.
    static std::vector<std::string> Split(const std::string& s) {
        std::vector<std::string> parts;
        size_t a = 0;
        for (;;) {
            size_t b = s.find('|', a);
            parts.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        return parts;
    }
    bool number(int* out) {
        long v = 0;
        if (!value(&v)) return false;
        *out = int(v);
        return true;
    }
    // A number becomes its decimal text, so 0x80 is stored under "128". Quoted and bare names are
    // lowered to match KeyOf.
    bool name(std::string* out) {
        if (tok.kind == Token::Number)
            *out = std::to_string(tok.value);
        else if (tok.kind == Token::String || tok.kind == Token::Word)
            *out = app::Lower(tok.text);
        else
            return fail("a resource name was expected");
        advance();
        return true;
    }
    bool string(std::string* out) {
        if (tok.kind != Token::String) return fail("a quoted text was expected");
        *out = tok.text;
        advance();
        return true;
    }

    // Reads entries up to and including the END of this level. A popup calls the function again
    // for its own entries, so each popup needs an END of its own, while BEGIN may be left out.
    bool menuItems(std::vector<MenuNode>* items) {
        for (;;) {
            if (tok.kind == Token::End) return fail("END missing");
            if (isWord("END")) {
                advance();
                return true;
            }
            MenuNode n;
            if (isWord("SEPARATOR")) {
                advance();
                n.flags = MF_SEPARATOR;
            } else if (isWord("POPUP")) {
                advance();
                if (!string(&n.text)) return false;
                n.popup = true;
                // The flags of a popup stand between its text and BEGIN.
                flags(&n.flags);
                if (isWord("BEGIN")) advance();
                if (!menuItems(&n.items)) return false;
            } else if (isWord("ITEM")) {
                advance();
                if (!string(&n.text)) return false;
                int id = 0;
                if (!number(&id)) return false;
                n.id = UINT(id);
                flags(&n.flags);
            } else {
                return fail("POPUP, ITEM, SEPARATOR or END expected");
            }
            items->push_back(std::move(n));
        }
    }
    // Takes flag words in any order and stops at the first word that is not one, which may be none
    // at all.
    void flags(UINT* f) {
        for (;;) {
            if (isWord("GRAYED"))
                *f |= MF_GRAYED;
            else if (isWord("DISABLED"))
                *f |= MF_DISABLED;
            else if (isWord("CHECKED"))
                *f |= MF_CHECKED;
            else if (isWord("HELP"))
                *f |= MF_HELP;
            else if (isWord("MENUBREAK"))
                *f |= MF_MENUBREAK;
            else
                return;
            advance();
        }
    }

    bool accelerators(std::vector<ACCEL>* out) {
        for (;;) {
            if (tok.kind == Token::End) return fail("END missing");
            if (isWord("END")) {
                advance();
                return true;
            }
            ACCEL a;
            if (tok.kind == Token::String) {
                const std::string k = tok.text;
                // A caret with a letter means the control character: for ^C, 67 - 64 = 3. That is
                // the code a WM_CHAR message carries for Ctrl+C, which TranslateAccelerator
                // compares with.
                if (k.size() == 2 && k[0] == '^')
                    a.key = WORD(std::toupper((unsigned char)k[1]) - '@');
                else if (k.size() == 1)
                    a.key = WORD((unsigned char)k[0]);
                else
                    return fail("a key of one character was expected");
                advance();
            } else {
                // A key that is not quoted is a number or a VK_ name from Constants().
                int key = 0;
                if (!number(&key)) return false;
                a.key = WORD(key);
            }
            int cmd = 0;
            if (!number(&cmd)) return false;
            a.cmd = WORD(cmd);
            // The modifiers may come in any order, or not at all. ASCII is accepted and changes
            // nothing.
            for (;;) {
                if (isWord("VIRTKEY"))
                    a.fVirt |= FVIRTKEY;
                else if (isWord("ASCII")) {
                } else if (isWord("SHIFT"))
                    a.fVirt |= FSHIFT;
                else if (isWord("CONTROL"))
                    a.fVirt |= FCONTROL;
                else if (isWord("ALT"))
                    a.fVirt |= FALT;
                else if (isWord("NOINVERT"))
                    a.fVirt |= FNOINVERT;
                else
                    break;
                advance();
            }
            out->push_back(a);
        }
    }

    bool dialog(DialogTemplate* d) {
        if (!number(&d->x) || !number(&d->y) || !number(&d->cx) || !number(&d->cy)) return false;
        // The style for a dialog without a STYLE line. STYLE replaces it as a whole and does not
        // add to it.
        d->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        // The header lines and the controls share one loop, and BEGIN is merely skipped. What is
        // no header word has to be a control.
        for (;;) {
            if (tok.kind == Token::End) return fail("END missing");
            if (isWord("END")) {
                advance();
                return true;
            }
            long v = 0;
            if (isWord("CAPTION")) {
                advance();
                if (!string(&d->caption)) return false;
            } else if (isWord("STYLE")) {
                advance();
                if (!value(&v)) return false;
                d->style = DWORD(v);
            } else if (isWord("EXSTYLE")) {
                advance();
                if (!value(&v)) return false;
                d->exStyle = DWORD(v);
            } else if (isWord("FONT")) {
                advance();
                if (!number(&d->pointSize) || !string(&d->fontFace)) return false;
            } else if (isWord("BEGIN")) {
                advance();
            } else if (!control(d)) {
                return false;
            }
        }
    }
    // CONTROL "text" id "class" style x y cx cy [exstyle], or a short form:
    // PUSHBUTTON/DEFPUSHBUTTON/CHECKBOX/AUTOCHECKBOX/AUTORADIOBUTTON/GROUPBOX/LTEXT/CTEXT/RTEXT "text" id x y cx cy [style]
    // EDITTEXT/LISTBOX/COMBOBOX id x y cx cy [style]
    bool control(DialogTemplate* d) {
        // One short form: its keyword, the window class it makes, the style it starts with, and
        // whether a quoted text comes before the id.
        struct Short {
            const char* word;
            const char* cls;
            DWORD style;
            bool text;
        };
        static const Short shorts[] = {
            {"PUSHBUTTON", kButtonClass, DWORD(BS_PUSHBUTTON) | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", kButtonClass, DWORD(BS_DEFPUSHBUTTON) | WS_TABSTOP, true},
            {"CHECKBOX", kButtonClass, DWORD(BS_CHECKBOX) | WS_TABSTOP, true},
            {"AUTOCHECKBOX", kButtonClass, DWORD(BS_AUTOCHECKBOX) | WS_TABSTOP, true},
            {"RADIOBUTTON", kButtonClass, BS_RADIOBUTTON, true},
            {"AUTORADIOBUTTON", kButtonClass, BS_AUTORADIOBUTTON, true},
            {"GROUPBOX", kButtonClass, BS_GROUPBOX, true},
            {"LTEXT", kStaticClass, DWORD(SS_LEFT) | WS_GROUP, true},
            {"CTEXT", kStaticClass, DWORD(SS_CENTER) | WS_GROUP, true},
            {"RTEXT", kStaticClass, DWORD(SS_RIGHT) | WS_GROUP, true},
            {"EDITTEXT", kEditClass, DWORD(ES_LEFT) | WS_BORDER | WS_TABSTOP, false},
            {"LISTBOX", kListBoxClass, DWORD(LBS_NOTIFY) | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", kComboBoxClass, DWORD(CBS_DROPDOWNLIST) | WS_TABSTOP, false},
        };
        DialogItemTemplate it;
        long v = 0;
        if (isWord("CONTROL")) {
            advance();
            if (!string(&it.text) || !number(&it.id) || !string(&it.className) || !value(&v)) return false;
            // Only WS_CHILD is added here, so a CONTROL line must name WS_VISIBLE itself to be
            // shown. The short forms below get both.
            it.style = DWORD(v) | WS_CHILD;
            if (!number(&it.x) || !number(&it.y) || !number(&it.cx) || !number(&it.cy)) return false;
            // The extended style is optional. Control keywords and END are not in Constants(), so
            // a known constant or a number here can only belong to this control.
            if (tok.kind == Token::Number || (tok.kind == Token::Word && Constants().count(Split(tok.text)[0]))) {
                if (!value(&v)) return false;
                it.exStyle = DWORD(v);
            }
        } else {
            const Short* s = nullptr;
            for (const Short& c : shorts)
                if (isWord(c.word)) s = &c;
            if (!s) return fail("a control was expected, not " + tok.text);
            advance();
            it.className = s->cls;
            if (s->text && !string(&it.text)) return false;
            if (!number(&it.id) || !number(&it.x) || !number(&it.y) || !number(&it.cx) || !number(&it.cy)) return false;
            // A style given at the end is combined with this one, so it can add bits but not take
            // any of them away.
            it.style = s->style | WS_CHILD | WS_VISIBLE;
            if (tok.kind == Token::Number || (tok.kind == Token::Word && Constants().count(Split(tok.text)[0]))) {
                if (!value(&v)) return false;
                it.style |= DWORD(v);
            }
        }
        d->items.push_back(std::move(it));
        return true;
    }

    bool parse(ModuleResources* r, const EmbeddedFile* files, std::size_t fileCount) {
        while (tok.kind != Token::End) {
            std::string key;
            if (isWord("STRINGTABLE")) {
                advance();
                if (isWord("BEGIN")) advance();
                while (!isWord("END")) {
                    if (tok.kind == Token::End) return fail("END missing");
                    int id = 0;
                    std::string text;
                    if (!number(&id) || !string(&text)) return false;
                    // An id that appears again replaces the earlier text; menus, accelerators,
                    // dialogs and files with a repeated name do the same.
                    r->strings[UINT(id)] = text;
                }
                advance();
            } else if (isWord("MENU")) {
                advance();
                if (!name(&key)) return false;
                MenuNode root;
                if (isWord("BEGIN")) advance();
                if (!menuItems(&root.items)) return false;
                r->menus[key] = std::move(root);
            } else if (isWord("ACCELERATORS")) {
                advance();
                if (!name(&key)) return false;
                if (isWord("BEGIN")) advance();
                std::vector<ACCEL> a;
                if (!accelerators(&a)) return false;
                r->accels[key] = std::move(a);
            } else if (isWord("DIALOG")) {
                advance();
                if (!name(&key)) return false;
                DialogTemplate d;
                if (!dialog(&d)) return false;
                r->dialogs[key] = std::move(d);
            } else if (isWord("BITMAP") || isWord("ICON") || isWord("CURSOR")) {
                // Worked out before advance(), since isWord looks at the current token.
                const int kind = isWord("BITMAP") ? 0 : isWord("ICON") ? 1 : 2;
                advance();
                std::string file;
                if (!name(&key) || !string(&file)) return false;
                const EmbeddedFile* f = nullptr;
                for (std::size_t i = 0; i < fileCount; ++i)
                    if (file == files[i].name) f = &files[i];
                // CheckResourceText recognises this failure by its wording, so the two must be
                // changed together.
                if (!f) return fail("file not embedded: " + file);
                // The bytes are copied, so the embedded files need not outlive the call.
                r->files[kind][key].assign(f->data, f->data + f->size);
            } else {
                return fail("unknown resource " + tok.text);
            }
        }
        return true;
    }
};

// Builds the menu from the leaves up: for a popup the submenu is made first and its handle is
// passed in place of an id. Only the outermost level can be a menu bar.
HMENU BuildMenu(const std::vector<MenuNode>& items, bool bar) {
    HMENU m = bar ? CreateMenu() : CreatePopupMenu();
    for (const MenuNode& n : items) {
        if (n.popup)
            AppendMenu(m, MF_POPUP | n.flags, UINT_PTR(BuildMenu(n.items, false)), n.text.c_str());
        else if (n.flags & MF_SEPARATOR)
            AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenu(m, MF_STRING | n.flags, n.id, n.text.c_str());
    }
    return m;
}

// A null module means the whole chain. The pointer leads into the set and is good for as long as
// that set is registered.
const std::vector<unsigned char>* FindFile(HINSTANCE module, const char* name, int kind, const void* from) {
    const std::string key = KeyOf(name);
    for (const ModuleResources* r : Chain(module, module == nullptr, from)) {
        auto it = r->files[kind].find(key);
        if (it != r->files[kind].end()) return &it->second;
    }
    return nullptr;
}

}  // namespace

bool RegisterModuleResources(const void* anchor, const char* text, const EmbeddedFile* files, std::size_t fileCount) {
    // The text is parsed into a new set first, so a text with an error leaves the registered sets
    // as they were.
    auto r = std::make_unique<ModuleResources>();
    r->anchor = anchor;
    r->source = text ? text : "";
    Parser p(text ? text : "");
    if (!p.parse(r.get(), files, fileCount)) {
        std::fprintf(stderr, "resources: %s\n", p.error.c_str());
        return false;
    }
    // A module loaded again replaces what it registered before; a module may carry several
    // resource files, each its own set.
    auto& sets = Sets();
    // The path is found before the set is moved into the list. Below, both path and text must
    // match for a replacement: a module's second text has the same path but differs, so it is kept
    // beside the first.
    const std::string path = SetPath(*r);
    for (size_t i = 0; i < sets.size(); ++i)
        if (SetPath(*sets[i]) == path && !path.empty() && sets[i]->source == r->source) {
            // This frees the old set, and with it the templates, accelerator tables and file bytes
            // handed out from it. One match is enough, since every registration clears its own
            // double before adding a set.
            sets.erase(sets.begin() + long(i));
            break;
        }
    sets.push_back(std::move(r));
    return true;
}

void UnregisterModuleResources(const void* anchor) {
    auto& sets = Sets();
    // Removes one set per call, the first with this anchor. Pointers handed out from it end here.
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]->anchor == anchor) {
            sets.erase(sets.begin() + long(i));
            return;
        }
}

bool CheckResourceText(const char* text, std::string* error) {
    ModuleResources r;
    Parser p(text ? text : "");
    // Files are not checked here: only the text.
    const bool ok = p.parse(&r, nullptr, 0) || p.error.find("file not embedded") != std::string::npos;
    if (error) *error = ok ? std::string() : p.error;
    return ok;
}

void ResetResourcesForTests() { g_resourceModule = nullptr; }

// Answers the previous choice as it was stored, possibly null, so that a caller can set a module
// for a while and then put the old one back.
HINSTANCE SetResourceHandle(HINSTANCE module) {
    HINSTANCE old = g_resourceModule;
    g_resourceModule = module;
    return old;
}

HINSTANCE GetResourceHandle() { return g_resourceModule ? g_resourceModule : ProgramInstance(); }

// Looks only in the module set by SetResourceHandle and then in the program. Entries held by other
// modules or the built-in set are not reported, and the answer is then null.
HINSTANCE FindResourceModule(const char* name, ResourceKind kind) {
    const std::string key = KeyOf(name);
    auto has = [&](const ModuleResources* r) {
        switch (kind) {
        // A string has only a number, passed in the pointer itself, so a textual name finds none.
        case ResourceKind::String: return IS_INTRESOURCE(name) && r->strings.count(UINT(std::uintptr_t(name))) != 0;
        case ResourceKind::Menu: return r->menus.count(key) != 0;
        case ResourceKind::Accelerators: return r->accels.count(key) != 0;
        case ResourceKind::Dialog: return r->dialogs.count(key) != 0;
        case ResourceKind::Bitmap: return r->files[0].count(key) != 0;
        case ResourceKind::Icon: return r->files[1].count(key) != 0;
        case ResourceKind::Cursor: return r->files[2].count(key) != 0;
        }
        return false;
    };
    std::vector<HINSTANCE> candidates;
    if (g_resourceModule) candidates.push_back(g_resourceModule);
    candidates.push_back(ProgramInstance());
    for (HINSTANCE m : candidates)
        for (const ModuleResources* r : Chain(m, false))
            if (has(r)) return m;
    return nullptr;
}

// The exported lookups below pass the address they return to, so that a module's own code
// finds its own resources first (see Chain).
#define BRV_CALLER __builtin_return_address(0)

namespace {

// Shared by the string lookups. out may be null when only the existence of the text matters; it is
// left alone when nothing is found.
bool StringOf(UINT id, std::string* out, HINSTANCE module, const void* from) {
    for (const ModuleResources* r : Chain(module, module == nullptr, from)) {
        auto it = r->strings.find(id);
        if (it != r->strings.end()) {
            if (out) *out = it->second;
            return true;
        }
    }
    return false;
}

// Walks the same chain as a lookup without a module, so the set it answers is the one such a
// lookup from the same place would use.
const ModuleResources* SetHolding(const char* name, ResourceKind kind, const void* from) {
    const std::string key = KeyOf(name);
    for (const ModuleResources* r : Chain(nullptr, true, from)) {
        switch (kind) {
        case ResourceKind::String:
            if (IS_INTRESOURCE(name) && r->strings.count(UINT(std::uintptr_t(name)))) return r;
            break;
        case ResourceKind::Menu:
            if (r->menus.count(key)) return r;
            break;
        case ResourceKind::Accelerators:
            if (r->accels.count(key)) return r;
            break;
        case ResourceKind::Dialog:
            if (r->dialogs.count(key)) return r;
            break;
        case ResourceKind::Bitmap:
        case ResourceKind::Icon:
        case ResourceKind::Cursor:
            if (r->files[kind == ResourceKind::Bitmap ? 0 : kind == ResourceKind::Icon ? 1 : 2].count(key)) return r;
            break;
        }
    }
    return nullptr;
}

}  // namespace

// Sets the address lookups are made for while the object lives. The previous one is kept and put
// back by the destructor, so callers can be nested, provided they end in reverse order. The
// setting holds for the current thread only.
ResourceCaller::ResourceCaller(const void* address) : m_previous(g_caller) { g_caller = address; }
ResourceCaller::~ResourceCaller() { g_caller = m_previous; }

// Must not be inlined: the return address would then be that of the function around it, and the
// search could start in the wrong module. The same holds for the other lookups marked so.
__attribute__((noinline)) bool LoadStringExists(UINT id, std::string* out, HINSTANCE module) {
    return StringOf(id, out, module, BRV_CALLER);
}

// A missing string and an empty one both give an empty text; LoadStringExists tells them apart.
__attribute__((noinline)) std::string LoadStringText(UINT id, HINSTANCE module) {
    std::string s;
    StringOf(id, &s, module, BRV_CALLER);
    return s;
}

__attribute__((noinline)) int LoadString(HINSTANCE module, UINT id, char* buf, int size) {
    std::string s;
    if (!StringOf(id, &s, module, BRV_CALLER) || !buf || size <= 0) {
        // The buffer is ended even when no string is found, so the caller does not read old
        // contents.
        if (buf && size > 0) buf[0] = 0;
        return 0;
    }
    // One byte is kept for the final null. "Ready" into a buffer of 4 gives min(5, 3) = 3, so
    // "Rea" is stored and 3 is returned.
    const int n = std::min(int(s.size()), size - 1);
    std::memcpy(buf, s.data(), size_t(n));
    buf[n] = 0;
    return n;
}

__attribute__((noinline)) HMENU LoadMenu(HINSTANCE module, const char* name) {
    const std::string key = KeyOf(name);
    for (const ModuleResources* r : Chain(module, module == nullptr, BRV_CALLER)) {
        auto it = r->menus.find(key);
        // Each call builds a new menu, so changes made to one do not show in the next.
        if (it != r->menus.end()) return BuildMenu(it->second.items, true);
    }
    return nullptr;
}

__attribute__((noinline)) HACCEL LoadAccelerators(HINSTANCE module, const char* name) {
    const std::string key = KeyOf(name);
    for (const ModuleResources* r : Chain(module, module == nullptr, BRV_CALLER)) {
        auto it = r->accels.find(key);
        if (it == r->accels.end()) continue;
        // The set is const here, but loadedAccels is mutable, so the table can be made on the
        // first load and found again later. A new entry starts as null.
        std::unique_ptr<AccelObj>& loaded = r->loadedAccels[key];
        if (!loaded && !it->second.empty()) {
            loaded = std::make_unique<AccelObj>();
            loaded->entries = it->second;
            loaded->ofModule = true;
        }
        // Null if the resource has no entries. The search stops here all the same and does not go
        // on to a later set.
        return loaded.get();
    }
    return nullptr;
}

// The template is not copied; the pointer leads into the set that holds it.
__attribute__((noinline)) const DialogTemplate* FindDialogTemplate(HINSTANCE module, const char* name) {
    const std::string key = KeyOf(name);
    for (const ModuleResources* r : Chain(module, module == nullptr, BRV_CALLER)) {
        auto it = r->dialogs.find(key);
        if (it != r->dialogs.end()) return &it->second;
    }
    return nullptr;
}

// Names come in chain order and sorted within each set. One that several sets define is listed
// once, at its first place.
std::vector<std::string> DialogTemplateNames(HINSTANCE module) {
    std::vector<std::string> out;
    for (const ModuleResources* r : Chain(module, module == nullptr))
        for (const auto& d : r->dialogs)
            if (std::find(out.begin(), out.end(), d.first) == out.end()) out.push_back(d.first);
    return out;
}

__attribute__((noinline)) const std::vector<unsigned char>* FindResourceData(HINSTANCE module, const char* name,
                                                                             ResourceKind kind) {
    const int k = kind == ResourceKind::Bitmap   ? 0
                  : kind == ResourceKind::Icon   ? 1
                  : kind == ResourceKind::Cursor ? 2
                                                 : -1;
    // Only bitmaps, icons and cursors are kept as file bytes, so other kinds have no data to give.
    return k < 0 ? nullptr : FindFile(module, name, k, BRV_CALLER);
}

__attribute__((noinline)) std::string ResourceOrigin(const char* name, ResourceKind kind) {
    const ModuleResources* r = SetHolding(name, kind, BRV_CALLER);
    // The cast is needed because SetPath may fill in the remembered path. An empty answer means
    // that no set has the resource or that its file is not known.
    return r ? SetPath(*const_cast<ModuleResources*>(r)) : std::string();
}

// Builds a copy for the caller, so the list stays usable when sets come and go. The built-in set
// is not part of it.
std::vector<ResourceSetInfo> RegisteredResourceSets() {
    std::vector<ResourceSetInfo> out;
    for (auto& r : Sets()) {
        ResourceSetInfo i;
        i.path = SetPath(*r);
        i.anchor = r->anchor;
        for (const auto& [id, text] : r->strings) i.strings.push_back(id);
        for (const auto& m : r->menus) i.menus.push_back(m.first);
        for (const auto& a : r->accels) i.accelerators.push_back(a.first);
        for (const auto& d : r->dialogs) i.dialogs.push_back(d.first);
        out.push_back(std::move(i));
    }
    return out;
}

__attribute__((noinline)) HBITMAP LoadBitmap(HINSTANCE module, const char* name) {
    const std::vector<unsigned char>* data = FindFile(module, name, 0, BRV_CALLER);
    if (!data) return nullptr;
    QImage img = QImage::fromData(data->data(), int(data->size()));
    if (img.isNull()) return nullptr;
    // This format has four bytes to a pixel, which the 32-bit bitmap below needs, and it ignores
    // transparency.
    img = img.convertToFormat(QImage::Format_RGB32);
    // Rows are packed without gaps: an image of 10 by 3 takes 120 bytes, and its third row starts
    // at 2 * 10 * 4 = 80.
    std::vector<unsigned char> bits(size_t(img.width()) * size_t(img.height()) * 4);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(bits.data() + size_t(y) * size_t(img.width()) * 4, img.constScanLine(y), size_t(img.width()) * 4);
    return CreateBitmap(img.width(), img.height(), 1, 32, bits.data());
}

static IconObj* LoadIconKind(HINSTANCE module, const char* name, int kind, int cx, int cy, const void* from) {
    const std::vector<unsigned char>* data = FindFile(module, name, kind, from);
    if (!data) return nullptr;
    QImage img = QImage::fromData(data->data(), int(data->size()));
    if (img.isNull()) return nullptr;
    // Scaled only when both sizes are given, and to exactly that size, without keeping the
    // proportions.
    if (cx > 0 && cy > 0) img = img.scaled(cx, cy);
    // A new object for each call, which DestroyIcon deletes.
    return new IconObj{img};
}

__attribute__((noinline)) HICON LoadIcon(HINSTANCE module, const char* name) {
    return LoadIconKind(module, name, 1, 0, 0, BRV_CALLER);
}
__attribute__((noinline)) HCURSOR LoadCursor(HINSTANCE module, const char* name) {
    if (!module && IS_INTRESOURCE(name)) {
        const int id = int(std::uintptr_t(name));
        // Stock cursors are shared statics without an image, told apart by their id; the same id
        // gives the same handle each time. They are answered only for a numeric name without a
        // module.
        static IconObj stock[3] = {{QImage(), 32512}, {QImage(), 32513}, {QImage(), 32514}};
        static IconObj starting{QImage(), 32650};
        // The id minus 32512 is the index, so 32513 gives entry 1.
        if (id >= 32512 && id <= 32514) return &stock[id - 32512];
        if (id == 32650) return &starting;
    }
    return LoadIconKind(module, name, 2, 0, 0, BRV_CALLER);
}

int StockCursorId(HCURSOR cursor) { return cursor ? cursor->stock : 0; }

// Null both for no cursor and for a stock one, so StockCursorId has to be asked to tell these
// apart.
const QImage* CursorImage(HCURSOR cursor) { return cursor && !cursor->stock ? &cursor->image : nullptr; }
BOOL DestroyIcon(HICON icon) {
    delete icon;
    return TRUE;
}

__attribute__((noinline)) HANDLE LoadImage(HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT) {
    // LoadBitmap would take its own return address, which lies in this function, for the caller.
    // Recording the real caller puts that module into the chain ahead of it, and for the same
    // reason the last line needs to pass no address.
    const ResourceCaller caller(BRV_CALLER);
    // The size asked for is not applied to bitmaps.
    if (type == IMAGE_BITMAP) return LoadBitmap(module, name);
    return LoadIconKind(module, name, type == IMAGE_ICON ? 1 : 2, cx, cy, nullptr);
}

// Accelerators.

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return nullptr;
    auto* a = new AccelObj;
    // The entries are copied, so the caller's array may go at once. The table is the caller's to
    // destroy.
    a->entries.assign(entries, entries + count);
    return a;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    // A table loaded from a module's resources belongs to its set and is handed out again on later
    // loads, so deleting it here would leave the set with a dead pointer.
    if (!table || table->ofModule) return FALSE;
    delete table;
    return TRUE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
    if (!table) return 0;
    // Without an output array the answer is the number of entries, so a caller can size the array
    // first.
    if (!out) return int(table->entries.size());
    const int n = std::min(count, int(table->entries.size()));
    for (int i = 0; i < n; ++i) out[i] = table->entries[size_t(i)];
    return n;
}

int TranslateAccelerator(HWND w, HACCEL table, const MSG* m) {
    if (!table || !m || !w) return 0;
    // Entries with FVIRTKEY are matched on key-down messages and the others on character messages,
    // so any other message is left alone.
    const bool keyDown = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
    const bool chr = m->message == WM_CHAR || m->message == WM_SYSCHAR;
    if (!keyDown && !chr) return 0;
    // GetKeyState is negative while a key is held, as its top bit is then set.
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // A system key without Alt (F10) says so in its context bit.
    const bool sys = m->message == WM_SYSKEYDOWN || m->message == WM_SYSCHAR;
    const bool alt = (sys && (m->lParam & (LPARAM(1) << 29))) || GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : table->entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != WORD(m->wParam)) continue;
            // The modifiers must match exactly, so an entry for Ctrl+S does not fire on
            // Ctrl+Shift+S.
            if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt)
                continue;
        } else {
            if (!chr || a.key != WORD(m->wParam)) continue;
            // Only Alt is compared, since Shift and Ctrl have already shaped the character: Ctrl+C
            // arrives as 3.
            if (bool(a.fVirt & FALT) != alt) continue;
        }
        // The high word of 1 tells the handler that the command came from an accelerator. The
        // command runs before SendMessage returns and may free this table, so the loop has to end
        // here without reading further entries.
        SendMessage(w, WM_COMMAND, MAKELONG(a.cmd, 1), 0);
        return 1;
    }
    // 0 tells the caller that the message is still to be handled; 1 above means it has been used
    // up.
    return 0;
}

}  // namespace plat
