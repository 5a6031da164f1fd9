// The D3DX sprite and font gather their quads into one draw per texture run. On the recording
// device: what splits a run, and that every other call on the device finds the quads already
// drawn and the caller's states back in place, in the order the calls were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "d3d8/d3d8test.h"
#include "d3dx/d3dx8core.h"

namespace {

struct Vertex {  // 0x144
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

class SpriteBatch : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = D3D8CreateRecordingObject();
        params_.BackBufferWidth = 640;
        params_.BackBufferHeight = 480;
        params_.BackBufferFormat = D3DFMT_X8R8G8B8;
        params_.Windowed = 1;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params_, &dev_), D3D_OK);
        for (IDirect3DTexture8** t : {&a_, &b_})
            ASSERT_EQ(dev_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t), D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
        Calls().clear();
        Draws().clear();
    }
    void TearDown() override {
        if (sprite_) sprite_->Release();
        a_->Release();
        b_->Release();
        dev_->Release();
        d3d_->Release();
    }

    std::vector<std::string>& Calls() { return *D3D8RecordedCalls(dev_); }
    std::vector<D3D8RecordedDraw>& Draws() { return *D3D8RecordedDraws(dev_); }

    void Draw(IDirect3DTexture8* t, float x, D3DCOLOR colour) {
        D3DXVECTOR2 at(x, 10);
        ASSERT_EQ(sprite_->Draw(t, nullptr, nullptr, nullptr, 0, &at, colour), D3D_OK);
    }

    // Where a line of the log is first found at or after `from`; -1 when it is not.
    long Find(const std::string& line, long from = 0) {
        auto& calls = Calls();
        for (size_t i = size_t(std::max(0L, from)); i < calls.size(); ++i)
            if (calls[i] == line) return long(i);
        return -1;
    }
    // Lines of the log from `from` on that start with `prefix`.
    long Count(const std::string& prefix, long from = 0) {
        auto& calls = Calls();
        return long(std::count_if(calls.begin() + std::min<long>(from, long(calls.size())), calls.end(),
                                  [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    // The colour of the first corner of quad q of a draw (two triangles, six vertices a quad).
    static D3DCOLOR QuadColour(const D3D8RecordedDraw& d, size_t q) {
        Vertex v;
        std::memcpy(&v, d.Vertices.data() + q * 6 * sizeof(Vertex), sizeof v);
        return v.c;
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
    IDirect3DTexture8 *a_ = nullptr, *b_ = nullptr;
    ID3DXSprite* sprite_ = nullptr;
};

// The batch's own lines: its run of quads, and blending put back off (the caller's setting)
// when a batch the draws opened closes.
const std::string kTwoQuads = "DrawPrimitiveUP 4 4 28";
const std::string kBlendingBackOff = "SetRenderState 27 0";

// Draws outside Begin and End are gathered; the next call anybody makes on the device finds
// them drawn and the caller's states back, before that call is taken.
TEST_F(SpriteBatch, AnyOtherCallOnTheDeviceFindsTheGatheredQuadsDrawnAndTheStatesBack) {
    IDirect3DTexture8* other = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3D_OK);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    const float quad[4][5] = {};  // 0x44: x, y, z, rhw, colour
    const struct {
        const char* name;
        std::function<void()> call;
        std::string line;  // as the log writes the call
    } rows[] = {
        {"a render state", [&] { dev_->SetRenderState(D3DRS_FOGCOLOR, 0x123456); }, "SetRenderState 34 1193046"},
        {"a texture of another stage", [&] { dev_->SetTexture(1, other); }, "SetTexture 1 set"},
        {"a transform", [&] { dev_->SetTransform(D3DTS_WORLD, &identity); }, "SetTransform 256"},
        {"a draw of its own",
         [&] {
             dev_->SetVertexShader(0x44);
             dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
         },
         "SetVertexShader 0x44"},
        {"a clear", [&] { dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0); }, "Clear 0 0x1 0xFF000000 1.000000 0"},
        {"the end of the scene", [&] { dev_->EndScene(); }, "EndScene"},
        {"Present", [&] { dev_->Present(nullptr, nullptr, nullptr, nullptr); }, "Present"},
        {"Reset", [&] { dev_->Reset(&params_); }, "Reset"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Calls().clear();
        Draws().clear();
        Draw(a_, 0, 0xFF0000FF);
        Draw(a_, 20, 0xFF00FF00);
        r.call();
        long drawn = Find(kTwoQuads), back = Find(kBlendingBackOff, drawn), taken = Find(r.line);
        ASSERT_GE(drawn, 0) << "both quads in one draw";
        EXPECT_GT(back, drawn) << "the states go back after the quads are drawn";
        EXPECT_GT(taken, back) << "and only then is the call taken";
        EXPECT_EQ(Count("DrawPrimitiveUP 4 "), 1);
    }
    other->Release();
}

// A caller reading a state in the middle of the draws reads its own setting, not the sprite's.
TEST_F(SpriteBatch, StatesReadBetweenDrawsAreTheCallers) {
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTexture(0, b_);
    Draw(a_, 0, 0xFFFFFFFF);
    DWORD v = 0;
    ASSERT_EQ(dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v), D3D_OK);
    EXPECT_EQ(v, 0u);
    Draw(a_, 20, 0xFFFFFFFF);
    ASSERT_EQ(dev_->GetRenderState(D3DRS_CULLMODE, &v), D3D_OK);
    EXPECT_EQ(v, DWORD(D3DCULL_CW));
    Draw(a_, 40, 0xFFFFFFFF);
    ASSERT_EQ(dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v), D3D_OK);
    EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG1));
    Draw(a_, 60, 0xFFFFFFFF);
    IDirect3DBaseTexture8* bound = nullptr;
    ASSERT_EQ(dev_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, b_);
    if (bound) bound->Release();
    ASSERT_EQ(Draws().size(), 4u) << "each read came between two draws";
    for (const auto& d : Draws()) EXPECT_EQ(d.Textures[0], a_);
    dev_->SetTexture(0, nullptr);
}

