// Background transitions with a clock of the test's own and sprite draws that are written down
// instead of drawn.
#include "u_Effects.h"
#include "u_Variables.h"

#include "SkyTestSupport.h"

#include "vcl/Exceptions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using skytest::RecordingEngine;
using skytest::WritePicture;

// Runs the background transitions one frame at a time and checks the sprite draws each frame asks
// for. StartTransition loads the named picture into the next texture and stores the kind;
// DrawTransition then turns the time in NowTicks into a progress and draws through the
// EffectsServices callbacks, which SpriteLog replaces with recorders. The clock of a transition
// starts at its first drawn frame, not at the start call. Kinds 1 to 3 end by making the next
// picture the background, kind 0 does so at once, and kind 4 fades the background alone.
struct Draw {
    enum Kind { Sized, RectSized, Rotated } kind;
    std::int32_t x, y;
    float w, h;
    RECT rect;
    // Kept as an address, so tests tell the old picture from the new by identity. It stays valid
    // because the fixture owns the textures.
    const TQDTexture* texture;
    float angle;
    std::int32_t cx, cy;
    std::int8_t sign;
    bool asFactors;
    D3DCOLOR color;
    // D3DCOLOR holds alpha in its top byte: 0x80FFFFFF gives 128.
    int Alpha() const { return static_cast<int>(color >> 24); }
};

// The transitions' sprite draws, bound to write down what they are asked to draw.
struct SpriteLog {
    std::vector<Draw> draws;
    // The callbacks capture this log's address, so the log must neither move nor die while they
    // are bound.
    void Bind() {
        EffectsServices.DrawSpriteSized = [this](std::int32_t x, std::int32_t y, float W, float H,
                                                 const TQDTexture& t, bool f, D3DCOLOR c) {
            draws.push_back({Draw::Sized, x, y, W, H, {}, &t, 0, 0, 0, 0, f, c});
        };
        EffectsServices.DrawSpriteRectSized = [this](std::int32_t x, std::int32_t y, float W, float H,
                                                     const RECT& r, const TQDTexture& t, bool f, D3DCOLOR c) {
            draws.push_back({Draw::RectSized, x, y, W, H, r, &t, 0, 0, 0, 0, f, c});
        };
        // The unnamed integer after the sign is accepted to match the signature but not recorded.
        EffectsServices.DrawSpriteRotatedSigned = [this](std::int32_t x, std::int32_t y, float W, float H,
                                                         const RECT& r, const TQDTexture& t, float a,
                                                         std::int32_t cx, std::int32_t cy, std::int8_t s,
                                                         std::int32_t, bool f, D3DCOLOR c) {
            draws.push_back({Draw::Rotated, x, y, W, H, r, &t, a, cx, cy, s, f, c});
        };
    }
};

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVariables();
        BackgroundTexture = &background_;
        NextBackgroundTexture = &next_;
        PreviewTexture = &preview_;
        LargeOverlayTexture = &overlay_;
        NowTicks = 1000;
        // Fresh services drop whatever an earlier test bound, such as a preview overlay, before
        // the recorders go in.
        EffectsServices = TEffectsServices{};
        sprites_.Bind();
        EffectType = 0;
        ProgressMax = 0;
        EffectStartTick = 0;
        EffectDuration = 0;
        // With no name recorded, the first start of a test cannot be taken for the picture already
        // shown.
        BackgroundFileName.clear();
        // The widths 16, 32 and 64 differ so that a texture's Width tells which of DEFAULT, ONE
        // and TWO was loaded.
        WritePicture(dir_, "GRAPHICS\\DEFAULT.K7G", 16, 8);
        WritePicture(dir_, "GRAPHICS\\ONE.K7G", 32, 16);
        WritePicture(dir_, "GRAPHICS\\TWO.K7G", 64, 32);
        WritePicture(dir_, "GRAPHICS\\LOW.K7G", 64, 4);  // far shorter than half the design height
    }
    void TearDown() override {
        // The bound callbacks point into sprites_, which dies with the fixture, so they are let go
        // first.
        EffectsServices = TEffectsServices{};
        ResetVariables();
    }

    // One frame at `tick`: the draws it made.
    std::vector<Draw> Frame(std::uint32_t tick, std::uint8_t a = 0, bool b = true, bool c = true) {
        NowTicks = tick;
        // Cleared before drawing, so an empty result means that this very frame drew nothing.
        sprites_.draws.clear();
        // The arguments change meaning with the kind. For kind 2, a picks the corner, b lets the
        // old picture turn away instead of the new one turning in, and c adds the alpha fade. For
        // kind 4, a is the progress limit and b true fades out, false in.
        effects_.DrawTransition(a, b, c);
        return sprites_.draws;
    }

    // The picture shown before the transition: "ONE" is the background, "TWO" comes next.
    void StartFromOneToTwo(std::uint8_t kind, std::uint32_t duration) {
        effects_.StartTransition("ONE.K7G", 0, 0, 0, false);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(background_.Width, 32);
        effects_.StartTransition("TWO.K7G", kind, duration, 0, false);
        ASSERT_EQ(next_.Width, 64);
    }

    void ExpectFullScreen(const Draw& d, const TQDTexture& t, int alpha, const char* what) {
        EXPECT_EQ(d.kind, Draw::Sized) << what;
        EXPECT_EQ(d.texture, &t) << what;
        EXPECT_EQ(d.x, 0) << what;
        EXPECT_EQ(d.y, 0) << what;
        EXPECT_EQ(d.w, 800.0f) << what;
        EXPECT_EQ(d.h, 600.0f) << what;
        EXPECT_FALSE(d.asFactors) << what;
        // White in the low 24 bits leaves the picture untinted, so alpha is the one part of the
        // color that may vary.
        EXPECT_EQ(d.color & 0xFFFFFFu, 0xFFFFFFu) << what;
        EXPECT_EQ(d.Alpha(), alpha) << what;
    }

    testing_support::TempDir dir_;
    RecordingEngine rec_{800, 600};
    TQDTexture background_, next_, preview_, overlay_;
    SpriteLog sprites_;
    TEffects effects_;
};

