// The collision-shape reader: any bytes either make a shape that bodies can be built from, or
// are refused with an error; nothing is leaked or released twice either way.
#include "u_zrBody.h"
#include "u_zrWorld.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TZRWorld world;
    const int live = NewtonLiveCollisionCount();
    try {
        TZRCollision shape(world.GetHandle(), std::make_unique<vcl::TMemoryStream>(vcl::Bytes(data, data + size)));
        NewtonCollision* handle = shape.GetHandle();
        if (!handle || shape.Count <= 0)
            __builtin_trap();  // a shape that was accepted must be usable
        TZRBody body(world.GetHandle(), handle);
        body.SetMassMatrix(1, 1, 1, 1);
        shape.GetHandle();
        world.Update(1.0f / 61.0f);
    } catch (const EZRCollisionError&) {
    }
    if (NewtonLiveCollisionCount() != live)
        __builtin_trap();
    return 0;
}
