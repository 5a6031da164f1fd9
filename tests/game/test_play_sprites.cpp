// The 2D layer of the play screens through the recording device: the play frame's sprites in one
// batch over the scene, the big hint in its batch, and the black fade over everything at the end
// of every frame of the fades between rounds and into and out of the game, with the menu under
// the fades that show it.
#include "PlaySceneFixture.h"

#include "u_texture.h"

#include "vcl/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

using namespace scenetest;

struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

bool Pretransformed(const D3D8RecordedDraw& d) { return (d.FVF & D3DFVF_XYZRHW) != 0; }

std::vector<SpriteVertex> VerticesOf(const D3D8RecordedDraw& d) {
    std::vector<SpriteVertex> out(d.Vertices.size() / sizeof(SpriteVertex));
    if (!out.empty())
        std::memcpy(out.data(), d.Vertices.data(), out.size() * sizeof(SpriteVertex));
    return out;
}

// The passes of Order() from the first one named First on.
std::vector<std::string> From(const std::vector<std::string>& order, const std::string& first) {
    const auto at = std::find(order.begin(), order.end(), first);
    return std::vector<std::string>(at, order.end());
}

class PlaySprites : public PlaySceneTest {
protected:
    void SetUp() override {
        PlaySceneTest::SetUp();
        StartLevel(kFullLevel, FullLevel());
        for (TQDTexture* t : {&panel_, &text_, &menu_}) {
            ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t->Texture), D3D_OK);
            t->Width = 64;
            t->Height = 32;
        }
        // Stand-ins of the panel, the item texts and the menu page, each drawing a picture of its
        // own: the panel one, the texts two glyphs, the menu its background over the window.
        PlaySceneServices.DrawMessagePanel = Marked("DrawMessagePanel", [this] {
            Engine->Sprites->DrawSprite(20, 400, panel_, 0xFFFFFFFFu);
        });
        PlaySceneServices.UpdateHudTexts = [this](std::uint8_t) { Marked("UpdateHudTexts", [] {})(); };
        PlayServices.DrawItemTexts = Marked("DrawItemTexts", [this] {
            Engine->Sprites->DrawSprite(30, 40, text_, 0xFFFFFFFFu);
            Engine->Sprites->DrawSprite(60, 40, text_, 0xFFFFFFFFu);
        });
        PlayServices.DrawMenuScreen = Marked("DrawMenuScreen", [this] {
            Engine->Sprites->DrawSpriteSized(0, 0, 640.0f, 480.0f, menu_, false, 0xFFFFFFFFu);
        });
    }

    void TearDown() override {
        for (TQDTexture* t : {&panel_, &text_, &menu_})
            t->ReleaseTexture();
        PlaySceneTest::TearDown();
    }

    // The draws of the last recorded frame with this picture in stage 0.
    std::vector<const D3D8RecordedDraw*> DrawsWith(const TQDTexture& t) {
        std::vector<const D3D8RecordedDraw*> out;
        for (const D3D8RecordedDraw& d : Draws())
            if (d.Textures[0] == t.Texture)
                out.push_back(&d);
        return out;
    }

    // Index of the last draw of the frame that is not pretransformed (the 3D scene), or -1.
    int LastSceneDraw() {
        for (int i = static_cast<int>(Draws().size()) - 1; i >= 0; --i)
            if (!Pretransformed(Draws()[static_cast<std::size_t>(i)]))
                return i;
        return -1;
    }

    int IndexOf(const D3D8RecordedDraw* d) { return static_cast<int>(d - Draws().data()); }

    // The frame just recorded ends with the black fade at this alpha, over the whole window, in
    // the frame's sprite batch; at 0 it shows nothing and nothing is drawn.
    void ExpectFadeLast(std::uint8_t alpha) {
        const std::vector<std::string> order = Order();
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
                  (std::vector<std::string>{"DrawScreenFade", "EndSprites"}));
        const auto fades = DrawsWith(BlackTexture);
        if (alpha == 0) {
            EXPECT_TRUE(fades.empty());
            return;
        }
        ASSERT_EQ(fades.size(), 1u);
        ASSERT_EQ(fades[0], &Draws().back()) << "the fade is the frame's last draw";
        const D3D8RecordedDraw& d = *fades[0];
        EXPECT_TRUE(Pretransformed(d));
        const std::vector<SpriteVertex> v = VerticesOf(d);
        ASSERT_EQ(v.size(), 6u) << "one quad";
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const SpriteVertex& p : v) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            EXPECT_EQ(p.c, static_cast<D3DCOLOR>(alpha) << 24) << "black at the fade's alpha";
        }
        EXPECT_FLOAT_EQ(minX, -0.5f);
        EXPECT_FLOAT_EQ(minY, -0.5f);
        EXPECT_FLOAT_EQ(maxX, 639.5f) << "the whole window";
        EXPECT_FLOAT_EQ(maxY, 479.5f);
        EXPECT_EQ(d.RenderStates[D3DRS_ALPHABLENDENABLE], 1u);
        EXPECT_EQ(d.RenderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(d.RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
        EXPECT_EQ(d.RenderStates[D3DRS_ZENABLE], DWORD(D3DZB_FALSE)) << "over everything, whatever its depth";
    }

    static std::uint8_t FadeAlpha() {
        return static_cast<std::uint8_t>(vcl::Round(std::clamp(ScreenFade, 0.0f, 255.0f)));
    }

    TQDTexture panel_, text_, menu_;
};

