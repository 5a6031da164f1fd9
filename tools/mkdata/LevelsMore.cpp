// The main set's levels after the tangram level (7 to 12) and the small second set "MORE", and
// the record the demo ships for the comic level so that its record tower stands beside the socket
// from the first start on.
#include "DemoLevelParts.h"
#include "Generators.h"
#include "Records.h"
#include "Sounds.h"

namespace mkdata {
namespace {

// Two pillars laid flat side by side: they reach both goals, standing up either breaks the limit.
LevelSpec LowWall() {
    LevelSpec l = DemoLevel("LOW WALL", "NIEDRIGE MAUER", {Kind(kPillar, 1.2, 15, {120, 160, 210}, 90)});
    l.sequence = {1, 1};
    l.stoneCount = 2;
    l.leftGoal = -1.2;
    l.rightGoal = 1.2;
    l.heightLimit = 1.5;  // a pillar standing up reaches it, one lying flat stays well below
    l.textureSet = "PLASTIC";
    l.skyBoxName = "";  // the night sky box
    l.music = "CALM";
    l.bigHint = 2;
    Messages(l, "LAY THEM DOWN;A MOUSE BUTTON TURNS THE STONE.;;0",
             "LEG SIE HIN;EINE MAUSTASTE DREHT DEN STEIN.;;0");
    return l;
}

LevelSpec ShiningCubes() {
    LevelSpec l = DemoLevel("SHINING CUBES", "GL\xC4NZENDE W\xDC" "RFEL", {Kind(kCube, 1.5, 15, {200, 210, 230}, 30)});
    l.sequence = {1, 1, 1, 1};
    l.stoneCount = 4;
    l.heightGoal = 3;
    l.stoneShine = "-1";
    l.shineTexture = "SPHERE";
    l.shinePulseSpeed = 3;
    l.stoneTexture = "MARBLE";
    l.skyBoxName = "NIGHT";
    l.skyBoxSpin = {0, 0.05, 0};
    l.reflection = "1101";
    l.reflectionSize = 128;
    l.reflectionBlend = 0.4;
    l.music = "DRIVE";
    Messages(l, "FOUR CUBES;HIGHER THAN THREE.;;0", "VIER W\xDC" "RFEL;H\xD6HER ALS DREI.;;0");
    return l;
}

LevelSpec BetweenTheMarks() {
    LevelSpec l = DemoLevel("BETWEEN THE MARKS", "ZWISCHEN DEN MARKEN",
                            {Kind(kBox, 1.0, 10, {210, 120, 60}), Kind(kSlab, 0.8, 10, {80, 150, 200})});
    l.sequence = {2, 1, 2, 1, 2, 1};
    l.stoneCount = 6;
    l.heightGoal = 2;
    l.heightLimit = 3;
    l.leftLimit = -1.2;
    l.rightLimit = 1.2;
    l.textureSet = "MARBLE";
    l.fogStart = 20;
    l.fogEnd = 90;
    l.fogColour = 0x303848;
    l.skyBoxName = "DEFAULT";
    l.music = "CALM";
    Messages(l, "ABOVE THE GREEN MARK;BELOW THE RED ONES.;;0", "\xDC" "BER DIE GR\xDCNE MARKE;UNTER DEN ROTEN.;;0");
    return l;
}

// Low gravity: the stones sink slowly.
LevelSpec ThreeArches() {
    LevelSpec l = DemoLevel("ARCHES ON THE MOON", "B\xD6GEN AUF DEM MOND", {Kind(kArch, 2.0, 20, {190, 190, 170})});
    l.sequence = {1, 1, 1, 1};
    l.stoneCount = 4;
    l.heightGoal = 3;
    l.gravity = 4.0;
    l.skyBoxName = "DEFAULT";
    l.skyPicture = "DUSK";
    l.secondLightSpeed = 0.2;
    l.music = "CALM";
    Messages(l, "LITTLE GRAVITY HERE;STACK THE ARCHES.;;0", "WENIG SCHWERKRAFT HIER;STAPLE DIE B\xD6GEN.;;0");
    return l;
}

LevelSpec AddOnPark() {
    LevelSpec l = DemoLevel("THE PARK", "DER PARK",
                            {Kind(kBox, 1.0, 10, {240, 90, 90}), Kind(kCube, 1.5, 15, {90, 200, 120}, 20)});
    l.sequence = {2, 1, 2, 1};
    l.stoneCount = 4;
    l.heightGoal = 2;
    l.comicLook = true;
    l.outlineColour = {255, 255, 255};
    l.addOnSet = "DEMO";
    l.addOnLines = {"40;30;20;20;-1;"};
    l.soundSet = kDemoSoundSet;
    l.skyBoxName = "NIGHT";
    l.shadowAlpha = 160;
    l.music = "DRIVE";
    Messages(l, "A NIGHT IN THE PARK;TWO HIGH.;;0", "EINE NACHT IM PARK;ZWEI HOCH.;;0");
    return l;
}

LevelSpec GrandTower() {
    LevelSpec l = DemoLevel("GRAND TOWER", "GROSSER TURM",
                            {Kind(kBeam, 2.0, 20, {170, 130, 90}), Kind(kBox, 1.0, 10, {220, 215, 200})});
    l.sequence = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    l.stoneCount = 12;
    l.heightGoal = 4;
    l.leftLimit = -1.8;
    l.rightLimit = 1.8;
    l.textureSet = "MARBLE";
    l.targetTexture = "MARBLE";
    l.reflection = "1011";
    l.reflectionSize = 128;
    l.reflectionBlend = 0.3;
    l.fogStart = 40;
    l.fogEnd = 140;
    l.fogColour = 0x202430;
    l.skyBoxName = "DEFAULT";
    l.skyPicture = "DUSK";
    l.music = "DRIVE";
    Messages(l, "THE LAST TOWER;HIGHER THAN FOUR.;;0", "DER LETZTE TURM;H\xD6HER ALS VIER.;;0");
    return l;
}

LevelSpec SmallStart() {
    LevelSpec l = DemoLevel("SMALL START", "KLEINER ANFANG",
                            {Kind(kBox, 1.0, 10, {200, 160, 60}), Kind(kCube, 1.5, 15, {60, 160, 200}, 20)});
    l.stoneCount = 8;
    l.heightGoal = 2;
    l.skyBoxName = "DEFAULT";
    l.music = "CALM";
    Messages(l, "ANOTHER SET;TWO HIGH.;;0", "EIN ANDERER SATZ;ZWEI HOCH.;;0");
    return l;
}

LevelSpec LeftHand() {
    LevelSpec l = DemoLevel("LEFT HAND", "LINKE HAND", {Kind(kBeam, 2.0, 20, {220, 120, 60})});
    l.sequence = {1, 1};
    l.stoneCount = 3;
    l.leftGoal = -1.8;
    l.comicLook = true;
    l.skyBox = "0";
    l.skyPicture = "DUSK";
    l.music = "DRIVE";
    Messages(l, "REACH TO THE LEFT.;;;0", "GREIF NACH LINKS.;;;0");
    return l;
}

LevelSpec RightHand() {
    LevelSpec l = DemoLevel("RIGHT HAND", "RECHTE HAND", {Kind(kBeam, 2.0, 20, {120, 200, 220})});
    l.sequence = {1, 1};
    l.stoneCount = 3;
    l.rightGoal = 1.8;
    l.textureSet = "MARBLE";
    l.skyBoxName = "NIGHT";
    l.reflection = "1001";
    l.reflectionSize = 64;
    l.music = "CALM";
    Messages(l, "REACH TO THE RIGHT.;;;0", "GREIF NACH RECHTS.;;;0");
    return l;
}

// Everything the play scene can draw at once: the comic look's outlines, the reflection, the
// turning shadow light over an add-on that casts its shadow too, and stones for a tower of 40.
LevelSpec GrandHall() {
    LevelSpec l = DemoLevel("GRAND HALL", "GROSSE HALLE",
                            {Kind(kBox, 1.0, 10, {210, 90, 70}), Kind(kBeam, 2.0, 20, {90, 170, 100})});
    // Beams and boxes in turn first, so a steady hand reaches the goal; the draw goes on after.
    l.sequence = {2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    l.stoneCount = 40;
    l.heightGoal = 4;
    l.comicLook = true;
    l.outlineColour = {15, 15, 25};
    l.socket = "DEFAULT";
    l.addOnSet = "DEMO";
    l.addOnLines = {"50;20;30;10;-1;"};
    l.soundSet = kDemoSoundSet;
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
    l.music = "DRIVE";
    Messages(l, "THE GRAND HALL;HIGHER THAN FOUR.;;0", "DIE GROSSE HALLE;H\xD6HER ALS VIER.;;0");
    return l;
}

} // namespace

// Its name sorts after "MAIN": the program lists the sets sorted, and a first start plays the first.
const char* const kDemoExtraSet = "MORE";

std::vector<LevelSpec> DemoLaterLevels() {
    return {LowWall(), ShiningCubes(), BetweenTheMarks(), ThreeArches(), AddOnPark(), GrandTower(), GrandHall()};
}

std::vector<LevelSpec> DemoExtraLevels() { return {SmallStart(), LeftHand(), RightHand()}; }

TRecordFile DemoComicRecord() {
    // Three boxes stacked on the socket: a low mark the player beats on the way to the goal.
    TRecordFile r;
    r.Height = 1.5f;
    r.Stones = 3;
    r.Points = 32;
    r.Name = "CAIRN";
    for (int i = 0; i < 3; ++i) {
        D3DMATRIX m{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        m._42 = 0.25f + 0.5f * static_cast<float>(i);
        r.Kinds.push_back(1);
        r.Matrices.push_back(m);
    }
    r.Socket._11 = r.Socket._22 = r.Socket._33 = r.Socket._44 = 1.0f;
    r.Socket._42 = -0.5f;
    return r;
}

void AddDemoRecords(DataSet& set, const std::string&) {
    AddRecordFile(set, kDemoLevelSet, kDemoComicLevel, DemoComicRecord());
}

} // namespace mkdata
