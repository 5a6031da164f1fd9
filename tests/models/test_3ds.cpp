// The 3DS reader over small scenes built chunk by chunk.
#include "u_qd3dsloader.h"

#include "ThreeDSWriter.h"

#include "vcl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using mkdata::ChunkWriter;

namespace {

using Body = std::function<void(ChunkWriter&)>;

// The body runs between Begin and End, so chunks it writes become children of this one. Begin and
// End have to pair up for the lengths of the enclosing chunks to come out right.
void Chunk(ChunkWriter& w, std::uint16_t id, const Body& body) {
    w.Begin(id);
    body(w);
    w.End();
}

// Writes in the file's axis order. The reader swaps the last two, so a test that writes (1, 2, 3)
// expects (1, 3, 2).
void Vec(ChunkWriter& w, float x, float y, float z) {
    w.F32(x);
    w.F32(y);
    w.F32(z);
}

// A material is a 0xAFFF chunk with its name in 0xA000 and its diffuse colour in 0xA020. The
// colour is a chunk of its own inside 0xA020: 0x0011 holds three bytes, 0x0010 three floats.
void Material(ChunkWriter& w, const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Chunk(w, 0xAFFF, [&](ChunkWriter& m) {
        Chunk(m, 0xA000, [&](ChunkWriter& n) { n.Name(name); });
        Chunk(m, 0xA020, [&](ChunkWriter& c) {
            Chunk(c, 0x0011, [&](ChunkWriter& rgb) {
                rgb.U8(r);
                rgb.U8(g);
                rgb.U8(b);
            });
        });
    });
}

// One triangle object; extra runs inside the mesh chunk after the face list.
void Triangle(ChunkWriter& w, const std::string& name, const Body& extra = {}) {
    // An object chunk starts with its name, directly followed by child chunks. The mesh 0x4100
    // holds the vertex list 0x4110 and the face list 0x4120.
    Chunk(w, 0x4000, [&](ChunkWriter& o) {
        o.Name(name);
        Chunk(o, 0x4100, [&](ChunkWriter& m) {
            Chunk(m, 0x4110, [&](ChunkWriter& v) {
                v.U16(3);
                Vec(v, 1, 2, 3);
                Vec(v, 4, 5, 6);
                Vec(v, 7, 8, 9);
            });
            // One face: the count, three vertex indices and a word of edge flags, 8 bytes for the
            // face itself.
            Chunk(m, 0x4120, [&](ChunkWriter& f) {
                f.U16(1);
                f.U16(0);
                f.U16(1);
                f.U16(2);
                f.U16(0);
                // The extra chunks become children of the face list, behind the face records,
                // because that is where the format keeps material groups.
                if (extra)
                    extra(f);
            });
        });
    });
}

// Wraps the editor body in the smallest file the tests use: main chunk, version, editor chunk with
// its mesh version, then the keyframer. The keyframer comes after the editor, so the objects its
// nodes name have been read by then.
vcl::Bytes Scene(const Body& editor, const Body& keyframer = {}) {
    ChunkWriter w;
    Chunk(w, 0x4D4D, [&](ChunkWriter& s) {
        Chunk(s, 0x0002, [](ChunkWriter& v) { v.U32(3); });
        Chunk(s, 0x3D3D, [&](ChunkWriter& e) {
            Chunk(e, 0x3D3E, [](ChunkWriter& v) { v.U32(3); });
            editor(e);
        });
        // An empty body leaves the keyframer chunk out altogether, rather than writing an empty
        // one.
        if (keyframer)
            Chunk(s, 0xB000, keyframer);
    });
    return w.Bytes();
}

// Returns the loader's own result for damage it reports with false. Exceptions, as for bad names,
// pass through to the test.
bool Read(const vcl::Bytes& bytes, T3DModel& model) {
    vcl::TMemoryStream stream(bytes);
    T3DSLoader loader;
    return loader.Load(model, "", &stream);
}

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
// failed load the test goes on with the model as it is, so callers check counts before they index.
T3DModel MustRead(const vcl::Bytes& bytes) {
    T3DModel model;
    EXPECT_TRUE(Read(bytes, model));
    return model;
}

// Assigns the material to one face: the name, a count of 1, then face index 0. It belongs inside a
// face list chunk.
void FaceMaterial(ChunkWriter& w, const std::string& name) {
    Chunk(w, 0x4130, [&](ChunkWriter& g) {
        g.Name(name);
        g.U16(1);
        g.U16(0);
    });
}

// The header 0xB010 comes before the tracks, since its name tells which object they belong to.
// After the name come two flag words and the parent's number, where 0xFFFF means no parent and is
// read as -1.
void Node(ChunkWriter& w, const std::string& name, std::uint16_t parent, const Body& tracks = {}) {
    Chunk(w, 0xB002, [&](ChunkWriter& n) {
        Chunk(n, 0xB010, [&](ChunkWriter& h) {
            h.Name(name);
            h.U16(0);
            h.U16(0);
            h.U16(parent);
        });
        if (tracks)
            tracks(n);
    });
}

// A track chunk with keys written by key(w, i).
void Track(ChunkWriter& w, std::uint16_t id, std::vector<std::uint32_t> frames,
           const std::function<void(ChunkWriter&, std::size_t)>& key) {
    // A track begins with ten bytes of flags and unused words, then a 32-bit key count. A key is a
    // 32-bit frame and a word of flags before its values; the flags are zero here, so no spline
    // parameters follow.
    Chunk(w, id, [&](ChunkWriter& t) {
        for (int i = 0; i < 5; ++i)
            t.U16(0);
        t.U32(static_cast<std::uint32_t>(frames.size()));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            t.U32(frames[i]);
            t.U16(0);
            key(t, i);
        }
    });
}

} // namespace

