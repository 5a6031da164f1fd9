// Keyboard and mouse in the shape of DirectInput 8: immediate state of 256 keys addressed by
// DirectInput key code and of the mouse (movement since the previous read, wheel, 8 buttons).
// The state comes from the SDL events the window layer pumps; nothing here calls SDL.
#pragma once

#include "win32/wintypes.h"

union SDL_Event;

// ---------------------------------------------------------------------------------------------
// Feeding the devices

/// @brief The window layer hands every SDL event it pumps to this function, in order, on the
/// main thread (before or after its own handling; the input state does not depend on which).
/// Keys, mouse buttons, motion, wheel and the window's keyboard focus are taken from it; all
/// other events are ignored. Focus loss releases every key and button and makes every acquired
/// foreground device report its input as lost. Tests feed synthetic events the same way.
void DInputFeedEvent(const SDL_Event& event);

/// @brief Whoever moves the pointer (SetCursorPos) tells it here, with the client position in
/// the window where it was put. SDL reports such a jump as motion, but the mouse did not move:
/// the next motion event that lands on that spot adds nothing to the movement.
void DInputPointerPlaced(HWND window, int x, int y);

// ---------------------------------------------------------------------------------------------
// Values

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;

// Device capabilities.
constexpr DWORD DIDC_ATTACHED = 0x01;
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;

extern const GUID IID_IDirectInput8A;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;

// A device's data format; only the two predefined ones below are accepted.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDataSize;  // bytes GetDeviceState delivers
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 key bytes
extern const DIDATAFORMAT c_dfDIMouse2;    // DIMOUSESTATE2

struct DIDEVCAPS {
    DWORD dwSize;  // must be sizeof(DIDEVCAPS)
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
};

// The extended mouse state: movement since the previous read (x, y, wheel), then 8 button
// bytes with bit 7 set while the button is down (0 left, 1 right, 2 middle, 3 and 4 the side
// buttons).
struct DIMOUSESTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};
static_assert(sizeof(DIMOUSESTATE2) == 20, "DIMOUSESTATE2 is 20 bytes");

// The joystick state record (no joystick device exists on this platform).
struct DIJOYSTATE2 {
    LONG lX, lY, lZ, lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ, lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272, "DIJOYSTATE2 is 272 bytes");

// ---------------------------------------------------------------------------------------------
// Objects

/// @brief A keyboard or a mouse. Reading needs a data format and an acquired device; a
/// foreground device can be acquired only while the window has the keyboard focus and loses
/// its acquisition when the focus goes.
class IDirectInputDevice8 {
public:
    virtual ULONG AddRef() = 0;
    /// @brief Drops one reference; the last one unacquires and frees the device.
    virtual ULONG Release() = 0;
    /// @brief Fills caps (dwSize must be set); the keyboard and the mouse are always attached.
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    /// @brief c_dfDIKeyboard for a keyboard, c_dfDIMouse2 for a mouse; anything else is
    /// DIERR_INVALIDPARAM. DIERR_ACQUIRED while acquired.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    /// @brief DISCL_NONEXCLUSIVE with DISCL_FOREGROUND (needs a window) or DISCL_BACKGROUND.
    /// Exclusive access is DIERR_UNSUPPORTED; other combinations DIERR_INVALIDPARAM.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    /// @brief DI_OK, or DI_NOEFFECT when already acquired; DIERR_INVALIDPARAM without a data
    /// format; DIERR_OTHERAPPHASPRIO for a foreground device while the window lacks the focus.
    /// Movement counts from the moment of acquiring.
    virtual HRESULT Acquire() = 0;
    /// @brief DI_OK, or DI_NOEFFECT when not acquired.
    virtual HRESULT Unacquire() = 0;
    /// @brief Copies the state (size must equal the data format's size, else
    /// DIERR_INVALIDPARAM and nothing is written). A mouse's movement restarts from zero after
    /// each read. A device that lost its acquisition answers DIERR_INPUTLOST once and
    /// DIERR_NOTACQUIRED afterwards, as does one never acquired; a failed read delivers all
    /// keys and buttons up and no movement.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

protected:
    virtual ~IDirectInputDevice8() = default;
};
using LPDIRECTINPUTDEVICE8 = IDirectInputDevice8*;

