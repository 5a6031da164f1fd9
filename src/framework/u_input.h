// Keyboard and mouse as immediate state: once per frame Update reads both devices, then the
// game asks which keys and mouse buttons are down and how far the mouse moved since the
// previous frame. Keys are addressed by DirectInput key code (1 Escape, 57 Space, 200 Up, ...).
#pragma once

#include "dinput/dinput.h"

class TQDInputEngine {
public:
    bool Ready = false;                         // DirectInput, keyboard and mouse exist
    HWND Window = nullptr;                      // the window the devices belong to
    IDirectInput8* DirectInput = nullptr;
    IDirectInputDevice8* Keyboard = nullptr;
    IDirectInputDevice8* Mouse = nullptr;
    IDirectInputDevice8* Joystick = nullptr;    // never created
    BYTE Keys[256] = {};                        // by key code; bit 7 = down
    DIMOUSESTATE2 MouseState = {};
    DIJOYSTATE2 JoyState = {};
    float MouseScale = 0.0f;                    // 1.0 once Ready

    /// @brief Sets up DirectInput, the keyboard and the mouse on Window, each only when the one
    /// before succeeded; Ready tells whether all three exist. A window without the focus at this
    /// moment does not keep the devices from being made: they are acquired by the first Update
    /// that finds the window in the foreground.
    explicit TQDInputEngine(HWND Window);
    ~TQDInputEngine();
    TQDInputEngine(const TQDInputEngine&) = delete;
    TQDInputEngine& operator=(const TQDInputEngine&) = delete;

    HRESULT CreateDirectInput();
    HRESULT InitKeyboard();
    HRESULT InitMouse();

    /// @brief Reads the keyboard, then the mouse, acquiring a device again when it lost its
    /// acquisition or never had it. E_FAIL when not Ready; else the result of the last read, or
    /// the failure of a device that cannot be acquired or read once acquired again (that device
    /// and the ones after it then read as nothing held and no movement).
    HRESULT Update();

    /// @brief Whether the key was down at the last Update; false when not Ready and for codes
    /// outside 0..255.
    bool KeyDown(int Code) const;
    /// @brief Whether the button (0 left, 1 right, 2 middle, 3..7 further) was down at the last
    /// Update; false when not Ready and for buttons outside 0..7.
    bool MouseButton(int Button) const;
    /// @brief Movement between the last two reads times MouseScale (Z is the wheel, 120 per
    /// notch); 0 before the first read.
    float MouseDX() const;
    float MouseDY() const;
    float MouseDZ() const;

    /// @brief Ready := false; lets go of the keyboard, the mouse and DirectInput.
    void Shutdown();
};
