// The tree view control, painted by the layer, and the image lists it draws from. The items
// of a control live in its state; a handle is the item's address, and a handle that names no
// live item of the control is refused, so a stale handle never reaches freed memory.
#include "plat/app/treeview.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/app_internal.h"
#include "plat/gdi.h"
#include "window_internal.h"

namespace plat {

// A node of the tree. Each node owns its children through raw pointers, and nothing is freed by a
// destructor: Forget deletes a node and what hangs below it.
struct TreeItemObj {
    // Null only for the root inside TreeState; a top-level item points at that root, so upward
    // walks stop there.
    TreeItemObj* parent = nullptr;
    std::vector<TreeItemObj*> children;
    std::string text;
    LPARAM data = 0;
    int image = 0, selectedImage = 0;
    bool expanded = false;
};

// The two vectors run in parallel: picture k has its colours in images[k] and its mask in
// opaque[k], so an add must push to both.
struct ImageListObj {
    int cx = 16, cy = 16;
    std::vector<std::vector<COLORREF>> images;  // cx * cy pixels, row by row
    std::vector<std::vector<bool>> opaque;
};


namespace {

constexpr int kIndent = 19;
constexpr COLORREF kWhite = RGB(255, 255, 255), kShadow = RGB(128, 128, 128), kSelected = RGB(0, 0, 128);

// What one control window remembers. Top-level items hold the address of root, so a TreeState must
// not move while it has items.
struct TreeState {
    TreeItemObj root;  // the invisible parent of the top-level items
    // Holds the inserted items that are not yet deleted, never the root. Live checks handles
    // against it, and the item count is its size.
    std::unordered_set<TreeItemObj*> live;
    // The selected item, or null. Forget clears it when that item is freed.
    TreeItemObj* caret = nullptr;
    // Borrowed: the control swaps and draws the list but does not destroy it.
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    int top = 0;  // the first row shown
    // A cache of the items not hidden under a collapsed parent, from top to bottom. It holds raw
    // pointers, so it is stale after any insert, delete or expansion until rowsDirty has made Rows
    // rebuild it.
    std::vector<TreeItemObj*> rows;
    bool rowsDirty = true;
};

std::unordered_map<HWND, std::unique_ptr<TreeState>>& States() {
    static std::unordered_map<HWND, std::unique_ptr<TreeState>> m;
    return m;
}

TreeState* StateOf(HWND w) {
    auto it = States().find(w);
    return it == States().end() ? nullptr : it->second.get();
}

DWORD StyleOf(HWND w) { return DWORD(GetWindowLongPtr(w, GWL_STYLE)); }

// The handle is only looked up as a key and is not dereferenced before it is found. Special values
// such as TVI_ROOT are not in the set and give null, so callers that accept them must test for
// them first.
TreeItemObj* Live(TreeState& s, HTREEITEM h) {
    auto* item = reinterpret_cast<TreeItemObj*>(h);
    return item && s.live.count(item) ? item : nullptr;
}

// Counts the ancestors below the root: a top-level item has depth 0, its child 1, its grandchild
// 2.
int Depth(const TreeState& s, const TreeItemObj* item) {
    int d = 0;
    for (const TreeItemObj* p = item->parent; p && p != &s.root; p = p->parent) ++d;
    return d;
}

// Walks the tree depth first with its own stack of (item, next child index), listing each child
// before its descendants. With A open over B and C, followed by D, the rows are A, B, C, D. The
// returned reference is to the cache itself, so the next rebuild changes what it shows.
const std::vector<TreeItemObj*>& Rows(TreeState& s) {
    if (!s.rowsDirty) return s.rows;
    s.rows.clear();
    std::vector<std::pair<const TreeItemObj*, size_t>> stack{{&s.root, 0}};
    while (!stack.empty()) {
        // These references point into the stack, and the push_back below may move its storage. The
        // index is therefore advanced first, and neither name is used after the push.
        auto& [item, next] = stack.back();
        if (next >= item->children.size()) {
            stack.pop_back();
            continue;
        }
        TreeItemObj* child = item->children[next++];
        s.rows.push_back(child);
        if (child->expanded && !child->children.empty()) stack.push_back({child, 0});
    }
    s.rowsDirty = false;
    return s.rows;
}

// Font height plus 2, but at least 16: a font of height 13 gives 16, one of 18 gives 20. Painting,
// hit testing and scrolling all use this one value, so rows line up with clicks.
int RowHeight(HWND w, const TreeState& s) {
    int h = 16;
    if (HDC dc = GetDC(w)) {
        HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRIC tm{};
        if (GetTextMetrics(dc, &tm)) h = std::max(h, int(tm.tmHeight) + 2);
        // The old font goes back before the DC is released, so the DC does not keep hold of the
        // control's font.
        SelectObject(dc, old);
        ReleaseDC(w, dc);
    }
    return h;
}

int VisibleRows(HWND w, const TreeState& s) {
    RECT rc;
    GetClientRect(w, &rc);
    // Counts whole rows: a client height of 100 with 16-pixel rows gives 6. The minimum of 1 keeps
    // a page usable in a window too low for one row.
    return std::max(1, rc.height() / RowHeight(w, s));
}

// The scroll bar follows the rows: shown while they do not fit.
void UpdateScroll(HWND w, TreeState& s) {
    const int n = int(Rows(s).size()), page = VisibleRows(w, s);
    // Every scroll request relies on this clamp. With 30 rows and a page of 10, top stays within 0
    // to 20; with 5 rows the inner max turns -5 into 0.
    s.top = std::clamp(s.top, 0, std::max(0, n - page));
    const bool need = n > page;
    ShowScrollBar(w, SB_VERT, need);
    if (need) {
        SetScrollRange(w, SB_VERT, 0, n - page, FALSE);
        SetScrollPos(w, SB_VERT, s.top, TRUE);
    }
}

// To be called after any change to the items. The rows are marked stale first because UpdateScroll
// reads them at once.
void Changed(HWND w, TreeState& s) {
    s.rowsDirty = true;
    UpdateScroll(w, s);
    InvalidateRect(w, nullptr, TRUE);
}

// The x where an item's picture or label area starts; its button column is the kIndent pixels to
// the left. At depth 1 this is 38 with TVS_LINESATROOT and 19 without.
int LevelX(HWND w, int depth) { return ((StyleOf(w) & TVS_LINESATROOT) ? kIndent : 0) + depth * kIndent; }

// Without TVS_LINESATROOT a top-level item starts at x 0 and has no column to its left, so it gets
// no button.
bool ShowsButton(HWND w, int depth) {
    return (StyleOf(w) & TVS_HASBUTTONS) && (depth > 0 || (StyleOf(w) & TVS_LINESATROOT));
}

// The label's rectangle of a shown row.
RECT LabelRect(HWND w, TreeState& s, const TreeItemObj* item, int row, HDC dc) {
    const int h = RowHeight(w, s);
    // Mirrors the layout in Paint: 2 pixels of gap, then the picture and 2 more. At depth 1 with
    // TVS_LINESATROOT and 16-pixel pictures, 38 + 2 + 18 gives 58.
    int x = LevelX(w, Depth(s, item)) + 2;
    if (s.images) x += s.images->cx + 2;
    // Without a DC the width is an estimate of 7 pixels per byte. With one, the text is measured
    // in the font selected there, so the caller must select the control's font first.
    SIZE ext{int(item->text.size()) * 7, h};
    if (dc) GetTextExtentPoint32(dc, item->text.c_str(), int(item->text.size()), &ext);
    const int y = (row - s.top) * h;
    return RECT{x, y, x + ext.cx + 4, y + h};
}

// An index outside the list draws nothing, so an item may carry any image number. Pixels that are
// not opaque are skipped and leave the background showing.
void DrawImage(HIMAGELIST list, int index, HDC dc, int x, int y) {
    if (!list || index < 0 || index >= int(list->images.size())) return;
    const auto& px = list->images[size_t(index)];
    const auto& op = list->opaque[size_t(index)];
    for (int j = 0; j < list->cy; ++j)
        for (int i = 0; i < list->cx; ++i)
            if (op[size_t(j * list->cx + i)]) SetPixel(dc, x + i, y + j, px[size_t(j * list->cx + i)]);
}

void Paint(HWND w, TreeState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    app::FillColour(dc, rc, kWhite);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const auto& rows = Rows(s);
    const int h = RowHeight(w, s);
    // Without focus or TVS_SHOWSELALWAYS the highlight is left out, though the selected picture is
    // still used.
    const bool showSel = (StyleOf(w) & TVS_SHOWSELALWAYS) || GetFocus() == w;
    HPEN grey = CreatePen(PS_SOLID, 1, kShadow);
    HGDIOBJ oldPen = SelectObject(dc, grey);
    // Stops at the first row that starts below the client area, so a last row that is only partly
    // visible is still drawn.
    for (int r = s.top; r < int(rows.size()) && (r - s.top) * h < rc.bottom; ++r) {
        const TreeItemObj* item = rows[size_t(r)];
        const int depth = Depth(s, item), y = (r - s.top) * h, x = LevelX(w, depth);
        if (ShowsButton(w, depth) && !item->children.empty()) {
            // A 9 by 9 box centred in the 19-pixel column: 5 pixels of margin on each side. A
            // change to kIndent needs these offsets changed too.
            RECT box{x - kIndent + 5, y + h / 2 - 4, x - kIndent + 14, y + h / 2 + 5};
            FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            MoveToEx(dc, box.left + 2, y + h / 2, nullptr);
            LineTo(dc, box.right - 2, y + h / 2);
            // The horizontal stroke alone is a minus; a collapsed item gets the vertical one as
            // well, making a plus. LineTo leaves out its end point, so each stroke covers 5 pixels
            // around the middle of the box.
            if (!item->expanded) {
                MoveToEx(dc, box.left + 4, box.top + 2, nullptr);
                LineTo(dc, box.left + 4, box.bottom - 2);
            }
        } else if ((StyleOf(w) & TVS_HASLINES) && depth > 0) {
            // Items without a button get a short line from the middle of the column to the item
            // instead.
            MoveToEx(dc, x - kIndent + 9, y + h / 2, nullptr);
            LineTo(dc, x, y + h / 2);
        }
        const bool selected = item == s.caret;
        if (s.images)
            DrawImage(s.images, selected ? item->selectedImage : item->image, dc, x + 2, y + (h - s.images->cy) / 2);
        RECT label = LabelRect(w, s, item, r, dc);
        if (selected && showSel) {
            app::FillColour(dc, label, kSelected);
            SetTextColor(dc, kWhite);
        } else {
            SetTextColor(dc, RGB(0, 0, 0));
        }
        RECT tr{label.left + 2, label.top, label.right, label.bottom};
        DrawText(dc, item->text.c_str(), int(item->text.size()), &tr,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The pen must be out of the DC before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(grey);
    if (StyleOf(w) & WS_BORDER) FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

// SendMessage returns only when the parent has answered, so the notification can live on the
// stack. The parent may send messages back to the control meanwhile. With no parent the result is
// 0, the same as an unanswered notification.
LRESULT NotifyParent(HWND w, int code, TreeItemObj* oldItem = nullptr, TreeItemObj* newItem = nullptr) {
    HWND parent = GetParent(w);
    if (!parent) return 0;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = w;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID(w));
    nm.hdr.code = code;
    nm.itemOld.hItem = reinterpret_cast<HTREEITEM>(oldItem);
    nm.itemNew.hItem = reinterpret_cast<HTREEITEM>(newItem);
    if (newItem) nm.itemNew.lParam = newItem->data;
    return SendMessage(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm));
}

// A null item clears the selection. Choosing the item already selected does nothing and sends no
// notification.
void Select(HWND w, TreeState& s, TreeItemObj* item) {
    if (item == s.caret) return;
    TreeItemObj* old = s.caret;
    // A selected item is shown: its parents open.
    for (TreeItemObj* p = item ? item->parent : nullptr; p && p != &s.root; p = p->parent) p->expanded = true;
    s.caret = item;
    Changed(w, s);
    // Sent last, so a parent that asks for the caret while handling it already gets the new item.
    NotifyParent(w, TVN_SELCHANGED, old, item);
}

// Returns true if the item is in the wanted state afterwards, even when nothing had to change;
// only a real change is notified. A toggle on an open item gives want = false and closes it.
bool SetExpanded(HWND w, TreeState& s, TreeItemObj* item, UINT code) {
    const bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !item->expanded;
    // The line above treats an unknown code like a toggle, so such codes must be refused here
    // before anything is changed.
    if (code != TVE_EXPAND && code != TVE_COLLAPSE && code != TVE_TOGGLE) return false;
    if (want == item->expanded) return true;
    item->expanded = want;
    // A collapsed branch hands the selection to its item.
    if (!want)
        for (TreeItemObj* p = s.caret ? s.caret->parent : nullptr; p; p = p->parent)
            if (p == item) s.caret = item;
    Changed(w, s);
    NotifyParent(w, TVN_ITEMEXPANDED, nullptr, item);
    return true;
}

// Frees the item and its whole branch, children first. It does not touch the parent's child list
// or the rows, which still hold the freed pointers: the caller must remove the item from that list
// and then call Changed.
void Forget(TreeState& s, TreeItemObj* item) {
    for (TreeItemObj* c : item->children) Forget(s, c);
    if (s.caret == item) s.caret = nullptr;
    s.live.erase(item);
    delete item;
}

bool Delete(HWND w, TreeState& s, HTREEITEM h) {
    // TVI_ROOT or a null handle empties the whole tree; the root itself is part of the state and
    // stays.
    if (h == TVI_ROOT || !h) {
        for (TreeItemObj* c : s.root.children) Forget(s, c);
        s.root.children.clear();
        s.top = 0;
        Changed(w, s);
        return true;
    }
    TreeItemObj* item = Live(s, h);
    if (!item) return false;
    auto& siblings = item->parent->children;
    // Done while the item still exists, since Forget frees it. The search finds it because a live
    // item is in its parent's list.
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    Forget(s, item);
    Changed(w, s);
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values other than EOF, so bytes above 127 are cast to
        // unsigned first.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// A null or TVI_ROOT parent means the top level; any other parent must be live, or nothing is
// inserted and null is returned. Fields whose mask bit is not set keep the defaults of
// TreeItemObj.
TreeItemObj* Insert(HWND w, TreeState& s, const TVINSERTSTRUCT& in) {
    TreeItemObj* parent = in.hParent == TVI_ROOT || !in.hParent ? &s.root : Live(s, in.hParent);
    if (!parent) return nullptr;
    auto item = std::make_unique<TreeItemObj>();
    item->parent = parent;
    if ((in.item.mask & TVIF_TEXT) && in.item.pszText) item->text = in.item.pszText;
    if (in.item.mask & TVIF_PARAM) item->data = in.item.lParam;
    if (in.item.mask & TVIF_IMAGE) item->image = in.item.iImage;
    if (in.item.mask & TVIF_SELECTEDIMAGE) item->selectedImage = in.item.iSelectedImage;
    if ((in.item.mask & TVIF_STATE) && (in.item.stateMask & TVIS_EXPANDED))
        item->expanded = (in.item.state & TVIS_EXPANDED) != 0;
    auto& siblings = parent->children;
    // The default is the end, which also serves an hInsertAfter that is not a live child of this
    // parent.
    auto at = siblings.end();
    if (in.hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (in.hInsertAfter == TVI_SORT) {
        // A binary search, so the siblings must already be in this order. Equal names go after
        // those present: "pear" added to "apple", "Pear" comes last.
        at = std::upper_bound(siblings.begin(), siblings.end(), item->text,
                              [](const std::string& t, const TreeItemObj* o) { return LessNoCase(t, o->text); });
    } else if (TreeItemObj* after = Live(s, in.hInsertAfter); after && after->parent == parent) {
        at = std::find(siblings.begin(), siblings.end(), after) + 1;
    }
    // From here the parent's child list owns the item, and Forget deletes it.
    TreeItemObj* raw = item.release();
    siblings.insert(at, raw);
    s.live.insert(raw);
    Changed(w, s);
    return raw;
}

// Answers in two steps: the first switch handles codes that need no item, the second those that
// start from one. Null means there is no such item.
TreeItemObj* Next(TreeState& s, TreeItemObj* item, UINT code) {
    auto sibling = [](TreeItemObj* i, int step) -> TreeItemObj* {
        auto& v = i->parent->children;
        // The difference is signed, so stepping back from the first child gives -1 and is refused
        // by the range check.
        const auto pos = std::find(v.begin(), v.end(), i) - v.begin() + step;
        return pos >= 0 && pos < long(v.size()) ? v[size_t(pos)] : nullptr;
    };
    switch (code) {
    case TVGN_ROOT: return s.root.children.empty() ? nullptr : s.root.children.front();
    case TVGN_CARET: return s.caret;
    case TVGN_FIRSTVISIBLE: {
        const auto& rows = Rows(s);
        return s.top < int(rows.size()) ? rows[size_t(s.top)] : nullptr;
    }
    default: break;
    }
    if (!item) return nullptr;
    switch (code) {
    case TVGN_NEXT: return sibling(item, 1);
    case TVGN_PREVIOUS: return sibling(item, -1);
    // The root is never handed out as a handle, so a top-level item reports no parent.
    case TVGN_PARENT: return item->parent == &s.root ? nullptr : item->parent;
    case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front();
    // Visible here means listed in Rows, with no collapsed parent above it; the item may still be
    // scrolled out of view.
    case TVGN_NEXTVISIBLE: {
        const auto& rows = Rows(s);
        const auto it = std::find(rows.begin(), rows.end(), item);
        return it == rows.end() || it + 1 == rows.end() ? nullptr : *(it + 1);
    }
    default: return nullptr;
    }
}

// Gives -1 for an item hidden under a collapsed parent.
int RowOf(TreeState& s, const TreeItemObj* item) {
    const auto& rows = Rows(s);
    const auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

TreeItemObj* HitTest(HWND w, TreeState& s, POINT p, UINT* flags) {
    *flags = TVHT_NOWHERE;
    const auto& rows = Rows(s);
    const int h = RowHeight(w, s);
    // Negative y is caught first because integer division rounds toward zero: -5 / 16 would give 0
    // and hit the first row shown. With top 3 and 16-pixel rows, y = 40 gives row 5.
    const int r = p.y < 0 ? -1 : s.top + p.y / h;
    if (r < 0 || r >= int(rows.size())) return nullptr;
    TreeItemObj* item = rows[size_t(r)];
    const int depth = Depth(s, item), x = LevelX(w, depth);
    if (p.x >= x - kIndent && p.x < x)
        *flags = ShowsButton(w, depth) && !item->children.empty() ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (s.images && p.x >= x && p.x < x + 2 + s.images->cx)
        *flags = TVHT_ONITEMICON;
    else if (p.x >= x)
        *flags = p.x < LabelRect(w, s, item, r, nullptr).right ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    return item;
}

// Opens the item's parents and scrolls by as little as needed.
void EnsureShown(HWND w, TreeState& s, TreeItemObj* item) {
    for (TreeItemObj* p = item->parent; p && p != &s.root; p = p->parent) p->expanded = true;
    // Marked by hand because RowOf needs the newly opened rows now, before Changed runs.
    s.rowsDirty = true;
    const int r = RowOf(s, item), page = VisibleRows(w, s);
    if (r < s.top) s.top = r;
    // Puts the item on the last row of the page: row 14 with a page of 10 gives top 5, showing
    // rows 5 to 14.
    if (r >= s.top + page) s.top = r - page + 1;
    Changed(w, s);
}

LRESULT Mouse(HWND w, TreeState& s, UINT msg, LPARAM lp) {
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    UINT flags = 0;
    TreeItemObj* item = HitTest(w, s, p, &flags);
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) SetFocus(w);
    if (msg == WM_LBUTTONDOWN) {
        // A press on the button only opens or closes the branch: the selection stays unless it was
        // inside the closed branch, and no NM_CLICK is sent.
        if (item && flags == TVHT_ONITEMBUTTON) {
            SetExpanded(w, s, item, TVE_TOGGLE);
            return 0;
        }
        // TVHT_ONITEM is a mask of the hits on the item itself, so clicks in the indent or to the
        // right of the label do not select. Selecting comes before NM_CLICK, so the parent sees
        // the new caret.
        if (item && (flags & TVHT_ONITEM)) Select(w, s, item);
        NotifyParent(w, NM_CLICK);
        return 0;
    }
    if (msg == WM_LBUTTONDBLCLK) {
        if (item && (flags & TVHT_ONITEM)) Select(w, s, item);
        // Unanswered, a double click opens or closes the item.
        if (!NotifyParent(w, NM_DBLCLK) && item && (flags & TVHT_ONITEM)) SetExpanded(w, s, item, TVE_TOGGLE);
        return 0;
    }
    // A right click takes the focus and is reported, but does not move the selection.
    if (msg == WM_RBUTTONDOWN) NotifyParent(w, NM_RCLICK);
    return 0;
}

LRESULT Key(HWND w, TreeState& s, WPARAM vk) {
    const auto& rows = Rows(s);
    // With nothing selected r is -1, so Down picks row 0 and Up does nothing.
    const int r = s.caret ? RowOf(s, s.caret) : -1;
    switch (vk) {
    case VK_UP:
        if (r > 0) Select(w, s, rows[size_t(r - 1)]);
        break;
    case VK_DOWN:
        if (r + 1 < int(rows.size())) Select(w, s, rows[size_t(r + 1)]);
        break;
    case VK_LEFT:
        // The first press of Left closes an open item; on a closed one it moves to the parent, if
        // that is not the root.
        if (s.caret && s.caret->expanded)
            SetExpanded(w, s, s.caret, TVE_COLLAPSE);
        else if (s.caret && s.caret->parent != &s.root)
            Select(w, s, s.caret->parent);
        break;
    case VK_RIGHT:
        if (s.caret && !s.caret->children.empty()) SetExpanded(w, s, s.caret, TVE_EXPAND);
        break;
    case VK_RETURN: NotifyParent(w, NM_RETURN); break;
    default: return 0;
    }
    // The caret is read again because the calls above may have moved it, and a parent handling the
    // notification may have deleted it.
    if (s.caret) EnsureShown(w, s, s.caret);
    return 0;
}

// Moves top without checking the range and leaves the limits to UpdateScroll: a line up from 0
// gives -1, which is clamped back to 0.
LRESULT Scroll(HWND w, TreeState& s, WPARAM wp) {
    const int page = VisibleRows(w, s);
    switch (LOWORD(wp)) {
    case SB_LINEUP: s.top -= 1; break;
    case SB_LINEDOWN: s.top += 1; break;
    case SB_PAGEUP: s.top -= page; break;
    case SB_PAGEDOWN: s.top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: s.top = std::int16_t(HIWORD(wp)); break;
    case SB_TOP: s.top = 0; break;
    // Deliberately past the end; the clamp brings it back to the last full page.
    case SB_BOTTOM: s.top = int(Rows(s).size()); break;
    default: return 0;
    }
    UpdateScroll(w, s);
    InvalidateRect(w, nullptr, TRUE);
    return 0;
}

// Fills only the fields asked for by the mask. The text is cut to fit and always terminated: a
// cchTextMax of 8 holds 7 bytes and the zero.
void CopyItem(TreeState& s, TreeItemObj* item, TVITEM* out) {
    if (out->mask & TVIF_TEXT && out->pszText && out->cchTextMax > 0) {
        const size_t n = std::min(item->text.size(), size_t(out->cchTextMax - 1));
        std::memcpy(out->pszText, item->text.data(), n);
        out->pszText[n] = 0;
    }
    if (out->mask & TVIF_PARAM) out->lParam = item->data;
    if (out->mask & TVIF_IMAGE) out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item->selectedImage;
    if (out->mask & TVIF_CHILDREN) out->cChildren = item->children.empty() ? 0 : 1;
    if (out->mask & TVIF_STATE)
        out->state = (item->expanded ? TVIS_EXPANDED : 0u) | (item == s.caret ? TVIS_SELECTED : 0u);
}

// Changes only the fields named by the mask, and a null text keeps the old one. The expanded flag
// also needs its bit in stateMask. It is written directly, so no TVN_ITEMEXPANDED is sent.
void ChangeItem(HWND w, TreeState& s, TreeItemObj* item, const TVITEM& in) {
    if ((in.mask & TVIF_TEXT) && in.pszText) item->text = in.pszText;
    if (in.mask & TVIF_PARAM) item->data = in.lParam;
    if (in.mask & TVIF_IMAGE) item->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item->selectedImage = in.iSelectedImage;
    if ((in.mask & TVIF_STATE) && (in.stateMask & TVIS_EXPANDED)) item->expanded = (in.state & TVIS_EXPANDED) != 0;
    Changed(w, s);
}

}  // namespace

LRESULT TreeControlProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Created before the lookup below, so the control has its state from this message on. Messages
    // that arrive without a state go to DefWindowProc.
    if (msg == WM_NCCREATE) States()[w] = std::make_unique<TreeState>();
    TreeState* sp = StateOf(w);
    if (!sp) return DefWindowProc(w, msg, wp, lp);
    TreeState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY: {
        // The state's destructor does not free the items, so they go first. After the erase s
        // refers to freed memory, and only w may be used.
        Delete(w, s, TVI_ROOT);
        States().erase(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    case WM_PAINT: Paint(w, s); return 0;
    case WM_SIZE: UpdateScroll(w, s); return DefWindowProc(w, msg, wp, lp);
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return LRESULT(s.font);
    // Without this a dialog would take the arrow keys to move the focus between its controls.
    case WM_GETDLGCODE: return 0x1 /* DLGC_WANTARROWS */;
    // The highlight depends on the focus, so both changes need a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, TRUE); return DefWindowProc(w, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: return Mouse(w, s, msg, lp);
    case WM_KEYDOWN: return Key(w, s, wp);
    case WM_VSCROLL: return Scroll(w, s, wp);
    // One row per message, whatever the size of the turn; only its sign counts.
    case WM_MOUSEWHEEL: return Scroll(w, s, std::int16_t(HIWORD(wp)) > 0 ? SB_LINEUP : SB_LINEDOWN);
    case TVM_INSERTITEM: {
        const auto* in = reinterpret_cast<const TVINSERTSTRUCT*>(lp);
        return in ? LRESULT(Insert(w, s, *in)) : 0;
    }
    case TVM_DELETEITEM: return Delete(w, s, reinterpret_cast<HTREEITEM>(lp));
    case TVM_EXPAND: {
        TreeItemObj* item = Live(s, reinterpret_cast<HTREEITEM>(lp));
        // The mask keeps the action and drops any further flag bits.
        return item && SetExpanded(w, s, item, UINT(wp) & 3);
    }
    // Counts all items, those in collapsed branches included.
    case TVM_GETCOUNT: return LRESULT(s.live.size());
    case TVM_GETIMAGELIST: return LRESULT(s.images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST old = s.images;
        s.images = reinterpret_cast<HIMAGELIST>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return LRESULT(old);
    }
    // A stale handle becomes null here, which still works for the codes that need no item.
    case TVM_GETNEXTITEM: return LRESULT(Next(s, Live(s, reinterpret_cast<HTREEITEM>(lp)), UINT(wp)));
    case TVM_SELECTITEM: {
        const auto h = reinterpret_cast<HTREEITEM>(lp);
        TreeItemObj* item = Live(s, h);
        // A null handle clears the selection, but a stale one is refused, so it cannot clear it by
        // accident.
        if (h && !item) return FALSE;
        Select(w, s, item);
        // Needed even after Select, which returns early when the item is already selected and so
        // would not scroll to it.
        if (item) EnsureShown(w, s, item);
        return TRUE;
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
        auto* in = reinterpret_cast<TVITEM*>(lp);
        TreeItemObj* item = in ? Live(s, in->hItem) : nullptr;
        if (!item) return FALSE;
        if (msg == TVM_GETITEM)
            CopyItem(s, item, in);
        else
            ChangeItem(w, s, item, *in);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!info) return 0;
        info->hItem = reinterpret_cast<HTREEITEM>(HitTest(w, s, info->pt, &info->flags));
        return LRESULT(info->hItem);
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        HTREEITEM h = nullptr;
        if (r) std::memcpy(&h, r, sizeof h);  // the item comes in the rectangle, as on Windows
        TreeItemObj* item = Live(s, h);
        const int row = item ? RowOf(s, item) : -1;
        // Also covers a null rectangle and a dead or hidden item: each gives row -1, and top is
        // never negative. So r is not written through when null.
        if (row < s.top || row >= s.top + VisibleRows(w, s)) return FALSE;
        HDC dc = GetDC(w);
        // The same font as in Paint, so the rectangle matches the label drawn.
        HGDIOBJ old = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
        *r = LabelRect(w, s, item, row, dc);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
        TreeItemObj* item = Live(s, reinterpret_cast<HTREEITEM>(lp));
        if (!item) return FALSE;
        EnsureShown(w, s, item);
        return TRUE;
    }
    default: return DefWindowProc(w, msg, wp, lp);
    }
}

// May be called repeatedly: a class already registered is skipped. CS_DBLCLKS is needed for the
// control to receive WM_LBUTTONDBLCLK at all.
void RegisterTreeViewControl() {
    RegisterClassLibraryClasses();
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kTreeViewControlClass, TreeControlProc}, {kTreeViewClass, ClassLibraryWndProc}};
    for (const auto& c : classes) {
        WNDCLASS wc;
        if (GetClassInfo(nullptr, c.name, &wc)) continue;
        wc = WNDCLASS{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        RegisterClass(wc);
    }
}

// ---- Image lists.

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    // The flags and counts are not used: the list starts empty and grows with each picture added.
    if (cx <= 0 || cy <= 0) return nullptr;
    auto* l = new ImageListObj;
    l->cx = cx;
    l->cy = cy;
    return l;
}

// A tree view keeps the bare pointer, so a list still set there must be taken out before it is
// destroyed.
BOOL ImageList_Destroy(HIMAGELIST list) {
    delete list;
    return list ? TRUE : FALSE;
}

// Cuts the bitmap into pictures from left to right and returns the index of the first one. Adding
// three to a list of four returns 4.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask) {
    BITMAP bm{};
    if (!list || !bitmap || GetObject(bitmap, sizeof bm, &bm) != int(sizeof bm) || bm.bmHeight < list->cy) return -1;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const int first = int(list->images.size());
    // A remainder narrower than cx is dropped: a strip 50 wide with cx 16 gives 3 pictures. One
    // narrower than cx gives none, and the result is -1.
    for (int k = 0; (k + 1) * list->cx <= bm.bmWidth; ++k) {
        std::vector<COLORREF> px(size_t(list->cx * list->cy));
        std::vector<bool> op(px.size());
        for (int j = 0; j < list->cy; ++j)
            for (int i = 0; i < list->cx; ++i) {
                const COLORREF c = GetPixel(dc, k * list->cx + i, j);
                px[size_t(j * list->cx + i)] = c;
                op[size_t(j * list->cx + i)] = c != mask;
            }
        list->images.push_back(std::move(px));
        list->opaque.push_back(std::move(op));
    }
    // Takes the caller's bitmap out of the DC, so it is free for other use again.
    SelectObject(dc, old);
    DeleteDC(dc);
    return int(list->images.size()) > first ? first : -1;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
    const QImage* from = CursorImage(icon);
    if (!list || !from || from->isNull()) return -1;
    // Stretched to the list's size without keeping the proportions, so the loop below can read
    // exactly cx by cy pixels.
    const QImage img = from->convertToFormat(QImage::Format_ARGB32).scaled(list->cx, list->cy);
    std::vector<COLORREF> px(size_t(list->cx * list->cy));
    std::vector<bool> op(px.size());
    for (int j = 0; j < list->cy; ++j)
        for (int i = 0; i < list->cx; ++i) {
            const QRgb c = img.pixel(i, j);
            px[size_t(j * list->cx + i)] = RGB(qRed(c), qGreen(c), qBlue(c));
            // The list keeps one bit per pixel, so partial transparency is rounded: alpha 127
            // vanishes, 128 is drawn solid.
            op[size_t(j * list->cx + i)] = qAlpha(c) >= 128;
        }
    list->images.push_back(std::move(px));
    list->opaque.push_back(std::move(op));
    return int(list->images.size()) - 1;
}

