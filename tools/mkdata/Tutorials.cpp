// The demo tutorials "LEVELS\MAIN\-5.LVL" to "0.LVL", each with its script beside it: one thing
// the game asks of the player per tutorial. Each level's stones-to-use count keeps the round
// from being solved before its script has said everything.
#include "Generators.h"
#include "HudFiles.h"

namespace mkdata {
namespace {

// The two shapes used here. Kind stores the number as it is in LevelKind::shape; it is not the
// position in a level's list of kinds.
enum Shape { kBox = 1, kCube = 8 };

// Builds one script step. The message is an index from 0 into the start messages of one language,
// and message and mode are both narrowed to a byte, so they must stay within 0..255.
TTutorialStep Step(int message, std::int32_t wait, std::array<std::int32_t, ttCount> targets, int mode) {
    TTutorialStep s;
    s.Message = static_cast<std::uint8_t>(message);
    s.Wait = wait;
    s.Targets = targets;
    s.Mode = static_cast<std::uint8_t>(mode);
    return s;
}

// For steps that set neither a goal nor a limit: a zero leaves that target out.
constexpr std::array<std::int32_t, ttCount> kFree{0, 0, 0, 0, 0, 0};

// Mass is 1.0 for each kind made here, so the kinds differ only in shape, points, tilt bonus and
// colour.
LevelKind Kind(int shape, int points, int tiltBonus, std::array<int, 3> colour) {
    LevelKind k;
    k.shape = shape;
    k.mass = 1.0;
    k.points = points;
    k.tiltBonus = tiltBonus;
    k.colour = colour;
    return k;
}

// A tutorial level: cubes unless it says otherwise, the plain look, the start block from the
// script's messages (English, then German), one success and one failure message.
LevelSpec TutorialLevel(const char* english, const char* german, std::vector<std::string> startEnglish,
                        const std::vector<std::string>& startGerman) {
    // These are defaults. The functions below overwrite what their lesson needs after the call,
    // such as the kinds, the stone count or the stones to use.
    LevelSpec l;
    l.titleEnglish = english;
    l.titleGerman = german;
    l.kinds = {Kind(kCube, 10, 0, {70, 130, 210})};
    l.shapeValues = {2, 2, 2, 1, 0, 2, 0, 1, 2, 2};
    l.skyBoxName = "DEFAULT";
    l.music = "CALM";
    l.stoneCount = 10;
    l.tutorialResumeStep = 1;  // a round started again skips the greeting
    // The English list is taken by value so that the German one can be appended to it. With n
    // messages per language, German message m lands at n + m: in a script of seven, message 2 is
    // at 2 in English and at 9 in German. Both lists therefore need the same length and order.
    startEnglish.insert(startEnglish.end(), startGerman.begin(), startGerman.end());
    l.startMessages = startEnglish;
    l.successMessages = {"WELL DONE!;YOU HAVE GOT IT.;;1", "GUT GEMACHT!;DU HAST ES GESCHAFFT.;;1"};
    l.failureMessages = {"NEVER MIND.;TRY IT AGAIN.;;0", "MACHT NICHTS.;VERSUCH ES NOCH EINMAL.;;0"};
    return l;
}

TutorialSpec Moving() {
    TutorialSpec t;
    t.number = -5;
    // The umlauts are single bytes written as hex escapes. An escape swallows any hex digits that
    // follow it, so the literal is split where the next letter is A to F, as in "N\xC4" "CHSTEN";
    // "L\xD6ST" needs no split because S is no hex digit.
    t.level = TutorialLevel("MOVING A STONE", "EINEN STEIN BEWEGEN",
                            {"WELCOME! THIS TUTORIAL;SHOWS HOW TO MOVE A STONE.;;0",
                             "READ AT YOUR EASE: RETURN;SHOWS THE NEXT SENTENCE.;;1",
                             "MOVE THE MOUSE: THE STONE;IN YOUR HAND FOLLOWS IT.;;0",
                             "LOWER IT ONTO THE SOCKET.;IT LETS GO AS SOON AS;IT TOUCHES.;1",
                             "WELL DONE! PUT TWO MORE;STONES ON TOP OF IT.;;0",
                             "ONE MORE TO GO.;;;1",
                             "NOW LET THE TOWER STAND;STILL FOR SIX SECONDS.;;0"},
                            {"WILLKOMMEN! HIER LERNST DU,;EINEN STEIN ZU BEWEGEN.;;0",
                             "LIES IN RUHE: RETURN ZEIGT;DEN N\xC4" "CHSTEN SATZ.;;1",
                             "BEWEGE DIE MAUS: DER STEIN;IN DEINER HAND FOLGT IHR.;;0",
                             "SENKE IHN AUF DEN SOCKEL.;ER L\xD6ST SICH, SOBALD;ER ETWAS BER\xDCHRT.;1",
                             "GUT GEMACHT! SETZE NOCH;ZWEI STEINE DARAUF.;;0",
                             "NOCH EINER.;;;1",
                             "JETZT MUSS DER TURM SECHS;SEKUNDEN STILL STEHEN.;;0"});
    t.level.stoneCount = -5;  // shown: the stones still to use
    // Matches the script: one stone for the touch step and one for each of the two twStone steps,
    // so the closing message about standing still comes when the third is down.
    t.level.stonesToUse = 3;
    t.level.bigHint = 1;
    // The step whose message explains Return is the one that waits for keys only. The mode is
    // tmMoveOnly throughout, since turning is the subject of the next tutorial.
    t.script = {Step(0, twAutomatic, kFree, tmMoveOnly), Step(1, twKeysOnly, kFree, tmMoveOnly),
                Step(2, twAutomatic, kFree, tmMoveOnly), Step(3, twTouch, kFree, tmMoveOnly),
                Step(4, twStone, kFree, tmMoveOnly),     Step(5, twStone, kFree, tmMoveOnly),
                Step(6, twAutomatic, kFree, tmMoveOnly)};
    return t;
}

TutorialSpec Turning() {
    TutorialSpec t;
    t.number = -4;
    t.level = TutorialLevel("TURNING A STONE", "EINEN STEIN DREHEN",
                            {"THE MOUSE BUTTONS TURN THE;STONE IN YOUR HAND.;;0",
                             "HOLD THE LEFT BUTTON DOWN;UNTIL THE STONE STANDS;ASLANT.;1",
                             "THE RIGHT BUTTON TURNS IT;BACK. STAND IT UPRIGHT AND;PUT IT ON THE SOCKET.;0",
                             "A STONE LEFT ASLANT IN THE;TOWER EARNS A TILT BONUS.;;1"},
                            {"DIE MAUSTASTEN DREHEN DEN;STEIN IN DEINER HAND.;;0",
                             "HALTE DIE LINKE TASTE, BIS;DER STEIN SCHR\xC4G STEHT.;;1",
                             "DIE RECHTE TASTE DREHT IHN;ZUR\xDC" "CK. STELL IHN GERADE UND;SETZE IHN AUF DEN SOCKEL.;0",
                             "EIN SCHR\xC4G LIEGENDER STEIN;BRINGT EINEN NEIGUNGSBONUS.;;1"});
    // A box replaces the default cube, and it carries a tilt bonus of 5 because the last message
    // speaks of one.
    t.level.kinds = {Kind(kBox, 10, 5, {210, 110, 60})};
    t.level.stonesToUse = 1;
    t.level.bigHint = 2;
    // The first two steps allow turning only, so the tilt has to be tried before the stone can be
    // moved to the socket. Moving is added with the message that asks for the stone to be put
    // there.
    t.script = {Step(0, twAutomatic, kFree, tmTurnOnly), Step(1, twTilt, kFree, tmTurnOnly),
                Step(2, twStone, kFree, tmBoth), Step(3, twAutomatic, kFree, tmBoth)};
    return t;
}

TutorialSpec SpaceAndTab() {
    TutorialSpec t;
    t.number = -3;
    t.level = TutorialLevel("SPACE AND TAB", "LEERTASTE UND TAB",
                            {"A STONE NEED NOT BE LOWERED;ALL THE WAY DOWN.;;0",
                             "HOLD IT OVER THE SOCKET;AND PRESS SPACE: IT FALLS;FROM WHERE IT IS.;1",
                             "TAB SWAPS THE STONE IN YOUR;HAND FOR THE NEXT ONE.;TRY IT!;0",
                             "NOW DROP ONE MORE ON TOP.;;;1",
                             "FINE. WAIT UNTIL THE TOWER;STANDS STILL.;;0"},
                            {"EIN STEIN MUSS NICHT GANZ;HINUNTER GESENKT WERDEN.;;0",
                             "HALTE IHN \xDC" "BER DEN SOCKEL;UND DR\xDC" "CKE DIE LEERTASTE:;ER F\xC4LLT VON DORT.;1",
                             "TAB TAUSCHT DEN STEIN IN;DEINER HAND GEGEN DEN;N\xC4" "CHSTEN. PROBIER ES!;0",
                             "LASS JETZT NOCH EINEN;DARAUF FALLEN.;;1",
                             "GUT. WARTE, BIS DER TURM;STILL STEHT.;;0"});
    // Two kinds are needed for the Tab step: with cubes alone, a swap would leave the same shape
    // in the hand.
    t.level.kinds = {Kind(kCube, 10, 0, {70, 130, 210}), Kind(kBox, 10, 0, {220, 180, 60})};
    // Numbers are positions in the list of kinds, counted from 1, so 1 is the cube and 2 the box.
    // They alternate so that the stone in the hand and the next one differ.
    t.level.sequence = {1, 2, 1, 2};
    t.level.stoneCount = -6;
    // One stone falls in the twSpace step and one in the twStone step; the Tab step between them
    // only swaps.
    t.level.stonesToUse = 2;
    t.script = {Step(0, twAutomatic, kFree, tmBoth), Step(1, twSpace, kFree, tmBoth), Step(2, twTab, kFree, tmBoth),
                Step(3, twStone, kFree, tmBoth), Step(4, twAutomatic, kFree, tmBoth)};
    return t;
}

TutorialSpec Height() {
    TutorialSpec t;
    t.number = -2;
    t.level = TutorialLevel("A HEIGHT GOAL", "EIN H\xD6HENZIEL",
                            {"SOME LEVELS ASK FOR A TOWER;OF A CERTAIN HEIGHT.;;0",
                             "PUT A FIRST STONE ON;THE SOCKET.;;1",
                             "THE MARK SHOWS THE HEIGHT;TO REACH: THREE STONES.;BUILD UP TO IT!;0"},
                            {"MANCHE LEVEL VERLANGEN EINEN;TURM BESTIMMTER H\xD6HE.;;0",
                             "SETZE EINEN ERSTEN STEIN;AUF DEN SOCKEL.;;1",
                             "DIE MARKE ZEIGT DIE H\xD6HE:;DREI STEINE. BAU BIS;DORTHIN!;0"});
    // Three is also the fewest cubes that pass the height goal in the last step.
    t.level.stonesToUse = 3;
    t.level.bigHint = 3;
    // The goal is set once the first stone is dropped, from the socket before that stone: a
    // rounded height above 2, three cubes.
    t.script = {Step(0, twAutomatic, kFree, tmBoth), Step(1, twStone, kFree, tmBoth),
                Step(2, twAutomatic, {0, 0, 2, 0, 0, 0}, tmBoth)};
    return t;
}

TutorialSpec Sides() {
    TutorialSpec t;
    t.number = -1;
    t.level = TutorialLevel("LEFT AND RIGHT", "LINKS UND RECHTS",
                            {"SOME LEVELS ASK FOR A WIDE;TOWER.;;0",
                             "THE MARK ON THE LEFT SHOWS;HOW FAR TO REACH. PUT A;STONE OUT TO THE LEFT.;1",
                             "NOW REACH THE MARK ON;THE RIGHT AS WELL.;;0"},
                            {"MANCHE LEVEL VERLANGEN EINEN;BREITEN TURM.;;0",
                             "DIE MARKE LINKS ZEIGT, WIE;WEIT ES GEHEN MUSS. SETZE;EINEN STEIN NACH LINKS.;1",
                             "JETZT ERREICHE AUCH DIE;MARKE RECHTS.;;0"});
    t.level.stonesToUse = 2;
    // The first target is the left goal and the second the right one. Each step carries a full
    // set, so the last step repeats the left -1 beside the right 1; with a zero there the left
    // goal would be gone.
    t.script = {Step(0, twAutomatic, kFree, tmBoth), Step(1, twStone, {-1, 0, 0, 0, 0, 0}, tmBoth),
                Step(2, twAutomatic, {-1, 1, 0, 0, 0, 0}, tmBoth)};
    return t;
}

TutorialSpec Limits() {
    TutorialSpec t;
    t.number = 0;
    t.level = TutorialLevel("LIMITS", "GRENZEN",
                            {"LIMITS ARE MARKS YOUR;TOWER MUST NOT CROSS.;;0",
                             "HERE THE TOWER MUST STAY;BETWEEN THE SIDE MARKS AND;BELOW THE UPPER ONE.;1",
                             "BUILD IT TWO STONES HIGH.;A THIRD WOULD CROSS;THE LIMIT.;0"},
                            {"GRENZEN SIND MARKEN, DIE;DEIN TURM NICHT \xDC" "BERSCHREITEN;DARF.;0",
                             "HIER MUSS DER TURM ZWISCHEN;DEN SEITLICHEN MARKEN UND;UNTER DER OBEREN BLEIBEN.;1",
                             "BAUE IHN ZWEI STEINE HOCH.;EIN DRITTER W\xDCRDE DIE;GRENZE \xDC" "BERSCHREITEN.;0"});
    t.level.stonesToUse = 2;
    // The last three targets are the limits: left -2, right 2 and upper 2. They are in each step
    // from the first, so they already stand while the messages explain them.
    const std::array<std::int32_t, ttCount> limits{0, 0, 0, -2, 2, 2};
    // The last step adds a height goal of 1 to the same limits. As in the height tutorial, the
    // tower has to rise above that number, so two cubes reach it, while a third would pass the
    // upper limit of 2.
    t.script = {Step(0, twAutomatic, limits, tmBoth), Step(1, twStone, limits, tmBoth),
                Step(2, twAutomatic, {0, 0, 1, -2, 2, 2}, tmBoth)};
    return t;
}

} // namespace

// Builds the tutorials afresh on each call, in ascending number from -5 to 0.
std::vector<TutorialSpec> DemoTutorials() { return {Moving(), Turning(), SpaceAndTab(), Height(), Sides(), Limits()}; }

// The second parameter is unnamed because all the text comes from the functions above. Level and
// script share the base path and differ only in the extension, which is what pairs them.
void AddTutorials(DataSet& set, const std::string&) {
    for (const TutorialSpec& t : DemoTutorials()) {
        const std::string base = "LEVELS\\" + std::string(kDemoLevelSet) + "\\" + std::to_string(t.number);
        set.AddText(base + ".LVL", KeyKind::Settings, WriteLevelLines(t.level));
        set.AddText(base + ".TUT", KeyKind::Settings, WriteTutorialLines(t.script));
    }
}

} // namespace mkdata
