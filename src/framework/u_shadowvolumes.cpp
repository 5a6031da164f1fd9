/*
 * Turns a model and a light position into shadow triangles, and those into darkened pixels. Build
 * toggles the edges of the faces turned from the light, so shared edges cancel and the outline
 * remains, then stretches each remaining edge into two world-space triangles. Render sends them
 * through two stencil passes that depend on the depth test, so the scene that receives the shadow
 * has to be in the depth buffer first. DarkenShadowedArea comes last and reads the counts; nothing
 * here clears the stencil, so counts already in it carry over.
 */
#include "u_shadowvolumes.h"

#include "u_typedefs.h"

namespace {

D3DXVECTOR3 Transform(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// Uses the object's WorldMatrix as it stands, so the matrices must be up to date before Build
// runs. The index i must lie within Vertices.
D3DXVECTOR3 PositionOf(const TQDSingleObject& o, std::uint16_t i) {
    const TMeshVertex& v = o.Vertices[i];
    return Transform(D3DXVECTOR3(v.x, v.y, v.z), o.WorldMatrix);
}

} // namespace

TShadowVolume::TShadowVolume(TQDModel* const& ModelVariable, std::int32_t VolumeMode)
    : Mode(VolumeMode), Model(&ModelVariable) {
    // With no model yet, the lists stay empty and the first Build that finds one makes them.
    if (Mode == 1 && *Model)
        SizeEdgeLists(**Model);
}

// Mode and Model are kept, so a later Build finds the empty lists too small and makes them again.
void TShadowVolume::Destroy() {
    EdgeLists.clear();
    EdgeCounts.clear();
    VertexCount = 0;
}

void TShadowVolume::SizeEdgeLists(const TQDModel& model) {
    EdgeLists.resize(model.Objects.size());
    EdgeCounts.assign(model.Objects.size(), 0);
    // Room for the worst case, where no edge cancels: three edges of two indices per triangle. 12
    // indices are 4 triangles and get 24 entries.
    for (std::size_t i = 0; i < model.Objects.size(); ++i)
        EdgeLists[i].assign(6 * static_cast<std::size_t>(model.Objects[i].IndexCount / 3), 0);
}

// Edges match in either direction, but by index and not by position: two vertices at the same
// place with different indices leave both edges standing. For triangles (0,1,2) and (2,1,3), edge
// 2-1 removes 1-2, and 0-1, 2-0, 1-3 and 3-2 remain.
void TShadowVolume::AddEdge(std::vector<std::uint16_t>& List, std::int32_t High, std::int32_t& Count,
                            std::uint16_t a, std::uint16_t b) {
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::uint16_t u = List[2 * i], v = List[2 * i + 1];
        if ((u == a && v == b) || (u == b && v == a)) {
            if (Count > 1) {
                // The last edge fills the gap, so the used part stays contiguous but its order
                // changes.
                List[2 * i] = List[2 * (Count - 1)];
                List[2 * i + 1] = List[2 * (Count - 1) + 1];
            }
            Count -= 1;
            return;
        }
    }
    // The edge needs entries 2*Count and 2*Count+1. With 6 entries High is 5: Count 2 still fits,
    // Count 3 would need entry 7.
    if (2 * Count + 1 > High)
        return;  // no room: the list was made for a smaller model
    List[2 * Count] = a;
    List[2 * Count + 1] = b;
    Count += 1;
}

