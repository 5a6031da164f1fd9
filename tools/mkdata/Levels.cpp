// The demo level set "MAIN": levels 1 to 6 in the plain look, the comic look, a set of textures
// of its own with fog and reflection, an order-mode level, a level of reaching goals and one with
// every pass of the play scene at once; with the add-on set "DEMO", the sound set "CAVE" and
// music that exist in the demo data.
#include "Generators.h"
#include "LevelWriter.h"
#include "Sounds.h"

namespace mkdata {
namespace {

// Stone shapes of the demo data (ModelsStones.h).
enum Shape { kBox = 1, kSlab, kBeam, kCylinder, kWedge, kArch, kLPiece, kCube, kPillar, kRoof };

LevelKind Kind(int shape, double mass, int points, std::array<int, 3> colour, int previewAngle = 0) {
    LevelKind k;
    k.shape = shape;
    k.mass = mass;
    k.points = points;
    k.colour = colour;
    k.previewAngle = previewAngle;
    return k;
}

// One symmetry value per shape 1..10: 2 for shapes that look the same turned a half turn, 1 for
// a quarter turn, 0 otherwise.
std::vector<int> ShapeSymmetries() { return {2, 2, 2, 1, 0, 2, 0, 1, 2, 2}; }

// Messages: one English and one German line per block, "LINE;LINE;LINE;POSE".
void Messages(LevelSpec& l, const std::string& startEn, const std::string& startDe) {
    l.startMessages = {startEn, startDe};
    l.successMessages = {"WELL DONE!;THE TOWER STANDS.;;1", "GUT GEMACHT!;DER TURM STEHT.;;1"};
    l.failureMessages = {"OH NO!;TRY AGAIN.;;0", "OH NEIN!;VERSUCH ES NOCH EINMAL.;;0"};
}

LevelSpec FirstStones() {
    LevelSpec l;
    l.titleEnglish = "FIRST STONES";
    l.titleGerman = "ERSTE STEINE";
    l.kinds = {Kind(kBox, 1.0, 10, {200, 80, 60}), Kind(kCube, 1.5, 15, {70, 120, 200}, 20)};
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
    l.titleEnglish = "COMIC TOWER";
    l.titleGerman = "COMIC-TURM";
    l.kinds = {Kind(kBox, 1.0, 10, {250, 200, 40}), Kind(kBeam, 2.0, 20, {60, 180, 90}),
               Kind(kCylinder, 1.0, 25, {220, 70, 160}, 45)};
    l.shapeValues = ShapeSymmetries();
    l.comicLook = true;
    l.outlineColour = {20, 20, 20};
    l.socket = "DEFAULT";  // with its rim
    l.addOnSet = "DEMO";
    l.addOnLines = {"50;20;30;10;-1;"};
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
    l.socket = "DEFAULT";
    Messages(l, "THE HALL IS DARK;REACH HEIGHT FIVE.;;0", "DIE HALLE IST DUNKEL;ERREICHE H\xD6HE F\xDC" "NF.;;0");
    return l;
}

LevelSpec InOrder() {
    LevelSpec l;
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
    l.titleEnglish = "WIDE REACH";
    l.titleGerman = "WEITE REICHWEITE";
    l.kinds = {Kind(kArch, 2.0, 20, {180, 120, 80}), Kind(kLPiece, 1.5, 20, {100, 170, 110}),
               Kind(kWedge, 0.6, 15, {210, 210, 90}), Kind(kRoof, 0.8, 15, {190, 70, 70}),
               Kind(kPillar, 1.2, 15, {120, 120, 200})};
    l.shapeValues = ShapeSymmetries();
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

// Everything the play scene can draw at once: the comic look's outlines, the reflection, the
// turning shadow light over an add-on that casts its shadow too, and a tall tower of 40 stones.
LevelSpec GrandHall() {
    LevelSpec l;
    l.titleEnglish = "GRAND HALL";
    l.titleGerman = "GROSSE HALLE";
    l.kinds = {Kind(kBox, 1.0, 10, {210, 90, 70}), Kind(kSlab, 1.0, 10, {230, 225, 215}),
               Kind(kCube, 1.5, 15, {80, 130, 210}, 20), Kind(kPillar, 1.2, 15, {200, 180, 90}),
               Kind(kBeam, 2.0, 20, {90, 170, 100})};
    l.shapeValues = ShapeSymmetries();
    l.comicLook = true;
    l.outlineColour = {15, 15, 25};
    l.socket = "DEFAULT";
    l.addOnSet = "DEMO";
    l.addOnLines = {"50;20;30;10;-1;"};
    l.textureSet = "MARBLE";
    l.stoneTexture = "MARBLE";
    // A bright sky, so that the stones show the reflection of the hall around them.
    l.skyBoxName = "DEFAULT";
    l.skyBoxSpin = {0, 0.02, 0};
    l.reflection = "1111";
    l.reflectionSize = 128;
    l.reflectionBlend = 0.3;
    l.secondLightSpeed = 0.1;
    l.shadowAlpha = 150;
    l.heightGoal = 30;
    l.stoneCount = 40;
    l.soundSet = kDemoSoundSet;
    l.music = "DRIVE";
    Messages(l, "THE GRAND HALL;BUILD THIRTY HIGH.;;0", "DIE GROSSE HALLE;BAUE DREISSIG HOCH.;;0");
    return l;
}

} // namespace

std::vector<LevelSpec> DemoLevels() {
    return {FirstStones(), ComicTower(), MarbleHall(), InOrder(), WideReach(), GrandHall()};
}

void AddLevels(DataSet& set, const std::string&) {
    const std::vector<LevelSpec> levels = DemoLevels();
    for (std::size_t i = 0; i < levels.size(); ++i)
        set.AddText("LEVELS\\" + std::string(kDemoLevelSet) + "\\" + std::to_string(i + 1) + ".LVL",
                    KeyKind::Settings, WriteLevelLines(levels[i]));
}

const char* const kDemoLevelSet = "MAIN";

} // namespace mkdata
