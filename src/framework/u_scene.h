// The scene: owner of the main window, the Direct3D object and device and the device table; runs
// the message loop, renders a frame whenever the loop is idle, survives device loss and changes
// the display mode. What is drawn is decided by the virtual operations of the derived engine.
#pragma once

#include "u_error.h"
#include "u_resolution.h"

#include "d3d8/d3d8.h"
#include "win32/winuser.h"

#include <string>

class TBasisScene {
public:
    TBasisScene();
    virtual ~TBasisScene();
    TBasisScene(const TBasisScene&) = delete;
    TBasisScene& operator=(const TBasisScene&) = delete;

    DWORD WindowStyle = 0;
    RECT WindowBounds{};
    RECT ClientRect{};
    TGraphicSystem Graphics{};
    bool Windowed = false;
    bool Active = false;
    bool Ready = false;
    bool AppActive = false;
    TProtokoll Log;
    D3DPRESENT_PARAMETERS PresentParams{};
    HWND Window = nullptr;
    IDirect3D8* D3D = nullptr;
    IDirect3DDevice8* Device = nullptr;
    D3DCAPS8 DeviceCaps{};
    D3DSURFACE_DESC BackBufferDesc{};
    DWORD CreateFlags = 0;
    bool TableFog = false;
    bool VertexFog = false;
    bool ZFog = false;
    bool WFog = false;
    bool BumpEnvMap = false;
    bool DotProduct3 = false;
    std::string Caption = "Quendel Framework";
    bool ShowCursor = true;
    DWORD MinDepthBits = 16;
    DWORD MinStencilBits = 0;
    DWORD Width = 640;
    DWORD Height = 480;
    // Signed: a window larger than the desktop is centred to a negative position, which is
    // placed at 0.
    LONG WindowX = 100;
    LONG WindowY = 100;
    DWORD BitDepth = 16;
    bool Fullscreen = false;
    bool PreserveFPU = false;
    bool ShowDialog = false;
    bool QuitRequested = false;

    // Set when the run loop gave up on the device: every frame failed for kGiveUpMs, or a failed
    // display-mode change could not restore the previous mode. Run then ends after cleaning up,
    // and the program entry takes its normal way out.
    bool DeviceGaveUp = false;
    static constexpr DWORD kGiveUpMs = 5000;

    // The operations the derived engine overrides; the base versions do nothing and return 0.
    virtual HRESULT SetupApp();
    virtual HRESULT CreateDeviceObjects();
    virtual HRESULT PrepareDeviceObjects();
    virtual HRESULT UpdateFrame();
    virtual HRESULT DrawFrame();
    virtual HRESULT ReleaseVolatileObjects();
    virtual HRESULT DestroyDeviceObjects();
    virtual HRESULT ShutdownApp();
    // Last in the window procedure for every message; non-zero lets the default procedure run.
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The message loop; returns the quit message's code.
    virtual int Run();

    bool CheckDisplaySupport();
    HRESULT CreateEnvironment(HINSTANCE instance);
    HRESULT InitDevice();
    HRESULT ResetDevice();
    HRESULT PresentFrame();
    // Safe to call more than once: the second call finds nothing left to release.
    void CleanupEnvironment();
    HRESULT ApplyWindowStyle();
    HRESULT ChangeDisplayMode(DWORD width, DWORD height, DWORD bitDepth, bool fullscreen);
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The chosen adapter and device of Graphics; nullptr while the table has none, or when the
    // chosen entry (or, for the device, its chosen mode) lies outside the table.
    TD3DAdapterInfo* CurrentAdapterInfo();
    TD3DDeviceInfo* CurrentDeviceInfo();

private:
    bool ChooseDevice();
    void ReadBackBufferDesc();
    void PlaceWindow();
    void ReleaseD3D();

    bool CleanedUp = false;
    bool Failing = false;
    DWORD FailingSince = 0;
    // A close request came: frames go on even while the window is inactive, since the program
    // decides inside a frame how it ends.
    bool ClosePending = false;
};

// The scene the window procedure forwards to: the last one constructed.
extern TBasisScene* ActiveScene;

LRESULT SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
