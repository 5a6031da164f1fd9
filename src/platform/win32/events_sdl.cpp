// SDL events into window messages: keys with their virtual-key codes and key-state flags,
// mouse motion, buttons and wheel in client pixels, and the window events (show, hide, size,
// move, focus, close). Events from the system and from a script pass through here alike.
#include "win32/window_layer.h"

#include "dinput/dinput.h"

#include <algorithm>
#include <cstring>

namespace win32 {

namespace {

// Turns one SDL event at a time into window messages and keeps the input state in TLayer in step:
// the key table, the button mask and the cursor. TranslateSdlEvent first feeds DirectInput and the
// hooks, then finds the window from the event's id and updates the state before it posts, since
// Post stamps the cursor into the message and the mouse flags are read from the state. Nothing
// here calls a window procedure; messages wait in the queue until the loop takes them. Mouse and
// window events whose id matches no live window are dropped.
HWND WindowFromSdlId(Uint32 id) {
    if (id == 0)
        return MainWindow();  // scripted events name no window
    for (auto& w : L().windows)
        if (w->alive && w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w.get();
    return nullptr;
}

WPARAM MouseKeyFlags() {
    TLayer& l = L();
    // The button mask already holds MK_ bits, so it is the start of the flags as it stands.
    WPARAM f = l.buttons;
    if (l.keys[VK_SHIFT] & 0x80)
        f |= MK_SHIFT;
    if (l.keys[VK_CONTROL] & 0x80)
        f |= MK_CONTROL;
    return f;
}


void SetKey(int vk, bool down) {
    if (vk > 0 && vk < 256)
        L().keys[vk] = down ? 0x80 : 0;
}

void TranslateKey(const SDL_KeyboardEvent& k, bool down) {
    const int vk = win32::VirtualKeyFromSdl(k.keysym.sym);
    if (!vk)
        return;
    TLayer& l = L();
    // Read before SetKey overwrites the entry; afterwards a first press could not be told from a
    // repeat.
    const bool wasDown = (l.keys[vk] & 0x80) != 0;
    SetKey(vk, down);
    // The modifier keys read as the event's modifier state says (scripted events carry it too).
    SetKey(VK_SHIFT, (k.keysym.mod & KMOD_SHIFT) != 0 || (vk == VK_SHIFT && down));
    SetKey(VK_CONTROL, (k.keysym.mod & KMOD_CTRL) != 0 || (vk == VK_CONTROL && down));
    SetKey(VK_MENU, (k.keysym.mod & KMOD_ALT) != 0 || (vk == VK_MENU && down));
    // A release wins over the event's modifier state, so the key reads as up even when that state
    // still names it.
    if (vk == VK_SHIFT && !down) SetKey(VK_SHIFT, false);
    if (vk == VK_CONTROL && !down) SetKey(VK_CONTROL, false);
    if (vk == VK_MENU && !down) SetKey(VK_MENU, false);

    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    // Alt-held keys (without Ctrl), Alt itself and F10 are system keys on this platform.
    const bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    // Bits 0 to 15 are the repeat count, here 1, and bits 16 to 23 the low byte of SDL's scancode.
    // Alt+F4 pressed (scancode 61, 0x3D) gives 0x203D0001 with the Alt bit 29; its release with
    // Alt still held adds bits 30 and 31 and gives 0xE03D0001.
    std::uint32_t lp = 1u | (static_cast<std::uint32_t>(k.keysym.scancode & 0xFF) << 16);
    if (alt)
        lp |= 1u << 29;
    // Bit 30 says the key was down before this message, which holds for each release and for
    // repeats.
    if (!down || wasDown || k.repeat)
        lp |= 1u << 30;
    if (!down)
        lp |= 1u << 31;
    const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Post(WindowFromSdlId(k.windowID), msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<std::int32_t>(lp)));
}

void TrackCursor(HWND h, int clientX, int clientY) {
    POINT p{clientX, clientY};
    if (h)
        ClientToScreen(h, &p);
    // Kept in screen coordinates, converted from the client point when there is a window.
    L().cursor = p;
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    HWND h = WindowFromSdlId(e.windowID);
    if (!h)
        return;
    // Taken before the event changes anything; the size-changed case builds its own value after
    // storing the new size.
    const LPARAM size = MAKELPARAM(h->clientW, h->clientH);
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
        h->visible = true;
        h->minimized = false;
        Post(h, WM_SIZE, SIZE_RESTORED, size);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        h->visible = false;
        Post(h, WM_SIZE, SIZE_MAXHIDE, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // Only a mark: NextMessage makes the WM_PAINT from it, so several exposures before the
        // next paint become one.
        h->paintPending = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        // In fullscreen the stored position stays as it was, and the message carries that instead
        // of the event's numbers.
        if (!h->fullscreen) {
            h->x = e.data1;
            h->y = e.data2;
        }
        Post(h, WM_MOVE, 0, MAKELPARAM(h->x, h->y));
        // Each move is reported as a finished one, so code waiting for the end of a drag gets its
        // signal every time.
        Post(h, WM_EXITSIZEMOVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!h->fullscreen) {
            h->clientW = e.data1;
            h->clientH = e.data2;
        }
        Post(h, WM_SIZE, h->minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(h->clientW, h->clientH));
        Post(h, WM_EXITSIZEMOVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        h->minimized = true;
        Post(h, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        h->minimized = false;
        Post(h, WM_SIZE, SIZE_RESTORED, size);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Post(h, WM_ACTIVATEAPP, TRUE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys held while the focus goes read as released.
        std::memset(L().keys, 0, sizeof L().keys);
        // Without this, MouseKeyFlags would go on reporting a button whose release went to another
        // window.
        L().buttons = 0;
        Post(h, WM_ACTIVATEAPP, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(h, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

void TranslateSdlEvent(const SDL_Event& e) {
    TLayer& l = L();
    DInputFeedEvent(e);
    // Runs over a copy, so a hook may add or remove hooks while it is called. One removed during
    // the round is still called in that round.
    for (const THook& hook : std::vector<THook>(l.hooks))
        hook.fn(e, hook.user);
    switch (e.type) {
    case SDL_QUIT:
        // With a main window the quit is a close request its procedure can answer; without one the
        // loop is told to end with code 0.
        if (HWND h = MainWindow())
            Post(h, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION: {
        HWND h = WindowFromSdlId(e.motion.windowID);
        if (!h)
            break;
        int x = e.motion.x, y = e.motion.y;
        MapToClient(h, x, y);
        TrackCursor(h, x, y);
        // The low word is the hit-test result, the high word the mouse message that caused it.
        Post(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), HTCLIENT | (static_cast<LPARAM>(WM_MOUSEMOVE) << 16));
        Post(h, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(x, y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND h = WindowFromSdlId(e.button.windowID);
        if (!h)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        WPARAM flag = 0;
        UINT msg = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: flag = MK_LBUTTON; msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: flag = MK_RBUTTON; msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: flag = MK_MBUTTON; msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Other buttons leave the mask and cursor alone and post nothing, though DirectInput and
        // the hooks have already had the event.
        default: return;
        }
        // Changed before the flags are read: a left press carries MK_LBUTTON, its release does
        // not.
        if (down)
            l.buttons |= flag;
        else
            l.buttons &= ~flag;
        int x = e.button.x, y = e.button.y;
        MapToClient(h, x, y);
        TrackCursor(h, x, y);
        // Every press is a button-down: a fast second click is not turned into a double click.
        Post(h, msg, MouseKeyFlags(), MAKELPARAM(x, y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        HWND h = WindowFromSdlId(e.wheel.windowID);
        if (!h)
            break;
        const int delta = e.wheel.y * WHEEL_DELTA;
        // The cast to WORD keeps a negative turn within 16 bits: one notch back is -120, or
        // 0xFF88, in the high word. The position is the last tracked cursor in screen coordinates,
        // unlike the client coordinates of the other mouse messages.
        Post(h, WM_MOUSEWHEEL, MouseKeyFlags() | (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16),
             MAKELPARAM(l.cursor.x, l.cursor.y));
        break;
    }
    default:
        break;
    }
}

void AddSdlEventHook(TSdlEventHook hook, void* user) { L().hooks.push_back({hook, user}); }

// Function and user pointer must both match; a pair added twice is removed twice over by one call.
void RemoveSdlEventHook(TSdlEventHook hook, void* user) {
    auto& h = L().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const THook& x) { return x.fn == hook && x.user == user; }),
            h.end());
}

} // namespace win32
