// Pictures, sprites and the system font on the recording device: the loader's record rules,
// the sprite's transform per draw variant, and the states a 2D batch leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "DataSet.h"
#include "Pictures.h"
#include "d3d8/d3d8test.h"
#include "d3dx/d3dx8tex.h"
#include "support/EngineOnDevice.h"
#include "support/TempDir.h"
#include "u_font.h"
#include "u_surface.h"
#include "u_texture.h"
#include "u_Encrypt.h"
#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include "cairnfall_config.h"

namespace {

// WritePicture enciphers and Load deciphers with this same number; the two must agree.
constexpr std::int32_t kKey = 4711;

// Needs no window: the device records its draw calls, and the tests read the vertices and states
// back from that record.
class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.Windowed = 1;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &dev_), D3D_OK);
        // The default 640 x 480 matches the back buffer set above.
        engine_ = std::make_unique<EngineOnDevice>(dev_);
    }
    void TearDown() override {
        engine_.reset();
        dev_->Release();
        d3d_->Release();
    }

    // A 4 x 2 picture: top row red, green, blue, white; bottom row half-transparent grey.
    static std::vector<std::uint32_t> Pixels() {
        return {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80808080, 0x80808080, 0x80808080, 0x80808080};
    }

    // Takes two names: spelled decides where the file lies, enciphered is the name its bytes are
    // tied to. Equal names give a loadable file, different ones a file that does not decipher to a
    // picture.
    void WritePicture(const testing_support::TempDir& dir, const std::string& spelled, const std::string& enciphered,
                      bool alpha = true) {
        vcl::Bytes png = mkdata::EncodePng(4, 2, Pixels(), alpha);
        dir.Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(enciphered, kKey, png));
    }

    // A bad picture comes back as a failed HRESULT, but a file that cannot be opened raises
    // vcl::EFOpenError, so the tests check the two differently.
    HRESULT Load(const std::string& spelled, TQDTexture& t, std::uint32_t mips = 1) {
        return LoadTexture(spelled, 0, mips, t, 1, kKey, false, true);
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    std::unique_ptr<EngineOnDevice> engine_;
};

TEST_F(Textures, LoadsAnEncipheredPictureUnderItsSpelledPath) {
    // Its default argument makes the new folder the working folder, which is how Load finds the
    // file by a relative name.
    testing_support::TempDir dir;
    WritePicture(dir, "GRAPHICS\\PIC.K7P", "GRAPHICS\\PIC.K7P");
    TQDTexture t;
    ASSERT_EQ(Load("Graphics\\pic.k7p", t), D3D_OK) << "letter case does not change the key";
    EXPECT_EQ(t.Width, 4);
    EXPECT_EQ(t.Height, 2);
    EXPECT_EQ(t.Format, D3DFMT_A8R8G8B8);
    ASSERT_NE(t.Texture, nullptr);
    EXPECT_EQ(t.Texture->GetLevelCount(), 1u);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t.Texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto want = Pixels();
    // Rows are reached through Pitch, since a locked row may be longer than its 4 * 4 = 16 bytes
    // of pixels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x], want[y * 4 + x]);
    t.Texture->UnlockRect(0);

    // Opaque pictures: the image reports no alpha, the texture has none either.
    WritePicture(dir, "GRAPHICS\\OPAQUE.K7G", "GRAPHICS\\OPAQUE.K7G", false);
    TQDTexture o;
    ASSERT_EQ(Load("GRAPHICS\\OPAQUE.K7G", o), D3D_OK);
    // The record keeps the format of the image, 24 bits without alpha, while the texture itself is
    // made as 32-bit X8R8G8B8.
    EXPECT_EQ(o.Format, D3DFMT_R8G8B8);
    D3DSURFACE_DESC desc;
    o.Texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
}

