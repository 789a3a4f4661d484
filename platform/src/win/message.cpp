// Sent and posted messages, the queue and the loop, WM_PAINT and WM_TIMER generation, timers,
// idle processing and the update rectangles of windows.
#include <algorithm>
#include <climits>
#include <unordered_set>
#include "plat/clock.h"
#include "win/core.h"

namespace plat {

using namespace core;

namespace {

// What one PumpMessages has already delivered: a window whose WM_PAINT does not validate, or
// a timer that falls due again meanwhile, comes at most once per pump.
struct PumpCtx {
    // When this is false, PeekInternal steps over a pending quit and goes on to paints and timers.
    bool allowQuit = true;
    // Windows are remembered by handle, timers by seq. SetTimer keeps the seq of a timer it
    // resets, so a procedure that resets its own timer does not make it fire again in the same
    // pump.
    std::unordered_set<HWND> painted;
    std::unordered_set<std::uint64_t> timers;
};

// The tick counter wraps at 32 bits, so the difference is read as signed instead of comparing the
// two values. With due 0xFFFFFFF0 and now 5 the difference is 21, so the timer is due. This holds
// while the two are less than 2^31 ms apart, which is why SetTimer caps the elapse at 0x7FFFFFFF.
bool Due(DWORD now, DWORD due) { return std::int32_t(now - due) >= 0; }

// A null filter lets everything through, -1 lets through what has no window, and a window lets
// through itself and its descendants.
bool FilterMatches(HWND filter, HWND w) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return w == nullptr;
    if (!w) return false;
    return w == filter || IsChild(filter, w);
}

// A first and last of 0 mean no limit; otherwise both ends belong to the range.
bool InRange(UINT first, UINT last, UINT msg) { return (first == 0 && last == 0) || (msg >= first && msg <= last); }

POINT CursorNow() {
    POINT p;
    GetCursorPos(&p);
    return p;
}

// Taking a message out starts idle work afresh: the handler counts from 0 again and is wanted even
// if it had said it was done. A peek that leaves the message must not come here, or RunIdle's own
// peeks would keep idle going.
void MessageRemoved() {
    State& s = S();
    s.idleCount = 0;
    s.idleWanted = true;
}

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give all zeros, not an inverted one: {0,0,10,10} and {20,0,30,10}
// would yield left 20 and right 10.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (EmptyRect(r)) r = RECT{};
    return r;
}

// The bounding box, which may cover ground that neither has: {0,0,10,10} and {90,90,100,100} give
// {0,0,100,100}. Pass no empty rectangle, since an all-zero one would stretch the result to the
// origin; AddUpdate checks for that first.
RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Depth first, the parent before its children. A hidden or minimized window ends the search for
// its whole branch, whereas one that the filter or ctx rejects still has its children looked at.
HWND SearchPaint(HWND w, HWND filter, const PumpCtx* ctx) {
    if (!w->visible || w->minimized) return nullptr;
    if (w->hasUpdate && !EmptyRect(w->update) && FilterMatches(filter, w) && !(ctx && ctx->painted.count(w))) return w;
    for (HWND k : w->children)
        if (HWND r = SearchPaint(k, filter, ctx)) return r;
    return nullptr;
}

HWND FindPaint(HWND filter, const PumpCtx* ctx) {
    // WM_PAINT belongs to a window, so the filter for windowless messages can match none.
    if (filter == reinterpret_cast<HWND>(-1)) return nullptr;
    for (HWND t : S().topLevel)
        if (HWND r = SearchPaint(t, filter, ctx)) return r;
    return nullptr;
}

// A thread timer has no window and passes under a null filter or -1, not under a window filter.
bool TimerMatches(const Timer& t, HWND filter) {
    if (!filter || filter == reinterpret_cast<HWND>(-1)) return filter ? t.hwnd == nullptr : true;
    return t.hwnd && FilterMatches(filter, t.hwnd);
}

