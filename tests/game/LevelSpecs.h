// Level files for the tests: a level whose every value differs from its neighbours (so a value
// read from the wrong line shows), and the expectations of what the reader makes of a written level.
#pragma once

#include "u_LevelFile.h"

#include "LevelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace gametest {

// Builds level descriptions for tests and compares a record read back from such a level with the
// description it came from. A LevelShape gives only the counts of the variable-length parts, and
// DistinctLevel fills these and the fixed fields from the counts and a salt. ExpectRecordMatches
// takes the same spec with the reading context and works out each expected value, including
// conversions, defaults and derived fields. BoolText and SetNameOrXX are the shared rules for that
// expected side. Nothing here writes or reads a level, so the test must do both between the two
// calls, and no state is kept.
struct LevelShape {
    int kinds, shapes, sequence, start, success, failure, addOns;
};

// Joins the text and the number, so a string shows both its field and its level: Name("TEX", 3)
// gives "TEX3".
inline std::string Name(const char* what, int salt) { return std::string(what) + std::to_string(salt); }

// Every field set, each to a value that depends on the salt and on its place.
inline mkdata::LevelSpec DistinctLevel(const LevelShape& shape, int salt) {
    // Fields not assigned below keep the defaults of LevelSpec. Lists that must have an exact
    // length are cleared before they are filled.
    mkdata::LevelSpec l;
    l.titleEnglish = Name("TITLE EN ", salt);
    l.titleGerman = Name("TITEL DE ", salt);
    // Neighbours lie 0.01 apart and the salt shifts them all by thousandths: salt 3 gives 0.013
    // for the first and 0.123 for the last.
    for (int i = 0; i < 12; ++i)
        l.materials[static_cast<std::size_t>(i)] = 0.01 * (i + 1) + salt * 0.001;
    l.kinds.clear();
    for (int i = 0; i < shape.kinds; ++i) {
        mkdata::LevelKind k;
        // Shape numbers count from 1. With 5 shapes and salt 3, kind index 2 gets 1 + 17 % 5 = 3.
        // The result stays within 1 to shape.shapes only for a salt that is not negative, and
        // shape.shapes must not be 0 when there are kinds.
        k.shape = 1 + (i * 7 + salt) % shape.shapes;
        k.mass = 0.5 + i * 0.25;
        // Starts negative and rises by 9 per kind, so a level with enough kinds covers both signs:
        // salt 3 gives -57 at index 0 and 6 at index 7.
        k.points = -60 + 9 * i + salt % 7;
        k.tiltBonus = 40 - 5 * i;
        // The three channels start far apart, so swapped channels show. The last one stays within
        // a byte up to index 55.
        k.colour = {10 + i, 100 + i, 200 + i};
        k.previewAngle = -90 + 11 * i;
        l.kinds.push_back(k);
    }
    l.shapeValues.clear();
    // One value per shape, kept within a byte by the modulo: index 85 with salt 3 gives 258 % 256
    // = 2. Up to 256 shapes get distinct values, because 3 and 256 share no factor.
    for (int s = 0; s < shape.shapes; ++s)
        l.shapeValues.push_back((s * 3 + salt) % 256);
    l.groundSet = Name("GROUND", salt);
    l.addOnSet = Name("ADDON", salt);
    l.textureSet = Name("TEX", salt);
    l.soundSet = Name("SND", salt);
    l.music = Name("MUSIC", salt);
    l.skyBoxSpin = {0.1, 0.2, 0.3};
    l.skyBoxAngles = {-1.5, 2.5, 3.25};
    l.gravity = 9.5 + salt;
    l.wobbleAmplitude = 0.125;
    // Both speeds lie close to the ends of the signed 32-bit range, so a reader that uses a
    // narrower type or loses the sign fails.
    l.wobbleSpeedX = -2000000000;
    l.wobbleSpeedY = 2000000000;
    l.levelColour = {1, 2, 3};
    l.stabilityThreshold = 0.0625;
    l.heightGoal = 10;
    l.leftGoal = -3.5;
    l.rightGoal = 4.5;
    l.heightLimit = 12;
    l.leftLimit = -6.25;
    l.rightLimit = 7.75;
    // ExpectRecordMatches does not compare this value, nor unusedBoolean and addOnLines. A test
    // that cares about those needs its own expectations.
    l.unusedByte = 255;
    // x and z form a 3-4-5 triangle, so the radius expected from them is exactly 5.
    l.secondLight = {3, 4, -4};
    l.secondLightSpeed = 0.75;
    l.stoneShine = "-1";
    l.reflectionSize = 200;
    l.reflectionBlend = 0.375;
    // A mixed pattern: sky box off, ground on, add-ons on, socket off. One set digit is enough for
    // the overall reflection switch to be expected on.
    l.reflection = "0110";
    l.calmThreshold = 0.3;
    l.nextStoneDelay = -1234;
    l.meshLetters = "AB";
    // Not zero, so it is expected back unchanged. Zero would be expected as 250.
    l.stoneCount = -77;
    l.orderMode = "0";
    l.reflectionEyeZ = -33.5;
    l.failureByCause = true;
    l.socketMass = 5.5;
    l.pictureNumber = 42;
    // 51 of 255 is 0.2, the expected alpha factor.
    l.shadowAlpha = 51;
    l.fogStart = 12.5;
    l.fogEnd = 99.5;
    l.fogColour = 0x7F102030;
    l.skyBox = "1";
    l.skyPicture = Name("SKYPIC", salt);
    l.swapAllowed = "0";
    // A float cannot hold this value exactly; the expected value is rounded to -2147483648 by the
    // same cast to float.
    l.countdownDistance = -2147483647;
    l.startPoints = -32768;
    l.lightBase = {1, 2, 3};
    l.lightDirection = {4, 5, 6};
    l.lightDiffuse = {0.7, 0.8, 0.9};
    l.lightAmbient = {0.1, 0.2, 0.3};
    l.sequence.clear();
    for (int i = 0; i < shape.sequence; ++i) {
        // Kind numbers count from 1, so shape.kinds must not be 0 when there is a sequence. With 4
        // kinds and salt 3, index 1 gives 1 + 8 % 4 = 1.
        const int kind = 1 + (i * 5 + salt) % shape.kinds;
        // Indices 1, 4, 7 and so on are written negative. The reader is expected to drop the sign,
        // so these entries test that.
        l.sequence.push_back(i % 3 == 1 ? -kind : kind);
    }
    l.comicLook = true;
    // The semicolons inside the text are deliberate test data: the first line is "START;LINE;0;0"
    // and must come back whole, not cut at a separator. The message lists are appended to without
    // a clear, and depend on the counts but not on the salt.
    for (int i = 0; i < shape.start; ++i)
        l.startMessages.push_back(Name("START;LINE;", i) + ";0");
    for (int i = 0; i < shape.success; ++i)
        l.successMessages.push_back(Name("SUCCESS ", i) + ";;;1");
    for (int i = 0; i < shape.failure; ++i)
        l.failureMessages.push_back(Name("FAILURE ", i));
    l.outlineColour = {250, 251, 252};
    // Covers both ends of the signed 32-bit range. The lowest value is written as a subtraction
    // because 2147483648 does not fit a 32-bit int before the minus is applied.
    l.messageColours = {0x112233, -5, 2147483647, -2147483647 - 1LL};
    l.unusedBoolean = true;
    l.upsideDown = true;
    l.mouseFactorX = -128;
    l.mouseFactorY = 127;
    // Index 0 gives "10;5;0;0;-1;" and index 1 gives "11;6;1;2;0;", so the last field alternates
    // between the two written forms of a boolean.
    for (int j = 0; j < shape.addOns; ++j)
        l.addOnLines.push_back(std::to_string(10 + j) + ";" + std::to_string(5 + j) + ";" + std::to_string(j) +
                               ";" + std::to_string(2 * j) + ";" + (j % 2 ? "0" : "-1") + ";");
    l.recordOffset = {-128, 0, 127};
    l.noRepeat = true;
    l.stonesToUse = 9;
    l.targetTexture = Name("TARGET", salt);
    // Negative channels are expected back as their absolute values, here 200, 255 and 1.
    l.gridCellColour = {-200, 255, -1};
    // The flags from here to strictTangram alternate between true and false, so a reader that is
    // one flag off gets a wrong value.
    l.targetTinted = true;
    l.silhouetteAlways = false;
    l.targetTextured = true;
    l.silhouetteLight = false;
    l.stoneTexture = Name("STONETEX", salt);
    l.sideModelShown = true;
    l.targetStonesShown = false;
    l.targetLight = true;
    l.strictTangram = false;
    l.recordBaseAlways = true;
    l.coverMarkInverted = true;
    l.matchScale = 65535;
    l.gridCellAlpha = 77;
    l.shineTexture = Name("SHINE", salt);
    l.shufflePercent = 33;
    l.gridZ = 1.5;
    l.previewCount = 13;
    l.skyBoxName = Name("SKYBOX", salt);
    l.bigHint = -7;
    // Expected back negated as a signed byte: 128 becomes -128, the lowest value that type holds.
    l.tutorialResumeStep = 128;
    l.socket = Name("SOCKET", salt);
    l.wobble = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
    l.wobbleStones = true;
    l.wobbleTargets = false;
    l.cameraDistance = 22.5;
    l.lookAtHeight = 3.25;
    l.shinePulseSpeed = 65535;
    return l;
}