TEST_F(Textures, AnotherSpellingFailsAndTheRecordKeepsItsSizeButNoTexture) {
    testing_support::TempDir dir;
    WritePicture(dir, "GRAPHICS\\GOOD.K7P", "GRAPHICS\\GOOD.K7P");
    WritePicture(dir, "GRAPHICS\\MOVED.K7P", "GRAPHICS\\GOOD.K7P");  // bytes made for another name
    TQDTexture t;
    ASSERT_EQ(Load("GRAPHICS\\GOOD.K7P", t), D3D_OK);
    IDirect3DTexture8* old = t.Texture;
    // The extra reference keeps the old texture alive past the failed load. The final Release
    // returning 0 then shows that the record had given up its own.
    old->AddRef();
    EXPECT_TRUE(FAILED(Load("GRAPHICS\\MOVED.K7P", t)));
    EXPECT_EQ(t.Texture, nullptr);
    // These are the numbers of the first, successful load; the failed one clears only the texture.
    EXPECT_EQ(t.Width, 4);
    EXPECT_EQ(t.Height, 2);
    EXPECT_EQ(old->Release(), 0u) << "the old texture was let go";
}

TEST_F(Textures, AMissingFileRaisesAndKeepsTheOldTexture) {
    testing_support::TempDir dir;
    WritePicture(dir, "GRAPHICS\\GOOD.K7P", "GRAPHICS\\GOOD.K7P");
    TQDTexture t;
    ASSERT_EQ(Load("GRAPHICS\\GOOD.K7P", t), D3D_OK);
    IDirect3DTexture8* before = t.Texture;
    EXPECT_THROW(Load("GRAPHICS\\NONE.K7P", t), vcl::EFOpenError);
    // The exception comes before the record is touched, unlike a picture that opens but does not
    // decode, which costs the record its old texture.
    EXPECT_EQ(t.Texture, before);
    EXPECT_THROW(Load("..\\GRAPHICS\\GOOD.K7P", t), vcl::EFOpenError) << "nothing outside the data folder";
}

