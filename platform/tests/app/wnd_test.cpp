// Window objects and their windows: a window that outlives its object gets the default
// handling, never the object being made at that moment.
#include <gtest/gtest.h>
#include <vector>
#include "plat/app.h"
#include "window_internal.h"

using namespace plat;

namespace {

struct Seen {
    const void* obj;
    HWND w;
    UINT msg;
};
std::vector<Seen>& Log() {
    static std::vector<Seen> v;
    return v;
}

// Deletes itself after its last message, as frames and views do.
class SelfDeleting : public Wnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        Log().push_back({this, m_hWnd, msg});
        return Wnd::WindowProc(msg, wp, lp);
    }
    void PostNcDestroy() override { delete this; }
};

// A class of its own whose window takes the focus as it is made (as an edit control made
// through CreateEx and attached afterwards may).
const char* const kGrabberClass = "WndTestFocusGrabber";
LRESULT GrabberProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) SetFocus(w);
    return DefWindowProc(w, msg, wp, lp);
}

class WndObjects : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClassLibraryClasses();
        WNDCLASS wc;
        wc.lpfnWndProc = GrabberProc;
        wc.lpszClassName = kGrabberClass;
        RegisterClass(wc);
        Log().clear();
    }
    void TearDown() override { ResetWindowsForTests(); }
    static HWND Make(Wnd* obj, const char* cls, HWND parent) {
        const RECT rc{0, 0, 100, 80};
        const DWORD style = (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE;
        return obj->CreateEx(0, cls, "w", style, rc, parent, 0) ? obj->m_hWnd : nullptr;
    }
    // A top-level window and a child of it with the focus, both deleting themselves.
    void MakeFocusedChild() {
        topW = Make(new SelfDeleting, kWndClass, nullptr);
        ASSERT_TRUE(topW);
        child = new SelfDeleting;
        childW = Make(child, kWndClass, topW);
        ASSERT_TRUE(childW);
        SetFocus(childW);
        ASSERT_EQ(GetFocus(), childW);
    }
    HWND topW = nullptr, childW = nullptr;
    SelfDeleting* child = nullptr;
};

}  // namespace

// The focused child's object goes first, deleted the way PostNcDestroy deletes a frame (off
// the map, then freed) while its window still stands. Focus then moves while another object
// is being made: the orphan's WM_KILLFOCUS must not bind it to that object.
TEST_F(WndObjects, OrphanedFocusedWindowGetsTheDefaultHandling) {
    ASSERT_NO_FATAL_FAILURE(MakeFocusedChild());
    const HWND orphan = childW;
    child->Detach();
    delete child;

    Log().clear();
    auto* next = new SelfDeleting;
    HWND made = Make(next, kGrabberClass, topW);
    ASSERT_TRUE(made);
    EXPECT_EQ(next->m_hWnd, made);
    EXPECT_EQ(Wnd::FromHandle(made), next);
    EXPECT_EQ(Wnd::FromHandle(orphan), nullptr);
    EXPECT_EQ(GetFocus(), made);
    for (const Seen& s : Log()) EXPECT_NE(s.w, orphan) << "message " << s.msg << " reached an object";

    // The orphan dies with its parent without reaching any object; the others delete themselves.
    Log().clear();
    SetFocus(orphan);
    DestroyWindow(topW);
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_FALSE(IsWindow(made));
    for (const Seen& s : Log()) EXPECT_NE(s.w, orphan) << "message " << s.msg << " reached an object";
}

// The window of an object deleted directly goes with it; focus leaves it without a message to
// the freed object.
TEST_F(WndObjects, DeletingTheObjectOfAFocusedWindowDestroysIt) {
    ASSERT_NO_FATAL_FAILURE(MakeFocusedChild());
    Log().clear();
    delete child;
    EXPECT_FALSE(IsWindow(childW));
    EXPECT_EQ(Wnd::FromHandle(childW), nullptr);
    EXPECT_EQ(GetFocus(), topW);  // focus went up to the parent
    for (const Seen& s : Log()) EXPECT_NE(s.obj, static_cast<const void*>(child)) << "message " << s.msg;
    DestroyWindow(topW);
}
