// The start-up picture inside the shell's main window: a child frame with one view that
// paints the picture file of the support folder, or a small dialog with the resource
// bitmap when that file cannot be read. A click anywhere asks the shell to dismiss it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dib.h"
#include "plat/app.h"
#include "plat/plat.h"
#include "plugkit/plugmsg.h"
#include "splash_exports.h"

using namespace plat;

namespace splash {

namespace {

constexpr UINT kRealizePalette = 1025;
constexpr int kPictureControl = 129;

// The message is posted, not sent, so a click handler returns before the shell acts on it. Without
// a target nothing happens.
void PostDismiss(HWND target) {
    if (target) PostMessage(target, WM_COMMAND, ID_DISMISS_SPLASH, 0);
}

bool IsButtonDown(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN; }

}  // namespace

// Holds the parsed picture and the bitmap made from it, which Clear releases. CSplashWnd deletes
// the document itself, hence the automatic deletion turned off in the constructor.
class CSplashDoc : public Document {
public:
    CSplashDoc() { m_bAutoDelete = FALSE; }
    ~CSplashDoc() override { Clear(); }

    // Two failures differ here. A file that cannot be opened brings up a message box and leaves
    // the present picture alone; one that opens but does not parse returns FALSE silently, with
    // the old picture already cleared. CSplashWnd answers both with its dialog.
    BOOL OnOpenDocument(const char* path) override {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            AppMessageBox(IDP_FAILED_TO_OPEN_DOC, MB_ICONEXCLAMATION);
            return FALSE;
        }
        Clear();
        if (WinApp* app = GetApp()) app->BeginWaitCursor();
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Dib dib;
        const bool ok = ReadDibFile(bytes, &dib);
        if (WinApp* app = GetApp()) app->EndWaitCursor();
        if (!ok) return FALSE;
        m_dib = std::move(dib);
        m_hasDib = true;
        std::vector<std::uint8_t> rows = DibToRows(m_dib);
        m_bitmap = CreateBitmap(m_dib.width, m_dib.height, 1, 32, rows.data());
        SetPathName(path, TRUE);
        SetModifiedFlag(FALSE);
        return TRUE;
    }

    // Resetting m_dib restores the defaults of Dib, so DocSize gives 1 x 1 when no picture is
    // loaded. HasDib, not the size, tells whether there is one.
    void Clear() {
        if (m_bitmap) DeleteObject(m_bitmap);
        m_bitmap = nullptr;
        m_hasDib = false;
        m_dib = Dib{};
    }

    bool HasDib() const { return m_hasDib; }
    HBITMAP Bitmap() const { return m_bitmap; }
    SIZE DocSize() const { return SIZE{m_dib.width, m_dib.height}; }
    bool HasPalette() const { return m_hasDib && !m_dib.palette.empty(); }

private:
    Dib m_dib;
    bool m_hasDib = false;
    HBITMAP m_bitmap = nullptr;
};

class CSplashView : public View {
public:
    CSplashDoc* Doc() const { return static_cast<CSplashDoc*>(GetDocument()); }

    // Copies the picture unscaled to the view's top left corner. The bitmap stays the document's:
    // it is selected out again before the memory DC goes, so that the document can delete it
    // later.
    void OnDraw(HDC dc) override {
        CSplashDoc* doc = Doc();
        if (!doc || !doc->HasDib() || !doc->Bitmap()) return;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, doc->Bitmap());
        const SIZE s = doc->DocSize();
        BitBlt(dc, 0, 0, s.cx, s.cy, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (IsButtonDown(msg)) {
            PostDismiss(GetMainHwnd());
            return 0;
        }
        if (msg == kRealizePalette) {
            // The display is true colour: realizing a palette changes no entry, so nothing
            // needs repainting.
            return 0;
        }
        return View::WindowProc(msg, wp, lp);
    }
};

// The fallback that shows the resource bitmap. It only borrows the handle; CSplashWnd owns it and
// must keep it alive as long as the dialog's picture control uses it.
class CSplashDlg : public Dialog {
public:
    CSplashDlg(HBITMAP bitmap) : Dialog(128u), m_bitmap(bitmap) {}

