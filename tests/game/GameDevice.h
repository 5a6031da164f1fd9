// The engine object on a recording device: the models and pictures of a level are made on it,
// for the test's lifetime.
#pragma once

#include "qd_engine.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

#include <gtest/gtest.h>

namespace gametest {

class RecordingDevice {
public:
    RecordingDevice() {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 640, 480);
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                     &engine_.Device),
                  D3D_OK);
        engine_.PresentParams.BackBufferWidth = 640;
        engine_.PresentParams.BackBufferHeight = 480;
        saved_ = Engine;
        Engine = &engine_;
    }
    ~RecordingDevice() {
        Engine = saved_;
        d3d_->Release();  // the engine lets its device go when it ends
    }
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

private:
    TQDEngine engine_;
    IDirect3D8* d3d_ = nullptr;
    TQDEngine* saved_ = nullptr;
};

} // namespace gametest
