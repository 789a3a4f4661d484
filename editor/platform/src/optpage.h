#pragma once
// The pages of the Preferences dialog, inside the layer: a page object behind each page window,
// made of bindings (one control bound to one setting, remembering what it showed when the page
// opened and what was saved last) and the page's own extras.
#include <memory>
#include <string>
#include <vector>

#include "edoption.h"
#include "edsettings.h"

namespace optpage {

// One control bound to one setting.
class Binding {
public:
    virtual ~Binding() = default;
    virtual void Init(plat::HWND page) = 0;
    // Runs what brings the setting to the control; true when it changed.
    virtual bool Ok(plat::HWND page) = 0;
    virtual void Save(plat::HWND page) = 0;
};

class Page {
public:
    virtual ~Page() = default;
    plat::HWND m_hWnd = nullptr;
    std::vector<std::unique_ptr<Binding>> m_bindings;

    virtual void Init();
    virtual void Ok();
    virtual void Save();
    // Commands of the page's own controls; true when handled.
    virtual bool Command(int /*id*/, int /*code*/) { return false; }
    // The dialog was cancelled.
    virtual void Cancelled() {}
    void Mnemonic(char c);
};

// A whole-number setting in a spin field ("HSpin"), within the setting's limits (else low to
// high): OK runs ":set", Save ":writerc".
std::unique_ptr<Binding> MakeSpin(int id, const char* var, int low, int high);

// The page behind a template, or null for one the layer does not build.
std::unique_ptr<Page> MakePage(int templateId);

// Formats a command with one "%s" or "%d".
std::string Format(const char* format, const std::string& value);
std::string Format(const char* format, int value);
// Runs a line through the editor.
void Run(const std::string& line);

}  // namespace optpage
