// A plug-in for the shell's tests: it serves ".tst" documents through its own template,
// announces itself on the main window as the editors do (a shared-menu property and the
// modeless slot), and counts how often it was attached. Variants: without the export, with
// a null template, and one that leaves its pointers behind when it goes.
#include <fstream>

#include "plat/app.h"
#include "plat/plat.h"

using namespace plat;

namespace {

class TestDoc : public Document {
public:
    BOOL OnOpenDocument(const char* path) override {
        std::ifstream in(path);
        return in ? TRUE : FALSE;
    }
};

class TestView : public View {};

class TestTemplate : public MultiDocTemplate {
public:
    TestTemplate() : MultiDocTemplate(30000, DocumentOf<TestDoc>(), FrameOf<MDIChildWnd>(), ViewOf<TestView>()) {
        m_strDocStrings = "Test\nTest\nTest\nTest Files (*.tst)\n.tst\nTest.Doc\nTest Doc\n";
    }
};

TestTemplate* g_template = nullptr;
HMENU g_sharedMenu = nullptr;  // what "SchMenuHandle" points to
HWND g_modeless = nullptr;     // what the modeless slot points to

void Unlink() {
#ifndef TESTPLUG_CARELESS
    if (HWND main = GetMainHwnd()) {
        if (auto** slot = static_cast<HWND**>(GetProp(main, "ModelessHandle")); slot && *slot == &g_modeless)
            *slot = nullptr;
        if (GetProp(main, "SchMenuHandle") == &g_sharedMenu) RemoveProp(main, "SchMenuHandle");
    }
#endif
    if (g_modeless && IsWindow(g_modeless)) DestroyWindow(g_modeless);
    g_modeless = nullptr;
    delete g_template;
    g_template = nullptr;
}

struct AtUnload {
    ~AtUnload() { Unlink(); }
} g_atUnload;

}  // namespace

#ifndef TESTPLUG_NO_EXPORT
BRV_C_API DocTemplate* AttachDll() {
    HWND main = GetMainHwnd();
    if (main) {
        auto n = reinterpret_cast<std::uintptr_t>(GetProp(main, "TestPlugAttaches"));
        SetProp(main, "TestPlugAttaches", reinterpret_cast<HANDLE>(n + 1));
    }
#ifdef TESTPLUG_NULL
    return nullptr;
#else
    if (!g_template) g_template = new TestTemplate;
    if (main) {
        SetProp(main, "SchMenuHandle", &g_sharedMenu);
        if (auto** slot = static_cast<HWND**>(GetProp(main, "ModelessHandle"))) {
            g_modeless =
                CreateWindowEx(0, "Static", "modeless", WS_POPUP, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
            *slot = &g_modeless;
        }
    }
    return g_template;
#endif
}
#endif

// So that the export-less variant still has something to load.
BRV_C_API int TestPlugPresent() { return 1; }