// Picks the timer that has been due longest; on a tie the one set first stays. The pointer is into
// S().timers, so use it before anything adds or removes timers.
Timer* DueTimer(HWND filter, DWORD now, const PumpCtx* ctx) {
    Timer* best = nullptr;
    for (Timer& t : S().timers) {
        if (!TimerMatches(t, filter) || !Due(now, t.due) || (ctx && ctx->timers.count(t.seq))) continue;
        if (!best || std::int32_t(t.due - best->due) < 0) best = &t;
    }
    return best;
}

// Milliseconds until the next timer that the filter lets through falls due; -1 without one.
int NextTimerTimeout(HWND filter, UINT first, UINT last) {
    // A caller that does not accept WM_TIMER must not be woken for one, so this counts as having
    // no timer.
    if (!InRange(first, last, WM_TIMER)) return -1;
    const DWORD now = GetTickCount();
    long long best = -1;
    for (const Timer& t : S().timers) {
        if (!TimerMatches(t, filter)) continue;
        const long long wait = Due(now, t.due) ? 0 : (long long)std::int32_t(t.due - now);
        if (best < 0 || wait < best) best = wait;
    }
    return best < 0 ? -1 : int(std::min<long long>(best, INT_MAX));
}

// Tries the sources in a fixed order: posted messages, quit, paint, timer. The last three are made
// up here from state and are not stored in the queue, so a steady flow of posted messages holds
// them back. Without remove nothing changes, and the same message can be found again.
bool PeekInternal(MSG* out, HWND filter, UINT first, UINT last, bool remove, PumpCtx* ctx) {
    State& s = S();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!FilterMatches(filter, it->hwnd) || !InRange(first, last, it->message)) continue;
        *out = *it;
        // The message is copied out before the erase, which ends the iterator. KeyMessageTaken
        // then moves the key table on, so key state follows the messages the program has taken,
        // not those still waiting.
        if (remove) {
            s.posted.erase(it);
            KeyMessageTaken(*out);
            MessageRemoved();
        }
        return true;
    }
    // WM_QUIT comes when no posted message is left, whatever the filter.
    if (s.quitPosted && (!ctx || ctx->allowQuit)) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = WPARAM(std::intptr_t(s.quitCode));
        out->time = GetTickCount();
        out->pt = CursorNow();
        if (remove) {
            // The quit is delivered once; a second one needs another PostQuitMessage.
            s.quitPosted = false;
            MessageRemoved();
        }
        return true;
    }
    if (InRange(first, last, WM_PAINT))
        if (HWND w = FindPaint(filter, ctx)) {
            *out = MSG{};
            out->hwnd = w;
            out->message = WM_PAINT;
            out->time = GetTickCount();
            out->pt = CursorNow();
            if (remove) {
                // Taking WM_PAINT leaves the update rectangle as it is. The window comes up again
                // until something validates it, and within a pump this entry is what stops the
                // repetition.
                if (ctx) ctx->painted.insert(w);
                MessageRemoved();
            }
            return true;
        }
    if (InRange(first, last, WM_TIMER)) {
        // One reading serves the due test, the message time and the next due time, so the three
        // agree.
        const DWORD now = GetTickCount();
        if (Timer* t = DueTimer(filter, now, ctx)) {
            *out = MSG{};
            out->hwnd = t->hwnd;
            out->message = WM_TIMER;
            out->wParam = t->id;
            // The procedure travels in lParam; DispatchMessage looks the timer up again before it
            // calls it.
            out->lParam = LPARAM(reinterpret_cast<std::intptr_t>(t->proc));
            out->time = now;
            out->pt = CursorNow();
            if (remove) {
                // One message per due timer; the next one counts from now.
                t->due = now + t->elapse;
                if (ctx) ctx->timers.insert(t->seq);
                MessageRemoved();
            }
            return true;
        }
    }
    return false;
}

MSG QuitLike() {
    MSG m;
    m.message = WM_QUIT;
    m.time = GetTickCount();
    return m;
}

