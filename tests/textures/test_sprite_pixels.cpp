// Sprites and the system font drawn by the OpenGL device: where pictures land, which way they
// turn, how their colour is modulated, and that text shows where it was put.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "GLWindow.h"
#include "Pictures.h"
#include "d3d8/d3d8test.h"
#include "support/EngineOnDevice.h"
#include "u_font.h"
#include "u_surface.h"
#include "u_texture.h"

namespace {

constexpr UINT W = 128, H = 96;

class SpritePixels : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = new TestWindow(W, H);
        // A fatal failure here skips the test body, but TearDown still runs, which is why the
        // pointers start as null and are checked there.
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        engine_ = std::make_unique<EngineOnDevice>(dev_, W, H);
        sprites_.Init(dev_);
        ASSERT_NE(sprites_.Sprite, nullptr);
        // Opaque black everywhere, so a pixel nothing was drawn on reads as 0.
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    }
    void TearDown() override {
        // What was made on the device goes before the device, and the window it draws into goes
        // last.
        sprites_.Release();
        engine_.reset();
        if (dev_) dev_->Release();
        if (d3d_) d3d_->Release();
        delete window_;
    }

    // Encodes the pixels as a PNG and loads it through the real loader. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    TQDTexture Picture(int w, int h, const std::vector<std::uint32_t>& px, std::uint32_t mips = 1) {
        vcl::Bytes png = mkdata::EncodePng(w, h, px, true);
        vcl::TMemoryStream s(png);
        TQDTexture t;
        EXPECT_EQ(CreateTextureFromStream(s, std::uint32_t(png.size()), 0, mips, t), D3D_OK);
        return t;
    }

    DWORD Pixel(UINT x, UINT y) {
        auto p = D3D8ReadPixels(dev_, nullptr, x, y, 1, 1);
        // The mark for a failed read has its top byte set, so it can equal no masked colour.
        return p.empty() ? 0xDEADBEEF : p[0] & 0xFFFFFF;
    }

    TestWindow* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    TQDSpriteEngine sprites_;
    std::unique_ptr<EngineOnDevice> engine_;
};

TEST_F(SpritePixels, PictureTexelsLandOnTheirPixels) {
    std::vector<std::uint32_t> px(16);
    // Red rises and blue falls with the index, so the sixteen texels all differ and a shift or
    // flip shows. Texel 5, at (1, 1), is 0x5000AF.
    for (int i = 0; i < 16; ++i) px[i] = 0xFF000000u | (std::uint32_t(16 * i) << 16) | std::uint32_t(255 - 16 * i);
    TQDTexture t = Picture(4, 4, px);
    sprites_.BeginDraw();
    sprites_.DrawSprite(8, 8, t, 0xFFFFFFFF);
    sprites_.EndDraw();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(8 + x, 8 + y), px[y * 4 + x] & 0xFFFFFF) << x << "," << y;
    // One pixel past the left, right and lower edges: the picture covers 8 to 11 both ways.
    EXPECT_EQ(Pixel(7, 8), 0u);
    EXPECT_EQ(Pixel(12, 8), 0u);
    EXPECT_EQ(Pixel(8, 12), 0u);
}

TEST_F(SpritePixels, PositiveAnglesTurnCounterClockwise) {
    // 32 x 8: left half red, right half green.
    std::vector<std::uint32_t> px(32 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) px[y * 32 + x] = x < 16 ? 0xFFFF0000 : 0xFF00FF00;
    TQDTexture t = Picture(32, 8, px);
    sprites_.BeginDraw();
    // Texel (x, y) goes to (32 + y, 40 - x), so the picture covers x 32 to 40 and y 8 to 40, with
    // green above y = 24 and red below it.
    sprites_.DrawSpriteRotated(32, 40, 1, 1, RECT{0, 0, 32, 8}, t, 90, 0, 0, true, 0xFFFFFFFF);
    sprites_.EndDraw();
    // The picture's right end now points up from (32, 40).
    EXPECT_EQ(Pixel(36, 14), 0x00FF00u);
    EXPECT_EQ(Pixel(36, 32), 0xFF0000u);
    // An unturned picture would be red here.
    EXPECT_EQ(Pixel(36, 44), 0u);
    EXPECT_EQ(Pixel(60, 36), 0u);
}

TEST_F(SpritePixels, ColourModulatesTextureAndAlphaBlends) {
    TQDTexture white = Picture(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
    sprites_.BeginDraw();
    sprites_.DrawSpriteSized(0, 0, 32, 32, white, false, 0x80FF0000);
    sprites_.EndDraw();
    // White times the colour is pure red at alpha 0x80; over black that leaves 255 * 128 / 255 =
    // 128. The margin of 2 allows for rounding in the blend.
    DWORD c = Pixel(16, 16);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(c & 0xFFFF, 0u);
}

TEST_F(SpritePixels, OneLevelPictureAtHalfSizeIsNotBlack) {
    // Shrinking a texture makes OpenGL look for smaller levels if the filter uses them, and a
    // texture that lacks them samples as black.
    TQDTexture t = Picture(64, 64, std::vector<std::uint32_t>(64 * 64, 0xFFFFFFFF), 1);
    ASSERT_EQ(t.Texture->GetLevelCount(), 1u);
    sprites_.BeginDraw();
    sprites_.DrawSpriteSized(10, 10, 32, 32, t, false, 0xFFFFFFFF);
    sprites_.EndDraw();
    EXPECT_EQ(Pixel(26, 26), 0xFFFFFFu);
    EXPECT_EQ(Pixel(44, 26), 0u) << "half size: 32 pixels wide";
}

TEST_F(SpritePixels, SystemFontTextShowsWhereItWasPut) {
    TSimpleFont font;
    font.Init(dev_);
    ASSERT_NE(font.Font, nullptr);
    font.DrawText(20, 30, "60 FPS", 0xFFFFFFFF);
    auto all = D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    ASSERT_EQ(all.size(), size_t(W) * H);
    int inside = 0, outside = 0;
    // The bounds start reversed, so with no lit pixel minX stays 128 and the checks below fail.
    UINT minX = W, maxX = 0, minY = H, maxY = 0;
    for (UINT y = 0; y < H; ++y)
        for (UINT x = 0; x < W; ++x) {
            // Faint edge pixels are skipped; the text is white on black, so green alone tells the
            // brightness.
            if (((all[y * W + x] >> 8) & 0xFF) < 100) continue;
            bool in = x >= 20 && x < 70 && y >= 30 && y < 30 + 14;
            (in ? inside : outside)++;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    EXPECT_LE(minX, 22u);
    EXPECT_LE(minY, 33u) << "digits reach up to near the top";
    EXPECT_GE(maxY, 37u);
    EXPECT_LE(maxY - minY + 1, 12u) << "a 12-pixel face";
    // The font was made on dev_, so it is let go before TearDown releases the device.
    font.Release();
}

}  // namespace
