// The level file: what the writer writes the reader reads back, field by field; the lines each
// value comes from; the conversions of single lines; the order-mode growth; the add-on lines; and
// damaged files, each refused with the previous level kept.
#include "GameTestSupport.h"
#include "LevelSpecs.h"

#include "u_LevelFile.h"

#include "Generators.h"

#include "vcl/Random.h"

#include <functional>

using namespace gametest;

namespace {

// Level 1 in language 0 unless told otherwise. The record points and record stones keep the
// defaults of the struct; tests that need them set them afterwards.
TLevelReadContext Context(std::int16_t level = 1, std::uint8_t language = 0) {
    TLevelReadContext c;
    c.Level = level;
    c.Language = language;
    return c;
}

// For lines that must be accepted: a refusal fails the test with the reader's reason, and the
// caller then goes on with an unfilled record.
TLevelFile Read(const vcl::TStringList& lines, const TLevelReadContext& ctx = Context()) {
    TLevelFile f;
    std::string why;
    EXPECT_TRUE(ReadLevelFile(lines, ctx, f, why)) << why;
    return f;
}

// The block starts of a written level's file, worked out from the counts as the format defines them.
TLevelLayout LayoutOf(const mkdata::LevelSpec& s) {
    // The counts are passed by position and all have the same type, so the compiler would not
    // notice two of them swapped. The order is kinds, per-shape values, sequence, the start,
    // success and failure messages, then the add-on lines.
    return TLevelLayout::For(static_cast<std::int64_t>(s.kinds.size()), static_cast<std::int64_t>(s.shapeValues.size()),
                             static_cast<std::int64_t>(s.sequence.size()), static_cast<std::int64_t>(s.startMessages.size()),
                             static_cast<std::int64_t>(s.successMessages.size()),
                             static_cast<std::int64_t>(s.failureMessages.size()),
                             static_cast<std::int64_t>(s.addOnLines.size()));
}

// Level data and engine calls a refused load must leave alone.
struct Snapshot {
    std::string title, ground, music, socket, letters;
    std::uint8_t kinds;
    std::array<std::uint8_t, kMaxKinds + 1> shapes;
    std::array<std::uint8_t, kMaxSequence + 1> sequence, stoneKinds;
    std::uint8_t sequenceLength;
    std::vector<std::string> messages;
    float heightGoal, gravity, camera;
    bool comic, fog, upside, tangram, intro, pending;
    std::int16_t stones;
    std::uint8_t preview, picture;
    TSceneLight light;

    static Snapshot Take() {
        // The values are matched to the members by position, so a new field must go into both
        // lists at the same place. Strings, arrays and lists are copied, which lets a snapshot
        // outlive the next load.
        return Snapshot{LevelTitle, GroundSetName, LevelMusicName, SocketName, MeshLetters, KindCount, KindShapes,
                        LevelSequence, StoneKinds, LevelSequenceLength, LevelMessages.Lines(), HeightGoal, LevelGravity,
                        CameraDistance, ComicLook, FogOn, UpsideDown, TangramLevel, CameraIntro, LevelMusicPending,
                        StoneCount, PreviewCount, LevelPictureNumber, SceneLight};
    }
    // Uses EXPECT, so one run lists all the fields that changed. Floats are compared exactly,
    // because a value nobody touched must be the very same. Of the light just one direction and
    // one colour component stand for the rest.
    void ExpectSame(const Snapshot& o) const {
        EXPECT_EQ(title, o.title);
        EXPECT_EQ(ground, o.ground);
        EXPECT_EQ(music, o.music);
        EXPECT_EQ(socket, o.socket);
        EXPECT_EQ(letters, o.letters);
        EXPECT_EQ(kinds, o.kinds);
        EXPECT_EQ(shapes, o.shapes);
        EXPECT_EQ(sequence, o.sequence);
        EXPECT_EQ(stoneKinds, o.stoneKinds);
        EXPECT_EQ(sequenceLength, o.sequenceLength);
        EXPECT_EQ(messages, o.messages);
        EXPECT_EQ(heightGoal, o.heightGoal);
        EXPECT_EQ(gravity, o.gravity);
        EXPECT_EQ(camera, o.camera);
        EXPECT_EQ(comic, o.comic);
        EXPECT_EQ(fog, o.fog);
        EXPECT_EQ(upside, o.upside);
        EXPECT_EQ(tangram, o.tangram);
        EXPECT_EQ(intro, o.intro);
        EXPECT_EQ(pending, o.pending);
        EXPECT_EQ(stones, o.stones);
        EXPECT_EQ(preview, o.preview);
        EXPECT_EQ(picture, o.picture);
        EXPECT_EQ(light.BaseDirection.x, o.light.BaseDirection.x);
        EXPECT_EQ(light.Diffuse.r, o.light.Diffuse.r);
    }
};

// Adds nothing to GameTest, which supplies the data folder and the call log used below.
class LevelFile : public GameTest {};

} // namespace

