// The menu's pages: each page's texts in English and German with their offsets, spacings and
// hover boxes, and its layout strings in the order the page applies them.
#include "u_MenuText.h"
#include "u_MenuText_internal.h"

#include "u_CheckSystem.h"  // SoundDevicePresent

#include "vcl/Cp1252.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <algorithm>

using namespace menutext_detail;

namespace {

// An item's fixed text (German nullptr: the same in every language) and its look.
struct TItemText {
    // SetText and SetHitBox take this number, which has to be within 1 to 25.
    int Number;
    const char* English;
    const char* German;
    std::int32_t OffsetX;
    std::int32_t LetterSpacing;
    TDesignBox HitBox;  // all 0: none
};

// A null German text bypasses Say, so the English one also appears when the language is neither
// English nor German. With a German text given, such a language gets an empty item.
void Write(const TItemText& t) {
    SetText(t.Number, t.German ? Say(t.English, t.German) : std::string(t.English), t.OffsetX, t.LetterSpacing);
    // One coordinate other than 0 is enough, so a box that begins at the left or top edge still
    // counts as a box.
    if (t.HitBox.X1 != 0 || t.HitBox.X2 != 0 || t.HitBox.Y1 != 0 || t.HitBox.Y2 != 0)
        SetHitBox(t.Number, t.HitBox);
}

// The array length is deduced, so a table can gain or lose rows without a count to keep in step.
template <std::size_t N>
void Write(const TItemText (&texts)[N]) {
    for (const TItemText& t : texts)
        Write(t);
}

// A label of the current language followed by a value; no text at all in another language.
std::string Labelled(const char* English, const char* German, const std::string& Value) {
    const std::string label = Say(English, German);
    return label.empty() ? label : label + Value;
}

// A layout of one or more items: placement, rows, behaviour.
struct TLayout {
    // None of the three may be null, since each is turned into a std::string. A part with nothing
    // to say is "", as in the setup page's Music layout.
    const char* Placement;
    const char* Rows;
    const char* Behavior;
};

void Lay(const TLayout& l) {
    // The qualified name is needed: inside this unnamed namespace the Lay above hides the one with
    // string parameters, and an unqualified call would not find it.
    menutext_detail::Lay(l.Placement, l.Rows, l.Behavior);
}

constexpr const char* kBack = "BACK TO MAIN MENU";
// The literal is split after \xDC because a hex escape takes in every hex digit that follows.
// Unsplit, the C of "CK" would become part of the character code.
constexpr const char* kBackGerman = "ZUR\xDC" "CK ZUM HAUPTMEN\xDC";

// ---- Page 1, main ------------------------------------------------------------------------------

constexpr TItemText kMainTexts[] = {
    {1, "START GAME", "SPIEL STARTEN", 240, -3, {496, 782, 17, 58}},
    {2, "LEVEL & PLAYER", "LEVEL & SPIELER", 240, -3, {496, 782, 99, 140}},
    {3, "SETUP", "EINSTELLUNGEN", 240, -3, {496, 782, 149, 190}},
    {4, "HOW TO PLAY", "ANLEITUNG", 240, -3, {496, 782, 199, 240}},
    {5, "EXIT", "EXIT", 240, -3, {496, 782, 299, 340}},
    {6, "CREDITS", "DANKSAGUNG", 240, -3, {496, 782, 249, 290}},
    {9, kVersionText, nullptr, -6, -4, {}},
    {12, "<", nullptr, 0, 0, {17, 60, 175, 218}},
    {13, ">", nullptr, 0, 0, {76, 119, 175, 218}},
};

struct TMainPageLayout {
    // The behaviour string leaves out items 1, 12 and 13, whose behaviour depends on the current
    // level. MainPage parses one of the alternatives below for each of them.
    TLayout Items{"1-11,2-11,3-11,4-11,5-11,6-11,9a20,12B01,13D01,",
                  "1018,2102,3152,4202,5302,6252,9579,12175,13175,",
                  "021-A0104,031-A0102,041-A0111,051-A0100,061-A0111,093-A0000,"};
    const char* Wraps = "1,2,";
    TLayout LevelLine{"7-20,", "7061,", "073-A0000,"};  // one level set
    TLayout LevelAndSetLines{"7-20,8-20,", "7055,8070,", "073-A0000,083-A0000,"};
    // START GAME: a level not unlocked yet, the first game (the manual first), any other game.
    const char* StartLocked = "012-A0100,";
    const char* StartWithManual = "011-A0111,";
    const char* Start = "011-A0100,";
    const char* PreviousAtFirstLevel = "122-A0101,";
    const char* Previous = "121-A0101,";
    const char* Next = "131-A0101,";
    const char* NextAtLastLevel = "132-A0101,";
};
constexpr TMainPageLayout kMainPage{};

constexpr std::uint32_t kMainPageCursor = 0xCCFF00FF;

// The start item of pages 1 and 4: inactive while the level is locked; the first game shows
// the manual before it starts.
const char* StartBehavior(const char* Locked, const char* WithManual, const char* Plain) {
    // This test comes first, so that a locked level neither offers the manual nor sets
    // StartAfterManual. A level equal to UnlockedLevel can be played.
    if (CurrentLevel > UnlockedLevel)
        return Locked;
    if (FirstStart) {
        // Choosing the string also changes state: the flag is set while the page is being built,
        // not when the item is clicked, and nothing here clears it again.
        StartAfterManual = true;
        return WithManual;
    }
    return Plain;
}

void MainPage() {
    Write(kMainTexts);
    const bool oneSet = LevelSetList.Count() == 1;
    // Levels below 1 carry no number of their own, so level 0 reads "TUTORIAL" and level 7 reads
    // "LEVEL 7".
    SetText(7, CurrentLevel < 1 ? std::string("TUTORIAL") : "LEVEL " + vcl::IntToStr(CurrentLevel), 240, -4);
    if (!oneSet)
        SetText(8, "LEVELSET: " + CurrentSetName(), 240, -4);

    const TMainPageLayout& l = kMainPage;
    menutext_detail::Lay(l.Items.Placement, l.Items.Rows, l.Items.Behavior, l.Wraps);
    // A single line stands at row 61. With the set's name below it, the two lines stand at 55 and
    // 70, spread around about the same place.
    Lay(oneSet ? l.LevelLine : l.LevelAndSetLines);
    Menu->ParseBehavior(StartBehavior(l.StartLocked, l.StartWithManual, l.Start));
    Menu->ParseBehavior(CurrentLevel == FirstLevel ? l.PreviousAtFirstLevel : l.Previous);
    // The comparison is "less than", so a current level beyond LastLevel also gets the end-of-list
    // behaviour.
    Menu->ParseBehavior(CurrentLevel < LastLevel ? l.Next : l.NextAtLastLevel);
    // Set on each build of the main page, because QuitPage changes the same field and its colour
    // would otherwise remain after a return from there.
    MouseState.CursorColor = kMainPageCursor;
    LoadPreviewPictures(false);
}

// ---- Page 2, setup -----------------------------------------------------------------------------

struct TSetupPageLayout {
    TLayout BackAndScreen{"1-01,2-11,3-11,", "1055,2135,3175,", "011-A0101,021-A0002,"};
    // Items 7, 8 and 9 are placed here but get no row yet. Their rows follow only when there is
    // music or more than one language.
    TLayout Settings{"4-11,5-11,6-11,7-11,8-11,9-11,10-11,", "4215,5295,6315,10255,", "051-A0102,061-A0202,101-A0102,"};
    const char* Shadow = "041-A0102,";
    const char* ShadowUnavailable = "042-A0000,";
    const char* AntiAliasing = "031-A0102,";
    const char* AntiAliasingUnavailable = "032-A0000,";
    const char* LanguageRow = "9455,";
    // The final 0 is the tens digit of the count, so 2 languages give "091-A0202,". This holds for
    // counts up to 9; a larger one would make the string a digit too long.
    const char* LanguageBehaviorHead = "091-A0";  // then the number of languages
    const char* LanguageBehaviorTail = "02,";
    // The placement is empty because Settings has already placed items 7 and 8.
    TLayout Music{"", "7355,8395,", "071-A0002,081-A5002,"};
    const char* Wraps = "2,6,7,8,9,";
};
constexpr TSetupPageLayout kSetupPage{};

constexpr std::int32_t kSetupSpacing = -3;

std::uint8_t ByteCount(int n) {
    // The value is clamped before the cast, which would otherwise wrap: 300 becomes 255 instead of
    // 44, and -1 becomes 0 instead of 255.
    return static_cast<std::uint8_t>(std::clamp(n, 0, 255));
}

// The multisample table of the mode chosen on the setup page: a window's or a full screen's.
const std::array<bool, 17>& ChosenModeTable() {
    const std::string code = DisplayModes.Get(DisplayModeIndex);
    // The first two characters of a screen code are the colour depth, with "99" for a window. An
    // empty code does not match and so selects the full-screen table.
    return code.compare(0, 2, "99") == 0 ? MultiSampleCaps.Windowed : MultiSampleCaps.Fullscreen;
}

void SetupPage(TMenuText& Text) {
    SetText(1, Say(kBack, kBackGerman), 0, kSetupSpacing);
    // The screen code holds two digits of depth and four each for width and height, so
    // "9908000600" reads "WINDOW 800 X 600".
    SetText(2, Labelled("SCREEN: ", "BILDSCHIRM: ", Text.FormatSetting(0)), 0, kSetupSpacing);
    // This call can also lower MultiSampleCaps.EditLevel to what the chosen mode can do. With
    // level 8 set and a table that allows 1, 2 and 4, it stores 4 and returns "4-FOLD" in English.
    SetText(3, "ANTI-ALIASING: " + Text.FormatSetting(15), 0, kSetupSpacing);
    SetText(4, Labelled("SHADOW: ", "SCHATTEN: ", Text.FormatSetting(1)), 0, kSetupSpacing);
    SetText(5, std::string(), 0, kSetupSpacing);
    SetText(6, "SOUND: " + Text.FormatSetting(10), 0, kSetupSpacing);
    if (MusicTrackCount > 0) {
        SetText(7, Labelled("MUSIC: ", "MUSIK: ", Text.FormatSetting(11)), 0, kSetupSpacing);
        // MusicVolume 0 is shown as 2 and 49 as 100. StartMenuMusic uses the same formula, so the
        // number shown is the volume passed on for the menu music.
        SetText(8, Labelled("VOLUME MUSIC: ", "LAUTST\xC4" "RKE MUSIK: ", vcl::IntToStr(2 * MusicVolume + 2)), 0,
                kSetupSpacing);
    }
    SetText(9, Labelled("LANGUAGE: ", "SPRACHE: ", Text.FormatSetting(30)), 0, kSetupSpacing);
    SetText(10,
            OnlyDefaultGraphics ? Say("ONLY DEFAULT GRAPHICS: ON", "NUR STANDARD-GRAFIK: AN")
                                : Say("ONLY DEFAULT GRAPHICS: OFF", "NUR STANDARD-GRAFIK: AUS"),
            0, kSetupSpacing);

    const TSetupPageLayout& l = kSetupPage;
    Lay(l.BackAndScreen);
    Lay(l.Settings);
    Menu->ParseBehavior(StencilAvailable ? l.Shadow : l.ShadowUnavailable);
    // Entry 1 tells whether the mode can do any multisampling. AntiAliasingText tests the same
    // entry and shows "off" without it, so text and behaviour agree.
    Menu->ParseBehavior(ChosenModeTable()[1] ? l.AntiAliasing : l.AntiAliasingUnavailable);
    // With a single language there is nothing to choose, so item 9 has its text but gets neither
    // row nor behaviour.
    if (LanguageCount > 1) {
        Menu->ParseRows(l.LanguageRow);
        Menu->ParseBehavior(l.LanguageBehaviorHead + vcl::IntToStr(LanguageCount) + l.LanguageBehaviorTail);
    }
    if (MusicTrackCount > 0)
        Lay(l.Music);
    Menu->ParseWrapList(l.Wraps);

    Item(2).ChoiceCount = ByteCount(DisplayModes.Count());
    // Choices count from 1 while the indexes behind them count from 0, hence the + 1 here and for
    // music, volume and language below.
    Item(2).Choice = ByteCount(DisplayModeIndex + 1);
    Item(6).Choice = SoundOn ? 1 : 2;
    if (MusicTrackCount > 0) {
        // The two extra choices are "off" (MusicChoice 0) and "random" (1); tracks begin at 2.
        // Five tracks make 7 choices, and the first track is choice 3.
        Item(7).ChoiceCount = ByteCount(MusicTrackCount + 2);
        Item(7).Choice = ByteCount(MusicChoice + 1);
        Item(8).Choice = ByteCount(MusicVolume + 1);
    }
    if (LanguageCount > 1)
        Item(9).Choice = ByteCount(Language + 1);
    // This has to follow the layouts above, because it replaces the active look and action they
    // gave these items.
    if (!SoundDevicePresent)
        for (int i : {6, 7, 8})
            MakeInactive(i);
}

// ---- Page 3, information -----------------------------------------------------------------------

constexpr TItemText kInformationTexts[] = {
    {1, kBack, kBackGerman, 0, 0, {}},
    {2, "PROGRAM-INFOS", "PROGRAMMINFOS", 0, 0, {}},
    {3, "HOW TO PLAY", "ANLEITUNG", 0, 0, {}},
    {4, "CREDITS", "CREDITS", 0, 0, {}},
    {5, "HI-SCORES", "EHRENHALLE", 0, 0, {}},
};
// The behaviours of items 2 to 5 end in 10 to 13, the numbers of the pages that
// BuildInformationPage fills.
constexpr TLayout kInformationPage{"1-01,2-01,3-01,4-01,5-01,", "1080,2200,3260,4320,5380,",
                                   "011-A0101,021-A0110,031-A0111,041-A0112,051-A0113,"};

void InformationPage() {
    Write(kInformationTexts);
    Lay(kInformationPage);
}

// ---- Page 4, level and player ------------------------------------------------------------------

constexpr TItemText kLevelTexts[] = {
    {1, kBack, kBackGerman, 0, -3, {}},
    {2, ">", nullptr, 183, 0, {559, 602, 228, 271}},
    {3, "<", nullptr, 180, 0, {559, 602, 287, 330}},
};

struct TLevelPageLayout {
    const char* Placement = "1-01,2-01,3-01,4a30,5-01,6a30,7a30,8-30,9a30,11a20,12a20,";
    const char* PreviousAtFirstLevel = "032-A0104,";
    const char* Previous = "031-A0104,";
    const char* Next = "021-A0104,";
    const char* NextAtLastLevel = "022-A0104,";
    const char* Rows = "1040,2228,3287,4200,5400,6225,7145,8340,9120,12200,";
    const char* Labels = "011-A0101,043-A0000,063-A0000,073-A0000,083-A0000,093-A0000,123-A0000,";
    const char* StartLocked = "052-A0100,";
    const char* StartWithManual = "051-A0111,";
    const char* Start = "051-A0100,";
    // The player's name stands at row 480 when alone. With several sets, the set takes row 470 and
    // the name moves down to 520.
    TLayout PlayerAlone{"11-11,", "11480,", "111-A0104,"};  // fewer than two level sets
    TLayout LevelSet{"10-11,", "10470,", "101-A0104,"};
    TLayout PlayerBelowSet{"11-11,", "11520,", "111-A0104,"};
};
constexpr TLevelPageLayout kLevelPage{};

void LevelPage() {
    // Typing a name ends when the page is entered from another one. A rebuild of this same page
    // keeps it going.
    if (PreviousPage != pgLevelAndPlayer)
        NameEntryActive = false;
    const std::string level = vcl::IntToStr(CurrentLevel);
    // The path needs the folder's own spelling, not the shown name in capitals. The result stays
    // in TangramTarget and decides the wording of items 4 and 7 below.
    TangramTarget = vcl::FileExists("LEVELS\\" + CurrentSetFolder() + "\\TGR\\" + level + ".RTG");

    const int slot = RecordSlot(CurrentLevel);
    // RecordSlot can give a negative number, so it is tested before it serves as an index. Such a
    // level counts as having 0 points, which means no record.
    const std::uint16_t points = slot >= 0 ? RecordPoints[static_cast<std::size_t>(slot)] : 0;
    const bool record = points != 0;
    const bool severalSets = LevelSetList.Count() >= 2;

    Write(kLevelTexts);
    SetText(4, TangramTarget ? Say("SOLVED BY:", "GEL\xD6" "ST VON:") : Say("HISCORE:", "REKORD:"), -10, -3);
    SetText(5, Labelled("START ", "STARTE ", ProductName), 0, -3);
    // The slot is a valid index here, since record is true only if points were read from it.
    // Capitals are needed because the bitmap font has no small letters.
    SetText(6, record ? vcl::AnsiUpperCase(RecordNames[static_cast<std::size_t>(slot)]) : std::string("--"), -10, -3);
    SetText(7,
            TangramTarget ? Say("SILHOUETTE LEVEL", "SILHOUETTEN-LEVEL")
                          : Labelled("POINTS: ", "PUNKTE: ", record ? vcl::IntToStr(points) : std::string("--")),
            -10, -3);
    SetText(8, std::string(), 0, -3);
    SetText(9, "LEVEL: " + level, -10, -3);
    if (severalSets)
        SetText(10, "LEVELSET: " + CurrentSetName(), 0, -3);
    // The underscore marks the place where typing continues and appears only during name entry.
    SetText(11, Labelled("PLAYER: ", "SPIELER: ", PlayerName + (NameEntryActive ? "_" : "")), 0, -3);
    // The tutorial shows no level number and no record, so these texts are emptied again after
    // being written. The items are still placed and laid out like the others.
    if (CurrentLevel < 1)
        for (int i : {4, 6, 7, 9})
            Item(i).Text.clear();

    const TLevelPageLayout& l = kLevelPage;
    Menu->ParsePlacement(l.Placement);
    Menu->ParseBehavior(CurrentLevel == FirstLevel ? l.PreviousAtFirstLevel : l.Previous);
    Menu->ParseBehavior(CurrentLevel < LastLevel ? l.Next : l.NextAtLastLevel);
    Menu->ParseRows(l.Rows);
    Menu->ParseBehavior(l.Labels);
    Menu->ParseBehavior(StartBehavior(l.StartLocked, l.StartWithManual, l.Start));
    if (!severalSets) {
        Lay(l.PlayerAlone);
    } else {
        Lay(l.LevelSet);
        Lay(l.PlayerBelowSet);
    }
    // This page shows the large frame too, so its picture is loaded along with the small one.
    LoadPreviewPictures(true);
}

// ---- Page 90, level set solved -----------------------------------------------------------------

constexpr TItemText kSetSolvedTexts[] = {
    {1, kBack, kBackGerman, 80, -3, {}},
    {2, "CONGRATULATIONS!", "GRATULATION!", 80, -3, {}},
    {3, "YOU HAVE SOLVED THIS LEVELSET!", "SIE HABEN DAS LEVELSET GEL\xD6" "ST", 80, -3, {}},
};
constexpr TItemText kChangeSetText{4, "CHANGE LEVELSET", "LEVELSET WECHSELN", 80, -3, {}};
constexpr TLayout kSetSolvedPage{"1-01,2-11,3-11,", "1076,2170,3210,", "011-A0101,023-A0000,033-A0000,"};
constexpr TLayout kSetSolvedSetChoice{"4-11,5-11,", "4390,5430,", "043-A0000,051-A0190,"};

void SetSolvedPage() {
    const bool severalSets = LevelSetList.Count() > 1;
    Write(kSetSolvedTexts);
    if (severalSets) {
        Write(kChangeSetText);
        SetText(5, "LEVELSET: " + CurrentSetName(), 80, -3);
    }
    Lay(kSetSolvedPage);
    // The offer to change the set needs a second set to change to. Texts and layout of items 4 and
    // 5 hang on the same condition, so that neither appears without the other.
    if (severalSets)
        Lay(kSetSolvedSetChoice);
}

// ---- Page 98, language choice ------------------------------------------------------------------

constexpr TItemText kLanguageTitle{10, "CHOOSE LANGUAGE / W\xC4" "HLE SPRACHE:", nullptr, 0, 0, {}};
constexpr TLayout kLanguagePage{"10-11,", "10030,", "103-A0141,"};

void LanguagePage(TMenuText& Text) {
    Write(kLanguageTitle);
    Lay(kLanguagePage);
    // Called for its effect only, as the returned text is empty. It lays out up to 8 names from
    // "LANGS.TXT" as items 1 on, 40 rows apart from row 200, so item 3 stands at 280. The title is
    // item 10 and stays clear of them.
    Text.FormatSetting(98);
}

// ---- Page 99, quit question --------------------------------------------------------------------

constexpr TItemText kQuitTexts[] = {
    {1, "REALLY QUIT?", "WIRKLICH BEENDEN?", 50, 0, {}},
    {2, "YES", "JA", 50, 0, {}},
    {3, "NO", "NEIN", 50, 0, {}},
};
constexpr TLayout kQuitPage{"1-01,2K11,3k11,", "1320,2380,3380,", "013-A0000,021-A0100,031-A0101,"};
constexpr std::uint32_t kQuitPageCursor = 0xCCFFFF00;

void QuitPage() {
    Write(kQuitTexts);
    Lay(kQuitPage);
    MouseState.CursorColor = kQuitPageCursor;
}

} // namespace

namespace menutext_detail {

void FillPage(TMenuText& Text) {
    switch (CurrentPage) {
    case pgMain:
        MainPage();
        break;
    case pgSetup:
        SetupPage(Text);
        break;
    case pgInformation:
        InformationPage();
        break;
    case pgLevelAndPlayer:
        LevelPage();
        break;
    case pgProgramInfo:
    case pgManual:
    case pgCredits:
    case pgHallOfFame:
        // The four pages share one builder, which goes by InfoKind rather than by the page number
        // passed through here.
        BuildInformationPage(Text);
        break;
    case pgSetSolved:
        SetSolvedPage();
        break;
    case pgLanguageChoice:
        LanguagePage(Text);
        break;
    case pgQuitQuestion:
        QuitPage();
        break;
    default:
        break;  // no items
    }
}

} // namespace menutext_detail