TEST(ThreeDSReader, SwapsYAndZAndReversesTheWinding) {
    // The pivot chunk 0xB013 sits in the keyframer node, not in the mesh, so the node has to be
    // matched to the object before the pivot can land there.
    const T3DModel m = MustRead(Scene([](ChunkWriter& e) { Triangle(e, "TRI"); },
                                      [](ChunkWriter& k) {
                                          Node(k, "TRI", 0xFFFF, [](ChunkWriter& n) {
                                              Chunk(n, 0xB013, [](ChunkWriter& p) { Vec(p, 1, 2, 3); });
                                          });
                                      }));
    ASSERT_EQ(m.ObjectCount, 1);
    const T3DObject& o = m.Objects[0];
    EXPECT_EQ(o.Name, "TRI");
    ASSERT_EQ(o.VertexCount, 3);
    // The first vertex is (1, 2, 3) in the file and (1, 3, 2) here. Swapping two axes mirrors the
    // scene, so the face 0, 1, 2 must become 2, 1, 0 to keep facing the same way.
    EXPECT_EQ(o.Vertices[0].x, 1);
    EXPECT_EQ(o.Vertices[0].y, 3);
    EXPECT_EQ(o.Vertices[0].z, 2);
    ASSERT_EQ(o.FaceCount, 1);
    EXPECT_EQ(o.Faces[0].a, 2);
    EXPECT_EQ(o.Faces[0].b, 1);
    EXPECT_EQ(o.Faces[0].c, 0);
    EXPECT_EQ(o.Pivot.y, 3);
    EXPECT_EQ(o.Pivot.z, 2);
    EXPECT_EQ(o.Parent, -1);
    EXPECT_EQ(o.MaterialIndex, 0);  // names no material at all
}

