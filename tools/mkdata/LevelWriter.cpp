// The level file writer: each value on its line, block after block; the lines between are free.
#include "LevelWriter.h"

#include "vcl/Numbers.h"

namespace mkdata {
namespace {

// Turns a LevelSpec into the numbered lines of a level file. Values go to zero-based line indexes
// in a growing list, where untouched indexes stay empty and form the free lines between blocks.
// WriteLevelLines computes a base index for each block from the previous base plus the lengths of
// the lists in between, so one more stone kind or message moves everything behind it. The bases
// therefore have to be computed in file order, while the writes within a block may come in any
// order. At the end the list is copied into a TStringList.
class Lines {
public:
    // Grows the list just far enough for the index; resize fills the gap with empty strings, so
    // skipping an index is all it takes to leave a free line. A second write to the same index
    // replaces the first without notice, so two offsets must not overlap.
    void Put(std::size_t index, const std::string& text) {
        if (lines_.size() <= index)
            lines_.resize(index + 1);
        lines_[index] = text;
    }
    void Int(std::size_t index, std::int64_t v) { Put(index, vcl::IntToStr(v)); }
    void Num(std::size_t index, double v) { Put(index, vcl::FloatToStr(v)); }
    void Bool(std::size_t index, bool v) { Put(index, vcl::BoolToStr(v)); }
    // Takes three lines in a row, index to index + 2. The element type of the array picks the
    // overload, and with it whether the numbers are written as integers or as floating point.
    void Triple(std::size_t index, const std::array<int, 3>& v) {
        for (std::size_t i = 0; i < 3; ++i)
            Int(index + i, v[i]);
    }
    void Triple(std::size_t index, const std::array<double, 3>& v) {
        for (std::size_t i = 0; i < 3; ++i)
            Num(index + i, v[i]);
    }
    // count is a number of lines, so the last index is count - 1. It never shortens the list.
    void PadTo(std::size_t count) {
        if (lines_.size() < count)
            lines_.resize(count);
    }
    vcl::TStringList List() const {
        vcl::TStringList out;
        for (const std::string& s : lines_)
            out.Add(s);
        return out;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace

vcl::TStringList WriteLevelLines(const LevelSpec& level) {
    Lines out;
    const std::size_t n = level.kinds.size();
    const std::size_t m = level.shapeValues.size();

    out.Put(1, level.titleEnglish);
    out.Put(2, level.titleGerman);
    for (std::size_t i = 0; i < 12; ++i)
        out.Num(4 + i, level.materials[i]);
    out.Int(17, static_cast<std::int64_t>(n));
    // Four columns of n lines, filled side by side. With n = 2 the shapes take 18 and 19, the
    // masses 21 and 22, the points 24 and 25, the tilt bonuses 26 and 27; 20 and 23 stay free, but
    // nothing separates the last two columns.
    for (std::size_t i = 0; i < n; ++i) {
        const LevelKind& k = level.kinds[i];
        out.Int(18 + i, k.shape);
        out.Num(19 + n + i, k.mass);
        out.Int(20 + 2 * n + i, k.points);
        out.Int(20 + 3 * n + i, k.tiltBonus);
    }
    out.Int(20 + 4 * n, static_cast<std::int64_t>(m));
    for (std::size_t s = 0; s < m; ++s)
        out.Int(21 + 4 * n + s, level.shapeValues[s]);

    // One free line follows the shape values: n = 2 and m = 3 put the count at 28, the values at
    // 29 to 31 and la at 33.
    const std::size_t la = 22 + 4 * n + m;
    out.Put(la, level.groundSet);
    out.Put(la + 1, level.addOnSet);
    out.Put(la + 2, level.textureSet);
    out.Put(la + 3, level.soundSet);
    out.Put(la + 4, level.music);
    out.Triple(la + 5, level.skyBoxSpin);
    out.Triple(la + 8, level.skyBoxAngles);
    out.Num(la + 12, level.gravity);
    out.Num(la + 14, level.wobbleAmplitude);
    out.Int(la + 15, level.wobbleSpeedX);
    out.Int(la + 16, level.wobbleSpeedY);
    out.Triple(la + 18, level.levelColour);
    // Three lines per kind, hence the step of 3 and the 3 * n in lb. With la = 33 and n = 2 the
    // colours fill 55 to 60, 61 is free and lb is 62.
    for (std::size_t i = 0; i < n; ++i)
        out.Triple(la + 22 + 3 * i, level.kinds[i].colour);

    const std::size_t lb = la + 23 + 3 * n;
    out.Num(lb, level.stabilityThreshold);
    out.Num(lb + 2, level.heightGoal);
    out.Num(lb + 3, level.leftGoal);
    out.Num(lb + 4, level.rightGoal);
    out.Num(lb + 5, level.heightLimit);
    out.Num(lb + 6, level.leftLimit);
    out.Num(lb + 7, level.rightLimit);
    out.Int(lb + 9, level.unusedByte);
    out.Triple(lb + 11, level.secondLight);
    out.Num(lb + 14, level.secondLightSpeed);
    out.Put(lb + 15, level.stoneShine);
    out.Int(lb + 16, level.reflectionSize);
    out.Num(lb + 17, level.reflectionBlend);
    out.Put(lb + 18, level.reflection);
    out.Num(lb + 20, level.calmThreshold);
    out.Int(lb + 21, level.nextStoneDelay);
    out.Put(lb + 22, level.meshLetters);
    out.Int(lb + 23, level.stoneCount);
    out.Put(lb + 25, level.orderMode);
    out.Num(lb + 26, level.reflectionEyeZ);
    out.Bool(lb + 27, level.failureByCause);
    for (std::size_t i = 0; i < n; ++i)
        out.Int(lb + 29 + i, level.kinds[i].previewAngle);

    const std::size_t lc = lb + 30 + n;
    out.Num(lc, level.socketMass);
    // 0 makes AddLevelPreviews name the picture by the level's own number.
    out.Int(lc + 1, level.pictureNumber);
    out.Int(lc + 2, level.shadowAlpha);
    // The preview blends in the fog colour only when fogEnd is greater than fogStart.
    out.Num(lc + 4, level.fogStart);
    out.Num(lc + 5, level.fogEnd);
    out.Int(lc + 6, level.fogColour);
    out.Put(lc + 7, level.skyBox);
    out.Put(lc + 8, level.skyPicture);
    out.Put(lc + 10, level.swapAllowed);
    out.Int(lc + 11, level.countdownDistance);
    out.Int(lc + 12, level.startPoints);
    out.Triple(lc + 14, level.lightBase);
    out.Triple(lc + 17, level.lightDirection);
    out.Triple(lc + 20, level.lightDiffuse);
    out.Triple(lc + 23, level.lightAmbient);

    const std::size_t ld = lc + 27;
    const std::size_t c = level.sequence.size();
    out.Int(ld, static_cast<std::int64_t>(c));
    // Entries go out unchanged, sign included; the preview reads them as kind numbers counted from
    // 1 and takes the absolute value.
    for (std::size_t i = 0; i < c; ++i)
        out.Int(ld + 1 + i, level.sequence[i]);
    out.Bool(ld + c + 2, level.comicLook);
    std::size_t at = ld + c + 4;
    // Each block is its count, its texts and a free line, so an empty block still takes two lines.
    // Sizes 2, 0 and 1 starting at index 100 put the counts at 100, 104 and 106 and leave at on
    // 109.
    for (const auto* block : {&level.startMessages, &level.successMessages, &level.failureMessages}) {
        out.Int(at, static_cast<std::int64_t>(block->size()));
        for (std::size_t i = 0; i < block->size(); ++i)
            out.Put(at + 1 + i, (*block)[i]);
        at += block->size() + 2;
    }

    // The same index at which the loop above ends: 4 lines before the first block plus 2 for each
    // of the three blocks make the 10. A change to the block layout has to be made in both places.
    const std::size_t lq = ld + c + 10 + level.startMessages.size() + level.successMessages.size() +
                           level.failureMessages.size();
    out.Triple(lq, level.outlineColour);
    for (std::size_t i = 0; i < 4; ++i)
        out.Int(lq + 3 + i, level.messageColours[i]);
    out.Bool(lq + 8, level.unusedBoolean);
    out.Bool(lq + 9, level.upsideDown);
    out.Int(lq + 10, level.mouseFactorX);
    out.Int(lq + 11, level.mouseFactorY);
    const std::size_t g = level.addOnLines.size();
    out.Int(lq + 13, static_cast<std::int64_t>(g));
    for (std::size_t j = 0; j < g; ++j)
        out.Put(lq + 14 + j, level.addOnLines[j]);

    // The add-on texts end at lq + 13 + g, then comes one free line.
    const std::size_t lr = lq + 15 + g;
    std::array<int, 3> offset = level.recordOffset;
    out.Triple(lr, offset);
    out.Bool(lr + 3, level.noRepeat);
    out.Int(lr + 4, level.stonesToUse);
    out.Put(lr + 6, level.targetTexture);
    out.Triple(lr + 7, level.gridCellColour);
    out.Bool(lr + 10, level.targetTinted);
    out.Bool(lr + 11, level.silhouetteAlways);
    out.Bool(lr + 12, level.targetTextured);
    out.Bool(lr + 13, level.silhouetteLight);
    out.Put(lr + 14, level.stoneTexture);
    out.Bool(lr + 15, level.sideModelShown);
    out.Bool(lr + 16, level.targetStonesShown);
    out.Bool(lr + 18, level.targetLight);
    out.Bool(lr + 19, level.strictTangram);
    out.Bool(lr + 20, level.recordBaseAlways);
    out.Bool(lr + 21, level.coverMarkInverted);
    out.Int(lr + 22, level.matchScale);
    out.Int(lr + 23, level.gridCellAlpha);

    const std::size_t ls = lr + 25;
    out.Put(ls, level.shineTexture);
    out.Int(ls + 1, level.shufflePercent);
    out.Num(ls + 2, level.gridZ);
    out.Int(ls + 3, level.previewCount);
    out.Put(ls + 4, level.skyBoxName);
    out.Int(ls + 5, level.bigHint);
    out.Int(ls + 6, level.tutorialResumeStep);
    out.Put(ls + 7, level.socket);
    // The file lists W6 and W7 the other way round.
    static const std::size_t kFileOrder[8] = {0, 1, 2, 3, 4, 6, 5, 7};
    // Index ls + 14 thus receives wobble[6] and ls + 15 wobble[5]; the other six keep their place.
    for (std::size_t i = 0; i < 8; ++i)
        out.Num(ls + 9 + i, level.wobble[kFileOrder[i]]);
    out.Bool(ls + 17, level.wobbleStones);
    out.Bool(ls + 18, level.wobbleTargets);
    out.Num(ls + 19, level.cameraDistance);
    out.Num(ls + 20, level.lookAtHeight);
    out.Int(ls + 21, level.shinePulseSpeed);
    out.PadTo(ls + 22);
    return out.List();
}

} // namespace mkdata
