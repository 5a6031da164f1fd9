/*
 * Turns a parsed 3DS scene into a posed, animated mesh and draws it through Direct3D 8. Loading
 * goes from file or stream to scene to objects, then builds the node tree, the pose matrices, the
 * object-space geometry, the device buffers and the bounds; later stages read what earlier ones
 * wrote. Tree nodes hold raw pointers into the Objects vector, so it must not grow or shrink while
 * a tree exists. Animate and SetFrame blend keys into each object's position, rotation and scale,
 * but the world matrices used for drawing change when SetMatrix or UpdateNodeMatrices runs. A new
 * pose therefore needs the animation call, then one of those two, then Render.
 */
#include "u_qdmodel.h"

#include "qd_engine.h"
#include "u_Encrypt.h"
#include "u_helperfunctions.h"
#include "u_typedefs.h"

#include "vcl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// These accessors test Engine on every call, so a model can be built, posed or destroyed without
// an engine. Callers must handle the null device and matrix.
IDirect3DDevice8* ModelDevice() { return Engine ? Engine->Device : nullptr; }
float ModelElapsedTime() { return Engine ? Engine->ElapsedTime : 0.0f; }
float ModelAppTime() { return Engine ? Engine->AppTime : 0.0f; }
D3DMATRIX* ModelWorldMatrix() { return Engine ? &Engine->WorldMatrix : nullptr; }
UINT ModelBackBufferWidth() { return Engine ? Engine->PresentParams.BackBufferWidth : 0; }
UINT ModelBackBufferHeight() { return Engine ? Engine->PresentParams.BackBufferHeight : 0; }

namespace {

D3DXMATRIX Identity() { return IdentityMatrix; }

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVECTOR3(a.x - b.x, a.y - b.y, a.z - b.z); }

D3DXVECTOR3 SafeNormalize(const D3DXVECTOR3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length also fails it. The zero vector keeps
    // NaN and infinity out of the vertex normals.
    if (!(len > 0.0f) || !std::isfinite(len))
        return D3DXVECTOR3(0, 0, 0);
    return D3DXVECTOR3(v.x / len, v.y / len, v.z / len);
}

// Corners 0 to 3 run round the box at lo.y and 4 to 7 repeat the same ring at hi.y, so corner i +
// 4 lies directly above corner i.
void BoxCorners(D3DXVECTOR3 (&c)[8], const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
    c[0] = D3DXVECTOR3(lo.x, lo.y, lo.z);
    c[1] = D3DXVECTOR3(hi.x, lo.y, lo.z);
    c[2] = D3DXVECTOR3(hi.x, lo.y, hi.z);
    c[3] = D3DXVECTOR3(lo.x, lo.y, hi.z);
    c[4] = D3DXVECTOR3(lo.x, hi.y, lo.z);
    c[5] = D3DXVECTOR3(hi.x, hi.y, lo.z);
    c[6] = D3DXVECTOR3(hi.x, hi.y, hi.z);
    c[7] = D3DXVECTOR3(lo.x, hi.y, hi.z);
}

void Grow(D3DXVECTOR3& lo, D3DXVECTOR3& hi, const D3DXVECTOR3& p) {
    lo = D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

void SetAlphaStates(IDirect3DDevice8* d) {
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // With reference 1 and GREATEREQUAL, a pixel of alpha 0 is rejected outright and so leaves no
    // depth value behind.
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
}

// Switches both features off whatever they were before; the blend factors and the alpha reference
// and function stay as SetAlphaStates set them.
void ClearAlphaStates(IDirect3DDevice8* d) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}

} // namespace

// The corner order decides the side: a = (1,0,0), b = (0,0,0), c = (0,1,0) gives (0,1,0) x (1,0,0)
// = (0,0,-1), and swapping a and c gives (0,0,1).
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    const D3DXVECTOR3 cb = Sub(c, b), ab = Sub(a, b);
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &cb, &ab);
    return SafeNormalize(n);
}

// --- TQDSingleObject -------------------------------------------------------------------------

TQDSingleObject::TQDSingleObject() : LocalMatrix(Identity()), WorldMatrix(Identity()) {}

TQDSingleObject::~TQDSingleObject() { ReleaseBuffers(); }

