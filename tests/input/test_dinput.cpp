// The DirectInput-shaped devices: creation, the answers of a device that is not ready, and
// how movement is gathered.
#include "dinput/dinput.h"

#include "InputEvents.h"
#include "win32/sdl_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace input_test;

namespace {

class DInputDevice : public testing::Test {
protected:
    void SetUp() override {
        // The input layer's state is shared by all tests in the process. Losing the focus releases
        // what an earlier test held, and gaining it back lets a foreground device be acquired.
        DInputFeedEvent(FocusEvent(false));
        DInputFeedEvent(FocusEvent(true));
        void* object = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr), DI_OK);
        di = static_cast<IDirectInput8*>(object);
    }
    void TearDown() override {
        // Each device made through Make is released here, before the interface that created it, so
        // a test must not release one itself.
        for (IDirectInputDevice8* d : made) d->Release();
        if (di) di->Release();
        DInputFeedEvent(FocusEvent(false));
    }

    // A failed creation is reported but returns null, and null is not recorded for release.
    IDirectInputDevice8* Make(REFGUID guid) {
        IDirectInputDevice8* d = nullptr;
        EXPECT_EQ(di->CreateDevice(guid, &d, nullptr), DI_OK);
        if (d) made.push_back(d);
        return d;
    }

    // A mouse set up the way the game does it, acquired.
    IDirectInputDevice8* ForegroundMouse() {
        // The order matters: Acquire is refused without a data format, and both the format and the
        // cooperative level are refused once the device is acquired. The foreground level also
        // needs the window to have the focus at the moment of acquiring.
        IDirectInputDevice8* m = Make(GUID_SysMouse);
        EXPECT_EQ(m->SetDataFormat(&c_dfDIMouse2), DI_OK);
        EXPECT_EQ(m->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        EXPECT_EQ(m->Acquire(), DI_OK);
        return m;
    }

    TWin32Window window;
    HWND hwnd = &window;
    IDirectInput8* di = nullptr;
    std::vector<IDirectInputDevice8*> made;
};

} // namespace

TEST(DInputCreate, VersionInterfaceAndDevices) {
    // A non-null start value makes it visible that a refused creation sets the result to null.
    void* out = reinterpret_cast<void*>(1);
    // 0x0800 is the accepted version. A lower number is answered as too old and a higher one as a
    // beta.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8A, &out, nullptr), DIERR_BETADIRECTINPUTVERSION);
    // GUID_SysMouse is a valid GUID, but it names a device and not an interface.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, GUID_SysMouse, &out, nullptr), E_NOINTERFACE);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, nullptr, nullptr), E_POINTER);
    ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr), DI_OK);
    auto* di = static_cast<IDirectInput8*>(out);
    IDirectInputDevice8* d = reinterpret_cast<IDirectInputDevice8*>(1);
    EXPECT_EQ(di->CreateDevice(IID_IDirectInput8A, &d, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(d, nullptr);
    // The mouse's three axes are x, y and the wheel, read elsewhere as lX, lY and lZ.
    const struct { const GUID* guid; DWORD type; DWORD axes; } devices[] = {
        {&GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, 0}, {&GUID_SysMouse, DI8DEVTYPE_MOUSE, 3}};
    for (const auto& dev : devices) {
        ASSERT_EQ(di->CreateDevice(*dev.guid, &d, nullptr), DI_OK);
        DIDEVCAPS caps{};
        // The caller states the size of its structure first; zero-initialised caps has dwSize 0
        // and is refused.
        EXPECT_EQ(d->GetCapabilities(&caps), DIERR_INVALIDPARAM) << "dwSize unset";
        caps.dwSize = sizeof caps;
        ASSERT_EQ(d->GetCapabilities(&caps), DI_OK);
        EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);
        EXPECT_EQ(caps.dwDevType, dev.type);
        EXPECT_EQ(caps.dwAxes, dev.axes);
        // Release returns the references left, so 0 shows that the caller held the only one. The
        // interface below also drops to 0, as both devices are gone by then.
        EXPECT_EQ(d->Release(), 0u);
    }
    EXPECT_EQ(di->Release(), 0u);
}