TEST(ThreeDSReader, FaceMaterialLookups) {
    // The editor body builds the scene, and index is the material the object must end up with. A
    // name that is not found gives -1, unlike the 0 of an object that names no material.
    struct Case {
        const char* what;
        Body editor;
        std::int32_t index;
    };
    const Case cases[] = {
        {"the second of two groups wins",
         [](ChunkWriter& e) {
             Material(e, "RED", 255, 0, 0);
             Material(e, "BLUE", 0, 0, 255);
             // Materials are numbered in file order, RED 0 and BLUE 1. The later group replaces
             // the earlier one, hence 1.
             Triangle(e, "T", [](ChunkWriter& f) {
                 FaceMaterial(f, "RED");
                 FaceMaterial(f, "BLUE");
             });
         },
         1},
        {"names match without regard to case",
         [](ChunkWriter& e) {
             Material(e, "Stone", 1, 2, 3);
             Triangle(e, "T", [](ChunkWriter& f) { FaceMaterial(f, "STONE"); });
         },
         0},
        {"a material defined after the object is not found",
         [](ChunkWriter& e) {
             // The name is looked up while the face list is being read, when no material exists
             // yet; the one added afterwards does not mend the -1.
             Triangle(e, "T", [](ChunkWriter& f) { FaceMaterial(f, "LATE"); });
             Material(e, "LATE", 1, 2, 3);
         },
         -1},
    };
    for (const Case& c : cases) {
        const T3DModel m = MustRead(Scene(c.editor));
        ASSERT_EQ(m.ObjectCount, 1) << c.what;
        EXPECT_EQ(m.Objects[0].MaterialIndex, c.index) << c.what;
    }
}

TEST(ThreeDSReader, DiffuseColourTakesTheFirstColourChunk) {
    const T3DModel m = MustRead(Scene([](ChunkWriter& e) {
        Chunk(e, 0xAFFF, [](ChunkWriter& mat) {
            Chunk(mat, 0xA000, [](ChunkWriter& n) { n.Name("M"); });
            Chunk(mat, 0xA020, [](ChunkWriter& c) {
                Chunk(c, 0x0011, [](ChunkWriter& rgb) {
                    rgb.U8(10);
                    rgb.U8(20);
                    rgb.U8(30);
                });
                // A second colour in the same 0xA020 chunk. Had it replaced the first, the checks
                // below would find 99 instead of 10, 20 and 30.
                Chunk(c, 0x0012, [](ChunkWriter& rgb) {
                    rgb.U8(99);
                    rgb.U8(99);
                    rgb.U8(99);
                });
            });
        });
        // A float colour is turned into bytes rather than copied raw.
        Chunk(e, 0xAFFF, [](ChunkWriter& mat) {
            Chunk(mat, 0xA020, [](ChunkWriter& c) {
                Chunk(c, 0x0010, [](ChunkWriter& f) { Vec(f, 1.0f, 0.5f, 0.0f); });
            });
        });
    }));
    // The second material has no name chunk and still counts.
    ASSERT_EQ(m.MaterialCount, 2);
    EXPECT_EQ(m.Materials[0].Name, "M");
    EXPECT_EQ(m.Materials[0].Colour[0], 10);
    EXPECT_EQ(m.Materials[0].Colour[1], 20);
    EXPECT_EQ(m.Materials[0].Colour[2], 30);
    EXPECT_EQ(m.Materials[1].Colour[0], 255);
    // Half of 255 is 127.5, so 128 is expected; cutting off the fraction would give 127.
    EXPECT_EQ(m.Materials[1].Colour[1], 128);
    EXPECT_EQ(m.Materials[1].Colour[2], 0);
}