TEST_F(Textures, GarbageAndOversizedPicturesAreRefused) {
    TQDTexture t;
    const std::string garbage = "this is no picture at all";
    vcl::TMemoryStream s(vcl::Bytes(garbage.begin(), garbage.end()));
    EXPECT_EQ(CreateTextureFromStream(s, std::uint32_t(garbage.size()), 0, 1, t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(t.Texture, nullptr);
    // A header claiming 5000 x 1 pixels is refused before decoding.
    std::vector<std::uint32_t> row(5000, 0xFF112233);
    vcl::Bytes wide = mkdata::EncodePng(5000, 1, row, false);
    vcl::TMemoryStream w(wide);
    EXPECT_EQ(CreateTextureFromStream(w, std::uint32_t(wide.size()), 0, 1, t), D3DXERR_INVALIDDATA);
    // A size beyond the stream reads what is there.
    vcl::Bytes ok = mkdata::EncodePng(4, 2, Pixels(), true);
    // Twenty bytes are the 8-byte signature, the header chunk's length and type, and the width;
    // the height is already cut off. The call claims 1000 bytes, so the loader has to go by what
    // the stream really holds.
    vcl::TMemoryStream partial(vcl::Bytes(ok.begin(), ok.begin() + 20));
    EXPECT_TRUE(FAILED(CreateTextureFromStream(partial, 1000, 0, 1, t)));
}

// The bytes of a literal, zero bytes included.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
    // N counts the literal's closing zero, so it is left out. Building the string from the bare
    // pointer would stop at the first zero byte and cut the GIF and TGA headers short.
    return std::string(text, N - 1);
}

// A file that cannot be opened gives an empty string and no error, so callers check the content
// themselves.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Anything but PNG is refused by its signature, before the decoder sees a byte; the record keeps
// its size and holds no texture.
TEST_F(Textures, OnlyPngPicturesReachTheDecoder) {
    const vcl::Bytes png = mkdata::EncodePng(4, 2, Pixels(), true);
    std::string badSignature(png.begin(), png.end());
    // The first four bytes stay right, so a check of those alone would let this one through.
    badSignature[4] = '\n';  // a PNG that went through a text-mode line-end conversion
    badSignature[5] = '\r';
    const std::string bmp = FileBytes(testing_support::SourceDir() + "/fuzz/seeds/picture/tiny.bmp");
    // Also stops the test when the seed file is absent, which would otherwise leave an empty "BMP"
    // case.
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"16-bit PNM, P6", Raw("P6\n1024 1024\n65535\n")},
        {"16-bit PNM, P5 with two bytes of pixels", Raw("P5\n4096 4096\n65535\n\x01\x02")},
        {"PNM with a maximum value of 300", Raw("P6 2048 2048 300 ")},
        {"8-bit PNM", Raw("P6\n1 1\n255\n\xff\x00\x00")},
        {"BMP", bmp},
        {"JPEG start of image", Raw("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00")},
        {"GIF", Raw("GIF89a\x01\x00\x01\x00\x00\x00\x00;")},
        {"PSD", Raw("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03")},
        {"Radiance HDR", Raw("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x01\x01\x01\x80")},
        {"TGA header", Raw("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x18\x00")},
        {"seven bytes of the PNG signature", std::string(png.begin(), png.begin() + 7)},
        {"PNG signature with its line ends swapped", badSignature},
        {"PNG signature and nothing else", std::string(png.begin(), png.begin() + 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQDTexture t;
        // None of the cases has a picture of 7 x 9, so a refusal that overwrote the record would
        // show.
        t.Width = 7;
        t.Height = 9;
        vcl::TMemoryStream s(vcl::Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(CreateTextureFromStream(s, std::uint32_t(c.bytes.size()), 0, 1, t), D3DXERR_INVALIDDATA);
        EXPECT_EQ(t.Texture, nullptr);
        EXPECT_EQ(t.Width, 7);
        EXPECT_EQ(t.Height, 9);
    }
    // The same checks hold through the file loader: an enciphered PNM under a picture's name.
    testing_support::TempDir dir;
    const std::string pnm = "P6\n1024 1024\n65535\n";
    // Enciphered under the name it is loaded by, so deciphering succeeds and the refusal must come
    // from the picture check. The disk path uses '/', the cipher name backslashes.
    dir.Write("GRAPHICS/PNM.K7G", mkdata::Encipher("GRAPHICS\\PNM.K7G", kKey, vcl::Bytes(pnm.begin(), pnm.end())));
    TQDTexture t;
    EXPECT_EQ(Load("GRAPHICS\\PNM.K7G", t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(t.Texture, nullptr);
    // And a real PNG still loads.
    vcl::TMemoryStream good(png);
    // Uses the record that was just refused, which shows that it can still take a picture.
    EXPECT_EQ(CreateTextureFromStream(good, std::uint32_t(png.size()), 0, 1, t), D3D_OK);
    EXPECT_NE(t.Texture, nullptr);
}

// The offset of the first chunk of the given type in a PNG (its length field).
std::size_t ChunkAt(const vcl::Bytes& png, const char* type) {
    // The chunks begin after the 8-byte signature.
    std::size_t pos = 8;
    // Twelve bytes are the smallest chunk: length, type and checksum of 4 each. With that many
    // left, the reads below stay inside the data.
    while (pos + 12 <= png.size()) {
        // PNG stores its numbers high byte first, the reverse of the wave files.
        const std::uint32_t len = (std::uint32_t(png[pos]) << 24) | (std::uint32_t(png[pos + 1]) << 16) |
                                  (std::uint32_t(png[pos + 2]) << 8) | png[pos + 3];
        if (std::memcmp(&png[pos + 4], type, 4) == 0) return pos;
        // The length counts the data alone, so the other 12 bytes are added. The 13-byte header
        // chunk at 8 takes 25, which puts the next chunk at 33.
        pos += 12 + len;
    }
    return std::string::npos;
}

// Changes the length field alone. A PNG checksum covers the type and data but not the length, so
// the stored one still matches the original bytes.
void SetLength(vcl::Bytes& png, std::size_t chunk, std::uint32_t len) {
    // High byte first: 0x7FFFFFF0 is written as 7F FF FF F0.
    for (int i = 0; i < 4; ++i) png[chunk + i] = static_cast<BYTE>(len >> (24 - 8 * i));
}

// A PNG whose chunks do not fit the data is refused before the decoder reserves what a chunk
// claims (found by the fuzzer: 200 bytes asked for 2 GiB); an empty image-data chunk, which the
// decoder takes through a null buffer, too.
TEST_F(Textures, PngChunksMustFitTheData) {
    const vcl::Bytes png = mkdata::EncodePng(4, 2, Pixels(), true);
    // The arithmetic below relies on IEND coming straight after a single IDAT chunk.
    const std::size_t idat = ChunkAt(png, "IDAT"), iend = ChunkAt(png, "IEND");
    ASSERT_NE(idat, std::string::npos);
    ASSERT_NE(iend, std::string::npos);
    vcl::Bytes huge = png, overBy1 = png, noEnd(png.begin(), png.begin() + iend), emptyFirst;
    SetLength(huge, idat, 0x7FFFFFF0u);
    // What lies between the two chunk starts, less the 12 bytes of framing; starts at 33 and 65
    // would mean 20 data bytes.
    const std::uint32_t idatLength = std::uint32_t(iend - idat - 12);
    // The chunk still ends inside the file, but the next one would then start one byte into IEND,
    // where only 11 of the 12 bytes a chunk needs are left.
    SetLength(overBy1, idat, idatLength + 1);
    // An empty image-data chunk (length 0, its CRC) before the real one.
    emptyFirst.assign(png.begin(), png.begin() + idat);
    const BYTE empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    emptyFirst.insert(emptyFirst.end(), empty, empty + 12);
    // The real image data follows whole, so the empty chunk is the only thing wrong with this
    // file.
    emptyFirst.insert(emptyFirst.end(), png.begin() + idat, png.end());
    // Ten bytes into the chunk: its length, its type and the first two bytes of data.
    vcl::Bytes cutInChunk(png.begin(), png.begin() + idat + 10);
    const struct {
        const char* name;
        vcl::Bytes bytes;
    } cases[] = {
        {"an image-data chunk claiming 2 GiB", huge},
        {"a chunk one byte longer than the data", overBy1},
        {"no IEND chunk", noEnd},
        {"an empty image-data chunk", emptyFirst},
        {"the data ends inside a chunk", cutInChunk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQDTexture t;
        vcl::TMemoryStream s(c.bytes);
        EXPECT_EQ(CreateTextureFromStream(s, std::uint32_t(c.bytes.size()), 0, 1, t), D3DXERR_INVALIDDATA);
        EXPECT_EQ(t.Texture, nullptr);
    }
    // Bytes after IEND are no part of the picture and do not matter.
    vcl::Bytes trailing = png;
    // The size passed below includes the three extra bytes, so the loader itself has to stop
    // caring at IEND.
    trailing.insert(trailing.end(), {'x', 'y', 'z'});
    TQDTexture t;
    vcl::TMemoryStream s(trailing);
    EXPECT_EQ(CreateTextureFromStream(s, std::uint32_t(trailing.size()), 0, 1, t), D3D_OK);
}

// The inputs that crashed the decoder are kept as fuzzer seeds; each is refused, and the PNG
// seeds beside them load.
TEST_F(Textures, FuzzerSeedsLoadOnlyWhenPng) {
    namespace fs = std::filesystem;
    const std::string folder = testing_support::SourceDir() + "/fuzz/seeds/picture";
    const char* const reproducers[] = {"pnm16-p6-1024.pnm", "pnm16-p5-4096.pnm", "pnm16-p6-maxval300.pnm",
                                       "pnm16-p6-comment.pnm"};
    // Checked by name because the loop below visits only what is there and would not notice a
    // missing seed.
    for (const char* name : reproducers) EXPECT_TRUE(fs::is_regular_file(folder + "/" + name)) << name;
    int pngs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string bytes = FileBytes(entry.path().string());
        // The extension alone decides what is expected, so a new seed that should load must be
        // named .png in lower case.
        const bool isPng = entry.path().extension() == ".png";
        SCOPED_TRACE(entry.path().filename().string());
        TQDTexture t;
        vcl::TMemoryStream s(vcl::Bytes(bytes.begin(), bytes.end()));
        // A mip count of 0 asks for the full chain, so the PNG seeds also go through the building
        // of the smaller levels.
        const HRESULT hr = CreateTextureFromStream(s, std::uint32_t(bytes.size()), 0, 0, t);
        if (isPng) {
            EXPECT_EQ(hr, D3D_OK);
            ++pngs;
        } else {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(t.Texture, nullptr);
        }
    }
    // Keeps the test from passing on a folder that has no PNG left in it.
    EXPECT_GE(pngs, 1);
}

// The decoder is built from source with the program (and so instrumented in sanitizer and fuzzer
// builds), not taken from the system's uninstrumented shared library.
TEST(PictureDecoder, IsCompiledIntoTheProgram) {
    // On Linux this lists every file mapped into the running process, so a shared decoder library
    // would appear under its path.
    const std::string maps = FileBytes("/proc/self/maps");
    // Searching an empty string finds nothing, so without this an unreadable list would pass.
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libstb"), std::string::npos);
}

TEST_F(Textures, FullMipChainAveragesEachLevel) {
    std::vector<std::uint32_t> px(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) px[y * 8 + x] = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
    vcl::Bytes png = mkdata::EncodePng(8, 4, px, false);
    vcl::TMemoryStream s(png);
    TQDTexture t;
    ASSERT_EQ(CreateTextureFromStream(s, std::uint32_t(png.size()), 0, 0, t), D3D_OK);
    ASSERT_EQ(t.Texture->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    D3DLOCKED_RECT r;
    // Level 0 is the picture itself and still black and white, so the averages start at 1.
    for (UINT level = 1; level < 4; ++level) {
        ASSERT_EQ(t.Texture->LockRect(level, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
        // One texel and its blue byte are enough, since the grey is the same across the level and
        // in all three colours.
        DWORD c = *static_cast<DWORD*>(r.pBits);
        EXPECT_NEAR(int(c & 0xFF), 128, 1) << level;
        t.Texture->UnlockRect(level);
    }
}

// Sprites draw each quad as two triangles: top-left, top-right, bottom-left, then bottom-left,
// top-right, bottom-right. Where corner i of quad q of a draw is in its vertices.
size_t CornerAt(const D3D8RecordedDraw& d, size_t q, int i) {
    // Vertices 3 and 4 repeat corners 2 and 1, so the four distinct corners are 0, 1, 2 and 5.
    // Corner 3 of quad 1 is vertex 6 + 5 = 11, times the stride for its byte offset.
    static const size_t listed[4] = {0, 1, 2, 5};
    return (q * 6 + listed[i]) * d.Stride;
}

// The corners of the last quad of the last recorded draw: top-left, top-right, bottom-left,
// bottom-right; none when that draw is not a list of whole quads.
std::vector<std::pair<float, float>> Corners(IDirect3DDevice8* dev) {
    std::vector<std::pair<float, float>> out;
    auto* draws = D3D8RecordedDraws(dev);
    if (!draws || draws->empty()) return out;
    const auto& d = draws->back();
    size_t vertices = d.Vertices.size() / d.Stride;
    // Anything else would make the corner offsets meaningless; the empty result then fails the
    // caller's size check.
    if (d.Type != D3DPT_TRIANGLELIST || vertices == 0 || vertices % 6 != 0) return out;
    for (int i = 0; i < 4; ++i) {
        // Each vertex starts with its screen x and y as floats.
        float xy[2];
        std::memcpy(xy, d.Vertices.data() + CornerAt(d, vertices / 6 - 1, i), sizeof xy);
        // A sprite placed at 10 is stored at 9.5, so adding the half back lets the tables use the
        // numbers passed to the draw call.
        out.push_back({xy[0] + 0.5f, xy[1] + 0.5f});  // the sprite moves by half a pixel
    }
    return out;
}

TEST_F(Textures, SpriteVariantsScaleRotateAndMirror) {
    TQDTexture t;
    ASSERT_EQ(dev_->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t.Texture), D3D_OK);
    // The texture was not loaded from a picture, so its size is set by hand; the sprites take it
    // from the record. Its texels do not matter, as only vertices are looked at.
    t.Width = 64;
    t.Height = 32;
    TQDSpriteEngine sprites;
    sprites.Init(dev_);
    ASSERT_NE(sprites.Sprite, nullptr);
    // half is the right half of the upper half of the 64 x 32 picture.
    const RECT rect{0, 0, 64, 32}, half{32, 0, 64, 16};
    using C = std::vector<std::pair<float, float>>;
    // The corners belong to the picture, not the screen: after a turn, "top-left" is wherever the
    // picture's own top-left went. Turning by 90 about the top-left sends (x, y) to (100 + y, 100
    // - x), so the top-right corner (64, 0) lands on (100, 36). Turning by 180 about (32, 16)
    // keeps that centre at (132, 116) and sends the top-left to (164, 132). The sign of -1 flips
    // both axes about the position.
    struct Case {
        const char* name;
        std::function<void()> draw;
        C corners;  // top-left, top-right, bottom-left, bottom-right of the picture
    } cases[] = {
        {"plain", [&] { sprites.DrawSprite(10, 20, t, 0xFFFFFFFF); }, {{10, 20}, {74, 20}, {10, 52}, {74, 52}}},
        {"sized in pixels", [&] { sprites.DrawSpriteSized(10, 20, 128, 32, t, false, 0xFFFFFFFF); },
         {{10, 20}, {138, 20}, {10, 52}, {138, 52}}},
        {"sized by factors", [&] { sprites.DrawSpriteSized(10, 20, 1, 1, t, true, 0xFFFFFFFF); },
         {{10, 20}, {74, 20}, {10, 52}, {74, 52}}},
        {"source rectangle", [&] { sprites.DrawSpriteRect(0, 0, half, t, 0xFFFFFFFF); },
         {{0, 0}, {32, 0}, {0, 16}, {32, 16}}},
        {"rectangle to 128 x 32", [&] { sprites.DrawSpriteRectSized(5, 5, 128, 32, rect, t, false, 0xFFFFFFFF); },
         {{5, 5}, {133, 5}, {5, 37}, {133, 37}}},
        // A positive angle turns counter-clockwise on screen; here about the top-left corner.
        {"rotated 90", [&] { sprites.DrawSpriteRotated(100, 100, 1, 1, rect, t, 90, 0, 0, true, 0xFFFFFFFF); },
         {{100, 100}, {100, 36}, {132, 100}, {132, 36}}},
        {"rotated about the centre",
         [&] { sprites.DrawSpriteRotated(100, 100, 1, 1, rect, t, 180, 32, 16, true, 0xFFFFFFFF); },
         {{164, 132}, {100, 132}, {164, 100}, {100, 100}}},
        {"mirrored", [&] { sprites.DrawSpriteRotatedSigned(100, 100, 1, 1, rect, t, 0, 0, 0, -1, 77, true, 0xFFFFFFFF); },
         {{100, 100}, {36, 100}, {100, 68}, {36, 68}}},
        {"signed +1 as rotated",
         [&] { sprites.DrawSpriteRotatedSigned(100, 100, 2, 1, rect, t, 0, 0, 0, 1, 0, true, 0xFFFFFFFF); },
         {{100, 100}, {228, 100}, {100, 132}, {228, 132}}},
        {"negative position at 0", [&] { sprites.DrawSprite(-30, -5, t, 0xFFFFFFFF); },
         {{0, 0}, {64, 0}, {0, 32}, {64, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No batch is open, so the call is recorded at once and the last recorded draw is this
        // case's.
        c.draw();
        C got = Corners(dev_);
        // Corners may come back empty, so this guards the indexing below.
        ASSERT_EQ(got.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i].first, c.corners[i].first, 1e-3) << i;
            EXPECT_NEAR(got[i].second, c.corners[i].second, 1e-3) << i;
        }
    }
    // Source rectangle to texture coordinates: right half, top half.
    sprites.DrawSpriteRect(0, 0, half, t, 0x80FF0000);
    const auto& d = D3D8RecordedDraws(dev_)->back();
    float uv[2];
    DWORD colour;
    // The position takes the first 16 bytes of a vertex, the colour the next 4, and the texture
    // coordinates start at 20.
    std::memcpy(&colour, d.Vertices.data() + 16, 4);
    std::memcpy(uv, d.Vertices.data() + 20, 8);
    EXPECT_EQ(colour, 0x80FF0000u);
    // Edges are divided by the picture's size: left 32 / 64 = 0.5 and top 0 / 32 = 0; the lower
    // right corner gives 64 / 64 = 1 and 16 / 32 = 0.5.
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.0f);
    std::memcpy(uv, d.Vertices.data() + CornerAt(d, 0, 3) + 20, 8);
    EXPECT_FLOAT_EQ(uv[0], 1.0f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
}

TEST_F(Textures, NothingIsDrawnWithoutATextureOrWithAZeroSize) {
    TQDSpriteEngine sprites;
    sprites.Init(dev_);
    TQDTexture none;
    TQDTexture zero;
    // It has a real texture, so only the sizes can stop the calls that use it.
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &zero.Texture), D3D_OK);
    auto* draws = D3D8RecordedDraws(dev_);
    sprites.DrawSprite(0, 0, none, 0xFFFFFFFF);
    sprites.DrawSpriteSized(0, 0, 10, 10, zero, false, 0xFFFFFFFF);  // its recorded size is 0 x 0
    // This rectangle is 0 wide and the next one 0 high, so either side alone has to be enough to
    // skip the draw.
    sprites.DrawSpriteRectSized(0, 0, 10, 10, RECT{5, 5, 5, 9}, zero, false, 0xFFFFFFFF);
    sprites.DrawSpriteRotated(0, 0, 10, 10, RECT{5, 5, 9, 5}, zero, 10, 0, 0, false, 0xFFFFFFFF);
    EXPECT_TRUE(draws->empty());
    TQDSpriteEngine unmade;  // no sprite: every call does nothing
    unmade.BeginDraw();
    unmade.DrawSprite(0, 0, zero, 0xFFFFFFFF);
    unmade.EndDraw();
    EXPECT_TRUE(draws->empty());
}

TEST_F(Textures, ABatchPutsBackTheStatesItChanged) {
    IDirect3DTexture8* mine = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mine), D3D_OK);
    dev_->SetTexture(0, mine);
    // These values are read back at the end. Blending starts at 0 and is seen at 1 inside the
    // batch, so finding 0 again shows a real restore and not a state nobody touched.
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    dev_->SetRenderState(D3DRS_LIGHTING, 1);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetVertexShader(0x152);
    TQDTexture t;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t.Texture), D3D_OK);
    t.Width = t.Height = 4;
    TQDSpriteEngine sprites;
    sprites.Init(dev_);
    TSimpleFont font;
    font.Init(dev_);
    ASSERT_NE(font.Font, nullptr) << "the face file " << D3DXFontFile();
    sprites.BeginDraw();
    DWORD v;
    dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, 1u) << "blended inside the batch";
    sprites.DrawSprite(0, 0, t, 0xFFFFFFFF);
    sprites.DrawSprite(8, 0, t, 0xFF00FF00);
    sprites.EndDraw();
    // Drawn after EndDraw, so the states checked below must survive the font's own drawing as well
    // as the sprite batch.
    font.DrawText(2, 2, "60 FPS", 0xFFFFFF00);
    auto* draws = D3D8RecordedDraws(dev_);
    // One run per texture: the two sprites, then a quad per visible glyph of "60FPS".
    ASSERT_EQ(draws->size(), 2u);
    // Both sprites share a texture and are merged into one draw of two quads, two triangles each.
    ASSERT_EQ((*draws)[0].PrimitiveCount, 2u * 2u);
    EXPECT_EQ((*draws)[0].Textures[0], t.Texture);
    DWORD first, second;
    std::memcpy(&first, (*draws)[0].Vertices.data() + CornerAt((*draws)[0], 0, 0) + 16, 4);
    // The second sprite is quad 1, so its first corner is vertex 6; the colour sits 16 bytes into
    // it.
    std::memcpy(&second, (*draws)[0].Vertices.data() + CornerAt((*draws)[0], 1, 0) + 16, 4);
    EXPECT_EQ(first, 0xFFFFFFFFu);
    EXPECT_EQ(second, 0xFF00FF00u) << "drawn in call order";
    EXPECT_EQ((*draws)[1].PrimitiveCount, 5u * 2u);
    EXPECT_NE((*draws)[1].Textures[0], t.Texture) << "the glyphs come from the font's own texture";
    struct {
        D3DRENDERSTATETYPE s;
        DWORD v;
    } rows[] = {{D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_CULLMODE, D3DCULL_CW}, {D3DRS_ALPHABLENDENABLE, 0},
                {D3DRS_LIGHTING, 1}};
    for (auto& r : rows) {
        dev_->GetRenderState(r.s, &v);
        EXPECT_EQ(v, r.v) << r.s;
    }
    dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG1));
    dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
    dev_->GetVertexShader(&v);
    EXPECT_EQ(v, 0x152u);
    IDirect3DBaseTexture8* bound = nullptr;
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, mine);
    // GetTexture hands out a reference of its own, which has to be given back.
    if (bound) bound->Release();
    // Unbinding first makes the device drop its hold on the texture before the test's own
    // reference goes.
    dev_->SetTexture(0, nullptr);
    mine->Release();
}

