// What the sky box and transition tests share: an engine object on a recording device and
// enciphered picture files written into a temporary data folder.
#pragma once

#include "qd_engine.h"
#include "u_Encrypt.h"
#include "u_texture.h"

#include "DataSet.h"
#include "Pictures.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace skytest {

// A key that makes a picture unreadable under any spelling but its own.
constexpr std::int32_t kTestKey = 0x2468ACE;

class RecordingEngine {
public:
    explicit RecordingEngine(UINT width = 800, UINT height = 600) {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, width, height);
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device_), D3D_OK);
        engine_.Device = device_;
        device_->AddRef();  // the engine lets its own reference go when it ends
        engine_.Width = width;
        engine_.Height = height;
        savedEngine_ = Engine;
        Engine = &engine_;
        savedKey_ = FileCipherKey;
        FileCipherKey = kTestKey;
    }
    ~RecordingEngine() {
        FileCipherKey = savedKey_;
        Engine = savedEngine_;
        device_->Release();
        d3d_->Release();
    }
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    TQDEngine& engine() { return engine_; }
    IDirect3DDevice8* device() { return device_; }
    std::vector<D3D8RecordedDraw>& draws() { return *D3D8RecordedDraws(device_); }
    std::vector<std::string>& calls() { return *D3D8RecordedCalls(device_); }

private:
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    TQDEngine engine_;
    TQDEngine* savedEngine_ = nullptr;
    std::int32_t savedKey_ = 0;
};

// A picture of one colour, enciphered under the path the game spells, in the data folder.
inline void WritePicture(const testing_support::TempDir& dir, const std::string& spelled, int width, int height,
                         std::uint32_t argb = 0xFF808080, bool alpha = false) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height, argb);
    dir.Write(mkdata::DiskPathFor(spelled),
              mkdata::Encipher(spelled, FileCipherKey, mkdata::EncodePng(width, height, px, alpha)));
}

} // namespace skytest
