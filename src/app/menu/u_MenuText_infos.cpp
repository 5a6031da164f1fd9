// The information pages: program information, the manual, the credits and the hall of fame,
// each a text file under INFOS turned page by page, with the buttons that turn them.
#include "u_MenuText.h"
#include "u_MenuText_internal.h"

#include "vcl/Numbers.h"
#include "vcl/Paths.h"

using namespace menutext_detail;

namespace {

constexpr int kBackItem = 1;
constexpr int kPreviousItem = 3;
constexpr int kNextItem = 4;
constexpr int kFirstLineItem = 5;
constexpr int kColourLines = 3;
// The manual has four text pages; its next button reads OK on the last.
constexpr std::uint8_t kManualLastPage = 3;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct TInformationLayout {
    const char* Placement = "1-01,2-11,3D11,4d11,";
    const char* Rows = "1080,3520,4520,";
    const char* BackBehavior = "011-A0101,";
    const char* TurnHead = "1-A01";  // "0" + item, then this, then the page number
    const char* ManualPlacement = "4b10,";
    const char* ManualRow = "4552,";
    const char* ManualStartsGame = "041-A0100,";
    const char* ManualBackToMain = "041-A0101,";
    TDesignBox ManualHitBox{633, 781, 552, 589};
    // Both page buttons inactive: no buttons at all.
    const char* HiddenPlacement = "3-10,4-10,";
    const char* HiddenRows = "3000,4000,";
    const char* HiddenBehavior = "032-A0000,042-A0000,";
    // No text file.
    const char* ProductPlacement = "5-10,6-10,";
    const char* ProductRows = "5180,6220,";
    const char* ProductBehavior = "054-A0000,064-A0000,";
    const char* NotFoundPlacement = "8-10,";
    const char* NotFoundRow = "8320,";
    const char* NotFoundBehavior = "084-A0000,";
};
constexpr TInformationLayout kInformation{};

const char* TextName(std::uint8_t Kind) {
    switch (Kind) {
    case pgProgramInfo:
        return "INFOS\\PROGRAM";
    case pgManual:
        return "INFOS\\MANUAL";
    case pgCredits:
        return "INFOS\\CREDITS";
    case pgHallOfFame:
        return "INFOS\\HISCORE";
    default:
        return nullptr;
    }
}

// The text of InfoKind in the current language, else the one without a language.
bool ReadInformationText(vcl::TStringList& Lines) {
    const char* name = TextName(InfoKind);
    if (!name)
        return false;
    return ReadList(std::string(name) + vcl::IntToStr(Language) + ".TXT", Lines) ||
           ReadList(std::string(name) + ".TXT", Lines);
}

std::string TurnBehavior(int Number) {
    return "0" + vcl::IntToStr(Number) + kInformation.TurnHead + vcl::IntToStr(CurrentPage) + ",";
}

bool Inactive(int Number) {
    return Item(Number).Kind == ikInactive;
}

// A colour line that is not a colour shows its lines in white.
std::int32_t ColourOf(const vcl::TStringList& Lines, int Index) {
    const auto v = vcl::TryStrToInt(Lines.Get(Index));
    return v && *v >= 0 && *v <= 0xFFFFFF ? *v : static_cast<std::int32_t>(kWhite);
}

} // namespace