// Every picture the data builder ships is a PNG once deciphered under its manifest spelling.
TEST(DemoPictures, EveryShippedPictureIsPng) {
    std::ifstream in(testing_support::BinDir() + "/datas-manifest.tsv");
    ASSERT_TRUE(in.good());
    const std::string saved = vcl::WorkingFolder();
    // The working folder is shared by the whole process, so it is changed only after the ASSERT
    // above, which could leave the test early, and put back before the last check.
    vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
    TEncrypt cipher;
    int pictures = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        std::string disk, spelled, key;
        std::getline(ss, disk, '\t');
        // The columns are disk path, spelling and key. The first is read only to get past it,
        // since LoadFile finds the file from its spelling.
        std::getline(ss, spelled, '\t');
        std::getline(ss, key, '\t');
        const std::string up = vcl::UpperCaseAscii(spelled);
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        // Files that are not pictures are skipped.
        if (up.size() < 4 || (up.compare(up.size() - 4, 4, ".K7G") != 0 && up.compare(up.size() - 4, 4, ".K7P") != 0))
            continue;
        // Each file is opened with the key in its own row; a key that is not a number makes stoi
        // throw and fails the test.
        const vcl::TMemoryStream plain = cipher.LoadFile(spelled, std::stoi(key));
        EXPECT_TRUE(D3DXIsPngPicture(plain.Memory(), UINT(plain.Size()))) << spelled;
        ++pictures;
    }
    vcl::SetWorkingFolder(saved);
    // An empty or cut manifest would otherwise pass without checking anything.
    EXPECT_GE(pictures, 10);
}