// Every field of files of many shapes comes back as written: a value read from a neighbouring
// line, or a block start off by one, shows as a mismatch.
TEST_F(LevelFile, WrittenLevelsReadBackFieldByField) {
    // The first number is the kinds, the second the per-shape lines and the last the add-on lines.
    // Zeros give empty blocks, 15 is the highest number of kinds the reader takes, and 255 fills a
    // sequence. More shapes than kinds, as in 7 and 300, separate the two counts.
    const LevelShape shapes[] = {
        {1, 1, 0, 0, 0, 0, 0},    {2, 3, 3, 1, 1, 1, 1},       {3, 10, 4, 2, 3, 4, 2},
        {15, 40, 255, 2, 2, 22, 5}, {7, 300, 17, 0, 9, 0, 3},  {4, 4, 1, 255, 0, 1, 0},
    };
    int salt = 0;
    for (const LevelShape& shape : shapes) {
        for (std::uint8_t language : {std::uint8_t{0}, std::uint8_t{1}}) {
            // Rises on each pass, from 1 to 12 over six shapes and two languages. It varies the
            // level's values and is also used as the level number.
            ++salt;
            SCOPED_TRACE("kinds " + std::to_string(shape.kinds) + ", shapes " + std::to_string(shape.shapes) +
                         ", language " + std::to_string(language));
            const mkdata::LevelSpec spec = DistinctLevel(shape, salt);
            const vcl::TStringList lines = mkdata::WriteLevelLines(spec);
            // Compares the writer with the layout arithmetic before anything is read, so a
            // difference in line count is told apart from a reading error.
            EXPECT_EQ(lines.Count(), LayoutOf(spec).LineCount());
            const TLevelReadContext ctx = Context(static_cast<std::int16_t>(salt), language);
            const TLevelFile f = Read(lines, ctx);
            ExpectRecordMatches(f, spec, ctx);
            for (int j = 1; j <= 3; ++j) {
                const TAddOnLine& a = f.AddOnLines[static_cast<std::size_t>(j)];
                // The record holds three add-on lines however many the file has; the row with five
                // must read just the first three. Lines the file lacks keep a field count of 0.
                if (j > shape.addOns) {
                    EXPECT_EQ(a.FieldCount, 0);
                    continue;
                }
                EXPECT_EQ(a.FieldCount, 5);
                EXPECT_EQ(a.Timing, (std::array<std::int32_t, 4>{9 + j, 4 + j, j - 1, 2 * (j - 1)}));
                EXPECT_EQ(a.CastsShadow, (j - 1) % 2 == 0);
            }
        }
    }
}

