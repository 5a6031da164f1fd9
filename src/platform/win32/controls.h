// Inside the window layer: the standard controls (push button, check box, drop-down list, list
// box) as child windows, the clicks and wheel turns that land on them, and the picture of a
// window that has controls.
#pragma once

#include "win32/window_layer.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

struct TWin32Font {
    int height = 0;  // as given to CreateFontA
};

namespace win32 {

enum class TControlKind { PushButton, CheckBox, ComboBox, ListBox };

struct TControl {
    TControlKind kind = TControlKind::PushButton;
    std::vector<std::string> items;  // Windows-1252
    int selected = -1;
    int top = 0;                     // first item shown (list box, dropped list)
    bool checked = false;
    bool dropped = false;            // a drop-down list showing its items
    bool pressed = false;            // a push button held down by the mouse
    HFONT font = nullptr;
};

struct TPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows from the top
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    ~TPicture();
};

// ---- controls.cpp --------------------------------------------------------------------------
// True for the names of the built-in classes (any letter case).
bool IsControlClass(const std::string& upperName);
// Gives a new child window of such a class its control state and procedure.
void MakeControl(HWND control, const std::string& upperName);
// The children of a window that are alive, in the order they were made.
std::vector<HWND> ControlsOf(HWND parent);
// A mouse message for a window that has controls goes to the control under the pointer (an open
// drop-down list first); true when a control took it.
bool RouteToControl(const MSG& msg);
// The rectangle (parent client pixels) a control answers clicks in: a drop-down list only its
// field while closed, and its field with the list below while open.
RECT ControlHitRect(HWND control);
// The list part of an open drop-down list (parent client pixels).
RECT DroppedListRect(HWND control);
// Items a list box (or a dropped list) shows at once, and whether it needs a scroll bar.
int VisibleItems(HWND control);
bool HasScrollBar(HWND control);
// Forgets the control a button press went to (tests).
void ResetControls();

// ---- controls_draw.cpp ---------------------------------------------------------------------
// Draws the window with its controls into its picture and shows it in its system window.
void PaintWithControls(HWND window);
// Lets go of what showing the picture needs (before the system window goes).
void DropPicture(HWND window);
void DropPictureObjects(TPicture& picture);
// Pixel width of a text in a font (the layer's own measure for its controls).
int TextWidth(HFONT font, const std::string& cp1252);

} // namespace win32