// Takes over the two COM buffer references without AddRef. A tree node that points to the source
// object does not follow the move.
TQDSingleObject::TQDSingleObject(TQDSingleObject&& o) noexcept
    : Name(std::move(o.Name)), VertexCount(o.VertexCount), Vertices(std::move(o.Vertices)),
      IndexCount(o.IndexCount), Indices(std::move(o.Indices)), VertexBuffer(o.VertexBuffer),
      IndexBuffer(o.IndexBuffer), Material(o.Material), Texture(o.Texture), Position(o.Position),
      Scale(o.Scale), Rotation(o.Rotation), LocalMatrix(o.LocalMatrix), WorldMatrix(o.WorldMatrix),
      PositionKeyCount(o.PositionKeyCount), PositionKeys(std::move(o.PositionKeys)),
      RotationKeyCount(o.RotationKeyCount), RotationKeys(std::move(o.RotationKeys)),
      ScaleKeyCount(o.ScaleKeyCount), ScaleKeys(std::move(o.ScaleKeys)), Index(o.Index), Parent(o.Parent) {
    std::copy(std::begin(o.Corners), std::end(o.Corners), std::begin(Corners));
    // Without these resets the source's destructor would release buffers that the new object now
    // owns.
    o.VertexBuffer = nullptr;
    o.IndexBuffer = nullptr;
}

void TQDSingleObject::ReleaseBuffers() {
    if (VertexBuffer)
        VertexBuffer->Release();
    if (IndexBuffer)
        IndexBuffer->Release();
    // Clearing the pointers makes a second call harmless, which matters because both CreateBuffers
    // and the destructor call this.
    VertexBuffer = nullptr;
    IndexBuffer = nullptr;
}

void TQDSingleObject::Render(bool UseTexture, bool UseMaterial, bool Blend) {
    IDirect3DDevice8* d = ModelDevice();
    if (!d)
        return;
    // With UseMaterial or UseTexture false, the material or stage 0 texture already set on the
    // device stays in force for this draw.
    if (UseMaterial)
        d->SetMaterial(&Material);
    if (UseTexture)
        d->SetTexture(0, Texture.Texture);
    // Lighting takes the diffuse colour from the material; the vertex colour is plain white and
    // would hide it.
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    if (Blend)
        SetAlphaStates(d);
    d->SetTransform(D3DTS_WORLD, &WorldMatrix);
    d->SetVertexShader(kMeshVertexFVF);
    d->SetStreamSource(0, VertexBuffer, sizeof(TMeshVertex));
    d->SetIndices(IndexBuffer, 0);
    // An object without buffers (nothing to draw, or a failed build) draws nothing.
    if (VertexBuffer && IndexBuffer && IndexCount >= 3)
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(VertexCount), 0,
                                static_cast<UINT>(IndexCount / 3));
    if (Blend)
        ClearAlphaStates(d);
}

// --- TQDModel: life cycle and loading ---------------------------------------------------------

TQDModel::TQDModel() : Matrix(Identity()) {}

TQDModel::~TQDModel() { Destroy(); }

void TQDModel::Destroy() {
    Loaded = false;
    // The tree goes first because its nodes point into Objects. Clearing Objects then releases the
    // device buffers through the destructors, and with Loaded false the model can be loaded again.
    Root.reset();
    Objects.clear();
    ObjectCount = 0;
}

HRESULT TQDModel::LoadFromFile(const std::string& FileName, int Direction, std::int32_t Key, bool TableMode,
                               bool UseKeyFromName, bool FlipU) {
    // The file is deciphered in memory. When UseKeyFromName is set, the key passed in is just an
    // input to KeyFromName, whose result replaces it before deciphering.
    TEncrypt cipher;
    if (UseKeyFromName)
        Key = cipher.KeyFromName(FileName, Key, false);
    vcl::TMemoryStream stream;
    stream.LoadFromFile(FileName);
    cipher.DecipherStream(stream, Direction, Key, TableMode);
    return LoadFromStream(stream, FlipU);
}

HRESULT TQDModel::LoadFromStream(const vcl::TMemoryStream& Stream, bool FlipU) { return Load3DS("", &Stream, FlipU); }

HRESULT TQDModel::Load3DS(const std::string& FileName, const vcl::TMemoryStream* Stream, bool FlipU) {
    if (Loaded)
        return E_FAIL;
    // The scene is parsed into a local, so a refused file or an exception from the reader leaves
    // this model as it was.
    T3DSLoader loader;
    T3DModel scene;
    if (!loader.Load(scene, FileName, Stream))
        return E_FAIL;
    return BuildFromScene(scene, FlipU);
}