TEST_F(DInputDevice, SetUpAnswers) {
    IDirectInputDevice8* k = Make(GUID_SysKeyboard);
    BYTE keys[256];
    // Without a format a read answers "not acquired", while Acquire on the next line answers
    // "invalid parameter".
    EXPECT_EQ(k->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED) << "no data format yet";
    EXPECT_EQ(k->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(k->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM) << "a mouse format on a keyboard";
    ASSERT_EQ(k->SetDataFormat(&c_dfDIKeyboard), DI_OK);

    // A valid level has exactly one of exclusive and non-exclusive and exactly one of foreground
    // and background, and foreground also needs a window. Exclusive is well formed but
    // unsupported, hence its different code. The last row succeeds and so decides the level used
    // by the Acquire below.
    const struct { HWND window; DWORD flags; HRESULT hr; } levels[] = {
        {hwnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND, DIERR_UNSUPPORTED},
        {hwnd, DISCL_NONEXCLUSIVE | DISCL_EXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
        {hwnd, DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DI_OK},
    };
    for (const auto& l : levels) EXPECT_EQ(k->SetCooperativeLevel(l.window, l.flags), l.hr) << std::hex << l.flags;

    EXPECT_EQ(k->Acquire(), DI_OK);
    EXPECT_EQ(k->Acquire(), DI_NOEFFECT);
    // Settings are frozen while the device is acquired; even setting the same format again is
    // refused.
    EXPECT_EQ(k->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(k->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_ACQUIRED);
    EXPECT_EQ(k->Unacquire(), DI_OK);
    EXPECT_EQ(k->Unacquire(), DI_NOEFFECT);
}

TEST_F(DInputDevice, ReadsThatFailDeliverNothingHeld) {
    IDirectInputDevice8* m = ForegroundMouse();
    DInputFeedEvent(ButtonEvent(SDL_BUTTON_LEFT, true));
    DInputFeedEvent(MotionEvent(3, 4));
    DIMOUSESTATE2 s;
    // The 0xAB pattern tells a buffer left untouched from one that was cleared.
    std::memset(&s, 0xAB, sizeof s);
    // DIMOUSESTATE2 is 20 bytes, three 4-byte axes and eight buttons; 16 would fit only the
    // four-button structure.
    EXPECT_EQ(m->GetDeviceState(16, &s), DIERR_INVALIDPARAM);
    EXPECT_EQ(s.lX, static_cast<LONG>(0xABABABAB)) << "a refused size writes nothing";
    EXPECT_EQ(m->GetDeviceState(sizeof s, nullptr), E_POINTER);
    // The two refused reads did not use up the movement, so the 3 is still there to be delivered.
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 3);
    EXPECT_EQ(s.rgbButtons[0], 0x80);

    DInputFeedEvent(FocusEvent(false));
    std::memset(&s, 0xAB, sizeof s);
    // Unlike a refused size, a read that fails for lack of acquisition clears the buffer, so a
    // caller that ignores the result sees nothing held and nothing moved.
    EXPECT_EQ(m->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
    DIMOUSESTATE2 zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    std::memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(m->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED) << "input lost is told once";
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    EXPECT_EQ(m->Acquire(), DIERR_OTHERAPPHASPRIO) << "a foreground device needs the focus";
    DInputFeedEvent(FocusEvent(true));
    // Regaining the focus does not acquire the device by itself; the caller has to do it before
    // reads succeed again.
    EXPECT_EQ(m->Acquire(), DI_OK);
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
}

TEST_F(DInputDevice, BackgroundDeviceKeepsReadingWithoutTheFocus) {
    IDirectInputDevice8* m = Make(GUID_SysMouse);
    ASSERT_EQ(m->SetDataFormat(&c_dfDIMouse2), DI_OK);
    ASSERT_EQ(m->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    DInputFeedEvent(FocusEvent(false));
    // Acquiring works here without the focus and without a window, both of which a foreground
    // device needs.
    ASSERT_EQ(m->Acquire(), DI_OK);
    DInputFeedEvent(MotionEvent(0, -8));
    DIMOUSESTATE2 s{};
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lY, -8);
}

TEST_F(DInputDevice, EachMouseGathersItsOwnMovementFromItsAcquiring) {
    IDirectInputDevice8* a = ForegroundMouse();
    DInputFeedEvent(MotionEvent(10, 0));
    IDirectInputDevice8* b = ForegroundMouse();  // acquired after the first motion
    DInputFeedEvent(MotionEvent(1, 0));
    DIMOUSESTATE2 s{};
    ASSERT_EQ(a->GetDeviceState(sizeof s, &s), DI_OK);
    // 10 + 1 for the first mouse, but only 1 for the second, acquired after the 10. Reading one
    // device empties its own sum and not the other's, so the second read of a gives 0.
    EXPECT_EQ(s.lX, 11);
    ASSERT_EQ(b->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 1);
    ASSERT_EQ(a->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, 0);
}

TEST_F(DInputDevice, HugeMovementSaturatesInsteadOfOverflowing) {
    IDirectInputDevice8* m = ForegroundMouse();
    const Sint32 big = std::numeric_limits<Sint32>::max();
    // The second event already passes the 32-bit limit on x. On y the sum goes below -2147483647
    // and stops at the minimum, which is one lower than -big.
    for (int i = 0; i < 3; ++i) DInputFeedEvent(MotionEvent(big, -big));
    // A notch counts 120, so even the first of these events is out of range before anything is
    // added up.
    for (int i = 0; i < 3; ++i) DInputFeedEvent(WheelEvent(big));
    DIMOUSESTATE2 s{};
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, std::numeric_limits<LONG>::max());
    EXPECT_EQ(s.lY, std::numeric_limits<LONG>::min());
    EXPECT_EQ(s.lZ, std::numeric_limits<LONG>::max());
}