namespace menutext_detail {

void BuildInformationPage(TMenuText& Text) {
    const TInformationLayout& l = kInformation;
    if (InfoKind != pgManual) {
        SetText(kBackItem, Say("BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC"), 0, -3);
        for (int i = 2; i <= 17; ++i)
            Item(i).LetterSpacing = -2;
        Item(kPreviousItem).Text = Say("< PAGE", "< SEITE");
        Item(kNextItem).Text = Say("PAGE >", "SEITE >");
        Menu->ParsePlacement(l.Placement);
        Menu->ParseRows(l.Rows);
        Menu->ParseBehavior(l.BackBehavior + TurnBehavior(kPreviousItem) + TurnBehavior(kNextItem));
    } else {
        Item(kBackItem).LetterSpacing = -3;
        const bool last = InfoSubPage == kManualLastPage;
        SetText(kNextItem, last ? std::string("OK") : Say("NEXT", "WEITER"), last ? 0 : 9, -2);
        Menu->ParsePlacement(l.ManualPlacement);
        Menu->ParseRows(l.ManualRow);
        if (last)
            Menu->ParseBehavior(StartAfterManual ? l.ManualStartsGame : l.ManualBackToMain);
        else
            Menu->ParseBehavior(TurnBehavior(kNextItem));
        SetHitBox(kNextItem, l.ManualHitBox);
    }

    Text.FormatSetting(101);

    if (Inactive(kPreviousItem) && Inactive(kNextItem)) {
        Item(kPreviousItem).Text.clear();
        Item(kNextItem).Text.clear();
        Lay(l.HiddenPlacement, l.HiddenRows, l.HiddenBehavior);
    }
}

void LayInformationText() {
    const TInformationLayout& l = kInformation;
    vcl::TStringList lines;
    if (!ReadInformationText(lines)) {
        if (CurrentPage == pgProgramInfo) {
            SetText(5, ProductName);
            SetText(6, kVersionText);
            Lay(l.ProductPlacement, l.ProductRows, l.ProductBehavior);
        }
        SetText(8, Say("FILE NOT FOUND...", "FILE NICHT GEFUNDEN..."));
        Lay(l.NotFoundPlacement, l.NotFoundRow, l.NotFoundBehavior);
        MakeInactive(kPreviousItem);
        // The manual shown before the first game cannot be left with Escape: without its text it
        // keeps its button, so that its pages still lead to the game.
        if (InfoKind != pgManual)
            MakeInactive(kNextItem);
        return;
    }

    const bool manualPage = CurrentPage == pgManual;
    const int p = manualPage ? 5 : 0;
    const int perPage = 8 + p;
    for (int i = 0; i < perPage; ++i) {
        const int n = kColourLines + InfoSubPage * perPage + i;
        if (n >= lines.Count())
            break;
        const int number = i + kFirstLineItem;
        const std::string& line = lines[n];
        SetText(number, line.size() > 3 ? line.substr(3) : std::string(), Item(number).OffsetX,
                Item(number).LetterSpacing);
        if (CurrentPage == pgProgramInfo && InfoSubPage == 0 && i == 3)
            Item(number).Text = kVersionText;
        // An empty line, or one that begins with the layout's own separator, is centred.
        const char align = line.empty() || line[0] == ',' ? '-' : line[0];
        const char style = line.size() > 1 ? line[1] : ' ';
        const std::string item = vcl::IntToStr(number);
        Menu->ParsePlacement(item + align + (manualPage ? "30," : "10,"));
        Menu->ParseRows(item + vcl::IntToStr(140 + 40 * i - 3 * p * i) + ",");
        Menu->ParseBehavior("0" + item + (style == '5' ? "5" : "4") + "-A0000,");
        if (style >= '1' && style <= '3')
            Item(number).FixedColor = ColourOf(lines, style - '1');
    }

    if (InfoSubPage == 0)
        MakeInactive(kPreviousItem);
    if (lines.Count() <= kColourLines + (InfoSubPage + 1) * perPage && InfoKind != pgManual)
        MakeInactive(kNextItem);
    if (Inactive(kPreviousItem) && Inactive(kNextItem)) {
        Item(kPreviousItem).TextLength = 0;
        Item(kNextItem).TextLength = 0;
    }
}

std::string InformationBackground() {
    const std::string page = vcl::IntToStr(CurrentPage);
    const std::string kind = vcl::IntToStr(InfoKind);
    const std::string sub = vcl::IntToStr(InfoSubPage);
    const std::string language = vcl::IntToStr(Language);
    const std::string names[] = {
        "Mp" + page + "-" + kind + "-" + sub + ".K7G",
        "Mp" + page + "-" + language + "-" + kind + "-" + sub + ".K7G",
        "MpX" + kind + sub + ".K7G",
        "Mp" + language + sub + kind + ".K7G",
    };
    for (const std::string& name : names)
        if (vcl::FileExists("GRAPHICS\\" + name))
            return name;
    return "DEFAULT.K7G";
}

} // namespace menutext_detail