void TShadowVolume::Build(const D3DXVECTOR3& L) {
    // Reset before the early returns below, so a Build that stops there leaves an empty volume and
    // not the previous one.
    VertexCount = 0;
    std::fill(EdgeCounts.begin(), EdgeCounts.end(), 0);
    if (Mode != 1 || !Model || !*Model)
        return;
    const TQDModel& model = **Model;
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &model.Matrix))
        return;  // a flattened model casts no shadow
    const D3DXVECTOR3 lm = Transform(L, inverse);

    // The variable may hold another model than the one the lists were made for; they are made
    // again to fit rather than written past.
    bool fits = EdgeLists.size() == model.Objects.size();
    for (std::size_t i = 0; fits && i < model.Objects.size(); ++i)
        fits = EdgeLists[i].size() >= 6 * static_cast<std::size_t>(model.Objects[i].IndexCount / 3);
    if (!fits)
        SizeEdgeLists(model);

    for (std::size_t o = 0; o < model.Objects.size(); ++o) {
        const TQDSingleObject& obj = model.Objects[o];
        std::vector<std::uint16_t>& list = EdgeLists[o];
        const auto high = static_cast<std::int32_t>(list.size()) - 1;
        // An incomplete triangle at the end is ignored, which agrees with the IndexCount / 3 used
        // for sizing.
        for (std::int32_t t = 0; t + 2 < obj.IndexCount; t += 3) {
            const std::uint16_t a = obj.Indices[t], b = obj.Indices[t + 1], c = obj.Indices[t + 2];
            const D3DXVECTOR3 pa = PositionOf(obj, a), pb = PositionOf(obj, b), pc = PositionOf(obj, c);
            const D3DXVECTOR3 cb(pc.x - pb.x, pc.y - pb.y, pc.z - pb.z), ba(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z);
            D3DXVECTOR3 n;
            // This order of operands gives the reverse of the clockwise front normal. For
            // a=(0,0,0), b=(0,1,0), c=(1,0,0) n is (0,0,1); a light at (0,0,-5) sees the front,
            // the dot product is -5 and the face is skipped. Swapping the operands would pick the
            // lit faces instead.
            D3DXVec3Cross(&n, &cb, &ba);
            const D3DXVECTOR3 toLight(L.x - pa.x, L.y - pa.y, L.z - pa.z);
            if (D3DXVec3Dot(&n, &toLight) >= 0.0f) {
                AddEdge(list, high, EdgeCounts[o], a, b);
                AddEdge(list, high, EdgeCounts[o], b, c);
                AddEdge(list, high, EdgeCounts[o], c, a);
            }
        }
    }

    // One offset serves all edges, so the sides run parallel. With an identity model matrix and
    // the light at (0,5,0), e is (0,50,0), and the point (1,1,0) is extruded to (1,-49,0).
    const D3DXVECTOR3 e = Transform(D3DXVECTOR3(10 * lm.x, 10 * lm.y, 10 * lm.z), model.Matrix);
    for (std::size_t o = 0; o < model.Objects.size(); ++o) {
        const TQDSingleObject& obj = model.Objects[o];
        // Each edge takes six vertices, so at most 5333 edges fit, using 31998 of the 32000
        // places.
        for (std::int32_t i = 0; i < EdgeCounts[o]; ++i) {
            // The array is fixed; a silhouette that needs more keeps the quads that fit.
            if (VertexCount + 6 > kMaxVertices)
                return;
            const D3DXVECTOR3 p1 = PositionOf(obj, EdgeLists[o][2 * i]);
            const D3DXVECTOR3 p2 = PositionOf(obj, EdgeLists[o][2 * i + 1]);
            const D3DXVECTOR3 q1(p1.x - e.x, p1.y - e.y, p1.z - e.z), q2(p2.x - e.x, p2.y - e.y, p2.z - e.z);
            // Both triangles wind the same way, following the stored direction of the edge. The
            // two culling passes tell front from back by this, so the order must stay.
            Vertices[VertexCount++] = p1;
            Vertices[VertexCount++] = p2;
            Vertices[VertexCount++] = q1;
            Vertices[VertexCount++] = p2;
            Vertices[VertexCount++] = q2;
            Vertices[VertexCount++] = q1;
        }
    }
}

void TShadowVolume::Render() { RenderShadowTriangles(Vertices.data(), VertexCount); }

void RenderShadowTriangles(const D3DXVECTOR3* Vertices, std::uint32_t Count) {
    IDirect3DDevice8* d = ModelDevice();
    if (!d)
        return;
    // The vertices are already in world space. The world transform is left at identity, so later
    // drawing must set its own.
    d->SetTransform(D3DTS_WORLD, &IdentityMatrix);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d->SetRenderState(D3DRS_STENCILENABLE, 1);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // Only pixels that pass the depth test are counted. A surface inside the volume gets +1 from
    // the front side while the back side is hidden, leaving 1; a surface behind both gets +1 and
    // -1, leaving 0.
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILREF, 1);
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Source times zero plus destination times one leaves the picture unchanged; only the stencil
    // is written.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetVertexShader(D3DFVF_XYZ);
    const UINT triangles = Count / 3;
    if (triangles)
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, Vertices, sizeof(D3DXVECTOR3));
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    if (triangles)
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, Vertices, sizeof(D3DXVECTOR3));
    // Fixed values are put back, not the caller's earlier ones.
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d->SetRenderState(D3DRS_STENCILENABLE, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void DarkenShadowedArea(std::uint8_t Alpha) {
    IDirect3DDevice8* d = ModelDevice();
    if (!d)
        return;
    float w = float(ModelBackBufferWidth());
    float h = float(ModelBackBufferHeight());
    // Without a back-buffer size the viewport's far corner is used, offset included, because the
    // quad starts at pixel 0,0.
    if (w <= 0 || h <= 0) {
        D3DVIEWPORT8 vp{};
        if (SUCCEEDED(d->GetViewport(&vp))) {
            w = float(vp.X + vp.Width);
            h = float(vp.Y + vp.Height);
        }
    }
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_STENCILENABLE, 1);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The quad is black at the given alpha whatever texture was left on stage 0: it takes the
    // diffuse colour alone. Stage 0 is left at texture x diffuse for the passes that follow.
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d->SetRenderState(D3DRS_STENCILREF, 1);
    // The reference is the left operand: the pixel passes when 1 <= its stencil value.
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // Red, green and blue stay 0. Alpha 128 gives 0x80000000, which leaves about half of the
    // pixel's brightness.
    const DWORD colour = DWORD(Alpha) << 24;
    // The strip starts bottom left, top left, bottom right, which is clockwise on screen, so it
    // survives the counter-clockwise culling that RenderShadowTriangles leaves set.
    const TShadeVertex quad[4] = {
        {0, h, 0, 1, colour},
        {0, 0, 0, 1, colour},
        {w, h, 0, 1, colour},
        {w, 0, 0, 1, colour},
    };
    d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TShadeVertex));
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_STENCILENABLE, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}
