// Measuring stones and the socket by their models' vertices.
#include "u_MainGame_hull.h"

#include "u_MainGame.h"

#include "u_qdmodel.h"

#include <algorithm>
#include <cmath>

// Walks the vertices of a model's first object in world space, and from them takes the box in x
// and y that encloses them. Extent gathers the box through a visitor, while the hull variants
// first turn a stone kind into its model. Measuring moves the model: it is left standing at the
// given matrix.
bool ForEachModelVertex(TQDModel* Model, const D3DMATRIX& Matrix, const std::function<void(const D3DXVECTOR3&)>& Visit) {
    if (!Model || Model->Objects.empty())
        return false;
    // Must come before the loop, which reads the object's world matrix.
    Model->SetMatrix(D3DXMATRIX(Matrix));
    const TQDSingleObject& object = Model->Objects.front();
    for (const TMeshVertex& v : object.Vertices) {
        const D3DXVECTOR3 local(v.x, v.y, v.z);
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &local, &object.WorldMatrix);
        // A NaN taken as the first vertex would stay in the extremes, since comparisons with it
        // are false.
        if (std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z))
            Visit(world);
    }
    return true;
}

bool ForEachHullVertex(std::uint8_t Kind, const D3DMATRIX& Matrix, const std::function<void(const D3DXVECTOR3&)>& Visit) {
    if (Kind < 1 || Kind > kMaxKinds)
        return false;
    return ForEachModelVertex(StoneHullModels[Kind], Matrix, Visit);
}

namespace {

THullExtent Extent(bool (*each)(TQDModel*, const D3DMATRIX&, const std::function<void(const D3DXVECTOR3&)>&),
                   TQDModel* model, const D3DMATRIX& matrix) {
    THullExtent e;
    each(model, matrix, [&e](const D3DXVECTOR3& p) {
        // The first vertex sets all four extremes; starting from the zeros would stretch a box
        // from 3 to 5 into 0 to 5. Valid stays false when no finite vertex was visited.
        if (!e.Valid) {
            e.Valid = true;
            e.MinX = e.MaxX = p.x;
            e.MinY = e.MaxY = p.y;
            return;
        }
        e.MinX = std::min(e.MinX, p.x);
        e.MaxX = std::max(e.MaxX, p.x);
        e.MinY = std::min(e.MinY, p.y);
        e.MaxY = std::max(e.MaxY, p.y);
    });
    return e;
}

} // namespace

THullExtent ModelExtent(TQDModel* Model, const D3DMATRIX& Matrix) { return Extent(ForEachModelVertex, Model, Matrix); }

THullExtent HullExtent(std::uint8_t Kind, const D3DMATRIX& Matrix) {
    if (Kind < 1 || Kind > kMaxKinds)
        return THullExtent{};
    return ModelExtent(StoneHullModels[Kind], Matrix);
}