/// @brief The DirectInput object: makes the system keyboard and mouse devices.
class IDirectInput8 {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    /// @brief GUID_SysKeyboard or GUID_SysMouse; any other device is DIERR_DEVICENOTREG.
    /// The new device has one reference.
    virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8** device, void* outer) = 0;

protected:
    virtual ~IDirectInput8() = default;
};
using LPDIRECTINPUT8 = IDirectInput8*;

/// @brief Makes the DirectInput object for version 0x0800 and IID_IDirectInput8A. The module
/// instance is not used on this platform; aggregation (outer) is not supported.
HRESULT DirectInput8Create(void* instance, DWORD version, REFIID iid, void** out, void* outer);

// ---------------------------------------------------------------------------------------------
// Key codes (PC scan codes; keys with an extended prefix have bit 7 set)

enum : BYTE {
    DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06,
    DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B, DIK_MINUS = 0x0C,
    DIK_EQUALS = 0x0D, DIK_BACK = 0x0E, DIK_TAB = 0x0F,
    DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13, DIK_T = 0x14, DIK_Y = 0x15,
    DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19, DIK_LBRACKET = 0x1A,
    DIK_RBRACKET = 0x1B, DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D,
    DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22, DIK_H = 0x23,
    DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26, DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28,
    DIK_GRAVE = 0x29, DIK_LSHIFT = 0x2A, DIK_BACKSLASH = 0x2B,
    DIK_Z = 0x2C, DIK_X = 0x2D, DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31,
    DIK_M = 0x32, DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35, DIK_RSHIFT = 0x36,
    DIK_MULTIPLY = 0x37, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F, DIK_F6 = 0x40,
    DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44, DIK_NUMLOCK = 0x45,
    DIK_SCROLL = 0x46, DIK_NUMPAD7 = 0x47, DIK_NUMPAD8 = 0x48, DIK_NUMPAD9 = 0x49,
    DIK_SUBTRACT = 0x4A, DIK_NUMPAD4 = 0x4B, DIK_NUMPAD5 = 0x4C, DIK_NUMPAD6 = 0x4D,
    DIK_ADD = 0x4E, DIK_NUMPAD1 = 0x4F, DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51,
    DIK_NUMPAD0 = 0x52, DIK_DECIMAL = 0x53, DIK_OEM_102 = 0x56, DIK_F11 = 0x57, DIK_F12 = 0x58,
    DIK_F13 = 0x64, DIK_F14 = 0x65, DIK_F15 = 0x66, DIK_KANA = 0x70, DIK_ABNT_C1 = 0x73,
    DIK_CONVERT = 0x79, DIK_NOCONVERT = 0x7B, DIK_YEN = 0x7D, DIK_ABNT_C2 = 0x7E,
    DIK_NUMPADEQUALS = 0x8D, DIK_PREVTRACK = 0x90, DIK_NEXTTRACK = 0x99,
    DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_MUTE = 0xA0, DIK_CALCULATOR = 0xA1,
    DIK_PLAYPAUSE = 0xA2, DIK_MEDIASTOP = 0xA4, DIK_VOLUMEDOWN = 0xAE, DIK_VOLUMEUP = 0xB0,
    DIK_WEBHOME = 0xB2, DIK_NUMPADCOMMA = 0xB3, DIK_DIVIDE = 0xB5, DIK_SYSRQ = 0xB7,
    DIK_RMENU = 0xB8, DIK_PAUSE = 0xC5, DIK_HOME = 0xC7, DIK_UP = 0xC8, DIK_PRIOR = 0xC9,
    DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_END = 0xCF, DIK_DOWN = 0xD0, DIK_NEXT = 0xD1,
    DIK_INSERT = 0xD2, DIK_DELETE = 0xD3, DIK_LWIN = 0xDB, DIK_RWIN = 0xDC, DIK_APPS = 0xDD,
    DIK_POWER = 0xDE, DIK_SLEEP = 0xDF, DIK_WEBSEARCH = 0xE5, DIK_WEBFAVORITES = 0xE6,
    DIK_WEBREFRESH = 0xE7, DIK_WEBSTOP = 0xE8, DIK_WEBFORWARD = 0xE9, DIK_WEBBACK = 0xEA,
    DIK_MYCOMPUTER = 0xEB, DIK_MAIL = 0xEC, DIK_MEDIASELECT = 0xED,
};