// A full load stores every value of the record in the level data.
TEST_F(LevelFile, ALoadCommitsTheRecordToTheLevelData) {
    // The same lines are taken two ways: Read gives the plain record, and LoadLevel goes through
    // the file into the globals. The record has its own tests, so here it serves as the expected
    // value.
    const mkdata::LevelSpec spec = DistinctLevel({3, 5, 6, 2, 2, 2, 2}, 9);
    WriteLevel(dir, 1, spec);
    const TLevelFile f = Read(mkdata::WriteLevelLines(spec));
    ASSERT_TRUE(TMainGame::LoadLevel(1));

    EXPECT_EQ(LevelTitle, f.LevelTitle);
    EXPECT_EQ(KindCount, f.KindCount);
    for (int i = 1; i <= kMaxKinds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(KindShapes[k], f.KindShapes[k]);
        // Above the level's count just the shapes are compared. The other values of unused kinds
        // keep what an earlier level left, so the record says nothing about them.
        if (i > f.KindCount)
            continue;
        EXPECT_EQ(KindMasses[k], f.KindMasses[k]);
        EXPECT_EQ(KindPoints[k], f.KindPoints[k]);
        EXPECT_EQ(KindTiltBonus[k], f.KindTiltBonus[k]);
        EXPECT_EQ(KindSymmetry[k], f.KindSymmetry[k]);
        EXPECT_EQ(KindColors[k].G, f.KindColors[k].G);
        EXPECT_EQ(PreviewAngles[k], f.PreviewAngles[k]);
    }
    EXPECT_EQ(GroundSetName, f.GroundSetName);
    EXPECT_EQ(AddOnSetName, f.AddOnSetName);
    EXPECT_EQ(LevelTextureSet, f.LevelTextureSet);
    EXPECT_EQ(SoundSetName, f.SoundSetName);
    EXPECT_EQ(LevelMusicName, f.LevelMusicName);
    EXPECT_EQ(SkyBoxSpinSpeeds, f.SkyBoxSpinSpeeds);
    EXPECT_EQ(SkyBoxAngles, f.SkyBoxAngles);
    EXPECT_EQ(LevelGravity, f.LevelGravity);
    EXPECT_EQ(WobbleAmplitude, f.WobbleAmplitude);
    EXPECT_EQ(WobbleSpeedX, f.WobbleSpeedX);
    EXPECT_EQ(WobbleSpeedY, f.WobbleSpeedY);
    EXPECT_EQ(LevelColor.B, f.LevelColor.B);
    EXPECT_EQ(StabilityThreshold, f.StabilityThreshold);
    EXPECT_EQ(HeightGoal, f.HeightGoal);
    EXPECT_EQ(LeftGoal, f.LeftGoal);
    EXPECT_EQ(RightGoal, f.RightGoal);
    EXPECT_EQ(HeightLimit, f.HeightLimit);
    EXPECT_EQ(LeftLimit, f.LeftLimit);
    EXPECT_EQ(RightLimit, f.RightLimit);
    EXPECT_EQ(SecondLight, f.SecondLight);
    EXPECT_EQ(SecondLightRadius, f.SecondLightRadius);
    EXPECT_EQ(SecondLightSpeed, f.SecondLightSpeed);
    EXPECT_EQ(StoneShine, f.StoneShine);
    EXPECT_EQ(ReflectionSize, f.ReflectionSize);
    EXPECT_EQ(ReflectionBlend, f.ReflectionBlend);
    EXPECT_EQ(ReflectSkyBox, f.ReflectSkyBox);
    EXPECT_EQ(ReflectGround, f.ReflectGround);
    EXPECT_EQ(ReflectAddOns, f.ReflectAddOns);
    EXPECT_EQ(ReflectSocket, f.ReflectSocket);
    EXPECT_EQ(CalmThreshold, f.CalmThreshold);
    EXPECT_EQ(NextStoneDelay, f.NextStoneDelay);
    EXPECT_EQ(MeshLetters, f.MeshLetters);
    EXPECT_EQ(StoneCount, f.StoneCount);
    EXPECT_EQ(OrderMode, f.OrderMode);
    EXPECT_EQ(ReflectionEyeZ, f.ReflectionEyeZ);
    EXPECT_EQ(RandomFailureMessage, f.RandomFailureMessage);
    EXPECT_EQ(LevelPictureNumber, f.LevelPictureNumber);
    EXPECT_EQ(ShadowAlpha, f.ShadowAlpha);
    EXPECT_EQ(ShadowAlphaFactor, f.ShadowAlphaFactor);
    EXPECT_EQ(SkyBoxOn, f.SkyBoxOn);
    EXPECT_EQ(SkyPictureOn, f.SkyPictureOn);
    EXPECT_EQ(SkyPictureName, f.SkyPictureName);
    EXPECT_EQ(StoneSwapAllowed, f.StoneSwapAllowed);
    EXPECT_EQ(CountdownDistance, f.CountdownDistance);
    EXPECT_EQ(StartPoints, f.StartPoints);
    EXPECT_EQ(SceneLight.BaseDirection.z, f.SceneLight.BaseDirection.z);
    EXPECT_EQ(SceneLight.Direction.y, f.SceneLight.Direction.y);
    EXPECT_EQ(SceneLight.Diffuse.g, f.SceneLight.Diffuse.g);
    EXPECT_EQ(SceneLight.Ambient.b, f.SceneLight.Ambient.b);
    EXPECT_EQ(LevelSequenceLength, f.SequenceLength);
    for (int i = 1; i <= kMaxSequence; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // StoneKinds must be cleared behind the end of the sequence, while LevelSequence is
        // compared only up to its length.
        EXPECT_EQ(StoneKinds[k], i <= f.SequenceLength ? f.Sequence[k] : 0) << i;
        if (i <= f.SequenceLength) {
            EXPECT_EQ(LevelSequence[k], f.Sequence[k]) << i;
        }
    }
    EXPECT_EQ(ComicLook, f.ComicLook);
    EXPECT_EQ(LevelMessages, f.Messages);
    EXPECT_EQ(CoachMessage.BlockSizes, f.BlockSizes);
    EXPECT_EQ(OutlineColor.R, f.OutlineColor.R);
    EXPECT_EQ(MessageColors, f.MessageColors);
    EXPECT_EQ(UpsideDown, f.UpsideDown);
    EXPECT_EQ(MouseFactorX, f.MouseFactorX);
    EXPECT_EQ(MouseFactorY, f.MouseFactorY);
    // The level was made with two add-on lines. Their four timing numbers go, in order, to speed
    // base, speed range, pause base and pause range.
    for (int j = 1; j <= 2; ++j) {
        const TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(j)];
        const TAddOnLine& a = f.AddOnLines[static_cast<std::size_t>(j)];
        EXPECT_EQ(o.SpeedBase, a.Timing[0]);
        EXPECT_EQ(o.SpeedRange, a.Timing[1]);
        EXPECT_EQ(o.PauseBase, a.Timing[2]);
        EXPECT_EQ(o.PauseRange, a.Timing[3]);
        EXPECT_EQ(o.CastsShadow, a.CastsShadow);
    }
    EXPECT_EQ(RecordOffset.x, f.RecordOffset.x);
    EXPECT_EQ(RecordOffset.z, f.RecordOffset.z);
    EXPECT_EQ(NoRepeat, f.NoRepeat);
    EXPECT_EQ(StonesToUse, f.StonesToUse);
    EXPECT_EQ(TargetTextureName, f.TargetTextureName);
    EXPECT_EQ(GridCellColor.R, f.GridCellColor.R);
    EXPECT_EQ(TargetTinted, f.TargetTinted);
    EXPECT_EQ(SilhouetteAlways, f.SilhouetteAlways);
    EXPECT_EQ(TargetTextured, f.TargetTextured);
    EXPECT_EQ(SilhouetteLight, f.SilhouetteLight);
    EXPECT_EQ(StoneTextureName, f.StoneTextureName);
    EXPECT_EQ(SideModelShown, f.SideModelShown);
    EXPECT_EQ(TargetStonesShown, f.TargetStonesShown);
    EXPECT_EQ(TargetLight, f.TargetLight);
    EXPECT_EQ(StrictTangram, f.StrictTangram);
    EXPECT_EQ(RecordBaseAlways, f.RecordBaseAlways);
    EXPECT_EQ(CoverMarkInverted, f.CoverMarkInverted);
    EXPECT_EQ(MatchScale, f.MatchScale);
    EXPECT_EQ(GridCellAlpha, f.GridCellAlpha);
    EXPECT_EQ(ShineTextureName, f.ShineTextureName);
    EXPECT_EQ(ShufflePercent, f.ShufflePercent);
    EXPECT_EQ(GridZ, f.GridZ);
    EXPECT_EQ(PreviewCount, f.PreviewCount);
    EXPECT_EQ(SkyBoxName, f.SkyBoxName);
    EXPECT_EQ(BigHintNumber, f.BigHintNumber);
    EXPECT_EQ(TutorialResumeStep, f.TutorialResumeStep);
    EXPECT_EQ(SocketName, f.SocketName);
    EXPECT_EQ(WobbleValues, f.WobbleValues);
    EXPECT_EQ(WobbleStones, f.WobbleStones);
    EXPECT_EQ(WobbleTargets, f.WobbleTargets);
    // One value from the file sets two globals, the current camera distance and the chosen one.
    // The look-at height likewise sets both the point and its target, so a freshly loaded level
    // has nothing left to move towards.
    EXPECT_EQ(CameraDistance, f.CameraDistance);
    EXPECT_EQ(ChosenCameraDistance, f.CameraDistance);
    EXPECT_EQ(LookAtPoint.y, f.LookAtHeight);
    EXPECT_EQ(LookAtTarget.y, f.LookAtHeight);
    EXPECT_EQ(ShinePulseSpeed, f.ShinePulseSpeed);
    EXPECT_EQ(ShineStageOn, f.ShineStageOn);
    EXPECT_TRUE(CameraIntro);
    EXPECT_FALSE(TangramLevel);
}

