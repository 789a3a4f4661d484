/*
 * Keeps one process-wide pointer to the editor's settings object and starts it at an object that
 * reports no settings and ignores commands, so callers get a valid reference before any editor
 * installs its own.
 */
#include "edsettings.h"

namespace {

class NoSettings : public EditorSettings {
public:
    std::string program() override { return "durodid"; }
    std::optional<std::string> value(const char*) override { return std::nullopt; }
    int flag(const char*) override { return -1; }
    bool limits(const char*, double*, double*) override { return false; }
    void run(const char*) override {}
    std::optional<std::string> word(const char* text) override { return std::string(text ? text : ""); }
    void set(const char*, const char*) override {}
    void register_help(int, plat::HWND) override {}
    void help(plat::HWND) override {}
    bool link_active() override { return false; }
    void unsync_link() override {}
};

NoSettings g_none;
EditorSettings* g_settings = &g_none;

}  // namespace

// The pointer is borrowed and not deleted here; null puts the empty object back.
void io_set_editor_settings(EditorSettings* settings) { g_settings = settings ? settings : &g_none; }
EditorSettings& io_editor_settings() { return *g_settings; }
