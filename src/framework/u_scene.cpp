/*
 * Runs a Direct3D 8 scene from choosing a device and making the window, through the message and
 * frame loop, to the teardown. CreateEnvironment has to succeed before Run can draw anything; it
 * fills Graphics, makes the window and calls SetupApp and InitDevice. Objects that do not survive
 * a device reset belong in PrepareDeviceObjects and ReleaseVolatileObjects, which are called
 * around each reset, while CreateDeviceObjects and DestroyDeviceObjects go with the life of the
 * device. Window messages reach the scene through the global ActiveScene. The flags Active, Ready,
 * ClosePending and QuitRequested pass the state between the message handler, mode changes and Run.
 */
#include "u_scene.h"

#include "u_resdialog.h"

#include "win32/win32.h"

#include <algorithm>

// Set by the constructor, so the scene constructed last receives the window messages. The
// destructor clears it only if it still points to that same scene.
TBasisScene* ActiveScene = nullptr;

namespace {

constexpr const char* kWindowClass = "Quendel Window";

bool IsNullReferenceDevice(const TD3DDeviceInfo& device) {
    // A reference device without any rasterising capability renders nothing.
    return device.DeviceType == D3DDEVTYPE_REF && device.Caps.RasterCaps == 0 && device.Caps.TextureOpCaps == 0;
}

bool SystemCommandIgnoredInFullscreen(WPARAM command) {
    // Windows uses the low four bits of the command for itself, so they are masked off: 0xF012,
    // sent when the caption is dragged, becomes 0xF010, which is SC_MOVE.
    switch (command & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
    case SC_MAXIMIZE:
    case SC_KEYMENU:
    case SC_MONITORPOWER:
        return true;
    default:
        return false;
    }
}

// The presentation parameters of the device in its chosen mode, for both the device's creation
// and every display-mode change. A window presents at the default interval, the only one
// Direct3D takes in a window; the full screen presents at once.
D3DPRESENT_PARAMETERS PresentParamsFor(const TD3DAdapterInfo& adapter, const TD3DDeviceInfo& device,
                                       const RECT& client, HWND window) {
    // CurrentMode must be in range. Both callers take the device from CurrentDeviceInfo, which
    // makes sure of that.
    const TD3DModeEntry& mode = device.Modes[device.CurrentMode];
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = device.Windowed ? TRUE : FALSE;
    p.BackBufferCount = 1;
    p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(device.MultiSampleType);
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = mode.DepthStencilFormat;
    p.hDeviceWindow = window;
    if (device.Windowed) {
        // In a window the back buffer follows the client area and the desktop format; the size and
        // format of the chosen mode play no part.
        p.BackBufferWidth = static_cast<UINT>(client.right - client.left);
        p.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
        p.BackBufferFormat = adapter.DesktopMode.Format;
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    } else {
        p.BackBufferWidth = mode.Width;
        p.BackBufferHeight = mode.Height;
        p.BackBufferFormat = mode.Format;
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    return p;
}

} // namespace

// Messages that arrive while no scene exists get the default treatment.
LRESULT SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (ActiveScene)
        return ActiveScene->HandleWindowMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

TBasisScene::TBasisScene() { ActiveScene = this; }

TBasisScene::~TBasisScene() {
    // The derived parts are gone already: only the handles are let go here.
    if (ActiveScene == this)
        ActiveScene = nullptr;
    if (IsWindow(Window))
        DestroyWindow(Window);
    if (Device)
        Device->Release();
    Device = nullptr;
    ReleaseD3D();
}

// The defaults of the scene's hooks succeed without doing anything, so a scene needs to supply
// just the steps it uses.
HRESULT TBasisScene::SetupApp() { return S_OK; }
HRESULT TBasisScene::CreateDeviceObjects() { return S_OK; }
HRESULT TBasisScene::PrepareDeviceObjects() { return S_OK; }
HRESULT TBasisScene::UpdateFrame() { return S_OK; }
HRESULT TBasisScene::DrawFrame() { return S_OK; }
HRESULT TBasisScene::ReleaseVolatileObjects() { return S_OK; }
HRESULT TBasisScene::DestroyDeviceObjects() { return S_OK; }
HRESULT TBasisScene::ShutdownApp() { return S_OK; }
// Nonzero means not handled: HandleWindowMessage then passes the message on to DefWindowProcA. A
// hook that has dealt with a message returns 0.
LRESULT TBasisScene::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }

void TBasisScene::ReleaseD3D() {
    if (D3D)
        D3D->Release();
    D3D = nullptr;
}

TD3DAdapterInfo* TBasisScene::CurrentAdapterInfo() {
    if (Graphics.NumAdapters == 0 || Graphics.CurrentAdapter >= Graphics.NumAdapters)
        return nullptr;
    return &Graphics.Adapters[Graphics.CurrentAdapter];
}

// Returns null unless adapter, device and mode index are all in range, so callers may use
// Modes[CurrentMode] without a further check.
TD3DDeviceInfo* TBasisScene::CurrentDeviceInfo() {
    TD3DAdapterInfo* adapter = CurrentAdapterInfo();
    if (!adapter || adapter->NumDevices == 0 || adapter->CurrentDevice >= adapter->NumDevices)
        return nullptr;
    TD3DDeviceInfo* device = &adapter->Devices[adapter->CurrentDevice];
    if (device->NumModes == 0 || device->CurrentMode >= device->NumModes)
        return nullptr;
    return device;
}

// Works with a Direct3D object of its own and leaves the member D3D alone. Graphics is filled
// anew, though, so a choice made in it before is lost.
bool TBasisScene::CheckDisplaySupport() {
    win32::StartDisplay();
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return false;
    if (FAILED(EnumerateDevices(d3d, MinDepthBits, MinStencilBits, Graphics))) {
        d3d->Release();
        return false;
    }
    bool found = false;
    for (UINT a = 0; a < Graphics.NumAdapters && !found; ++a) {
        TD3DAdapterInfo& adapter = Graphics.Adapters[a];
        for (UINT d = 0; d < adapter.NumDevices && !found; ++d) {
            const TD3DDeviceInfo& device = adapter.Devices[d];
            // Full screen needs a mode of exactly the requested size and depth. For a window it is
            // enough that the device can render in one.
            found = Fullscreen ? FindMode(device, Width, Height, BitDepth) >= 0 : device.CanDoWindowed;
        }
    }
    d3d->Release();
    return found;
}

// Writes the choice into Graphics and sets Windowed to match; when nothing fits, both keep their
// values and the result is false. If adapters 0 and 1 both fit, CurrentAdapter ends as 1.
bool TBasisScene::ChooseDevice() {
    bool chosen = false;
    // On each adapter the first device that can show the request; a later adapter that can show
    // it replaces an earlier one.
    for (UINT a = 0; a < Graphics.NumAdapters; ++a) {
        TD3DAdapterInfo& adapter = Graphics.Adapters[a];
        for (UINT d = 0; d < adapter.NumDevices; ++d) {
            TD3DDeviceInfo& device = adapter.Devices[d];
            const int mode = FindMode(device, Width, Height, BitDepth);
            if (Fullscreen) {
                if (mode < 0)
                    continue;
                Graphics.CurrentAdapter = a;
                adapter.CurrentDevice = d;
                device.CurrentMode = static_cast<UINT>(mode);
                device.Windowed = false;
                Windowed = false;
            } else {
                if (!device.CanDoWindowed)
                    continue;
                Graphics.CurrentAdapter = a;
                adapter.CurrentDevice = d;
                // A window does not need a matching mode. If there is one, its behavior flags and
                // depth format are used; otherwise the default mode picked by EnumerateDevices
                // stays.
                if (mode >= 0)
                    device.CurrentMode = static_cast<UINT>(mode);
                device.Windowed = true;
                Windowed = true;
            }
            chosen = true;
            // Leaves only the loop over devices; the search goes on with the next adapter.
            break;
        }
    }
    return chosen;
}

