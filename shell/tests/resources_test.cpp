// The shell's resources as a user meets them: every dialog as its template lays it out (no
// control covers another or runs past the dialog, every text fits the room its control gives
// it in the dialog's font), menus whose items each have a key of their own, and every module's
// own resources found by its own code where ids repeat between modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "dialogs.h"
#include "plat/app.h"
#include "plat/module.h"
#include "plat/plat.h"

using namespace plat;

namespace {

struct Control {
    HWND hwnd;
    std::string cls, text;
    DWORD style;
    RECT rect;  // in the dialog's client area
};

std::string ClassOf(HWND w) {
    char buf[64] = {};
    GetClassName(w, buf, sizeof buf);
    return buf;
}

bool Is(const Control& c, const char* cls) {
    std::string a = c.cls, b = cls;
    for (char& ch : a) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return a == b;
}

bool Overlap(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

std::string Describe(const Control& c) {
    return c.cls + " \"" + c.text + "\" (" + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + ")-(" +
           std::to_string(c.rect.right) + "," + std::to_string(c.rect.bottom) + ")";
}

std::vector<Control> Controls(HWND dlg) {
    std::vector<Control> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!(GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE)) continue;  // the dialog itself is hidden
        RECT r;
        GetWindowRect(c, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(dlg, &a);
        ScreenToClient(dlg, &b);
        out.push_back(
            {c, ClassOf(c), GetWindowTextString(c), DWORD(GetWindowLongPtr(c, GWL_STYLE)), RECT{a.x, a.y, b.x, b.y}});
    }
    return out;
}

// The text a control shows: without mnemonic marks, one entry per line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            out.back() += text[++i];
        else if (text[i] == '\n')
            out.emplace_back();
        else
            out.back() += text[i];
    }
    return out;
}

// Room a control leaves for its text beside its own parts (a check box's box, a button's edge).
int Furniture(const Control& c) {
    if (!Is(c, kButtonClass)) return 0;
    switch (c.style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE: return 20;
    case BS_GROUPBOX: return 16;
    default: return 8;
    }
}

std::intptr_t NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

TEST(ShellDialogLayout, EveryTemplateFitsItsControlsAndTheirTexts) {
    ASSERT_TRUE(InitGuiDefault());
    shell::RegisterPictureButton();
    RegisterCommonControls();  // the tool panes' dialogs have a check list
    const std::vector<std::string> names = DialogTemplateNames();
    ASSERT_GE(names.size(), 8u);  // the shell's, the tool panes' and the class library's New dialog
    for (const std::string& name : names) {
        const DialogTemplate* t = FindDialogTemplate(nullptr, name.c_str());
        ASSERT_NE(t, nullptr);
        SCOPED_TRACE("dialog " + name + " \"" + t->caption + "\"");
        HWND dlg = CreateDialogIndirectParam(*t, nullptr, NoProc, 0);
        ASSERT_NE(dlg, nullptr);
        RECT client;
        GetClientRect(dlg, &client);
        const std::vector<Control> controls = Controls(dlg);
        EXPECT_EQ(controls.size(), t->items.size()) << "a control was not made";
        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            EXPECT_TRUE(a.rect.left >= 0 && a.rect.top >= 0 && a.rect.right <= client.right &&
                        a.rect.bottom <= client.bottom)
                << Describe(a) << " runs past the dialog";
            // A group box frames the controls inside it.
            if (Is(a, kButtonClass) && (a.style & BS_TYPEMASK) == BS_GROUPBOX) continue;
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Control& b = controls[j];
                if (Is(b, kButtonClass) && (b.style & BS_TYPEMASK) == BS_GROUPBOX) continue;
                EXPECT_FALSE(Overlap(a.rect, b.rect)) << Describe(a) << " covers " << Describe(b);
            }
        }
        // Texts of labels, buttons and boxes in the font the dialog gave them.
        HDC dc = GetDC(dlg);
        for (const Control& c : controls) {
            if (c.text.empty() || Is(c, kEditClass) || Is(c, kListBoxClass) || Is(c, kComboBoxClass)) continue;
            if (!Is(c, kStaticClass) && !Is(c, kButtonClass)) continue;
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(c.hwnd, WM_GETFONT, 0, 0)));
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            const std::vector<std::string> lines = Lines(c.text);
            for (const std::string& l : lines) {
                SIZE ext;
                GetTextExtentPoint32(dc, l.c_str(), int(l.size()), &ext);
                EXPECT_LE(ext.cx + Furniture(c), c.rect.right - c.rect.left)
                    << "\"" << l << "\" is cut in " << Describe(c);
            }
            if (Is(c, kStaticClass)) {
                EXPECT_LE(int(lines.size()) * tm.tmHeight, c.rect.bottom - c.rect.top)
                    << "lines are cut in " << Describe(c);
            }
            SelectObject(dc, old);
        }
        ReleaseDC(dlg, dc);
        DestroyWindow(dlg);
    }
}

