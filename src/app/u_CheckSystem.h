// The checks that decide whether the program can start (single instance, graphics runtime,
// sound device, screen modes, the file list) and the probes that adapt it to the device
// (multisample types, the reflection render target, the camera's aspect).
#pragma once

#include "d3d8/d3d8.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Message box styles of the checks.
enum TMessageStyle : unsigned { msPlain, msWarning, msError };

// What the registry says about a value: whether its key could be opened, and the value's text
// ("" when the value is missing).
struct TRegistryAnswer {
    bool KeyOpened = false;
    std::string Value;
};

// One display mode of the first device as the graphics layer enumerates it (16 depth bits, no
// stencil); Format is the Direct3D format number.
struct TModeEntry {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Format = 0;
};

struct TModeSource {
    bool HasDirect3D = false;           // a Direct3D object could be made
    std::vector<TModeEntry> Modes;      // adapter 0, device 0, in table order
};

// How the checks reach the system. Every entry does nothing or answers "nothing there" (a
// message goes to standard error, a desktop counts as 32 bits) until the program's wiring binds
// it to the window, registry, audio and graphics layers; tests bind fakes the same way. Message
// texts are Windows-1252, lines joined with CR LF.
struct TSystemServices {
    std::function<void(const std::string& text, TMessageStyle style)> ShowMessage =
        [](const std::string& text, TMessageStyle) { std::fprintf(stderr, "%s\n", text.c_str()); };
    std::function<void()> Beep = [] {};
    std::function<void()> PostQuit = [] {};  // ask the application to end
    std::function<bool()> AnotherInstanceRuns = [] { return false; };
    std::function<TRegistryAnswer(const std::string& key, const std::string& value)> ReadRegistry =
        [](const std::string&, const std::string&) { return TRegistryAnswer{}; };
    std::function<int()> WaveOutDeviceCount = [] { return 0; };
    std::function<int()> DesktopBitsPerPixel = [] { return 32; };
    std::function<TModeSource()> EnumerateModes = [] { return TModeSource{}; };
    // Why no display can be used (starting it if need be); empty when one can.
    std::function<std::string()> DisplayProblem = [] { return std::string(); };
};
extern TSystemServices SystemServices;

// Shows a message through SystemServices.
void ShowSystemMessage(const std::string& text, TMessageStyle style);

// The ten-character code of a display mode: depth "16"/"32" (fullscreen) or "99" (window), then
// width and height with four digits each, zero-padded; longer numbers keep their last digits.
std::string ScreenCode(std::uint32_t depth, std::uint32_t width, std::uint32_t height);

// A screen code split into its parts; false when the text is not ten digits.
struct TScreenCodeParts {
    std::uint32_t Depth = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool Window() const { return Depth == 99; }
};
bool ParseScreenCode(const std::string& code, TScreenCodeParts& parts);

// The camera aspect for the engine's mode; wide is set when the engine runs fullscreen on a
// desktop that is not 4:3 (the camera then takes the desktop's shape).
float AspectFor(bool fullscreen, std::uint32_t desktopWidth, std::uint32_t desktopHeight,
                std::uint32_t engineWidth, std::uint32_t engineHeight, bool& wide);

class TCheckSystem {
public:
    // True when another instance of the program is running.
    bool IsAlreadyRunning();

    // Refuses a graphics runtime older than the one required: shows its message and asks the
    // application to end; start-up goes on and the run loop ends before the first frame.
    void CheckDirectXVersion();

    // True when the system reports at least one sound output device.
    bool HasSoundDevice();

    // Fills DisplayModes (window entries first, then fullscreen entries with their mode index)
    // and DesktopDepth. A failure shows its message and ends the process.
    void BuildDisplayModeList(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                              std::int32_t maxHeight, std::int32_t minDepth, std::int32_t maxDepth,
                              bool only43);

    // True when the enciphered list exists, its first line says how many names follow, exactly
    // that many follow and each names an existing file. When it fails and `problem` is given, it
    // says why, naming the first missing file.
    bool CheckFileList(const std::string& fileName, std::string* problem = nullptr);

    // Fills both tables of MultiSampleCaps: type n (2..16) where the device takes it both for
    // the back buffer's format and for the depth/stencil format; entry 1 when any type works.
    void CheckMultiSampleTypes(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, D3DFORMAT backBufferFormat,
                               D3DFORMAT depthStencilFormat);

    // Makes the reflection render target (a size x size texture of the render target's format
    // and its own depth/stencil surface) on devices with bump-environment mapping.
    // ReflectionTargetReady tells whether every part was made.
    void CreateReflectionTarget(IDirect3DDevice8* device, bool bumpEnvMap, std::uint16_t size);

    // The same three for the engine's own device.
    void CheckMultiSampleTypes();
    void CreateReflectionTarget(std::uint16_t size);
    // Gives the camera the aspect of the engine's mode (the desktop's in wide fullscreen) with
    // its field of view and the planes 5 and 400; returns whether the desktop is wide.
    bool UpdateAspectRatio();
};

// Gives the camera the aspect with its own field of view and the planes 5 and 400 (nothing while
// there is no camera).
void SetCameraAspect(float aspect);

// Releases the reflection render target and the surfaces saved during the reflection pass.
void ReleaseReflectionTarget();

// The display modes of the first adapter, and the bits per pixel of its desktop, through a
// Direct3D object of their own.
TModeSource ModesOfFirstAdapter();
int DesktopBitsOfFirstAdapter();

extern TCheckSystem* CheckSystem;
extern bool SoundDevicePresent;