TEST_F(PlaySprites, ThePlayFramesTextsPanelAndRingAreOneBatchOverTheScene) {
    FillScene();  // the ring half way, the slow-frame icon on
    RecordFrame();
    EXPECT_EQ(From(Order(), "BeginSprites"),
              (std::vector<std::string>{"BeginSprites", "DrawMessagePanel", "UpdateHudTexts", "DrawItemTexts",
                                        "DrawRecordRing", "EndSprites", "DrawSlowFrameIcon"}));
    const int scene = LastSceneDraw();
    ASSERT_GE(scene, 0);
    const auto panel = DrawsWith(panel_);
    const auto text = DrawsWith(text_);
    ASSERT_EQ(panel.size(), 1u);
    ASSERT_EQ(text.size(), 1u) << "the glyphs of one picture go out together";
    EXPECT_EQ(text[0]->Vertices.size(), 12 * sizeof(SpriteVertex)) << "both glyphs";
    EXPECT_GT(IndexOf(panel[0]), scene) << "the panel over the scene";
    EXPECT_GT(IndexOf(text[0]), IndexOf(panel[0])) << "the texts over the panel";
    for (const D3D8RecordedDraw* d : {panel[0], text[0]}) {
        EXPECT_EQ(d->RenderStates[D3DRS_ZENABLE], DWORD(D3DZB_FALSE));
        EXPECT_EQ(d->RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    }
    // The sparks are added to the picture inside the batch; the icon after it blends as usual.
    const auto sparks = DrawsWith(*ParticleTexture);
    ASSERT_FALSE(sparks.empty());
    for (const D3D8RecordedDraw* d : sparks) {
        EXPECT_GT(IndexOf(d), IndexOf(text[0]));
        EXPECT_EQ(d->RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
        EXPECT_EQ(d->RenderStates[D3DRS_ZENABLE], DWORD(D3DZB_FALSE));
    }
    const auto icon = DrawsWith(*FontTexture);
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(&Draws().back(), icon[0]) << "the slow-frame icon last";
    EXPECT_EQ(icon[0]->RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    // The batch gives the scene's states back.
    DWORD z = 0, lighting = 0;
    device->GetRenderState(D3DRS_ZENABLE, &z);
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(z, DWORD(D3DZB_TRUE));
    EXPECT_EQ(lighting, 1u);
}

TEST_F(PlaySprites, TheBigHintIsDrawnInABatchOverTheStillScene) {
    PlaySceneServices.LoadBigHint = [] { return true; };
    PlaySceneServices.DrawBigHint = Marked("DrawBigHint", [this] {
        Engine->Sprites->DrawSprite(200, 80, panel_, 0xFFFFFFFFu);
    });
    BigHintNumber = 1;
    GameState = gsBigHint;
    RecordFrame();
    ASSERT_EQ(GameState, gsBigHint) << "no click yet";
    EXPECT_EQ(From(Order(), "BeginSprites"), (std::vector<std::string>{"BeginSprites", "DrawBigHint", "EndSprites"}));
    const auto hint = DrawsWith(panel_);
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(&Draws().back(), hint[0]);
    EXPECT_GT(IndexOf(hint[0]), LastSceneDraw());
    BigHintNumber = 0;
}

// A round ends and the next begins (30, 35, 40), then Escape leaves the game (60, 65, 70) and a
// new game is started (50): every frame of these states ends with the fade at its alpha.
TEST_F(PlaySprites, EveryFadingFrameEndsWithTheBlackOverTheWholeWindow) {
    std::map<int, std::vector<int>> alphas;  // per state, the fade of each of its frames
    std::set<int> menuUnder;                 // the states whose frames draw the menu under the fade
    auto walk = [&](const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) {
            const int state = GameState;
            RecordFrame();
            const std::uint8_t alpha = FadeAlpha();
            SCOPED_TRACE("state " + std::to_string(state) + " frame " + std::to_string(alphas[state].size()));
            ExpectFadeLast(alpha);
            alphas[state].push_back(alpha);
            if (Pass("DrawMenuScreen")) {
                menuUnder.insert(state);
                const auto menu = DrawsWith(menu_);
                ASSERT_EQ(menu.size(), 1u);
                if (alpha > 0) {
                    EXPECT_EQ(IndexOf(menu[0]) + 1, static_cast<int>(Draws().size()) - 1)
                        << "the menu right under the fade";
                }
                EXPECT_EQ(From(Order(), "BeginSprites"),
                          (std::vector<std::string>{"BeginSprites", "DrawMenuScreen", "DrawScreenFade", "EndSprites"}));
            }
            if (state == gsRoundFadeOut || state == gsLeaveFadeOut) {
                ASSERT_NE(Pass("DrawMessagePanel"), nullptr);
                const auto panel = DrawsWith(panel_);
                ASSERT_EQ(panel.size(), 1u);
                EXPECT_GT(IndexOf(panel[0]), LastSceneDraw()) << "the panel over the scene, under the fade";
            }
        }
        ASSERT_TRUE(done()) << "state " << int(GameState);
    };

    TMainGame::EndRound();
    ASSERT_EQ(GameState, gsRoundFadeOut);
    walk([] { return GameState == gsPlay; }, 200);
    ASSERT_TRUE(RunUntil(Holding, 400));
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(GameState, gsLeaveFadeOut);
    walk([] { return GameState == gsMenu; }, 200);
    ASSERT_TRUE(TMainGame::StartGame());
    walk([] { return GameState == gsRoundReset; }, 200);

    const float step = 300.0f * 0.016f;
    for (int state : {int(gsRoundFadeOut), int(gsRoundFadeIn), int(gsLeaveFadeOut), int(gsLeaveFadeIn),
                      int(gsEnterGame)}) {
        SCOPED_TRACE(state);
        const std::vector<int>& a = alphas[state];
        ASSERT_GE(a.size(), 50u) << "255 at 300 a second, 16 ms a frame";
        const bool darkening = state == gsRoundFadeOut || state == gsLeaveFadeOut || state == gsEnterGame;
        EXPECT_EQ(a.front(), vcl::Round(darkening ? step : 255.0f - step));
        EXPECT_EQ(a.back(), darkening ? 255 : 0);
        for (std::size_t i = 1; i < a.size(); ++i)
            EXPECT_TRUE(darkening ? a[i] > a[i - 1] : a[i] < a[i - 1]) << "frame " << i;
    }
    for (int state : {int(gsRoundReset), int(gsLeavePrepareMenu)})
        EXPECT_EQ(alphas[state], std::vector<int>{255}) << "the black frame between the fades, state " << state;
    EXPECT_EQ(menuUnder, (std::set<int>{gsLeaveFadeIn, gsEnterGame}));
}

} // namespace