// The swap happens inside StartTransition: texture, width and height go from the next picture to
// the background without a frame being drawn.
TEST_F(EffectsTest, KindZeroMakesTheNewPictureTheBackgroundAtOnce) {
    background_.Format = D3DFMT_R5G6B5;  // the format field is not copied
    effects_.StartTransition("one.k7g", 0, 500, 3, false);
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(BackgroundFileName, "one.k7g");
    EXPECT_EQ(effects_.TransitionSound, 3);
    ASSERT_NE(next_.Texture, nullptr);
    EXPECT_EQ(background_.Texture, next_.Texture);
    EXPECT_EQ(background_.Width, 32);
    EXPECT_EQ(background_.Height, 16);
    EXPECT_EQ(background_.Format, D3DFMT_R5G6B5);
    EXPECT_TRUE(Frame(1000).empty());
}

TEST_F(EffectsTest, TheSameNameInAnyCaseStartsNothingUnlessForced) {
    effects_.StartTransition("ONE.K7G", 0, 0, 0, false);
    IDirect3DTexture8* loaded = next_.Texture;
    // The order inside StartTransition shows here: the sound is stored, the names are compared
    // without regard to case, and a match returns before kind or picture are touched.
    effects_.StartTransition("One.k7G", 3, 500, 5, false);
    EXPECT_EQ(EffectType, 0) << "not even the kind is stored";
    EXPECT_EQ(next_.Texture, loaded) << "nothing loaded";
    EXPECT_EQ(effects_.TransitionSound, 5) << "the sound is stored before the name is compared";

    // Forcing skips the comparison, so the picture is loaded anew and the new spelling is
    // recorded.
    effects_.StartTransition("One.k7G", 3, 500, 0, true);
    EXPECT_EQ(EffectType, 3);
    EXPECT_NE(next_.Texture, loaded) << "forced: loaded again";
    EXPECT_EQ(BackgroundFileName, "One.k7G");
}

TEST_F(EffectsTest, AMissingPictureFallsBackToTheDefaultOnce) {
    effects_.StartTransition("ONE.K7G", 0, 0, 0, false);
    // The fallback keeps the kind that was asked for, so the default picture arrives by the same
    // kind 1 transition.
    effects_.StartTransition("GONE.K7G", 1, 400, 0, false);
    EXPECT_EQ(EffectType, 1);
    EXPECT_EQ(next_.Width, 16) << "the default picture came next";
    EXPECT_EQ(BackgroundFileName, "DEFAULT.K7G");
    // Ends the kind 1 transition, so that a zero EffectType below can only mean the next call
    // started nothing.
    effects_.FinishTransition();

    // The default is the recorded picture now: another missing one loads and starts nothing.
    IDirect3DTexture8* loaded = next_.Texture;
    effects_.StartTransition("ALSOGONE.K7G", 3, 400, 0, false);
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(next_.Texture, loaded);
    EXPECT_EQ(BackgroundFileName, "DEFAULT.K7G");
}