namespace {

// The key of a menu text: the letter after a single "&", lower case; 0 without one.
char Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

void CheckPopup(HMENU m, const std::string& path) {
    std::vector<std::pair<char, std::string>> keys;
    for (int i = 0, n = GetMenuItemCount(m); i < n; ++i) {
        char buf[256] = {};
        GetMenuString(m, UINT(i), buf, sizeof buf, MF_BYPOSITION);
        const std::string text = buf;
        if (const char k = Mnemonic(text)) {
            for (const auto& [other, otherText] : keys)
                EXPECT_NE(other, k) << path << ": \"" << text << "\" and \"" << otherText << "\" share a key";
            keys.emplace_back(k, text);
        }
        if (HMENU sub = GetSubMenu(m, i)) CheckPopup(sub, path + " > " + text);
    }
}

}  // namespace

TEST(ShellMenus, EveryItemOfAMenuHasAKeyOfItsOwn) {
    HMENU bar = LoadMenu(nullptr, MAKEINTRESOURCE(26624));
    ASSERT_NE(bar, nullptr);
    CheckPopup(bar, "menu bar");
    DestroyMenu(bar);
}

// Every module of the suite loaded at once, as a day's work loads them. Where two modules hold a
// resource of one id (command mode's dialog and the schematic editor's Visibility page, say),
// each module's own code gets its own, in whichever order they were loaded; and no module gives
// one id twice.
TEST(ModuleResources, EachModuleFindsItsOwnWhereIdsRepeat) {
    SetLibraryFolder(BRV_BINARY_DIR "/lib");
    // Let go again at the end, so that the other cases meet the shell's resources alone.
    struct Loaded {
        std::vector<HMODULE> modules;
        ~Loaded() {
            for (auto m = modules.rbegin(); m != modules.rend(); ++m) FreeLibrary(*m);
        }
    } loaded;
    for (const char* name : {"Schemar", "Symbol", "Project", "JQ", "YQCMD", "Splash"}) {
        loaded.modules.push_back(LoadLibrary(name));
        ASSERT_NE(loaded.modules.back(), nullptr) << name << ": " << LastLoadError();
    }
    const std::vector<ResourceSetInfo> sets = RegisteredResourceSets();
    struct Kind {
        ResourceKind kind;
        const char* what;
        std::vector<std::string> (*names)(const ResourceSetInfo&);
    };
    const Kind kinds[] = {
        {ResourceKind::Dialog, "dialog", [](const ResourceSetInfo& s) { return s.dialogs; }},
        {ResourceKind::Menu, "menu", [](const ResourceSetInfo& s) { return s.menus; }},
        {ResourceKind::Accelerators, "accelerators", [](const ResourceSetInfo& s) { return s.accelerators; }},
        {ResourceKind::String, "string",
         [](const ResourceSetInfo& s) {
             std::vector<std::string> out;
             for (UINT id : s.strings) out.push_back(std::to_string(id));
             return out;
         }},
    };
    int repeated = 0;
    for (const Kind& k : kinds) {
        std::map<std::string, std::vector<const ResourceSetInfo*>> holders;
        for (const ResourceSetInfo& s : sets)
            for (const std::string& n : k.names(s)) holders[n].push_back(&s);
        for (const auto& [name, in] : holders) {
            if (in.size() < 2) continue;
            const std::string id = k.kind == ResourceKind::String ? std::string() : name;
            const char* asked = k.kind == ResourceKind::String ? MAKEINTRESOURCE(UINT(std::stoul(name))) : id.c_str();
            for (const ResourceSetInfo* h : in) {
                SCOPED_TRACE(std::string(k.what) + " " + name + " of " + h->path);
                EXPECT_EQ(std::count_if(in.begin(), in.end(), [&](const auto* o) { return o->path == h->path; }), 1)
                    << "given twice in one module";
                const ResourceCaller caller(h->anchor);
                EXPECT_EQ(ResourceOrigin(asked, k.kind), h->path);
                ++repeated;
            }
        }
    }
    // Command mode's dialog 109 is one of them: the check above looked at something.
    EXPECT_GT(repeated, 0);
}
