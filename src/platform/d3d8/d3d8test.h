// Seams of the graphics layer for tests: the lost-device hook, the recording back end (same
// interfaces, no GL context) and read-back of what the OpenGL back end drew. A program links one
// back end, and Direct3DCreate8 is that back end's.
#pragma once

#include "d3d8/d3d8.h"

#include <string>
#include <vector>

// ---- devices of either back end ---------------------------------------------------------------

// The state TestCooperativeLevel reports from now on: D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET
// or D3D_OK. While lost, Present reports the loss and Reset fails; a successful Reset clears it.
void D3D8SetCooperativeLevelForTests(IDirect3DDevice8* device, HRESULT level);

// Number of default-pool resources of the device still alive (Reset refuses while any live).
UINT D3D8LiveDefaultPoolObjects(IDirect3DDevice8* device);

// ---- the recording back end (link d3d8_recording instead of d3d8_gl) --------------------------

// A Direct3D object whose devices keep their states and resources like the real one and write
// every call they receive into a log instead of drawing. The desktop is the one given here.
IDirect3D8* D3D8CreateRecordingObject(UINT desktopWidth = 1280, UINT desktopHeight = 1024,
                                      D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8);

// What Direct3DCreate8 makes in a program linked with the recording back end: a recording
// object on this desktop, or nothing while Available is false (a system without Direct3D).
// Reset with D3D8RecordingDesktop = TD3D8RecordingDesktop{}.
struct TD3D8RecordingDesktop {
    UINT Width = 1280;
    UINT Height = 1024;
    D3DFORMAT Format = D3DFMT_X8R8G8B8;
    bool Available = true;
};
extern TD3D8RecordingDesktop D3D8RecordingDesktop;

// One draw as the recording device saw it; the vertices are copied.
struct D3D8RecordedDraw {
    D3DPRIMITIVETYPE Type;
    UINT PrimitiveCount;
    DWORD FVF;
    UINT Stride;
    bool Indexed;
    std::vector<BYTE> Vertices;       // the vertices the draw reads, from its first one
    std::vector<DWORD> Indices;       // indexed draws: the indices (base vertex not applied)
    IDirect3DBaseTexture8* Textures[D3DTSS_STAGES];  // bound at the draw (not referenced)
    IDirect3DSurface8* RenderTarget;                 // not referenced
    // The states the draw ran with: every render state, the first four texture stages, the
    // material, light 0 and the transforms.
    std::vector<DWORD> RenderStates;                 // indexed by D3DRENDERSTATETYPE
    DWORD StageStates[4][D3DTSS_COUNT];
    D3DMATERIAL8 Material;
    D3DLIGHT8 Light0;
    BOOL Light0Enabled;
    D3DMATRIX World, View, Projection, TextureTransforms[4];
};

// The log of a recording device: one line per call, "Name arg arg ..." with numbers in decimal
// (colours and formats in hex as 0x...). nullptr for a device of another back end.
std::vector<std::string>* D3D8RecordedCalls(IDirect3DDevice8* device);
std::vector<D3D8RecordedDraw>* D3D8RecordedDraws(IDirect3DDevice8* device);

// ---- the OpenGL back end (link d3d8_gl) ------------------------------------------------------

// Read-back of what the device drew (empty for a device of another back end). Rows run top to
// bottom as on screen. `surface` nullptr means the back buffer (resolved first when multisampled).
std::vector<DWORD> D3D8ReadPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, UINT x, UINT y,
                                  UINT width, UINT height);  // 0xAARRGGBB
std::vector<float> D3D8ReadDepth(IDirect3DDevice8* device, UINT x, UINT y, UINT width, UINT height);
std::vector<BYTE> D3D8ReadStencil(IDirect3DDevice8* device, UINT x, UINT y, UINT width, UINT height);

// The picture Present puts in the device's window (the same copy, without the swap), rows top
// first, at the window's own size.
std::vector<DWORD> D3D8ReadWindow(IDirect3DDevice8* device, UINT* width, UINT* height);