QImage ImageListPicture(HIMAGELIST list, int index) {
    if (!list || index < 0 || index >= int(list->images.size())) return QImage();
    QImage out(list->cx, list->cy, QImage::Format_ARGB32);
    for (int j = 0; j < list->cy; ++j)
        for (int i = 0; i < list->cx; ++i) {
            const size_t k = size_t(j * list->cx + i);
            const COLORREF c = list->images[size_t(index)][k];
            // A new QImage has undefined contents, so the transparent pixels must be written too;
            // 0 is fully transparent in ARGB32.
            out.setPixel(i, j, list->opaque[size_t(index)][k] ? qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) : 0);
        }
    return out;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? int(list->images.size()) : 0; }

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
    // Checked here as well because DrawImage skips a bad index without reporting it.
    if (!list || index < 0 || index >= int(list->images.size())) return FALSE;
    DrawImage(list, index, dc, x, y);
    return TRUE;
}

// ---- The view.

TreeView::TreeView() { m_oldProc = TreeControlProc; }

// The classes must exist before the window is created, and the class name is set before the base
// class sees cs.
BOOL TreeView::PreCreateWindow(CREATESTRUCT& cs) {
    RegisterTreeViewControl();
    cs.lpszClass = kTreeViewClass;
    return View::PreCreateWindow(cs);
}