// The lines of a level of two kinds and three per-shape lines, as the format numbers them: a
// hand-placed value on each of those lines shows where the reader takes it from.
TEST_F(LevelFile, TwoKindsAndThreeShapesSitOnTheirLines) {
    mkdata::LevelSpec spec = DistinctLevel({2, 3, 0, 0, 0, 0, 5}, 1);
    vcl::TStringList lines = mkdata::WriteLevelLines(spec);
    // With two kinds each block of kind values has two lines, and a third kind would push all
    // later blocks down. Kind 1 is given shape 3 and kind 2 shape 1, so that mixing up kind and
    // shape numbers shows in the symmetry values below.
    lines[18] = "3";     // shape of kind 1
    lines[19] = "1";     // shape of kind 2
    lines[21] = "2.5";   // masses
    lines[22] = "3.5";
    lines[24] = "-11";   // points
    lines[25] = "-12";
    lines[26] = "21";    // tilt bonuses
    lines[27] = "22";
    lines[28] = "3";     // M
    lines[29] = "101";   // per-shape values of shapes 1, 2, 3
    lines[30] = "102";
    lines[31] = "103";
    lines[33] = "GROUNDSET";  // LA
    const TLevelFile f = Read(lines);
    EXPECT_EQ(f.KindShapes[1], 3);
    EXPECT_EQ(f.KindShapes[2], 1);
    EXPECT_FLOAT_EQ(f.KindMasses[1], 2.5f);
    EXPECT_FLOAT_EQ(f.KindMasses[2], 3.5f);
    EXPECT_EQ(f.KindPoints[1], -11);
    EXPECT_EQ(f.KindPoints[2], -12);
    EXPECT_EQ(f.KindTiltBonus[1], 21);
    EXPECT_EQ(f.KindTiltBonus[2], 22);
    // A kind of shape 3 takes line 23 + 4N whatever its own number.
    EXPECT_EQ(f.KindSymmetry[1], 103);
    EXPECT_EQ(f.KindSymmetry[2], 101);
    EXPECT_EQ(f.GroundSetName, "GROUNDSET");

    // Five add-on lines: three are read, and the record block still starts 20 lines after LQ.
    const TLevelLayout at = LayoutOf(spec);
    // The count stands on LQ + 13 and the five lines on LQ + 14 to LQ + 18. The start of the next
    // block depends on the count in the file, not on the three lines that are read.
    EXPECT_EQ(at.LR, at.LQ + 20);
    lines[static_cast<int>(at.LR)] = "-99";
    EXPECT_EQ(Read(lines).RecordOffset.x, -99);
    // W7 stands on line LS+14 and W6 on LS+15.
    lines[static_cast<int>(at.LS + 14)] = "77";
    lines[static_cast<int>(at.LS + 15)] = "66";
    const TLevelFile w = Read(lines);
    EXPECT_FLOAT_EQ(w.WobbleValues[7], 77.0f);
    EXPECT_FLOAT_EQ(w.WobbleValues[6], 66.0f);
}

