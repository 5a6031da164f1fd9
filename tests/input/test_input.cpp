// The input engine over the input layer, driven by synthetic SDL events.
#include "u_input.h"

#include "InputEvents.h"
#include "win32/sdl_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

using namespace input_test;

namespace {

class InputEngine : public testing::Test {
protected:
    void SetUp() override {
        DInputFeedEvent(FocusEvent(false));  // nothing held from an earlier test
        // The engine's devices read only with the focus, so each test starts with it; a test of
        // background behaviour takes it away itself.
        DInputFeedEvent(FocusEvent(true));
    }
    void TearDown() override { DInputFeedEvent(FocusEvent(false)); }

    // The key codes down at the last Update.
    static std::vector<int> DownKeys(const TQDInputEngine& input) {
        std::vector<int> down;
        for (int code = 0; code < 256; ++code)
            if (input.KeyDown(code)) down.push_back(code);
        return down;
    }

    TWin32Window window;
    HWND hwnd = &window;
};

} // namespace

TEST_F(InputEngine, KeysTheGameReadsHaveTheirDirectInputCodes) {
    const struct { SDL_Scancode key; int code; } rows[] = {
        {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
        {SDL_SCANCODE_R, 19},     {SDL_SCANCODE_I, 23},         {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_RSHIFT, 54},   {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_F3, 61},    {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_DOWN, 208},
    };
    TQDInputEngine input(hwnd);
    ASSERT_TRUE(input.Ready);
    for (const auto& row : rows) {
        DInputFeedEvent(KeyEvent(row.key, true));
        ASSERT_EQ(input.Update(), DI_OK);
        EXPECT_EQ(DownKeys(input), std::vector<int>{row.code}) << SDL_GetScancodeName(row.key);
        // The key is let go before the next row. Otherwise two codes would be down and the
        // comparison with a single one would fail.
        DInputFeedEvent(KeyEvent(row.key, false));
        ASSERT_EQ(input.Update(), DI_OK);
        EXPECT_TRUE(DownKeys(input).empty()) << SDL_GetScancodeName(row.key);
    }
}

// Presses one key at a time and groups the scancodes by the code they produce. Scancodes that
// produce no code are skipped, so the test does not claim that each key is mapped.
TEST_F(InputEngine, EveryMappedKeyHasItsOwnCode) {
    // Walk every SDL scancode: a key with a code must not share it with another key, except
    // the two pairs that are one key to DirectInput.
    TQDInputEngine input(hwnd);
    std::map<int, std::vector<int>> keysOfCode;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        DInputFeedEvent(KeyEvent(static_cast<SDL_Scancode>(sc), true));
        input.Update();
        std::vector<int> down = DownKeys(input);
        ASSERT_LE(down.size(), 1u) << "scancode " << sc;
        if (!down.empty()) keysOfCode[down[0]].push_back(sc);
        DInputFeedEvent(KeyEvent(static_cast<SDL_Scancode>(sc), false));
    }
    // Keys are collected in ascending scancode order, so each pair here has to list its lower
    // scancode first to compare equal.
    const std::set<std::vector<int>> shared = {
        {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}, {SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE}};
    for (const auto& [code, keys] : keysOfCode)
        if (keys.size() > 1) {
            EXPECT_TRUE(shared.count(keys)) << "code " << code << " has " << keys.size() << " keys";
        }
    // Without a lower bound, a table that maps nothing would pass the loop above.
    EXPECT_GE(keysOfCode.size(), 100u);
    // Spot checks where a table is easily wrong: keypad against main block, extended keys.
    const struct { SDL_Scancode key; int code; } spots[] = {
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_KP_8, 0x48},     {SDL_SCANCODE_LEFT, 0xCB},  {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_F11, 0x57},
    };
    for (const auto& s : spots) {
        // The count check comes first because operator[] would insert an empty list for a missing
        // code, and taking its first element would then be invalid.
        ASSERT_TRUE(keysOfCode.count(s.code)) << SDL_GetScancodeName(s.key);
        EXPECT_EQ(keysOfCode[s.code][0], s.key) << SDL_GetScancodeName(s.key);
    }
}