HRESULT TQDModel::BuildFromScene(const T3DModel& Scene, bool FlipU) {
    if (Loaded)
        return E_FAIL;
    // A scene handed in directly has not been through the reader's checks.
    if (Scene.ObjectCount != static_cast<std::int32_t>(Scene.Objects.size()) ||
        Scene.MaterialCount != static_cast<std::int32_t>(Scene.Materials.size()))
        return E_FAIL;
    // All objects are checked before any member changes, so a refusal or the range error keeps the
    // previous state. Fewer texture coordinates than vertices are allowed; BuildObjectGeometry
    // copes with the shortfall.
    for (const T3DObject& s : Scene.Objects) {
        if (s.VertexCount != static_cast<std::int32_t>(s.Vertices.size()) ||
            s.FaceCount != static_cast<std::int32_t>(s.Faces.size()) ||
            s.TexCoordCount > static_cast<std::int32_t>(s.TexCoords.size()))
            return E_FAIL;
        for (const T3DFace& f : s.Faces) {
            for (std::int32_t i : {f.a, f.b, f.c}) {
                if (i < 0 || i >= s.VertexCount)
                    return E_FAIL;
                // Index 65536 would turn into 0 when cast to 16 bits. The test is on indices in
                // use, not on the vertex count.
                if (i > 0xFFFF)
                    throw vcl::ERangeError();  // a 16-bit index buffer cannot hold it
            }
        }
    }
    Root.reset();
    Objects.clear();
    Objects.reserve(Scene.Objects.size());
    ObjectCount = Scene.ObjectCount;
    for (std::size_t i = 0; i < Scene.Objects.size(); ++i) {
        const T3DObject& s = Scene.Objects[i];
        Objects.emplace_back();
        TQDSingleObject& o = Objects.back();
        o.Name = s.Name;
        // The object's place in the scene, which BuildObjectGeometry later uses, through the
        // node's Index, to find the source object again.
        o.Index = static_cast<std::int32_t>(i);
        o.Parent = s.Parent;
        o.PositionKeys = s.PositionKeys;
        // Key counts come from the vectors because the checks above do not cover the scene's own
        // key count fields.
        o.PositionKeyCount = static_cast<std::uint16_t>(s.PositionKeys.size());
        o.RotationKeys = s.RotationKeys;
        o.RotationKeyCount = static_cast<std::uint16_t>(s.RotationKeys.size());
        o.ScaleKeys = s.ScaleKeys;
        o.ScaleKeyCount = static_cast<std::uint16_t>(s.ScaleKeys.size());
        // An empty track starts from the neutral pose.
        if (!s.PositionKeys.empty())
            o.Position = D3DXVECTOR3(s.PositionKeys[0].x, s.PositionKeys[0].y, s.PositionKeys[0].z);
        if (!s.ScaleKeys.empty())
            o.Scale = D3DXVECTOR3(s.ScaleKeys[0].x, s.ScaleKeys[0].y, s.ScaleKeys[0].z);
        // The combined rotation is the object's full orientation at that key; the relative one
        // would be just a step from the key before.
        if (!s.RotationKeys.empty())
            o.Rotation = s.RotationKeys[0].Absolute;
    }
    // The order is fixed: matrices are computed by walking the tree, and the geometry step inverts
    // those matrices. The loop starts at the root's children because the root has no object to
    // build.
    BuildNodeTree();
    UpdateNodeMatrices();
    for (auto& child : Root->Children)
        BuildObjectGeometry(*child, Scene, FlipU);

    // A failure here, including a missing device, returns with Loaded still false. Objects and
    // Root stay filled until the next build or Destroy clears them.
    const HRESULT hr = CreateBuffers();
    if (FAILED(hr))
        return hr;

    Loaded = true;
    StartFrame = Scene.StartFrame;
    EndFrame = Scene.EndFrame;
    // Each load resets the animation range to the whole scene, so a narrower range has to be set
    // after loading.
    AnimStart = StartFrame;
    AnimEnd = EndFrame;

    bool any = false;
    D3DXVECTOR3 lo(0, 0, 0), hi(0, 0, 0);
    for (TQDSingleObject& o : Objects) {
        // An object without vertices gets a zero box but is kept out of the model's bounds, which
        // it would otherwise stretch to the origin.
        if (o.Vertices.empty()) {
            BoxCorners(o.Corners, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
            continue;
        }
        // Starting from inverted infinities lets the first vertex set both ends of the box.
        D3DXVECTOR3 olo(INFINITY, INFINITY, INFINITY), ohi(-INFINITY, -INFINITY, -INFINITY);
        for (const TMeshVertex& v : o.Vertices) {
            const D3DXVECTOR3 p(v.x, v.y, v.z);
            D3DXVECTOR3 w;
            D3DXVec3TransformCoord(&w, &p, &o.WorldMatrix);
            Grow(olo, ohi, w);
        }
        BoxCorners(o.Corners, olo, ohi);
        if (!any) {
            lo = olo;
            hi = ohi;
            any = true;
        }
        for (const D3DXVECTOR3& c : o.Corners)
            Grow(lo, hi, c);
    }
    BoxCorners(Corners, lo, hi);
    // The extent is measured in the pose and Matrix in force at load time; later animation does
    // not update it.
    Size = D3DXVECTOR3(std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y), std::fabs(hi.z - lo.z));

    // Centre is the mean of the object-space vertices, without world matrices, not the middle of
    // the box: x values 0, 0 and 3 give 1, not 1.5. The sums are double to limit rounding over
    // many vertices.
    double sx = 0, sy = 0, sz = 0;
    std::size_t count = 0;
    for (const TQDSingleObject& o : Objects)
        for (const TMeshVertex& v : o.Vertices) {
            sx += v.x;
            sy += v.y;
            sz += v.z;
            ++count;
        }
    Centre = count ? D3DXVECTOR3(float(sx / count), float(sy / count), float(sz / count)) : D3DXVECTOR3(0, 0, 0);
    Radius = 0;
    for (const TQDSingleObject& o : Objects)
        for (const TMeshVertex& v : o.Vertices) {
            const D3DXVECTOR3 d(v.x - Centre.x, v.y - Centre.y, v.z - Centre.z);
            Radius = std::max(Radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
    return S_OK;
}

// Converts one object's vertices from the file's space to object space, then recurses. No matrix
// is handed down because each WorldMatrix already includes its ancestors.
void TQDModel::BuildObjectGeometry(TObjectTree& node, const T3DModel& scene, bool flipU) {
    TQDSingleObject& o = *node.Obj;
    const T3DObject& s = scene.Objects[static_cast<std::size_t>(node.Index)];

    // A pose that cannot be inverted (a zero scale key) leaves the vertices where the file has them.
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &o.WorldMatrix))
        inverse = Identity();

    o.Material = D3DMATERIAL8{};
    // Index -1, an unknown material, falls through to white. So does index 0 when the scene has no
    // materials; otherwise 0 selects the first one.
    if (s.MaterialIndex >= 0 && s.MaterialIndex < scene.MaterialCount) {
        const T3DMaterial& m = scene.Materials[static_cast<std::size_t>(s.MaterialIndex)];
        o.Material.Diffuse = D3DCOLORVALUE{m.Colour[0] / 255.0f, m.Colour[1] / 255.0f, m.Colour[2] / 255.0f, 1.0f};
    } else {
        o.Material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    }
    o.Material.Ambient = o.Material.Diffuse;

    o.IndexCount = 3 * s.FaceCount;
    o.Indices.clear();
    o.Indices.reserve(static_cast<std::size_t>(o.IndexCount));
    for (const T3DFace& f : s.Faces) {
        o.Indices.push_back(static_cast<std::uint16_t>(f.a));
        o.Indices.push_back(static_cast<std::uint16_t>(f.b));
        o.Indices.push_back(static_cast<std::uint16_t>(f.c));
    }

    o.VertexCount = s.VertexCount;
    o.Vertices.assign(static_cast<std::size_t>(s.VertexCount), TMeshVertex{});
    std::vector<D3DXVECTOR3> p(static_cast<std::size_t>(s.VertexCount));
    for (std::size_t i = 0; i < p.size(); ++i) {
        D3DXVECTOR3 local;
        D3DXVec3TransformCoord(&local, &s.Vertices[i], &inverse);
        // The pivot is subtracted after the pose is undone. With a position key at x = 10, pivot x
        // = 1 and an identity model matrix, file x = 12 becomes 2, then 1, and is drawn at 11.
        p[i] = Sub(local, s.Pivot);
        TMeshVertex& v = o.Vertices[i];
        v.x = p[i].x;
        v.y = p[i].y;
        v.z = p[i].z;
        v.Diffuse = 0xFFFFFFFFu;
        // Vertices beyond the texture coordinate list keep (0, 0) from the value-initialised
        // vertex. V is flipped regardless of flipU, because 3DS counts it upwards and Direct3D
        // downwards: 0.25 becomes 0.75.
        if (static_cast<std::int32_t>(i) < s.TexCoordCount) {
            v.tu = flipU ? 1.0f - s.TexCoords[i].u : s.TexCoords[i].u;
            v.tv = 1.0f - s.TexCoords[i].v;
        }
    }

    // Vertex normals: the mean of the normals of the faces that use the vertex, a face counted
    // once even when it names the vertex twice; a vertex no face uses keeps (0, 0, 0).
    std::vector<D3DXVECTOR3> sum(p.size(), D3DXVECTOR3(0, 0, 0));
    std::vector<int> uses(p.size(), 0);
    for (const T3DFace& f : s.Faces) {
        // FaceNormal returns unit length, so a small face weighs as much as a large one.
        const D3DXVECTOR3 n = FaceNormal(p[f.a], p[f.b], p[f.c]);
        const std::int32_t idx[3] = {f.a, f.b, f.c};
        for (int k = 0; k < 3; ++k) {
            // For a face (5, 5, 7) the second 5 is skipped, so vertex 5 is counted once.
            if ((k > 0 && idx[k] == idx[0]) || (k > 1 && idx[k] == idx[1]))
                continue;
            D3DXVECTOR3& t = sum[idx[k]];
            t = D3DXVECTOR3(t.x + n.x, t.y + n.y, t.z + n.z);
            uses[idx[k]] += 1;
        }
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (uses[i] == 0)
            continue;
        const D3DXVECTOR3 mean(sum[i].x / uses[i], sum[i].y / uses[i], sum[i].z / uses[i]);
        // The mean of unit normals is shorter than 1 unless they agree, hence the second
        // normalisation. Opposite normals that cancel out give (0, 0, 0).
        const D3DXVECTOR3 n = SafeNormalize(mean);
        o.Vertices[i].nx = n.x;
        o.Vertices[i].ny = n.y;
        o.Vertices[i].nz = n.z;
    }

    for (auto& child : node.Children)
        BuildObjectGeometry(*child, scene, flipU);
}