TEST(ThreeDSReader, KeyframerNodesTracksAndFrames) {
    const T3DModel m = MustRead(Scene(
        [](ChunkWriter& e) {
            Triangle(e, "A");
            Triangle(e, "B");
        },
        [](ChunkWriter& k) {
            // The first and last frame of the animation.
            Chunk(k, 0xB008, [](ChunkWriter& f) {
                f.U32(0);
                f.U32(100);
            });
            Node(k, "A", 0xFFFF, [](ChunkWriter& n) {
                // Entry i holds (i, 10i, 100i). Two entries share frame 10, so the four entries
                // leave three keys: entry 2, (2, 20, 200) in the file, takes the place of entry 1.
                Track(n, 0xB020, {0, 10, 10, 20},
                      [](ChunkWriter& t, std::size_t i) { Vec(t, float(i), float(10 * i), float(100 * i)); });
                Track(n, 0xB022, {5}, [](ChunkWriter& t, std::size_t) { Vec(t, 1, 2, 3); });
            });
            // Unlike material names, node names are matched by exact case. The node's track is
            // dropped and must not reach object B, whose key count is checked to be 0.
            Node(k, "b", 0, [](ChunkWriter& n) {  // differs from "B" only in case: no object
                Track(n, 0xB020, {0}, [](ChunkWriter& t, std::size_t) { Vec(t, 9, 9, 9); });
            });
            // Parent 0 refers to A, the first node, and B's Parent ends up as 0.
            Node(k, "B", 0);
        }));
    EXPECT_EQ(m.StartFrame, 0);
    EXPECT_EQ(m.EndFrame, 100);
    const T3DObject& a = m.Objects[0];
    ASSERT_EQ(a.PositionKeyCount, 3);
    ASSERT_EQ(a.PositionKeys.size(), 3u);
    EXPECT_EQ(a.PositionKeys[1].Frame, 10);
    EXPECT_EQ(a.PositionKeys[1].x, 2);     // the third entry overwrote the second
    EXPECT_EQ(a.PositionKeys[1].y, 200);   // file z
    EXPECT_EQ(a.PositionKeys[1].z, 20);    // file y
    EXPECT_EQ(a.PositionKeys[2].Frame, 20);
    ASSERT_EQ(a.ScaleKeyCount, 1);
    // Scale keys have their axes swapped as positions do: (1, 2, 3) in the file gives y = 3.
    EXPECT_EQ(a.ScaleKeys[0].y, 3);
    EXPECT_EQ(a.Parent, -1);
    const T3DObject& b = m.Objects[1];
    EXPECT_EQ(b.PositionKeyCount, 0);
    EXPECT_EQ(b.Parent, 0);
}

// A turn about the file's X axis, then one about the file's Z axis (our Y): the second key's
// Absolute is the second rotation applied after the first, checked against matrices.
TEST(ThreeDSReader, RotationKeysCombineInFileOrder) {
    const float quarter = 1.5707963f;
    const T3DModel m = MustRead(Scene([](ChunkWriter& e) { Triangle(e, "R"); },
                                      [&](ChunkWriter& k) {
                                          Node(k, "R", 0xFFFF, [&](ChunkWriter& n) {
                                              Track(n, 0xB021, {0, 10}, [&](ChunkWriter& t, std::size_t i) {
                                                  // A rotation key is an angle in radians followed by
                                                  // its axis.
                                                  t.F32(quarter);
                                                  if (i == 0)
                                                      Vec(t, 1, 0, 0);
                                                  else
                                                      Vec(t, 0, 0, 1);
                                              });
                                          });
                                      }));
    const T3DObject& o = m.Objects[0];
    ASSERT_EQ(o.RotationKeyCount, 2);
    D3DXMATRIX first, second, expected, got;
    // The axis swap leaves X alone and turns the file's Z into our Y, so the first key compares
    // with a turn about X and the second with one about Y.
    D3DXMatrixRotationX(&first, quarter);
    D3DXMatrixRotationY(&second, quarter);
    D3DXMatrixMultiply(&expected, &second, &first);  // row vectors: the Relative of key 2, then key 1
    // The quaternions are compared as matrices because q and -q stand for the same rotation;
    // comparing components could fail on a correct result.
    D3DXMatrixRotationQuaternion(&got, &o.RotationKeys[1].Absolute);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], expected.m[r][c], 1e-5) << r << "," << c;
    // Relative keeps the turn of this key alone, while Absolute also includes the key before it.
    D3DXMatrixRotationQuaternion(&got, &o.RotationKeys[1].Relative);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], second.m[r][c], 1e-5) << r << "," << c;
}

