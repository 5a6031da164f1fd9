// The message queue and loop: posted and sent messages, the quit, paint and timer messages, and
// the readings of the event source (the system's queue or a script) that fill the queue.
#include "win32/window_layer.h"

#include "win32/controls.h"

#include <algorithm>
#include <cstring>

namespace win32 {

// Runs the message loop over one queue in TLayer, which translated events, scripts and
// PostMessageA fill. NextMessage hands out queued messages first, then reads the source, and only
// with the queue empty makes quit, paint and timer messages, in that order. GetMessageA repeats
// this and blocks in between until an event or the next due timer. DispatchMessageA then passes
// the message to a timer procedure, a control or the window procedure. Event start-up is tried
// once and its result, good or bad, is kept.
bool EnsureEvents() {
    TLayer& l = L();
    if (!l.eventsTried) {
        l.eventsTried = true;
        l.eventsOk = SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
        if (l.eventsOk) {
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
            l.wakeEvent = SDL_RegisterEvents(1);
        }
    }
    return l.eventsOk;
}

// Time and cursor are those of the posting, not of the later reading. The window is not checked
// here; PostMessageA does that for its callers.
void Post(HWND h, UINT msg, WPARAM w, LPARAM lp) {
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = L().cursor;
    L().queue.push_back(m);
}

namespace {

void ScriptEnded() {
    TLayer& l = L();
    // The flag keeps repeated calls from posting the quit again until NextMessage clears it.
    if (!l.scriptEndPosted) {
        l.scriptEndPosted = true;
        PostQuitMessage(win32::kScriptEnded);
    }
}

// One reading of the event source. `wait`: block (the script skips its idle readings).
// Returns false when nothing came.
bool ReadSource(bool wait, int timeoutMs) {
    TLayer& l = L();
    if (l.script)
        return ReadScript(wait);
    if (!EnsureEvents())
        return false;
    SDL_Event e;
    int got = 0;
    if (!wait)
        got = SDL_PollEvent(&e);
    else if (timeoutMs < 0)
        got = SDL_WaitEvent(&e);
    else
        got = SDL_WaitEventTimeout(&e, timeoutMs);
    if (!got)
        return false;
    // The wake event carries no message, but still counts as a reading so that the caller looks at
    // the timers again.
    if (e.type != l.wakeEvent)
        TranslateSdlEvent(e);
    return true;
}

// Keeps each timer to one waiting WM_TIMER, so a slow loop does not collect a backlog of ticks.
bool TimerQueued(const TTimer& t) {
    for (const MSG& m : L().queue)
        if (m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == t.id)
            return true;
    return false;
}

} // namespace

bool QueueDueTimers() {
    TLayer& l = L();
    bool any = false;
    const DWORD now = GetTickCount();
    for (TTimer& t : l.timers) {
        // The signed difference stays right when the tick count wraps: now 0xFFFFFFFB and due 5
        // give -10, not yet due.
        if (static_cast<std::int32_t>(now - t.due) < 0)
            continue;
        // Stepping from the due time keeps the rhythm: interval 100, due 1000, now 1030 gives
        // 1100. At now 1250 that is already past, so the next is 1350.
        t.due += t.interval;
        if (static_cast<std::int32_t>(now - t.due) >= 0)
            t.due = now + t.interval;  // far behind: missed periods are not made up
        if (TimerQueued(t))
            continue;
        Post(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        any = true;
    }
    return any;
}

namespace {

int MsUntilNextTimer() {
    TLayer& l = L();
    // -1 makes ReadSource wait without a limit; an overdue timer gives 0, so it does not wait at
    // all.
    if (l.timers.empty())
        return -1;
    const DWORD now = GetTickCount();
    std::int32_t best = 0x7FFFFFFF;
    for (const TTimer& t : l.timers)
        best = std::min(best, static_cast<std::int32_t>(t.due - now));
    return best < 0 ? 0 : best;
}

bool TakeMessage(MSG* msg, bool remove) {
    TLayer& l = L();
    if (!l.queue.empty()) {
        *msg = l.queue.front();
        // A peek without removal leaves the message at the front for the next call.
        if (remove)
            l.queue.pop_front();
        return true;
    }
    return false;
}

// Fills the queue from the source, then the quit, paint and timer messages.
bool NextMessage(MSG* msg, bool remove) {
    TLayer& l = L();
    if (TakeMessage(msg, remove))
        return true;
    // Events that yield no message are read past; reading stops at the first that queues something
    // or when the source has nothing more.
    while (l.queue.empty() && ReadSource(false, 0)) {
    }
    if (TakeMessage(msg, remove))
        return true;
    // Reached only with the queue empty, so messages posted before the quit are delivered first. A
    // peek leaves the quit in place.
    if (l.quitPosted) {
        MSG m;
        m.message = WM_QUIT;
        m.wParam = static_cast<WPARAM>(l.quitCode);
        m.time = GetTickCount();
        if (remove)
            l.quitPosted = false;
        *msg = m;
        return true;
    }
    for (auto& w : l.windows) {
        // One window per call, in list order. The mark is cleared as the message is handed out, so
        // a procedure need not validate anything to stop the paints.
        if (w->alive && w->paintPending) {
            MSG m;
            m.hwnd = w.get();
            m.message = WM_PAINT;
            m.time = GetTickCount();
            if (remove)
                w->paintPending = false;
            *msg = m;
            return true;
        }
    }
    if (QueueDueTimers())
        return TakeMessage(msg, remove);
    if (l.script && l.scriptExhausted) {
        l.scriptEndPosted = false;  // a loop that reads on after the end is told again
        ScriptEnded();
        // ScriptEnded has set the quit, which the repeated call finds and returns.
        return NextMessage(msg, remove);
    }
    return false;
}

// SDL calls this on its own timer thread, so it only pushes an event and leaves queue and due
// times to the loop. Returning the interval keeps the timer running.
Uint32 WakeTimer(Uint32 interval, void*) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = L().wakeEvent;
    SDL_PushEvent(&e);
    return interval;
}

} // namespace

} // namespace win32

