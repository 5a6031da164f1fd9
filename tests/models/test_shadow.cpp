// Shadow volumes: silhouette edges, extrusion, the fixed capacity and the stencil passes as the
// recording device sees them.
#include "ModelTestSupport.h"

#include "qd_engine.h"
#include "u_shadowvolumes.h"
#include "u_typedefs.h"

#include <cstring>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace {

// A closed cube of side 2 around the origin, one vertex per corner, faces clockwise from outside.
T3DObject Cube() {
    // The corners are shared by index between faces. Edges are matched by vertex index, so two
    // neighbouring faces can cancel their common edge only because both name the same two corners.
    std::vector<D3DXVECTOR3> v = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                  {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    std::vector<T3DFace> f = {
        {0, 4, 5}, {0, 5, 1},  // front (z -1)
        {2, 6, 7}, {2, 7, 3},  // back (z +1)
        {3, 7, 4}, {3, 4, 0},  // left (x -1)
        {1, 5, 6}, {1, 6, 2},  // right (x +1)
        {4, 7, 6}, {4, 6, 5},  // top (y +1)
        {3, 0, 1}, {3, 1, 2},  // bottom (y -1)
    };
    return SceneObject("CUBE", v, f);
}

// A triangle in the plane y = 0 whose face normal points down (-Y) or up (+Y).
T3DObject FlatTriangle(bool facingDown) {
    // The winding alone sets the normal: (1,0,0) x (0,0,1) = (0,-1,0), which points down. The
    // other order swaps the last two corners and flips it.
    if (facingDown)
        return SceneObject("TRI", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
    return SceneObject("TRI", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}});
}

// Keeps a model, the pointer variable the volume reads it through, and the volume. Members are
// destroyed in reverse order, so the volume goes before the variable and the model.
struct Built {
    std::unique_ptr<TQDModel> model = std::make_unique<TQDModel>();
    TQDModel* variable = nullptr;
    std::unique_ptr<TShadowVolume> volume;
};

// The variable must hold the model before the volume is constructed, because the constructor
// already sizes the edge lists from it. Mode 1 is the mode in which Build produces vertices.
Built Make(const T3DModel& scene) {
    Built b;
    EXPECT_EQ(b.model->BuildFromScene(scene, false), S_OK);
    b.variable = b.model.get();
    b.volume = std::make_unique<TShadowVolume>(b.variable, 1);
    return b;
}

T3DModel One(T3DObject o) {
    T3DModel s;
    AddObject(s, std::move(o));
    return s;
}

} // namespace

TEST(ShadowVolume, OnlyFacesTurnedFromTheLightCastEdges) {
    RecordingEngine engine;
    struct Case {
        bool facingDown;
        std::int32_t edges;
        std::uint32_t vertices;
    };
    // The light is above the triangle, so the one facing down is turned away and casts its 3
    // edges, each extruded to a quad of 6 vertices: 3 x 6 = 18. The one facing up casts nothing.
    for (const Case c : {Case{true, 3, 18}, Case{false, 0, 0}}) {
        Built b = Make(One(FlatTriangle(c.facingDown)));
        ASSERT_EQ(b.volume->EdgeLists.size(), 1u);
        // Checked before Build: the list already has room for every edge of the object, 1 face x 3
        // edges x 2 indices = 6.
        EXPECT_EQ(b.volume->EdgeLists[0].size(), 6u);
        b.volume->Build(D3DXVECTOR3(0.2f, 5, 0.2f));
        EXPECT_EQ(b.volume->EdgeCounts[0], c.edges);
        EXPECT_EQ(b.volume->VertexCount, c.vertices);
    }
}