// Attaches objects in list order, each under the previous one or one of its ancestors. Parents -1,
// 0, 1, 0 give a chain 0, 1, 2; object 3 then climbs from 2 past 1 and lands under 0.
void TQDModel::BuildNodeTree() {
    Root = std::make_unique<TObjectTree>();
    TObjectTree* current = Root.get();
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        TQDSingleObject& o = Objects[i];
        TObjectTree* parent = current;
        // A parent index of i - 1 or higher, even one that points forward, puts the object under
        // the previous one. Lower values trigger the climb.
        if (o.Parent < static_cast<std::int32_t>(i) - 1) {
            // Up from the previous object to the ancestor the parent index names, or the root.
            parent = current->Parent ? current->Parent : Root.get();
            // The root has no parent, so the climb stops there when no ancestor has the wanted
            // index.
            while (parent->Parent && parent->Index != o.Parent)
                parent = parent->Parent;
        }
        auto node = std::make_unique<TObjectTree>();
        node->Obj = &o;
        node->Index = static_cast<std::int32_t>(i);
        node->Parent = parent;
        // The raw pointer is taken before the unique_ptr is moved into Children; the node itself
        // stays at the same address.
        current = node.get();
        parent->Children.push_back(std::move(node));
        parent->ChildCount += 1;
    }
}

