#pragma once
// Pieces of the Qt backend shared between its files. Not exported.
#include <QWidget>
#include <Qt>
#include "window_internal.h"

class QMdiArea;
class QMenuBar;
class QScrollBar;

namespace plat {

// The virtual-key code of a Qt key (0 when there is none).
int VirtualKeyOf(int key, Qt::KeyboardModifiers mods);
// Makes the QApplication when there is none yet (fonts need it even headless).
void EnsureQtApp();
// A real message box; answers IDOK, IDCANCEL, IDYES, ...
int ShowQtMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The backend applies the core's state to Qt: the signals that follow are not the user's.
extern bool g_qtSyncing;
struct SyncScope {
    bool was;
    SyncScope() : was(g_qtSyncing) { g_qtSyncing = true; }
    ~SyncScope() { g_qtSyncing = was; }
};
// A Qt handler that calls into window procedures (widgets destroyed meanwhile are deleted later).
struct EventScope {
    EventScope();
    ~EventScope();
};
// The user's input reached a window procedure straight from a Qt handler (a click on a button,
// typing into an edit, the close button), where on Windows it would have come through the
// queue: a loop waiting in GetMessage gets a message, so that it looks at what changed.
void InputDelivered();
// The toolkit gave the keyboard focus to w, the widget of window h (or its control): the core's
// focus follows, unless the report is a late one for a window the layer has since left, whose
// focus would take the activation back.
void FocusFromQt(HWND h, const QWidget* w);

// The widget of one window. A top-level window with a menu sits in a frame host under its
// menu bar; an MDI child sits in a QMdiSubWindow; an MDI client holds a QMdiArea; a standard
// control holds the Qt control that shows it.
class WinWidget : public QWidget {
public:
    enum class Host { None, Frame, Mdi };
    WinWidget(HWND w, QWidget* parent);
    HWND hwnd;
    Host hostKind = Host::None;
    QWidget* host = nullptr;
    QMdiArea* area = nullptr;
    QWidget* control = nullptr;
    int controlKind = 0;          // which Qt control `control` is (qt_controls.cpp)
    bool itemsMoved = false;      // a list's last change was to its items alone (SyncControlItems)
    HFONT controlFont = nullptr;  // the font `control` shows
    QScrollBar* hbar = nullptr;   // the window's own scroll bars (qt_scroll.cpp)
    QScrollBar* vbar = nullptr;
    // What update() was asked to show since the last paint: drawing inside it asks nothing new.
    QRect requested;

    QWidget* outer() { return host ? host : this; }
    // The widget stands for a top-level window (itself a Qt window or in its frame host).
    bool isTop() const { return hostKind == Host::Frame || (hostKind == Host::None && isWindow()); }
    bool live() const { return hwnd && IsLiveWindow(hwnd); }
    void geometryFromQt();
    void closeFromQt();
    void activatedFromQt();
    // A key that a standard control must not take (Alt and a letter) goes to the window's
    // messages, as the dialog manager and the menus expect it there.
    void keyFromControl(QKeyEvent* e);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void button(QMouseEvent* e, int kind);
    void key(QKeyEvent* e, bool down);
};

WinWidget* WinWidgetOf(HWND w);
// Top-level windows: a dialog (the dialog class, or an owned pop-up with a caption) is shown
// as one; the title bar has the buttons of the window's style.
bool IsDialogWindow(HWND w);
constexpr DWORD kExNoActivate = 0x08000000u;  // WS_EX_NOACTIVATE
Qt::WindowFlags TopLevelFlags(HWND w);
// The Qt window of a window's top-level window, or null.
QWidget* OwnerWidget(HWND owner);
// The parent of a toolkit dialog (a message box, the file, colour and font dialogs) shown for
// `owner`: its window, or the window the user works in when no owner is given, so that the
// dialog opens over it and stays above it.
QWidget* DialogParent(HWND owner);
// An owned window stays above its owner: the toolkit's window is transient for the owner's.
void SetTransientOwner(QWidget* top, QWidget* owner);
void ApplyOwner(WinWidget* wg);
// The core's rectangle of a window from its widget's geometry.
RECT WindowRectOf(WinWidget* wg);
// Puts the widget (and its host) where the core's rectangle says.
void ApplyGeometry(WinWidget* wg);
// The same for another rectangle of the window (its normal one, before it is maximised).
void ApplyGeometry(WinWidget* wg, const RECT& r);

// Menus (qt_menus.cpp): the menu bar of a top-level window from its HMENU.
void ShowMenuBar(HWND w);
int MenuBarHeight(WinWidget* wg);

// MDI (qt_mdi.cpp).
bool IsMdiClientWindow(HWND w);
void MakeMdiArea(WinWidget* client);
void AdoptMdiChild(WinWidget* client, WinWidget* child);
void ShowMdiState(HWND client);
RECT MdiChildRect(WinWidget* child);
void ApplyMdiChildGeometry(WinWidget* child);
SIZE MdiFrameExtra(HWND child);
void ApplyMdiChildVisibility(WinWidget* child);
// A click inside an MDI child that is not the active one activates it first.
void ActivateMdiChildOf(WinWidget* wg);

// The window's own scroll bars (qt_scroll.cpp): made, placed and set from the core's state.
void SyncScrollBars(WinWidget* wg);

// Standard controls (qt_controls.cpp).
bool IsStandardControl(HWND w);
// A standard control shown by a widget of its own whose picture nobody sees: the class library
// need not paint it.
bool ControlPictureUnseen(const WinWidget* wg);
// A static control's text is only ever painted: it can reach its widget at the end of the pass.
bool ShowsStaticText(const WinWidget* wg);
void SyncControl(WinWidget* wg);  // makes or updates the Qt control from the control's messages
void SyncControlItems(WinWidget* wg, int first, int removed, int inserted);  // a list's items one by one
void EditControlLabel(WinWidget* wg, int row);  // a list view's label edited in place (-1: no longer)
void SyncControlColours(WinWidget* wg);         // the colours its parent answers for a text control
// The rich edit control (qt_richedit.cpp).
QWidget* MakeRichEdit(WinWidget* wg);
void ShowRichEdit(WinWidget* wg);

}  // namespace plat