TEST(ThreeDSReader, UnknownChunksAnywhereChangeNothing) {
    // The filler bytes count up from 0x4D, so a reader that stepped into the chunk instead of over
    // it would meet non-zero ids and lengths. The largest size used, 48, ends at 0x7C and still
    // fits a byte.
    auto junk = [](ChunkWriter& w, std::uint16_t id, int size) {
        Chunk(w, id, [&](ChunkWriter& j) {
            for (int i = 0; i < size; ++i)
                j.U8(static_cast<std::uint8_t>(0x4D + i));
        });
    };
    // Builds the same scene twice, with or without an unknown chunk at every level: main, editor,
    // object, mesh, face list, keyframer and node. In each place known chunks follow the unknown
    // one, so skipping too few or too many bytes would lose them.
    auto build = [&](bool withJunk) {
        ChunkWriter w;
        Chunk(w, 0x4D4D, [&](ChunkWriter& s) {
            if (withJunk)
                junk(s, 0x1234, 7);
            Chunk(s, 0x3D3D, [&](ChunkWriter& e) {
                Chunk(e, 0x3D3E, [](ChunkWriter& v) { v.U32(3); });
                if (withJunk)
                    junk(e, 0x0100, 4);
                Material(e, "M", 1, 2, 3);
                Chunk(e, 0x4000, [&](ChunkWriter& o) {
                    o.Name("OBJ");
                    if (withJunk)
                        junk(o, 0x4600, 13);
                    Chunk(o, 0x4100, [&](ChunkWriter& mesh) {
                        if (withJunk)
                            junk(mesh, 0x4160, 48);  // local axes
                        Chunk(mesh, 0x4110, [](ChunkWriter& v) {
                            v.U16(3);
                            for (int i = 0; i < 9; ++i)
                                v.F32(float(i));
                        });
                        // Three u, v pairs with values 0.25 * i: the third pair is u = 0.25 * 4 =
                        // 1.0 and v = 1.25.
                        Chunk(mesh, 0x4140, [](ChunkWriter& t) {
                            t.U16(3);
                            for (int i = 0; i < 6; ++i)
                                t.F32(0.25f * float(i));
                        });
                        Chunk(mesh, 0x4120, [&](ChunkWriter& f) {
                            f.U16(1);
                            f.U16(0);
                            f.U16(1);
                            f.U16(2);
                            f.U16(0);
                            if (withJunk)
                                junk(f, 0x4150, 4);  // smoothing groups
                            FaceMaterial(f, "M");
                        });
                    });
                });
            });
            Chunk(s, 0xB000, [&](ChunkWriter& k) {
                if (withJunk)
                    junk(k, 0xB00A, 5);
                Node(k, "OBJ", 0xFFFF, [&](ChunkWriter& n) {
                    if (withJunk)
                        junk(n, 0xB030, 2);
                    Track(n, 0xB020, {0}, [](ChunkWriter& t, std::size_t) { Vec(t, 1, 2, 3); });
                });
            });
        });
        return w.Bytes();
    };
    const T3DModel plain = MustRead(build(false));
    const T3DModel noisy = MustRead(build(true));
    ASSERT_EQ(noisy.ObjectCount, 1);
    const T3DObject& a = plain.Objects[0];
    const T3DObject& b = noisy.Objects[0];
    // Besides comparing the two models, the test checks fixed values, so a fault that spoils both
    // in the same way still shows.
    EXPECT_EQ(b.MaterialIndex, 0);
    EXPECT_EQ(a.MaterialIndex, b.MaterialIndex);
    ASSERT_EQ(b.VertexCount, 3);
    ASSERT_EQ(b.TexCoordCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.Vertices[i].x, b.Vertices[i].x);
        EXPECT_EQ(a.Vertices[i].y, b.Vertices[i].y);
        EXPECT_EQ(a.TexCoords[i].v, b.TexCoords[i].v);
    }
    EXPECT_EQ(b.TexCoords[2].u, 1.0f);
    ASSERT_EQ(b.PositionKeyCount, 1);
    EXPECT_EQ(b.PositionKeys[0].y, 3);
}

