// The hint lines of every item that has one, in English and German, written into the lines the
// hint names while the others keep what they held; items and pages without a hint write
// nothing; a page built with its hints reset shows the hovered item's hint at once.
#include "PagesFixture.h"

#include <array>

namespace {

using Lines = std::array<const char*, 3>;  // nullptr: the line keeps its text

// The lines a hint writes in each language. A null line is itself a claim: the hint must leave the
// text that was there.
struct HintRow {
    std::uint8_t page;
    int item;
    Lines english, german;
};

const char* const kBack = "BACK TO MAIN MENU";
// The literal is split after \xDC because a hex escape takes in every hex digit that follows, and
// the C of "CK" is one. The final \xDC needs no split. The same holds for the other split texts
// below.
const char* const kBackGerman = "ZUR\xDC" "CK ZUM HAUPTMEN\xDC";

// The texts are compared letter for letter with what the menu writes, so a changed wording must be
// changed here as well. The languages may use different lines: the hint of item 6 on page 1 fills
// the last line in English and the last two in German.
const HintRow kHints[] = {
    {1, 1, {nullptr, nullptr, "START CAIRNFALL"}, {nullptr, nullptr, "CAIRNFALL STARTEN"}},
    {1, 3, {nullptr, nullptr, "SETUP GRAPHICS AND SOUND"}, {nullptr, nullptr, "GRAFIK UND SOUND EINSTELLEN"}},
    {1, 4, {nullptr, nullptr, "SHOWS THE MANUAL"}, {nullptr, nullptr, "ANLEITUNG ANZEIGEN"}},
    {1, 5, {nullptr, nullptr, "QUIT CAIRNFALL AND EXIT TO WINDOWS"},
     {nullptr, nullptr, "CAIRNFALL VERLASSEN UND ZUR\xDC" "CK ZU WINDOWS"}},
    {1, 6, {nullptr, nullptr, "CREDITS FOR PEOPLE WHO WORKED ON THE GAME"},
     {nullptr, "AUFLISTUNG DERJENIGEN,", "DIE AN DEM SPIEL MITGEWIRKT HABEN"}},
    {1, 12, {nullptr, nullptr, "LOAD PREVIOUS LEVEL"}, {nullptr, nullptr, "VORHERIGEN LEVEL LADEN"}},
    {1, 13, {nullptr, nullptr, "LOAD NEXT LEVEL"}, {nullptr, nullptr, "N\xC4" "CHSTEN LEVEL LADEN"}},
    {2, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {2, 2, {nullptr, nullptr, "CHANGE SCREEN RESOLUTION"}, {nullptr, nullptr, "BILDSCHIRMAUFL\xD6" "SUNG \xC4" "NDERN"}},
    {2, 3,
     {"CHANGE THE ANTI ALIASING QUALITY", "THE HIGHER THE VALUE, THE BETTER THE EDGE SMOOTHING WILL BECOME,",
      "BUT THE PC BECOMES SLOWER. DEACTIVATE ON OLDER SYSTEMS!"},
     {"ANTI-ALIASING QUALIT\xC4" "T EINSTELLEN.", "JE H\xD6" "HER DER WERT, DESTO BESSER WERDEN DIE KANTEN GEGL\xC4" "TTET,",
      "ABER DESTO LANGSAMER WIRD DER PC. AUF \xC4" "LTEREN SYSTEMEN DEAKTIVIEREN!"}},
    {2, 4, {nullptr, nullptr, "ENABLE / DISABLE OBJECT SHADOW"}, {nullptr, nullptr, "OBJEKT-SCHATTEN EIN- / AUSSCHALTEN"}},
    {2, 6, {nullptr, nullptr, "TURN SOUNDEFFECTS ON / OFF"}, {nullptr, nullptr, "SOUNDEFFEKTE EIN- / AUSSCHALTEN"}},
    {2, 7, {nullptr, nullptr, "CHOOSE BACKGROUND MUSIC"}, {nullptr, nullptr, "HINTERGRUNDMUSIK AUSW\xC4" "HLEN"}},
    {2, 8, {nullptr, nullptr, "SET VOLUME OF BACKGROUND MUSIC"},
     {nullptr, nullptr, "LAUTST\xC4" "RKE DER HINTERGRUNDMUSIK EINSTELLEN"}},
    {2, 9, {nullptr, nullptr, "CHANGE LANGUAGE"}, {nullptr, nullptr, "SPRACHE \xC4" "NDERN"}},
    {2, 10,
     {"IF ENABLED YOU WILL ONLY SEE A BLUE BACKGROUND AND THE", "DEFAULT STONES LIKE IN THE TUTORIALS WITHOUT ANIMATIONS",
      "OR DIFFERENT THEMES. USE THIS SETTINGS ONLY ON SLOW PCS."},
     {"FALLS AKTIVIET, BESCHR\xC4" "NKT SICH DIE GRAFIK AUF EINEN BL\xC4" "ULICHEN",
      "HINTERGRUND UND DEN VOREINGESTELLTEN STEINEN WIE IM TUTORIAL.", "VERWENDEN SIE DISEN MODUS NUR AUF LANGSAMEN PCS."}},
    {3, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {3, 2, {nullptr, nullptr, "INFOS ABOUT THE PROGRAM (E.G. VERSION)"}, {nullptr, nullptr, "INFOS \xDC" "BER PROGRAMMVERSION ETC."}},
    {3, 3, {nullptr, nullptr, "A SHORT EXPLANATION OF THE RULES AND GAME MODES"},
     {nullptr, nullptr, "EINE KURZE ERKL\xC4" "RUNG DER REGELN UND SPIELMODI"}},
    {3, 4, {nullptr, nullptr, "THE TEAM WHICH HAS CREATED KORVEN"}, {nullptr, nullptr, "DAS TEAM, DAS KORVEN ERSCHAFFEN HAT"}},
    {3, 5, {nullptr, nullptr, "HISCORE OF THE BEST PLAYERS"}, {nullptr, nullptr, "HISCORE DER BESTEN SPIELER"}},
    {4, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {4, 2, {nullptr, nullptr, "LOAD NEXT LEVEL"}, {nullptr, nullptr, "N\xC4" "CHSTEN LEVEL LADEN"}},
    {4, 3, {nullptr, nullptr, "LOAD PREVIOUS LEVEL"}, {nullptr, nullptr, "VORHERIGEN LEVEL LADEN"}},
    {4, 5, {nullptr, nullptr, "START STACKMEISTER"}, {nullptr, nullptr, "STACKMEISTER STARTEN"}},
    {4, 10, {nullptr, nullptr, "CHANGE LEVELSET (CLICK TO LOAD A NEW SET OF LEVELS)"}, {nullptr, nullptr, "NEUES LEVELSET LADEN"}},
    {4, 11, {nullptr, nullptr, "CLICK AND ENTER NAME OF PLAYER"}, {nullptr, nullptr, "KLICKEN UND SPIELERNAME EINGEBEN"}},
    {90, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {90, 5, {nullptr, nullptr, "CLICK TO CHANGE LEVELSET"}, {nullptr, nullptr, "KLICKEN, UM LEVELSET ZU WECHSELN"}},
};

// Pages 10 to 12 share their hints.
const HintRow kTextPageHints[] = {
    {0, 1, {nullptr, nullptr, kBack}, {nullptr, nullptr, kBackGerman}},
    {0, 2, {nullptr, nullptr, "BACK TO INFO MENU"}, {nullptr, nullptr, "ZUR\xDC" "CK ZUM MEN\xDC INFOS"}},
    {0, 3, {nullptr, nullptr, "PREVIOUS PAGE"}, {nullptr, nullptr, "VORHERIGE SEITE"}},
    {0, 4, {nullptr, nullptr, "NEXT PAGE"}, {nullptr, nullptr, "N\xC4" "CHSTE SEITE"}},
};

// Puts marker texts into the three lines before each hint is built, so a line the hint writes can
// be told from one it leaves alone.
class PageHintTest : public PagesTest {
protected:
    // The lines after hovering Item on Page, starting from lines that say what they held.
    std::array<std::string, 3> Hover(std::uint8_t page, int item, std::uint8_t language) {
        CurrentPage = page;
        Language = language;
        // Hover is cleared from all other items, so a hint can come from this one item at most. An
        // item number on a page without such a hint is allowed and leaves the markers standing.
        for (int i = 1; i <= 25; ++i)
            Item(i).Hovered = i == item;
        HintLines.Texts = {"HELD 1", "HELD 2", "HELD 3"};
        // Only the hint is built, not the page, so the outcome rests on page, language and hovered
        // item rather than on the page's contents.
        text.BuildHint();
        return HintLines.Texts;
    }
    // Checks one row in both languages. The page comes from the second argument and not from the
    // row, which lets the shared rows of the text pages carry 0 there.
    void Expect(const HintRow& h, std::uint8_t page) {
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            SCOPED_TRACE("page " + std::to_string(page) + " item " + std::to_string(h.item) +
                         (language ? " German" : " English"));
            const auto got = Hover(page, h.item, language);
            const Lines& want = language ? h.german : h.english;
            for (std::size_t j = 0; j < 3; ++j) {
                // A null entry stands for the marker of its line: index 0 expects "HELD 1", index
                // 2 expects "HELD 3".
                EXPECT_EQ(got[j], want[j] ? want[j] : "HELD " + std::to_string(j + 1)) << "line " << j;
                // The hint layout is applied: each line is laid out as long as its text.
                EXPECT_EQ(HintLines.Length[j], got[j].size()) << "line " << j;
                // Checked for kept lines as well as written ones, since the layout covers all
                // three lines each time.
                EXPECT_EQ(HintLines.Font[j], 2) << "line " << j;
            }
        }
    }
};

TEST_F(PageHintTest, EveryItemsHint) {
    for (const HintRow& h : kHints)
        Expect(h, h.page);
    // Twelve checks from four rows: each shared row is tried on the program information, the
    // manual and the credits.
    for (std::uint8_t page : {pgProgramInfo, pgManual, pgCredits})
        for (const HintRow& h : kTextPageHints)
            Expect(h, page);
}

// With one set the last line speaks of the player's name alone, with two it names the level sets
// too. The line before it is the same in both cases, and the first line is left alone.
TEST_F(PageHintTest, TheLevelAndPlayerHintNamesLevelSetsOnlyWhenThereAreSeveral) {
    const struct {
        vcl::TStringList sets;
        Lines english, german;
    } cases[] = {
        {{"MAIN"},
         {nullptr, "CHOOSE LEVEL, VIEW HIGH SCORES", "AND CHANGE PLAYERS NAME"},
         {nullptr, "LEVEL AUSW\xC4" "HLEN, REKORDE ANZEIGEN", "UND SPIELERNAME \xC4" "NDERN"}},
        {{"MAIN", "EXTRA"},
         {nullptr, "CHOOSE LEVEL, VIEW HIGH SCORES", "CHANGE LEVELSETS & PLAYERS NAME"},
         {nullptr, "LEVEL AUSW\xC4" "HLEN, REKORDE ANZEIGEN", "LEVELSETS WECHSELN & SPIELERNAME \xC4" "NDERN"}},
    };
    for (const auto& c : cases) {
        // The hint is built from the list as it stands at that moment, so the set list must be in
        // place before Expect runs.
        LevelSetList = c.sets;
        Expect({pgMain, 2, c.english, c.german}, pgMain);
    }
}

TEST_F(PageHintTest, ItemsAndPagesWithoutAHint) {
    // Single items without a hint on pages where other items have one. The loop below adds every
    // item of three pages that have no hints and of the page numbers 0 and 50.
    std::vector<std::pair<std::uint8_t, int>> none = {{1, 7}, {1, 8}, {1, 9}, {2, 5}, {4, 4}, {4, 6}, {4, 12}, {90, 2},
                                                      {90, 4}, {10, 5}, {11, 6}, {12, 9}};
    for (int item = 1; item <= 25; ++item)
        for (std::uint8_t page : {pgHallOfFame, pgLanguageChoice, pgQuitQuestion, std::uint8_t{0}, std::uint8_t{50}})
            none.emplace_back(page, item);
    for (const auto& n : none)
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            SCOPED_TRACE("page " + std::to_string(n.first) + " item " + std::to_string(n.second));
            // All three markers must still be there. Clearing the lines would be a failure too,
            // because an item without a hint writes nothing at all.
            EXPECT_EQ(Hover(n.first, n.second, language), (std::array<std::string, 3>{"HELD 1", "HELD 2", "HELD 3"}));
        }
    // A language without texts writes no hint.
    EXPECT_EQ(Hover(pgMain, 1, 2), (std::array<std::string, 3>{"HELD 1", "HELD 2", "HELD 3"}));
}

// The two builds differ in their argument alone. With true the old lines are emptied and the
// hovered item's hint is written; with false they stay, although item 6 is still hovered.
TEST_F(PageHintTest, ABuiltPageShowsTheHoveredItemsHint) {
    // Set before the build, which must find the hovered item to write its hint.
    Item(6).Hovered = true;
    HintLines.Texts = {"OLD 1", "OLD 2", "OLD 3"};
    CurrentPage = pgMain;
    Language = lgGerman;
    text.BuildPage(true);
    // The first line is empty and not "OLD 1": the German hint writes the last two lines, so the
    // first shows that the reset came before the hint.
    EXPECT_EQ(HintLines.Texts, (std::array<std::string, 3>{"", "AUFLISTUNG DERJENIGEN,", "DIE AN DEM SPIEL MITGEWIRKT HABEN"}));
    EXPECT_TRUE(Item(6).Hovered) << "the item stays hovered across the build";

    HintLines.Texts = {"OLD 1", "OLD 2", "OLD 3"};
    text.BuildPage(false);
    EXPECT_EQ(HintLines.Texts, (std::array<std::string, 3>{"OLD 1", "OLD 2", "OLD 3"})) << "hints kept";
}

} // namespace