void TreeView::OnPaint() { Default(); }

// Uses the same picture for the normal and the selected state. Returns null when the parent is
// refused.
HTREEITEM TreeView::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after, int image, LPARAM data) {
    TVINSERTSTRUCT in;
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The cast is only for the field's type: Insert reads the text and copies it into the item.
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = in.item.iSelectedImage = image;
    in.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, LPARAM(&in)));
}

BOOL TreeView::DeleteItem(HTREEITEM item) { return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(item))); }
BOOL TreeView::Expand(HTREEITEM item, UINT code) { return BOOL(SendMessage(TVM_EXPAND, code, LPARAM(item))); }

HTREEITEM TreeView::GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, LPARAM(item)));
}

BOOL TreeView::SelectItem(HTREEITEM item) { return BOOL(SendMessage(TVM_SELECTITEM, TVGN_CARET, LPARAM(item))); }

// Text beyond 1023 bytes is cut by the buffer. A handle that is not live gives an empty string,
// the same as an item without text.
std::string TreeView::GetItemText(HTREEITEM item) const {
    char buf[1024] = {0};
    TVITEM it;
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = int(sizeof buf);
    return SendMessage(TVM_GETITEM, 0, LPARAM(&it)) ? std::string(buf) : std::string();
}

// 0 can mean a refused handle as well as an item whose data is 0.
LPARAM TreeView::GetItemData(HTREEITEM item) const {
    TVITEM it;
    it.mask = TVIF_PARAM;
    it.hItem = item;
    return SendMessage(TVM_GETITEM, 0, LPARAM(&it)) ? it.lParam : 0;
}

