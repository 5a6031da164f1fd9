/*
 * Adds a marker to the contact averaging, relying on ContactCount surviving it.
 */
#include "u_smEvent.h"

void TSMEvent::OnContactEnd() {
    THVXMaterialEvent::OnContactEnd();
    if (ContactCount > 0)
        ContactMarker = 255;
}
