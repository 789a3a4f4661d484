#pragma once
// What the layer's colour and option dialogs read of the editor above it, and how they change
// it. Each editor on the layer answers by role, since the schematic and the symbol editor keep
// different settings; the dialogs set nothing themselves but run the editor's own commands, so
// that their effect is that of the same commands typed.
#include <optional>
#include <string>

#include "plat/plat.h"

class EditorSettings {
public:
    virtual ~EditorSettings() = default;
    // The program name that names the editor's own files ("durodid").
    virtual std::string program() = 0;
    // A setting as ":set" would show it (a choice as its word, a text as it stands), or nothing
    // when this editor offers no such setting to its dialogs.
    virtual std::optional<std::string> value(const char* name) = 0;
    // A YES or NO setting: 1 or 0; -1 when this editor has no such setting.
    virtual int flag(const char* name) = 0;
    // A number's limits; false when the setting has none.
    virtual bool limits(const char* name, double* low, double* high) = 0;
    // A line of the editor's commands, through its command runner.
    virtual void run(const char* line) = 0;
    // A text made one word of such a line, or nothing when no word can hold it.
    virtual std::optional<std::string> word(const char* text) = 0;
    // The one setting the dialogs change without a command (the property model).
    virtual void set(const char* name, const char* value) = 0;
    // Help: a dialog window registered under an index (0 to 4) (null forgets it), and the help
    // of the index a window was registered under.
    virtual void register_help(int index, plat::HWND window) = 0;
    virtual void help(plat::HWND window) = 0;
    // The link to the running simulator: whether it is up, and the notice that the editor is no
    // longer in step with it (sent before the parts library changes).
    virtual bool link_active() = 0;
    virtual void unsync_link() = 0;
    // The setting that shows the properties of the design's symbols.
    virtual const char* property_visibility() { return "subcellprops"; }
};

// The editor's answers; until an editor installs its own, an editor with no settings at all.
void io_set_editor_settings(EditorSettings* settings);
EditorSettings& io_editor_settings();
