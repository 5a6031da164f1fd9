// Stencil shadow volumes: the silhouette of a model's faces that turn away from a light,
// extruded away from it into side triangles and counted into the stencil buffer (front faces
// up, back faces down); DarkenShadowedArea then darkens every pixel whose count is not 0.
#pragma once

#include "u_qdmodel.h"

#include <array>
#include <cstdint>
#include <vector>

// FVF XYZRHW | DIFFUSE: the darkening quad's vertex.
struct TShadeVertex {
    float x, y, z, rhw;
    DWORD Color;
};
static_assert(sizeof(TShadeVertex) == 20, "the shade vertex is 20 bytes");

class TShadowVolume {
public:
    static constexpr std::uint32_t kMaxVertices = 32000;

    // Model is the variable that holds the model; every Build reads the model it holds then.
    // Mode 1 prepares the edge lists for that model; with any other mode nothing is built.
    TShadowVolume(TQDModel* const& Model, std::int32_t Mode);
    // The volume keeps the address of the variable, so a temporary (`&model`, a function's
    // result) would leave it reading a dead one: only a variable that outlives it will do.
    TShadowVolume(TQDModel*&& Model, std::int32_t Mode) = delete;
    TShadowVolume(TQDModel* const&& Model, std::int32_t Mode) = delete;
    ~TShadowVolume() { Destroy(); }
    TShadowVolume(const TShadowVolume&) = delete;
    TShadowVolume& operator=(const TShadowVolume&) = delete;

    void Destroy();
    // Rebuilds the volume for the model's current matrices and a light at L (world space).
    void Build(const D3DXVECTOR3& L);
    void Render();
    // Toggles the edge (a, b) among the first Count edges of List; High is the list's last index.
    static void AddEdge(std::vector<std::uint16_t>& List, std::int32_t High, std::int32_t& Count,
                        std::uint16_t a, std::uint16_t b);

    std::uint32_t VertexCount = 0;
    std::array<D3DXVECTOR3, kMaxVertices> Vertices;
    std::vector<std::vector<std::uint16_t>> EdgeLists;
    std::vector<std::int32_t> EdgeCounts;
    std::int32_t Mode = 0;
    TQDModel* const* Model = nullptr;

private:
    void SizeEdgeLists(const TQDModel& model);
};

// The two stencil passes of Render over any list of volume triangles (Count vertices). The
// counts wrap, so volumes drawn together leave the stencil as drawing each in turn would.
void RenderShadowTriangles(const D3DXVECTOR3* Vertices, std::uint32_t Count);

// Lays black at the given alpha over every back-buffer pixel whose stencil value is 1 or more.
// Leaves texture stage 0 at texture x diffuse for colour and alpha.
void DarkenShadowedArea(std::uint8_t Alpha);