TEST_F(InputEngine, MovementIsWhatHappenedSinceThePreviousRead) {
    TQDInputEngine input(hwnd);
    DInputFeedEvent(MotionEvent(5, -3));
    DInputFeedEvent(MotionEvent(2, 1));
    ASSERT_EQ(input.Update(), DI_OK);
    // Events between two updates add up: 5 + 2 = 7 across and -3 + 1 = -2 down. The update takes
    // the sum away, so the next one reads 0.
    EXPECT_EQ(input.MouseDX(), 7.0f);
    EXPECT_EQ(input.MouseDY(), -2.0f);
    ASSERT_EQ(input.Update(), DI_OK);  // no motion in between
    EXPECT_EQ(input.MouseDX(), 0.0f);
    EXPECT_EQ(input.MouseDY(), 0.0f);
    DInputFeedEvent(MotionEvent(0, 4));
    // The scale multiplies the gathered counts: 4 * 0.5 = 2.
    input.MouseScale = 0.5f;
    input.Update();
    EXPECT_EQ(input.MouseDY(), 2.0f);
}

// Two notches back give -2 * 120 = -240, and a flipped wheel reverses the sign, so 1 becomes -120.
// The row with 0 notches follows a non-zero one and shows that the old value does not linger.
TEST_F(InputEngine, WheelGives120PerNotch) {
    const struct { Sint32 notches; bool flipped; float dz; } rows[] = {
        {1, false, 120.0f}, {-2, false, -240.0f}, {1, true, -120.0f}, {0, false, 0.0f},
    };
    TQDInputEngine input(hwnd);
    for (const auto& row : rows) {
        DInputFeedEvent(WheelEvent(row.notches, row.flipped));
        input.Update();
        EXPECT_EQ(input.MouseDZ(), row.dz) << row.notches << (row.flipped ? " flipped" : "");
    }
    input.Update();
    EXPECT_EQ(input.MouseDZ(), 0.0f);
}

// SDL numbers the buttons left, middle, right, while DirectInput puts the right button before the
// middle one, so those two change places.
TEST_F(InputEngine, ButtonsInDirectInputOrder) {
    const struct { Uint8 sdl; int button; } rows[] = {
        {SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, 3}, {SDL_BUTTON_X2, 4},
    };
    TQDInputEngine input(hwnd);
    for (const auto& row : rows) {
        DInputFeedEvent(ButtonEvent(row.sdl, true));
        input.Update();
        // All eight buttons of the state are checked, so a press that also sets a wrong button is
        // caught.
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(input.MouseButton(b), b == row.button) << "SDL button " << int(row.sdl) << ", button " << b;
        DInputFeedEvent(ButtonEvent(row.sdl, false));
        input.Update();
        EXPECT_FALSE(input.MouseButton(row.button));
    }
}

TEST_F(InputEngine, NotReadyAnswersNothingHeldAndNothingMoved) {
    // These are pressed before any engine exists. The broken engine must report neither, and the
    // working one further down must report both, which proves that they really were held.
    DInputFeedEvent(KeyEvent(SDL_SCANCODE_SPACE, true));
    DInputFeedEvent(ButtonEvent(SDL_BUTTON_LEFT, true));

    TQDInputEngine broken(nullptr);  // no window to bind the devices to
    EXPECT_FALSE(broken.Ready);
    DInputFeedEvent(MotionEvent(9, 9));
    EXPECT_EQ(broken.Update(), E_FAIL);
    EXPECT_TRUE(DownKeys(broken).empty());
    EXPECT_FALSE(broken.MouseButton(0));
    EXPECT_EQ(broken.MouseDX(), 0.0f);

    TQDInputEngine input(hwnd);
    // Filling the engine's state with a held key and button first gives Shutdown something to
    // clear.
    ASSERT_EQ(input.Update(), DI_OK);
    ASSERT_TRUE(input.KeyDown(57));
    ASSERT_TRUE(input.MouseButton(0));
    input.Shutdown();
    // After Shutdown the object can still be asked: Update fails, the queries answer "not held",
    // and the three interface pointers are null.
    EXPECT_FALSE(input.Ready);
    EXPECT_EQ(input.Update(), E_FAIL);
    EXPECT_TRUE(DownKeys(input).empty());
    for (int b = 0; b < 8; ++b) EXPECT_FALSE(input.MouseButton(b));
    EXPECT_EQ(input.Keyboard, nullptr);
    EXPECT_EQ(input.Mouse, nullptr);
    EXPECT_EQ(input.DirectInput, nullptr);
}

TEST_F(InputEngine, CodesOutsideTheRangeAreNeverDown) {
    TQDInputEngine input(hwnd);
    // Holding buttons and a key gives the state non-zero bytes, so an index used without a range
    // check has something to find. The codes tried include the values just past both ends, -1 and
    // 256 for keys, -1 and 8 for buttons.
    for (int b = 1; b <= 5; ++b) DInputFeedEvent(ButtonEvent(static_cast<Uint8>(b), true));
    DInputFeedEvent(KeyEvent(SDL_SCANCODE_ESCAPE, true));
    input.Update();
    for (int code : {-1, 256, 1000}) EXPECT_FALSE(input.KeyDown(code)) << code;
    for (int b : {-1, 8, 255}) EXPECT_FALSE(input.MouseButton(b)) << b;
}

