#pragma once
// The main frame's status bar: one stretching message pane, or the panes an editor declared.
#include "plat/app.h"

namespace shell {

class CStatusPane : public plat::StatusBar {
public:
    static constexpr int kMaxPanes = 16;
    bool CreatePane(plat::FrameWnd* parent);
    // Message 26784.
    void DeclarePanes(int count, const int* widths);
    // Messages 26768 + index.
    plat::LRESULT SetPane(int index, int width, const char* text);
    int DeclaredCount() const { return s_count; }
    bool MultipleMode() const { return s_multiple; }
    static void ResetForTests();

private:
    void ApplyLayout(bool multiple, bool repaint);
    // One status bar per process.
    static int s_count;
    static int s_widths[kMaxPanes];
    static plat::UINT s_ids[kMaxPanes];
    static bool s_multiple;
};

}  // namespace shell
