// The page builder's frame: the steps every page goes through, and the small helpers the page
// units share (texts by language, item looks, the level set's name, the content lists).
#include "u_MenuText.h"
#include "u_MenuText_internal.h"
#include "u_Menu_internal.h"

#include "u_Encrypt.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

// Rebuilds a menu page in a fixed order: the slots are cleared, FillPage fills them, the
// background is chosen, and a closing pass derives sounds and the starting fade from what each
// slot now holds. The helpers write straight into the shared MenuItems slots, so the kind and fade
// index of an item must be set before that pass runs.
TMenuTextServices MenuTextServices;
TMenuText* MenuText = nullptr;

namespace menutext_detail {

namespace {

constexpr std::uint8_t kInactiveFade = 2;
constexpr std::uint8_t kHoverSound = 1;
constexpr std::uint8_t kClickSound = 2;
constexpr std::uint8_t kDeniedSound = 3;

} // namespace

std::string Say(const char* English, const char* German) {
    if (Language == lgEnglish)
        return English;
    if (Language == lgGerman)
        return German;
    return std::string();
}

TLine& Item(int Number) {
    // The number is the index itself, with no shift and no range check, so a caller must pass an
    // existing slot.
    return MenuItems[static_cast<std::size_t>(Number)];
}

void SetText(int Number, const std::string& Text, std::int32_t OffsetX, std::int32_t LetterSpacing) {
    TLine& line = Item(Number);
    line.Text = Text;
    line.OffsetX = OffsetX;
    line.LetterSpacing = LetterSpacing;
}

void SetHitBox(int Number, const TDesignBox& Box) {
    // The box is given in design coordinates and stored scaled: with ScaleX at 2, edges 633 and
    // 781 become 1266 and 1562.
    TLine& line = Item(Number);
    line.HitX1 = menu_detail::Nearest(Box.X1 * double(ScaleX));
    line.HitX2 = menu_detail::Nearest(Box.X2 * double(ScaleX));
    line.HitY1 = menu_detail::Nearest(Box.Y1 * double(ScaleY));
    line.HitY2 = menu_detail::Nearest(Box.Y2 * double(ScaleY));
}

void MakeInactive(int Number) {
    TLine& line = Item(Number);
    line.Kind = ikInactive;
    // An item made inactive while the page is filled gets the low value of this fade style and the
    // denied click sound in BuildPage's closing pass.
    line.FadeIndex = kInactiveFade;
}

void Lay(const std::string& Placement, const std::string& Rows, const std::string& Behavior,
         const std::string& Wraps) {
    Menu->LayoutItem(Placement, Rows, Behavior, Wraps);
}

std::string CurrentSetFolder() {
    return LevelSetList.Get(CurrentLevelSet);
}

std::string CurrentSetName() {
    return vcl::AnsiUpperCase(CurrentSetFolder());
}

bool ReadList(const std::string& FileName, vcl::TStringList& List) {
    List.Clear();
    if (!Cipher || !vcl::FileExists(FileName))
        return false;
    try {
        Cipher->LoadList(FileName, TEncrypt::kDecipher, List, FileCipherKey, false, true);
        return true;
    } catch (const vcl::Exception&) {
        // Lines added before the failure are dropped, so a false answer comes with an empty list.
        List.Clear();
        return false;
    }
}

} // namespace menutext_detail

using namespace menutext_detail;

void TMenuText::BuildPage(bool ResetHints) {
    if (ResetHints)
        Menu->ResetHint();
    Menu->ClearItems();
    FillPage(*this);
    ChooseBackground();

    const int count = menu_detail::SlotsInUse();
    for (int i = 1; i <= count; ++i) {
        TLine& line = Item(i);
        // Cleared first, so an item that is neither active nor inactive stays silent.
        line.HoverSound = line.LeaveSound = line.ClickSound = 0;
        if (line.Kind == ikActive) {
            line.HoverSound = kHoverSound;
            line.ClickSound = kClickSound;
        } else if (line.Kind == ikInactive) {
            line.ClickSound = kDeniedSound;
        }
        if (const TColorFade* style = menu_detail::Style(line.FadeIndex))
            line.FadeValue = style->LowValue;
    }

    if (ResetHints)
        BuildHint();
}