HRESULT TQDModel::CreateBuffers() {
    IDirect3DDevice8* d = ModelDevice();
    for (TQDSingleObject& o : Objects) {
        // Releasing first allows repeated calls. Changes to Vertices or Indices reach the device
        // when this method runs again.
        o.ReleaseBuffers();
        if (!d)
            return E_FAIL;
        // A buffer needs at least one byte; an object without geometry keeps none and draws nothing.
        if (o.VertexCount == 0 || o.IndexCount == 0)
            continue;
        const UINT vbytes = static_cast<UINT>(o.Vertices.size() * sizeof(TMeshVertex));
        // The managed pool keeps a system copy, so Direct3D restores the buffer after a device
        // reset without a rebuild here.
        HRESULT hr = d->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, kMeshVertexFVF, D3DPOOL_MANAGED, &o.VertexBuffer);
        if (FAILED(hr)) {
            o.VertexBuffer = nullptr;
            return hr;
        }
        BYTE* data = nullptr;
        hr = o.VertexBuffer->Lock(0, vbytes, &data, 0);
        // On this and later failures the buffers made so far stay with their objects and go in the
        // next ReleaseBuffers.
        if (FAILED(hr))
            return hr;
        std::memcpy(data, o.Vertices.data(), vbytes);
        o.VertexBuffer->Unlock();

        const UINT ibytes = static_cast<UINT>(o.Indices.size() * sizeof(std::uint16_t));
        hr = d->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &o.IndexBuffer);
        if (FAILED(hr)) {
            o.IndexBuffer = nullptr;
            return hr;
        }
        hr = o.IndexBuffer->Lock(0, ibytes, &data, 0);
        if (FAILED(hr))
            return hr;
        std::memcpy(data, o.Indices.data(), ibytes);
        o.IndexBuffer->Unlock();
    }
    return S_OK;
}

