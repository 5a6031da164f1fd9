/*
 * Ties the window, the frame clock and the Direct3D device together and passes their events to the
 * application through callbacks. What CreateDeviceObjects makes gets its device state in
 * PrepareDeviceObjects, gives it up in ReleaseVolatileObjects and is freed in
 * DestroyDeviceObjects. The brightness overlay follows that cycle: BuildOverlay refills its vertex
 * buffer from the stored Brightness, and OverlayReady tells SetBrightness and DrawBrightness
 * whether the buffer can be used. GetElapsed and HandleMessage share LastCount, the point from
 * which the next frame time is measured, while WaitFrame keeps its own mark.
 */
#include "qd_engine.h"

#include <cmath>
#include <cstring>

TQDEngine* Engine = nullptr;

namespace {

TShiftSet KeyShift(LPARAM lParam) {
    TShiftSet s = 0;
    // GetKeyState sets the high bit while the key is down, so a negative result means held.
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (static_cast<std::uint32_t>(lParam) & (1u << 29))
        s |= ssAlt;
    return s;
}

// The button and modifier bits come with the mouse message itself. They carry no Alt flag, so
// ssAlt is never set here.
TShiftSet MouseShift(WPARAM wParam) {
    TShiftSet s = 0;
    if (wParam & MK_CONTROL)
        s |= ssCtrl;
    if (wParam & MK_SHIFT)
        s |= ssShift;
    if (wParam & MK_LBUTTON)
        s |= ssLeft;
    if (wParam & MK_MBUTTON)
        s |= ssMiddle;
    if (wParam & MK_RBUTTON)
        s |= ssRight;
    return s;
}

// The cast to a signed 16-bit value matters for points left of or above the client area: a low
// word of 0xFFFF becomes -1, not 65535.
std::int16_t X16(LPARAM lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
std::int16_t Y16(LPARAM lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

} // namespace

TQDEngine::TQDEngine() {
    LONGLONG frequency = 0;
    // This has to come before the first ReadClock, which picks its clock by UseQPC. Ticks and
    // SecondsPerTick must belong to the same clock: a 10 MHz counter gives 1e-7, GetTickCount's
    // milliseconds give 0.001.
    if (QueryPerformanceFrequency(&frequency) && frequency > 0) {
        UseQPC = true;
        SecondsPerTick = 1.0 / static_cast<double>(frequency);
    } else {
        UseQPC = false;
        SecondsPerTick = 0.001;
    }
    LastCount = ReadClock();
    ElapsedTime = GetElapsed();
    WaitMark = LastCount;
    WaitNow = LastCount;
    // The running average starts from zero, so the first frame times read low: steady 20 ms frames
    // give 2 ms, then 3.8 ms, and climb towards 20.
    ElapsedTime = 0.0f;
    D3DXMatrixIdentity(&WorldMatrix);
}

TQDEngine::~TQDEngine() {
    if (OverlayVB)
        OverlayVB->Release();
    OverlayVB = nullptr;
    delete Sprites;
    Sprites = nullptr;
    delete Font;
    Font = nullptr;
    delete Input;
    Input = nullptr;
    // Clears the global only if it still points here, so destroying a second engine does not
    // unhook the current one.
    if (Engine == this)
        Engine = nullptr;
}

std::int64_t TQDEngine::ReadClock() {
    if (UseQPC) {
        LONGLONG c = 0;
        QueryPerformanceCounter(&c);
        return c;
    }
    return static_cast<std::int64_t>(GetTickCount());
}

HRESULT TQDEngine::Start() { return CreateEnvironment(GetModuleHandleA(nullptr)); }

HRESULT TQDEngine::Quit() {
    // Only raises the flag; nothing is closed or freed here.
    QuitRequested = true;
    return S_OK;
}

// Returns nine tenths of the stored frame time plus one tenth of the time since LastCount, which
// evens out single slow frames. It moves LastCount but does not store its result, so an extra call
// within a frame takes that time away from the next UpdateFrame.
float TQDEngine::GetElapsed() {
    const std::int64_t now = ReadClock();
    const double dt = static_cast<double>(now - LastCount) * SecondsPerTick;
    LastCount = now;
    return static_cast<float>(0.9 * ElapsedTime + 0.1 * dt);
}

void TQDEngine::WaitFrame(float seconds) {
    // The wait sleeps while more than its last millisecond is left and only spins through that
    // one, so the frame ends as precisely as a pure spin would without keeping a core busy.
    for (;;) {
        WaitNow = ReadClock();
        // GetTickCount wraps to 0; the absolute difference is then huge and ends the wait, where a
        // negative one would keep it going.
        const double passed = static_cast<double>(std::llabs(WaitNow - WaitMark)) * SecondsPerTick;
        if (passed >= seconds)
            break;
        // With 20 ms asked for and 5 ms passed, 15 ms are left and it sleeps 14. From 2 ms down it
        // spins, so the value cut to whole milliseconds is never a Sleep of 0.
        const double leftMs = (static_cast<double>(seconds) - passed) * 1000.0;
        if (leftMs > 2.0)
            ::Sleep(static_cast<DWORD>(leftMs - 1.0));
    }
    // The next wait counts from here, so the work done between two calls is part of the time
    // waited for. An overrun is not made up later.
    WaitMark = WaitNow;
}

// Counts its own calls, so it has to be called once per drawn frame. The result changes only when
// the summed frame times reach a second, about every 50 calls at 0.02 s each, and is 0 until the
// first second is full.
std::int32_t TQDEngine::GetFPS() {
    ++FrameCount;
    FPSAccum += ElapsedTime;
    if (FPSAccum >= 1.0f) {
        FPS = FrameCount;
        FrameCount = 0;
        FPSAccum = 0.0f;
    }
    return FPS;
}

HRESULT TQDEngine::UpdateFrame() {
    ElapsedTime = GetElapsed();
    AppTime += ElapsedTime;
    return S_OK;
}

HRESULT TQDEngine::DrawFrame() {
    if (!Device)
        return S_OK;
    // Direct3D rejects a Clear that names a depth or stencil buffer the device does not have, so
    // those flags depend on the requested bits.
    DWORD flags = D3DCLEAR_TARGET;
    if (MinDepthBits > 0)
        flags |= D3DCLEAR_ZBUFFER;
    if (MinStencilBits > 0)
        flags |= D3DCLEAR_STENCIL;
    Device->Clear(0, nullptr, flags, ClearColor, 1.0f, 0);
    // Without an open scene neither OnFrame nor EndScene may run. The frame is dropped and still
    // reported as a success.
    if (FAILED(Device->BeginScene()))
        return S_OK;
    if (OnFrame)
        OnFrame();
    Device->EndScene();
    return S_OK;
}

HRESULT TQDEngine::SetupApp() {
    delete Input;
    Input = new TQDInputEngine(Window);
    return S_OK;
}

HRESULT TQDEngine::CreateDeviceObjects() {
    // The one camera lives as long as the program; a camera of an earlier device goes.
    delete Camera;
    Camera = new TCamera(Device);
    delete Font;
    Font = new TSimpleFont;
    Font->Init(Device);
    delete Sprites;
    Sprites = new TQDSpriteEngine;
    Sprites->Init(Device);
    // Runs last so that the callback finds the new camera, font and sprite engine in place.
    if (OnDeviceCreated)
        OnDeviceCreated();
    return S_OK;
}

// Rebuilds the quad after each reset, because the back buffer may have changed size. The caller
// must have checked Device.
void TQDEngine::BuildOverlay() {
    OverlayReady = false;
    const float w = static_cast<float>(PresentParams.BackBufferWidth);
    const float h = static_cast<float>(PresentParams.BackBufferHeight);
    // The corners run bottom left, top left, bottom right, top right: a strip of two triangles
    // whose first is clockwise and so survives the counter-clockwise culling.
    OverlayQuad[0] = MakeScreenVertex(0, h, 0, 0.5f, 0x00FFFFFF, 0, 0);
    OverlayQuad[1] = MakeScreenVertex(0, 0, 0, 0.5f, 0x00FFFFFF, 0, 0);
    OverlayQuad[2] = MakeScreenVertex(w, h, 0, 0.5f, 0x00FFFFFF, 0, 0);
    OverlayQuad[3] = MakeScreenVertex(w, 0, 0, 0.5f, 0x00FFFFFF, 0, 0);
    if (OverlayVB) {
        OverlayVB->Release();
        OverlayVB = nullptr;
    }
    // A discarding lock needs a dynamic buffer. One in the default pool does not survive a device
    // reset, so ReleaseVolatileObjects has to let it go first.
    if (FAILED(Device->CreateVertexBuffer(sizeof OverlayQuad, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                          ScreenVertexFormat, D3DPOOL_DEFAULT, &OverlayVB)) ||
        !OverlayVB) {
        OverlayVB = nullptr;
        return;
    }
    BYTE* p = nullptr;
    if (FAILED(OverlayVB->Lock(0, 0, &p, D3DLOCK_DISCARD)) || !p)
        return;
    std::memcpy(p, OverlayQuad, sizeof OverlayQuad);
    OverlayVB->Unlock();
    // Must be set before the next call, since SetBrightness returns at once while it is false.
    // That call brings the brightness chosen before the reset back into the new quad.
    OverlayReady = true;
    SetBrightness(Brightness);
}

// A reset puts the device's states back to Direct3D's defaults, so everything the drawing code
// counts on is set again here, and OnDeviceReady comes last to build on it.
HRESULT TQDEngine::PrepareDeviceObjects() {
    if (!Device)
        return S_OK;
    if (Camera) {
        Camera->ApplyView();
        Camera->ApplyProjection();
    }
    Device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    Device->SetRenderState(D3DRS_AMBIENT, 0xFF000000);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    for (DWORD stage = 0; stage < 8; ++stage) {
        Device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        Device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        Device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        Device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        Device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        Device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // Only stage 0 is on, multiplying texture by vertex colour; code that wants a further
        // stage has to switch it on itself, as SetEnvironmentMap does.
        const DWORD op = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        Device->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        Device->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
    }
    if (Font)
        Font->OnResetDevice();
    if (Sprites)
        Sprites->OnResetDevice();
    Material = D3DMATERIAL8{};
    Device->SetMaterial(&Material);
    D3DXMatrixIdentity(&WorldMatrix);
    BuildOverlay();
    if (OnDeviceReady)
        OnDeviceReady();
    return S_OK;
}

// Direct3D refuses to reset a device while default-pool resources are still held. Clearing
// OverlayReady also turns the two brightness methods into no-ops until BuildOverlay has run again.
HRESULT TQDEngine::ReleaseVolatileObjects() {
    if (Font)
        Font->OnLostDevice();
    if (Sprites)
        Sprites->OnLostDevice();
    if (OverlayVB)
        OverlayVB->Release();
    OverlayVB = nullptr;
    OverlayReady = false;
    if (OnDeviceLost)
        OnDeviceLost();
    return S_OK;
}

HRESULT TQDEngine::DestroyDeviceObjects() {
    delete Font;
    Font = nullptr;
    delete Sprites;
    Sprites = nullptr;
    return S_OK;
}

HRESULT TQDEngine::ShutdownApp() {
    if (Input) {
        Input->Shutdown();
        delete Input;
        Input = nullptr;
    }
    // Input is already null when this callback runs, so it must not read input.
    if (OnShutdown)
        OnShutdown();
    return S_OK;
}

LRESULT TQDEngine::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A pause is not frame time: the clock starts again when the window becomes active.
    if (Active && !ClockRunning)
        LastCount = ReadClock();
    // Holds Active as it was at the previous message, so only the change from inactive to active
    // restarts the clock. Restarting it at every message would cut real time out of the frames.
    ClockRunning = Active;

    switch (message) {
    case WM_CREATE:
        if (OnCreate)
            OnCreate();
        return -1;
    case WM_CLOSE: {
        // Without a callback the window closes; a callback vetoes by setting the flag to false,
        // and then nothing is torn down.
        bool canClose = true;
        if (OnCloseRequest)
            OnCloseRequest(canClose);
        if (canClose) {
            // The environment goes while its window still exists, and the quit message is posted
            // only after both are gone.
            CleanupEnvironment();
            DestroyWindow(window);
            PostQuitMessage(0);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (OnKeyDown)
            OnKeyDown(static_cast<WORD>(wParam), KeyShift(lParam));
        return -1;
    case WM_KEYUP:
        if (OnKeyUp)
            OnKeyUp(static_cast<WORD>(wParam), KeyShift(lParam));
        return -1;
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(MouseShift(wParam), X16(lParam), Y16(lParam));
        return -1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(message == WM_LBUTTONDOWN ? 0 : message == WM_RBUTTONDOWN ? 1 : 2, MouseShift(wParam),
                        X16(lParam), Y16(lParam));
        return -1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(message == WM_LBUTTONUP ? 0 : message == WM_RBUTTONUP ? 1 : 2, MouseShift(wParam),
                      X16(lParam), Y16(lParam));
        return -1;
    default:
        return -1;
    }
}

void TQDEngine::EnableFog() {
    if (Device)
        Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

void TQDEngine::DisableFog() {
    if (Device)
        Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

// Sets the fog's colour and range but does not switch it on; that is EnableFog's part.
void TQDEngine::SetFog(D3DCOLOR Color, float Start, float End) {
    if (!Device)
        return;
    // Render states are DWORDs, so the floats are passed as their bit patterns; a plain conversion
    // would turn 0.5 into 0.
    Device->SetRenderState(D3DRS_FOGSTART, D3DFloatBits(Start));
    Device->SetRenderState(D3DRS_FOGEND, D3DFloatBits(End));
    Device->SetRenderState(D3DRS_FOGCOLOR, Color);
    // Linear fog is computed either per pixel or per vertex. The other mode is set to none so that
    // one left from an earlier call does not stay on.
    if (TableFog) {
        Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    } else {
        Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    }
}

namespace {

// A light with the engine's colours and no fall-off, switched on at its index.
void SetLight(IDirect3DDevice8* device, D3DLIGHT8 light, const D3DCOLORVALUE& Diffuse, const D3DCOLORVALUE& Ambient,
              const D3DCOLORVALUE& Specular, float Range, DWORD Index) {
    if (!device)
        return;
    light.Diffuse = Diffuse;
    light.Ambient = Ambient;
    light.Specular = Specular;
    light.Range = Range;
    // The callers zero the structure, so the linear and quadratic terms are 0 and a point light
    // keeps full strength up to Range.
    light.Attenuation0 = 1.0f;
    device->SetLight(Index, &light);
    device->LightEnable(Index, TRUE);
}

} // namespace

void TQDEngine::SetDirectionalLight(const D3DCOLORVALUE& Diffuse, const D3DCOLORVALUE& Ambient,
                                    const D3DCOLORVALUE& Specular, const D3DVECTOR& Direction, float Range,
                                    DWORD Index) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = Direction;
    SetLight(Device, light, Diffuse, Ambient, Specular, Range, Index);
}

void TQDEngine::SetPointLight(const D3DCOLORVALUE& Diffuse, const D3DCOLORVALUE& Ambient,
                              const D3DCOLORVALUE& Specular, const D3DVECTOR& Position, float Range, DWORD Index) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    light.Position = Position;
    SetLight(Device, light, Diffuse, Ambient, Specular, Range, Index);
}

void TQDEngine::SetTexture(DWORD Stage, const TQDTexture& Texture) {
    if (Device)
        Device->SetTexture(Stage, Texture.Texture);
}

void TQDEngine::ClearTexture(DWORD Stage) {
    if (Device)
        Device->SetTexture(Stage, nullptr);
}

void TQDEngine::SetLighting(bool On) {
    if (Device)
        Device->SetRenderState(D3DRS_LIGHTING, On ? TRUE : FALSE);
}

void TQDEngine::SetEnvironmentMap(DWORD Stage, const D3DMATRIX& M, int Mode) {
    if (!Device)
        return;
    Device->SetTextureStageState(Stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The environment picture is multiplied with the result of the stage before it, so the earlier
    // stages must be set up as well.
    Device->SetTextureStageState(Stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Device->SetTextureStageState(Stage, D3DTSS_COLOROP,
                                 Mode == 1 ? D3DTOP_MODULATE2X : Mode == 2 ? D3DTOP_MODULATE4X : D3DTOP_MODULATE);
    // Maps a normal's components from -1..1 to texture coordinates 0..1. With an identity M, x =
    // -1 gives 0 and x = 1 gives 1, while y = 1 gives 0, the top row, because v runs downwards.
    // Only _11 and _22 of M are used.
    D3DMATRIX t{};
    t._11 = 0.5f * M._11;
    t._22 = -0.5f * M._22;
    t._33 = 1.0f;
    t._41 = 0.5f;
    t._42 = 0.5f;
    t._44 = 1.0f;
    Device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + Stage), &t);
    Device->SetTextureStageState(Stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    Device->SetTextureStageState(Stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
}

// Direct3D stops at the first disabled stage, so the stages after this one no longer take effect
// either.
void TQDEngine::DisableStage(DWORD Stage) {
    if (!Device)
        return;
    Device->SetTextureStageState(Stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(Stage, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    Device->SetTextureStageState(Stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

BYTE TQDEngine::BrightnessAlpha(std::int32_t Value) {
    // 0..255 brighten by that much; -1..-256 darken by |v| - 1 (the quad's alpha keeps only eight
    // bits of 255 - v). Beyond that range the alpha stays at its strongest instead of wrapping.
    if (Value >= 0)
        return static_cast<BYTE>(Value > 255 ? 255 : Value);
    if (Value < -256)
        return 255;
    // For -65, 255 + 65 is 320, whose low eight bits are 64; -1 gives 256 and so 0, which leaves
    // the picture unchanged, and -256 gives 511 and so 255, full black.
    return static_cast<BYTE>((255 - Value) & 0xFF);
}

void TQDEngine::SetBrightness(std::int32_t Value) {
    if (!OverlayReady || !OverlayVB)
        return;
    BYTE* p = nullptr;
    if (FAILED(OverlayVB->Lock(0, 0, &p, D3DLOCK_DISCARD)) || !p)
        return;
    // Stored only once the buffer is locked, so the sign DrawBrightness tests belongs to the
    // colour in the quad.
    Brightness = Value;
    const D3DCOLOR rgb = Value >= 0 ? 0x00FFFFFFu : 0x00000000u;
    const D3DCOLOR colour = (static_cast<D3DCOLOR>(BrightnessAlpha(Value)) << 24) | rgb;
    for (TScreenVertex& v : OverlayQuad)
        v.Color = colour;
    // A discarding lock leaves the old contents undefined, so all four vertices are written, not
    // just their colours.
    std::memcpy(p, OverlayQuad, sizeof OverlayQuad);
    OverlayVB->Unlock();
}

// DrawFrame does not call this. It belongs inside the open scene, after everything it is to
// brighten or darken.
void TQDEngine::DrawBrightness() {
    if (!OverlayReady || !Device)
        return;
    if (Brightness >= 0) {
        // Adds white times alpha to the picture: a Brightness of 64 raises each channel by 64, up
        // to 255.
        Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else {
        // The quad is black here, so the source factor adds nothing and the picture is scaled by
        // one minus alpha: an alpha of 64 leaves about three quarters of it.
        Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHASAT);
        Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    Device->SetTexture(0, nullptr);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetStreamSource(0, OverlayVB, sizeof(TScreenVertex));
    Device->SetVertexShader(ScreenVertexFormat);
    Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
