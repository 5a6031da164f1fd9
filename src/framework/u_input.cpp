#include "u_input.h"

#include <cstring>

namespace {

constexpr DWORD kCooperativeLevel = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

struct ReadResult {
    HRESULT hr;
    bool lostFailed;  // the device lost (or never had) its acquisition, and acquiring it again
                      // or the read after that failed
};

// One read; a device that lost its acquisition, or never got it because the window was in the
// background when the game started, is acquired again and read once more. Whatever fails leaves
// the state all up and unmoved, so nothing sticks and nothing drifts.
ReadResult ReadDevice(IDirectInputDevice8* device, DWORD size, void* data) {
    HRESULT hr = device->GetDeviceState(size, data);
    bool lostFailed = false;
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
        hr = device->Acquire();
        if (SUCCEEDED(hr))
            hr = device->GetDeviceState(size, data);
        lostFailed = FAILED(hr);
    }
    if (FAILED(hr)) std::memset(data, 0, size);
    return {hr, lostFailed};
}

} // namespace

TQDInputEngine::TQDInputEngine(HWND Window) : Window(Window) {
    if (FAILED(CreateDirectInput())) return;
    if (FAILED(InitKeyboard())) return;
    if (FAILED(InitMouse())) return;
    MouseScale = 1.0f;
    Ready = true;
}

TQDInputEngine::~TQDInputEngine() { Shutdown(); }

HRESULT TQDInputEngine::CreateDirectInput() {
    void* object = nullptr;
    HRESULT hr = DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr);
    DirectInput = static_cast<IDirectInput8*>(object);
    return hr;
}

HRESULT TQDInputEngine::InitKeyboard() {
    HRESULT hr = DirectInput->CreateDevice(GUID_SysKeyboard, &Keyboard, nullptr);
    if (FAILED(hr)) return hr;
    hr = Keyboard->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(hr)) return hr;
    hr = Keyboard->SetCooperativeLevel(Window, kCooperativeLevel);
    if (FAILED(hr)) return hr;
    // Without the focus this fails; Update acquires the keyboard as soon as the window has it.
    Keyboard->Acquire();
    return DI_OK;
}

HRESULT TQDInputEngine::InitMouse() {
    HRESULT hr = DirectInput->CreateDevice(GUID_SysMouse, &Mouse, nullptr);
    if (FAILED(hr)) return hr;
    hr = Mouse->SetDataFormat(&c_dfDIMouse2);
    if (FAILED(hr)) return hr;
    hr = Mouse->SetCooperativeLevel(Window, kCooperativeLevel);
    if (FAILED(hr)) return hr;
    Mouse->Acquire();
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    hr = Mouse->GetCapabilities(&caps);
    if (SUCCEEDED(hr) && !(caps.dwFlags & DIDC_ATTACHED)) return E_FAIL;
    return hr;
}

HRESULT TQDInputEngine::Update() {
    if (!Ready) return E_FAIL;
    ReadResult keys = ReadDevice(Keyboard, sizeof Keys, Keys);
    if (keys.lostFailed) {
        MouseState = {};
        return keys.hr;
    }
    return ReadDevice(Mouse, sizeof MouseState, &MouseState).hr;
}

bool TQDInputEngine::KeyDown(int Code) const {
    if (!Ready || Code < 0 || Code > 255) return false;
    return (Keys[Code] & 0x80) != 0;
}

bool TQDInputEngine::MouseButton(int Button) const {
    if (!Ready || Button < 0 || Button > 7) return false;
    return (MouseState.rgbButtons[Button] & 0x80) != 0;
}

float TQDInputEngine::MouseDX() const { return static_cast<float>(MouseState.lX) * MouseScale; }
float TQDInputEngine::MouseDY() const { return static_cast<float>(MouseState.lY) * MouseScale; }
float TQDInputEngine::MouseDZ() const { return static_cast<float>(MouseState.lZ) * MouseScale; }

void TQDInputEngine::Shutdown() {
    Ready = false;
    if (Keyboard) {
        Keyboard->Unacquire();
        Keyboard->Release();
        Keyboard = nullptr;
    }
    if (Mouse) {
        Mouse->Unacquire();
        Mouse->Release();
        Mouse = nullptr;
    }
    if (DirectInput) {
        DirectInput->Release();
        DirectInput = nullptr;
    }
}