TEST_F(EffectsTest, AMissingDefaultPictureRaisesTheOpenError) {
    // No name is recorded yet, so the default is not passed over as already shown. Its load is
    // really tried, and with no further fallback the open error reaches the caller.
    std::remove(dir_.Host(mkdata::DiskPathFor("GRAPHICS\\DEFAULT.K7G")).c_str());
    EXPECT_THROW(effects_.StartTransition("GONE.K7G", 3, 400, 0, false), vcl::EFOpenError);
}

TEST_F(EffectsTest, ACrossFadeTakesTheOldPictureAwayOverItsDuration) {
    StartFromOneToTwo(3, 500);
    std::vector<Draw> first = Frame(1000);
    ASSERT_EQ(first.size(), 1u);
    ExpectFullScreen(first[0], background_, 255, "first frame: the old picture");

    // The row at 0 ms draws a second frame at the first frame's tick and gets two sprites, so
    // being first depends on the call and not on the elapsed time.
    struct {
        std::uint32_t ms;
        int alpha;
    } rows[] = {{0, 255}, {100, 204}, {250, 127}, {498, 1}};  // alpha 255 - Round(255 * ms / 500)
    // At 250 ms the progress is 127.5, rounded to 128, which leaves 127. At 498 ms it is 253.98,
    // rounded to 254, which leaves 1.
    for (const auto& r : rows) {
        std::vector<Draw> d = Frame(1000 + r.ms);
        ASSERT_EQ(d.size(), 2u) << r.ms;
        ExpectFullScreen(d[0], next_, 255, "the new picture beneath");
        ExpectFullScreen(d[1], background_, r.alpha, ("the old picture at " + std::to_string(r.ms)).c_str());
        EXPECT_EQ(EffectType, 3);
    }
    // Taken before the last frame, which hands this texture to the background.
    IDirect3DTexture8* incoming = next_.Texture;
    EXPECT_TRUE(Frame(1500).empty()) << "the last frame draws nothing";
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(background_.Texture, incoming);
    EXPECT_EQ(background_.Width, 64);
}

TEST_F(EffectsTest, ACrossFadeFadesThePreviewOfThePageLeftWithTheOldPicture) {
    // Where the menu shows it on the page being left.
    EffectsServices.PreviewOverlay = [] { return TPreviewOverlay{true, 320, 133, 384.0f, 288.0f}; };
    WritePicture(dir_, "GRAPHICS\\PREVIEW.K7G", 256, 128);
    WritePicture(dir_, "GRAPHICS\\FRAME.K7P", 512, 256, 0x80FFFFFF, true);
    LoadTexture("GRAPHICS\\PREVIEW.K7G", 0, 1, preview_, 1, FileCipherKey, false, true);
    LoadTexture("GRAPHICS\\FRAME.K7P", 0, 1, overlay_, 1, FileCipherKey, false, true);
    StartFromOneToTwo(3, 1000);
    std::vector<Draw> first = Frame(0);
    ASSERT_EQ(first.size(), 3u);
    std::vector<Draw> d = Frame(400);  // p = Round(255 * 0.4) = 102
    // Bottom to top: the new picture, the old one, the preview, its frame. The last three share
    // the alpha 255 - 102 = 153; the first frame had the same three without the new picture
    // beneath.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].Alpha(), 153);
    const TQDTexture* pictures[2] = {&preview_, &overlay_};
    for (int i = 0; i < 2; ++i) {
        const Draw& o = d[2 + i];
        EXPECT_EQ(o.kind, Draw::RectSized);
        EXPECT_EQ(o.texture, pictures[i]);
        EXPECT_EQ(o.x, 320);
        EXPECT_EQ(o.y, 133);
        EXPECT_EQ(o.w, 384.0f);
        EXPECT_EQ(o.h, 288.0f);
        EXPECT_FALSE(o.asFactors);
        EXPECT_EQ(o.Alpha(), 153);
        // Each picture from its own rectangle, as the menu draws it, so the frame does not jump.
        EXPECT_EQ(o.rect.left, 0);
        EXPECT_EQ(o.rect.top, 0);
        // Right and bottom are one less than the size: 255 and 127 for the preview, 511 and 255
        // for the frame.
        EXPECT_EQ(o.rect.right, pictures[i]->Width - 1);
        EXPECT_EQ(o.rect.bottom, pictures[i]->Height - 1);
    }
    for (const Draw& f : first)
        EXPECT_EQ(f.Alpha(), 255);
}

