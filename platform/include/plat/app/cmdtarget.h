#pragma once
// Command targets and message maps: per class, a table from command ids (and window messages)
// to handlers, chained to the base class's table; update-UI handlers fill a command-UI object
// before a menu, a status pane or a tool button is shown.
#include <functional>
#include <string>
#include <vector>
#include "plat/menu.h"
#include "plat/messages.h"

namespace plat {

// BOOL answers of the class library.
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

class CmdTarget;
class CmdUI;

// The code argument of OnCmdMsg: a command (also BN_CLICKED), an update request, or a control
// notification code of WM_COMMAND.
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };

// Given to OnCmdMsg to ask only whether a handler exists (nothing runs); it names the target.
struct CmdHandlerInfo {
    CmdTarget* target = nullptr;
};

struct MessageEntry {
    enum Kind { Command, UpdateUI, Message } kind = Command;
    UINT first = 0, last = 0;  // command ids, or the window message
    int code = CN_COMMAND;     // for Command: the notification code it answers
    // A command handler answers whether it handled the command (void handlers always do).
    std::function<bool(CmdTarget*, UINT id)> command;
    std::function<void(CmdTarget*, CmdUI*)> update;
    std::function<LRESULT(CmdTarget*, WPARAM, LPARAM)> message;
};

struct MessageMap {
    const MessageMap* base = nullptr;
    std::vector<MessageEntry> entries;
};

template <class T>
MessageEntry MapCommand(UINT id, void (T::*fn)()) {
    MessageEntry e;
    e.first = e.last = id;
    e.command = [fn](CmdTarget* t, UINT) {
        (static_cast<T*>(t)->*fn)();
        return true;
    };
    return e;
}
template <class T>
MessageEntry MapCommandRange(UINT first, UINT last, void (T::*fn)(UINT)) {
    MessageEntry e;
    e.first = first;
    e.last = last;
    e.command = [fn](CmdTarget* t, UINT id) {
        (static_cast<T*>(t)->*fn)(id);
        return true;
    };
    return e;
}
// A handler that may decline (answers false to let the routing go on).
template <class T>
MessageEntry MapCommandEx(UINT first, UINT last, bool (T::*fn)(UINT)) {
    MessageEntry e;
    e.first = first;
    e.last = last;
    e.command = [fn](CmdTarget* t, UINT id) { return (static_cast<T*>(t)->*fn)(id); };
    return e;
}
// WM_COMMAND notification `code` (EN_CHANGE, LBN_SELCHANGE, ...) from control `id`.
template <class T>
MessageEntry MapNotify(int code, UINT id, void (T::*fn)()) {
    MessageEntry e = MapCommand(id, fn);
    e.code = code;
    return e;
}
template <class T>
MessageEntry MapUpdate(UINT id, void (T::*fn)(CmdUI*)) {
    return MapUpdateRange(id, id, fn);
}
template <class T>
MessageEntry MapUpdateRange(UINT first, UINT last, void (T::*fn)(CmdUI*)) {
    MessageEntry e;
    e.kind = MessageEntry::UpdateUI;
    e.first = first;
    e.last = last;
    e.update = [fn](CmdTarget* t, CmdUI* ui) { (static_cast<T*>(t)->*fn)(ui); };
    return e;
}
template <class T>
MessageEntry MapMessage(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    MessageEntry e;
    e.kind = MessageEntry::Message;
    e.first = e.last = msg;
    e.message = [fn](CmdTarget* t, WPARAM wp, LPARAM lp) { return (static_cast<T*>(t)->*fn)(wp, lp); };
    return e;
}

class PLAT_API CmdTarget {
public:
    CmdTarget() = default;
    CmdTarget(const CmdTarget&) = delete;
    CmdTarget& operator=(const CmdTarget&) = delete;
    virtual ~CmdTarget();
    // Routes a command or update request to this target's map (and, in derived classes, on to
    // further targets). `extra` is the CmdUI* of an update request.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info);
    // A derived class answers its own map, whose `base` is its base class's map.
    virtual const MessageMap* GetMessageMap() const;
    // The map's handler of a window message, if any.
    bool DispatchMapMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
};

// What an update handler fills. The base acts on a menu item; status panes and bars derive.
class PLAT_API CmdUI {
public:
    virtual ~CmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;  // position in the menu, or pane index
    UINT m_nIndexMax = 0;
    HMENU m_pMenu = nullptr;  // the popup whose item this is (null for other kinds)
    HMENU m_pSubMenu = nullptr;
    void* m_pOther = nullptr;  // the control bar or window updated
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);  // 0 off, 1 on, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const char* text);
    void ContinueRouting() { m_bContinueRouting = true; }
    // Asks target; when nothing answered the update and disableIfNoHandler is set, the item is
    // enabled exactly when some target handles the command. True when the update was handled.
    BOOL DoUpdate(CmdTarget* target, BOOL disableIfNoHandler);
};

}  // namespace plat
