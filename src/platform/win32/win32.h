// What the window layer offers beyond the Windows-shaped calls of winuser.h: the single-instance
// lock, and the seams the tests replace (clock, event source, message-box and beep sinks,
// off-screen windows, the graphics probe behind the DirectX registry value).
#pragma once

#include "win32/winuser.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32 {

// ---- Time source ---------------------------------------------------------------------------
class TClockSource {
public:
    virtual ~TClockSource() = default;
    virtual std::int64_t Counter() = 0;
    virtual std::int64_t Frequency() = 0;  // 0: no high-resolution counter
    virtual std::uint32_t Milliseconds() = 0;
    // Gives the processor away for that long (the system clock sleeps).
    virtual void Sleep(std::uint32_t Milliseconds);
};

// A clock that moves only when told: by Advance, and by `step` nanoseconds at every reading of
// Counter or Milliseconds.
class TFakeClock : public TClockSource {
public:
    explicit TFakeClock(std::int64_t frequency = 1000000000) : frequency_(frequency) {}
    std::int64_t Counter() override;
    std::int64_t Frequency() override { return frequency_; }
    std::uint32_t Milliseconds() override;
    // The fake clock does not sleep: it moves on by that long.
    void Sleep(std::uint32_t Milliseconds) override { AdvanceMs(Milliseconds); }

    void SetFrequency(std::int64_t f) { frequency_ = f; }
    void AdvanceNs(std::int64_t ns) { ns_ += ns; }
    void AdvanceMs(std::int64_t ms) { ns_ += ms * 1000000; }
    void SetStepNs(std::int64_t ns) { step_ = ns; }
    std::int64_t Nanoseconds() const { return ns_; }
    int Reads() const { return reads_; }

private:
    std::int64_t frequency_;
    std::int64_t ns_ = 0;
    std::int64_t step_ = 0;
    int reads_ = 0;
};

// nullptr gives the system clock back.
void SetClockSource(TClockSource* clock);
TClockSource& Clock();

// ---- Event source --------------------------------------------------------------------------
// A script that stands in for the system's event queue: each entry becomes the SDL event the
// system would deliver, and is translated into messages exactly as a real one. Coordinates are
// window pixels. When the script runs out, the loop receives WM_QUIT with kScriptEnded.
constexpr int kScriptEnded = 0x5C1E;

class TScriptedEvents {
public:
    explicit TScriptedEvents(TFakeClock* clock = nullptr) : clock_(clock) {}

    // sdlKey is an SDL keycode, sdlMods SDL's modifier bits.
    TScriptedEvents& KeyDown(int sdlKey, int sdlMods = 0, bool repeat = false);
    TScriptedEvents& KeyUp(int sdlKey, int sdlMods = 0);
    TScriptedEvents& MouseMove(int x, int y);
    // button: 1 left, 2 middle, 3 right (SDL numbering).
    TScriptedEvents& MouseButton(int button, bool down, int x, int y, int clicks = 1);
    TScriptedEvents& Wheel(int notches);
    TScriptedEvents& Minimize();
    TScriptedEvents& Restore();
    TScriptedEvents& Hide();
    TScriptedEvents& Show();
    TScriptedEvents& FocusGained();
    TScriptedEvents& FocusLost();
    TScriptedEvents& Expose();
    TScriptedEvents& Moved(int x, int y);
    TScriptedEvents& SizeChanged(int w, int h);
    TScriptedEvents& CloseRequest();
    TScriptedEvents& Quit();
    // n readings find nothing waiting (while active, the loop renders a frame for each).
    TScriptedEvents& Idle(int n = 1);
    // The fake clock moves on; timers that come due are delivered.
    TScriptedEvents& Advance(int ms);
    // Runs a function when the script reaches this point.
    TScriptedEvents& Call(std::function<void()> fn);

    bool Done() const { return next_ >= entries_.size(); }

