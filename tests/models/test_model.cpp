// Mesh models built from small scenes: geometry, normals, texture coordinates, the node tree,
// bounds, the model matrix, loading and the drawing calls through the recording device.
#include "BufferFailingDevice.h"
#include "ModelTestSupport.h"

#include "u_Encrypt.h"
#include "u_helperfunctions.h"
#include "u_typedefs.h"

#include "ThreeDSWriter.h"

#include "support/TempDir.h"
#include "vcl/Exceptions.h"

#include <cmath>
#include <cstring>

namespace {

// Two triangles over the unit square in the X-Y plane, facing -Z (towards the viewer).
T3DObject Square(const std::string& name = "SQ") {
    // The square is split along the diagonal from vertex 0 to vertex 2, and both faces run
    // clockwise seen from -Z, so they share one normal.
    return SceneObject(name, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

D3DXVECTOR3 Normal(const TMeshVertex& v) { return D3DXVECTOR3(v.nx, v.ny, v.nz); }

// The point is multiplied as a row vector, translation included, and divided by the resulting w.
D3DXVECTOR3 Apply(const TMeshVertex& v, const D3DXMATRIX& m) {
    const D3DXVECTOR3 p(v.x, v.y, v.z);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

void ExpectMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

} // namespace

TEST(FaceNormal, IsTheNormalisedCrossOfTheEdgesAndZeroWhenDegenerate) {
    ExpectVec(FaceNormal({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 0, 0, -1);  // clockwise seen from -Z
    // The three points lie on one line, so the cross product is zero and has no direction. The
    // result must be a zero vector and not the NaN of a division by zero length.
    ExpectVec(FaceNormal({0, 0, 0}, {0, 2, 0}, {0, 4, 0}), 0, 0, 0);
}

TEST(Model, VertexNormalsAverageTheFacesThatUseThem) {
    RecordingEngine engine;
    T3DModel scene;
    // A roof: two faces meeting at a ridge along Z, one tilted left, one right; vertex 4 is unused;
    // the third face names vertex 0 twice and counts once for it.
    AddObject(scene, SceneObject("ROOF",
                                 {{-1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {5, 5, 5}, {-1, 0, 1}},
                                 {{0, 1, 2}, {1, 3, 2}, {0, 0, 5}}));
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    const TQDSingleObject& o = model.Objects[0];
    // The corners are passed in the order of the scene's faces, since the order decides the sign.
    // Left comes out as (0.707, -0.707, 0) and right as (-0.707, -0.707, 0).
    const D3DXVECTOR3 left = FaceNormal({-1, 0, 0}, {0, 1, 0}, {0, 1, 1});
    const D3DXVECTOR3 right = FaceNormal({0, 1, 0}, {1, 0, 0}, {0, 1, 1});
    D3DXVECTOR3 mean((left.x + right.x) / 2, (left.y + right.y) / 2, (left.z + right.z) / 2), expected;
    // The mean of the two is (0, -0.707, 0), shorter than 1, so it has to be normalised again to
    // (0, -1, 0).
    D3DXVec3Normalize(&expected, &mean);
    ExpectVec(Normal(o.Vertices[1]), expected.x, expected.y, expected.z);
    ExpectVec(Normal(o.Vertices[2]), expected.x, expected.y, expected.z);
    ExpectVec(Normal(o.Vertices[3]), right.x, right.y, right.z);
    // Vertex 0 is used by the left face and by a degenerate face (normal 0) counted once.
    ExpectVec(Normal(o.Vertices[0]), left.x, left.y, left.z);
    // No face adds to vertex 4, so its average would be 0 / 0. It has to stay a zero vector.
    ExpectVec(Normal(o.Vertices[4]), 0, 0, 0);
    for (const TMeshVertex& v : o.Vertices) {
        EXPECT_TRUE(std::isfinite(v.nx) && std::isfinite(v.ny) && std::isfinite(v.nz));
        EXPECT_EQ(v.Diffuse, 0xFFFFFFFFu);
    }
}

TEST(Model, TextureCoordinatesTurnVAndOptionallyU) {
    struct Case {
        bool flipU;
        float tu, tv;
    };
    // v is always turned, 1 - 0.1 = 0.9, while u becomes 1 - 0.25 = 0.75 only with the flag set.
    for (const Case c : {Case{false, 0.25f, 0.9f}, Case{true, 0.75f, 0.9f}}) {
        RecordingEngine engine;
        T3DModel scene;
        T3DObject o = Square();
        o.TexCoords = {{0.25f, 0.1f}, {0.5f, 0.5f}};  // fewer coordinates than vertices
        o.TexCoordCount = 2;
        AddObject(scene, o);
        TQDModel model;
        ASSERT_EQ(model.BuildFromScene(scene, c.flipU), S_OK);
        const auto& v = model.Objects[0].Vertices;
        EXPECT_NEAR(v[0].tu, c.tu, 1e-6);
        EXPECT_NEAR(v[0].tv, c.tv, 1e-6);
        // Vertices past the end of the coordinate list get plain zeros. The turn is not applied to
        // them, or tv would be 1.
        EXPECT_EQ(v[2].tu, 0.0f);
        EXPECT_EQ(v[2].tv, 0.0f);
    }
}

TEST(Model, NodeTreeFollowsTheParentIndices) {
    RecordingEngine engine;
    T3DModel scene;
    // The last argument is the index of the parent object in the scene, with -1 for none. The
    // order of the objects matters too: a parent is looked for on the branch of the object added
    // just before. D follows C, and going up from C by way of B reaches A.
    AddObject(scene, SceneObject("A", {}, {}, -1));
    AddObject(scene, SceneObject("B", {}, {}, 0));
    AddObject(scene, SceneObject("C", {}, {}, 1));
    AddObject(scene, SceneObject("D", {}, {}, 0));
    AddObject(scene, SceneObject("E", {}, {}, 2));  // C is no ancestor of D: under the root
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    const TObjectTree& root = *model.Root;
    ASSERT_EQ(root.ChildCount, 2);
    const TObjectTree& a = *root.Children[0];
    EXPECT_EQ(a.Obj->Name, "A");
    ASSERT_EQ(a.ChildCount, 2);
    EXPECT_EQ(a.Children[0]->Obj->Name, "B");
    ASSERT_EQ(a.Children[0]->ChildCount, 1);
    EXPECT_EQ(a.Children[0]->Children[0]->Obj->Name, "C");
    EXPECT_EQ(a.Children[1]->Obj->Name, "D");
    EXPECT_EQ(a.Children[1]->Parent, &a);
    EXPECT_EQ(root.Children[1]->Obj->Name, "E");
    // Index is the object's place in the scene, not its place among the children of its node.
    EXPECT_EQ(root.Children[1]->Index, 4);
}

// The file holds world-space vertices; the model keeps them in object space so that the first
// keys' pose puts them back, less the pivot.
TEST(Model, ObjectSpaceVerticesReproduceTheFileUnderTheFirstPose) {
    RecordingEngine engine;
    T3DModel scene;
    T3DObject o = SceneObject("P", {{5, 0, 0}, {5, 1, 0}, {6, 1, 2}}, {{0, 1, 2}});
    o.PositionKeys = {VKey(0, 5, 0, 0)};
    T3DRotationKey r;
    const D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&r.Relative, &axis, 0.7f);
    // For the first key the step and the absolute rotation are the same.
    r.Absolute = r.Relative;
    o.RotationKeys = {r};
    o.ScaleKeys = {VKey(0, 2, 2, 2)};
    o.PositionKeyCount = o.RotationKeyCount = o.ScaleKeyCount = 1;
    // The copy takes over the keys and their counts, so the two objects differ only in name and
    // pivot, and any difference between their vertices comes from the pivot.
    T3DObject withPivot = o;
    withPivot.Name = "Q";
    withPivot.Pivot = D3DXVECTOR3(0.5f, 0, 0);
    withPivot.Parent = -1;
    AddObject(scene, o);
    AddObject(scene, withPivot);
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    const TQDSingleObject& a = model.Objects[0];
    const TQDSingleObject& b = model.Objects[1];
    for (int i = 0; i < 3; ++i) {
        // No matrix has been set on the model, so WorldMatrix holds the first pose alone: scale 2,
        // a turn of 0.7 about Y and a move by 5 along x. Applying it has to undo what the build
        // did to the file's vertices.
        const D3DXVECTOR3 back = Apply(a.Vertices[i], a.WorldMatrix);
        ExpectVec(back, scene.Objects[0].Vertices[i].x, scene.Objects[0].Vertices[i].y,
                  scene.Objects[0].Vertices[i].z, 1e-4f);
        // The pivot moves every vertex by -pivot in object space.
        EXPECT_NEAR(b.Vertices[i].x, a.Vertices[i].x - 0.5f, 1e-5);
        EXPECT_NEAR(b.Vertices[i].y, a.Vertices[i].y, 1e-5);
    }
    D3DXMATRIX local;
    // LocalMatrix must equal the matrix built from the object's current position, rotation and
    // scale, so the inverse used for the vertices and the pose used for drawing belong together.
    BuildPosRotScaleMatrix(a.Position, a.Rotation, a.Scale, local);
    ExpectMatrix(a.LocalMatrix, local);
}

TEST(Model, EmptyTracksStartFromTheNeutralPose) {
    RecordingEngine engine;
    T3DModel scene;
    AddObject(scene, Square());
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    // With no keys the scale has to start at 1 and the rotation at w = 1. Zeros there would
    // collapse the object instead of leaving it in place.
    const TQDSingleObject& o = model.Objects[0];
    ExpectVec(o.Position, 0, 0, 0);
    ExpectVec(o.Scale, 1, 1, 1);
    EXPECT_EQ(o.Rotation.w, 1.0f);
    ExpectMatrix(o.WorldMatrix, IdentityMatrix);
}

TEST(Model, BoundsCentreAndRadius) {
    RecordingEngine engine;
    T3DModel scene;
    T3DObject a = SceneObject("A", {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}, {{0, 1, 2}});
    T3DObject b = SceneObject("B", {{-1, 0, 1}, {0, 0, 3}, {0, 1, 3}}, {{0, 1, 2}});
    b.PositionKeys = {VKey(0, 10, 0, 0)};  // object space moves, world bounds stay with the file
    b.PositionKeyCount = 1;
    AddObject(scene, a);
    AddObject(scene, b);
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    // Corners 0 to 3 go round the box at the lowest y, starting at the lowest x and z, and 4 to 7
    // repeat the round at the highest y.
    const D3DXVECTOR3* c = model.Corners;
    ExpectVec(c[0], -1, 0, 0);
    ExpectVec(c[1], 2, 0, 0);
    ExpectVec(c[2], 2, 0, 3);
    ExpectVec(c[3], -1, 0, 3);
    ExpectVec(c[4], -1, 4, 0);
    ExpectVec(c[5], 2, 4, 0);
    ExpectVec(c[6], 2, 4, 3);
    ExpectVec(c[7], -1, 4, 3);
    ExpectVec(model.Size, 3, 4, 3);
    // An object's own corners are in the coordinates of the file as well, so the move by 10 does
    // not show in them.
    ExpectVec(model.Objects[1].Corners[0], -1, 0, 1, 1e-5f);
    // Centre and radius over the stored (object-space) positions: B's lie 10 to the left.
    ExpectVec(model.Centre, -4.5f, 5.0f / 6, 7.0f / 6, 1e-5f);
    // The centre is the mean of the six vertices and not the middle of the box: x = (0 + 2 + 2 -
    // 11 - 10 - 10) / 6 = -4.5. The radius reaches to the farthest vertex, here (2, 4, 0), which
    // is 6.5, 19/6 and 7/6 away along the axes.
    EXPECT_NEAR(model.Radius, std::sqrt(6.5f * 6.5f + (19.0f / 6) * (19.0f / 6) + (7.0f / 6) * (7.0f / 6)), 1e-5);
}

TEST(Model, AModelWithoutObjectsOrWithoutVerticesHasEmptyBounds) {
    RecordingEngine engine;
    // The first pass has no objects at all, the second has one object without vertices. Both would
    // divide by a vertex count of 0 when the centre is taken.
    for (int objects : {0, 1}) {
        T3DModel scene;
        if (objects)
            AddObject(scene, SceneObject("NONE", {}, {}));
        TQDModel model;
        ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
        EXPECT_TRUE(model.Loaded);
        ExpectVec(model.Size, 0, 0, 0);
        ExpectVec(model.Centre, 0, 0, 0);
        EXPECT_EQ(model.Radius, 0.0f);
        model.SetFrame(30);  // no frame range
        EXPECT_EQ(model.AnimPos, 0.0f);
        model.Render(true, true, true);
    }
    // Looked at once after both passes, which share the engine, so a draw from either one would
    // show.
    EXPECT_TRUE(engine.Draws().empty());
}

TEST(Model, MaterialFromTheSceneOrWhite) {
    struct Case {
        std::int32_t index;
        int materials;
        float r, g, b;
    };
    const Case cases[] = {
        {1, 2, 0.0f, 1.0f, 0.2f},   // the named material
        {0, 2, 1.0f, 0.0f, 0.0f},   // no group names one: the first material
        {-1, 2, 1.0f, 1.0f, 1.0f},  // an unknown name
        {0, 0, 1.0f, 1.0f, 1.0f},   // no materials at all
        {5, 2, 1.0f, 1.0f, 1.0f},   // past the list
    };
    for (const Case& c : cases) {
        RecordingEngine engine;
        T3DModel scene;
        T3DMaterial red, green;
        // Colours run from 0 to 255 in the scene and from 0 to 1 in the material, so 51 becomes 51
        // / 255 = 0.2. The channels left alone are expected to be 0.
        red.Colour[0] = 255;
        green.Colour[1] = 255;
        green.Colour[2] = 51;
        if (c.materials) {
            scene.Materials = {red, green};
            scene.MaterialCount = 2;
        }
        T3DObject o = Square();
        o.MaterialIndex = c.index;
        AddObject(scene, o);
        TQDModel model;
        ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
        const D3DMATERIAL8& m = model.Objects[0].Material;
        EXPECT_NEAR(m.Diffuse.r, c.r, 1e-6) << c.index;
        EXPECT_NEAR(m.Diffuse.g, c.g, 1e-6) << c.index;
        EXPECT_NEAR(m.Diffuse.b, c.b, 1e-6) << c.index;
        EXPECT_EQ(m.Diffuse.a, 1.0f);
        // The diffuse colour serves as the ambient colour too, and there is no specular part.
        EXPECT_EQ(m.Ambient.g, m.Diffuse.g);
        EXPECT_EQ(m.Specular.r, 0.0f);
        EXPECT_EQ(m.Power, 0.0f);
    }
}

TEST(Model, SetMatrixPlacesTheNodeChain) {
    RecordingEngine engine;
    T3DModel scene;
    T3DObject parent = Square("PARENT");
    parent.PositionKeys = {VKey(0, 1, 0, 0)};
    parent.PositionKeyCount = 1;
    T3DObject child = Square("CHILD");
    child.Parent = 0;
    child.PositionKeys = {VKey(0, 0, 3, 0)};
    child.PositionKeyCount = 1;
    AddObject(scene, parent);
    AddObject(scene, child);
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    D3DXMATRIX scale, move, m;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 1, 2, 3);
    // With row vectors the left matrix acts first: scale, then move. The translation therefore
    // stays (1, 2, 3) instead of being doubled.
    D3DXMatrixMultiply(&m, &scale, &move);
    // The build may leave calls in the record. Clearing it makes the first entry below the first
    // call of SetMatrix.
    engine.Calls().clear();
    model.SetMatrix(m);
    ExpectVec(model.Position, 1, 2, 3);
    ExpectVec(model.ScaledSize, 2 * model.Size.x, 2 * model.Size.y, 2 * model.Size.z);
    ExpectVec(model.ColumnX, 2, 0, 0);
    ExpectVec(model.ColumnY, 0, 2, 0);
    D3DXMATRIX parentWorld, childWorld;
    D3DXMatrixMultiply(&parentWorld, &model.Objects[0].LocalMatrix, &m);
    // A child is placed by its own local matrix first and then by its parent's world matrix, so
    // the parent has to be updated before its children.
    D3DXMatrixMultiply(&childWorld, &model.Objects[1].LocalMatrix, &parentWorld);
    ExpectMatrix(model.Objects[0].WorldMatrix, parentWorld);
    ExpectMatrix(model.Objects[1].WorldMatrix, childWorld);
    // The child's origin: (0, 3, 0) in the parent, (1, 0, 0) in the model, then scaled and moved.
    EXPECT_NEAR(childWorld._41, 3, 1e-5);
    // The origin sums to (1, 3, 0) in the model, so x = 1 * 2 + 1 = 3 and y = 3 * 2 + 2 = 8.
    EXPECT_NEAR(childWorld._42, 8, 1e-5);
    ExpectMatrix(D3DXMATRIX(engine.WorldMatrix), m);
    ASSERT_FALSE(engine.Calls().empty());
    // 256 is D3DTS_WORLD, the same transform that is read back from the device below.
    EXPECT_EQ(engine.Calls()[0], "SetTransform 256");
    D3DMATRIX world;
    engine.Device->GetTransform(D3DTS_WORLD, &world);
    ExpectMatrix(D3DXMATRIX(world), m);
}

TEST(Model, RenderSetsItsStatesInOrder) {
    RecordingEngine engine;
    T3DModel scene;
    AddObject(scene, Square("ONE"));
    AddObject(scene, Square("TWO"));
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    engine.Calls().clear();
    model.Render(true, false, true);
    // The vertex format 0x152 is position, normal, diffuse colour and one set of texture
    // coordinates, 36 bytes a vertex. The draw is a triangle list over 4 vertices with 2
    // triangles. The stride and the format must change together with TMeshVertex.
    const std::vector<std::string> perObject = {
        "SetTexture 0 none", "SetRenderState 145 0", "SetTransform 256", "SetVertexShader 0x152",
        "SetStreamSource 0 set 36", "SetIndices set 0", "DrawIndexedPrimitive 4 0 4 0 2",
    };
    // These states are set once before the first object, and only 27 and 15 go back to 0 after the
    // last. The second argument of Render is false here, so no SetMaterial appears.
    std::vector<std::string> expected = {
        "SetRenderState 19 5", "SetRenderState 20 6", "SetRenderState 27 1",
        "SetRenderState 24 1", "SetRenderState 25 7", "SetRenderState 15 1",
    };
    for (int i = 0; i < 2; ++i)
        expected.insert(expected.end(), perObject.begin(), perObject.end());
    expected.push_back("SetRenderState 27 0");
    expected.push_back("SetRenderState 15 0");
    // The whole record is compared, so an extra, missing or moved device call fails the test even
    // when the picture would be the same.
    EXPECT_EQ(engine.Calls(), expected);

    // The drawn vertices are the object's own, in its buffer.
    ASSERT_EQ(engine.Draws().size(), 2u);
    // The second draw belongs to TWO. The recorded vertices are raw bytes, so the size is checked
    // before they are copied into a typed array.
    const D3D8RecordedDraw& d = engine.Draws()[1];
    ASSERT_EQ(d.Vertices.size(), 4 * sizeof(TMeshVertex));
    TMeshVertex v[4];
    std::memcpy(v, d.Vertices.data(), sizeof v);
    EXPECT_EQ(v[2].x, model.Objects[1].Vertices[2].x);
    EXPECT_EQ(v[2].y, model.Objects[1].Vertices[2].y);
    EXPECT_EQ(d.Indices, (std::vector<DWORD>{0, 1, 2, 0, 2, 3}));

    // With texture and material: the object's material and texture are set first.
    engine.Calls().clear();
    model.Objects[0].Render(true, true, false);
    ASSERT_GE(engine.Calls().size(), 2u);
    EXPECT_EQ(engine.Calls()[0], "SetMaterial");
    EXPECT_EQ(engine.Calls()[1], "SetTexture 0 none");
}

TEST(Model, LoadsOnceAndKeepsTheFirstScene) {
    RecordingEngine engine;
    mkdata::Scene one, two;
    mkdata::SceneObject a;
    a.name = "FIRST";
    a.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    a.faces = {{0, 1, 2}};
    one.objects = {a};
    // The scene one already holds its own copy of the object, so the new name reaches only scene
    // two.
    a.name = "SECOND";
    two.objects = {a, a};
    TQDModel model;
    vcl::TMemoryStream s1(mkdata::Write3DS(one)), s2(mkdata::Write3DS(two));
    ASSERT_EQ(model.LoadFromStream(s1, false), S_OK);
    // A loaded model refuses another scene and keeps the old one whole: one object is left, not
    // two or three.
    EXPECT_EQ(model.LoadFromStream(s2, false), E_FAIL);
    ASSERT_EQ(model.ObjectCount, 1);
    EXPECT_EQ(model.Objects[0].Name, "FIRST");

    // A damaged scene is refused and leaves a new model empty.
    vcl::Bytes damaged = mkdata::Write3DS(one);
    // Cut in half, the data ends before the lengths written in its chunks are used up.
    damaged.resize(damaged.size() / 2);
    TQDModel other;
    vcl::TMemoryStream s3(damaged);
    EXPECT_EQ(other.LoadFromStream(s3, false), E_FAIL);
    EXPECT_FALSE(other.Loaded);
    EXPECT_EQ(other.ObjectCount, 0);
    // Rendering a model that failed to load has to be harmless.
    other.Render(true, true, false);
}

TEST(Model, HandBuiltScenesWithBadIndicesAreRefused) {
    RecordingEngine engine;
    T3DModel scene;
    // The last face names vertex 3, but the object has only vertices 0 to 2. The build must catch
    // this itself, since a scene made by hand has not passed through the file loader.
    AddObject(scene, SceneObject("BAD", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}}));
    TQDModel model;
    EXPECT_EQ(model.BuildFromScene(scene, false), E_FAIL);
    EXPECT_FALSE(model.Loaded);
}

TEST(Model, LoadFromFileDeciphersUnderTheSpelledPath) {
    testing_support::TempDir dir;
    RecordingEngine engine;
    mkdata::Scene scene;
    mkdata::SceneObject a;
    a.name = "TRI";
    a.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    a.faces = {{0, 1, 2}};
    scene.objects = {a};
    const std::int32_t base = 4242;
    vcl::TMemoryStream plain(mkdata::Write3DS(scene));
    TEncrypt cipher;
    // The stream is enciphered in place, so from here on plain holds the enciphered bytes. The key
    // comes from the path as well as the base number, which ties the data to its name.
    cipher.Transform(plain, TEncrypt::kEncipher, cipher.KeyFromName("MESHES\\TRI.K7M", base, false), false);
    dir.Write("MESHES/TRI.K7M", plain.Data());
    dir.Write("MESHES/COPY.K7M", plain.Data());  // the same bytes under another name

    TQDModel model;
    // The path differs from the one used for the key in upper and lower case only, and must still
    // give the same key and find the file.
    EXPECT_EQ(model.LoadFromFile("Meshes\\tri.k7m", TEncrypt::kDecipher, base, false, true, false), S_OK);
    EXPECT_EQ(model.ObjectCount, 1);
    TQDModel copy;
    // The other name gives another key, so the bytes decipher to something that is no scene. That
    // is reported as a result, while a file that cannot be opened throws.
    EXPECT_EQ(copy.LoadFromFile("MESHES\\COPY.K7M", TEncrypt::kDecipher, base, false, true, false), E_FAIL);
    TQDModel missing;
    EXPECT_THROW(missing.LoadFromFile("MESHES\\NONE.K7M", TEncrypt::kDecipher, base, false, true, false),
                 vcl::EFOpenError);
}

TEST(Model, WithoutADeviceNothingIsBuiltOrDrawn) {
    T3DModel scene;
    AddObject(scene, Square());
    // The model is made before there is an engine, so the first build meets no device.
    TQDModel model;
    EXPECT_EQ(model.BuildFromScene(scene, false), E_FAIL);
    EXPECT_FALSE(model.Loaded);
    model.Render(true, true, true);
    // Once a device is there the same model builds.
    RecordingEngine engine;
    // A refused build must not mark the model as loaded, or this second try would be turned away
    // like a second load.
    EXPECT_EQ(model.BuildFromScene(scene, false), S_OK);
    EXPECT_EQ(model.ObjectCount, 1);
}

// A buffer that cannot be made ends the build with its result: the model stays not loaded and
// draws nothing.
TEST(Model, AFailingBufferLeavesTheModelUnloaded) {
    RecordingEngine engine;
    T3DModel scene;
    AddObject(scene, Square("ONE"));
    AddObject(scene, Square("TWO"));
    // Each object is drawn from a vertex buffer and an index buffer of its own, so the three
    // values make the build fail at different depths, including after some buffers have already
    // been made.
    for (int failAt : {0, 1, 3}) {
        BufferFailingDevice failing(engine.Device, failAt);
        // The wrapper takes the place of the recording device, whose pointer is kept to read the
        // draws and to put it back at the end of the pass.
        IDirect3DDevice8* const recording = engine.Device;
        engine.Device = &failing;
        {
            // The inner block ends the model's life while the failing device is still installed,
            // so the buffers it did get are released before the device is swapped back.
            TQDModel model;
            EXPECT_EQ(model.BuildFromScene(scene, false), E_OUTOFMEMORY) << failAt;
            EXPECT_FALSE(model.Loaded);
            // The record is shared by the passes and is emptied here, so what follows counts only
            // the draws of this Render.
            D3D8RecordedDraws(recording)->clear();
            model.Render(true, true, false);
            EXPECT_TRUE(D3D8RecordedDraws(recording)->empty());
        }
        engine.Device = recording;
    }
}

// A zero scale key flattens the object: its first pose cannot be undone, so the vertices stay
// as the file has them instead of turning into garbage.
TEST(Model, AFlatteningFirstPoseKeepsTheFileVertices) {
    RecordingEngine engine;
    T3DModel scene;
    T3DObject o = SceneObject("FLAT", {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {{0, 1, 2}});
    // A scale of 0 along x makes the determinant of the pose 0, so the matrix has no inverse to
    // bring the vertices into object space.
    o.ScaleKeys = {VKey(0, 0, 1, 1)};
    o.ScaleKeyCount = 1;
    AddObject(scene, o);
    TQDModel model;
    ASSERT_EQ(model.BuildFromScene(scene, false), S_OK);
    const TMeshVertex& v = model.Objects[0].Vertices[2];
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.z, 10.0f);
    EXPECT_TRUE(std::isfinite(v.nx) && std::isfinite(model.Radius));
    // The bounds are taken with the pose applied: x is flattened to 0, while y spans 8 - 2 = 6 and
    // z spans 10 - 3 = 7. The stored vertices alone would give 6 for x.
    ExpectVec(model.Size, 0, 6, 7);
}