BOOL TreeView::IsExpanded(HTREEITEM item) const {
    TVITEM it;
    it.mask = TVIF_STATE;
    it.hItem = item;
    return SendMessage(TVM_GETITEM, 0, LPARAM(&it)) && (it.state & TVIS_EXPANDED);
}

UINT TreeView::GetCount() const { return UINT(SendMessage(TVM_GETCOUNT, 0, 0)); }

HTREEITEM TreeView::HitTest(POINT client, UINT* flags) const {
    TVHITTESTINFO info;
    info.pt = client;
    SendMessage(TVM_HITTEST, 0, LPARAM(&info));
    if (flags) *flags = info.flags;
    return info.hItem;
}

BOOL TreeView::GetItemRect(HTREEITEM item, RECT* r) const {
    if (!r) return FALSE;
    // The message carries the handle in the rectangle's own bytes. When the result is FALSE those
    // bytes are still there, so r must not be read as a rectangle.
    std::memcpy(static_cast<void*>(r), &item, sizeof item);
    return BOOL(SendMessage(TVM_GETITEMRECT, TRUE, LPARAM(r)));
}

BOOL TreeView::EnsureVisible(HTREEITEM item) { return BOOL(SendMessage(TVM_ENSUREVISIBLE, 0, LPARAM(item))); }

// Returns the list set before, which the control no longer uses; its owner may then destroy it.
HIMAGELIST TreeView::SetImageList(HIMAGELIST list) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(list)));
}

}  // namespace plat
