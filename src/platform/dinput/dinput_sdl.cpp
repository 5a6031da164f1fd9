// The DirectInput-shaped devices over the SDL event stream. The keys, buttons and focus are one
// process-wide state (the game has one window); movement is gathered per acquired mouse device
// and handed out, then restarted, by each read.
#include "dinput/dinput.h"

#include "dinput/scancodes_sdl.h"
#include "win32/sdl_window.h"

#include <SDL_events.h>
#include <SDL_mouse.h>
#include <SDL_video.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// SetDataFormat compares addresses, not contents, so a copy with equal fields is refused.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 256};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 0, sizeof(DIMOUSESTATE2)};

namespace {

constexpr BYTE kDown = 0x80;
// An event of two notches adds 240 to lZ.
constexpr LONG kWheelPerNotch = 120;

class Device;

// Shared by all devices. Keys and buttons are tracked even while nothing is acquired, so a key
// already held shows up in the first read after Acquire. Until a focus-gained event arrives,
// foreground devices cannot be acquired.
struct InputState {
    bool focused = false;
    BYTE keys[256] = {};
    BYTE buttons[8] = {};
    // These pointers own nothing: the Device constructor adds itself and the destructor takes
    // itself out.
    std::vector<Device*> devices;  // every live device, for motion and focus changes
    // A pointer jump the program made, whose motion event is still to come.
    bool placed = false;
    Uint32 placedWindow = 0;
    Sint32 placedX = 0, placedY = 0;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
InputState& State() {
    static InputState state;
    return state;
}

LONG ClampToLong(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

enum class Kind { Keyboard, Mouse };

class Device final : public IDirectInputDevice8 {
public:
    explicit Device(Kind kind) : kind_(kind) { State().devices.push_back(this); }

    ULONG AddRef() override { return ++refs_; }

    // The count is copied first, because refs_ is gone once the object is deleted. The destructor
    // is private, which leaves Release as the way to free a device.
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (!caps) return E_POINTER;
        if (caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = kind_ == Kind::Keyboard ? DI8DEVTYPE_KEYBOARD : DI8DEVTYPE_MOUSE;
        caps->dwAxes = kind_ == Kind::Keyboard ? 0 : 3;
        caps->dwButtons = kind_ == Kind::Keyboard ? 256 : 8;
        caps->dwPOVs = 0;
        return DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (acquired_) return DIERR_ACQUIRED;
        const DIDATAFORMAT* accepted = kind_ == Kind::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
        if (format != accepted) return DIERR_INVALIDPARAM;
        format_ = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (acquired_) return DIERR_ACQUIRED;
        const bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair must be given: 0x06 (non-exclusive, foreground) passes,
        // while 0x02 alone fails because neither foreground nor background is set.
        if (exclusive == nonExclusive || foreground == background) return DIERR_INVALIDPARAM;
        if (exclusive) return DIERR_UNSUPPORTED;
        if (foreground && !window) return DIERR_INVALIDPARAM;
        foreground_ = foreground;
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (!format_) return DIERR_INVALIDPARAM;
        if (acquired_) return DI_NOEFFECT;
        // The test uses the process-wide focus flag; the window handed to SetCooperativeLevel is
        // only checked for null and not kept.
        if (foreground_ && !State().focused) return DIERR_OTHERAPPHASPRIO;
        acquired_ = true;
        // A loss not yet reported is forgotten here, and leftover movement is cleared because
        // Unacquire leaves the counters as they were.
        lost_ = false;
        dx_ = dy_ = dz_ = 0;
        return DI_OK;
    }

    // lost_ is left alone, so after a focus loss this returns DI_NOEFFECT and the next read still
    // answers DIERR_INPUTLOST.
    HRESULT Unacquire() override {
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!data) return E_POINTER;
        // Without a format there is no known size to clear, so the buffer stays untouched.
        if (!format_) return DIERR_NOTACQUIRED;
        if (size != format_->dwDataSize) return DIERR_INVALIDPARAM;
        if (!acquired_) {
            // A failed read reports nothing held and no movement, never the last good state.
            std::memset(data, 0, size);
            if (lost_) {
                lost_ = false;
                return DIERR_INPUTLOST;
            }
            return DIERR_NOTACQUIRED;
        }
        if (kind_ == Kind::Keyboard) {
            std::memcpy(data, State().keys, sizeof State().keys);
        } else {
            // Built locally and then copied bytewise, so the caller's buffer needs no particular
            // alignment.
            DIMOUSESTATE2 m{};
            m.lX = ClampToLong(dx_);
            m.lY = ClampToLong(dy_);
            m.lZ = ClampToLong(dz_);
            std::memcpy(m.rgbButtons, State().buttons, sizeof m.rgbButtons);
            // The counters belong to this device, so a second mouse device still gets the full
            // movement. Anything cut off by the clamp is dropped too.
            dx_ = dy_ = dz_ = 0;
            std::memcpy(data, &m, sizeof m);
        }
        return DI_OK;
    }

    // Called for every live device; keyboards and mice that are not acquired ignore it.
    void Move(std::int64_t dx, std::int64_t dy, std::int64_t dz) {
        if (kind_ != Kind::Mouse || !acquired_) return;
        dx_ += dx;
        dy_ += dy;
        dz_ += dz;
    }

    // Background devices stay acquired; they just read the keys and buttons as released, since
    // those are cleared in the shared state.
    void FocusLost() {
        if (!acquired_ || !foreground_) return;
        acquired_ = false;
        lost_ = true;
        dx_ = dy_ = dz_ = 0;
    }

private:
    // The device must leave the list before its memory goes, or the next motion event would call
    // Move through a dangling pointer.
    ~Device() override {
        auto& all = State().devices;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

    Kind kind_;
    ULONG refs_ = 1;
    const DIDATAFORMAT* format_ = nullptr;
    bool foreground_ = false;  // no cooperative level set means background access
    bool acquired_ = false;
    bool lost_ = false;
    // Wide enough that no amount of motion between two reads can overflow.
    std::int64_t dx_ = 0, dy_ = 0, dz_ = 0;
};

// Devices keep no link to this object, so it can be released while they are still in use.
class DirectInput final : public IDirectInput8 {
public:
    ULONG AddRef() override { return ++refs_; }

    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8** device, void* outer) override {
        if (!device) return E_POINTER;
        *device = nullptr;
        if (outer) return DIERR_INVALIDPARAM;
        if (guid == GUID_SysKeyboard)
            *device = new Device(Kind::Keyboard);
        else if (guid == GUID_SysMouse)
            *device = new Device(Kind::Mouse);
        else
            return DIERR_DEVICENOTREG;
        return DI_OK;
    }

private:
    ~DirectInput() override = default;
    ULONG refs_ = 1;
};

// SDL numbers the buttons left 1, middle 2, right 3, then the side buttons; DirectInput left 0,
// right 1, middle 2, then the rest in order.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: break;
    }
    // SDL_BUTTON_X1 is 4, so SDL buttons 4 to 8 become 3 to 7, the last of the eight slots. Button
    // 9 and above give -1 and are ignored by the caller.
    if (sdlButton >= SDL_BUTTON_X1 && sdlButton <= SDL_BUTTON_X1 + 4) return sdlButton - SDL_BUTTON_X1 + 3;
    return -1;
}