    struct Entry {
        int kind = 0;
        int a = 0, b = 0, c = 0, d = 0;
        std::function<void()> fn;
    };
    // Used by the layer: the next entry, or nullptr when the script has run out.
    const Entry* Next();
    TFakeClock* FakeClock() const { return clock_; }

private:
    TScriptedEvents& Push(Entry e);
    TFakeClock* clock_;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

// While set, the message loop reads the script and not the system's queue. nullptr: the system's.
void SetScriptedEvents(TScriptedEvents* script);

// ---- Display ---------------------------------------------------------------------------------
// The video drivers to try, from SDL_VIDEODRIVER, DISPLAY and WAYLAND_DISPLAY: the driver(s)
// SDL_VIDEODRIVER names when it is set (the off-screen and dummy drivers only so); otherwise
// the desktop drivers, and none at all (with the reason) when neither desktop variable is set.
struct TVideoChoice {
    std::string drivers;  // SDL's comma-separated list; empty with a problem
    std::string problem;
};
TVideoChoice ChooseVideoDrivers(const char* asked, const char* display, const char* wayland);
// Why the display could not be used, once the window layer tried to start it; empty when it
// could (or before it tried).
std::string DisplayProblem();
// Starts the display now if it was not tried yet; false when there is none to be had.
bool StartVideo();

// Windows made while set have no system window behind them (tests without a display).
void SetOffscreenWindows(bool offscreen);
// The desktop size reported while no display is used (off-screen windows); default 1280 x 1024.
void SetOffscreenDesktop(int width, int height);

// ---- Message boxes and beep ----------------------------------------------------------------
// A sink receives the Windows-1252 text and caption and returns the button pressed.
using TMessageBoxSink = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxSink(TMessageBoxSink sink);  // empty: the system's boxes (stderr when headless)
using TBeepSink = std::function<void(UINT type)>;
void SetBeepSink(TBeepSink sink);
// CAIRNFALL_HEADLESS=1: message boxes go to standard error and return at once.
bool Headless();

// ---- Graphics probe behind the DirectX version value ---------------------------------------
// The probe answers whether a GL compatibility context with framebuffer objects, texture
// combiners and a stencil buffer can be made. Empty: the real probe (run once, then cached).
void SetGraphicsProbe(std::function<bool()> probe);
// The DirectX version the registry reports when the probe succeeds.
extern const char* const kDirectXVersion;

// ---- Single instance -----------------------------------------------------------------------
// Where the lock file may be, in order: $XDG_RUNTIME_DIR/cairnfall.lock; cairnfall.lock in a
// folder cairnfall-<uid> of the temp folder that only this user can write (made when missing);
// the same in a folder cairnfall of the user's cache folder. A place that is not usable is left
// out. InstanceLockPath is the first (empty when there is none).
std::vector<std::string> InstanceLockCandidates();
std::string InstanceLockPath();
// True when another running instance holds the lock. The first call that finds it free takes it
// and keeps it until the process ends (or ReleaseInstanceLock). A place whose lock file cannot be
// opened or belongs to another user is passed over for the next one.
bool AnotherInstanceRunning();
bool AnotherInstanceRunning(const std::string& lockPath);
void ReleaseInstanceLock();

// ---- Standard controls ---------------------------------------------------------------------
// Layout of the controls the layer draws: list items are kListItemHeight pixels apart from the
// top of the list inside a 2-pixel frame (a drop-down list's items likewise below its field); a
// list box is made only as tall as its whole rows need (unless LBS_NOINTEGRALHEIGHT); a list
// with more items than it shows has a scroll bar kScrollBarWidth wide at its right.
constexpr int kListItemHeight = 12;
constexpr int kComboFieldHeight = 21;
constexpr int kScrollBarWidth = 16;
// The last picture the layer drew of a window that has controls (0xAARRGGBB, rows from the top,
// client size), also for off-screen windows; empty for any other window.
std::vector<std::uint32_t> WindowPixels(HWND window);

// ---- Window picture ------------------------------------------------------------------------
// The program's icon: 32 x 32 RGBA, row by row from the top.
std::vector<std::uint8_t> IconPixels();
constexpr int kIconSize = 32;

// Opens the connection to the display (once); false when there is none. The graphics layer's
// Direct3D object reads the desktop through it, so call this before Direct3DCreate8.
bool StartDisplay();

// Forgets every window, class, timer, queued message and key state (tests).
void ResetForTests();

} // namespace win32
