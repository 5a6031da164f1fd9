// Collision-shape files: the record layouts, compounds, and damaged files.
#include "PhysicsScene.h"

#include "CollisionShapes.h"
#include "ModelsStones.h"

#include "support/TempDir.h"

#include "vcl/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace physics_test;

namespace {

// Writes records byte by byte, as the file layout lists them.
class Bytes {
public:
    // Appends the value low byte first. The cast to unsigned makes the shifts well defined for
    // negative counts, so -1 becomes four FF bytes. Like the other appenders it returns the
    // object, so a whole record can be written as one chain.
    Bytes& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b_.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& U8(std::uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    // Low byte first as well: U16(4) appends 04 00.
    Bytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    // Stores the float's bit pattern, not its rounded value, so even a NaN reaches the reader as
    // it is.
    Bytes& F32(float f) {
        std::int32_t v;
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    // Appends 16 floats (64 bytes), row by row, with no rotation. The offset sits in the fourth
    // row, as Direct3D's row vectors need it.
    Bytes& Matrix(float x = 0, float y = 0, float z = 0) {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        for (float f : m)
            F32(f);
        return *this;
    }
    Bytes& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    // Drops the last n bytes. n must not exceed Size(), or the unsigned subtraction wraps round.
    Bytes& Cut(std::size_t n) {
        b_.resize(b_.size() - n);
        return *this;
    }
    std::size_t Size() const { return b_.size(); }
    std::unique_ptr<vcl::TMemoryStream> Stream() const { return std::make_unique<vcl::TMemoryStream>(b_); }

private:
    vcl::Bytes b_;
};

struct Aabb {
    D3DVECTOR lo, hi;
};

// The call takes no body pose, so the box is in the shape's own frame, with the offset matrices of
// its records already applied.
Aabb BoxOf(const NewtonCollision* c) {
    float lo[3], hi[3];
    NewtonCollisionCalculateAABB(c, lo, hi);
    return {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

// Compares sizes only; a shape of the right size in the wrong place passes. Tests that care about
// position look at the box's corners or let a body settle.
void ExpectExtents(const NewtonCollision* c, float x, float y, float z, float tolerance = 0.02f) {
    const Aabb b = BoxOf(c);
    EXPECT_NEAR(b.hi.x - b.lo.x, x, tolerance);
    EXPECT_NEAR(b.hi.y - b.lo.y, y, tolerance);
    EXPECT_NEAR(b.hi.z - b.lo.z, z, tolerance);
}

TEST(CollisionFile, OneSphereIsEightyOneBytesAndItsOwnHandle) {
    TZRWorld world;
    Bytes f;
    // 4 bytes of count, 1 of type, 12 of radii and 64 of matrix make the 81.
    f.I32(1).U8(0).F32(0.5f).F32(1.0f).F32(0.25f).Matrix();
    EXPECT_EQ(f.Size(), 81u);
    TZRCollision shape(world.GetHandle(), f.Stream());
    EXPECT_EQ(shape.Count, 1);
    // A single record needs no compound: the primitive itself is the handle, and asking again
    // gives the same pointer.
    EXPECT_TRUE(shape.Primitives.empty());
    NewtonCollision* first = shape.GetHandle();
    EXPECT_EQ(first, shape.Handle);
    EXPECT_EQ(shape.GetHandle(), first);
    ExpectExtents(first, 1.0f, 2.0f, 0.5f);  // an ellipsoid of radii 0.5, 1, 0.25
}

TEST(CollisionFile, TwoBoxesGiveAFreshCompoundPerBodyAndBodiesOutliveTheShape) {
    Scene scene;
    // Counted once the scene stands, so that only what the shape and the body add has to be gone
    // at the end.
    const int live = NewtonLiveCollisionCount();
    Bytes f;
    f.I32(2).U8(1).F32(1).F32(1).F32(1).Matrix(-1, 0, 0).U8(1).F32(1).F32(1).F32(1).Matrix(1, 0, 0);
    auto shape = std::make_unique<TZRCollision>(scene.world.GetHandle(), f.Stream());
    ASSERT_EQ(shape->Primitives.size(), 2u);
    NewtonCollision* first = shape->GetHandle();
    auto body = scene.MakeBody(first, Translation(0, 3, 0), 1, scene.stoneMaterial->GetGroupID());
    NewtonCollision* second = shape->GetHandle();
    EXPECT_NE(first, second);
    // The centres lie at x = -1 and 1 and each box is 1 wide, so the compound runs from -1.5 to
    // 1.5.
    ExpectExtents(second, 3, 1, 1);
    // The body must keep its compound alive from here on. The second compound never went into a
    // body, and the count at the end also fails if that one is left over.
    shape.reset();
    // The body's compound still collides: it comes to rest on the ground.
    scene.Run(2.0f);
    EXPECT_NEAR(Scene::PositionOf(*body).y, 0.5f, 0.02f);
    // The body goes before the count, since it still holds the first compound.
    body.reset();
    EXPECT_EQ(NewtonLiveCollisionCount(), live);
}

TEST(CollisionFile, RoundPrimitivesTakeRadiusAndHeightInTheirOwnOrder) {
    TZRWorld world;
    struct Case {
        std::uint8_t type;
        float along, across;  // extents along X and across it
    };
    // The floats 2.0 then 0.5 in each record.
    const Case cases[] = {
        {6, 2.0f, 1.0f},   // cylinder: height 2, radius 0.5
        {4, 0.5f, 4.0f},   // cone: radius 2, height 0.5
        {5, 4.0f, 4.0f},   // capsule: radius 2, height 0.5 (never shorter than its caps)
        {7, 0.5f, 4.0f},   // chamfer cylinder: radius 2, height 0.5
    };
    for (const Case& c : cases) {
        // A uint8_t would be printed as a character, so the cast is needed to show the type's
        // number.
        SCOPED_TRACE(static_cast<int>(c.type));
        Bytes f;
        f.I32(1).U8(c.type).F32(2.0f).F32(0.5f).Matrix();
        // After the 4 bytes of count, each record is 1 byte of type, 8 of floats and 64 of matrix.
        EXPECT_EQ(f.Size(), 4u + 73u);
        TZRCollision shape(world.GetHandle(), f.Stream());
        ExpectExtents(shape.GetHandle(), c.along, c.across, c.across, 0.05f);
    }
}

TEST(CollisionFile, HullRecordHasNoMatrixAndTheNextRecordFollowsItsLastPoint) {
    TZRWorld world;
    Bytes f;
    f.I32(2).U8(3).U16(4).Point(0, 0, 0).Point(1, 0, 0).Point(0, 1, 0).Point(0, 0, 1);
    // 1 byte of type, 2 of point count and 4 points of 12 bytes make the 51; no matrix follows.
    EXPECT_EQ(f.Size(), 4u + 51u);
    f.U8(1).F32(1).F32(1).F32(1).Matrix(5, 0, 0);
    TZRCollision shape(world.GetHandle(), f.Stream());
    const Aabb b = BoxOf(shape.GetHandle());
    EXPECT_NEAR(b.lo.x, 0.0f, 0.01f);
    // The box's centre at 5 plus half its width. A reader that looked for a matrix after the hull
    // would start the box record at the wrong byte and miss this value.
    EXPECT_NEAR(b.hi.x, 5.5f, 0.01f);
    // Only the hull reaches this high; the box ends at y = 0.5. So both records must have become
    // part of the compound.
    EXPECT_NEAR(b.hi.y, 1.0f, 0.01f);
}

TEST(CollisionFile, OffsetMatrixPlacesThePrimitiveInTheBody) {
    Scene scene;
    Bytes f;
    f.I32(1).U8(1).F32(1).F32(1).F32(1).Matrix(0, 1, 0);
    TZRCollision shape(scene.world.GetHandle(), f.Stream());
    // The box hangs 1 above the body's origin: with the origin at -0.49 its bottom is just above
    // the ground, and there it settles.
    auto body = scene.MakeBody(shape.GetHandle(), Translation(0, -0.49f, 0), 1, scene.stoneMaterial->GetGroupID());
    scene.Run(1.0f);
    // The position read is the body's origin, not the box's centre: the centre rests at 0.5, and
    // the origin lies 1 below it.
    EXPECT_NEAR(Scene::PositionOf(*body).y, -0.5f, 0.005f);
}

TEST(CollisionFile, TreePrimitiveIsAStaticTriangleFloor) {
    Scene scene;
    Bytes f;
    // A tree record holds a point count and the points, then a triangle count and three point
    // indices for each triangle. It has no matrix.
    f.I32(1).U8(2).I32(4).Point(-5, 2, -5).Point(5, 2, -5).Point(5, 2, 5).Point(-5, 2, 5);
    // Two triangles, (0, 2, 1) and (0, 3, 2), share the diagonal of the square. Both are wound so
    // that their normals point up by the right-hand rule.
    f.I32(2).I32(0).I32(2).I32(1).I32(0).I32(3).I32(2);
    TZRCollision shape(scene.world.GetHandle(), f.Stream());
    auto floor = scene.MakeBody(shape.GetHandle(), Identity(), 0, scene.groundMaterial->GetGroupID());
    TZRBody& stone = scene.AddStone(Translation(0, 2.3f, 0));
    scene.Run(2.0f);
    // The floor lies at y = 2 and the stone's centre is 0.25 above its underside.
    EXPECT_NEAR(Scene::PositionOf(stone).y, 2.25f, 0.01f);
    floor.reset();
}

struct Damaged {
    const char* what;
    Bytes bytes;
};

// Each case must throw EZRCollisionError and leave the number of live collisions as it was, so
// primitives made before the bad record was met have to be released on the way out.
TEST(CollisionFile, DamagedFilesAreRefusedAndLeaveNothingBehind) {
    TZRWorld world;
    // Appends one complete box record of 77 bytes, the sound part of the cases below.
    auto box = [](Bytes& b) { b.U8(1).F32(1).F32(1).F32(1).Matrix(); };
    std::vector<Damaged> cases;
    cases.push_back({"empty", Bytes()});
    cases.push_back({"short count", Bytes().U8(1).U8(0)});
    cases.push_back({"count 0", Bytes().I32(0)});
    cases.push_back({"count -1", Bytes().I32(-1)});
    {
        Bytes b;
        // The count promises far more records than the single one that follows.
        b.I32(1000000000);
        box(b);
        cases.push_back({"count 10^9", b});
    }
    {
        Bytes b;
        b.I32(2);
        box(b);
        // The box in front is sound, so it may already exist when the unknown type is met and must
        // then be released.
        b.U8(8).F32(1).F32(1).F32(1).Matrix();
        cases.push_back({"type 8 after a box", b});
    }
    {
        Bytes b;
        b.I32(1);
        box(b);
        // Takes the last byte of the matrix's final float, so everything before it can still be
        // read.
        b.Cut(1);
        cases.push_back({"box one byte short", b});
    }
    {
        Bytes b;
        b.I32(3);
        box(b);
        box(b);
        cases.push_back({"third record missing", b});
    }
    cases.push_back({"hull without points", Bytes().I32(1).U8(3).U16(0)});
    cases.push_back({"hull short", Bytes().I32(1).U8(3).U16(4).Point(0, 0, 0).Point(1, 0, 0)});
    cases.push_back({"zero box", Bytes().I32(1).U8(1).F32(0).F32(1).F32(1).Matrix()});
    // A cylinder's height comes first, so the -1 is its radius.
    cases.push_back({"negative radius", Bytes().I32(1).U8(6).F32(1).F32(-1).Matrix()});
    cases.push_back({"not finite", Bytes().I32(1).U8(0).F32(NAN).F32(1).F32(1).Matrix()});
    cases.push_back({"tree short", Bytes().I32(1).U8(2).I32(3).Point(0, 0, 0)});
    // Three points allow the indices 0 to 2, so the 3 is the first one out of range.
    cases.push_back({"tree index beyond", Bytes().I32(1).U8(2).I32(3).Point(0, 0, 0).Point(1, 0, 0).Point(0, 0, 1)
                                              .I32(1).I32(0).I32(1).I32(3)});
    {
        Bytes b;
        // Tree and box are both well formed here; what is refused is a tree that shares its file
        // with another record.
        b.I32(2).U8(2).I32(3).Point(0, 0, 0).Point(1, 0, 0).Point(0, 0, 1).I32(1).I32(0).I32(1).I32(2);
        box(b);
        cases.push_back({"tree in a compound", b});
    }
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a leak is reported under the case that caused it.
        const int live = NewtonLiveCollisionCount();
        EXPECT_THROW(TZRCollision(world.GetHandle(), c.bytes.Stream(), "X.COL"), EZRCollisionError);
        EXPECT_EQ(NewtonLiveCollisionCount(), live);
    }
}

TEST(CollisionFile, MissingFileFailsToOpen) {
    testing_support::TempDir dir;
    TZRWorld world;
    // A file that cannot be opened gives the stream's own error, not the EZRCollisionError that
    // damaged contents give.
    EXPECT_THROW(TZRCollision(world.GetHandle(), "COLS\\STONES\\99.COL"), vcl::EFOpenError);
}

TEST(CollisionFile, ReadsTheFileByItsSpelledPathUnenciphered) {
    testing_support::TempDir dir;
    dir.MakeDir("COLS/STONES");
    const vcl::Bytes bytes = mkdata::WriteCollisionShape({mkdata::ColPrimitive::MakeBox(1, 0.5f, 1)});
    dir.Write("COLS/STONES/1.COL", bytes);
    TZRWorld world;
    // Case and separators differ from the name written above, so the lookup has to accept both
    // spellings.
    TZRCollision shape(world.GetHandle(), "cols\\Stones\\1.col");
    ExpectExtents(shape.GetHandle(), 1, 0.5f, 1);
}

// Every collision shape the demo ships loads and makes a body that comes to rest.
TEST(CollisionFile, EveryDemoShapeLoadsAndRests) {
    // An unset variable becomes an empty string, because building a std::string from a null
    // pointer is undefined; the assertion then ends the test.
    const std::string bin = std::getenv("CAIRNFALL_BIN") ? std::getenv("CAIRNFALL_BIN") : "";
    ASSERT_FALSE(bin.empty());
    std::ifstream manifest(bin + "/datas-manifest.tsv");
    ASSERT_TRUE(manifest.good());
    // The manifest's paths are relative to DATAS, so the working folder changes for the loop and
    // is put back after it for the tests that follow.
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(bin + "/DATAS");
    std::string line;
    int stones = 0;
    bool ground = false, socket = false;
    while (std::getline(manifest, line)) {
        std::stringstream row(line);
        std::string disk, spelled, key;
        std::getline(row, disk, '\t');
        std::getline(row, spelled, '\t');
        std::getline(row, key, '\t');
        // The length is tested first: for a shorter name the subtraction would wrap and compare
        // would throw.
        if (spelled.size() < 4 || spelled.compare(spelled.size() - 4, 4, ".COL") != 0)
            continue;
        SCOPED_TRACE(spelled);
        EXPECT_EQ(key, "0");
        ground = ground || spelled == "COLS\\G.COL";
        socket = socket || spelled == "COLS\\SOCKLE\\DEFAULT.COL";
        Scene scene;
        TZRCollision shape(scene.world.GetHandle(), spelled);
        NewtonCollision* handle = shape.GetHandle();
        float lo[3], hi[3];
        // lo[1] is the shape's lowest point. With lo[1] = -0.5 the body is placed at y = 0.51 and
        // its underside starts at 0.01.
        NewtonCollisionCalculateAABB(handle, lo, hi);
        // Set down just above the ground.
        auto body = scene.MakeBody(handle, Translation(0, 0.01f - lo[1], 0), 1, scene.stoneMaterial->GetGroupID());
        scene.Run(3.0f);
        D3DVECTOR v;
        body->GetVelocity(v);
        EXPECT_LT(Length(v), 0.05f);
        // Low speed alone does not show that the body is held up by the ground, so its height is
        // checked too.
        EXPECT_GT(Scene::PositionOf(*body).y, -1.0f);
        if (spelled.rfind("COLS\\STONES\\", 0) == 0)
            ++stones;
    }
    vcl::SetWorkingFolder(saved);
    EXPECT_TRUE(ground);
    EXPECT_TRUE(socket);
    // Catches a stone whose row is absent from the manifest, which the loop itself would not
    // notice.
    EXPECT_EQ(stones, static_cast<int>(mkdata::StoneShapes().size()));
}

// A stone's collision shape covers exactly its model's prism.
TEST(CollisionFile, DemoStoneShapesMatchTheirModels) {
    TZRWorld world;
    for (const mkdata::StoneShape& s : mkdata::StoneShapes()) {
        SCOPED_TRACE(s.name);
        // A round stone starts from its radius. Otherwise the bounds start inside out, at 1e9 and
        // -1e9, so that the first outline point replaces them.
        float minX = s.radius > 0 ? -s.radius : 1e9f, maxX = s.radius > 0 ? s.radius : -1e9f;
        float minY = minX, maxY = maxX;
        for (const auto& p : s.outline) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
        TZRCollision shape(world.GetHandle(),
                           std::make_unique<vcl::TMemoryStream>(mkdata::WriteCollisionShape(mkdata::StoneCollision(s))));
        const Aabb b = BoxOf(shape.GetHandle());
        // Hulls carry a thin skin of 0.005 around their corners.
        EXPECT_NEAR(b.lo.x, minX, 0.006f);
        EXPECT_NEAR(b.hi.x, maxX, 0.006f);
        EXPECT_NEAR(b.lo.y, minY, 0.006f);
        EXPECT_NEAR(b.hi.y, maxY, 0.006f);
        // The skin counts on both faces here, 2 x 0.005 = 0.01, hence twice the tolerance of the
        // single sides.
        EXPECT_NEAR(b.hi.z - b.lo.z, s.depth, 0.012f);
    }
}

} // namespace