// Headless wait for a timer: false when nothing can ever come (no timer, or a tick clock
// that does not move because a test holds it).
bool HeadlessWait(int timeout) {
    if (timeout < 0) return false;
    if (timeout == 0) return true;
    const DWORD before = GetTickCount();
    // Sleeps at most 20 ms at a time, so with a timer 500 ms away the caller looks again some 25
    // times or fewer instead of sleeping through.
    const int slice = std::min(timeout, 20);
    Sleep(DWORD(slice));
    return GetTickCount() != before;
}

// Paints at once by sending WM_PAINT, past the queue and its filters, parent before children.
void UpdateTree(HWND w) {
    if (!IsLiveWindow(w) || !w->visible || w->minimized) return;
    if (w->hasUpdate && !EmptyRect(w->update)) SendMessage(w, WM_PAINT, 0, 0);
    // The paint procedure may have destroyed w, or moved or destroyed its children. Hence this
    // test, the copy of the list and the check that each child still belongs to w.
    if (!IsLiveWindow(w)) return;
    const std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        if (IsLiveWindow(k) && k->parent == w) UpdateTree(k);
}

// Adds r (client coordinates of w) to the update of w and of the children it overlaps.
void AddUpdate(HWND w, RECT r, bool erase, bool children) {
    if (!IsWindowVisible(w)) return;
    RECT rc;
    GetClientRect(w, &rc);
    r = Intersect(r, rc);
    if (EmptyRect(r)) return;
    // There is one rectangle for each window, so a second area widens it to the box around both.
    w->update = (w->hasUpdate && !EmptyRect(w->update)) ? Union(w->update, r) : r;
    w->hasUpdate = true;
    if (erase) w->eraseUpdate = true;
    Wake();
    // A parent with WS_CLIPCHILDREN does not draw over its children, so they need no repaint on
    // its account.
    if (!children || (w->style & WS_CLIPCHILDREN)) return;
    for (HWND k : w->children) {
        if (!k->visible) continue;
        // A child's rect is in its parent's client coordinates, so the overlap is shifted by the
        // child's origin. With r {10,10,60,60} and a child at {40,40,100,100} the overlap is
        // {40,40,60,60}, and the child gets {0,0,20,20}.
        RECT c = Intersect(r, k->rect);
        if (EmptyRect(c)) continue;
        c = RECT{c.left - k->rect.left, c.top - k->rect.top, c.right - k->rect.left, c.bottom - k->rect.top};
        AddUpdate(k, c, erase, true);
    }
}

}  // namespace

namespace core {

void Wake() {
    if (WindowBackend* b = S().backend) b->wake();
}

// Finalize calls this so that no message or timer is left that names the window. Thread messages
// and thread timers have a null hwnd and stay.
void DropWindowMessages(HWND w) {
    State& s = S();
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [w](const MSG& m) { return m.hwnd == w; }),
                   s.posted.end());
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [w](const Timer& t) { return t.hwnd == w; }),
                   s.timers.end());
}

void InvalidateWhole(HWND w, bool erase, bool children) {
    if (!IsLiveWindow(w) || !IsWindowVisible(w)) return;
    RECT rc;
    GetClientRect(w, &rc);
    // The children are left out here because the loop below invalidates each visible one whole.
    // Unlike AddUpdate's own descent, that loop also goes into windows with WS_CLIPCHILDREN.
    AddUpdate(w, rc, erase, false);
    if (!children) return;
    for (HWND k : w->children)
        if (k->visible) InvalidateWhole(k, erase, true);
}

void ClipUpdateToClient(HWND w) {
    if (!w->hasUpdate) return;
    RECT rc;
    GetClientRect(w, &rc);
    // An update {0,0,100,100} in a client area now 80 by 50 becomes {0,0,80,50}. If nothing is
    // left, all three fields are cleared together, so that no paint or erase stays pending for an
    // empty area.
    w->update = Intersect(w->update, rc);
    if (EmptyRect(w->update)) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
        w->update = RECT{};
    }
}

void ResetQueueForTests() {
    State& s = S();
    s.posted.clear();
    s.quitPosted = false;
    s.quitCode = 0;
    s.timers.clear();
    s.nextThreadTimerId = 1;
}

}  // namespace core

