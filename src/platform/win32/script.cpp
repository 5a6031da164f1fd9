// The scripted event source tests put in place of the system's queue: its entries, each turned
// into the SDL event the system would deliver, and the readings the message loop takes from it.
#include "win32/window_layer.h"

#include <cstring>

namespace win32 {

namespace {

// Numbering starts at 1, so a default Entry, whose kind is 0, matches none of these. ReadScript
// deals with kIdle, kAdvance and kCall itself; the kinds before them go through ScriptEvent.
enum EntryKind {
    kKeyDown = 1, kKeyUp, kMotion, kButton, kWheel, kWindow, kQuit, kIdle, kAdvance, kCall
};

// What a, b, c and d mean depends on the kind, so each case must unpack them just as the matching
// TScriptedEvents method below packs them.
SDL_Event ScriptEvent(const TScriptedEvents::Entry& en) {
    SDL_Event e;
    // SDL_Event is a union and each case sets only some fields; zeroing makes the rest, such as
    // window id and timestamp, read as 0.
    std::memset(&e, 0, sizeof e);
    switch (en.kind) {
    case kKeyDown:
    case kKeyUp:
        e.type = en.kind == kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = en.kind == kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = static_cast<Uint8>(en.c);
        e.key.keysym.sym = en.a;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(en.a);
        e.key.keysym.mod = static_cast<Uint16>(en.b);
        break;
    case kMotion:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = en.a;
        e.motion.y = en.b;
        break;
    case kButton:
        e.type = en.c ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        // The low byte of d is the button and the next one the click count: 0x203 gives button 3
        // and 2 clicks.
        e.button.button = static_cast<Uint8>(en.d & 0xFF);
        e.button.clicks = static_cast<Uint8>((en.d >> 8) & 0xFF);
        e.button.state = en.c ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = en.a;
        e.button.y = en.b;
        break;
    case kWheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = en.a;
        break;
    case kWindow:
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(en.a);
        e.window.data1 = en.b;
        e.window.data2 = en.c;
        break;
    case kQuit:
        e.type = SDL_QUIT;
        break;
    default:
        break;
    }
    return e;
}

} // namespace

// Makes one reading: true tells the loop to look again, false that nothing was waiting or the
// script has run out.
bool ReadScript(bool wait) {
    TLayer& l = L();
    for (;;) {
        const auto* en = l.script->Next();
        if (!en) {
            l.scriptExhausted = true;  // NextMessage ends the loop once nothing else is pending
            return false;
        }
        if (en->kind == kIdle) {
            // A waiting reader passes over idle entries: after Idle(2) and a KeyDown it gets the
            // key at once, while a polling one gets false twice first.
            if (wait)
                continue;
            return false;
        }
        if (en->kind == kAdvance) {
            if (auto* c = l.script->FakeClock())
                c->AdvanceMs(en->a);
            // Must follow the clock's move, or timers that come due in this step would be missed.
            // Without a fake clock the timers are still checked.
            QueueDueTimers();
            if (!l.queue.empty())
                return true;
            continue;  // time passing is not a reading of its own
        }
        if (en->kind == kCall) {
            if (en->fn)
                en->fn();
            // Counts as a reading even when the function is empty or leaves nothing in the queue.
            return true;
        }
        TranslateSdlEvent(ScriptEvent(*en));
        return true;
    }
}

// Clears the end marks of an earlier script but does not rewind the new one, which goes on from
// its own position. Only the pointer is kept, so the script must outlive its use here.
void SetScriptedEvents(TScriptedEvents* script) {
    L().script = script;
    L().scriptEndPosted = false;
    L().scriptExhausted = false;
}

TScriptedEvents& TScriptedEvents::Push(Entry e) {
    entries_.push_back(std::move(e));
    return *this;
}
// The position moves on before the entry is handled, so Done() is already true during the last
// one. A later Push may move the entries and invalidate the pointer.
const TScriptedEvents::Entry* TScriptedEvents::Next() { return next_ < entries_.size() ? &entries_[next_++] : nullptr; }
TScriptedEvents& TScriptedEvents::KeyDown(int key, int mods, bool repeat) { return Push({kKeyDown, key, mods, repeat ? 1 : 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::KeyUp(int key, int mods) { return Push({kKeyUp, key, mods, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::MouseMove(int x, int y) { return Push({kMotion, x, y, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::MouseButton(int button, bool down, int x, int y, int clicks) {
    // The masks keep each value within its own byte, so a large button number cannot spill into
    // the clicks.
    return Push({kButton, x, y, down ? 1 : 0, (button & 0xFF) | ((clicks & 0xFF) << 8), {}});
}
TScriptedEvents& TScriptedEvents::Wheel(int notches) { return Push({kWheel, notches, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Minimize() { return Push({kWindow, SDL_WINDOWEVENT_MINIMIZED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Restore() { return Push({kWindow, SDL_WINDOWEVENT_RESTORED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Hide() { return Push({kWindow, SDL_WINDOWEVENT_HIDDEN, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Show() { return Push({kWindow, SDL_WINDOWEVENT_SHOWN, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::FocusGained() { return Push({kWindow, SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::FocusLost() { return Push({kWindow, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Expose() { return Push({kWindow, SDL_WINDOWEVENT_EXPOSED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Moved(int x, int y) { return Push({kWindow, SDL_WINDOWEVENT_MOVED, x, y, 0, {}}); }
TScriptedEvents& TScriptedEvents::SizeChanged(int w, int h) { return Push({kWindow, SDL_WINDOWEVENT_SIZE_CHANGED, w, h, 0, {}}); }
TScriptedEvents& TScriptedEvents::CloseRequest() { return Push({kWindow, SDL_WINDOWEVENT_CLOSE, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Quit() { return Push({kQuit, 0, 0, 0, 0, {}}); }
// Adds one entry per reading; zero or a negative n adds none.
TScriptedEvents& TScriptedEvents::Idle(int n) {
    for (int i = 0; i < n; ++i)
        Push({kIdle, 0, 0, 0, 0, {}});
    return *this;
}
// The whole step is taken at once with one timer check after it: Advance(30) checks once, three
// Advance(10) three times.
TScriptedEvents& TScriptedEvents::Advance(int ms) { return Push({kAdvance, ms, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Call(std::function<void()> fn) { return Push({kCall, 0, 0, 0, 0, std::move(fn)}); }

} // namespace win32