TEST(DemoPictures, ShippedPicturesLoad) {
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
    IDirect3D8* d3d = D3D8CreateRecordingObject();
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.Windowed = 1;
    IDirect3DDevice8* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &dev), D3D_OK);
    // Held by pointer so that it can be ended before the device is released, ahead of the end of
    // the scope.
    auto engine = std::make_unique<EngineOnDevice>(dev);
    struct {
        const char* spelled;
        int w, h;
        D3DFORMAT format;
    } rows[] = {{"GRAPHICS\\DEFAULT.K7G", 512, 512, D3DFMT_R8G8B8}, {"GRAPHICS\\CURSOR.K7P", 32, 32, D3DFMT_A8R8G8B8}};
    for (auto& r : rows) {
        TQDTexture t;
        // Uses the configured key and not kKey, since these files come from the build and not from
        // WritePicture.
        EXPECT_EQ(LoadTexture(r.spelled, 0, 1, t, 1, CAIRNFALL_CIPHER_KEY, false, true), D3D_OK) << r.spelled;
        EXPECT_EQ(t.Width, r.w);
        EXPECT_EQ(t.Height, r.h);
        EXPECT_EQ(t.Format, r.format);
    }
    engine.reset();
    dev->Release();
    d3d->Release();
    vcl::SetWorkingFolder(saved);
}

}  // namespace
