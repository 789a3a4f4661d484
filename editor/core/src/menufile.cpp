/*
 * Reads menu description files into UserMenu objects, turns them into Windows menus on demand and
 * keeps them in step with the variables their texts name. menu_get finds or creates a menu by name
 * and has menu_load parse its file; menu_display then creates and fills the handles, for a popup
 * or for the menu bar. Loading also records which texts name variables, and menu_update_uses
 * expands those texts again when a variable changes. Submenus are shared by pointer, so one menu
 * may hang under several parents and under the bar, and the checks against loops keep that graph
 * walkable.
 */
#include "menufile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "edinput.h"
#include "edhooks.h"
#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edutil.h"
#include "variables.h"

namespace {

// One variable named by one text of a menu. A label naming two variables gets two records, so a
// change of either one expands the whole text again.
struct TextUse {
    std::string variable;
    UserMenu* menu;
    std::string text;  // as written in the file
    int position;
    int kind;  // 0 label, 1 submenu name
    int sub;   // submenu index for kind 1
};

// Owns the menus that subs and g_uses point to. Each one is allocated on its own, so those raw
// pointers stay valid while the vector grows.
std::vector<std::unique_ptr<UserMenu>> g_menus;
// The commands of the loaded menus in one table, each menu's in a run starting at its
// command_base. Entries are only appended until menu_free_tables, because removing one would shift
// the indexes of later menus.
std::vector<std::string> g_commands;
std::vector<TextUse> g_uses;
// The menu bar on display: a copy of a menu in g_menus with its own handle, sharing the submenu
// objects.
std::unique_ptr<UserMenu> g_static;

std::string quoted_keyword(const char* k) { return std::string("`") + k + "'"; }

// Drops trailing blanks first so that a closing quote is the last character, then one pair of
// quotes: `"file menu"  ` gives `file menu`. Null gives an empty string, and a lone quote stays as
// it is.
std::string unquote(const char* args) {
    std::string s = args ? args : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The expansion of a text with the variables it names.
bool expand(const std::string& text, std::string* out, std::vector<std::string>* names) {
    int count = 0;
    char** list = nullptr;
    char* e = expand_variables(text.c_str(), &count, &list);
    // Here *out stays as the caller left it, unlike the failure below, which puts the offending
    // name there.
    if (!e) return false;
    bool ok = count >= 0;
    if (ok) {
        *out = e;
        // Names are appended, so a caller reusing its vector must clear it first.
        for (char** p = list; p && *p; ++p) names->push_back(*p);
    } else {
        *out = e;  // the illegal name
    }
    nu_free(e);
    free_array(list);
    return ok;
}

bool has_blank(const std::string& s) { return s.find_first_of(" \t") != std::string::npos; }

// One word of a submenu name, or the error text ("more than one", "no submenu").
bool one_word(const std::string& text, std::string* word, bool* several) {
    char a[1024], extra = 0;
    // "sub" gives 1, "sub other" gives 2, and blank text gives EOF, which fails with *several
    // false. The width leaves room for the terminator; a word longer than 1023 characters spills
    // into extra and counts as several.
    const int n = std::sscanf(text.c_str(), "%1023s %c", a, &extra);
    *several = n == 2;
    if (n != 1) return false;
    *word = a;
    return true;
}

// Whether a menu leads to the target through the submenus read so far (itself included): such
// a submenu would put a menu inside itself.
bool leads_to(const UserMenu* from, const UserMenu* target) {
    std::vector<const UserMenu*> seen, todo{from};
    while (!todo.empty()) {
        const UserMenu* m = todo.back();
        todo.pop_back();
        if (m == target) return true;
        // Two parents can share a submenu; skipping menus already visited avoids walking the
        // shared part again and guarantees an end.
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
        seen.push_back(m);
        for (const UserMenu* s : m->subs) todo.push_back(s);
    }
    return false;
}

UserMenu* find_by_name(const std::string& name) {
    for (auto& m : g_menus)
        if (m->name == name) return m.get();
    return nullptr;
}

// Clears MENU_BUILT together with the handle, so that the next menu_display creates and fills a
// new one instead of taking the menu for ready.
void destroy_handle(UserMenu* m) {
    if (m->handle) io_menu_destroy(m->handle);
    m->handle = nullptr;
    m->flags &= ~MENU_BUILT;
}

// The position of item i in its Windows menu: empty labels are left out of a menu bar.
int windows_position(const UserMenu* m, int item, bool bar) {
    // With command labels "File", "" and "Edit", item 2 is at position 1 in a bar but at 2 in a
    // popup. Only commands (kind 1) are left out; a submenu with an empty label still counts.
    int pos = 0;
    for (int i = 0; i < item; ++i)
        if (!(bar && m->kinds[std::size_t(i)] == 1 && m->labels[std::size_t(i)].empty())) ++pos;
    return pos;
}

// Reads the file while counting lines, so that syntax errors name the line last read. The text
// given to syntax follows the line number directly and so brings its own ", ".
struct Reader {
    std::FILE* f;
    std::string file;
    int line = 0;
    char* next(int flags) { return read_text_line(f, flags, &line, nullptr); }
    void syntax(const char* what) {
        message_outf("\nSyntax error, file: %s, line: %u%s", file.c_str(), unsigned(line), what);
    }
};

}  // namespace

// Never returns null: a menu whose file can't be read stays in g_menus without MENU_LOADED, and
// the next call tries the file again. Callers must check that flag before relying on the contents.
// The menu may also exist already as an empty entry made when another menu named it as a submenu.
UserMenu* menu_get(const char* name) {
    UserMenu* m = find_by_name(name ? name : "");
    if (!m) {
        g_menus.push_back(std::make_unique<UserMenu>());
        m = g_menus.back().get();
        m->name = name ? name : "";
    }
    if (!(m->flags & MENU_LOADED)) menu_load(m);
    return m;
}

// Parses into locals and moves them into the menu, g_commands and g_uses only after the whole file
// was accepted, so a bad file leaves no commands or uses behind. The file is a "[pmenu]" header
// with options, then "[text use]" followed by pairs of "text" and "string" lines. Returns 1 when
// loaded, 0 after a message.
int menu_load(UserMenu* m) {
    static const char* const kExt[] = {".mnu", nullptr};
    char* full = nullptr;
    char** dirs = path_list_copy(&path_k_list);
    std::FILE* f = path_open(m->name.c_str(), kExt, "r", dirs, &full);
    free_array(dirs);
    const std::string file = full ? full : m->name + ".mnu";
    nu_free(full);
    if (!f) {
        message_outf("\nCan't read file '%s' : %s", file.c_str(), std::strerror(errno ? errno : ENOENT));
        return 0;
    }
    Reader r{f, file};
    UserMenu got;
    std::vector<TextUse> uses;
    std::vector<std::string> commands;
    bool have_columns = false, ok = false;
    // Every failure after the file is open must leave through here, as it closes the file and
    // empties the menu.
    auto fail = [&] {
        std::fclose(f);
        m->labels.clear();
        m->kinds.clear();
        m->subs.clear();
        return 0;
    };
    char* l = r.next(READ_SKIP_BLANK | READ_TRIM);
    if (!l) {
        message_outf("\nEnd of File came before end of entry, file: %s", file.c_str());
        return fail();
    }
    if (std::strcmp(l, "[pmenu]") != 0) {
        r.syntax((", expected " + quoted_keyword("[pmenu]")).c_str());
        return fail();
    }
    for (;;) {
        l = r.next(READ_SKIP_BLANK | READ_TRIM);
        if (!l) {
            if (std::ferror(f))
                message_outf("\nError reading file '%s' : %s", file.c_str(), std::strerror(errno));
            else
                message_outf("\nEnd of File came before end of entry, file: %s", file.c_str());
            return fail();
        }
        if (std::strcmp(l, "[text use]") == 0) break;
        if (std::strcmp(l, "[pmenu]") == 0 || (std::strncmp(l, "columns", 7) == 0 && have_columns)) {
            message_outf("\nDuplicate %s entry in input file: %s, line: %u",
                         quoted_keyword(l[0] == '[' ? "[pmenu]" : "columns").c_str(), file.c_str(), unsigned(r.line));
            return fail();
        }
        if (std::strncmp(l, "columns", 7) == 0) {
            unsigned c = 0, rows = 0;
            char extra = 0;
            // The trailing %c catches surplus text: "columns 2 5" gives 2, "columns 2 5 x" gives 3
            // and is refused.
            const int n = std::sscanf(l + 7, "%u %u %c", &c, &rows, &extra);
            if (n < 2) {
                r.syntax(", too few arguments");
                return fail();
            }
            if (n > 2) {
                r.syntax(", too many arguments");
                return fail();
            }
            if (c == 0 || rows == 0) {
                r.syntax(", arguments can't be zero");
                return fail();
            }
            // Past an int the grid holds every item anyway; a cast would make the count negative.
            got.columns = int(std::min<unsigned>(c, INT_MAX));
            got.rows = int(std::min<unsigned>(rows, INT_MAX));
            have_columns = true;
            continue;
        }
        // These options are accepted and ignored; any other word is an error.
        if (!std::strncmp(l, "buttons", 7) || !std::strncmp(l, "cache", 5) || !std::strncmp(l, "just", 4) ||
            !std::strncmp(l, "title", 5))
            continue;
        r.syntax(", unrecognized keyword");
        return fail();
    }
    for (;;) {
        l = r.next(READ_SKIP_BLANK);
        if (!l) {
            if (std::ferror(f)) {
                message_outf("\nError reading file '%s' : %s", file.c_str(), std::strerror(errno));
                return fail();
            }
            ok = true;
            break;
        }
        if (std::strncmp(l, "text", 4) != 0) {
            r.syntax((", expected " + quoted_keyword("text")).c_str());
            return fail();
        }
        const char* label = l + 4;
        // Only one separator is dropped, and the line was read without READ_TRIM, so further
        // leading blanks belong to the label.
        if (*label == ' ' || *label == '\t') ++label;
        // Taken before the label is added, so it is the index this item will have in labels and
        // kinds.
        const int position = int(got.labels.size());
        std::string shown;
        std::vector<std::string> names;
        if (!expand(label, &shown, &names)) {
            message_outf("\nIllegal variable name: %s", shown.c_str());
            message_outf(", file: %s, line: %u", file.c_str(), unsigned(r.line));
            return fail();
        }
        for (const std::string& n : names) uses.push_back(TextUse{n, m, label, position, 0, 0});
        l = r.next(READ_SKIP_BLANK);
        if (!l) {
            message_outf("\nEnd of File came before end of entry, file: %s", file.c_str());
            return fail();
        }
        if (std::strncmp(l, "string", 6) != 0) {
            r.syntax((", expected " + quoted_keyword("string")).c_str());
            return fail();
        }
        const char* cmd = l + 6;
        while (*cmd == ' ' || *cmd == '\t') ++cmd;
        got.labels.push_back(shown);
        // The kind decides which list the item also goes into: commands for 1, subs for 0. Those
        // lists have no gaps, so for the items Open, a submenu and Quit the kinds are 1, 0, 1,
        // with two commands and one sub.
        if (std::strncmp(cmd, ":popup", 6) != 0) {
            got.kinds.push_back(1);
            commands.push_back(cmd);
            continue;
        }
        std::string word;
        bool several = false;
        if (!one_word(cmd + 6, &word, &several)) {
            r.syntax(several ? ", more than one submenu name" : ", missing name of submenu");
            return fail();
        }
        std::string value;
        names.clear();
        if (!expand(word, &value, &names)) {
            message_outf("\nIllegal variable name: %s", value.c_str());
            message_outf(", file: %s, line: %u", file.c_str(), unsigned(r.line));
            return fail();
        }
        const int sub = int(got.subs.size());
        for (const std::string& n : names) uses.push_back(TextUse{n, m, word, position, 1, sub});
        std::string subname = value;
        // The word in the file was single, but its variables may expand to text with blanks, so
        // the value is checked again: " tools " is cut to "tools", "a b" is refused.
        if (has_blank(value) && !one_word(value, &subname, &several)) {
            message_outf("Error: `%s' evaluated to `%s', which %s", word.c_str(), value.c_str(),
                         several ? "names more than one submenu" : "doesn't name a submenu");
            return fail();
        }
        got.kinds.push_back(0);
        UserMenu* s = find_by_name(subname);
        // An unknown submenu gets an entry with only its name; its file is not read here, so a
        // missing one doesn't stop the parent from loading.
        if (!s) {
            g_menus.push_back(std::make_unique<UserMenu>());
            s = g_menus.back().get();
            s->name = subname;
        }
        // If A is loaded with submenu B, loading B with submenu A finds B among A's subs and fails
        // here. A menu naming itself fails too.
        if (leads_to(s, m)) {
            r.syntax((", submenu " + quoted_keyword(subname.c_str()) + " leads back to this menu").c_str());
            return fail();
        }
        got.subs.push_back(s);
    }
    std::fclose(f);
    if (!ok) return fail();
    m->labels = std::move(got.labels);
    m->kinds = std::move(got.kinds);
    m->subs = std::move(got.subs);
    // Without a "columns" line the items form one column with a row for each.
    m->columns = have_columns ? got.columns : 1;
    m->rows = have_columns ? got.rows : int(m->labels.size());
    // Must be read before the commands are appended, so that it is the index of this menu's first
    // one.
    m->command_base = int(g_commands.size());
    for (std::string& c : commands) g_commands.push_back(std::move(c));
    for (TextUse& u : uses) g_uses.push_back(std::move(u));
    m->flags |= MENU_LOADED;
    return 1;
}

// Creates what is missing, fills the menu unless MENU_BUILT says it is filled, and shows it when
// show is nonzero. Kind 1 is the menu bar, anything else a popup. Returns 0 for a menu that is not
// loaded or has no items.
int menu_display(UserMenu* m, int kind, int show) {
    if (!m || !(m->flags & MENU_LOADED) || m->labels.empty()) return 0;
    const char* what = kind == 1 ? "static" : "popup";
    std::vector<UserMenu*> made;
    // Filling the menu needs a handle for each submenu, so these come first. They are only created
    // here, not filled. If one can't be created, those made in this call are destroyed again and
    // older ones are left alone.
    for (UserMenu* s : m->subs) {
        if (s->handle) continue;
        s->handle = io_menu_create(0);
        if (!s->handle) {
            message_outf("\n\aCould not create menu '%s' : reason unknown", s->name.c_str());
            for (UserMenu* d : made) destroy_handle(d);
            return 0;
        }
        made.push_back(s);
    }
    if (!m->handle) {
        m->handle = io_menu_create(kind == 1 ? 1 : 0);
        if (!m->handle) {
            message_outf("\n\aCould not %s the %s menu : reason unknown", "create", what);
            return 0;
        }
    }
    if (!(m->flags & MENU_BUILT)) {
        std::vector<char*> labels;
        for (std::string& l : m->labels) labels.push_back(l.data());
        std::vector<plat::HMENU> subs;
        for (UserMenu* s : m->subs) subs.push_back(s->handle);
        if (!io_menu_build(m->handle, kind == 1 ? 1 : 0, int(labels.size()), labels.data(), m->rows, m->columns,
                           m->kinds.data(), subs.data(), m->command_base)) {
            // Throws away a partly filled menu; the handle stays and MENU_BUILT stays unset, so
            // the next call builds it from empty.
            io_menu_empty(m->handle);
            message_outf("\n\aCould not %s the %s menu : reason unknown", "build", what);
            return 0;
        }
        m->flags |= MENU_BUILT;
    }
    if (!show) return 1;
    // The comma expression makes a popup count as shown whatever io_popup_menu does; only the bar
    // can fail here.
    const int shown = kind == 1 ? io_set_built_menu(frame_context(), m->handle)
                                : (io_popup_menu(canvas_context() ? canvas_context() : frame_context(), m->handle), 1);
    if (!shown) {
        message_outf("\n\aCould not %s the %s menu : reason unknown", "display", what);
        return 0;
    }
    return 1;
}

// A name takes precedence over the handle. This only searches, so unlike menu_get it neither
// creates nor loads a menu, and the handle of the bar itself is not found.
UserMenu* menu_find(const char* name, plat::HMENU handle) {
    if (name) return find_by_name(name);
    if (!handle) return nullptr;
    for (auto& m : g_menus)
        if (m->handle == handle) return m.get();
    return nullptr;
}

// The index counts through the commands of all menus: with a command_base of 10, the menu's third
// command is 12. The pointer leads into g_commands, so it must not be kept across a menu_load,
// which may move the strings.
const char* menu_item_command(int index) {
    return index >= 0 && std::size_t(index) < g_commands.size() ? g_commands[std::size_t(index)].c_str() : nullptr;
}

// Gives up the contents of the menus in g_menus while keeping their texts, so that the next
// menu_display can build them again. Submenus of the bar are only emptied, because the bar still
// refers to their handles.
void menu_release_built() {
    for (auto& m : g_menus) {
        if (m->handle) {
            if (m->flags & MENU_KEPT) {
                io_menu_empty(m->handle);
            } else {
                io_menu_destroy(m->handle);
                m->handle = nullptr;
            }
        }
        m->flags &= ~MENU_BUILT;
    }
}

// Expands again the texts that name the variable and updates labels and submenus, including those
// in menus already built. A text that no longer expands keeps its former value.
void menu_update_uses(const char* variable) {
    if (!variable) return;
    for (TextUse& u : g_uses) {
        if (u.variable != variable) continue;
        UserMenu* m = u.menu;
        std::string value;
        std::vector<std::string> names;
        if (!expand(u.text, &value, &names)) continue;
        if (u.kind == 0) {
            // The menu and the menu bar copied from it show the label.
            for (UserMenu* shown : {m, g_static && g_static->name == m->name ? g_static.get() : nullptr}) {
                // A menu emptied by menu_forget has no labels, so its older records end here.
                if (!shown || std::size_t(u.position) >= shown->labels.size()) continue;
                if (shown->handle && (shown->flags & MENU_BUILT)) {
                    const int pos = windows_position(shown, u.position, shown == g_static.get());
                    if (!io_menu_update_item(shown->handle, pos, value.c_str(), nullptr)) {
                        message_outf("\n\aCould not update menu '%s' : reason unknown", shown->name.c_str());
                        continue;
                    }
                }
                // Stored only after the Windows item was changed; if that fails, the label still
                // matches what is shown.
                shown->labels[std::size_t(u.position)] = value;
            }
            continue;
        }
        std::string word = value;
        bool several = false;
        if (has_blank(value) && !one_word(value, &word, &several)) {
            message_outf("\n\aError: '%s' evaluated to '%s', which%s", u.text.c_str(), value.c_str(),
                         several ? " names more than one submenu" : " doesn't name a submenu");
            continue;
        }
        UserMenu* sub = menu_get(word.c_str());
        if (!(sub->flags & MENU_LOADED) || std::size_t(u.sub) >= m->subs.size()) continue;
        // The new value may name a menu above this one, so the loop check of menu_load is repeated
        // before the submenu is put in place.
        if (leads_to(sub, m)) {
            message_outf("\n\aError: '%s' evaluated to '%s', which leads back to menu '%s'", u.text.c_str(),
                         value.c_str(), m->name.c_str());
            continue;
        }
        if (m->handle && (m->flags & MENU_BUILT)) {
            if (!sub->handle && !(sub->handle = io_menu_create(0))) {
                message_outf("\n\aCould not create menu '%s' : reason unknown", sub->name.c_str());
                continue;
            }
            // The position is counted as for a popup, since cm_mload builds the bar from a copy
            // and not from the menu itself.
            if (!io_menu_update_item(m->handle, windows_position(m, u.position, false), nullptr, sub->handle)) {
                message_outf("\n\aCould not update menu '%s' : reason unknown", m->name.c_str());
                continue;
            }
        }
        m->subs[std::size_t(u.sub)] = sub;
    }
}

// Drops the contents so that the next menu_get reads the file again. The object and its handle
// survive, the handle only emptied, because parent menus may still refer to both.
void menu_forget(UserMenu* m) {
    if (!m) return;
    m->flags &= ~(MENU_LOADED | MENU_BUILT);
    if (m->handle) io_menu_empty(m->handle);
    m->labels.clear();
    m->kinds.clear();
    m->subs.clear();
}

UserMenu* menu_static_bar() { return g_static.get(); }

// The records in g_uses still point to the menus destroyed here, so menu_free_tables must follow
// before a variable change is passed to menu_update_uses.
void menu_free_all() {
    if (g_static) destroy_handle(g_static.get());
    g_static.reset();
    for (auto& m : g_menus) destroy_handle(m.get());
    g_menus.clear();
}

// Meant for when the menus are gone: a menu still loaded would keep a command_base into the
// emptied table, and menu_item_command would return null for its items.
void menu_free_tables() {
    g_commands.clear();
    g_uses.clear();
}

// Makes the named menu the menu bar. With no name it asks for one, and the answer comes back
// through this same function.
void cm_mload(const char* args) {
    const std::string name = unquote(args);
    if (name.empty()) {
        ask_text(
            "\aPlease enter menu name: ", nullptr, "\n\aCommand aborted", [](const char* answer) { cm_mload(answer); },
            nullptr);
        return;
    }
    UserMenu* m = menu_get(name.c_str());
    if (!m) return;
    // The bar needs a handle of its own, as the same menu can also be used as a popup. The copied
    // handle belongs to the original and is dropped along with its built flag.
    auto copy = std::make_unique<UserMenu>(*m);
    copy->handle = nullptr;
    copy->flags &= ~MENU_BUILT;
    // The new bar is shown before the old one is given up, so a failure, also of loading the file,
    // leaves the old bar in place.
    if (!menu_display(copy.get(), 1, 1)) {
        if (copy->handle) io_menu_destroy(copy->handle);
        return;
    }
    // Unmark the old submenus before marking the new ones: a submenu in both bars would otherwise
    // lose MENU_KEPT, and menu_release_built would destroy a handle the bar uses.
    if (g_static)
        for (UserMenu* s : g_static->subs) s->flags &= ~MENU_KEPT;
    for (UserMenu* s : copy->subs) s->flags |= MENU_KEPT;
    if (g_static) destroy_handle(g_static.get());
    g_static = std::move(copy);
}

// Takes the bar off the frame before destroying any handle, so nothing on display is destroyed; if
// that fails, everything stays as it was.
void cm_remmenu(const char*) {
    if (!g_static) return;
    if (!io_set_built_menu(frame_context(), nullptr)) {
        message_out("\n\aCould not erase static menu : reason unknown");
        return;
    }
    // The submenus belong to g_menus and outlive the bar, so their handles and flags are reset for
    // a later menu_display to create anew.
    for (UserMenu* s : g_static->subs) {
        if (s->handle) io_menu_destroy(s->handle);
        s->handle = nullptr;
        s->flags &= ~(MENU_BUILT | MENU_KEPT);
    }
    destroy_handle(g_static.get());
    g_static.reset();
}

// Shows the named menu as a popup, asking for a name when there is none. If its file can't be
// loaded, menu_load has given the message and menu_display just returns 0.
void cm_popup(const char* args) {
    const std::string name = unquote(args);
    if (name.empty()) {
        ask_text(
            "\aPlease enter menu name: ", nullptr, "\n\aCommand aborted", [](const char* answer) { cm_popup(answer); },
            nullptr);
        return;
    }
    menu_display(menu_get(name.c_str()), 0, 1);
}