TEST_F(EffectsTest, TheCornerRotationTurnsAboutItsPivot) {
    // The corners run top left, bottom left, top right, bottom right. Values above 3 count as the
    // last one, as 200 shows.
    struct {
        std::uint8_t a;
        std::int32_t cx, cy;
    } pivots[] = {{0, 0, 0}, {1, 0, 600}, {2, 800, 0}, {3, 800, 600}, {200, 800, 600}};
    for (const auto& pv : pivots) {
        // Each round stops half-way, so the running kind and the recorded name are cleared before
        // the next.
        EffectType = 0;
        BackgroundFileName.clear();
        StartFromOneToTwo(2, 1000);
        Frame(5000, pv.a);
        // Progress counts tenths of a degree up to 900, so 500 of 1000 ms gives 450.
        std::vector<Draw> d = Frame(5500, pv.a, true, true);  // p = 450: 45 degrees
        ASSERT_EQ(d.size(), 2u);
        ExpectFullScreen(d[0], next_, 255, "the new picture stays still beneath");
        const Draw& r = d[1];
        EXPECT_EQ(r.kind, Draw::Rotated);
        EXPECT_EQ(r.texture, &background_) << "the old picture turns away";
        EXPECT_EQ(r.angle, 45.0f);
        EXPECT_EQ(r.cx, pv.cx) << "corner " << int(pv.a);
        EXPECT_EQ(r.cy, pv.cy) << "corner " << int(pv.a);
        EXPECT_EQ(r.sign, 1);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.w, 800.0f);
        EXPECT_EQ(r.h, 600.0f);
        EXPECT_FALSE(r.asFactors);
        // Here the rectangle takes the full width and height, unlike the preview's, which stops
        // one short.
        EXPECT_EQ(r.rect.right, 32);
        EXPECT_EQ(r.rect.bottom, 16);
        // The factor is just under 255 / 900, so the product falls a hair below 127.5 and rounds
        // down to 127, leaving 128.
        EXPECT_EQ(r.Alpha(), 128);  // 255 - Round(450 * 0.28333333)
    }
}

TEST_F(EffectsTest, TheCornerRotationTable) {
    // (turns away, fades, ms after the first frame of 1000) -> angle and alpha of the mover.
    struct {
        bool b, c;
        std::uint32_t ms;
        float angle;
        int alpha;
        bool moverIsOld;
    } rows[] = {
        {true, true, 0, 0, 255, true},      {true, true, 250, 22, 191, true},
        {true, true, 999, 89, 0, true},     {true, false, 600, 54, 255, true},
        {false, true, 250, 68, 64, false},  {false, true, 999, 1, 255, false},
        {false, false, 250, 68, 255, false},
    };
    // At 250 ms the progress is 225, cut to 22 whole degrees, with a fade of Round(63.75) = 64. A
    // picture turning away shows angle 22 and alpha 191; one turning in shows 90 - 22 = 68 and
    // alpha 64.
    for (const auto& r : rows) {
        EffectType = 0;
        BackgroundFileName.clear();
        StartFromOneToTwo(2, 1000);
        std::vector<Draw> first = Frame(0, 1, r.b, r.c);
        ASSERT_EQ(first.size(), 1u);
        ExpectFullScreen(first[0], background_, 255, "first frame");
        std::vector<Draw> d = Frame(r.ms, 1, r.b, r.c);
        ASSERT_EQ(d.size(), 2u) << r.ms;
        // The mover is drawn last and so lies on top, whether it is the old picture leaving or the
        // new one arriving.
        ExpectFullScreen(d[0], r.moverIsOld ? next_ : background_, 255, "the still picture");
        EXPECT_EQ(d[1].texture, r.moverIsOld ? &background_ : &next_);
        EXPECT_EQ(d[1].angle, r.angle) << "b " << r.b << " c " << r.c << " at " << r.ms;
        EXPECT_EQ(d[1].Alpha(), r.alpha) << "b " << r.b << " c " << r.c << " at " << r.ms;
    }
    // The last row's transition is still running from tick 0, so this frame reaches its full 1000
    // ms and swaps the pictures.
    EXPECT_TRUE(Frame(1000, 1, false, true).empty());
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(background_.Width, 64);
}