TEST_F(InputEngine, FocusLossReleasesEverythingAndTheFirstUpdateBackReadsAgain) {
    TQDInputEngine input(hwnd);
    DInputFeedEvent(KeyEvent(SDL_SCANCODE_LSHIFT, true));
    DInputFeedEvent(ButtonEvent(SDL_BUTTON_RIGHT, true));
    DInputFeedEvent(MotionEvent(12, 0));
    ASSERT_EQ(input.Update(), DI_OK);
    ASSERT_TRUE(input.KeyDown(42));
    ASSERT_EQ(input.MouseDX(), 12.0f);

    DInputFeedEvent(FocusEvent(false));
    DInputFeedEvent(MotionEvent(30, 30));  // in the background: not the game's movement
    // The loss empties the keys, the buttons and the movement held in the engine. Otherwise the 12
    // from the last good update would be applied again in each frame spent in the background.
    EXPECT_TRUE(FAILED(input.Update()));
    EXPECT_TRUE(DownKeys(input).empty());
    EXPECT_FALSE(input.MouseButton(1));
    EXPECT_EQ(input.MouseDX(), 0.0f) << "the last movement must not repeat";
    // The second failure takes another path: the device is no longer just lost but unacquired, and
    // it still cannot be acquired without the focus.
    EXPECT_TRUE(FAILED(input.Update()));

    DInputFeedEvent(FocusEvent(true));
    // One call is enough to recover: Update acquires the devices again and reads them in the same
    // frame. The 30 moved in the background is not delivered.
    ASSERT_EQ(input.Update(), DI_OK);
    // No key-up event was fed for the left shift; losing the focus is what released it.
    EXPECT_FALSE(input.KeyDown(42)) << "a key let go in the background stays up";
    EXPECT_EQ(input.MouseDX(), 0.0f);
    DInputFeedEvent(KeyEvent(SDL_SCANCODE_SPACE, true));
    DInputFeedEvent(MotionEvent(-4, 6));
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_TRUE(input.KeyDown(57));
    EXPECT_EQ(input.MouseDX(), -4.0f);
    EXPECT_EQ(input.MouseDY(), 6.0f);
}

TEST_F(InputEngine, StartingInTheBackgroundDoesNotLoseInputForTheRun) {
    DInputFeedEvent(FocusEvent(false));
    TQDInputEngine input(hwnd);
    // Being refused the first acquisition for lack of focus does not make the engine unready. The
    // devices are set up, and Update goes on trying to acquire them.
    EXPECT_TRUE(input.Ready);
    EXPECT_EQ(input.MouseScale, 1.0f);
    // The code is that of the failed Acquire, not of the read that led to it.
    EXPECT_EQ(input.Update(), DIERR_OTHERAPPHASPRIO);

    DInputFeedEvent(FocusEvent(true));
    DInputFeedEvent(KeyEvent(SDL_SCANCODE_I, true));
    DInputFeedEvent(ButtonEvent(SDL_BUTTON_LEFT, true));
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_TRUE(input.KeyDown(23));
    EXPECT_TRUE(input.MouseButton(0));
    // Movement is fed only after the update that acquired the mouse, because a device gathers none
    // from before its acquiring.
    DInputFeedEvent(MotionEvent(3, 0));
    input.Update();
    EXPECT_EQ(input.MouseDX(), 3.0f);
}

TEST_F(InputEngine, PointerPlacedByTheProgramIsNotMovement) {
    TQDInputEngine input(hwnd);
    // The absolute position matters here, since it is how the input layer tells the program's own
    // jump from the player's motion.
    auto motionTo = [](Sint32 x, Sint32 y, Sint32 dx, Sint32 dy) {
        SDL_Event e = MotionEvent(dx, dy);
        e.motion.x = x;
        e.motion.y = y;
        return e;
    };
    DInputFeedEvent(motionTo(630, 10, 4, 0));  // the player pushes past the right edge
    // Announces the spot in client coordinates. The next motion that lands exactly there is taken
    // as the jump and dropped, while motions landing elsewhere are counted as usual.
    DInputPointerPlaced(hwnd, 320, 240);        // and the game puts the pointer back in the middle
    DInputFeedEvent(motionTo(632, 10, 2, 0));   // a motion from before the jump still counts
    // From (632, 10) to (320, 240) is the jump itself, -312 and 230, and is left out. What remains
    // is 4 + 2 + 1 = 7 across and 0 down.
    DInputFeedEvent(motionTo(320, 240, -312, 230));
    DInputFeedEvent(motionTo(321, 240, 1, 0));
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_EQ(input.MouseDX(), 7.0f);
    EXPECT_EQ(input.MouseDY(), 0.0f);
    // An announcement is used up by the first motion that matches it, so reaching the same spot
    // again is ordinary movement.
    DInputFeedEvent(motionTo(320, 240, -1, 0));  // back on the spot by hand: counts again
    input.Update();
    EXPECT_EQ(input.MouseDX(), -1.0f);
}