TEST(ShadowVolume, ACubeLitFromAboveLeavesItsOutline) {
    RecordingEngine engine;
    Built b = Make(One(Cube()));
    b.volume->Build(D3DXVECTOR3(0, 10, 0));
    // The sides and the bottom count as turned away, giving 10 triangles with 30 edges. The 5
    // diagonals, 4 upright edges and 4 bottom edges each occur twice and cancel, which removes 26
    // and leaves the 4 around the top.
    ASSERT_EQ(b.volume->EdgeCounts[0], 4);
    EXPECT_EQ(b.volume->VertexCount, 24u);
    // The four edges lie on the outline of the top face: both ends at y = 1.
    for (std::int32_t i = 0; i < 8; ++i) {
        // Edges are stored as consecutive index pairs into the object's vertices, so 4 edges fill
        // the first 8 entries.
        const std::uint16_t v = b.volume->EdgeLists[0][i];
        EXPECT_EQ(b.model->Objects[0].Vertices[v].y, 1.0f) << v;
    }
}

TEST(ShadowVolume, AddEdgeTogglesAndMovesTheLastEdgeIntoAGap) {
    std::vector<std::uint16_t> list(8, 0);
    std::int32_t count = 0;
    // The highest valid index of the list, not its size, while count is in edges. Indices 0 to 7
    // hold 4 edges.
    const std::int32_t high = 7;
    TShadowVolume::AddEdge(list, high, count, 1, 2);
    TShadowVolume::AddEdge(list, high, count, 3, 4);
    TShadowVolume::AddEdge(list, high, count, 5, 6);
    ASSERT_EQ(count, 3);
    const std::vector<std::uint16_t> before(list.begin(), list.begin() + 6);
    // Adding an edge a second time removes it, whichever way round its ends are given. Here it is
    // the last edge, so the three before it must stay untouched.
    for (auto edge : {std::pair<int, int>{7, 8}, std::pair<int, int>{8, 7}}) {
        TShadowVolume::AddEdge(list, high, count, 7, 8);
        TShadowVolume::AddEdge(list, high, count, std::uint16_t(edge.first), std::uint16_t(edge.second));
        EXPECT_EQ(count, 3);
        EXPECT_EQ(std::vector<std::uint16_t>(list.begin(), list.begin() + 6), before);
    }
    TShadowVolume::AddEdge(list, high, count, 4, 3);  // the middle edge, reversed
    ASSERT_EQ(count, 2);
    // Removal does not keep order by shifting: the last pair is copied over the removed one, so
    // {1,2, 3,4, 5,6} becomes {1,2, 5,6}.
    EXPECT_EQ(std::vector<std::uint16_t>(list.begin(), list.begin() + 4), (std::vector<std::uint16_t>{1, 2, 5, 6}));
    // A full list takes no more edges.
    TShadowVolume::AddEdge(list, high, count, 9, 9);
    TShadowVolume::AddEdge(list, high, count, 10, 11);
    EXPECT_EQ(count, 4);
    // The 4 edges now occupy indices 0 to 7. A fifth would need 8 and 9, past high, so it is
    // dropped and count stays.
    TShadowVolume::AddEdge(list, high, count, 12, 13);
    EXPECT_EQ(count, 4);
}

TEST(ShadowVolume, ExtrusionMovesAwayFromTheLight) {
    RecordingEngine engine;
    const D3DXVECTOR3 light(1, 6, 2);
    D3DXMATRIX turn, move, m;
    D3DXMatrixRotationY(&turn, 0.9f);
    D3DXMatrixTranslation(&move, 3, 0, -2);
    D3DXMatrixMultiply(&m, &turn, &move);
    struct Case {
        D3DXMATRIX matrix;
        D3DXVECTOR3 offset;  // q = p - offset
    };
    // The offset is 10 x light - 9 x translation, and the rotation has no part in it. For the
    // second case, x is 10 - 27 = -17, y is 60 and z is 20 + 18 = 38, so the far points lie at p +
    // (17, -60, -38).
    const Case cases[] = {
        {IdentityMatrix, D3DXVECTOR3(10, 60, 20)},
        {m, D3DXVECTOR3(10 * 1 - 9 * 3, 60, 10 * 2 - 9 * -2)},
    };
    for (const Case& c : cases) {
        Built b = Make(One(FlatTriangle(true)));
        // The matrix has to be set before Build, which uses it to bring the silhouette into world
        // space. A turn about Y keeps the triangle facing down, so all 3 edges are still cast.
        b.model->SetMatrix(c.matrix);
        b.volume->Build(light);
        ASSERT_EQ(b.volume->VertexCount, 18u);
        // Each edge gives two triangles, p1 p2 q1 and p2 q2 q1, where q is p pushed away from the
        // light. Shared corners are repeated because the vertices are drawn without indices.
        for (std::uint32_t q = 0; q < b.volume->VertexCount; q += 6) {
            const D3DXVECTOR3* v = &b.volume->Vertices[q];
            // p1, p2, q1, p2, q2, q1
            ExpectVec(v[2], v[0].x - c.offset.x, v[0].y - c.offset.y, v[0].z - c.offset.z, 1e-3f);
            ExpectVec(v[4], v[1].x - c.offset.x, v[1].y - c.offset.y, v[1].z - c.offset.z, 1e-3f);
            ExpectVec(v[3], v[1].x, v[1].y, v[1].z);
            ExpectVec(v[5], v[2].x, v[2].y, v[2].z);
            EXPECT_NEAR(v[0].y, 0, 1e-5);  // the silhouette itself is in world space
        }
    }
}