TEST_F(EffectsTest, AFadeEndsWithoutSwappingThePictures) {
    StartFromOneToTwo(3, 500);  // ONE is shown, TWO waits as the next picture
    IDirect3DTexture8* shown = background_.Texture;
    ASSERT_NE(shown, next_.Texture);

    // Fade in, its last frame late: drawn opaque once, then over, nothing swapped.
    effects_.StartTransition("X", 4, 510, 0, false);
    std::vector<Draw> first = Frame(0, 255, false);
    EXPECT_TRUE(first.empty()) << "a fade-in starts from nothing";
    std::vector<Draw> mid = Frame(255, 255, false);
    ASSERT_EQ(mid.size(), 1u);
    ExpectFullScreen(mid[0], background_, 128, "half-way in");  // Round(127.5) = 128
    std::vector<Draw> late = Frame(3000, 255, false);
    ASSERT_EQ(late.size(), 1u);
    ExpectFullScreen(late[0], background_, 255, "the late last frame");
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(background_.Texture, shown) << "a fade swaps nothing";

    // Fade out, stopped at a progress limit: nothing drawn once past it.
    effects_.StartTransition("X", 4, 255, 0, false);
    first = Frame(0, 100, true);
    ASSERT_EQ(first.size(), 1u);
    ExpectFullScreen(first[0], background_, 255, "a fade-out starts opaque");
    mid = Frame(100, 100, true);
    ASSERT_EQ(mid.size(), 1u);
    ExpectFullScreen(mid[0], background_, 155, "fading out");
    EXPECT_TRUE(Frame(101, 100, true).empty());
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(background_.Texture, shown);
}

TEST_F(EffectsTest, AZeroDurationEndsAtTheFirstDrawnFrame) {
    for (std::uint8_t kind : {1, 2, 3}) {
        EffectType = 0;
        BackgroundFileName.clear();
        StartFromOneToTwo(kind, 0);
        IDirect3DTexture8* incoming = next_.Texture;
        // With no duration the first frame is already the last, so it swaps the pictures and draws
        // nothing.
        EXPECT_TRUE(Frame(777).empty()) << "kind " << int(kind);
        EXPECT_EQ(EffectType, 0) << "kind " << int(kind);
        EXPECT_EQ(background_.Texture, incoming) << "kind " << int(kind);
    }
    IDirect3DTexture8* shown = background_.Texture;
    effects_.StartTransition("X", 4, 0, 0, false);
    // A fade-in must leave the picture visible, so its ending frame draws it opaque; a fade-out
    // ends with nothing to draw.
    std::vector<Draw> in = Frame(777, 255, false);
    ASSERT_EQ(in.size(), 1u);
    ExpectFullScreen(in[0], background_, 255, "a zero fade-in shows the picture");
    EXPECT_EQ(EffectType, 0);
    effects_.StartTransition("X", 4, 0, 0, false);
    EXPECT_TRUE(Frame(778, 255, true).empty());
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(background_.Texture, shown);
}

TEST_F(EffectsTest, TheSmearRaisesTheNewPictureAndNeverReadsOutsideIt) {
    // At scale 1 a design unit is one pixel, so the band's height can be compared with 600 - ms
    // directly.
    ScaleX = 1.0f;
    ScaleY = 1.0f;
    effects_.StartTransition("ONE.K7G", 0, 0, 0, false);
    effects_.StartTransition("LOW.K7G", 1, 600, 0, false);  // p = elapsed ms
    EXPECT_TRUE(Frame(0).empty()) << "the first frame draws nothing";
    // Steps of 7 ms sample the whole run, from 1 up to 596.
    for (std::uint32_t ms = 1; ms < 600; ms += 7) {
        std::vector<Draw> d = Frame(ms);
        ASSERT_EQ(d.size(), 2u) << ms;
        ExpectFullScreen(d[0], next_, 255, "the new picture");
        const Draw& band = d[1];
        EXPECT_EQ(band.kind, Draw::RectSized);
        EXPECT_EQ(band.texture, &next_);
        EXPECT_EQ(band.w, 800.0f);
        EXPECT_EQ(band.h, static_cast<float>(600 - ms)) << ms;
        EXPECT_EQ(band.rect.bottom - band.rect.top, 1) << "one pixel row";
        // The row is 4 - Round(4 * p / 600), with its top one above. Near the end it reaches 0,
        // whose top would be -1, so the rectangle has to be held inside the picture.
        EXPECT_GE(band.rect.top, 0) << ms;
        EXPECT_LE(band.rect.bottom, 4) << ms;
        EXPECT_EQ(band.rect.right, 64);
    }
    // Early on the band repeats the picture's bottom row, later its top row.
    EXPECT_EQ(Frame(1)[1].rect.top, 3);
    EXPECT_EQ(Frame(590)[1].rect.top, 0);
    EXPECT_TRUE(Frame(600).empty());
    EXPECT_EQ(EffectType, 0);
}