using namespace win32;

// ---- Messages ------------------------------------------------------------------------------
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    // A window with controls is drawn by the layer; any other draws itself.
    if (msg == WM_PAINT && Live(hwnd) && !hwnd->parent && !ControlsOf(hwnd).empty())
        PaintWithControls(hwnd);
    return 0;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The procedure is called at once, past the queue; a dead window or one without a procedure
    // answers 0.
    if (!Live(hwnd) || !hwnd->proc)
        return 0;
    return hwnd->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null window is accepted and queued as a message for no window; only a dead one is refused.
    if (hwnd && !Live(hwnd))
        return FALSE;
    Post(hwnd, msg, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    // Only a mark and a code, so a second call before the quit is read replaces the code.
    L().quitPosted = true;
    L().quitCode = exitCode;
}

// The window and the message range are not used as filters: the next message of whatever kind is
// returned.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    if (!msg)
        return FALSE;
    return NextMessage(msg, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    if (!msg)
        return -1;
    for (;;) {
        if (NextMessage(msg, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // The result does not matter: after an event, a wake or a timeout the loop asks
        // NextMessage again, which also checks the timers.
        ReadSource(true, MsUntilNextTimer());
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    // QueueDueTimers put the timer's procedure in lParam. Such a timer goes straight to it and the
    // window never sees the message.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (RouteToControl(*msg))
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, TIMERPROC proc) {
    if (!Live(hwnd))
        return 0;
    TLayer& l = L();
    // Never under 10 ms, so an interval of 0 cannot make a timer that is always due.
    const UINT interval = std::max<UINT>(elapseMs, 10);
    for (TTimer& t : l.timers) {
        if (t.hwnd == hwnd && t.id == id) {  // a running timer is replaced
            if (t.sdlTimer)
                SDL_RemoveTimer(t.sdlTimer);
            // The index comes from the element's address. The erase invalidates the loop's
            // references, so the break must follow.
            l.timers.erase(l.timers.begin() + (&t - l.timers.data()));
            break;
        }
    }
    TTimer t;
    t.hwnd = hwnd;
    t.id = id;
    t.interval = interval;
    t.proc = proc;
    t.due = GetTickCount() + interval;
    // With the system's queue an SDL timer wakes a waiting loop; the due time decides.
    if (!l.script && EnsureEvents())
        t.sdlTimer = SDL_AddTimer(interval, WakeTimer, nullptr);
    l.timers.push_back(t);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, std::uintptr_t id) {
    TLayer& l = L();
    for (auto it = l.timers.begin(); it != l.timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            if (it->sdlTimer)
                SDL_RemoveTimer(it->sdlTimer);
            l.timers.erase(it);
            // A tick already queued goes too, so none arrives after the timer is killed.
            l.queue.erase(std::remove_if(l.queue.begin(), l.queue.end(),
                                         [&](const MSG& m) {
                                             return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id;
                                         }),
                          l.queue.end());
            return TRUE;
        }
    }
    return FALSE;
}

SHORT GetKeyState(int vk) {
    if (vk <= 0 || vk >= 256)
        return 0;
    TLayer& l = L();
    bool down = (l.keys[vk] & 0x80) != 0;
    if (vk == VK_LBUTTON) down = (l.buttons & MK_LBUTTON) != 0;
    if (vk == VK_RBUTTON) down = (l.buttons & MK_RBUTTON) != 0;
    if (vk == VK_MBUTTON) down = (l.buttons & MK_MBUTTON) != 0;
    // The value is -32768: only the top bit is set, so both a test for negative and a mask with
    // 0x8000 see the key as down. The toggle bit is not reported.
    return down ? static_cast<SHORT>(0x8000 - 0x10000) : 0;
}