// Removes a pending quit and the windowless messages; messages to windows and all timers stay.
void DropRunLeftovers() {
    State& s = S();
    s.quitPosted = false;
    s.quitCode = 0;
    std::erase_if(s.posted, [](const MSG& m) { return m.hwnd == nullptr; });
}

void ScheduleWmPaint(HWND w) {
    if (!IsLiveWindow(w)) return;
    // An update already pending is kept as it is; otherwise the whole client area is marked, with
    // erase, but not the children.
    if (!w->hasUpdate || EmptyRect(w->update)) InvalidateWhole(w, true, false);
    Wake();
}

// ---- sending ----

LRESULT SendMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!IsLiveWindow(w)) return 0;
    // The procedure may destroy w. The guard keeps the object allocated until the call returns,
    // even though the handle is dead by then.
    CallGuard guard(w);
    WNDPROC p = w->proc;
    if (!p) return DefWindowProc(w, msg, wp, lp);
    return p(w, msg, wp, lp);
}

LRESULT CallWindowProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!proc) return 0;
    // No guard for a handle that is not live, since CallGuard would write to the object.
    if (!IsLiveWindow(w)) return proc(w, msg, wp, lp);
    CallGuard guard(w);
    return proc(w, msg, wp, lp);
}

BOOL InSendMessage() { return 0; }  // one thread: no message comes from another

// ---- posting ----

BOOL PostMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // A null window is allowed and makes a thread message; a dead one is refused.
    if (w && !IsLiveWindow(w)) return 0;
    MSG m;
    m.hwnd = w;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = CursorNow();
    S().posted.push_back(m);
    Wake();
    return 1;
}

// Unlike PostMessage this keeps the time, position and lPrivate that m brings, and lPrivate is
// what KeyMessageTaken goes by.
void PostInputMessage(const MSG& m, bool front) {
    if (m.hwnd && !IsLiveWindow(m.hwnd)) return;
    if (front)
        S().posted.push_front(m);
    else
        S().posted.push_back(m);
    Wake();
}

void PostQuitMessage(int exitCode) {
    State& s = S();
    // A flag, not a queue entry: messages already posted come first, and a second call just
    // replaces the exit code.
    s.quitPosted = true;
    s.quitCode = exitCode;
    Wake();
}

// ---- the loop ----

BOOL PeekMessage(MSG* out, HWND filter, UINT first, UINT last, UINT remove) {
    if (WindowBackend* b = S().backend) b->processEvents(0);
    MSG tmp;
    return PeekInternal(out ? out : &tmp, filter, first, last, (remove & PM_REMOVE) != 0, nullptr) ? 1 : 0;
}

BOOL GetInputState() {
    for (const MSG& m : S().posted)
        if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
            return 1;
    return 0;
}

BOOL GetMessage(MSG* out, HWND filter, UINT first, UINT last) {
    MSG tmp;
    MSG* m = out ? out : &tmp;
    // An invalid window filter is an error (-1), as on Windows.
    if (filter && filter != reinterpret_cast<HWND>(-1) && !IsLiveWindow(filter)) return -1;
    for (;;) {
        WindowBackend* b = S().backend;
        if (b) b->processEvents(0);
        if (PeekInternal(m, filter, first, last, true, nullptr)) return m->message == WM_QUIT ? 0 : 1;
        const int timeout = NextTimerTimeout(filter, first, last);
        // The backend is read again because handling events above may have changed it.
        if ((b = S().backend)) {
            b->processEvents(timeout);
            continue;
        }
        if (!HeadlessWait(timeout)) {
            // Headless, nothing can arrive any more: answer as WM_QUIT rather than hang.
            *m = QuitLike();
            return 0;
        }
    }
}

