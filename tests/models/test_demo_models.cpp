// The generated demo meshes: every shipped .K7M reads back, the hulls are closed surfaces with
// outward faces, and the stones have the sizes the collision shapes are made for.
#include "u_Encrypt.h"
#include "u_qd3dsloader.h"

#include "ModelTestSupport.h"

#include "DataSet.h"
#include "Generators.h"
#include "ModelsStones.h"

#include "support/TempDir.h"
#include "vcl/Cp1252.h"
#include "vcl/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The checks are EXPECTs because ASSERT macros can only be used in functions returning void. A
// missing file returns the model as constructed, so callers should assert the ObjectCount before
// they index Objects.
T3DModel ReadModel(const mkdata::DataSet& set, const std::string& spelled) {
    const mkdata::DataFile* f = set.Find(spelled);
    EXPECT_NE(f, nullptr) << spelled;
    T3DModel m;
    if (!f)
        return m;
    vcl::TMemoryStream s(f->bytes);
    T3DSLoader loader;
    EXPECT_TRUE(loader.Load(m, "", &s)) << spelled;
    return m;
}

// The cross product of c - b and a - b, not normalised: its length is twice the area of the face,
// which the volume sums below rely on. For a = (0,0,0), b = (0,1,0), c = (1,0,0) it gives
// (0,0,-1).
D3DXVECTOR3 FaceNormalOf(const T3DObject& o, const T3DFace& f) {
    const D3DXVECTOR3& a = o.Vertices[f.a];
    const D3DXVECTOR3& b = o.Vertices[f.b];
    const D3DXVECTOR3& c = o.Vertices[f.c];
    const D3DXVECTOR3 cb(c.x - b.x, c.y - b.y, c.z - b.z), ab(a.x - b.x, a.y - b.y, a.z - b.z);
    return D3DXVECTOR3(cb.y * ab.z - cb.z * ab.y, cb.z * ab.x - cb.x * ab.z, cb.x * ab.y - cb.y * ab.x);
}

} // namespace