// Single lines and what they become.
TEST_F(LevelFile, LineConversions) {
    const mkdata::LevelSpec spec = DistinctLevel({2, 3, 3, 1, 1, 1, 1}, 4);
    const TLevelLayout at = LayoutOf(spec);
    // One line of a good file is replaced by text, then expect looks at the record. Level and
    // record points have defaults because just a few rows depend on them.
    struct Row {
        const char* name;
        std::int64_t line;
        std::string text;
        std::function<void(const TLevelFile&)> expect;
        std::int16_t level = 1;
        std::uint16_t recordPoints = 0;
    };
    // Longer than the 255 characters a text may keep. The rows hold it by reference, so it must
    // live as long as they do.
    const std::string longText(300, 'Q');
    // Some texts do not mean what they seem to. A stone count of 0 becomes 250, but -5 stays. The
    // sky box is switched off by exactly "0", so "00" and " 0" leave it on. The failure line works
    // backwards: true, written "-1" or "tRuE", turns the random choice off. A tutorial resume step
    // changes its sign, 5 to -5, and a negative grid colour loses it, -200 to 200.
    const std::vector<Row> rows = {
        {"empty sound set", at.LA + 3, "", [](const TLevelFile& f) { EXPECT_EQ(f.SoundSetName, "XX"); }},
        {"empty ground set", at.LA, "", [](const TLevelFile& f) { EXPECT_EQ(f.GroundSetName, "XX"); }},
        {"empty music stays empty", at.LA + 4, "", [](const TLevelFile& f) { EXPECT_EQ(f.LevelMusicName, ""); }},
        {"empty sky picture", at.LC + 8, "",
         [](const TLevelFile& f) {
             // The switch is derived from the name: without a name there is no picture.
             EXPECT_FALSE(f.SkyPictureOn);
             EXPECT_EQ(f.SkyPictureName, "");
         }},
        {"stone count 0", at.LB + 23, "0", [](const TLevelFile& f) { EXPECT_EQ(f.StoneCount, 250); }},
        {"stone count -5", at.LB + 23, "-5", [](const TLevelFile& f) { EXPECT_EQ(f.StoneCount, -5); }},
        {"height goal 10", at.LB + 2, "10", [](const TLevelFile& f) { EXPECT_FLOAT_EQ(f.HeightGoal, 9.52f); }},
        {"left goal 0", at.LB + 3, "0", [](const TLevelFile& f) { EXPECT_EQ(f.LeftGoal, 0.0f); }},
        {"number with exponent", at.LB + 3, "-1.5e1", [](const TLevelFile& f) { EXPECT_EQ(f.LeftGoal, -15.0f); }},
        {"failure by cause", at.LB + 27, "-1", [](const TLevelFile& f) { EXPECT_FALSE(f.RandomFailureMessage); }},
        {"failure at random", at.LB + 27, "0", [](const TLevelFile& f) { EXPECT_TRUE(f.RandomFailureMessage); }},
        {"failure word", at.LB + 27, "tRuE", [](const TLevelFile& f) { EXPECT_FALSE(f.RandomFailureMessage); }},
        {"reflection 1010", at.LB + 18, "1010",
         [](const TLevelFile& f) {
             // The characters stand for sky box, ground, add-ons and socket, in that order, and 1
             // means on. An x counts as off, and the fifth character of "00011" is ignored, so its
             // socket flag comes from the fourth.
             EXPECT_TRUE(f.ReflectSkyBox);
             EXPECT_FALSE(f.ReflectGround);
             EXPECT_TRUE(f.ReflectAddOns);
             EXPECT_FALSE(f.ReflectSocket);
             EXPECT_TRUE(f.ReflectionOn);
         }},
        {"reflection off", at.LB + 18, "0x0x", [](const TLevelFile& f) { EXPECT_FALSE(f.ReflectionOn); }},
        {"reflection line longer", at.LB + 18, "00011", [](const TLevelFile& f) { EXPECT_TRUE(f.ReflectSocket); }},
        {"sky box 0", at.LC + 7, "0", [](const TLevelFile& f) { EXPECT_FALSE(f.SkyBoxOn); }},
        {"sky box 00", at.LC + 7, "00", [](const TLevelFile& f) { EXPECT_TRUE(f.SkyBoxOn); }},
        {"sky box blank 0", at.LC + 7, " 0", [](const TLevelFile& f) { EXPECT_TRUE(f.SkyBoxOn); }},
        {"swap junk", at.LC + 10, "maybe", [](const TLevelFile& f) { EXPECT_TRUE(f.StoneSwapAllowed); }},
        {"swap off", at.LC + 10, "false", [](const TLevelFile& f) { EXPECT_FALSE(f.StoneSwapAllowed); }},
        {"shine junk", at.LB + 15, "maybe", [](const TLevelFile& f) { EXPECT_FALSE(f.StoneShine); }},
        {"order junk", at.LB + 25, "maybe", [](const TLevelFile& f) { EXPECT_FALSE(f.OrderMode); }},
        {"grid colour negative", at.LR + 7, "-200", [](const TLevelFile& f) { EXPECT_EQ(f.GridCellColor.R, 200); }},
        {"tutorial resume 5", at.LS + 6, "5", [](const TLevelFile& f) { EXPECT_EQ(f.TutorialResumeStep, -5); }},
        {"tutorial resume -127", at.LS + 6, "-127", [](const TLevelFile& f) { EXPECT_EQ(f.TutorialResumeStep, 127); }},
        {"long title cut", 1, longText, [&](const TLevelFile& f) { EXPECT_EQ(f.LevelTitle, longText.substr(0, 255)); }},
        {"long socket name cut", at.LS + 7, longText,
         [&](const TLevelFile& f) { EXPECT_EQ(f.SocketName.size(), 255u); }},
        {"picture 0 is the level's own", at.LC + 1, "0", [](const TLevelFile& f) { EXPECT_EQ(f.LevelPictureNumber, 7); },
         7},
        {"picture 0 of a tutorial level", at.LC + 1, "0",
         [](const TLevelFile& f) { EXPECT_EQ(f.LevelPictureNumber, 0); }, -2},
        {"big hint of an unsolved level", at.LS + 5, "-3", [](const TLevelFile& f) { EXPECT_EQ(f.BigHintNumber, -3); }},
        {"big hint of a solved level is not read", at.LS + 5, "junk",
         [](const TLevelFile& f) { EXPECT_EQ(f.BigHintNumber, 0); }, 1, 250},
        {"shine pulse 0", at.LS + 21, "0", [](const TLevelFile& f) { EXPECT_FALSE(f.ShineStageOn); }},
        {"blanks around a number", at.LA + 12, "  4.5 ", [](const TLevelFile& f) { EXPECT_EQ(f.LevelGravity, 4.5f); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vcl::TStringList lines = mkdata::WriteLevelLines(spec);
        lines[static_cast<int>(r.line)] = r.text;
        // The level number matters for picture 0: level 7 then gets picture 7, while tutorial
        // level -2 keeps 0.
        TLevelReadContext ctx = Context(r.level);
        // With 250 points the level counts as solved and its big hint line is skipped altogether,
        // so "junk" there is no error and the number is 0.
        ctx.RecordPoints = r.recordPoints;
        TLevelFile f;
        std::string why;
        ASSERT_TRUE(ReadLevelFile(lines, ctx, f, why)) << why;
        r.expect(f);
    }
}

// In order mode the level hands out one stone more than its best tower: copies of the marked kind.
TEST_F(LevelFile, OrderModeSequenceGrowsBehindTheMarkedStone) {
    struct Row {
        const char* name;
        // A negative entry is the marked one; its sign is dropped when the sequence is read.
        std::vector<int> sequence;
        bool orderMode;
        std::uint8_t record;
        std::vector<int> expected;
    };
    // A record of 255 asks for 256 stones, but the sequence holds 255. The copies fill it to the
    // end: one stone of kind 1, then 254 of kind 2, and the final 3 is pushed out.
    std::vector<int> full(255, 2);
    full[0] = 1;
    // The wanted length is the record plus one. With a record of 5 the three entries 1, -2, 3 must
    // grow to six, so three copies of kind 2 go in behind the marked stone: 1, 2, 2, 2, 2, 3. A
    // record of 2 asks for three stones, which are already there. With two marked entries the
    // later one is copied.
    const std::vector<Row> rows = {
        {"record 5", {1, -2, 3}, true, 5, {1, 2, 2, 2, 2, 3}},
        {"record 3", {1, -2, 3}, true, 3, {1, 2, 2, 3}},
        {"record below the sequence", {1, -2, 3}, true, 2, {1, 2, 3}},
        {"record 255", {1, -2, 3}, true, 255, full},
        {"last negative entry marks", {-1, -2, 3}, true, 4, {1, 2, 2, 2, 3}},
        {"no marked entry", {1, 2, 3}, true, 5, {1, 2, 3}},
        {"not order mode", {1, -2, 3}, false, 5, {1, 2, 3}},
        {"empty sequence", {}, true, 5, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        mkdata::LevelSpec spec = DistinctLevel({3, 3, 0, 0, 0, 0, 0}, 2);
        spec.sequence = r.sequence;
        spec.orderMode = r.orderMode ? "-1" : "0";
        TLevelReadContext ctx = Context();
        ctx.RecordStones = r.record;
        const TLevelFile f = Read(mkdata::WriteLevelLines(spec), ctx);
        std::vector<int> got;
        for (int i = 1; i <= f.SequenceLength; ++i)
            got.push_back(f.Sequence[static_cast<std::size_t>(i)]);
        EXPECT_EQ(got, r.expected);
        // Entries behind the end must be 0, so that code running past the length finds no stone
        // kind there.
        for (std::size_t i = r.expected.size() + 1; i <= kMaxSequence; ++i)
            EXPECT_EQ(f.Sequence[i], 0) << i;
    }
}

// Add-on lines: the modes the fields give, and one fresh timing draw per field.
TEST_F(LevelFile, AddOnLinesSetModesAndDrawOncePerField) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        // Index 0 is not used. 255 means not animated, 0 a loop without pauses and 1 a movement
        // with pauses.
        std::array<std::uint8_t, 4> modes;
        std::array<bool, 4> shadows;
        int draws;  // generator steps the lines take
    };
    // A field counts once its semicolon is reached: "40;0;0" has two fields and "50 20 30" has
    // none. Each field takes a fresh draw, and the line with pauses takes two more. A speed of 0
    // leaves the object still but its fields draw all the same. Of five lines the last two are
    // ignored, even though they hold no numbers.
    const std::vector<Row> rows = {
        {"loop with shadow", {"50;20;0;0;-1;"}, {0, 0, 255, 255}, {false, true, false, false}, 5},
        {"with pauses", {"50;20;30;10;0;"}, {0, 1, 255, 255}, {}, 7},
        {"no speed", {"0;20;30;0;0;"}, {0, 255, 255, 255}, {}, 5},
        {"no separator", {"50 20 30"}, {0, 255, 255, 255}, {}, 0},
        {"sixth field ignored", {"50;20;0;0;-1;junk;"}, {0, 0, 255, 255}, {false, true, false, false}, 5},
        {"three fields", {"40;0;0"}, {0, 0, 255, 255}, {}, 2},
        {"five lines", {"10;", "20;0;0;0;0;", "30;0;0;0;-1;", "x", "y"}, {0, 0, 0, 0}, {false, false, false, true},
         1 + 5 + 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        mkdata::LevelSpec spec = DistinctLevel({1, 1, 0, 0, 0, 0, 0}, 3);
        spec.addOnLines = r.lines;
        WriteLevel(dir, 1, spec);
        // The draws are counted through the generator's seed. After the load the same start seed
        // is stepped r.draws times by hand, and both seeds must agree. This also means that the
        // rest of a preview load may not draw any random number, or the count would be off.
        vcl::SetRandSeed(12345);
        ASSERT_TRUE(TMainGame::LoadLevel(1));
        const std::uint32_t after = vcl::GetRandSeed();
        vcl::SetRandSeed(12345);
        for (int i = 0; i < r.draws; ++i)
            (void)vcl::Random(1);
        EXPECT_EQ(after, vcl::GetRandSeed()) << "draws";
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(AddOnObjects[static_cast<std::size_t>(j)].Mode, r.modes[static_cast<std::size_t>(j)]) << j;
            EXPECT_EQ(AddOnObjects[static_cast<std::size_t>(j)].CastsShadow, r.shadows[static_cast<std::size_t>(j)]) << j;
            EXPECT_EQ(AddOnObjects[static_cast<std::size_t>(j)].Position, 0.0f);
        }
    }
}

// The speed drawn from the last field's timing: (Random(range) + base) / 100.
TEST_F(LevelFile, AddOnSpeedComesFromItsTiming) {
    // With a range of 0 the draw adds nothing, so the speed is exactly (0 + 250) / 100 = 2.5.
    mkdata::LevelSpec spec = DistinctLevel({1, 1, 0, 0, 0, 0, 0}, 3);
    spec.addOnLines = {"250;0;0;0;0;"};
    WriteLevel(dir, 1, spec);
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    EXPECT_FLOAT_EQ(AddOnObjects[1].Speed, 2.5f);
    NowTicks = 1000;
    // Mode 1 is the one with pauses, so the next start is set as well: 1000 + 3 x 100 = 1300, each
    // unit of pause being 100 ticks.
    AddOnObjects[1].Mode = 1;
    AddOnObjects[1].PauseBase = 3;
    AddOnObjects[1].PauseRange = 0;
    TMainGame::RandomizeAddOnTiming(1, false);
    EXPECT_EQ(AddOnObjects[1].NextStart, 1300u);
    // Not animated, not forced: the speed stays.
    AddOnObjects[1].Mode = 255;
    // A new draw would give 900 / 100 = 9, so a speed still at 2.5 proves that none took place.
    AddOnObjects[1].SpeedBase = 900;
    TMainGame::RandomizeAddOnTiming(1, false);
    EXPECT_FLOAT_EQ(AddOnObjects[1].Speed, 2.5f);

    // Bases at the top of the 32-bit range: the sums do not overflow.
    AddOnObjects[1].Mode = 1;
    AddOnObjects[1].SpeedBase = AddOnObjects[1].PauseBase = 2147483647;
    AddOnObjects[1].SpeedRange = AddOnObjects[1].PauseRange = 100;
    NowTicks = 0;
    TMainGame::RandomizeAddOnTiming(1, true);
    // 2147483647 / 100 is 21474836.47. A sum that wrapped round in 32 bits would come out negative
    // and miss this bound by far.
    EXPECT_GE(AddOnObjects[1].Speed, 21474836.0f);
    // Only objects 1 to 3 exist.
    TMainGame::RandomizeAddOnTiming(0, true);
    // Nothing is checked afterwards: the calls with 0 and 4 must simply return without touching
    // the array.
    TMainGame::RandomizeAddOnTiming(4, true);
}

// The music is loaded again only when the name changes (blanks and letter case aside).
TEST_F(LevelFile, MusicPendingOnlyForANewName) {
    struct Step {
        const char* music;
        std::uint8_t preview;
        bool pending;
    };
    // The steps build on each other, each name being compared with the one before. The empty name
    // at the end also counts as a change, since it follows "OTHER".
    const Step steps[] = {{"THEME", 1, true}, {" theme ", 1, false}, {"Theme\t", 0, false},
                          {"OTHER", 1, true}, {"OTHER", 0, false},   {"", 1, true}};
    mkdata::LevelSpec spec = DistinctLevel({1, 1, 0, 0, 0, 0, 0}, 5);
    // Without a socket name the collision shapes written below are enough for a full load.
    spec.socket = "";
    for (const Step& s : steps) {
        SCOPED_TRACE(s.music);
        spec.music = s.music;
        WriteLevel(dir, 1, spec);
        // A preview of 0 is a full load, which also builds the physics objects. It needs the
        // physics world and the shape files first; the other steps do without them.
        if (s.preview == 0) {
            TMainGame::CreatePhysicsWorld();
            mkdata::DataSet shapes;
            mkdata::AddCollisionShapes(shapes, "");
            for (const mkdata::DataFile& file : shapes.Files())
                dir.Write(file.diskPath, file.bytes);
        }
        ASSERT_TRUE(TMainGame::LoadLevel(s.preview));
        EXPECT_EQ(LevelMusicPending, s.pending);
        // The objects of a full load are freed before the next step creates a world again.
        if (s.preview == 0)
            TMainGame::FreeGameObjects();
    }
}

// A tutorial script beside the level file: read, its first step applied, the level a tutorial.
TEST_F(LevelFile, TutorialScriptBesideTheLevel) {
    const mkdata::LevelSpec spec = DistinctLevel({1, 1, 0, 0, 0, 0, 0}, 6);
    CurrentLevel = -2;
    WriteLevel(dir, -2, spec);
    // The script has the level's name with another ending and is enciphered like the level file.
    // Its presence is what makes this level a tutorial.
    WriteList(dir, "LEVELS\\SET\\-2.TUT", kTestKey, vcl::TStringList{"0;999;0;0;0;0;0;0;0;", "1;-257;0;0;2;0;0;0;1;"});
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    EXPECT_TRUE(TutorialActive);
    EXPECT_TRUE(TutorialPresent);
    EXPECT_EQ(TutorialStep, 0);
    EXPECT_EQ(TutorialScript, (vcl::TStringList{"0;999;0;0;0;0;0;0;0;", "1;-257;0;0;2;0;0;0;1;"}));
    // The load itself applies step 0, exactly once.
    EXPECT_EQ(log.tutorialSteps, std::vector<int>{0});

    // Level 3 has no script beside it. Both flags from the level before must be cleared, and the
    // log must stay at the one step applied there.
    CurrentLevel = 3;
    WriteLevel(dir, 3, spec);
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    EXPECT_FALSE(TutorialActive);
    EXPECT_FALSE(TutorialPresent);
    EXPECT_EQ(log.tutorialSteps.size(), 1u);
}

// A missing file: nothing happens, not even a message.
TEST_F(LevelFile, MissingFileChangesNothing) {
    // A good level is loaded first, so that there are values which a failed load could spoil.
    WriteLevel(dir, 1, DistinctLevel({2, 2, 2, 0, 0, 0, 0}, 7));
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    const Snapshot before = Snapshot::Take();
    const std::size_t calls = log.calls.size();
    CurrentLevel = 2;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::LoadLevel(1));
    // A missing file is passed over in silence, unlike a damaged one, which must be reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    before.ExpectSame(Snapshot::Take());
    EXPECT_EQ(log.calls.size(), calls);
    // A set index past the list, too.
    CurrentLevel = 1;
    // The level number is one whose file exists, so the refusal can come just from the set index.
    CurrentLevelSet = 4;
    EXPECT_FALSE(TMainGame::LoadLevel(1));
    before.ExpectSame(Snapshot::Take());
}