// Each failure gives D3D back before returning. A window that was already made is kept, and the
// next call uses it again.
HRESULT TBasisScene::CreateEnvironment(HINSTANCE instance) {
    // Lets CleanupEnvironment do its work again for the environment made now.
    CleanedUp = false;
    DeviceGaveUp = false;
    win32::StartDisplay();
    D3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!D3D)
        return E_FAIL;
    const HRESULT hr = EnumerateDevices(D3D, MinDepthBits, MinStencilBits, Graphics);
    if (FAILED(hr)) {
        ReleaseD3D();
        return hr;
    }
    if (ShowDialog) {
        // The second test is needed because the dialog can be confirmed while an adapter, device
        // or mode index is out of range.
        if (!ShowResolutionDialog(Graphics) || !CurrentDeviceInfo()) {
            ReleaseD3D();
            return E_FAIL;
        }
        TD3DDeviceInfo& chosen = *CurrentDeviceInfo();
        Windowed = chosen.Windowed;
        // The scene's own mode fields say what runs: the chosen mode in full screen; a window
        // keeps its size.
        Fullscreen = !Windowed;
        if (Fullscreen && chosen.CurrentMode < chosen.NumModes) {
            const TD3DModeEntry& m = chosen.Modes[chosen.CurrentMode];
            Width = m.Width;
            Height = m.Height;
            BitDepth = FormatHasBits(m.Format, 16) ? 16 : 32;
        }
    } else if (!ChooseDevice()) {
        ReleaseD3D();
        return E_FAIL;
    }
    if (!CurrentDeviceInfo()) {
        ReleaseD3D();
        return E_FAIL;
    }

    if (!Window) {
        WNDCLASSA wc;
        wc.lpfnWndProc = SceneWindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, "QD_ICON");
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = 1;
        wc.lpszMenuName = "";
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);
        WindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
        // Width and Height are meant for the client area. AdjustWindowRect widens the rectangle by
        // frame and caption, which makes left and top negative, so the outer size is right minus
        // left and bottom minus top.
        RECT outer{0, 0, static_cast<LONG>(Width), static_cast<LONG>(Height)};
        AdjustWindowRect(&outer, WindowStyle, FALSE);
        // A negative position is raised to 0, so that the window does not start beyond the left or
        // top edge.
        Window = CreateWindowA(kWindowClass, Caption.c_str(), WindowStyle, std::max<LONG>(WindowX, 0),
                               std::max<LONG>(WindowY, 0), outer.right - outer.left, outer.bottom - outer.top,
                               nullptr, 0, instance, nullptr);
        if (!Window) {
            ReleaseD3D();
            return E_FAIL;
        }
    }
    // The member ShowCursor hides the Windows function of the same name, hence the leading colons.
    // The function lowers a display counter, and the cursor is hidden while that counter is below
    // zero.
    if (!ShowCursor)
        ::ShowCursor(FALSE);
    Log.SetWindow(Window);
    // Style and rectangles have to be read before InitDevice, because ApplyWindowStyle may turn
    // the window into a bare full-screen popup. They are what the window is later given back from.
    WindowStyle = static_cast<DWORD>(GetWindowLongA(Window, GWL_STYLE));
    GetWindowRect(Window, &WindowBounds);
    GetClientRect(Window, &ClientRect);

    // Runs with the window in place but before the device is created, so SetupApp cannot use
    // Device yet.
    HRESULT r = SetupApp();
    if (FAILED(r)) {
        ReleaseD3D();
        return r;
    }
    r = InitDevice();
    if (FAILED(r)) {
        ReleaseD3D();
        return r;
    }
    // Set last, so that Run draws no frame before the device and its objects are complete.
    Ready = true;
    return S_OK;
}

