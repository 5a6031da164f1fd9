// The contact event the game watches: ContactMarker becomes 255 after a pair with contact
// points; the game tests it and sets it back to 0 itself.
#pragma once

#include "u_hvxEvents.h"

#include <cstdint>

class TSMEvent : public THVXMaterialEvent {
public:
    std::int32_t ContactMarker = 0;

    void OnContactEnd() override;
};