TEST(ShadowVolume, TheVertexArrayNeverOverflows) {
    RecordingEngine engine;
    // 2,000 separate triangles facing down: 6,000 silhouette edges, more than 5,333 fit.
    std::vector<D3DXVECTOR3> v;
    std::vector<T3DFace> f;
    // Each triangle has its own three vertices, so no edge has a partner to cancel it and all
    // 2,000 x 3 edges remain.
    for (int i = 0; i < 2000; ++i) {
        const float x = float(i % 50), z = float(i / 50);
        const int base = static_cast<int>(v.size());
        v.push_back({x, 0, z});
        v.push_back({x + 0.5f, 0, z});
        v.push_back({x, 0, z + 0.5f});
        f.push_back({base, base + 1, base + 2});
    }
    Built b = Make(One(SceneObject("MANY", v, f)));
    b.volume->Build(D3DXVECTOR3(25, 100, 20));
    // The limit cuts the vertices, not the edge list: all 6,000 edges are counted, but output
    // stops after the last whole quad that fits, at 5,333 x 6 = 31,998 vertices.
    EXPECT_EQ(b.volume->EdgeCounts[0], 6000);
    EXPECT_EQ(b.volume->VertexCount, 5333u * 6);
}

TEST(ShadowVolume, FollowsTheModelItsVariableHoldsWithoutWritingPastItsLists) {
    RecordingEngine engine;
    auto small = std::make_unique<TQDModel>();
    ASSERT_EQ(small->BuildFromScene(One(FlatTriangle(true)), false), S_OK);
    auto cube = std::make_unique<TQDModel>();
    ASSERT_EQ(cube->BuildFromScene(One(Cube()), false), S_OK);
    TQDModel* variable = small.get();
    TShadowVolume volume(variable, 1);
    // The lists were sized for one triangle, 6 indices. The cube's outline alone takes 8, so Build
    // has to adapt them to the model it now finds.
    variable = cube.get();
    volume.Build(D3DXVECTOR3(0, 10, 0));
    EXPECT_EQ(volume.VertexCount, 24u);
    // With no model, Build must also reset the count, or the cube's 24 vertices would still be
    // drawn.
    variable = nullptr;
    volume.Build(D3DXVECTOR3(0, 10, 0));
    EXPECT_EQ(volume.VertexCount, 0u);

    TQDModel* other = cube.get();
    TShadowVolume unprepared(other, 0);  // only mode 1 builds
    unprepared.Build(D3DXVECTOR3(0, 10, 0));
    EXPECT_EQ(unprepared.VertexCount, 0u);
}