TEST_F(EffectsTest, TheSmearRowFollowsTheDesignHeight) {
    ScaleY = 1.6f;  // 800 x 960 for a 500 x 600 design
    ScaleX = 1.6f;
    DisplaySettings.DesignWidth = 500;
    effects_.StartTransition("ONE.K7G", 0, 0, 0, false);
    effects_.StartTransition("TWO.K7G", 1, 1200, 0, false);  // p = elapsed / 2
    Frame(0);
    // The row is worked out in design units and the scale only stretches the band. Measured
    // against the 960 screen lines it would be 32 - Round(32 * 150 / 960) = 27 instead of 24.
    const Draw band = Frame(300)[1];  // p = 150: row = 32 - Round(32 * 150 / 600) = 24
    EXPECT_EQ(band.rect.top, 23);
    EXPECT_EQ(band.rect.bottom, 24);
    EXPECT_EQ(band.w, 800.0f);
    EXPECT_EQ(band.h, 720.0f);  // Round(450 * 1.6)
}

TEST_F(EffectsTest, AZeroDesignSizeCountsAsTheDefaultOne) {
    // The smear's progress range is the design height, so a zero taken literally would leave it no
    // range to run through. The sizes count as 800 and 600 instead.
    DisplaySettings.DesignWidth = 0;
    DisplaySettings.DesignHeight = 0;
    effects_.StartTransition("ONE.K7G", 0, 0, 0, false);
    effects_.StartTransition("TWO.K7G", 1, 1200, 0, false);  // p = elapsed / 2, up to 600
    Frame(0);
    EXPECT_EQ(ProgressMax, 600u);
    const Draw band = Frame(300)[1];  // p = 150: row = 32 - Round(32 * 150 / 600) = 24
    EXPECT_EQ(band.rect.top, 23);
    EXPECT_EQ(band.w, 800.0f);
    EXPECT_EQ(band.h, 450.0f);
}

TEST_F(EffectsTest, ALongPauseEndsTheTransitionAndTheTickMayWrap) {
    StartFromOneToTwo(3, 500);
    // Elapsed time is an unsigned 32-bit difference: 0 - 0xFFFFFF00 comes to 256, so the wrap does
    // no harm.
    Frame(0xFFFFFF00u);
    std::vector<Draw> d = Frame(0x00000000u);  // 256 ms later, across the counter's wrap
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].Alpha(), 124);  // 255 - Round(255 * 256 / 500) = 255 - 131
    // The end is reached by passing the duration, not by hitting it exactly, so a very late frame
    // still finishes.
    EXPECT_TRUE(Frame(0x00000000u + 10 * 60 * 1000).empty());  // ten minutes later
    EXPECT_EQ(EffectType, 0);
}

TEST_F(EffectsTest, ANewStartWhileOneRunsRestartsTheTiming) {
    StartFromOneToTwo(3, 500);
    Frame(0);
    Frame(400);
    // The old background has not been swapped yet, so it stays the picture that fades away while
    // DEFAULT replaces TWO as the next one.
    effects_.StartTransition("DEFAULT.K7G", 3, 500, 0, false);
    EXPECT_EQ(next_.Width, 16);
    std::vector<Draw> d = Frame(450);
    ASSERT_EQ(d.size(), 1u) << "a first frame again";
    // Counted from the frame at 450 this is 250 ms, half of the fade. Counted from the first start
    // it would be past 500 and over.
    d = Frame(700);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].Alpha(), 127);  // 255 - Round(127.5)
}

TEST_F(EffectsTest, OnlyTheFourKindsDrawAnything) {
    for (std::uint8_t type : {0, 5, 255}) {
        // Set directly, without StartTransition, to reach values that have no drawing of their
        // own. DrawTransition leaves such a kind as it is and does not reset it to 0.
        EffectType = type;
        ProgressMax = 0;
        EXPECT_TRUE(Frame(10).empty()) << int(type);
        EXPECT_EQ(EffectType, type);
    }
}

} // namespace