void ReleaseAll() {
    InputState& s = State();
    std::memset(s.keys, 0, sizeof s.keys);
    std::memset(s.buttons, 0, sizeof s.buttons);
}

} // namespace

HRESULT DirectInput8Create(void* instance, DWORD version, REFIID iid, void** out, void* outer) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The version must match exactly: 0x0700 counts as too old and 0x0900 as too new.
    if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
    if (iid != IID_IDirectInput8A) return E_NOINTERFACE;
    if (outer) return DIERR_INVALIDPARAM;
    *out = static_cast<IDirectInput8*>(new DirectInput());
    return DI_OK;
}

void DInputFeedEvent(const SDL_Event& event) {
    InputState& s = State();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        BYTE code = dinput_sdl::KeyFromScancode(event.key.keysym.scancode);
        // Code 0 stands for a key without a DirectInput code, so keys[0] is never set. Repeated
        // key-down events just store the same value again.
        if (code != 0) s.keys[code] = event.type == SDL_KEYDOWN ? kDown : 0;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int i = ButtonIndex(event.button.button);
        if (i >= 0) s.buttons[i] = event.type == SDL_MOUSEBUTTONDOWN ? kDown : 0;
        break;
    }
    case SDL_MOUSEMOTION:
        // Window and position must both match. Any other motion counts as usual and leaves the
        // jump pending, until its event arrives or the focus is lost.
        if (s.placed && event.motion.windowID == s.placedWindow && event.motion.x == s.placedX &&
            event.motion.y == s.placedY) {
            s.placed = false;
            break;
        }
        for (Device* d : s.devices) d->Move(event.motion.xrel, event.motion.yrel, 0);
        break;
    case SDL_MOUSEWHEEL: {
        std::int64_t notches = event.wheel.y;
        // With flipped scrolling SDL reports the opposite sign; negating it gives both settings
        // the same wheel direction.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        for (Device* d : s.devices) d->Move(0, 0, notches * kWheelPerNotch);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            s.focused = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go while the window is in the background would never be seen.
            s.focused = false;
            s.placed = false;
            // The shared state is cleared along with the devices' own, so a reacquired device
            // starts with nothing held until new key-down events come in.
            ReleaseAll();
            for (Device* d : s.devices) d->FocusLost();
        }
        break;
    default:
        break;
    }
}

void DInputPointerPlaced(HWND window, int x, int y) {
    InputState& s = State();
    s.placed = true;
    // A second placement replaces one still pending; only the latest position is remembered.
    s.placedWindow = window && window->sdl ? SDL_GetWindowID(window->sdl) : 0;
    s.placedX = x;
    s.placedY = y;
}