// Damaged files fail the load as an unreadable file does, and leave the model empty.
TEST(ThreeDSReader, DamagedFilesFailTheLoad) {
    const vcl::Bytes good = Scene([](ChunkWriter& e) { Triangle(e, "T"); });
    // The undamaged file has to load first; otherwise the failures below would prove nothing about
    // the damage. The lambda lets the model be thrown away.
    ASSERT_TRUE([&] {
        T3DModel m;
        return Read(good, m);
    }());
    // Changes one byte in a copy, leaving the original for the next case; at() throws if the
    // offset lies outside the file.
    auto patched = [&](std::size_t at, std::uint8_t value) {
        vcl::Bytes b = good;
        b.at(at) = value;
        return b;
    };
    // Offsets in `good`: main 0, version 6 (10 bytes), editor 16, mesh version 22 (10), object 32
    // (name "T\0" at 38), mesh 40, vertex list 46 (count at 52), face list 90 (count at 96,
    // indices from 98).
    struct Case {
        const char* what;
        vcl::Bytes bytes;
    };
    // Numbers are stored low byte first. The file is 106 bytes long, so 0x10 in the second length
    // byte makes the main chunk claim 0x106A = 4202. A fourth vertex would need 48 bytes where 36
    // remain, and a second face 16 where 8 remain. With three vertices the highest valid index is
    // 2, so 3 is the first bad one; 0xFF in the high byte gives 0xFF00 = 65280.
    const Case cases[] = {
        {"empty file", {}},
        {"first chunk is not the main chunk", patched(0, 0x4C)},
        {"truncated in the middle", vcl::Bytes(good.begin(), good.begin() + 70)},
        {"a header cut short", vcl::Bytes(good.begin(), good.begin() + 3)},
        {"main chunk longer than the file", patched(3, 0x10)},
        {"chunk shorter than its header", patched(42, 2)},
        {"child longer than its parent", patched(48, 0xF0)},
        {"vertex count past the chunk's end", patched(52, 4)},
        {"face count past the chunk's end", patched(96, 2)},
        {"face index past the vertex count", patched(98, 3)},
        {"second face index past the vertex count", patched(100, 3)},
        {"third face index past the vertex count", patched(102, 3)},
        {"face index far out of range", patched(99, 0xFF)},
    };
    for (const Case& c : cases) {
        T3DModel m;
        // A mark that no scene here would produce: clearing the model or filling it partly before
        // the failure would change the 7.
        m.ObjectCount = 7;
        EXPECT_FALSE(Read(c.bytes, m)) << c.what;
        EXPECT_EQ(m.ObjectCount, 7) << c.what;  // the caller's model is not touched
    }
}

TEST(ThreeDSReader, OverlongAndUnterminatedNamesAreErrors) {
    // The limit is 254 characters before the closing NUL: 255 throws, while 254 loads and comes
    // back whole. Bad names raise an exception instead of the false that damaged chunks give.
    const std::string longName(255, 'N');
    T3DModel m;
    EXPECT_THROW(Read(Scene([&](ChunkWriter& e) { Triangle(e, longName); }), m), vcl::Exception);
    const std::string longest(254, 'N');
    m = MustRead(Scene([&](ChunkWriter& e) { Triangle(e, longest); }));
    EXPECT_EQ(m.Objects.at(0).Name, longest);
    // A name without its NUL inside the chunk.
    ChunkWriter w;
    // The letters are written as bare bytes because Name would add the NUL. The object chunk ends
    // after B, so the name has no end within it.
    Chunk(w, 0x4D4D, [](ChunkWriter& s) {
        Chunk(s, 0x4000, [](ChunkWriter& o) {
            o.U8('A');
            o.U8('B');
        });
    });
    T3DModel n;
    EXPECT_THROW(Read(w.Bytes(), n), vcl::Exception);
}

