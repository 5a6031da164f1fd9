// A hidden SDL window with an OpenGL-capable surface, standing in for the window layer's HWND,
// and a device on it.
#pragma once

#include "d3d8/d3d8.h"
#include "support/DeviceParams.h"

struct SDL_Window;

class TestWindow {
public:
    TestWindow(int width, int height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND Handle();
    bool Ok() const;

private:
    struct Impl;
    Impl* impl_;
};

// The red, green, blue and alpha bytes of a colour.
inline int R(DWORD c) { return (c >> 16) & 0xFF; }
inline int G(DWORD c) { return (c >> 8) & 0xFF; }
inline int B(DWORD c) { return c & 0xFF; }
inline int A(DWORD c) { return (c >> 24) & 0xFF; }

// The OpenGL object and a windowed device of the given size on the test window; the caller
// releases both. False (with both left null) when either cannot be made.
bool CreateWindowDevice(TestWindow& window, UINT width, UINT height, IDirect3D8** d3d, IDirect3DDevice8** device);