    // Sizes both the dialog and its picture control to the bitmap, so the picture fills the
    // window. SWP_NOMOVE makes the two zero coordinates irrelevant. If the bitmap cannot be
    // queried, the template's own layout stays.
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        BITMAP bm{};
        if (m_bitmap && GetObject(m_bitmap, sizeof bm, &bm)) {
            RECT r;
            GetWindowRect(&r);
            SetWindowPos(m_hWnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
            if (HWND pic = GetDlgItem(kPictureControl)) {
                plat::MoveWindow(pic, 0, 0, bm.bmWidth, bm.bmHeight, TRUE);
                plat::SendMessage(pic, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(m_bitmap));
            }
        }
        return TRUE;
    }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (IsButtonDown(msg)) {
            PostDismiss(GetMainHwnd());
            return 0;
        }
        // A click on the picture control reaches the dialog as its notification.
        if (msg == WM_PARENTNOTIFY && IsButtonDown(LOWORD(wp))) {
            PostDismiss(GetMainHwnd());
            return 0;
        }
        return Dialog::WindowProc(msg, wp, lp);
    }

    // CSplashWnd deletes the dialog, so freeing it here as well would be a double delete.
    void PostNcDestroy() override {}

private:
    HBITMAP m_bitmap;
};

// The child frame that ties the parts together. It owns the document, the resource bitmap and the
// fallback dialog; the view is only pointed to.
class CSplashWnd : public FrameWnd {
public:
    CSplashWnd() : m_doc(new CSplashDoc) {}

    // The dialog goes first because its picture control still refers to m_bitmap, which is deleted
    // after it.
    ~CSplashWnd() override {
        if (m_dlg) {
            if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
            delete m_dlg;
        }
        if (m_bitmap) DeleteObject(m_bitmap);
        delete m_doc;
    }

    // Builds the frame at the size of the resource bitmap, then tries the picture file, then the
    // dialog. Each FALSE return has already posted the dismissal to the parent, if there is one,
    // and leaves the caller to destroy and delete this object. TRUE covers both the picture and
    // the dialog; ShowsDialog tells them apart.
    BOOL CreateSplash(UINT id, Wnd* parent) {
        HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
        m_bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
        if (!m_bitmap) {
            PostDismiss(parentHwnd);
            return FALSE;
        }
        BITMAP bm{};
        GetObject(m_bitmap, sizeof bm, &bm);
        const int w = bm.bmWidth + 2 * GetSystemMetrics(7) + 2;
        const int h = bm.bmHeight + 2 * GetSystemMetrics(8) + 2;
        // The context carries the view's factory and the document to OnCreateClient, which sets
        // m_view while the frame is being created.
        CreateContext ctx;
        ctx.newView = ViewOf<CSplashView>();
        ctx.currentDoc = m_doc;
        if (!Create(nullptr, "", WS_CHILD, RECT{0, 0, w, h}, parent, nullptr, 0, &ctx)) {
            PostDismiss(parentHwnd);
            return FALSE;
        }
        CenterInParent(parentHwnd, w, h);

        // Id 142 selects string 2 as the file name; other ids select string 1.
        const std::string file = LoadStringText(id == 142 ? 2 : 1);
        std::string support = "../support";
        // The same default folder serves when there is no application object and when the profile
        // has no entry.
        if (WinApp* app = GetApp()) support = app->GetProfileString("YQENV", "KTENV", "../support");
        if (support.size() > 260) support.resize(260);
        const std::string picture = support + "/kvd/" + file;
        if (m_doc->OnOpenDocument(picture.c_str())) {
            // The frame fits the picture the view draws, so that no strip of the view's
            // background shows beside it (the resource bitmap sized the frame before).
            const SIZE pic = m_doc->DocSize();
            // The frame's outer size less the view's client size is the border to keep. If the
            // frame is 306 wide, the view 300 and the picture 400, the frame becomes 406. The view
            // rectangle is filled only when there is a view, so the test for m_view must guard its
            // use too.
            RECT frame, view;
            plat::GetWindowRect(m_hWnd, &frame);
            if (m_view) plat::GetClientRect(m_view->m_hWnd, &view);
            if (m_view && pic.cx > 0 && pic.cy > 0)
                CenterInParent(parentHwnd, pic.cx + frame.width() - view.width(),
                               pic.cy + frame.height() - view.height());
            if (m_view) m_view->SendMessage(kRealizePalette, WPARAM(m_view->m_hWnd), 0);
            return TRUE;
        }
        m_dlg = new CSplashDlg(m_bitmap);
        if (!m_dlg->Create(128u, this)) {
            // Clearing the pointer keeps the destructor from deleting the dialog again and
            // ShowsDialog from reporting it.
            delete m_dlg;
            m_dlg = nullptr;
            PostDismiss(parentHwnd);
            return FALSE;
        }
        // The dialog now shows the bitmap, so the frame shrinks to nothing.
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
        return TRUE;
    }

