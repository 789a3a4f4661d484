// Remembered positions of dialogs and windows.
#include "kti_fixture.h"
#include "plat/profile.h"

namespace {

// Window positions make a round trip here: the tests save them to a profile file, overwrite the
// entries with awkward values, restore, and compare the resulting screen rectangles. Dialogs keep
// only their top left corner, while windows keep four edges and a separate maximised flag. The
// fixture reads the file directly, so saving is checked independently of restoring.
class KtiWindowPos : public KtiTest {
protected:
    plat::RECT Rect(plat::HWND w) {
        plat::RECT r;
        plat::GetWindowRect(w, &r);
        return r;
    }
    // The default text makes a missing key distinguishable from one saved with an empty value.
    std::string Saved(const char* sec, const char* key) {
        return plat::ProfileString(sec, key, "<none>", (config + "/brvt85.ini").c_str());
    }
    int sw = plat::GetSystemMetrics(plat::SM_CXSCREEN);
    int sh = plat::GetSystemMetrics(plat::SM_CYSCREEN);
};

TEST_F(KtiWindowPos, DialogSavedAndRestoredInsideTheScreen) {
    plat::HWND dlg = MakeWindow(40, 50, 200, 100);
    // A last argument of 0 saves and 1 restores.
    EXPECT_EQ(IniDialogPos(dlg, 7, 0), 1);
    EXPECT_EQ(Saved("Dialog", "Dialog7"), "40,50");
    // The corner is moved so that the whole dialog fits, with one pixel to spare: on a screen 1920
    // wide, a dialog of 200 ends up at 1719.
    struct {
        const char* saved;
        int x, y;
    } cases[] = {
        {"120,130", 120, 130},
        {"-50,-9", 0, 0},
        {"99999,99999", sw - 200 - 1, sh - 100 - 1},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(IniWriteString("Dialog", "Dialog7", c.saved));
        EXPECT_EQ(IniDialogPos(dlg, 7, 1), 1);
        plat::RECT r = Rect(dlg);
        EXPECT_EQ(r.left, c.x) << c.saved;
        EXPECT_EQ(r.top, c.y) << c.saved;
        EXPECT_EQ(r.width(), 200);
        EXPECT_EQ(r.height(), 100);
    }
}

// This relies on no entry existing for number 8. On a desktop 1920 wide the left edge becomes
// (1920 - 200) / 2 = 860.
TEST_F(KtiWindowPos, DialogWithoutSavedPositionIsCentred) {
    plat::HWND dlg = MakeWindow(0, 0, 200, 100);
    EXPECT_EQ(IniDialogPos(dlg, 8, 1), 1);
    plat::RECT desk;
    plat::GetClientRect(plat::GetDesktopWindow(), &desk);
    plat::RECT r = Rect(dlg);
    EXPECT_EQ(r.left, (desk.width() - 200) / 2);
    EXPECT_EQ(r.top, (desk.height() - 100) / 2);
}

TEST_F(KtiWindowPos, MinimisedDialogIsNotSaved) {
    plat::HWND dlg = MakeWindow(40, 50, 200, 100);
    plat::ShowWindow(dlg, plat::SW_MINIMIZE);
    // If the window were not really minimised, the save would be legitimate and the check below
    // would mislead, so the test stops here.
    ASSERT_TRUE(plat::IsIconic(dlg));
    IniDialogPos(dlg, 9, 0);
    EXPECT_EQ(Saved("Dialog", "Dialog9"), "<none>");
}

TEST_F(KtiWindowPos, WindowSavedAndClampedToTheScreen) {
    plat::HWND w = MakeWindow(30, 40, 400, 300);
    // Action 3 saves and action 1 restores. The text holds edges, not sizes: 30 + 400 gives the
    // right edge 430.
    IniWindowPosRecord save{w, 3};
    EXPECT_EQ(IniWindowPos(&save, 2), 0);
    EXPECT_EQ(Saved("Window", "Window2"), "30,40,430,340");
    EXPECT_EQ(Saved("Window", "Window2Max"), "0");
    // Each edge is clamped on its own, so the window changes size instead of being shifted as a
    // dialog is. The bottom edge of 200 is already valid and stays.
    ASSERT_TRUE(IniWriteString("Window", "Window2", "-100,-50,99999,200"));
    IniWindowPosRecord restore{w, 1};
    EXPECT_EQ(IniWindowPos(&restore, 2), 0);
    plat::RECT r = Rect(w);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, sw);
    EXPECT_EQ(r.bottom, 200);
    // Another action code does nothing.
    IniWindowPosRecord other{w, 2};
    // The new left edge of 1 differs from the current 0, so an unwanted restore would show.
    ASSERT_TRUE(IniWriteString("Window", "Window2", "1,2,3,4"));
    IniWindowPos(&other, 2);
    EXPECT_EQ(Rect(w).left, 0);
}

TEST_F(KtiWindowPos, ChildClampedToItsParentAndMadeRelative) {
    // A parent without a frame, so that its window and client corners are one.
    plat::HWND parent = plat::CreateWindowEx(0, "KtiTestWindow", "parent", plat::WS_POPUP, 100, 100, 500, 400, nullptr,
                                             nullptr, nullptr, nullptr);
    plat::HWND child = MakeWindow(10, 10, 50, 50, parent);
    plat::RECT pr = Rect(parent);
    char text[64];
    // The saved edges are screen coordinates. With the parent at 100,100 to 600,500 the text is
    // 70,120,300,1000, and the child must end at 100,120,300,500. Left and bottom are clamped to
    // the parent, and the result must be converted to the parent's coordinates before the child is
    // placed.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", int(pr.left - 30), int(pr.top + 20), int(pr.left + 200),
                  int(pr.bottom + 500));
    ASSERT_TRUE(IniWriteString("Window", "Window5", text));
    IniWindowPosRecord restore{child, 1};
    IniWindowPos(&restore, 5);
    plat::RECT r = Rect(child);  // screen coordinates
    EXPECT_EQ(r.left, pr.left);
    EXPECT_EQ(r.top, pr.top + 20);
    EXPECT_EQ(r.right, pr.left + 200);
    EXPECT_EQ(r.bottom, pr.bottom);
}

TEST_F(KtiWindowPos, MaximisedFlagAsksForMaximise) {
    plat::HWND w = MakeWindow(30, 40, 400, 300);
    ASSERT_TRUE(IniWriteInt("Window", "Window3Max", 1));
    IniWindowPosRecord restore{w, 1};
    IniWindowPos(&restore, 3);
    // Exactly one message may arrive. Stopping on any other count also protects the indexing
    // below.
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0].msg, plat::UINT(plat::WM_SYSCOMMAND));
    EXPECT_EQ(rec.got[0].wp, plat::WPARAM(plat::SC_MAXIMIZE));
    // A minimised window is left alone.
    rec.got.clear();
    plat::ShowWindow(w, plat::SW_MINIMIZE);
    IniWindowPos(&restore, 3);
    EXPECT_TRUE(rec.got.empty());
    // A null record returns 0, just as a successful save or restore does, so the result cannot
    // tell them apart.
    EXPECT_EQ(IniWindowPos(nullptr, 3), 0);
}

}  // namespace
