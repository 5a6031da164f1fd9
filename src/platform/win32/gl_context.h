// What the graphics layer needs of the window layer to draw with OpenGL: the desktop it reads
// for its display modes, and a GL context on a window (made, current, swapped, measured). The
// window's system side stays behind this header.
#pragma once

#include "win32/winuser.h"

namespace win32 {

using TGLContext = void*;

// The desktop's size and bytes per pixel once the display is open (StartDisplay); false
// before, or when the display cannot say.
bool GLDesktopMode(int& width, int& height, int& bytesPerPixel);

// True when the window has a system window a context can draw in (off-screen windows have none).
bool HasGLSurface(HWND window);

// A context on the window with the attributes the window was made with; nullptr when none can be made.
TGLContext CreateGLContext(HWND window);
void DeleteGLContext(TGLContext context);
// Makes the context current on the window (nullptr: none current); false on failure.
bool MakeGLContextCurrent(HWND window, TGLContext context);
TGLContext CurrentGLContext();

// The current context's extension list holds this name.
bool GLExtensionSupported(const char* name);
// 0: swaps do not wait for the display's refresh.
void SetGLSwapInterval(int interval);

// The window's drawable in pixels (0 x 0 without a system window).
void GLDrawableSize(HWND window, int& width, int& height);
// Shows what was drawn in the window's back buffer.
void SwapGLWindow(HWND window);
// Refreshes per second of the display the window is on (60 when it does not say).
int GLRefreshRate(HWND window);

}  // namespace win32