    bool ShowsDialog() const { return m_dlg != nullptr; }
    CSplashDlg* Dlg() const { return m_dlg; }
    CSplashView* GetView() const { return m_view; }
    CSplashDoc* GetDoc() const { return m_doc; }

    // A view that cannot be created does not stop the frame: TRUE is returned with m_view still
    // null, which is why CreateSplash tests it. The cast relies on the context's factory making a
    // CSplashView.
    BOOL OnCreateClient(CREATESTRUCT* cs, CreateContext* context) override {
        RECT rc;
        plat::GetClientRect(m_hWnd, &rc);
        View* v = context->newView();
        if (!v->CreateEx(0, nullptr, "", 0x50800000, rc, m_hWnd, IDW_PANE_FIRST, context)) return TRUE;
        m_view = static_cast<CSplashView*>(v);
        InitialUpdateFrame(m_doc, TRUE);
        return TRUE;
    }

    void PostNcDestroy() override {}  // the library deletes the object

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // The parent lays out its children when its size changes (a main window maximised
        // after the splash was made): the splash takes no room and stays in the middle.
        if (msg == WM_SIZEPARENT) {
            // With the dialog up the frame has no size, so there is nothing to centre.
            if (!m_dlg) {
                RECT r;
                GetWindowRect(&r);
                CenterInParent(plat::GetParent(m_hWnd), r.width(), r.height());
            }
            return 0;
        }
        return FrameWnd::WindowProc(msg, wp, lp);
    }

private:
    // Coordinates are relative to the parent's client area: a width of 300 in 1000 starts at 350.
    // A frame wider than its parent gets a negative start, 300 in 200 giving -50, and is cut
    // equally on both sides.
    void CenterInParent(HWND parent, int w, int h) {
        if (!parent) return;
        RECT pr;
        plat::GetClientRect(parent, &pr);
        plat::MoveWindow(m_hWnd, (pr.width() - w) / 2, (pr.height() - h) / 2, w, h, TRUE);
    }

    CSplashDoc* m_doc;
    CSplashView* m_view = nullptr;
    HBITMAP m_bitmap = nullptr;
    CSplashDlg* m_dlg = nullptr;
};

namespace {
// Set only after a splash was created and shown, and cleared by DestroySplash. While set, it owns
// the window object.
CSplashWnd* g_splash = nullptr;
}

}  // namespace splash

using splash::g_splash;

// The result is 1 on every path, so it says nothing about success. A minimised main window gets no
// splash and no dismissal message. Exceptions are swallowed so that none crosses the C interface.
BRV_C_API int CreateSplash(int id) {
    try {
        auto* wnd = new splash::CSplashWnd;
        Wnd* main = GetMainWnd();
        if (main && IsIconic(main->m_hWnd)) {
            delete wnd;
            return 1;
        }
        if (wnd->CreateSplash(UINT(id), main)) {
            wnd->ShowWindow(SW_SHOW);
            wnd->UpdateWindow();
            g_splash = wnd;
        } else {
            // The frame window can already exist when creation fails, for instance when the dialog
            // could not be made, so it is destroyed before its object.
            if (wnd->m_hWnd) wnd->DestroyWindow();
            delete wnd;
        }
    } catch (...) {}
    return 1;
}

BRV_C_API void DestroySplash() {
    try {
        if (!g_splash) return;
        splash::CSplashWnd* w = g_splash;
        // Cleared before the window is torn down, so a call arriving meanwhile, or a second one
        // later, finds nothing to destroy.
        g_splash = nullptr;
        if (w->m_hWnd) w->DestroyWindow();
        delete w;
    } catch (...) {}
}

BRV_C_API void* SplashWindowForTests() { return g_splash ? g_splash->m_hWnd : nullptr; }
BRV_C_API int SplashShowsDialogForTests() { return g_splash && g_splash->ShowsDialog() ? 1 : 0; }
