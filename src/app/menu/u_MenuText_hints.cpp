// What an item says on the hint lines while the mouse rests on it, in English and German.
#include "u_MenuText.h"
#include "u_MenuText_internal.h"

#include <array>

using namespace menutext_detail;

namespace {

// Turns the hovered item of the current page into hint lines by a table lookup. BuildHint walks
// kHints, keeps the rows whose page range, item and level set condition fit, and writes their
// texts for the current language into the shared HintLines with the product name filled in. TSets
// is that level set condition: it lets one item have different hints depending on how many sets
// are installed. Afterwards the hint layout is parsed, whether or not a row matched.
enum class TSets { Any, FewerThanTwo, TwoOrMore };

// One item's hint on pages FirstPage..LastPage: lines 0 to 2 of each language, nullptr for a
// line the hint leaves as it is. "%P" stands for the product name.
struct THintText {
    // Both ends belong to the range and are compared as numbers with CurrentPage, so a row that
    // spans several pages depends on the order of the page constants.
    std::uint8_t FirstPage, LastPage;
    // Slot number of the item, used to look up its Hovered flag.
    std::uint8_t Item;
    // The index in the array is the index in HintLines.Texts. A one-line hint therefore sits at
    // index 2, with nullptr in the two places before it.
    std::array<const char*, 3> English;
    std::array<const char*, 3> German;
    // Rows that leave this out apply whatever the number of level sets.
    TSets Sets = TSets::Any;
};

constexpr const char* kBack = "BACK TO MAIN MENU";
// The letters outside ASCII are single Windows-1252 bytes, \xDC being the capital U umlaut. The
// literal is split after the escape because a hex escape takes in every hex digit that follows:
// unsplit, the C of CK would be read as part of the number.
constexpr const char* kBackGerman = "ZUR\xDC" "CK ZUM HAUPTMEN\xDC";
constexpr const char* kNextLevel = "LOAD NEXT LEVEL";
constexpr const char* kNextLevelGerman = "N\xC4" "CHSTEN LEVEL LADEN";
constexpr const char* kPreviousLevel = "LOAD PREVIOUS LEVEL";
constexpr const char* kPreviousLevelGerman = "VORHERIGEN LEVEL LADEN";

// Rows are tried from top to bottom and the search does not stop at a match, so when two rows fit,
// the later one overwrites the lines both of them set. The two rows for item 2 of the main page
// avoid this through opposite set conditions. The two languages of a row may fill different lines,
// as the credits hint does: one line in English, two in German. An item without a row writes no
// hint.
const THintText kHints[] = {
    {pgMain, pgMain, 1, {nullptr, nullptr, "START %P"}, {nullptr, nullptr, "%P STARTEN"}},
    {pgMain, pgMain, 2, {nullptr, "CHOOSE LEVEL, VIEW HIGH SCORES", "AND CHANGE PLAYERS NAME"},
     {nullptr, "LEVEL AUSW\xC4" "HLEN, REKORDE ANZEIGEN", "UND SPIELERNAME \xC4" "NDERN"}, TSets::FewerThanTwo},
    {pgMain, pgMain, 2, {nullptr, "CHOOSE LEVEL, VIEW HIGH SCORES", "CHANGE LEVELSETS & PLAYERS NAME"},
     {nullptr, "LEVEL AUSW\xC4" "HLEN, REKORDE ANZEIGEN", "LEVELSETS WECHSELN & SPIELERNAME \xC4" "NDERN"},
     TSets::TwoOrMore},
    {pgMain, pgMain, 3, {nullptr, nullptr, "SETUP GRAPHICS AND SOUND"}, {nullptr, nullptr, "GRAFIK UND SOUND EINSTELLEN"}},
    {pgMain, pgMain, 4, {nullptr, nullptr, "SHOWS THE MANUAL"}, {nullptr, nullptr, "ANLEITUNG ANZEIGEN"}},
    {pgMain, pgMain, 5, {nullptr, nullptr, "QUIT %P AND EXIT TO WINDOWS"},
     {nullptr, nullptr, "%P VERLASSEN UND ZUR\xDC" "CK ZU WINDOWS"}},
    {pgMain, pgMain, 6, {nullptr, nullptr, "CREDITS FOR PEOPLE WHO WORKED ON THE GAME"},
     {nullptr, "AUFLISTUNG DERJENIGEN,", "DIE AN DEM SPIEL MITGEWIRKT HABEN"}},
    {pgMain, pgMain, 12, {nullptr, nullptr, kPreviousLevel}, {nullptr, nullptr, kPreviousLevelGerman}},
    {pgMain, pgMain, 13, {nullptr, nullptr, kNextLevel}, {nullptr, nullptr, kNextLevelGerman}},

    {pgSetup, pgSetup, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {pgSetup, pgSetup, 2, {nullptr, nullptr, "CHANGE SCREEN RESOLUTION"},
     {nullptr, nullptr, "BILDSCHIRMAUFL\xD6" "SUNG \xC4" "NDERN"}},
    {pgSetup, pgSetup, 3,
     {"CHANGE THE ANTI ALIASING QUALITY", "THE HIGHER THE VALUE, THE BETTER THE EDGE SMOOTHING WILL BECOME,",
      "BUT THE PC BECOMES SLOWER. DEACTIVATE ON OLDER SYSTEMS!"},
     {"ANTI-ALIASING QUALIT\xC4" "T EINSTELLEN.", "JE H\xD6" "HER DER WERT, DESTO BESSER WERDEN DIE KANTEN GEGL\xC4" "TTET,",
      "ABER DESTO LANGSAMER WIRD DER PC. AUF \xC4" "LTEREN SYSTEMEN DEAKTIVIEREN!"}},
    {pgSetup, pgSetup, 4, {nullptr, nullptr, "ENABLE / DISABLE OBJECT SHADOW"},
     {nullptr, nullptr, "OBJEKT-SCHATTEN EIN- / AUSSCHALTEN"}},
    {pgSetup, pgSetup, 6, {nullptr, nullptr, "TURN SOUNDEFFECTS ON / OFF"},
     {nullptr, nullptr, "SOUNDEFFEKTE EIN- / AUSSCHALTEN"}},
    {pgSetup, pgSetup, 7, {nullptr, nullptr, "CHOOSE BACKGROUND MUSIC"}, {nullptr, nullptr, "HINTERGRUNDMUSIK AUSW\xC4" "HLEN"}},
    {pgSetup, pgSetup, 8, {nullptr, nullptr, "SET VOLUME OF BACKGROUND MUSIC"},
     {nullptr, nullptr, "LAUTST\xC4" "RKE DER HINTERGRUNDMUSIK EINSTELLEN"}},
    {pgSetup, pgSetup, 9, {nullptr, nullptr, "CHANGE LANGUAGE"}, {nullptr, nullptr, "SPRACHE \xC4" "NDERN"}},
    {pgSetup, pgSetup, 10,
     {"IF ENABLED YOU WILL ONLY SEE A BLUE BACKGROUND AND THE", "DEFAULT STONES LIKE IN THE TUTORIALS WITHOUT ANIMATIONS",
      "OR DIFFERENT THEMES. USE THIS SETTINGS ONLY ON SLOW PCS."},
     {"FALLS AKTIVIET, BESCHR\xC4" "NKT SICH DIE GRAFIK AUF EINEN BL\xC4" "ULICHEN",
      "HINTERGRUND UND DEN VOREINGESTELLTEN STEINEN WIE IM TUTORIAL.",
      "VERWENDEN SIE DISEN MODUS NUR AUF LANGSAMEN PCS."}},

    {pgInformation, pgInformation, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {pgInformation, pgInformation, 2, {nullptr, nullptr, "INFOS ABOUT THE PROGRAM (E.G. VERSION)"},
     {nullptr, nullptr, "INFOS \xDC" "BER PROGRAMMVERSION ETC."}},
    {pgInformation, pgInformation, 3, {nullptr, nullptr, "A SHORT EXPLANATION OF THE RULES AND GAME MODES"},
     {nullptr, nullptr, "EINE KURZE ERKL\xC4" "RUNG DER REGELN UND SPIELMODI"}},
    {pgInformation, pgInformation, 4, {nullptr, nullptr, "THE TEAM WHICH HAS CREATED KORVEN"},
     {nullptr, nullptr, "DAS TEAM, DAS KORVEN ERSCHAFFEN HAT"}},
    {pgInformation, pgInformation, 5, {nullptr, nullptr, "HISCORE OF THE BEST PLAYERS"},
     {nullptr, nullptr, "HISCORE DER BESTEN SPIELER"}},

    {pgLevelAndPlayer, pgLevelAndPlayer, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {pgLevelAndPlayer, pgLevelAndPlayer, 2, {nullptr, nullptr, kNextLevel}, {nullptr, nullptr, kNextLevelGerman}},
    {pgLevelAndPlayer, pgLevelAndPlayer, 3, {nullptr, nullptr, kPreviousLevel},
     {nullptr, nullptr, kPreviousLevelGerman}},
    {pgLevelAndPlayer, pgLevelAndPlayer, 5, {nullptr, nullptr, "START STACKMEISTER"},
     {nullptr, nullptr, "STACKMEISTER STARTEN"}},
    {pgLevelAndPlayer, pgLevelAndPlayer, 10, {nullptr, nullptr, "CHANGE LEVELSET (CLICK TO LOAD A NEW SET OF LEVELS)"},
     {nullptr, nullptr, "NEUES LEVELSET LADEN"}},
    {pgLevelAndPlayer, pgLevelAndPlayer, 11, {nullptr, nullptr, "CLICK AND ENTER NAME OF PLAYER"},
     {nullptr, nullptr, "KLICKEN UND SPIELERNAME EINGEBEN"}},

    {pgProgramInfo, pgCredits, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {pgProgramInfo, pgCredits, 2, {nullptr, nullptr, "BACK TO INFO MENU"}, {nullptr, nullptr, "ZUR\xDC" "CK ZUM MEN\xDC INFOS"}},
    {pgProgramInfo, pgCredits, 3, {nullptr, nullptr, "PREVIOUS PAGE"}, {nullptr, nullptr, "VORHERIGE SEITE"}},
    {pgProgramInfo, pgCredits, 4, {nullptr, nullptr, "NEXT PAGE"}, {nullptr, nullptr, "N\xC4" "CHSTE SEITE"}},

    {pgSetSolved, pgSetSolved, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {pgSetSolved, pgSetSolved, 5, {nullptr, nullptr, "CLICK TO CHANGE LEVELSET"},
     {nullptr, nullptr, "KLICKEN, UM LEVELSET ZU WECHSELN"}},
};

// The list is counted at each call, so a hint follows the number of sets at that moment. An empty
// list counts as fewer than two.
bool SetsMatch(TSets Sets) {
    switch (Sets) {
    case TSets::FewerThanTwo:
        return LevelSetList.Count() < 2;
    case TSets::TwoOrMore:
        return LevelSetList.Count() >= 2;
    default:
        return true;
    }
}

// Text must not be nullptr, since a std::string is built from it; BuildHint checks each line
// before calling.
std::string WithProductName(const char* Text) {
    std::string s = Text;
    // The search goes on behind the inserted name, not at its start. In "START %P" the mark is at
    // position 6, so with a name of 8 letters the next search begins at 14. A name that itself
    // contained the mark would otherwise be replaced again without end.
    for (std::size_t at = s.find("%P"); at != std::string::npos; at = s.find("%P", at + ProductName.size()))
        s.replace(at, 2, ProductName);
    return s;
}

} // namespace

// Lines are only overwritten here, not cleared: whatever a matching row leaves as nullptr keeps
// its earlier text. A caller that wants old hints gone has to reset them first, as BuildPage does
// with ResetHint before it fills the page.
void TMenuText::BuildHint() {
    // In any other language no line is written, but the layout below is still parsed.
    if (Language == lgEnglish || Language == lgGerman) {
        for (const THintText& h : kHints) {
            // Hovered is read from the item slots, so the page must already be filled when this
            // runs. The set condition comes last and is checked only for a row whose page and item
            // already fit.
            if (CurrentPage < h.FirstPage || CurrentPage > h.LastPage || !Item(h.Item).Hovered || !SetsMatch(h.Sets))
                continue;
            // The outer test lets only two languages through, so everything that is not English
            // here is German.
            const std::array<const char*, 3>& lines = Language == lgEnglish ? h.English : h.German;
            for (std::size_t j = 0; j < lines.size(); ++j)
                if (lines[j])
                    HintLines.Texts[j] = WithProductName(lines[j]);
        }
    }
    // Parsed after the texts are in place, and also when no item is hovered.
    Menu->ParseHintLayout(kHintLayout);
}