// Damaged files are refused as a whole: the previous level stays, the engine is not touched, and
// the log says which file and which line.
TEST_F(LevelFile, DamagedFilesKeepThePreviousLevel) {
    const mkdata::LevelSpec good = DistinctLevel({2, 3, 3, 1, 1, 1, 1}, 8);
    const TLevelLayout at = LayoutOf(good);
    struct Row {
        // The last member is a piece of text that the reader's reason must contain, so a file
        // refused for the wrong cause also fails the test.
        const char* name;
        std::function<void(vcl::TStringList&)> damage;
        const char* says;
    };
    auto set = [](std::int64_t line, const std::string& text) {
        // Line and text are captured by value, because the returned function runs long after set
        // has ended.
        return [line, text](vcl::TStringList& l) { l[static_cast<int>(line)] = text; };
    };
    // The good level has three sequence entries, which is why later lines are written as LD + 3
    // plus something. The limits behind some rows: 1 to 15 kinds and a preview count of 1 to 13.
    // Entries of -128 are refused where the sign is turned round, because 128 does not fit a
    // signed byte. An add-on count of 2000000000 must be refused for lack of lines, not used to
    // compute a position.
    const std::vector<Row> rows = {
        {"one line short", [](vcl::TStringList& l) { l.Lines().pop_back(); }, "lines"},
        {"empty file", [](vcl::TStringList& l) { l.Clear(); }, "line"},
        {"ends inside the kinds", [](vcl::TStringList& l) { l.Lines().resize(20); }, "line"},
        {"sixteen kinds", set(17, "16"), "line 17"},
        {"no kinds", set(17, "0"), "line 17"},
        {"kinds not a number", set(17, "two"), "line 17"},
        {"shape 0", set(18, "0"), "line 18"},
        {"shape past the per-shape lines", set(19, "4"), "line 19"},
        {"per-shape count negative", set(28, "-1"), "line 28"},
        {"mass not a number", set(21, "heavy"), "line 21"},
        {"points out of range", set(24, "128"), "line 24"},
        {"colour out of range", set(at.LA + 18, "256"), "line"},
        {"float overflow", set(at.LA + 12, "1e39"), "line"},
        {"reflection line short", set(at.LB + 18, "101"), "four"},
        {"mesh letters short", set(at.LB + 22, "D"), "letters"},
        {"unused byte out of range", set(at.LB + 9, "300"), "line"},
        {"strict Boolean junk", set(at.LB + 27, "maybe"), "Boolean"},
        {"picture number out of range", set(at.LC + 1, "256"), "line"},
        {"fog colour negative", set(at.LC + 6, "-1"), "line"},
        {"sequence kind 0", set(at.LD + 1, "0"), "kind 0"},
        {"sequence kind past the kinds", set(at.LD + 2, "-3"), "kind 3"},
        {"sequence entry out of range", set(at.LD + 3, "-128"), "line"},
        {"sequence counts past the end", set(at.LD, "255"), "line"},
        {"message block past the end", set(at.LD + 3 + 4, "250"), "line"},
        {"comic look junk", set(at.LD + 3 + 2, "yes"), "Boolean"},
        {"add-on lines past the end", set(at.LQ + 13, "2000000000"), "lines"},
        {"add-on count negative", set(at.LQ + 13, "-1"), "line"},
        {"add-on field not a number", set(at.LQ + 14, "fast;0;0;0;0;"), "add-on"},
        {"add-on shadow not a Boolean", set(at.LQ + 14, "1;0;0;0;perhaps;"), "add-on"},
        {"upside-down junk", set(at.LQ + 9, "?"), "Boolean"},
        {"match scale out of range", set(at.LR + 22, "65536"), "line"},
        {"grid colour out of range", set(at.LR + 8, "-256"), "line"},
        {"preview count 0", set(at.LS + 3, "0"), "preview"},
        {"preview count 14", set(at.LS + 3, "14"), "preview"},
        {"tutorial step out of range", set(at.LS + 6, "-128"), "line"},
        {"shine pulse not a number", set(at.LS + 21, "fast"), "line"},
    };
    // Before the damaged files come, one level is loaded in full, so that a ground body and a
    // stone shape exist whose survival can be checked.
    TMainGame::CreatePhysicsWorld();
    mkdata::DataSet shapes;
    mkdata::AddCollisionShapes(shapes, "");
    for (const mkdata::DataFile& file : shapes.Files())
        dir.Write(file.diskPath, file.bytes);
    mkdata::LevelSpec first = DistinctLevel({1, 1, 1, 0, 0, 0, 0}, 11);
    first.socket = "";
    WriteLevel(dir, 1, first);
    ASSERT_TRUE(TMainGame::LoadLevel(0));
    // Kept as addresses: if a refused load freed and rebuilt the objects, their values could still
    // agree but the pointers would normally differ.
    TZRBody* const ground = GroundBody;
    TZRCollision* const shape = StoneCollisions[1];
    // Taken once and compared after each row, so a change made by an earlier file cannot become
    // the new standard.
    const Snapshot before = Snapshot::Take();
    CurrentLevel = 2;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vcl::TStringList lines = mkdata::WriteLevelLines(good);
        r.damage(lines);
        TLevelFile f;
        // A marker in the record: the reader may hand over its result only when the whole file is
        // good, so the title must still be there after a refusal.
        f.LevelTitle = "UNTOUCHED";
        std::string why;
        EXPECT_FALSE(ReadLevelFile(lines, Context(2), f, why));
        EXPECT_EQ(f.LevelTitle, "UNTOUCHED");
        EXPECT_NE(why.find(r.says), std::string::npos) << why;

        // The same damaged lines now go through a real file, enciphered under the name that
        // LoadLevel will ask for.
        WriteList(dir, "LEVELS\\SET\\2.LVL", kTestKey, lines);
        const std::size_t calls = log.calls.size();
        // Both ways of loading must refuse the file, the preview as well as the full load that
        // would otherwise replace the physics objects.
        for (std::uint8_t preview : {std::uint8_t{1}, std::uint8_t{0}}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(TMainGame::LoadLevel(preview));
            const std::string message = testing::internal::GetCapturedStderr();
            EXPECT_NE(message.find("LEVELS\\SET\\2.LVL"), std::string::npos) << message;
            EXPECT_NE(message.find("damaged"), std::string::npos) << message;
            // The message must carry the reader's own reason, so that the log names the line and
            // not just the file.
            EXPECT_NE(message.find(why), std::string::npos) << message;
        }
        before.ExpectSame(Snapshot::Take());
        EXPECT_EQ(log.calls.size(), calls) << "the engine was touched";
        EXPECT_EQ(GroundBody, ground);
        EXPECT_EQ(StoneCollisions[1], shape);
    }
}