namespace {

// A device whose answers a test writes down: each read takes the next answer in turn (a
// successful one delivers every byte as `fill`, a failed one all zero); Acquire gives `acquire`.
class ScriptedDevice : public IDirectInputDevice8 {
public:
    std::vector<HRESULT> reads;
    HRESULT acquire = DI_OK;
    BYTE fill = 0x80;
    int readCount = 0;

    // The counts are fixed and nothing is deleted, because the test owns these objects on its
    // stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetCapabilities(DIDEVCAPS*) override { return DI_OK; }
    HRESULT SetDataFormat(const DIDATAFORMAT*) override { return DI_OK; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
    HRESULT Acquire() override { return acquire; }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        // Reads past the end of the script succeed, so an empty list means a device that works
        // throughout.
        const HRESULT hr = static_cast<std::size_t>(readCount) < reads.size() ? reads[readCount] : DI_OK;
        ++readCount;
        // With the default fill of 0x80, the bit that marks a key as down is set in every byte, so
        // whichever key a test asks for is held.
        std::memset(data, SUCCEEDED(hr) ? fill : 0, size);
        return hr;
    }
};

} // namespace

// A keyboard that lost its acquisition ends the read when it cannot be acquired again or
// cannot be read once it is: the mouse is not read in that frame and counts as unmoved.
TEST_F(InputEngine, AKeyboardThatCannotBeReadAgainEndsTheUpdate) {
    // A lost or unacquired keyboard gets one Acquire and one more read. If either fails, its code
    // is the result of Update and the mouse is skipped. Another failure, such as E_FAIL on the
    // first read, clears the keys but lets the mouse be read, and the result is then the mouse's
    // DI_OK.
    const struct {
        const char* what;
        std::vector<HRESULT> keyReads;
        HRESULT acquire;
        HRESULT result;
        bool mouseRead;
        bool keysDown;
    } rows[] = {
        {"lost, acquired and read again", {DIERR_INPUTLOST, DI_OK}, DI_OK, DI_OK, true, true},
        {"lost and not acquired", {DIERR_INPUTLOST}, DIERR_OTHERAPPHASPRIO, DIERR_OTHERAPPHASPRIO, false, false},
        {"lost, acquired, the read after fails", {DIERR_INPUTLOST, E_FAIL}, DI_OK, E_FAIL, false, false},
        {"never acquired, acquired, lost again at once", {DIERR_NOTACQUIRED, DIERR_INPUTLOST}, DI_OK, DIERR_INPUTLOST,
         false, false},
        {"any other failure of the first read goes on to the mouse", {E_FAIL}, DI_OK, DI_OK, true, false},
    };
    TQDInputEngine input(hwnd);
    ASSERT_TRUE(input.Ready);
    // The real devices are set aside while scripted ones take their place. The scripted ones end
    // with each row, so the engine must have its own back before it is used or destroyed.
    IDirectInputDevice8* const keyboard = input.Keyboard;
    IDirectInputDevice8* const mouse = input.Mouse;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ScriptedDevice keys, pointer;
        keys.reads = r.keyReads;
        keys.acquire = r.acquire;
        pointer.fill = 0;
        input.Keyboard = &keys;
        input.Mouse = &pointer;
        // A stale movement is planted for the rows in which the mouse is not read: there the 9
        // disappears only if Update clears it. In the other rows the scripted mouse delivers
        // zeros.
        input.MouseState.lX = 9;  // what the frame before read
        EXPECT_EQ(input.Update(), r.result);
        // The count shows whether the mouse was reached at all, which the movement cannot tell,
        // being 0 in each row.
        EXPECT_EQ(pointer.readCount, r.mouseRead ? 1 : 0);
        EXPECT_EQ(input.KeyDown(DIK_SPACE), r.keysDown);
        EXPECT_EQ(input.MouseDX(), 0.0f) << "no movement from an earlier frame repeats";
    }
    input.Keyboard = keyboard;
    input.Mouse = mouse;
}
