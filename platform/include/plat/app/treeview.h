#pragma once
// The tree view control (the class "SysTreeView32") with Windows' messages, styles and
// notifications, painted by the layer: items with a text, a value, expanded or not, one
// selected item; buttons expand and collapse, a click selects, a double click notifies the
// parent (NM_DBLCLK; unanswered, it toggles the item), the arrow keys move the selection.
// TreeView is the class library's view over the control.
#include <string>
#include "plat/app/commctrl.h"
#include "plat/app/document.h"

namespace plat {

inline constexpr const char* kTreeViewControlClass = "SysTreeView32";
inline constexpr const char* kTreeViewClass = "PlatTreeView";  // the view's own class, same behaviour
PLAT_API void RegisterTreeViewControl();
// The control's window procedure, for windows of other classes that behave as the control.
PLAT_API LRESULT TreeControlProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

using HTREEITEM = struct TreeItemObj*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFD));

enum : DWORD { TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_SHOWSELALWAYS = 0x20 };
enum : UINT {
    TVM_INSERTITEM = 0x1100,
    TVM_DELETEITEM = 0x1101,
    TVM_EXPAND = 0x1102,
    TVM_GETITEMRECT = 0x1104,
    TVM_GETCOUNT = 0x1105,
    TVM_GETIMAGELIST = 0x1108,
    TVM_SETIMAGELIST = 0x1109,
    TVM_GETNEXTITEM = 0x110A,
    TVM_SELECTITEM = 0x110B,
    TVM_GETITEM = 0x110C,
    TVM_SETITEM = 0x110D,
    TVM_HITTEST = 0x1111,
    TVM_ENSUREVISIBLE = 0x1114
};
enum : UINT {
    TVGN_ROOT = 0,
    TVGN_NEXT = 1,
    TVGN_PREVIOUS = 2,
    TVGN_PARENT = 3,
    TVGN_CHILD = 4,
    TVGN_FIRSTVISIBLE = 5,
    TVGN_NEXTVISIBLE = 6,
    TVGN_CARET = 9
};
enum : UINT { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3 };
enum : UINT {
    TVIF_TEXT = 0x1,
    TVIF_IMAGE = 0x2,
    TVIF_PARAM = 0x4,
    TVIF_STATE = 0x8,
    TVIF_HANDLE = 0x10,
    TVIF_SELECTEDIMAGE = 0x20,
    TVIF_CHILDREN = 0x40
};
enum : UINT { TVIS_SELECTED = 0x2, TVIS_EXPANDED = 0x20 };
enum : UINT { TVSIL_NORMAL = 0 };
enum : UINT {
    TVHT_NOWHERE = 0x1,
    TVHT_ONITEMICON = 0x2,
    TVHT_ONITEMLABEL = 0x4,
    TVHT_ONITEMINDENT = 0x8,
    TVHT_ONITEMBUTTON = 0x10,
    TVHT_ONITEMRIGHT = 0x20,
    TVHT_ONITEM = 0x46
};
enum : int { NM_CLICK = -2, NM_DBLCLK = -3, NM_RETURN = -4, NM_RCLICK = -5 };
enum : int { TVN_SELCHANGED = -402, TVN_ITEMEXPANDED = -406 };

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0, stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0, iSelectedImage = 0, cChildren = 0;
    LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};
struct TVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld, itemNew;
    POINT ptDrag;
};

// Image lists: images of one size, a colour that stands for transparent.
using HIMAGELIST = struct ImageListObj*;
enum : UINT { ILC_MASK = 0x1, ILC_COLOR = 0x0 };
PLAT_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
PLAT_API BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap cut into images of the list's width; pixels of the mask colour stay
// transparent. The index of the first image added, or -1.
PLAT_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
// Adds an icon, scaled to the list's size, its transparent pixels kept; its index, or -1.
PLAT_API int ImageList_AddIcon(HIMAGELIST list, HICON icon);
PLAT_API int ImageList_GetImageCount(HIMAGELIST list);
PLAT_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

// The class library's view that is a tree view control.
class PLAT_API TreeView : public View {
public:
    TreeView();
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST, int image = 0,
                         LPARAM data = 0);
    BOOL DeleteItem(HTREEITEM item);  // TVI_ROOT: every item
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM item, UINT code);
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM item);
    std::string GetItemText(HTREEITEM item) const;
    LPARAM GetItemData(HTREEITEM item) const;
    BOOL IsExpanded(HTREEITEM item) const;
    UINT GetCount() const;
    HTREEITEM HitTest(POINT client, UINT* flags = nullptr) const;
    BOOL GetItemRect(HTREEITEM item, RECT* r) const;  // the label's rectangle; false when not shown
    BOOL EnsureVisible(HTREEITEM item);
    HIMAGELIST SetImageList(HIMAGELIST list);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnPaint() override;
};

}  // namespace plat