// Matches whole spellings, case included. An empty or unknown text such as "true" gives the
// fallback, so the caller must pass the default of the field in question.
inline bool BoolText(const std::string& text, bool fallback) {
    if (text == "-1" || text == "1" || text == "True" || text == "TRUE")
        return true;
    if (text == "0" || text == "False")
        return false;
    return fallback;
}

// Applies to the four set names only; an empty music name is expected to stay empty.
inline std::string SetNameOrXX(const std::string& s) { return s.empty() ? "XX" : s; }

// What the reader must make of every field of a written level (no order-mode growth: the level has
// no record in the context, or is not in order mode).
inline void ExpectRecordMatches(const TLevelFile& f, const mkdata::LevelSpec& s, const TLevelReadContext& ctx) {
    EXPECT_EQ(f.LevelTitle, ctx.Language == 0 ? s.titleEnglish : s.titleGerman);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(f.MaterialValues[i], static_cast<float>(s.materials[i])) << "material " << i;
    // An ASSERT leaves this function at once, which keeps the loop from indexing by a wrong count.
    // The calling test goes on unless it checks for a fatal failure itself.
    ASSERT_EQ(f.KindCount, s.kinds.size());
    // The record's lists are used from index 1, while the spec's vectors start at 0, hence the i -
    // 1.
    for (std::size_t i = 1; i <= s.kinds.size(); ++i) {
        SCOPED_TRACE("kind " + std::to_string(i));
        const mkdata::LevelKind& k = s.kinds[i - 1];
        EXPECT_EQ(f.KindShapes[i], k.shape);
        EXPECT_FLOAT_EQ(f.KindMasses[i], static_cast<float>(k.mass));
        EXPECT_EQ(f.KindPoints[i], k.points);
        EXPECT_EQ(f.KindTiltBonus[i], k.tiltBonus);
        // Symmetry is stored per shape, not per kind: a kind of shape 3 expects shapeValues[2].
        // Each shape number must therefore lie between 1 and the size of shapeValues.
        EXPECT_EQ(f.KindSymmetry[i], s.shapeValues[static_cast<std::size_t>(k.shape - 1)]);
        EXPECT_EQ(f.KindColors[i].R, k.colour[0]);
        EXPECT_EQ(f.KindColors[i].G, k.colour[1]);
        EXPECT_EQ(f.KindColors[i].B, k.colour[2]);
        EXPECT_EQ(f.PreviewAngles[i], k.previewAngle);
    }
    EXPECT_EQ(f.GroundSetName, SetNameOrXX(s.groundSet));
    EXPECT_EQ(f.AddOnSetName, SetNameOrXX(s.addOnSet));
    EXPECT_EQ(f.LevelTextureSet, SetNameOrXX(s.textureSet));
    EXPECT_EQ(f.SoundSetName, SetNameOrXX(s.soundSet));
    EXPECT_EQ(f.LevelMusicName, s.music);
    EXPECT_FLOAT_EQ(f.SkyBoxSpinSpeeds.x, static_cast<float>(s.skyBoxSpin[0]));
    EXPECT_FLOAT_EQ(f.SkyBoxSpinSpeeds.y, static_cast<float>(s.skyBoxSpin[1]));
    EXPECT_FLOAT_EQ(f.SkyBoxSpinSpeeds.z, static_cast<float>(s.skyBoxSpin[2]));
    EXPECT_FLOAT_EQ(f.SkyBoxAngles.x, static_cast<float>(s.skyBoxAngles[0]));
    EXPECT_FLOAT_EQ(f.SkyBoxAngles.y, static_cast<float>(s.skyBoxAngles[1]));
    EXPECT_FLOAT_EQ(f.SkyBoxAngles.z, static_cast<float>(s.skyBoxAngles[2]));
    EXPECT_FLOAT_EQ(f.LevelGravity, static_cast<float>(s.gravity));
    EXPECT_FLOAT_EQ(f.WobbleAmplitude, static_cast<float>(s.wobbleAmplitude));
    EXPECT_EQ(f.WobbleSpeedX, s.wobbleSpeedX);
    EXPECT_EQ(f.WobbleSpeedY, s.wobbleSpeedY);
    EXPECT_EQ(f.LevelColor.R, s.levelColour[0]);
    EXPECT_EQ(f.LevelColor.G, s.levelColour[1]);
    EXPECT_EQ(f.LevelColor.B, s.levelColour[2]);

    EXPECT_FLOAT_EQ(f.StabilityThreshold, static_cast<float>(s.stabilityThreshold));
    // Heights are expected 0.48 lower than written, so 10 becomes 9.52. The height limit follows
    // the same rule; the left and right bounds are not shifted.
    EXPECT_FLOAT_EQ(f.HeightGoal, static_cast<float>(s.heightGoal) - 0.48f);
    EXPECT_FLOAT_EQ(f.LeftGoal, static_cast<float>(s.leftGoal));
    EXPECT_FLOAT_EQ(f.RightGoal, static_cast<float>(s.rightGoal));
    EXPECT_FLOAT_EQ(f.HeightLimit, static_cast<float>(s.heightLimit) - 0.48f);
    EXPECT_FLOAT_EQ(f.LeftLimit, static_cast<float>(s.leftLimit));
    EXPECT_FLOAT_EQ(f.RightLimit, static_cast<float>(s.rightLimit));
    EXPECT_FLOAT_EQ(f.SecondLight.x, static_cast<float>(s.secondLight[0]));
    EXPECT_FLOAT_EQ(f.SecondLight.y, static_cast<float>(s.secondLight[1]));
    EXPECT_FLOAT_EQ(f.SecondLight.z, static_cast<float>(s.secondLight[2]));
    // The radius is the distance in the x-z plane, so the light's height y does not count.
    EXPECT_FLOAT_EQ(f.SecondLightRadius, static_cast<float>(std::hypot(s.secondLight[0], s.secondLight[2])));
    EXPECT_FLOAT_EQ(f.SecondLightSpeed, static_cast<float>(s.secondLightSpeed));
    EXPECT_EQ(f.StoneShine, BoolText(s.stoneShine, false));
    EXPECT_EQ(f.ReflectionSize, s.reflectionSize);
    EXPECT_FLOAT_EQ(f.ReflectionBlend, static_cast<float>(s.reflectionBlend));
    EXPECT_EQ(f.ReflectSkyBox, s.reflection[0] == '1');
    EXPECT_EQ(f.ReflectGround, s.reflection[1] == '1');
    EXPECT_EQ(f.ReflectAddOns, s.reflection[2] == '1');
    EXPECT_EQ(f.ReflectSocket, s.reflection[3] == '1');
    // Only the first four characters decide: "0110" is on, "0000" is off, and a 1 in fifth place
    // changes nothing.
    EXPECT_EQ(f.ReflectionOn, s.reflection.substr(0, 4).find('1') != std::string::npos);
    EXPECT_FLOAT_EQ(f.CalmThreshold, static_cast<float>(s.calmThreshold));
    EXPECT_EQ(f.NextStoneDelay, s.nextStoneDelay);
    EXPECT_EQ(f.MeshLetters, s.meshLetters);
    EXPECT_EQ(f.StoneCount, s.stoneCount == 0 ? 250 : s.stoneCount);
    EXPECT_EQ(f.OrderMode, BoolText(s.orderMode, false));
    EXPECT_FLOAT_EQ(f.ReflectionEyeZ, static_cast<float>(s.reflectionEyeZ));
    EXPECT_EQ(f.RandomFailureMessage, !s.failureByCause);

    EXPECT_FLOAT_EQ(f.SocketMass, static_cast<float>(s.socketMass));
    // A picture number of 0 falls back to the level number from the context, with negative levels
    // raised to 0.
    EXPECT_EQ(f.LevelPictureNumber, s.pictureNumber != 0 ? s.pictureNumber : std::max(0, int(ctx.Level)));
    EXPECT_EQ(f.ShadowAlpha, s.shadowAlpha);
    EXPECT_FLOAT_EQ(f.ShadowAlphaFactor, s.shadowAlpha / 255.0f);
    EXPECT_FLOAT_EQ(f.FogStart, static_cast<float>(s.fogStart));
    EXPECT_FLOAT_EQ(f.FogEnd, static_cast<float>(s.fogEnd));
    EXPECT_EQ(f.FogColor, static_cast<D3DCOLOR>(s.fogColour));
    // Anything but "0" counts as on, even an empty text, unlike the fields that go through
    // BoolText.
    EXPECT_EQ(f.SkyBoxOn, s.skyBox != "0");
    EXPECT_EQ(f.SkyPictureOn, !s.skyPicture.empty());
    EXPECT_EQ(f.SkyPictureName, s.skyPicture);
    // The fallback is true here, so an empty text means that swapping is allowed.
    EXPECT_EQ(f.StoneSwapAllowed, BoolText(s.swapAllowed, true));
    EXPECT_FLOAT_EQ(f.CountdownDistance, static_cast<float>(s.countdownDistance));
    EXPECT_EQ(f.StartPoints, s.startPoints);
    EXPECT_FLOAT_EQ(f.SceneLight.BaseDirection.x, static_cast<float>(s.lightBase[0]));
    EXPECT_FLOAT_EQ(f.SceneLight.BaseDirection.y, static_cast<float>(s.lightBase[1]));
    EXPECT_FLOAT_EQ(f.SceneLight.BaseDirection.z, static_cast<float>(s.lightBase[2]));
    EXPECT_FLOAT_EQ(f.SceneLight.Direction.x, static_cast<float>(s.lightDirection[0]));
    EXPECT_FLOAT_EQ(f.SceneLight.Direction.y, static_cast<float>(s.lightDirection[1]));
    EXPECT_FLOAT_EQ(f.SceneLight.Direction.z, static_cast<float>(s.lightDirection[2]));
    EXPECT_FLOAT_EQ(f.SceneLight.Diffuse.r, static_cast<float>(s.lightDiffuse[0]));
    EXPECT_FLOAT_EQ(f.SceneLight.Diffuse.g, static_cast<float>(s.lightDiffuse[1]));
    EXPECT_FLOAT_EQ(f.SceneLight.Diffuse.b, static_cast<float>(s.lightDiffuse[2]));
    EXPECT_FLOAT_EQ(f.SceneLight.Ambient.r, static_cast<float>(s.lightAmbient[0]));
    EXPECT_FLOAT_EQ(f.SceneLight.Ambient.g, static_cast<float>(s.lightAmbient[1]));
    EXPECT_FLOAT_EQ(f.SceneLight.Ambient.b, static_cast<float>(s.lightAmbient[2]));

    ASSERT_EQ(f.SequenceLength, s.sequence.size());
    for (std::size_t i = 1; i <= s.sequence.size(); ++i)
        EXPECT_EQ(f.Sequence[i], std::abs(s.sequence[i - 1])) << "sequence " << i;
    EXPECT_EQ(f.ComicLook, s.comicLook);
    // The three blocks are expected as one list in the order start, success, failure, with
    // BlockSizes telling where each ends. Sizes 2, 1 and 3 give six lines, with the success line
    // at index 2.
    std::vector<std::string> messages = s.startMessages;
    messages.insert(messages.end(), s.successMessages.begin(), s.successMessages.end());
    messages.insert(messages.end(), s.failureMessages.begin(), s.failureMessages.end());
    EXPECT_EQ(f.Messages.Lines(), messages);
    EXPECT_EQ(f.BlockSizes[0], s.startMessages.size());
    EXPECT_EQ(f.BlockSizes[1], s.successMessages.size());
    EXPECT_EQ(f.BlockSizes[2], s.failureMessages.size());

    EXPECT_EQ(f.OutlineColor.R, s.outlineColour[0]);
    EXPECT_EQ(f.OutlineColor.G, s.outlineColour[1]);
    EXPECT_EQ(f.OutlineColor.B, s.outlineColour[2]);
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(f.MessageColors[i], s.messageColours[i - 1]) << "message colour " << i;
    EXPECT_EQ(f.UpsideDown, s.upsideDown);
    EXPECT_EQ(f.MouseFactorX, s.mouseFactorX);
    EXPECT_EQ(f.MouseFactorY, s.mouseFactorY);

    EXPECT_EQ(f.RecordOffset.x, s.recordOffset[0]);
    EXPECT_EQ(f.RecordOffset.y, s.recordOffset[1]);
    EXPECT_EQ(f.RecordOffset.z, s.recordOffset[2]);
    EXPECT_EQ(f.NoRepeat, s.noRepeat);
    EXPECT_EQ(f.StonesToUse, s.stonesToUse);
    EXPECT_EQ(f.TargetTextureName, s.targetTexture);
    EXPECT_EQ(f.GridCellColor.R, std::abs(s.gridCellColour[0]));
    EXPECT_EQ(f.GridCellColor.G, std::abs(s.gridCellColour[1]));
    EXPECT_EQ(f.GridCellColor.B, std::abs(s.gridCellColour[2]));
    EXPECT_EQ(f.TargetTinted, s.targetTinted);
    EXPECT_EQ(f.SilhouetteAlways, s.silhouetteAlways);
    EXPECT_EQ(f.TargetTextured, s.targetTextured);
    EXPECT_EQ(f.SilhouetteLight, s.silhouetteLight);
    EXPECT_EQ(f.StoneTextureName, s.stoneTexture);
    EXPECT_EQ(f.SideModelShown, s.sideModelShown);
    EXPECT_EQ(f.TargetStonesShown, s.targetStonesShown);
    EXPECT_EQ(f.TargetLight, s.targetLight);
    EXPECT_EQ(f.StrictTangram, s.strictTangram);
    EXPECT_EQ(f.RecordBaseAlways, s.recordBaseAlways);
    EXPECT_EQ(f.CoverMarkInverted, s.coverMarkInverted);
    EXPECT_EQ(f.MatchScale, s.matchScale);
    EXPECT_EQ(f.GridCellAlpha, s.gridCellAlpha);

    EXPECT_EQ(f.ShineTextureName, s.shineTexture);
    EXPECT_EQ(f.ShufflePercent, s.shufflePercent);
    EXPECT_FLOAT_EQ(f.GridZ, static_cast<float>(s.gridZ));
    EXPECT_EQ(f.PreviewCount, s.previewCount);
    EXPECT_EQ(f.SkyBoxName, s.skyBoxName);
    // The hint is expected only while the context holds no record points; otherwise the field must
    // be 0 whatever the level says.
    EXPECT_EQ(f.BigHintNumber, ctx.RecordPoints == 0 ? s.bigHint : 0);
    EXPECT_EQ(f.TutorialResumeStep, static_cast<std::int8_t>(-s.tutorialResumeStep));
    EXPECT_EQ(f.SocketName, s.socket);
    for (std::size_t i = 1; i <= 8; ++i)
        EXPECT_FLOAT_EQ(f.WobbleValues[i], static_cast<float>(s.wobble[i - 1])) << "W" << i;
    EXPECT_EQ(f.WobbleStones, s.wobbleStones);
    EXPECT_EQ(f.WobbleTargets, s.wobbleTargets);
    EXPECT_FLOAT_EQ(f.CameraDistance, static_cast<float>(s.cameraDistance));
    EXPECT_FLOAT_EQ(f.LookAtHeight, static_cast<float>(s.lookAtHeight));
    EXPECT_EQ(f.ShinePulseSpeed, s.shinePulseSpeed);
    EXPECT_EQ(f.ShineStageOn, s.shinePulseSpeed > 0);
}

} // namespace gametest