LRESULT DispatchMessage(const MSG& m) {
    if (m.message == WM_TIMER && m.lParam) {
        // Only the procedure of a timer that still exists.
        const auto proc = reinterpret_cast<TIMERPROC>(m.lParam);
        // A timer killed after its message was taken matches nothing here, so its procedure is not
        // run. The function returns right after the call, because the procedure may change the
        // list being walked.
        for (const Timer& t : S().timers)
            if (t.hwnd == m.hwnd && t.id == m.wParam && t.proc == proc) {
                if (m.hwnd && !IsLiveWindow(m.hwnd)) return 0;
                if (m.hwnd) {
                    CallGuard guard(m.hwnd);
                    proc(m.hwnd, WM_TIMER, m.wParam, GetTickCount());
                } else {
                    proc(nullptr, WM_TIMER, m.wParam, GetTickCount());
                }
                return 0;
            }
        return 0;
    }
    if (!m.hwnd || !IsLiveWindow(m.hwnd)) return 0;
    return SendMessage(m.hwnd, m.message, m.wParam, m.lParam);
}

void (*g_translateKey)(const MSG& m) = nullptr;

BOOL TranslateMessage(const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (g_translateKey) g_translateKey(m);
        return 1;
    case WM_KEYUP:
    case WM_SYSKEYUP: return 1;
    default: return 0;
    }
}

void WaitMessage() {
    MSG m;
    if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return;
    const int timeout = NextTimerTimeout(nullptr, 0, 0);
    if (WindowBackend* b = S().backend) {
        b->processEvents(timeout);
        return;
    }
    // Without a backend this peeks after each short sleep, and ends when a message can be had or
    // the clock stands still.
    while (HeadlessWait(timeout) && !PeekInternal(&m, nullptr, 0, 0, false, nullptr)) {}
}

void PumpMessages() {
    PumpCtx ctx;
    ctx.allowQuit = false;  // WM_QUIT stays for the loop that ends on it
    MSG m;
    for (;;) {
        if (WindowBackend* b = S().backend) b->processEvents(0);
        // Paints and timers are limited by ctx, posted messages are not: a handler that posts a
        // new message each time keeps the pump running.
        if (!PeekInternal(&m, nullptr, 0, 0, true, &ctx)) break;
        TranslateMessage(m);
        DispatchMessage(m);
    }
}

// ---- idle ----

void SetIdleHandler(IdleHandler handler) {
    State& s = S();
    s.idle = std::move(handler);
    s.idleCount = 0;
    s.idleWanted = true;
}

// True means that idle work may still be wanted, false that there is nothing more to do until a
// message is taken or a handler is set.
bool RunIdle() {
    State& s = S();
    // A round ends when the handler has had enough, when a message waits, or after this many
    // calls (so that a handler that always wants more cannot hold a caller forever).
    constexpr int kMaxCallsPerRound = 64;
    for (int i = 0; i < kMaxCallsPerRound; ++i) {
        if (!s.idle || !s.idleWanted) return false;
        MSG m;
        if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return true;
        IdleHandler h = s.idle;  // the handler may replace itself
        // The count runs on across rounds and goes back to 0 when a message is taken.
        const bool more = h(s.idleCount++);
        if (!more) {
            s.idleWanted = false;
            return false;
        }
    }
    return true;
}

