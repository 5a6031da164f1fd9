// The menu on a real window: an OpenGL device of 800 x 600 with the engine over it, the sprite
// engine and the shipped demo font, on the demo data in the build tree.
#pragma once

#include "MenuFixture.h"

#include "GLWindow.h"
#include "d3d8/d3d8test.h"

#include "u_surface.h"
#include "u_texture.h"

#include "support/EngineOnDevice.h"
#include "support/TempDir.h"
#include "vcl/Paths.h"

#include "cairnfall_config.h"

#include <memory>

class MenuWindowTest : public MenuTest {
protected:
    static constexpr UINT W = 800, H = 600;

    // A test's own SetUp returns at once when this one failed (HasFatalFailure).
    void SetUp() override {
        MenuTest::SetUp();
        window_ = new TestWindow(W, H);
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        engine_ = std::make_unique<EngineOnDevice>(dev_, W, H);
        sprites_.Init(dev_);
        MenuServices.Sprites = [this] { return &sprites_; };
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
        FontTexture = &font_;
        FontCount = 1;
        ASSERT_TRUE(menu.LoadFont(0));
    }
    void TearDown() override {
        font_.ReleaseTexture();
        FontTexture = nullptr;
        sprites_.Release();
        engine_.reset();
        if (dev_)
            dev_->Release();
        if (d3d_)
            d3d_->Release();
        delete window_;
        MenuTest::TearDown();
    }

    TestWindow* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    TQDSpriteEngine sprites_;
    TQDTexture font_;
    std::unique_ptr<EngineOnDevice> engine_;
};