// In a window just the style is restored; position and size are left to PlaceWindow, which callers
// run afterwards. In full screen both are set here.
HRESULT TBasisScene::ApplyWindowStyle() {
    if (!Window)
        return S_OK;
    if (Windowed) {
        SetWindowLongA(Window, GWL_STYLE, static_cast<LONG>(WindowStyle));
    } else {
        SetWindowLongA(Window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
        // A full-screen device makes the screen the mode's size: the window covers it.
        SetWindowPos(Window, HWND_NOTOPMOST, 0, 0, static_cast<int>(Width), static_cast<int>(Height),
                     SWP_SHOWWINDOW);
    }
    return S_OK;
}

// WindowBounds is the outer rectangle, frame included, as SetWindowPos expects. HWND_NOTOPMOST
// takes the window out of the topmost group.
void TBasisScene::PlaceWindow() {
    SetWindowPos(Window, HWND_NOTOPMOST, WindowBounds.left, WindowBounds.top, WindowBounds.right - WindowBounds.left,
                 WindowBounds.bottom - WindowBounds.top, SWP_SHOWWINDOW);
}

void TBasisScene::ReadBackBufferDesc() {
    IDirect3DSurface8* back = nullptr;
    // GetBackBuffer adds a reference to the surface. It must be released, as a back buffer still
    // referenced makes a later Reset fail. If the call fails, BackBufferDesc keeps its old
    // contents.
    if (Device && SUCCEEDED(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        back->GetDesc(&BackBufferDesc);
        back->Release();
    }
}

// Creates the device for the current choice in Graphics, reads its capabilities and has the scene
// build its objects. Active becomes true only when all of it has worked.
HRESULT TBasisScene::InitDevice() {
    TD3DAdapterInfo* adapter = CurrentAdapterInfo();
    TD3DDeviceInfo* device = CurrentDeviceInfo();
    if (!adapter || !device || !D3D)
        return E_FAIL;
    const TD3DModeEntry& mode = device->Modes[device->CurrentMode];

    ApplyWindowStyle();

    // Kept in a member because each later reset uses these values again, with changes to single
    // fields.
    PresentParams = PresentParamsFor(*adapter, *device, ClientRect, Window);

    if (IsNullReferenceDevice(*device))
        return E_FAIL;

    // Without this flag Direct3D switches the floating-point unit to single precision, which makes
    // double calculations on this thread less exact.
    DWORD behavior = mode.Behavior;
    if (PreserveFPU)
        behavior |= D3DCREATE_FPU_PRESERVE;
    HRESULT hr = D3D->CreateDevice(Graphics.CurrentAdapter, device->DeviceType, Window, behavior, &PresentParams,
                                   &Device);
    if (FAILED(hr) || !Device) {
        Device = nullptr;
        return FAILED(hr) ? hr : E_FAIL;
    }
    // Done after the device has been created, so that the window ends up at the recorded bounds.
    if (device->Windowed)
        PlaceWindow();
    Device->GetDeviceCaps(&DeviceCaps);
    CreateFlags = mode.Behavior;
    ZFog = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_ZFOG) != 0;
    WFog = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_WFOG) != 0;
    VertexFog = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
    // Table fog counts as available only together with z-based or w-based fog: a device that
    // reports FOGTABLE alone gives false.
    TableFog = (DeviceCaps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0 && (ZFog || WFog);
    BumpEnvMap = (DeviceCaps.TextureOpCaps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE)) != 0;
    DotProduct3 = (DeviceCaps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
    ReadBackBufferDesc();

    hr = CreateDeviceObjects();
    if (SUCCEEDED(hr))
        hr = PrepareDeviceObjects();
    if (SUCCEEDED(hr)) {
        Active = true;
        return S_OK;
    }
    // Both hooks run even when CreateDeviceObjects failed and PrepareDeviceObjects was never
    // called, so they have to cope with objects that are missing or half made.
    ReleaseVolatileObjects();
    DestroyDeviceObjects();
    Device->Release();
    Device = nullptr;
    return hr;
}

// Resets the device to whatever PresentParams holds, so callers set that first. Direct3D refuses a
// reset while resources in the default pool exist, hence the release beforehand. After a failed
// reset the volatile objects stay released until a later call succeeds.
HRESULT TBasisScene::ResetDevice() {
    if (!Device)
        return E_FAIL;
    HRESULT hr = ReleaseVolatileObjects();
    if (FAILED(hr))
        return hr;
    hr = Device->Reset(&PresentParams);
    if (FAILED(hr))
        return hr;
    ReadBackBufferDesc();
    return PrepareDeviceObjects();
}

// Draws one frame, or brings the device back when it can be reset. A round that resets the device
// draws nothing; drawing resumes with the next call.
HRESULT TBasisScene::PresentFrame() {
    if (!Device)
        return E_FAIL;
    HRESULT hr = Device->TestCooperativeLevel();
    // Success is returned so that Run does not count the wait as a failure and start closing the
    // program.
    if (hr == D3DERR_DEVICELOST)
        return S_OK;  // skipped until the device may be reset
    if (hr == D3DERR_DEVICENOTRESET) {
        // The desktop format may have changed while the device was lost, for example from X8R8G8B8
        // to R5G6B5. A windowed back buffer has to follow it, so the format is read again before
        // the reset.
        if (Windowed) {
            if (TD3DAdapterInfo* adapter = CurrentAdapterInfo()) {
                if (D3D)
                    D3D->GetAdapterDisplayMode(Graphics.CurrentAdapter, &adapter->DesktopMode);
                PresentParams.BackBufferFormat = adapter->DesktopMode.Format;
            }
        }
        return ResetDevice();
    }
    if (FAILED(hr))
        return hr;
    hr = UpdateFrame();
    if (FAILED(hr))
        return hr;
    hr = DrawFrame();
    if (FAILED(hr))
        return hr;
    // The result is not looked at: a device lost here is noticed by TestCooperativeLevel at the
    // start of the next frame.
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
}

// Handles waiting messages first and draws a frame when the queue is empty. Ends on WM_QUIT or
// once QuitRequested is set.
int TBasisScene::Run() {
    MSG msg;
    // The loop condition reads msg before any message has been fetched, so the field needs a value
    // other than WM_QUIT.
    msg.message = WM_NULL;
    while (msg.message != WM_QUIT) {
        // A close request that arrives while the window has no focus ends the program as it does
        // with focus: the application acts on it inside a frame, so frames cannot wait for the
        // focus to come back (that may never happen).
        const bool drawing = Active || ClosePending;
        bool got;
        // While drawing, the queue is only looked at and the loop goes on at once. Otherwise
        // GetMessageA sleeps until something arrives, so an inactive program uses no processor
        // time. It returns 0 for WM_QUIT, which differs from -1 and so still counts as a message.
        if (drawing)
            got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
        else
            got = GetMessageA(&msg, nullptr, 0, 0) != -1;
        if (got) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (drawing && Ready) {
            if (FAILED(PresentFrame())) {
                const DWORD now = GetTickCount();
                // FailingSince keeps the time of the first failure in an unbroken run. On that
                // first failure the elapsed time is 0; one good frame clears Failing and the count
                // starts afresh.
                if (!Failing) {
                    Failing = true;
                    FailingSince = now;
                }
                // SendMessageA calls the window procedure directly, so ClosePending is already set
                // when it returns and the scene can act on it in a later frame.
                SendMessageA(Window, WM_CLOSE, 0, 0);
                // A device that stays unusable ends the program instead of spinning for ever.
                if (now - FailingSince >= kGiveUpMs) {
                    DeviceGaveUp = true;
                    QuitRequested = true;
                }
            } else {
                Failing = false;
            }
        }
        // Looked at after each message or frame, so the cleanup runs here and not from inside a
        // hook that is still using the device.
        if (QuitRequested) {
            CleanupEnvironment();
            break;
        }
    }
    // Leaving through QuitRequested gives 0, unless the last message fetched was WM_QUIT.
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

// Switches size, depth or window mode on the existing device. The request is checked before any
// state changes; after that a failed reset restores the old state and resets once more. The first
// error is returned even when going back has worked, so failure can mean that the old mode is
// running again.
HRESULT TBasisScene::ChangeDisplayMode(DWORD width, DWORD height, DWORD bitDepth, bool fullscreen) {
    TD3DAdapterInfo* adapter = CurrentAdapterInfo();
    TD3DDeviceInfo* device = CurrentDeviceInfo();
    // Once given up, the program is on its way out and the player has been told: no further
    // resets, and no second message.
    if (!adapter || !device || !Device || DeviceGaveUp)
        return E_FAIL;
    int mode = -1;
    if (fullscreen) {
        mode = FindMode(*device, width, height, bitDepth);
        if (mode < 0)
            return E_FAIL;
    } else if (!device->CanDoWindowed) {
        return E_FAIL;
    }

    // What a failed change goes back to.
    const DWORD oldWidth = Width, oldHeight = Height, oldDepth = BitDepth;
    const bool oldFullscreen = Fullscreen, oldWindowed = Windowed, oldDeviceWindowed = device->Windowed;
    const UINT oldMode = device->CurrentMode;
    const D3DPRESENT_PARAMETERS oldParams = PresentParams;
    const RECT oldBounds = WindowBounds, oldClient = ClientRect;

    // A change to a window keeps CurrentMode, as no listed mode has to match the window's size.
    if (fullscreen)
        device->CurrentMode = static_cast<UINT>(mode);
    // Stays false until a reset has succeeded, which keeps Run from drawing with a device in
    // transition.
    Ready = false;
    Windowed = !fullscreen;
    device->Windowed = Windowed;
    Width = width;
    Height = height;
    BitDepth = bitDepth;
    Fullscreen = fullscreen;

    if (Windowed) {
        const LONG x = std::max<LONG>(WindowX, 0), y = std::max<LONG>(WindowY, 0);
        // Starts as the client area and is then widened by AdjustWindowRect. With WindowX 100,
        // WindowY 50 and a size of 800 x 600 it is {100, 50, 900, 650} before the frame is added.
        WindowBounds = RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
        ClientRect = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        AdjustWindowRect(&WindowBounds, WindowStyle, FALSE);
    }
    // Reads device->Windowed, CurrentMode and ClientRect, so all of them must have their new
    // values by now.
    PresentParams = PresentParamsFor(*adapter, *device, ClientRect, Window);

    const HRESULT hr = ResetDevice();
    if (FAILED(hr)) {
        // Back to the mode that worked, so that neither the screen nor the saved settings keep
        // a mode the device cannot show.
        Width = oldWidth;
        Height = oldHeight;
        BitDepth = oldDepth;
        Fullscreen = oldFullscreen;
        Windowed = oldWindowed;
        device->Windowed = oldDeviceWindowed;
        device->CurrentMode = oldMode;
        PresentParams = oldParams;
        WindowBounds = oldBounds;
        ClientRect = oldClient;
        // The failed attempt may already have released the volatile objects. This reset also
        // rebuilds them, through PrepareDeviceObjects.
        if (SUCCEEDED(ResetDevice())) {
            ApplyWindowStyle();
            if (Windowed)
                PlaceWindow();
            Ready = true;
        } else {
            MessageBoxA(nullptr,
                        "No valid screen-resolution     \r\nwas found. Are you sure\r\nthat you have a graphic-\r\n"
                        "card installed ?????\r\n\r\nProgram terminates...",
                        "", MB_OK | MB_ICONERROR);
            // DeviceGaveUp turns away later mode changes at the top of this function, and
            // QuitRequested makes Run clean up and leave.
            DeviceGaveUp = true;
            QuitRequested = true;
        }
        return hr;
    }
    // The style changes only after the reset has succeeded, so a failed change has no window style
    // to undo.
    ApplyWindowStyle();
    if (Windowed)
        PlaceWindow();
    Ready = true;
    return S_OK;
}

// Updates the scene's own state first, then offers the message to HandleMessage, and calls
// DefWindowProcA if that returns nonzero. Cases that return early skip both, so the scene's hook
// does not see those messages.
LRESULT TBasisScene::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // With Active false, Run waits for messages instead of drawing, unless a close request is
        // pending.
        Active = !(wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE);
        break;
    case WM_PAINT:
        // Run draws the frames while Ready is set, so a paint request needs an answer here only
        // when it is not, and only in a window.
        if (Device && !Ready && Windowed) {
            DrawFrame();
            Device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        break;
    case WM_ACTIVATEAPP:
        AppActive = wParam != 0;
        Active = AppActive;
        break;
    case WM_CLOSE:
        // Just notes the request. DefWindowProcA destroys the window on WM_CLOSE, so a scene that
        // wants to end in its own order has to return 0 from HandleMessage.
        ClosePending = true;
        break;
    case WM_SETCURSOR:
        if (Active && Ready && !Windowed) {
            SetCursor(nullptr);
            // TRUE ends the handling of the message; otherwise DefWindowProcA could set the cursor
            // of the window class again.
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO:
        if (lParam)
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{100, 100};
        break;
    case WM_SYSCOMMAND:
        // Returning here keeps the command from DefWindowProcA, which would otherwise carry it
        // out, for example by moving the window or turning the monitor off.
        if (!Windowed && SystemCommandIgnoredInFullscreen(wParam))
            return 1;
        break;
    case WM_EXITSIZEMOVE:
        // Waits for the end of the dragging, so the device is reset once and not for each step. A
        // window that was only moved gets its new bounds recorded without a reset; one dragged
        // from 800 x 600 to 1000 x 700 gets a back buffer of the new size.
        if (Active && Windowed && Device) {
            const RECT old = ClientRect;
            GetWindowRect(Window, &WindowBounds);
            GetClientRect(Window, &ClientRect);
            if (ClientRect.right - ClientRect.left != old.right - old.left ||
                ClientRect.bottom - ClientRect.top != old.bottom - old.top) {
                Ready = false;
                PresentParams.BackBufferWidth = static_cast<UINT>(ClientRect.right - ClientRect.left);
                PresentParams.BackBufferHeight = static_cast<UINT>(ClientRect.bottom - ClientRect.top);
                if (FAILED(ResetDevice())) {
                    Log.LogError(QDERR_RESIZEFAILED, 0);
                    return 0;
                }
                Ready = true;
            }
        }
        break;
    default:
        break;
    }
    if (HandleMessage(window, message, wParam, lParam) != 0)
        return DefWindowProcA(window, message, wParam, lParam);
    return 0;
}

// Takes the device down in the reverse order of InitDevice. A second call clears the two flags and
// returns, so the hooks run once per environment.
void TBasisScene::CleanupEnvironment() {
    Active = false;
    Ready = false;
    if (CleanedUp)
        return;
    CleanedUp = true;
    if (Device) {
        ReleaseVolatileObjects();
        DestroyDeviceObjects();
        Device->Release();
        Device = nullptr;
    }
    ReleaseD3D();
    // Comes last, when Device and D3D are already null, so ShutdownApp must not use the device.
    // The window still belongs to the scene here; the destructor destroys it if it exists.
    ShutdownApp();
}
