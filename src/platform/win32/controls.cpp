// The standard controls: their messages (items, selection, check), the clicks and wheel turns
// their parent hands them, and the WM_COMMAND notifications they send back.
#include "win32/controls.h"

#include <algorithm>
#include <cstring>

namespace win32 {

namespace {

constexpr int kFrame = 2;  // the sunken frame of a list and of a drop-down field

HWND gCapture = nullptr;  // the control a button press went to, until the button comes up

TControl* C(HWND h) { return h ? h->control.get() : nullptr; }

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The control is tested before its parent because the parent is read through it. Callers change
// the control's state before they call this, so a parent that asks for the selection or the check
// in its handler gets the new value.
void Notify(HWND control, WORD code) {
    if (Live(control) && Live(control->parent))
        SendMessageA(control->parent, WM_COMMAND, MAKEWPARAM(control->id, code), reinterpret_cast<LPARAM>(control));
}

// Controls have no picture of their own: PaintWithControls redraws the whole parent, so the parent
// is what gets invalidated.
void Repaint(HWND control) {
    if (Live(control) && Live(control->parent))
        InvalidateRect(control->parent, nullptr, FALSE);
}

int ItemCount(const TControl& c) { return static_cast<int>(c.items.size()); }

// Keeps the first shown item where the list can show items from it.
void ClampTop(HWND h) {
    TControl& c = *C(h);
    // With 10 items and 4 visible rows the last allowed top is 6; with fewer items than rows it is
    // 0.
    const int most = std::max(0, ItemCount(c) - VisibleItems(h));
    c.top = std::clamp(c.top, 0, most);
}

// Scrolls so that the selected item is shown.
void ShowSelected(HWND h) {
    TControl& c = *C(h);
    // Scrolls no further than needed: with top 0, 5 visible rows and item 7 selected, top becomes
    // 3 and the item lands in the last row. With no selection only the clamp applies.
    if (c.selected >= 0) {
        if (c.selected < c.top)
            c.top = c.selected;
        else if (c.selected >= c.top + VisibleItems(h))
            c.top = c.selected - VisibleItems(h) + 1;
    }
    ClampTop(h);
}

// Serves both list kinds. Index -1 clears the selection and returns -1, the same value as CB_ERR;
// an index outside the items also clears it. No notification goes out from here, as only mouse
// presses send one.
LRESULT SetSelection(HWND h, WPARAM index) {
    TControl& c = *C(h);
    const auto i = static_cast<std::intptr_t>(index);
    if (i < -1 || i >= ItemCount(c)) {
        c.selected = -1;
        Repaint(h);
        return CB_ERR;
    }
    c.selected = static_cast<int>(i);
    ShowSelected(h);
    Repaint(h);
    return c.selected;
}

// The item at a height inside a list whose first item row starts at `firstRowY`; -1 for none.
int ItemAt(const TControl& c, int firstRowY, int y) {
    // Tested before the division, which rounds toward zero: a point just above the first row would
    // otherwise count as being in it.
    if (y < firstRowY)
        return -1;
    // With top 3, a point two and a half rows below firstRowY gives item 5.
    const int i = c.top + (y - firstRowY) / kListItemHeight;
    return i < ItemCount(c) ? i : -1;
}

// A positive step moves toward later items. The clamp lets callers pass a step that goes beyond
// either end.
void Scroll(HWND h, int by) {
    C(h)->top += by;
    ClampTop(h);
    Repaint(h);
}

// A press inside a list box at (x, y), its own client pixels.
void ListPress(HWND h, int x, int y) {
    TControl& c = *C(h);
    const int w = h->clientW, hh = h->clientH;
    // The arrows at both ends move by one row and the stretch between them by a page; the half of
    // the list that was pressed decides the direction, not the place of the thumb. A press on the
    // bar leaves the selection alone.
    if (HasScrollBar(h) && x >= w - kFrame - kScrollBarWidth) {
        const int visible = VisibleItems(h);
        if (y < kFrame + kScrollBarWidth)
            Scroll(h, -1);
        else if (y >= hh - kFrame - kScrollBarWidth)
            Scroll(h, 1);
        else
            Scroll(h, y < hh / 2 ? -visible : visible);
        return;
    }
    const int i = ItemAt(c, kFrame, y);
    // A press below the last item or on the lower frame keeps the present selection.
    if (i < 0 || y >= hh - kFrame)
        return;
    c.selected = i;
    ShowSelected(h);
    Repaint(h);
    // A press on the item already selected notifies too. Unlike a drop-down list, a list box
    // reports only when its style asks for it.
    if (h->style & LBS_NOTIFY)
        Notify(h, LBN_SELCHANGE);
}

void CloseDropped(HWND h) {
    C(h)->dropped = false;
    Repaint(h);
}

// A press on a drop-down list at (x, y), parent client pixels.
void ComboPress(HWND h, int x, int y) {
    TControl& c = *C(h);
    if (!c.dropped) {
        // An empty list does not open, and the press has no other effect.
        if (ItemCount(c) == 0)
            return;
        c.dropped = true;
        // Starting from the first item, ShowSelected scrolls down just far enough to bring the
        // selected one into view.
        c.top = 0;
        ShowSelected(h);
        Repaint(h);
        return;
    }
    const RECT list = DroppedListRect(h);
    if (!Inside(list, x, y)) {
        CloseDropped(h);  // on the field again, or anywhere else: the list closes, nothing is chosen
        return;
    }
    // The rows start below the one-pixel border that DrawDroppedList draws, not below a kFrame
    // border.
    const int i = ItemAt(c, list.top + 1, y);
    // The list closes before the parent is told, so the parent's handler already finds it closed.
    CloseDropped(h);
    if (i < 0)
        return;
    c.selected = i;
    Notify(h, CBN_SELCHANGE);
}

HWND DroppedCombo(HWND parent) {
    for (HWND h : ControlsOf(parent))
        if (C(h)->kind == TControlKind::ComboBox && C(h)->dropped)
            return h;
    return nullptr;
}

HWND ControlAt(HWND parent, int x, int y) {
    const std::vector<HWND> controls = ControlsOf(parent);
    // Searched from the last made to the first: PaintWithControls draws in creation order, so
    // where controls overlap the last one is on top and has to win.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (Inside(ControlHitRect(*it), x, y))
            return *it;
    return nullptr;
}

// Holds the messages of all the kinds. Drop-down lists and list boxes keep their items in the same
// TControl fields, so their message pairs share one case.
LRESULT ControlProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    TControl* c = C(h);
    if (!c)
        return 0;
    switch (msg) {
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(w);
        Repaint(h);
        return 0;
    case BM_GETCHECK:
        return c->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        c->checked = w == BST_CHECKED;
        Repaint(h);
        return 0;
    case CB_ADDSTRING:
    case LB_ADDSTRING:
        // The text is copied into the item, and a null pointer adds an empty one. Items are not
        // sorted, so the new index is the last.
        c->items.emplace_back(l ? reinterpret_cast<const char*>(l) : "");
        ClampTop(h);
        Repaint(h);
        return ItemCount(*c) - 1;
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        c->items.clear();
        c->selected = -1;
        c->top = 0;
        Repaint(h);
        return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        return ItemCount(*c);
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        return SetSelection(h, w);
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        return c->selected;
    case CB_SHOWDROPDOWN:
        // An empty list stays closed here as well, as it does in ComboPress.
        c->dropped = w != 0 && ItemCount(*c) > 0;
        Repaint(h);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped ? TRUE : FALSE;
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN: {
        const auto i = static_cast<std::intptr_t>(w);
        // The length leaves out the ending zero that the text messages below also copy, so a
        // buffer needs one byte more than this.
        return i >= 0 && i < ItemCount(*c) ? static_cast<LRESULT>(c->items[static_cast<std::size_t>(i)].size()) : LB_ERR;
    }
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
        const auto i = static_cast<std::intptr_t>(w);
        if (i < 0 || i >= ItemCount(*c) || !l)
            return LB_ERR;
        const std::string& item = c->items[static_cast<std::size_t>(i)];
        std::memcpy(reinterpret_cast<char*>(l), item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    case LB_GETTOPINDEX:
        return c->top;
    case LB_SETTOPINDEX:
        // An index outside the range is accepted and then brought back by the clamp.
        c->top = static_cast<int>(w);
        ClampTop(h);
        Repaint(h);
        return 0;
    case LB_GETITEMRECT: {
        const auto i = static_cast<std::intptr_t>(w);
        if (i < 0 || i >= ItemCount(*c) || !l)
            return LB_ERR;
        const int right = h->clientW - kFrame - (HasScrollBar(h) ? kScrollBarWidth : 0);
        // Measured in the list's own client pixels. An item scrolled out of view still gets a
        // rectangle: with top 3, item 1 lies two rows above the first shown row.
        const int y = kFrame + (static_cast<int>(i) - c->top) * kListItemHeight;
        *reinterpret_cast<RECT*>(l) = RECT{kFrame, y, right, y + kListItemHeight};
        return TRUE;
    }
    default:
        return 0;
    }
}

} // namespace

// DropPictureObjects sets its pointers to null, so a picture already let go by DropPicture is not
// freed twice here.
TPicture::~TPicture() { DropPictureObjects(*this); }

// Compares exactly, so the name has to arrive in capitals: "Button" would not match.
bool IsControlClass(const std::string& upperName) {
    return upperName == "BUTTON" || upperName == "COMBOBOX" || upperName == "LISTBOX";
}

void MakeControl(HWND h, const std::string& upperName) {
    auto c = std::make_shared<TControl>();
    if (upperName == "COMBOBOX") {
        c->kind = TControlKind::ComboBox;
    } else if (upperName == "LISTBOX") {
        c->kind = TControlKind::ListBox;
        // Whole rows only: the list ends below its last full row.
        if (!(h->style & LBS_NOINTEGRALHEIGHT)) {
            // Room for three and a half rows shrinks to three rows and the frame. A list lower
            // than one row keeps its height, since the minimum below never enlarges it.
            const int rows = std::max(1, (h->clientH - 2 * kFrame) / kListItemHeight);
            h->clientH = std::min(h->clientH, 2 * kFrame + rows * kListItemHeight);
        }
    } else {
        // Button types other than the two check box styles become push buttons, as does a name
        // that is neither list class.
        const DWORD type = h->style & BS_TYPEMASK;
        c->kind = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ? TControlKind::CheckBox : TControlKind::PushButton;
    }
    h->control = std::move(c);
    h->proc = ControlProc;
    Repaint(h);
}

// The order matters to callers: it is the drawing order and, read backwards, the order in which
// ControlAt searches. Children without control state are left out.
std::vector<HWND> ControlsOf(HWND parent) {
    std::vector<HWND> out;
    for (auto& w : L().windows)
        if (w->alive && w->parent == parent && w->control)
            out.push_back(w.get());
    return out;
}

RECT ControlHitRect(HWND h) {
    RECT r{h->x, h->y, h->x + h->clientW, h->y + h->clientH};
    if (C(h)->kind == TControlKind::ComboBox) {
        // A drop-down list's client height also covers the room for its open list, so a closed one
        // must not answer clicks below its field.
        r.bottom = h->y + std::min(kComboFieldHeight, h->clientH);
        if (C(h)->dropped)
            r.bottom = DroppedListRect(h).bottom;
    }
    return r;
}

RECT DroppedListRect(HWND h) {
    const TControl& c = *C(h);
    const int top = h->y + kComboFieldHeight;
    // At least one row and the two border lines, so the division below cannot give zero rows.
    const int room = std::max(kListItemHeight + 2, h->clientH - kComboFieldHeight);
    // With room for 8 rows, 3 items show 3 rows and 20 items show 8; an empty list still takes one
    // row.
    const int shown = std::min<int>(std::max(1, ItemCount(c)), (room - 2) / kListItemHeight);
    return RECT{h->x, top, h->x + h->clientW, top + shown * kListItemHeight + 2};
}

int VisibleItems(HWND h) {
    const TControl& c = *C(h);
    if (c.kind == TControlKind::ComboBox) {
        const RECT r = DroppedListRect(h);
        // Taken from the drawn rectangle, less its two border lines, so that scrolling and drawing
        // agree on the number of rows.
        return std::max(1, static_cast<int>((r.bottom - r.top - 2) / kListItemHeight));
    }
    return std::max(1, (h->clientH - 2 * kFrame) / kListItemHeight);
}

bool HasScrollBar(HWND h) {
    const TControl& c = *C(h);
    return c.kind == TControlKind::ListBox && (h->style & WS_VSCROLL) && ItemCount(c) > VisibleItems(h);
}

bool RouteToControl(const MSG& msg) {
    HWND parent = msg.hwnd;
    // A message already addressed to a control is not routed again. False leaves the message to
    // the window itself.
    if (!Live(parent) || parent->control)
        return false;
    switch (msg.message) {
    case WM_LBUTTONDOWN: {
        const int x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
        if (HWND open = DroppedCombo(parent)) {
            ComboPress(open, x, y);  // an open list takes the next press, wherever it lands
            return true;
        }
        HWND h = ControlAt(parent, x, y);
        if (!h)
            return false;
        gCapture = h;
        switch (C(h)->kind) {
        case TControlKind::PushButton:
        case TControlKind::CheckBox:
            C(h)->pressed = true;
            Repaint(h);
            break;
        case TControlKind::ComboBox:
            ComboPress(h, x, y);
            break;
        case TControlKind::ListBox:
            // ListPress wants the list's own pixels, while ComboPress takes the parent's.
            ListPress(h, x - h->x, y - h->y);
            break;
        }
        return true;
    }
    case WM_LBUTTONUP: {
        HWND h = gCapture;
        // Forgotten before the checks, so a control destroyed during the press does not stay
        // captured.
        gCapture = nullptr;
        if (!Live(h) || h->parent != parent)
            return false;
        const int x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
        TControl& c = *C(h);
        // Only the two button kinds set this flag, so a release after a press on a list makes no
        // click.
        const bool wasPressed = c.pressed;
        c.pressed = false;
        Repaint(h);
        // A button counts as clicked when the press and the release are both on it.
        if (wasPressed && Inside(ControlHitRect(h), x, y)) {
            // An automatic check box flips before the notification, so the handler reads the new
            // state; a plain one leaves the change to its parent.
            if (c.kind == TControlKind::CheckBox && (h->style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
                c.checked = !c.checked;
            Notify(h, BN_CLICKED);
        }
        return true;
    }
    case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        // Wheel messages carry screen coordinates, unlike the button messages above.
        ScreenToClient(parent, &p);
        HWND h = DroppedCombo(parent);
        // An open list is tried first because it may cover other controls.
        if (!h || !Inside(DroppedListRect(h), p.x, p.y))
            h = ControlAt(parent, p.x, p.y);
        if (!h || (C(h)->kind != TControlKind::ListBox && !C(h)->dropped))
            return false;
        // The high word is signed: -120 is one notch toward the user and scrolls three items down.
        // A turn smaller than 120 gives zero notches but still counts as taken.
        const int notches = static_cast<std::int16_t>(HIWORD(msg.wParam)) / WHEEL_DELTA;
        Scroll(h, -3 * notches);
        return true;
    }
    default:
        return false;
    }
}

void ResetControls() { gCapture = nullptr; }

std::vector<std::uint32_t> WindowPixels(HWND window) {
    // Empty until the window has been painted once; after that, a copy of the last painted
    // picture.
    if (!Live(window) || !window->picture)
        return {};
    return window->picture->pixels;
}

} // namespace win32

using namespace win32;

HFONT CreateFontA(int height, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  const char*) {
    // Only the height is kept, as the controls are all drawn in one typeface. DeleteObject frees
    // the font.
    auto* font = new TWin32Font;
    font->height = height;
    return font;
}

BOOL DeleteObject(HFONT font) {
    if (!font)
        return FALSE;
    // Controls that still name the font draw with the default one from now on.
    for (auto& w : L().windows)
        if (w->control && w->control->font == font)
            w->control->font = nullptr;
    delete font;
    return TRUE;
}

HWND GetDlgItem(HWND parent, int id) {
    // When ids repeat, the control made first is returned.
    for (HWND h : ControlsOf(parent))
        if (h->id == id)
            return h;
    return nullptr;
}
