// A recording device the models and pictures of a level are made on, for the test's lifetime.
#pragma once

#include "u_qdmodel.h"
#include "u_texture.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

#include <gtest/gtest.h>

namespace gametest {

class RecordingDevice {
public:
    RecordingDevice() {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 640, 480);
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
                  D3D_OK);
        savedLink_ = ModelEngine;
        ModelEngine = TModelEngineLink{&device_, &elapsed_, &appTime_, &world_, &width_, &height_};
        savedCell_ = TextureDeviceCell;
        TextureDeviceCell = &device_;
    }
    ~RecordingDevice() {
        TextureDeviceCell = savedCell_;
        ModelEngine = savedLink_;
        if (device_)
            device_->Release();
        d3d_->Release();
    }
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

private:
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    TModelEngineLink savedLink_;
    IDirect3DDevice8* const* savedCell_ = nullptr;
    float elapsed_ = 0, appTime_ = 0;
    D3DMATRIX world_{};
    UINT width_ = 640, height_ = 480;
};

} // namespace gametest