TEST(DemoModels, HullsAreClosedWithOutwardFacesAndStonesHaveTheirSize) {
    mkdata::DataSet set;
    mkdata::AddModels(set, "");
    for (const mkdata::StoneShape& shape : mkdata::StoneShapes()) {
        const std::string n = std::to_string(shape.number);
        const T3DModel hull = ReadModel(set, "MESHES\\STONES\\DUMMY" + n + ".K7M");
        ASSERT_EQ(hull.ObjectCount, 1) << shape.name;
        const T3DObject& o = hull.Objects[0];
        // Every directed edge is met once, and its reverse once: a closed, consistently wound surface.
        std::map<std::pair<int, int>, int> edges;
        // Edges are keyed by vertex index and not by position, so the test also needs faces to
        // share their corner vertices. Two vertices at one place would leave edges without a
        // partner.
        for (const T3DFace& f : o.Faces) {
            edges[{f.a, f.b}] += 1;
            edges[{f.b, f.c}] += 1;
            edges[{f.c, f.a}] += 1;
        }
        for (const auto& e : edges) {
            // A count of 2 would mean that two faces run along the edge in the same direction, so
            // one of them is wound the wrong way or is a duplicate.
            EXPECT_EQ(e.second, 1) << shape.name;
            // count() looks the reverse edge up without adding it, where the index operator would
            // insert it into the map during the loop.
            EXPECT_EQ(edges.count({e.first.second, e.first.first}), 1u) << shape.name;
        }
        // Outward: the signed volume of the faces' normals is positive.
        double volume = 0;
        // The limits start inside out, so the first vertex replaces them all.
        D3DXVECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const T3DFace& f : o.Faces) {
            const D3DXVECTOR3 nrm = FaceNormalOf(o, f);
            const D3DXVECTOR3& a = o.Vertices[f.a];
            // Each face adds the signed volume of the tetrahedron it forms with the origin. The
            // normal is twice the area, hence the 6. In a unit cube with a corner at the origin,
            // the six triangles on the three far sides give 1/6 each, 1 in all.
            volume += (nrm.x * a.x + nrm.y * a.y + nrm.z * a.z) / 6.0;
        }
        for (const D3DXVECTOR3& v : o.Vertices) {
            lo = D3DXVECTOR3(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
            hi = D3DXVECTOR3(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        }
        EXPECT_GT(volume, 0.0) << shape.name;
        EXPECT_NEAR(hi.z - lo.z, shape.depth, 1e-5) << shape.name;
        EXPECT_NEAR(hi.x + lo.x, 0, 1e-5) << shape.name;  // centred
        EXPECT_NEAR(hi.y + lo.y, 0, 1e-5) << shape.name;
        // The drawn stone covers the same box.
        const T3DModel drawn = ReadModel(set, "MESHES\\STONES\\D" + n + ".K7M");
        ASSERT_EQ(drawn.ObjectCount, 1);
        EXPECT_EQ(drawn.Objects[0].TexCoordCount, drawn.Objects[0].VertexCount);
        double drawnVolume = 0;
        for (const T3DFace& f : drawn.Objects[0].Faces) {
            const D3DXVECTOR3 nrm = FaceNormalOf(drawn.Objects[0], f);
            const D3DXVECTOR3& a = drawn.Objects[0].Vertices[f.a];
            drawnVolume += (nrm.x * a.x + nrm.y * a.y + nrm.z * a.z) / 6.0;
        }
        // The sum is signed, so agreeing with the hull's positive volume also shows that the drawn
        // faces point outward.
        EXPECT_NEAR(drawnVolume, volume, 1e-4) << shape.name;
    }
    const T3DModel box = ReadModel(set, "MESHES\\STONES\\DUMMY1.K7M");
    EXPECT_EQ(box.Objects[0].VertexCount, 8);

    const T3DModel addOn = ReadModel(set, "Meshes\\DEMO.ADD\\1.K7M");
    ASSERT_EQ(addOn.ObjectCount, 2);
    EXPECT_EQ(addOn.StartFrame, 0);
    EXPECT_EQ(addOn.EndFrame, 100);
    EXPECT_EQ(addOn.Objects[1].Parent, 0);
    EXPECT_EQ(addOn.Objects[1].RotationKeyCount, 5);
}

// Every model file of the shipped data folder loads through the game's own loader, under the
// spelling and base key of the manifest.
TEST(DemoModels, EveryShippedModelFileLoads) {
    const std::string bin = testing_support::BinDir();
    ASSERT_FALSE(bin.empty());
    std::ifstream in(bin + "/datas-manifest.tsv");
    ASSERT_TRUE(in.good());
    RecordingEngine engine;
    // The working folder is shared state, so it is put back after the loop. The checks inside the
    // loop are EXPECTs, which do not return early and skip that.
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(bin + "/DATAS");
    int models = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        // The columns are separated by tabs. The first is read only to reach the spelled path and
        // the key behind it.
        std::string disk, spelled, key;
        std::getline(ss, disk, '\t');
        std::getline(ss, spelled, '\t');
        std::getline(ss, key, '\t');
        const std::string up = vcl::UpperCaseAscii(spelled);
        // The length test comes first because size() - 4 would wrap round for a shorter string.
        // Only the extension test uses the upper-case copy; the loader gets the path as spelled.
        if (up.size() < 4 || up.compare(up.size() - 4, 4, ".K7M") != 0)
            continue;
        TQDModel model;
        EXPECT_EQ(model.LoadFromFile(spelled, TEncrypt::kDecipher, std::stoi(key), false, true, false), S_OK)
            << spelled;
        EXPECT_GE(model.ObjectCount, 1) << spelled;
        EXPECT_GT(model.Size.x + model.Size.y + model.Size.z, 0.0f) << spelled;
        ++models;
    }
    vcl::SetWorkingFolder(saved);
    // Without this a manifest that lists no models would pass with nothing loaded.
    EXPECT_GE(models, 30);
}
