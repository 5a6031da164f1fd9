// Measuring a stone: the first object of the kind's hull model, placed at a matrix, and the
// extremes of its vertices in world space.
#pragma once

#include "d3d8/d3d8types.h"
#include "d3dx/d3dx8math.h"

#include <cstdint>
#include <functional>

class TQDModel;

struct THullExtent {
    bool Valid = false;  // the model has vertices to measure
    float MinX = 0.0f, MaxX = 0.0f, MinY = 0.0f, MaxY = 0.0f;
};

// Calls Visit with every vertex of the model's first object, transformed as a point by that
// object's world matrix once the model stands at Matrix. False (nothing visited) when there is
// no model or it has no object; vertices that are not finite numbers are left out.
bool ForEachModelVertex(TQDModel* Model, const D3DMATRIX& Matrix, const std::function<void(const D3DXVECTOR3&)>& Visit);
bool ForEachHullVertex(std::uint8_t Kind, const D3DMATRIX& Matrix, const std::function<void(const D3DXVECTOR3&)>& Visit);

THullExtent ModelExtent(TQDModel* Model, const D3DMATRIX& Matrix);
// The hull of a kind (1..15); nothing for other kinds.
THullExtent HullExtent(std::uint8_t Kind, const D3DMATRIX& Matrix);
