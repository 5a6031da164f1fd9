// The demo level set "MAIN", levels 1 to 5: the plain look, the comic look, a set of textures of
// its own with fog and reflection, an order-mode level and a level of reaching goals; with the
// add-on set "DEMO", the sound set "CAVE" and music that exist in the demo data.
#include "DemoLevelParts.h"
#include "Generators.h"
#include "Sounds.h"

#include <stdexcept>

namespace mkdata {
namespace {

LevelSpec FirstStones() {
    LevelSpec l;
    l.stabilityThreshold = kDemoStability;
    l.titleEnglish = "FIRST STONES";
    l.titleGerman = "ERSTE STEINE";
    // Wide stones: the next stone comes up to half a unit beside the last one, and a tower of
    // these stands however the draw falls, so every stone can go straight down.
    l.kinds = {Kind(kWideBox, 1.0, 10, {200, 80, 60}), Kind(kBlock, 1.5, 15, {70, 120, 200}, 20)};
    l.shapeValues = ShapeSymmetries();
    l.music = "CALM";
    l.heightGoal = 3;
    l.stoneCount = 12;
    l.skyBoxName = "DEFAULT";
    l.pictureNumber = 1;
    Messages(l, "BUILD A TOWER;THREE STONES HIGH.;;0", "BAUE EINEN TURM;DREI STEINE HOCH.;;0");
    return l;
}

LevelSpec ComicTower() {
    LevelSpec l;
    l.stabilityThreshold = kDemoStability;
    l.titleEnglish = "COMIC TOWER";
    l.titleGerman = "COMIC-TURM";
    l.kinds = {Kind(kBox, 1.0, 10, {250, 200, 40}), Kind(kBeam, 2.0, 20, {60, 180, 90}),
               Kind(kCylinder, 1.0, 25, {220, 70, 160}, 45)};
    l.shapeValues = ShapeSymmetries();
    l.comicLook = true;
    l.outlineColour = {20, 20, 20};
    l.socket = "DEFAULT";  // with its comic rim
    l.addOnSet = "DEMO";
    l.addOnLines = {"50;20;30;10;-1;"};
    // Beams and boxes in turn first, so a steady hand reaches the goal; the draw goes on after.
    l.sequence = {2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    l.soundSet = kDemoSoundSet;
    l.music = "DRIVE";
    l.skyBox = "0";
    l.skyPicture = "DUSK";
    l.heightGoal = 4;
    l.stoneCount = 15;
    l.stoneShine = "-1";
    l.shinePulseSpeed = 2;
    Messages(l, "STACK THEM UP;FOUR HIGH!;;0", "STAPLE SIE;VIER HOCH!;;0");
    return l;
}

LevelSpec MarbleHall() {
    LevelSpec l;
    l.stabilityThreshold = kDemoStability;
    l.titleEnglish = "MARBLE HALL";
    l.titleGerman = "MARMORHALLE";
    l.kinds = {Kind(kSlab, 1.0, 10, {235, 230, 220}), Kind(kPillar, 1.2, 15, {190, 185, 175}),
               Kind(kCube, 1.5, 15, {160, 150, 140})};
    l.shapeValues = ShapeSymmetries();
    l.textureSet = "MARBLE";
    l.stoneTexture = "MARBLE";
    l.targetTexture = "MARBLE";
    l.shineTexture = "SPHERE";
    l.skyBoxName = "NIGHT";
    l.skyBoxSpin = {0, 0.02, 0};
    l.fogStart = 30;
    l.fogEnd = 120;
    l.fogColour = 0x101828;
    l.reflection = "1011";
    l.reflectionSize = 128;
    l.reflectionBlend = 0.35;
    l.secondLightSpeed = 0.1;
    l.heightGoal = 5;
    l.stoneCount = 0;  // endless: 250 stones
    // Cubes with slabs between them first; the pillars come with the draw after.
    l.sequence = {3, 1, 3, 1, 3, 1, 3, 1, 3};
    l.socket = "DEFAULT";
    Messages(l, "THE HALL IS DARK;REACH HEIGHT FIVE.;;0", "DIE HALLE IST DUNKEL;ERREICHE H\xD6HE F\xDC" "NF.;;0");
    return l;
}

LevelSpec InOrder() {
    LevelSpec l;
    l.stabilityThreshold = kDemoStability;
    l.titleEnglish = "IN ORDER";
    l.titleGerman = "DER REIHE NACH";
    l.kinds = {Kind(kBox, 1.0, 10, {200, 80, 60}), Kind(kSlab, 0.8, 10, {90, 160, 210}),
               Kind(kCube, 1.5, 15, {240, 200, 60})};
    l.shapeValues = ShapeSymmetries();
    l.orderMode = "-1";
    l.sequence = {2, -3, 1};
    l.stoneCount = 3;
    l.swapAllowed = "0";
    l.music = "CALM";
    l.skyBoxName = "DEFAULT";
    Messages(l, "THE STONES COME;IN THIS ORDER.;;0", "DIE STEINE KOMMEN;IN DIESER REIHENFOLGE.;;0");
    return l;
}

LevelSpec WideReach() {
    LevelSpec l;
    l.stabilityThreshold = kDemoStability;
    l.titleEnglish = "WIDE REACH";
    l.titleGerman = "WEITE REICHWEITE";
    l.kinds = {Kind(kArch, 2.0, 20, {180, 120, 80}), Kind(kLPiece, 1.5, 20, {100, 170, 110}),
               Kind(kWedge, 0.6, 15, {210, 210, 90}), Kind(kRoof, 0.8, 15, {190, 70, 70}),
               Kind(kPillar, 1.2, 15, {120, 120, 200}), Kind(kBeam, 2.0, 20, {150, 110, 60})};
    l.shapeValues = ShapeSymmetries();
    // Four beams first: laid in turn off to one side and the other they reach both goals; the
    // draw of the other shapes follows.
    l.sequence = {6, 6, 6, 6};
    l.leftGoal = -2;
    l.rightGoal = 2;
    l.heightLimit = 6;
    l.stoneCount = 20;
    l.noRepeat = true;
    l.music = "DRIVE";
    l.skyBoxName = "DEFAULT";
    l.skyPicture = "DUSK";
    l.socketMass = 0;
    Messages(l, "REACH OUT;LEFT AND RIGHT.;;0", "GREIF AUS;NACH LINKS UND RECHTS.;;0");
    return l;
}

} // namespace

std::vector<LevelSpec> DemoLevels() { return {FirstStones(), ComicTower(), MarbleHall(), InOrder(), WideReach()}; }

namespace {

void AddSet(DataSet& set, const std::string& name, int first, const std::vector<LevelSpec>& levels) {
    for (std::size_t i = 0; i < levels.size(); ++i)
        set.AddText("LEVELS\\" + name + "\\" + std::to_string(first + static_cast<int>(i)) + ".LVL", KeyKind::Settings,
                    WriteLevelLines(levels[i]));
}

} // namespace

void AddLevels(DataSet& set, const std::string&) {
    const std::vector<LevelSpec> levels = DemoLevels();
    if (static_cast<int>(levels.size()) + 1 != kDemoTangramLevel)
        throw std::logic_error("the demo tangram level must follow the first demo levels");
    AddSet(set, kDemoLevelSet, 1, levels);
    AddSet(set, kDemoLevelSet, kDemoTangramLevel + 1, DemoLaterLevels());
    AddSet(set, kDemoExtraSet, 1, DemoExtraLevels());
}

const char* const kDemoLevelSet = "MAIN";

} // namespace mkdata
