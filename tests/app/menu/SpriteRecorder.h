// The menu's sprites as the recording graphics device sees them: each glyph or picture drawn
// becomes a quad whose place, size, texels and colour the tests read back.
#pragma once

#include "u_Menu.h"
#include "u_surface.h"
#include "u_texture.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

struct RecordedQuad {
    float x, y, w, h;        // screen pixels of the top-left corner and the size
    RECT source;             // texels of the picture, right and bottom exclusive
    D3DCOLOR colour;
    IDirect3DBaseTexture8* texture;
};

class SpriteRecorder {
public:
    SpriteRecorder() {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 1024, 768);
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device_), D3D_OK);
        sprites_.Init(device_);
    }
    ~SpriteRecorder() {
        for (TQDTexture* t : pictures_) {
            t->ReleaseTexture();
            delete t;
        }
        sprites_.Release();
        if (device_)
            device_->Release();
        d3d_->Release();
    }
    SpriteRecorder(const SpriteRecorder&) = delete;
    SpriteRecorder& operator=(const SpriteRecorder&) = delete;

    // A picture of the given size on the recording device (its texels are not read).
    TQDTexture* Picture(int width, int height) {
        auto* t = new TQDTexture;
        EXPECT_EQ(device_->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t->Texture),
                  D3D_OK);
        t->Width = width;
        t->Height = height;
        pictures_.push_back(t);
        return t;
    }

    // Every quad drawn since the last Clear, in drawing order. A draw holds the quads of one
    // picture as a triangle list, six corners a quad: top-left, top-right, bottom-left, then
    // bottom-left, top-right, bottom-right.
    std::vector<RecordedQuad> Quads() const {
        static const std::size_t listed[4] = {0, 1, 2, 5};  // top-left, top-right, bottom-left, bottom-right
        std::vector<RecordedQuad> out;
        for (const D3D8RecordedDraw& d : *D3D8RecordedDraws(device_)) {
            const std::size_t corners = d.Vertices.size() / d.Stride;
            EXPECT_EQ(d.Type, D3DPT_TRIANGLELIST);
            EXPECT_EQ(corners % 6, 0u) << "a sprite draw is made of quads";
            auto* texture = static_cast<IDirect3DTexture8*>(d.Textures[0]);
            D3DSURFACE_DESC desc{};
            if (texture)
                texture->GetLevelDesc(0, &desc);
            for (std::size_t q = 0; q + 6 <= corners; q += 6) {
                float v[4][7];
                for (int c = 0; c < 4; ++c)
                    std::memcpy(v[c], d.Vertices.data() + (q + listed[c]) * d.Stride, sizeof v[c]);
                DWORD colour;
                std::memcpy(&colour, d.Vertices.data() + q * d.Stride + 16, 4);
                RecordedQuad r;
                r.x = v[0][0] + 0.5f;  // the sprite moves by half a pixel onto the texel centres
                r.y = v[0][1] + 0.5f;
                r.w = v[1][0] - v[0][0];
                r.h = v[2][1] - v[0][1];
                r.source = RECT{Texel(v[0][5], desc.Width), Texel(v[0][6], desc.Height), Texel(v[3][5], desc.Width),
                                Texel(v[3][6], desc.Height)};
                r.colour = colour;
                r.texture = d.Textures[0];
                out.push_back(r);
            }
        }
        return out;
    }
    void Clear() { D3D8RecordedDraws(device_)->clear(); }
    // The menu draws with this recorder's sprite engine.
    void Bind() {
        MenuServices.Sprites = [this] { return &sprites_; };
    }
    TQDSpriteEngine& Sprites() { return sprites_; }
    // The recording device, for pictures the code under test loads itself.
    IDirect3DDevice8* Device() { return device_; }

private:
    static LONG Texel(float uv, UINT size) { return static_cast<LONG>(std::lround(uv * float(size))); }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    TQDSpriteEngine sprites_;
    std::vector<TQDTexture*> pictures_;
};