// The volume reads the model through the variable it was given at every build, so it takes only
// a variable, never a pointer value that dies at the end of the statement.
TEST(ShadowVolume, TakesAVariableAndNoTemporaryPointer) {
    using Mode = std::int32_t;
    EXPECT_TRUE((std::is_constructible_v<TShadowVolume, TQDModel*&, Mode>));
    EXPECT_TRUE((std::is_constructible_v<TShadowVolume, TQDModel* const&, Mode>));
    // For a plain type, is_constructible tests with an rvalue, so this matches the && case below.
    // A const reference parameter alone would accept it by binding to the temporary.
    EXPECT_FALSE((std::is_constructible_v<TShadowVolume, TQDModel*, Mode>)) << "a pointer value, as from &model";
    EXPECT_FALSE((std::is_constructible_v<TShadowVolume, TQDModel*&&, Mode>));
    EXPECT_FALSE((std::is_constructible_v<TShadowVolume, TQDModel* const&&, Mode>));
    // A null pointer literal would first be converted to a temporary TQDModel*, so it must be
    // refused too.
    EXPECT_FALSE((std::is_constructible_v<TShadowVolume, std::nullptr_t, Mode>));
}

TEST(ShadowVolume, RenderCountsFrontFacesUpAndBackFacesDown) {
    RecordingEngine engine;
    Built b = Make(One(FlatTriangle(true)));
    b.volume->Build(D3DXVECTOR3(0.2f, 5, 0.2f));
    // Drops what was recorded while building, so the list below holds Render's calls alone.
    engine.Calls().clear();
    b.volume->Render();
    // The order matters. Front faces in front of a surface add one and back faces in front of it
    // take one off, so the stencil stays above zero where the volume encloses the surface. Each
    // draw has 3 edges x 2 = 6 triangles with a stride of 12 bytes, three floats.
    const std::vector<std::string> expected = {
        "SetTransform 256",
        "SetRenderState 14 0",           // depth writes off
        "SetRenderState 52 1",           // stencil on
        "SetRenderState 9 1",            // flat
        "SetRenderState 56 8",           // always
        "SetRenderState 54 1",           // depth fail: keep
        "SetRenderState 53 1",           // fail: keep
        "SetRenderState 57 1",           // reference 1
        "SetRenderState 58 4294967295",  // masks
        "SetRenderState 59 4294967295",
        "SetRenderState 55 7",           // pass: wrapping increment
        "SetRenderState 27 1",           // blend zero, one: no colour written
        "SetRenderState 19 1",
        "SetRenderState 20 2",
        "SetRenderState 22 3",           // cull counter-clockwise
        "SetVertexShader 0x2",
        "DrawPrimitiveUP 4 6 12",
        "SetRenderState 22 2",           // cull clockwise
        "SetRenderState 55 8",           // pass: wrapping decrement
        "DrawPrimitiveUP 4 6 12",
        "SetRenderState 9 2",
        "SetRenderState 22 3",
        "SetRenderState 14 1",
        "SetRenderState 52 0",
        "SetRenderState 27 0",
    };
    EXPECT_EQ(engine.Calls(), expected);
    ASSERT_EQ(engine.Draws().size(), 2u);
    EXPECT_EQ(engine.Draws()[0].Vertices.size(), 18u * 12);
    // The volume's vertices are already in world space, so Render must set an identity world
    // matrix or the model's transform would be applied twice.
    D3DMATRIX world;
    engine.Device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._41, 0.0f);
    EXPECT_EQ(world._11, 1.0f);
}

