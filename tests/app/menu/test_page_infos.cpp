// The information pages: which text file is shown, how it is cut into text pages and how the
// page buttons follow, the manual's own button, the lines' alignment, style and colour, the
// version line of the program information, a missing file, and lines that would otherwise
// break the layout.
#include "PagesFixture.h"

#include "vcl/Numbers.h"

#include <cstdlib>

namespace {

// Colours are 0xRRGGBB here but go into the text files as decimal numbers, one per line: kRed is
// written as 16711680 and kGreen as 65280.
constexpr int kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Turns a design coordinate into a window pixel. The design is 800 wide and the window 1024, so
// the factor is 1.28: Px(520) is 665.6, rounded to 666.
int Px(int design) { return static_cast<int>(vcl::Round(design * 1.28)); }

// Each test writes text files, sets the information page's globals through Show and then reads the
// built menu lines back with Item. Items 1, 3 and 4 are the buttons; the text itself starts at
// item 5.
class InfoPageTest : public PagesTest {
protected:
    // A text with the three colour lines and Count numbered lines "-4 LINE n".
    void WriteText(const std::string& name, int count) {
        // The first three lines of a text file are its colour table and the text begins on the
        // fourth. A count of 0 therefore gives a file that exists but has no text, which is not
        // the same case as a missing file.
        vcl::TStringList lines{std::to_string(kRed), std::to_string(kGreen), std::to_string(kBlue)};
        for (int n = 1; n <= count; ++n)
            lines.Add("-4 LINE " + std::to_string(n));
        WriteList(name, lines);
    }
    // Page and kind are separate because a text can be shown on another page than its own, as the
    // credits are on the manual's page. The globals are set before Build, so that the page is
    // built from the new values.
    void Show(std::uint8_t page, std::uint8_t kind, std::uint8_t subPage, std::uint8_t language = lgEnglish) {
        InfoKind = kind;
        InfoSubPage = subPage;
        Build(page, language);
    }
    // The numbers n of the lines "LINE n" items 5 on show, in item order.
    std::vector<int> ShownLines() {
        std::vector<int> shown;
        // The rfind at position 0 is a prefix test, and the + 5 skips "LINE " to reach the number.
        // A line whose text was replaced, such as by the version, drops out of the result.
        for (int i = 5; i <= 25; ++i)
            if (Item(i).Kind != ikEmpty && Item(i).Text.rfind("LINE ", 0) == 0)
                shown.push_back(std::atoi(Item(i).Text.c_str() + 5));
        return shown;
    }
    // Both ends are included; a last below first gives an empty list.
    static std::vector<int> Range(int first, int last) {
        std::vector<int> v;
        for (int n = first; n <= last; ++n)
            v.push_back(n);
        return v;
    }
};

// Sub-pages count from 0 and hold eight lines here, so 17 lines split into 1 to 8, 9 to 16 and 17.
// The cases sit on both sides of each full page, where a wrong page count would show as a button
// too many or too few.
TEST_F(InfoPageTest, TextPagesAndTheirButtons) {
    const struct {
        const char* what;
        int lines;
        std::uint8_t subPage;
        std::vector<int> shown;
        bool previous, next;  // active
        bool buttonsShown;
    } cases[] = {
        {"eight lines: one text page, no buttons", 8, 0, Range(1, 8), false, false, false},
        {"nine lines, first page", 9, 0, Range(1, 8), false, true, true},
        {"nine lines, second page: the last line", 9, 1, {9}, true, false, true},
        {"sixteen lines, second page", 16, 1, Range(9, 16), true, false, true},
        {"seventeen lines, second page", 17, 1, Range(9, 16), true, true, true},
        {"seventeen lines, third page", 17, 2, {17}, true, false, true},
        {"no lines at all", 0, 0, {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten for each case, so what is shown must come from a fresh read
        // of it.
        WriteText("INFOS\\CREDITS0.TXT", c.lines);
        Show(pgCredits, pgCredits, c.subPage);
        EXPECT_EQ(ShownLines(), c.shown);
        EXPECT_EQ(Item(3).Kind, c.previous ? ikActive : ikInactive);
        EXPECT_EQ(Item(4).Kind, c.next ? ikActive : ikInactive);
        // An inactive button is not a hidden one. While the text has several pages, both buttons
        // keep their label and place and just the kind changes; with a single page both are blank
        // and have no position.
        EXPECT_EQ(Item(3).Text, c.buttonsShown ? "< PAGE" : "");
        EXPECT_EQ(Item(4).Text, c.buttonsShown ? "PAGE >" : "");
        if (c.buttonsShown) {
            EXPECT_EQ(Item(3).Y, Px(520));
            EXPECT_EQ(Item(4).Y, Px(520));
            EXPECT_EQ(Item(3).TargetPage, pgCredits) << "the buttons stay on the page";
            EXPECT_EQ(Item(4).TargetPage, pgCredits);
            // The width is divided into 26 columns of about 39.4 pixels, so column 3 starts at
            // 118.15, which gives X = 118.
            EXPECT_EQ(Item(3).X, Px(0) + static_cast<int>(vcl::Round(1024.0 / 26 * 3))) << "left on column 3";
            // The mirrored position: the right edge, not X, lies three columns from the window's
            // right side. One pixel of tolerance covers the rounding of the item's position.
            EXPECT_NEAR(Item(4).X + Item(4).Width, 1024.0 - 1024.0 / 26 * 3, 1.0) << "right on column 3";
        } else {
            EXPECT_EQ(Item(3).Y, 0);
            EXPECT_EQ(Item(4).Y, 0);
            EXPECT_EQ(Item(3).TextLength, 0);
        }
        EXPECT_EQ(Item(1).Text, "BACK TO MAIN MENU");
        EXPECT_EQ(Item(1).TargetPage, pgMain);
        EXPECT_EQ(Item(1).Y, Px(80));
    }
}

// The number of lines, the font and the line step follow the page, not the text: the same credits
// file is cut differently on its own page and on the manual's page. The second sub-page is used,
// so a wrong page length also shifts the first line.
TEST_F(InfoPageTest, LinesOfATextPage) {
    WriteText("INFOS\\CREDITS1.TXT", 20);
    const struct {
        const char* what;
        std::uint8_t page;
        int perPage, font, step, spacing;
    } cases[] = {
        {"the credits on their own page: eight lines of font 1", pgCredits, 8, 1, 40, -2},
        {"the credits on the manual's page: thirteen lines of font 3", pgManual, 13, 3, 25, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show(c.page, pgCredits, 1, lgGerman);
        // On the credits page this is 9 to 16. On the manual's page it starts at 14 and is cut at
        // the end of the text, 14 to 20 instead of 14 to 26.
        EXPECT_EQ(ShownLines(), Range(c.perPage + 1, std::min(20, 2 * c.perPage)));
        // The second condition ends the loop with the text, so the manual's page is checked for
        // seven lines and not for the six empty items after them.
        for (int i = 0; i < c.perPage && c.perPage + 1 + i <= 20; ++i) {
            SCOPED_TRACE(i);
            const TLine& l = Item(5 + i);
            EXPECT_EQ(l.Y, Px(140 + c.step * i));
            EXPECT_EQ(l.Font, c.font);
            EXPECT_FALSE(l.HasHint);
            EXPECT_EQ(l.Kind, 4);
            EXPECT_EQ(l.LetterSpacing, c.spacing);
            // Centred means X + Width / 2 = 512. Both sides are doubled to stay clear of half
            // pixels, so the tolerance of 2 is one pixel of X.
            EXPECT_NEAR(2.0 * l.X + l.Width, 1024.0, 2.0) << "centred";
        }
        // The credits keep their own buttons wherever they are shown.
        EXPECT_EQ(Item(1).Text, "ZUR\xDC" "CK ZUM HAUPTMEN\xDC");
        EXPECT_EQ(Item(3).Text, "< SEITE");
        EXPECT_EQ(Item(4).Text, "SEITE >");
        // The target is the page on show. With the credits' own page as target, turning a page
        // inside the manual would leave the manual.
        EXPECT_EQ(Item(3).TargetPage, c.page);
    }
}

// Item 4 here depends on the sub-page and on StartAfterManual, not on how much text there is. Five
// lines would fill one page at most, yet the button stays active; for German this test writes no
// text at all.
TEST_F(InfoPageTest, TheManualsButton) {
    WriteText("INFOS\\MANUAL0.TXT", 5);
    // Sub-page 3 is the last one. Its OK leads to the main page, or to no page when the manual is
    // shown before the first game.
    const struct {
        std::uint8_t subPage;
        bool startAfterManual;
        const char* english;
        const char* german;
        int offset, target;
    } cases[] = {
        {0, false, "NEXT", "WEITER", 9, pgManual},
        {1, true, "NEXT", "WEITER", 9, pgManual},
        {2, false, "NEXT", "WEITER", 9, pgManual},
        {3, false, "OK", "OK", 0, pgMain},
        {3, true, "OK", "OK", 0, pgNone},  // the click starts the game
    };
    for (const auto& c : cases) {
        // The language also serves as a condition below, which works because lgEnglish is 0 and
        // lgGerman is not.
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            SCOPED_TRACE(std::to_string(c.subPage) + (c.startAfterManual ? " before the first game" : "") +
                         (language ? " German" : " English"));
            StartAfterManual = c.startAfterManual;
            Show(pgManual, pgManual, c.subPage, language);
            const TLine& next = Item(4);
            EXPECT_EQ(next.Text, language ? c.german : c.english);
            EXPECT_EQ(next.Kind, ikActive) << "whatever the text's length";
            EXPECT_EQ(next.TargetPage, c.target);
            EXPECT_EQ(next.OffsetX, c.offset);
            EXPECT_EQ(next.LetterSpacing, -2);
            EXPECT_EQ(next.Font, 1);
            EXPECT_FALSE(next.HasHint);
            EXPECT_EQ(next.Y, Px(552));
            // The offset is in design units and moves the text to the right: 9 * 1.28 is 11.52
            // pixels, so NEXT ends near 996 and OK, with no offset, near 985, one column from the
            // edge.
            EXPECT_NEAR(next.X + next.Width, 1024.0 - 1024.0 / 26 + c.offset * 1.28, 1.0);
            // The area that takes the click is fixed, 810 to 1000 pixels across, and does not
            // follow the width of the word. NEXT, WEITER and OK can thus be clicked at the same
            // place.
            EXPECT_EQ(next.HitX1, Px(633));
            EXPECT_EQ(next.HitX2, Px(781));
            EXPECT_EQ(next.HitY1, Px(552));
            EXPECT_EQ(next.HitY2, Px(589));
            EXPECT_EQ(Item(1).Kind, ikEmpty) << "the manual has no back item";
            EXPECT_EQ(Item(1).Text, "");
        }
    }
}

// A text line begins with two control characters. The first gives the alignment, the second the
// style: 1 to 3 pick one of the file's three colours, 4, 5 and 9 leave the colour unfixed. The
// text follows after a space.
TEST_F(InfoPageTest, LineAlignmentStyleAndColour) {
    // The third colour line is deliberately no number; the lines with style 3 refer to it.
    WriteList("INFOS\\CREDITS0.TXT", {"16711680", "65280", "not a colour", "-1 RED CENTRE", "C5 FADING LEFT",
                                      "n9 PLAIN RIGHT", "-3", "", ",2 AFTER A COMMA", "A3 BAD COLOUR", "b4 X"});
    Show(pgCredits, pgCredits, 0);
    const double column = 1024.0 / 26;
    const struct {
        int item;
        const char* text;
        char align;
        int kind;
        int colour;
    } cases[] = {
        {5, "RED CENTRE", '-', 4, kRed},
        {6, "FADING LEFT", 'C', 5, -1},
        {7, "PLAIN RIGHT", 'n', 4, -1},
        {8, "", '-', 4, 0xFFFFFF},          // too short to show, the style still counts
        {9, "", '-', 4, -1},                // an empty line is centred
        {10, "AFTER A COMMA", '-', 4, kGreen},
        {11, "BAD COLOUR", 'A', 4, 0xFFFFFF},  // a colour line that is no number shows white
        {12, "X", 'b', 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const TLine& l = Item(c.item);
        EXPECT_EQ(l.Text, c.text);
        EXPECT_EQ(l.Kind, c.kind);
        EXPECT_EQ(l.FadeIndex, c.kind);
        // -1 means that no fixed colour is set. Of these lines only those with style 1, 2 or 3
        // carry a colour value.
        EXPECT_EQ(l.FixedColor, c.colour);
        EXPECT_EQ(l.Y, Px(140 + 40 * (c.item - 5)));
        // A line without text has nothing to align, so its X and width are not checked, while its
        // kind, colour and Y above still are.
        if (*c.text == 0)
            continue;
        // OffsetX is kept in design units and has to be scaled before it is compared with pixels.
        const double off = l.OffsetX * 1.28;
        // A capital letter names the column of the left edge, counted from A = 0: C is two
        // columns, about 78.8 pixels, before the offset is added.
        if (c.align >= 'A' && c.align <= 'Z') {
            EXPECT_EQ(l.X, static_cast<int>(vcl::Round(column * (c.align - 'A') + off)));
        } else if (c.align >= 'a' && c.align <= 'z') {
            // A small letter names the column of the right edge, counted from the right side: n is
            // 13 of 26 columns, so the text ends in the middle of the window.
            EXPECT_NEAR(l.X + l.Width, 1024.0 - column * (c.align - 'a') + off, 1.0);
        } else {
            // Any other character centres the line. The offset counts twice because the whole
            // equation is doubled.
            EXPECT_NEAR(2.0 * l.X + l.Width, 1024.0 + 2 * off, 2.0);
        }
    }
}

TEST_F(InfoPageTest, WhichFileIsShown) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::uint8_t language;
        std::uint8_t kind;
        const char* firstLine;
    } cases[] = {
        {"the language's own text", {"INFOS\\MANUAL1.TXT", "INFOS\\MANUAL.TXT"}, lgGerman, pgManual,
         "INFOS\\MANUAL1.TXT"},
        {"no German manual: the plain one", {"INFOS\\MANUAL0.TXT", "INFOS\\MANUAL.TXT"}, lgGerman, pgManual,
         "INFOS\\MANUAL.TXT"},
        {"the program information", {"INFOS\\PROGRAM0.TXT"}, lgEnglish, pgProgramInfo, "INFOS\\PROGRAM0.TXT"},
        {"the hall of fame", {"INFOS\\HISCORE.TXT"}, lgEnglish, pgHallOfFame, "INFOS\\HISCORE.TXT"},
        {"the credits", {"INFOS\\CREDITS0.TXT", "INFOS\\CREDITS1.TXT"}, lgEnglish, pgCredits, "INFOS\\CREDITS0.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the previous case would otherwise still be found and could hide a wrong choice.
        FreshFolder();
        // The one text line of each file is the file's own name, so item 5 tells which file was
        // read.
        for (const std::string& f : c.files)
            WriteList(f, {"0", "0", "0", "-4 " + f});
        Show(c.kind, c.kind, 0, c.language);
        EXPECT_EQ(Item(5).Text, c.firstLine);
    }
}

TEST_F(InfoPageTest, ProgramInformationShowsTheVersion) {
    WriteText("INFOS\\PROGRAM0.TXT", 12);
    Show(pgProgramInfo, pgProgramInfo, 0);
    EXPECT_EQ(Item(7).Text, "LINE 3");
    EXPECT_EQ(Item(8).Text, "VERSION 1.09") << "the fourth line of the first page";
    EXPECT_EQ(Item(9).Text, "LINE 5");
    Show(pgProgramInfo, pgProgramInfo, 1);
    EXPECT_EQ(Item(8).Text, "LINE 12") << "the second page keeps its own lines";
    WriteText("INFOS\\CREDITS0.TXT", 12);
    Show(pgCredits, pgCredits, 0);
    EXPECT_EQ(Item(8).Text, "LINE 4") << "only the program information";
}

TEST_F(InfoPageTest, NoTextFile) {
    const struct {
        const char* what;
        std::uint8_t page, kind, language;
        std::vector<std::pair<int, std::string>> shown;
        bool nextActive;
    } cases[] = {
        {"program information", pgProgramInfo, pgProgramInfo, lgEnglish,
         {{1, "BACK TO MAIN MENU"}, {5, "CAIRNFALL"}, {6, "VERSION 1.09"}, {8, "FILE NOT FOUND..."}}, false},
        {"hall of fame, German", pgHallOfFame, pgHallOfFame, lgGerman,
         {{1, "ZUR\xDC" "CK ZUM HAUPTMEN\xDC"}, {8, "FILE NICHT GEFUNDEN..."}}, false},
        // The manual before the first game cannot be left with Escape; it keeps its button.
        {"the manual", pgManual, pgManual, lgEnglish, {{4, "NEXT"}, {8, "FILE NOT FOUND..."}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfterManual = true;
        Show(c.page, c.kind, 0, c.language);
        // All items are compared, and those not listed must be blank, so a line left over from the
        // page built before is caught too.
        for (int i = 1; i <= 25; ++i) {
            std::string want;
            for (const auto& s : c.shown)
                if (s.first == i)
                    want = s.second;
            EXPECT_EQ(Item(i).Text, want) << "item " << i;
        }
        // The message does not take the usual place of item 8, which would be 140 + 3 * 40 = 260,
        // but stands lower at 320.
        EXPECT_EQ(Item(8).Y, Px(320));
        EXPECT_EQ(Item(8).Kind, 4);
        EXPECT_EQ(Item(4).Kind, c.nextActive ? ikActive : ikInactive);
        if (c.page == pgProgramInfo) {
            // The product name and the version also move down by one line step of 40 from the
            // usual 140 and 180.
            EXPECT_EQ(Item(5).Y, Px(180));
            EXPECT_EQ(Item(6).Y, Px(220));
        }
    }
}

} // namespace
