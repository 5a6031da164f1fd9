// The engine object: the scene plus the frame clock (smoothed frame time, frame limiter, frames
// per second), the input, sprite and font objects, the default render states every reset
// restores, the brightness overlay, a few render helpers, and the twelve callbacks through which
// the application receives frames, device events, window events and input.
#pragma once

#include "u_camera.h"
#include "u_font.h"
#include "u_input.h"
#include "u_scene.h"
#include "u_surface.h"
#include "u_texture.h"
#include "u_typedefs.h"

#include "d3dx/d3dx8math.h"

#include <cstdint>

// Modifier byte of the input callbacks.
using TShiftSet = BYTE;
constexpr TShiftSet ssShift = 0x01;
constexpr TShiftSet ssAlt = 0x02;
constexpr TShiftSet ssCtrl = 0x04;
constexpr TShiftSet ssLeft = 0x08;
constexpr TShiftSet ssRight = 0x10;
constexpr TShiftSet ssMiddle = 0x20;

class TQDEngine : public TBasisScene {
public:
    TQDEngine();
    ~TQDEngine() override;

    double SecondsPerTick = 0.001;
    std::int64_t LastCount = 0;
    std::int64_t WaitNow = 0;
    std::int64_t WaitMark = 0;
    bool UseQPC = false;
    std::int32_t FPS = 0;
    std::int32_t FrameCount = 0;
    float FPSAccum = 0.0f;
    TScreenVertex OverlayQuad[4] = {};
    IDirect3DVertexBuffer8* OverlayVB = nullptr;
    bool OverlayReady = false;
    TQDInputEngine* Input = nullptr;
    TQDSpriteEngine* Sprites = nullptr;
    TSimpleFont* Font = nullptr;
    float ElapsedTime = 0.0f;
    float AppTime = 0.0f;
    D3DMATERIAL8 Material{};
    D3DXMATRIX WorldMatrix;
    D3DCOLOR ClearColor = 0xFF000000;
    std::int32_t Brightness = 0;

    void (*OnCreate)() = nullptr;
    void (*OnShutdown)() = nullptr;
    void (*OnCloseRequest)(bool& CanClose) = nullptr;
    void (*OnFrame)() = nullptr;
    void (*OnDeviceCreated)() = nullptr;
    void (*OnDeviceReady)() = nullptr;
    void (*OnDeviceLost)() = nullptr;
    void (*OnMouseDown)(int Button, TShiftSet Shift, std::int16_t X, std::int16_t Y) = nullptr;
    void (*OnMouseMove)(TShiftSet Shift, std::int16_t X, std::int16_t Y) = nullptr;
    void (*OnMouseUp)(int Button, TShiftSet Shift, std::int16_t X, std::int16_t Y) = nullptr;
    void (*OnKeyDown)(WORD Key, TShiftSet Shift) = nullptr;
    void (*OnKeyUp)(WORD Key, TShiftSet Shift) = nullptr;

    HRESULT Start();
    HRESULT Quit();
    // Waits until `seconds` have passed since the end of the previous wait: it sleeps while more
    // than the last millisecond is left and spins through that one.
    void WaitFrame(float seconds);
    float GetElapsed();
    std::int32_t GetFPS();

    void EnableFog();
    void DisableFog();
    void SetFog(D3DCOLOR Color, float Start, float End);
    void SetDirectionalLight(const D3DCOLORVALUE& Diffuse, const D3DCOLORVALUE& Ambient,
                             const D3DCOLORVALUE& Specular, const D3DVECTOR& Direction, float Range, DWORD Index);
    void SetPointLight(const D3DCOLORVALUE& Diffuse, const D3DCOLORVALUE& Ambient, const D3DCOLORVALUE& Specular,
                       const D3DVECTOR& Position, float Range, DWORD Index);
    void SetTexture(DWORD Stage, const TQDTexture& Texture);
    void ClearTexture(DWORD Stage);
    void SetLighting(bool On);
    // A sphere-map lookup of the stage's texture from the camera-space normal.
    void SetEnvironmentMap(DWORD Stage, const D3DMATRIX& M, int Mode);
    void DisableStage(DWORD Stage);
    // Above 0 brightens, below 0 darkens; the overlay's alpha is at most 255.
    void SetBrightness(std::int32_t Value);
    void DrawBrightness();

    HRESULT SetupApp() override;
    HRESULT CreateDeviceObjects() override;
    HRESULT PrepareDeviceObjects() override;
    HRESULT UpdateFrame() override;
    HRESULT DrawFrame() override;
    HRESULT ReleaseVolatileObjects() override;
    HRESULT DestroyDeviceObjects() override;
    HRESULT ShutdownApp() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The alpha of the brightness quad for a value (white quad from 0 up, black below).
    static BYTE BrightnessAlpha(std::int32_t Value);

private:
    std::int64_t ReadClock();
    void BuildOverlay();
    bool ClockRunning = false;
};

// The one engine.
extern TQDEngine* Engine;