// One draw per run of the same texture, the runs and the quads in them in call order; inside
// Begin and End as outside.
TEST_F(SpriteBatch, RunsSplitWhereTheTextureChangesAndKeepTheirOrder) {
    for (bool bracketed : {false, true}) {
        SCOPED_TRACE(bracketed ? "inside Begin and End" : "outside");
        Draws().clear();
        if (bracketed) {
            ASSERT_EQ(sprite_->Begin(), D3D_OK);
        }
        const struct {
            IDirect3DTexture8* t;
            D3DCOLOR c;
        } sprites[] = {{a_, 0xFF000001}, {a_, 0xFF000002}, {b_, 0xFF000003}, {a_, 0xFF000004}, {a_, 0xFF000005},
                       {a_, 0xFF000006}, {b_, 0xFF000007}};
        for (int i = 0; i < 7; ++i) Draw(sprites[i].t, float(i * 20), sprites[i].c);
        if (bracketed) {
            ASSERT_EQ(sprite_->End(), D3D_OK);
        }
        auto& draws = Draws();
        const struct {
            IDirect3DTexture8* t;
            std::vector<D3DCOLOR> colours;
        } runs[] = {{a_, {0xFF000001, 0xFF000002}},
                    {b_, {0xFF000003}},
                    {a_, {0xFF000004, 0xFF000005, 0xFF000006}},
                    {b_, {0xFF000007}}};
        ASSERT_EQ(draws.size(), std::size(runs));
        for (size_t i = 0; i < std::size(runs); ++i) {
            EXPECT_EQ(draws[i].Type, D3DPT_TRIANGLELIST) << i;
            EXPECT_EQ(draws[i].Textures[0], runs[i].t) << i;
            ASSERT_EQ(draws[i].PrimitiveCount, 2 * runs[i].colours.size()) << i;
            for (size_t q = 0; q < runs[i].colours.size(); ++q) EXPECT_EQ(QuadColour(draws[i], q), runs[i].colours[q]);
        }
    }
}

