// Synthetic SDL events, as the window layer would hand them to the input layer.
#pragma once

#include <SDL_events.h>

namespace input_test {

// Value-initialising the event zeroes the fields not set here, so the keysym carries a scancode
// but its keycode stays 0.
inline SDL_Event KeyEvent(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    return e;
}

inline SDL_Event ButtonEvent(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// Only the relative movement is filled in. The absolute x and y stay 0, so a test in which the
// pointer's position matters sets them afterwards.
inline SDL_Event MotionEvent(Sint32 dx, Sint32 dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Flipping changes only the direction field; y keeps the sign of notches, so the reader has to
// negate it.
inline SDL_Event WheelEvent(Sint32 notches, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event FocusEvent(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

} // namespace input_test
