// What the demo levels share: the stone shapes by name, a stone kind, the symmetry lines and the
// coach messages in English and German.
#pragma once

#include "LevelWriter.h"

#include <array>
#include <string>

struct TRecordFile;

namespace mkdata {

// Stone shapes of the demo data (ModelsStones.h).
enum DemoShape { kBox = 1, kSlab, kBeam, kCylinder, kWedge, kArch, kLPiece, kCube, kPillar, kRoof, kWideBox, kBlock };

// The speed below which every demo tower counts as still. The solver shows short spikes in the
// speeds of a calm tower (a few hundredths of a metre per second), and one reading above the
// threshold breaks the countdown, so the demo levels keep well clear of them.
constexpr double kDemoStability = 0.1;

inline LevelKind Kind(int shape, double mass, int points, std::array<int, 3> colour, int previewAngle = 0) {
    LevelKind k;
    k.shape = shape;
    k.mass = mass;
    k.points = points;
    k.colour = colour;
    k.previewAngle = previewAngle;
    return k;
}

// One symmetry value per shape 1..12: 2 for shapes that look the same turned a half turn, 1 for
// a quarter turn, 0 otherwise.
inline std::vector<int> ShapeSymmetries() { return {2, 2, 2, 1, 0, 2, 0, 1, 2, 2, 2, 2}; }

// Messages: one English and one German line per block, "LINE;LINE;LINE;POSE".
inline void Messages(LevelSpec& l, const std::string& startEn, const std::string& startDe) {
    l.startMessages = {startEn, startDe};
    l.successMessages = {"WELL DONE!;THE TOWER STANDS.;;1", "GUT GEMACHT!;DER TURM STEHT.;;1"};
    l.failureMessages = {"OH NO!;TRY AGAIN.;;0", "OH NEIN!;VERSUCH ES NOCH EINMAL.;;0"};
}

// A demo level with its titles, kinds and the shared stability threshold.
inline LevelSpec DemoLevel(const std::string& english, const std::string& german, std::vector<LevelKind> kinds) {
    LevelSpec l;
    l.titleEnglish = english;
    l.titleGerman = german;
    l.kinds = std::move(kinds);
    l.shapeValues = ShapeSymmetries();
    l.stabilityThreshold = kDemoStability;
    return l;
}

// The level number of the demo tangram level in the main set; the later levels follow it.
constexpr int kDemoTangramLevel = 6;

// The main set's levels after the tangram level (7 on), and the second set's levels (1 on).
std::vector<LevelSpec> DemoLaterLevels();
std::vector<LevelSpec> DemoExtraLevels();
extern const char* const kDemoExtraSet;

// The comic level of the main set, whose record the demo data ships (DemoComicRecord).
constexpr int kDemoComicLevel = 2;
::TRecordFile DemoComicRecord();

} // namespace mkdata