int RunMessageLoop() {
    State& s = S();
    MSG m;
    for (;;) {
        // Idle work runs while nothing waits. Once RunIdle says it is done, GetMessage below may
        // block.
        while (s.idle && s.idleWanted && !PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            if (!RunIdle()) break;
        if (!GetMessage(&m, nullptr, 0, 0)) return int(std::intptr_t(m.wParam));
        TranslateMessage(m);
        DispatchMessage(m);
    }
}

// ---- timers ----

UINT_PTR SetTimer(HWND w, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    State& s = S();
    if (w && !IsLiveWindow(w)) return 0;
    // Windows' limits: at least 10 ms, at most 0x7FFFFFFF.
    const UINT elapse = std::clamp<UINT>(elapseMs, 10u, 0x7FFFFFFFu);
    const DWORD now = GetTickCount();
    if (!w) {
        // A thread timer keeps its id when that id names one already; otherwise a new id.
        bool exists = id != 0 && std::any_of(s.timers.begin(), s.timers.end(),
                                             [id](const Timer& t) { return !t.hwnd && t.id == id; });
        if (!exists) {
            for (;;) {
                id = s.nextThreadTimerId++;
                // When the counter wraps it skips 0, since 0 as a result means failure; ids still
                // in use are passed over.
                if (s.nextThreadTimerId == 0) s.nextThreadTimerId = 1;
                if (!std::any_of(s.timers.begin(), s.timers.end(),
                                 [id](const Timer& t) { return !t.hwnd && t.id == id; }))
                    break;
            }
        }
    }
    // An existing timer with the same window and id is restarted in place with the new period and
    // procedure, so the pair stays unique.
    for (Timer& t : s.timers)
        if (t.hwnd == w && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = now + elapse;
            Wake();
            return w ? (id ? id : 1) : id;
        }
    Timer t;
    t.hwnd = w;
    t.id = id;
    t.elapse = elapse;
    t.proc = proc;
    t.due = now + elapse;
    t.seq = ++s.timerSeq;
    s.timers.push_back(t);
    Wake();
    // For a window, id 0 is valid but is reported as 1, so that success is not taken for failure;
    // the timer itself is stored under 0.
    return w ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND w, UINT_PTR id) {
    State& s = S();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == w && t.id == id; });
    if (it == s.timers.end()) return 0;
    // WM_TIMER is made on demand in PeekInternal, so there is no queued message to remove as well.
    s.timers.erase(it);
    return 1;
}

// ---- update rectangles ----

BOOL InvalidateRect(HWND w, const RECT* r, BOOL erase) {
    State& s = S();
    if (!w || w == s.desktop) {
        for (HWND t : s.topLevel) InvalidateWhole(t, erase != 0, true);
        return 1;
    }
    if (!IsLiveWindow(w)) return 0;
    RECT rc;
    GetClientRect(w, &rc);
    AddUpdate(w, r ? *r : rc, erase != 0, true);
    return 1;
}

BOOL ValidateRect(HWND w, const RECT* r) {
    if (!IsLiveWindow(w)) return 0;
    if (!w->hasUpdate) return 1;
    if (!r) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
        w->update = RECT{};
        return 1;
    }
    // The update is one rectangle: take away what r covers whole (all of it, or a band
    // across its full width or height); a hole in the middle leaves it as it is.
    RECT u = w->update;
    const RECT v = *r;
    // With an update of {0,0,100,100}, validating {0,0,100,40} leaves {0,40,100,100}, and
    // {20,20,50,50} changes nothing.
    if (v.left <= u.left && v.right >= u.right) {
        if (v.top <= u.top && v.bottom >= u.bottom)
            u = RECT{};
        else if (v.top <= u.top && v.bottom > u.top)
            u.top = v.bottom;
        else if (v.bottom >= u.bottom && v.top < u.bottom)
            u.bottom = v.top;
    } else if (v.top <= u.top && v.bottom >= u.bottom) {
        // The same for a band of full height: validating {50,0,100,100} of {0,0,100,100} leaves
        // {0,0,50,100}.
        if (v.left <= u.left && v.right > u.left)
            u.left = v.right;
        else if (v.right >= u.right && v.left < u.right)
            u.right = v.left;
    }
    if (EmptyRect(u)) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
        w->update = RECT{};
    } else {
        w->update = u;
    }
    return 1;
}

BOOL UpdateWindow(HWND w) {
    if (!IsLiveWindow(w)) return 0;
    UpdateTree(w);
    return 1;
}

BOOL GetUpdateRect(HWND w, RECT* r, BOOL erase) {
    if (!IsLiveWindow(w)) return 0;
    const bool has = w->hasUpdate && !EmptyRect(w->update);
    // The update stays pending; with none, the caller gets an empty rectangle and 0.
    if (r) *r = has ? w->update : RECT{};
    return has ? 1 : 0;
}

}  // namespace plat