TEST(ThreeDSReader, MissingFileAndEmptyTexCoordsAndDeepNesting) {
    T3DSLoader loader;
    T3DModel m;
    // Without a stream the loader opens the file by its name; a missing one gives false, not an
    // exception.
    EXPECT_FALSE(loader.Load(m, "MESHES\\NOWHERE.3DS", nullptr));

    const T3DModel t = MustRead(Scene([](ChunkWriter& e) {
        Chunk(e, 0x4000, [](ChunkWriter& o) {
            o.Name("T");
            // A count of zero is valid and must leave an empty list rather than fail the load.
            Chunk(o, 0x4140, [](ChunkWriter& c) { c.U16(0); });
        });
    }));
    EXPECT_EQ(t.Objects.at(0).TexCoordCount, 0);
    EXPECT_TRUE(t.Objects.at(0).TexCoords.empty());

    // Meshes nested far deeper than any real file: refused, not a stack overflow.
    ChunkWriter w;
    // Begin and End are called directly because the depth comes from a loop. Each level adds just
    // a 6-byte header, so 5000 levels take 30000 bytes.
    w.Begin(0x4D4D);
    w.Begin(0x4000);
    w.Name("D");
    for (int i = 0; i < 5000; ++i)
        w.Begin(0x4100);
    // As many End calls as there were Begin calls, innermost first, so the nested lengths agree
    // and the depth is what gets the file refused.
    for (int i = 0; i < 5000; ++i)
        w.End();
    w.End();
    w.End();
    T3DModel d;
    // Refusal is reported with false, as for damaged chunks, not with the exception that bad names
    // raise.
    EXPECT_FALSE(Read(w.Bytes(), d));
}

// Keys whose flags announce spline parameters carry one float per flag before their values.
TEST(ThreeDSReader, SplineParametersOfAKeyAreSkipped) {
    const T3DModel m = MustRead(Scene([](ChunkWriter& e) { Triangle(e, "S"); },
                                      [](ChunkWriter& k) {
                                          Node(k, "S", 0xFFFF, [](ChunkWriter& n) {
                                              // The track is written by hand because Track gives
                                              // its keys zero flags.
                                              Chunk(n, 0xB020, [](ChunkWriter& t) {
                                                  for (int i = 0; i < 5; ++i)
                                                      t.U16(0);
                                                  t.U32(2);
                                                  t.U32(0);
                                                  // Bits 0 and 3 are set, so two floats stand between
                                                  // the flags and the position. A reader that ignored
                                                  // them would take 0.5 as x instead of 1.
                                                  t.U16(0x0009);  // tension and ease-to
                                                  t.F32(0.5f);
                                                  t.F32(0.25f);
                                                  Vec(t, 1, 2, 3);
                                                  t.U32(8);
                                                  // No flags, so the position follows at once. Finding
                                                  // frame 8 and x = 4 here shows that exactly 8 bytes
                                                  // were skipped in the key before.
                                                  t.U16(0);
                                                  Vec(t, 4, 5, 6);
                                              });
                                          });
                                      }));
    const T3DObject& o = m.Objects.at(0);
    ASSERT_EQ(o.PositionKeyCount, 2);
    EXPECT_EQ(o.PositionKeys[0].x, 1);
    EXPECT_EQ(o.PositionKeys[0].y, 3);
    EXPECT_EQ(o.PositionKeys[1].Frame, 8);
    EXPECT_EQ(o.PositionKeys[1].x, 4);
    // The file's (4, 5, 6) becomes (4, 6, 5), so z is 5.
    EXPECT_EQ(o.PositionKeys[1].z, 5);
}