void TQDModel::UpdateNode(TObjectTree& node, const D3DXMATRIX& incoming) {
    const D3DXMATRIX* pass = &incoming;
    if (node.Obj) {
        TQDSingleObject& o = *node.Obj;
        BuildPosRotScaleMatrix(o.Position, o.Rotation, o.Scale, o.LocalMatrix);
        // Direct3D uses row vectors, so the local pose comes first and the parent's matrix after
        // it. The root has no object and hands the model matrix on unchanged.
        D3DXMatrixMultiply(&o.WorldMatrix, &o.LocalMatrix, &incoming);
        pass = &o.WorldMatrix;
    }
    for (auto& child : node.Children)
        UpdateNode(*child, *pass);
}

void TQDModel::UpdateNodeMatrices() {
    if (Root)
        UpdateNode(*Root, Matrix);
}

void TQDModel::SetMatrix(const D3DXMATRIX& M) {
    Matrix = M;
    Position = D3DXVECTOR3(M._41, M._42, M._43);
    // Uses just the diagonal of the matrix, so the result fits a matrix that scales and moves
    // without turning: size 2 under scale 3 gives 6.
    ScaledSize = D3DXVECTOR3(Size.x * M._11, Size.y * M._22, Size.z * M._33);
    ColumnZ = D3DXVECTOR3(M._13, M._23, M._33);
    ColumnY = D3DXVECTOR3(M._12, M._22, M._32);
    ColumnX = D3DXVECTOR3(M._11, M._21, M._31);
    if (D3DMATRIX* world = ModelWorldMatrix())
        *world = M;
    if (IDirect3DDevice8* d = ModelDevice())
        d->SetTransform(D3DTS_WORLD, &Matrix);
    // Recomputes every object's world matrix from its current position, rotation and scale, so
    // this call also brings in the latest animation pose.
    UpdateNodeMatrices();
}

void TQDModel::Render(bool UseTexture, bool UseMaterial, bool Blend) {
    IDirect3DDevice8* d = ModelDevice();
    if (!Loaded || !d)
        return;
    // Blending is switched once around the whole loop, which is why the objects are told not to
    // blend themselves.
    if (Blend)
        SetAlphaStates(d);
    for (TQDSingleObject& o : Objects)
        o.Render(UseTexture, UseMaterial, false);
    if (Blend)
        ClearAlphaStates(d);
}

// --- keyframe animation ----------------------------------------------------------------------

void TQDModel::SetFrame(float Frame) {
    // AnimPos is a fraction of the range: frame 30 in 10..50 gives 0.5. The last frame gives 1,
    // which Animate wraps to 0, the start. Speed 0 keeps Animate from advancing, and Force makes
    // it evaluate at once.
    const float range = AnimEnd - AnimStart;
    // A model without a frame range shows its first frame.
    AnimPos = range != 0.0f ? (Frame - AnimStart) / range : 0.0f;
    Animate(true, 0.0f);
}