// A file that cannot be deciphered under its name (written for another path) reads as garbage and
// is refused the same way.
TEST_F(LevelFile, AFileEncipheredForAnotherPathIsRefused) {
    WriteLevel(dir, 1, DistinctLevel({1, 1, 0, 0, 0, 0, 0}, 12));
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    const Snapshot before = Snapshot::Take();
    const std::string text = mkdata::WriteLevelLines(DistinctLevel({1, 1, 0, 0, 0, 0, 0}, 13)).Text();
    // The content is a good level and the key is right; just the name used for enciphering, 9.LVL,
    // differs from the one it is stored under. The name takes part in the cipher, so the text
    // comes out as garbage. The test folder takes forward slashes, the cipher the game's
    // backslashes.
    dir.Write("LEVELS/SET/2.LVL", mkdata::Encipher("LEVELS\\SET\\9.LVL", kTestKey, vcl::Bytes(text.begin(), text.end())));
    CurrentLevel = 2;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::LoadLevel(1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    before.ExpectSame(Snapshot::Take());
}

// Kinds above the level's count keep what an earlier level left, except their shapes.
TEST_F(LevelFile, KindsAboveTheCountKeepTheirValuesButNotTheirShapes) {
    // Four kinds first, then a level with two, so kinds 3 and 4 are left over from the first.
    WriteLevel(dir, 1, DistinctLevel({4, 4, 0, 0, 0, 0, 0}, 14));
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    // Read after the first load and before the second, since the globals themselves are what is
    // being compared.
    const float mass4 = KindMasses[4];
    const TRGBBytes colour4 = KindColors[4];
    WriteLevel(dir, 2, DistinctLevel({2, 4, 0, 0, 0, 0, 0}, 15));
    CurrentLevel = 2;
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    EXPECT_EQ(KindCount, 2);
    // A shape of 0 marks a kind as unused. The mass and colour below need no clearing, because the
    // new level's count leaves those kinds out.
    EXPECT_EQ(KindShapes[3], 0);
    EXPECT_EQ(KindShapes[4], 0);
    EXPECT_EQ(KindMasses[4], mass4);
    EXPECT_EQ(KindColors[4].B, colour4.B);
}
