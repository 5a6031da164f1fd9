// The engine object the framework reads (`Engine`), made for one test on a device the test has
// made; the previous engine comes back when it goes. Pictures, models and shadows are then made
// and drawn on that device, as the game makes them on the engine's.
#pragma once

#include "qd_engine.h"

class EngineOnDevice {
public:
    explicit EngineOnDevice(IDirect3DDevice8* device, DWORD width = 640, DWORD height = 480) {
        if (device)
            device->AddRef();  // the engine lets its own reference go when it ends
        engine_.Device = device;
        engine_.Width = width;
        engine_.Height = height;
        engine_.PresentParams.BackBufferWidth = width;
        engine_.PresentParams.BackBufferHeight = height;
        saved_ = Engine;
        Engine = &engine_;
    }
    ~EngineOnDevice() { Engine = saved_; }
    EngineOnDevice(const EngineOnDevice&) = delete;
    EngineOnDevice& operator=(const EngineOnDevice&) = delete;

    TQDEngine& engine() { return engine_; }

private:
    TQDEngine engine_;
    TQDEngine* saved_ = nullptr;
};