TEST(ShadowVolume, DarkenShadowedAreaCoversTheBackBufferWithBlackAtTheAlpha) {
    RecordingEngine engine(800, 600);
    DarkenShadowedArea(128);
    // Stencil function 4 passes where the reference 1 is less than or equal to the stored count,
    // that is, inside at least one volume. Stage operation 3 selects the second argument, diffuse,
    // for colour and alpha, so a texture left on the stage has no influence. Blending then uses
    // the quad's alpha.
    const std::vector<std::string> expected = {
        "SetRenderState 7 0",  "SetRenderState 52 1", "SetRenderState 27 1", "SetRenderState 19 5",
        "SetRenderState 20 6", "SetTextureStageState 0 2 2", "SetTextureStageState 0 3 0",
        "SetTextureStageState 0 1 3", "SetTextureStageState 0 5 2", "SetTextureStageState 0 6 0",
        "SetTextureStageState 0 4 3", "SetRenderState 57 1", "SetRenderState 56 4", "SetRenderState 55 1",
        "SetVertexShader 0x44", "DrawPrimitiveUP 5 2 20", "SetTextureStageState 0 1 4",
        "SetTextureStageState 0 4 4", "SetRenderState 7 1", "SetRenderState 52 0", "SetRenderState 27 0",
    };
    EXPECT_EQ(engine.Calls(), expected);
    ASSERT_EQ(engine.Draws().size(), 1u);
    TShadeVertex quad[4];
    ASSERT_EQ(engine.Draws()[0].Vertices.size(), sizeof quad);
    std::memcpy(quad, engine.Draws()[0].Vertices.data(), sizeof quad);
    // Triangle strip order in screen pixels: bottom left, top left, bottom right, top right.
    const float xy[4][2] = {{0, 600}, {0, 0}, {800, 600}, {800, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].x, xy[i][0]);
        EXPECT_EQ(quad[i].y, xy[i][1]);
        EXPECT_EQ(quad[i].z, 0.0f);
        EXPECT_EQ(quad[i].rhw, 1.0f);
        // The alpha argument goes into the top byte over black: 128 is 0x80.
        EXPECT_EQ(quad[i].Color, 0x80000000u);
    }
    // Stage 0 is left at texture x diffuse for colour and alpha.
    DWORD op = 0;
    engine.Device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));
    engine.Device->GetTextureStageState(0, D3DTSS_ALPHAARG1, &op);
    EXPECT_EQ(op, DWORD(D3DTA_TEXTURE));
}

// Models and shadows use the device, clock, world matrix and back-buffer size of whatever engine
// object `Engine` is when they run.
TEST(ModelEngine, ModelsAndShadowsReadTheEngineObject) {
    RecordingEngine recording;
    TQDEngine* const savedEngine = Engine;
    {
        TQDEngine engine;
        // The second engine object holds the same device, so it gets a reference of its own.
        recording.Device->AddRef();
        engine.Device = recording.Device;
        engine.PresentParams.BackBufferWidth = 320;
        engine.PresentParams.BackBufferHeight = 200;
        Engine = &engine;

        T3DModel scene;
        T3DObject o = FlatTriangle(true);
        // The keys move the object from x 0 at frame 0 to x 100 at frame 100, so its x equals the
        // frame number.
        o.PositionKeys = {VKey(0, 0, 0, 0), VKey(100, 100, 0, 0)};
        o.PositionKeyCount = 2;
        AddObject(scene, o);
        scene.EndFrame = 100;
        TQDModel model;
        ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
        engine.ElapsedTime = 0.4f;
        engine.AppTime = 1.0f;
        model.Animate(false, 1);
        // AnimPos is a fraction of the whole animation: 0.1 of 100 frames is frame 10, hence x =
        // 10 below. The step comes from the local engine's ElapsedTime.
        EXPECT_NEAR(model.AnimPos, 0.1f, 1e-6);
        EXPECT_NEAR(model.Objects[0].Position.x, 10, 1e-3);
        EXPECT_EQ(model.LastEvalTime, 1.0f);
        D3DXMATRIX move;
        D3DXMatrixTranslation(&move, 4, 5, 6);
        model.SetMatrix(move);
        // SetMatrix also stores the matrix in the current engine object; _42 is the y translation.
        EXPECT_EQ(engine.WorldMatrix._42, 5.0f);

        recording.Draws().clear();
        DarkenShadowedArea(10);
        ASSERT_EQ(recording.Draws().size(), 1u);
        TShadeVertex quad[4];
        std::memcpy(quad, recording.Draws()[0].Vertices.data(), sizeof quad);
        // Corner 2 is the bottom right one, so it shows both the width and the height, taken from
        // the local engine's 320 x 200.
        EXPECT_EQ(quad[2].x, 320.0f);
        EXPECT_EQ(quad[2].y, 200.0f);
        // Put back while the local engine still exists, so that the global does not point at a
        // destroyed object after the block.
        Engine = savedEngine;
    }
}
