/*
 * Builds scene and screen vertices by aggregate initialisation, so the values must follow the
 * field order of the structs, and defines the shared identity matrix.
 */
#include "u_typedefs.h"

const D3DXMATRIX IdentityMatrix(1, 0, 0, 0,
                                0, 1, 0, 0,
                                0, 0, 1, 0,
                                0, 0, 0, 1);

TSceneVertex MakeSceneVertex(float x, float y, float z, D3DCOLOR Color, float tu, float tv) {
    return TSceneVertex{x, y, z, Color, tu, tv};
}

TScreenVertex MakeScreenVertex(float x, float y, float z, float rhw, D3DCOLOR Color, float tu, float tv) {
    return TScreenVertex{x, y, z, rhw, Color, tu, tv};
}