void TQDModel::Animate(bool Force, float Speed) {
    if (!Loaded)
        return;
    const float range = AnimEnd - AnimStart;
    // Adds the elapsed frames as a share of the range: 0.04 s at speed 1 is one frame, or 0.01 of
    // a 100-frame range. A negative speed plays backwards.
    if (range != 0.0f)
        AnimPos += ModelElapsedTime() * (25.0f / range) * Speed;
    else
        AnimPos = 0.0f;
    if (!std::isfinite(AnimPos))
        AnimPos = 0.0f;
    // Wraps backwards play: -1.25 becomes -0.25, then 0.75. Exactly -1 becomes 1, so the test for
    // 1 and above has to come second.
    if (AnimPos < 0.0f)
        AnimPos = (AnimPos - std::trunc(AnimPos)) + 1.0f;
    if (AnimPos >= 1.0f)
        AnimPos = AnimPos - std::trunc(AnimPos);
    const float now = ModelAppTime();
    // AnimPos advances on every call, but keys are evaluated again only after more than 0.02 s of
    // application time, unless forced.
    if (LastEvalTime + 0.02f < now || Force) {
        EvaluateKeys(AnimStart + range * AnimPos);
        LastEvalTime = now;
    }
}

namespace {

// The weight of `frame` between two keys: from AnimPos as the game's formula has it, or from the
// frame itself when the range is empty (nothing to divide by).
float KeyWeight(float frame, float f0, float f1, float start, float range, float pos) {
    if (range != 0.0f) {
        // Keys at 20 and 40 in a range 0..100 become 0.2 and 0.4, so position 0.25 weighs 0.25.
        // Before the first key the weight is negative and the blend extrapolates.
        const float t0 = (f0 - start) / range;
        float t1 = (f1 - start) / range;
        // Two keys on the same frame would divide by zero; the small offset avoids that.
        if (t0 == t1)
            t1 = t0 + 0.00001f;
        return (pos - t0) * (1.0f / (t1 - t0));
    }
    return f1 != f0 ? (frame - f0) / (f1 - f0) : 0.0f;
}

// Finds the first key later than frame, assuming ascending frames. Keys 0, 10, 20 at frame 10 give
// index 2, so key 1 applies with weight 0. The search starts at 1, which leaves 0 free to mean
// none and makes k - 1 a valid index.
template <typename Key>
std::size_t NextKey(const std::vector<Key>& keys, float frame) {
    for (std::size_t k = 1; k < keys.size(); ++k)
        if (float(keys[k].Frame) > frame)
            return k;
    return 0;
}

} // namespace

// Frame selects the keys, but with a non-empty range the weight comes from AnimPos, so the two
// must describe the same moment, as they do when Animate calls this.
void TQDModel::EvaluateKeys(float Frame) {
    const float range = AnimEnd - AnimStart;
    for (TQDSingleObject& o : Objects) {
        // Position and scale tracks blend their two keys the same way.
        auto blendVectorTrack = [&](const std::vector<T3DVectorKey>& keys, D3DXVECTOR3& value) {
            // A track with fewer than two keys keeps the value set at load. When no later key
            // exists, the value from the previous evaluation stays.
            if (keys.size() < 2)
                return;
            if (const std::size_t k = NextKey(keys, Frame)) {
                const T3DVectorKey& a = keys[k - 1];
                const T3DVectorKey& b = keys[k];
                const float s = KeyWeight(Frame, a.Frame, b.Frame, AnimStart, range, AnimPos);
                value = D3DXVECTOR3(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z));
            }
        };
        blendVectorTrack(o.PositionKeys, o.Position);
        blendVectorTrack(o.ScaleKeys, o.Scale);
        if (o.RotationKeys.size() >= 2) {
            if (const std::size_t k = NextKey(o.RotationKeys, Frame)) {
                const T3DRotationKey& a = o.RotationKeys[k - 1];
                const T3DRotationKey& b = o.RotationKeys[k];
                const float s = KeyWeight(Frame, a.Frame, b.Frame, AnimStart, range, AnimPos);
                // Blends the combined rotations, so no earlier keys need to be replayed to reach
                // this orientation.
                D3DXQuaternionSlerp(&o.Rotation, &a.Absolute, &b.Absolute, s);
            }
        }
    }
}
