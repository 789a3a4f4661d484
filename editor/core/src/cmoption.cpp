/*
 * Gives the settings dialogs their view of the editor: the text, yes/no state or limits of a
 * setting looked up by name, a way to run command lines, help and the simulator link. One class
 * serves both editors through two static objects, and a single flag decides which names are
 * withheld and which property visibility setting is meant. Values are read from the table of
 * variables at each call, so no copy here can go stale. ":option" opens the dialog on the current
 * frame and redraws afterwards.
 */
#include "cmoption.h"

#include <cstdint>
#include <cstdio>

#include "cmedit.h"
#include "edhooks.h"
#include "edmem.h"
#include "edoption.h"
#include "edsettings.h"
#include "edprogram.h"
#include "edstring.h"
#include "ipc.h"
#include "variables.h"

namespace {

// The settings of the editor on the core, by their names in its table of variables.
class CoreSettings : public EditorSettings {
public:
    explicit CoreSettings(bool symbols) : symbols_(symbols) {}
    std::string program() override { return ED_PROGRAM; }
    std::optional<std::string> value(const char* name) override {
        BuiltinVariable* v = hidden(name) ? nullptr : builtin_find(name);
        if (!v) return std::nullopt;
        char buf[64];
        switch (v->kind & VAR_TYPE_MASK) {
        case VAR_INT:
            // Read without counting: a counter moves on only when a command reads it.
            std::snprintf(buf, sizeof buf, "%d", int(*static_cast<std::int32_t*>(v->storage)));
            return std::string(buf);
        case VAR_REAL:
            // Six significant digits hide the rounding of a float: a stored 0.1, really
            // 0.100000001, reads "0.1".
            std::snprintf(buf, sizeof buf, "%g", double(*static_cast<float*>(v->storage)));
            return std::string(buf);
        default: {
            // The text is ours to release, so it is copied into the string before nu_free.
            char* text = builtin_value_text(v);
            std::string out = text ? text : "";
            nu_free(text);
            return out;
        }
        }
    }
    int flag(const char* name) override {
        BuiltinVariable* v = builtin_find(name);
        // Just a choice between NO and YES has a flag; an unknown name, another type or other
        // choices give -1, which callers must tell apart from 0 for NO.
        if (!v || (v->kind & VAR_TYPE_MASK) != VAR_CHOICE || !v->choices || string_cmpi(v->choices, "NO YES") != 0)
            return -1;
        return *static_cast<std::int32_t*>(v->storage) == VAR_YES ? 1 : 0;
    }
    bool limits(const char* name, double* low, double* high) override {
        BuiltinVariable* v = builtin_find(name);
        if (!v) return false;
        const int kind = v->kind & VAR_TYPE_MASK;
        // A minimum not below the maximum means the variable has no range; low and high are then
        // left untouched.
        if ((kind != VAR_INT && kind != VAR_REAL) || v->minimum >= v->maximum) return false;
        *low = v->minimum;
        *high = v->maximum;
        return true;
    }
    void run(const char* line) override { run_commands(line); }
    std::optional<std::string> word(const char* text) override {
        char* q = command_quote(text ? text : "");
        if (!q) return std::nullopt;
        std::string out = q;
        nu_free(q);
        return out;
    }
    void set(const char* name, const char* text) override {
        // An unknown name is passed over, and a refused value is not reported to the caller.
        if (BuiltinVariable* v = builtin_find(name)) (void)builtin_set(v, text);
    }
    void register_help(int index, plat::HWND window) override { help_set_window(index, window); }
    void help(plat::HWND window) override {
        const int context = help_window_context(window);
        if (context >= 0 && ed_hooks().help) ed_hooks().help(0, context);
    }
    bool link_active() override { return ipc_link_active(); }
    void unsync_link() override { ipc_send(ipc_sim_choice(), "SYNC_APPLICATION", "FALSE"); }
    const char* property_visibility() override { return symbols_ ? "properties" : "subcellprops"; }

private:
    // The port base names are the symbol editor's, though the schematic editor keeps them too.
    bool hidden(const char* name) const {
        // Consulted by value() alone; flag(), limits() and set() still reach these names.
        return !symbols_ && (string_cmpi(name, "portbase") == 0 || string_cmpi(name, "invisiblebase") == 0);
    }
    bool symbols_;
};

CoreSettings g_schematic(false), g_symbol(true);

}  // namespace

EditorSettings* schematic_settings() { return &g_schematic; }
EditorSettings* symbol_settings() { return &g_symbol; }

void cm_option(const char*) {
    set_last_command(":option");
    io_options_dialog(frame_context());
    run_commands(":redraw");
    // The pages' commands and the redraw each became the last line: REPEAT reopens the dialog.
    set_last_command(":option");
}
