// What the scenes of the render benchmark share: the window size, frame counts, matrices, the
// plain-GL render target and the optional GL call counter.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"

struct SDL_Window;

namespace render_bench {

constexpr UINT W = 1024, H = 768;
constexpr int WarmUp = 10, Frames = 60;

D3DMATRIX Identity();
D3DMATRIX Translation(float x, float y, float z);
D3DMATRIX Perspective(float fov, float aspect, float zn, float zf);
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);

// The layer's projection for a render target: turned upside down (rows stored top first) and
// moved half a pixel, so that plain GL draws the very same pixels.
D3DMATRIX LayerProjection(const D3DMATRIX& projection);

double Ms(std::chrono::steady_clock::duration d);

// The plain-GL runs' starting state: no program or sampler, only texture unit 0 on (modulated,
// no coordinate generation, identity texture matrix), no scissor; the matrix mode is left at
// GL_TEXTURE.
void PlainFixedFunction();

// Milliseconds per frame over Frames frames after WarmUp.
template <typename F>
double TimeFrames(F frame) {
    for (int i = 0; i < WarmUp; ++i) frame();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Frames; ++i) frame();
    return Ms(std::chrono::steady_clock::now() - t0) / Frames;
}

// GL calls made so far when the counter (bin/libglcount.so) is preloaded; -1 without it.
long long GLCalls();

// A colour and depth framebuffer of W x H for the plain-GL runs, shown as the layer's Present
// shows its back buffer.
struct PlainTarget {
    PlainTarget();
    ~PlainTarget();
    void Bind() const;
    void Present(SDL_Window* window) const;
    // Rows as the layer stores them (top first), 0xAARRGGBB.
    std::vector<DWORD> Read() const;
    GLuint fbo = 0, rb[2] = {};
};

// Pixels whose red, green or blue differ by more than `tolerance` (the alpha of an X8R8G8B8
// back buffer is not compared).
long DifferingPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int tolerance);

// Figures of one scene: best frame times of both sides, and (with the counter) GL calls per draw.
struct SceneFigures {
    double layerMs = 1e9, plainMs = 1e9;
    double layerCalls = -1, plainCalls = -1;
    long differing = -1;  // pixels of the last frames that differ between the two sides
};

// 2,000 blended 16 x 16 sprites a frame, through the sprite engine and through plain GL.
void SpriteScene(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, SDL_Window* window, int rounds,
                 SceneFigures& out);
// 500 small lit meshes, each with its own texture binding and world matrix, as a model draws them.
void StateMeshScene(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, SDL_Window* window, int rounds,
                    SceneFigures& out);

}  // namespace render_bench
