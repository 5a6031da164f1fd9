// Collision-shape files (".COL", stored plain): the writer and the demo's shapes.
//
// File: i32 primitive count, then the primitives one after the other, each a type byte and:
//   0 sphere  f32 rx, ry, rz, offset matrix         1 box  f32 dx, dy, dz (full sizes), matrix
//   2 tree    u32 n, n x f32 x,y,z, u32 t, t x u32 i0,i1,i2
//   3 hull    u16 n, n x f32 x,y,z (no matrix)
//   4 cone, 5 capsule, 7 chamfer cylinder  f32 radius, height, matrix
//   6 cylinder  f32 HEIGHT, RADIUS, matrix (the other order)
// A matrix is 16 f32 in Direct3D row order, translation in the last row. Round primitives lie
// along their local X axis. Little-endian throughout.
#pragma once

#include "DataSet.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct ColPrimitive {
    enum Type : std::uint8_t { Sphere = 0, Box = 1, Tree = 2, Hull = 3, Cone = 4, Capsule = 5, Cylinder = 6, Chamfer = 7 };
    Type type = Box;
    // Sphere radii or box sizes (x, y, z); radius and height of the round ones in size[0], size[1].
    std::array<float, 3> size{1, 1, 1};
    std::array<float, 16> offset{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::array<float, 3>> points;                 // hull points, tree vertices
    std::vector<std::array<std::uint32_t, 3>> triangles;      // tree

    static ColPrimitive MakeBox(float dx, float dy, float dz, float x = 0, float y = 0, float z = 0);
    static ColPrimitive MakeHull(std::vector<std::array<float, 3>> points);
};

vcl::Bytes WriteCollisionShape(const std::vector<ColPrimitive>& primitives);

struct StoneShape;
// The collision shape of a demo stone kind ("COLS\STONES\<number>.COL"): the model's own
// prism, as a box where its cross-section is a rectangle, as boxes where it is concave, as one
// hull otherwise.
std::vector<ColPrimitive> StoneCollision(const StoneShape& shape);

} // namespace mkdata