// Inside Begin and End the sprite owns the states; a caller changing one between two draws
// gets the first drawn before its change and the second after it, and the batch goes on.
TEST_F(SpriteBatch, InsideBeginAndEndACallersChangeLandsBetweenTheDrawsAroundIt) {
    ASSERT_EQ(sprite_->Begin(), D3D_OK);
    long opened = long(Calls().size());
    Draw(a_, 0, 0xFFFFFFFF);
    ASSERT_EQ(dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);
    Draw(a_, 20, 0xFFFFFFFF);
    long change = Find("SetRenderState 27 0", opened);
    ASSERT_GE(change, 0);
    const std::string one = "DrawPrimitiveUP 4 2 28";
    long first = Find(one, opened), second = Find(one, change);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, change);
    EXPECT_GT(second, change);
    EXPECT_EQ(Count("SetRenderState", opened), 1) << "the caller's change, and nothing put back before End";
    ASSERT_EQ(sprite_->End(), D3D_OK);
    EXPECT_EQ(sprite_->End(), D3DERR_INVALIDCALL) << "no batch open";
}

// Begin while draws made outside a batch are gathered: those are drawn and their states put
// back first, then the new batch sets its own.
TEST_F(SpriteBatch, BeginDrawsWhatWasGatheredOutsideFirst) {
    Draw(a_, 0, 0xFF000001);
    ASSERT_EQ(sprite_->Begin(), D3D_OK);
    Draw(a_, 20, 0xFF000002);
    ASSERT_EQ(sprite_->End(), D3D_OK);
    long first = Find("DrawPrimitiveUP 4 2 28"), back = Find(kBlendingBackOff, first);
    long opened = Find("SetRenderState 27 1", back);
    long second = Find("DrawPrimitiveUP 4 2 28", first + 1);
    ASSERT_GE(first, 0);
    EXPECT_LT(first, back);
    EXPECT_LT(back, opened);
    EXPECT_LT(opened, second);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(QuadColour(Draws()[0], 0), 0xFF000001u);
    EXPECT_EQ(QuadColour(Draws()[1], 0), 0xFF000002u);
}

// Device loss, and the sprite going away, draw what was gathered and put the states back.
TEST_F(SpriteBatch, LossAndReleaseDrawWhatWasGathered) {
    const struct {
        const char* name;
        std::function<void()> end;
    } rows[] = {
        {"lost device", [&] { sprite_->OnLostDevice(); }},
        {"released", [&] {
             sprite_->Release();
             sprite_ = nullptr;
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (!sprite_) {
            ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
        }
        Calls().clear();
        Draws().clear();
        Draw(a_, 0, 0xFFFFFFFF);
        r.end();
        long drawn = Find("DrawPrimitiveUP 4 2 28");
        EXPECT_GE(drawn, 0);
        EXPECT_GT(Find(kBlendingBackOff, drawn), drawn);
        EXPECT_EQ(Draws().size(), 1u);
    }
}

// The font and the sprite hold their quads in turn: neither's draws overtake the other's.
TEST_F(SpriteBatch, FontAndSpriteDrawsKeepTheirOrder) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontIndirect(dev_, &lf, &font), D3D_OK) << "the face file " << D3DXFontFile();
    Draws().clear();
    RECT at{0, 0, -1, -1};
    Draw(a_, 0, 0xFF000001);
    font->DrawTextA("AB", -1, &at, 0, 0xFF000002);
    Draw(a_, 20, 0xFF000003);
    font->DrawTextA("C", -1, &at, 0, 0xFF000004);
    auto& draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    const D3DCOLOR colours[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    const UINT triangles[] = {2, 4, 2, 2};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(QuadColour(draws[i], 0), colours[i]) << i;
        EXPECT_EQ(draws[i].PrimitiveCount, triangles[i]) << i;
        EXPECT_EQ(draws[i].Textures[0] == a_, i % 2 == 0) << i;
    }
    font->Release();
}

// A picture of another device cannot be drawn: nothing is gathered for it.
TEST_F(SpriteBatch, APictureOfAnotherDeviceDrawsNothing) {
    IDirect3DDevice8* second = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params_, &second), D3D_OK);
    IDirect3DTexture8* foreign = nullptr;
    ASSERT_EQ(second->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign), D3D_OK);
    D3DXVECTOR2 at(0, 0);
    EXPECT_EQ(sprite_->Draw(foreign, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite_->Draw(nullptr, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(Calls().empty()) << "not even the states were touched";
    foreign->Release();
    second->Release();
}

}  // namespace
