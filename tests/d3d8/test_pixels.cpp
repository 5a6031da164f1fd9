// What the OpenGL device draws, read back and compared with values worked out from the
// Direct3D's rules (pipeline formulas, pixel centres, combiner arithmetic).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GLWindow.h"
#include "d3d8/d3d8test.h"
#include "win32/gl_context.h"
#include "win32/win32.h"

namespace {

// Draws small scenes with a real device in a hidden window, reads colour, depth or stencil back
// and compares them with values computed here on the CPU. The fixture builds window, Direct3D
// object and device before a test and drops them after it; tests needing another back buffer
// format build them again, and the PresentTest cases make their own. The usual path is render
// states, clear, draw, readback. Device state persists between draws, so a test has to set its
// vertex format, stages and textures before the draw that depends on them and undo what would leak
// into its next case.
constexpr UINT W = 64, H = 64;

// Untransformed vertex with colour and one texture coordinate pair. The field order has to match
// the format code given to SetVertexShader, and sizeof is passed as the stride, so adding or
// reordering a field here changes how the device reads it.
struct SceneVertex {  // 0x142
    float x, y, z;
    D3DCOLOR c;
    float u, v;
};
// Pre-transformed vertex: x and y are already back buffer pixels with y running down, so world,
// view and projection have no effect on it. rhw is the reciprocal of w, which weights the texture
// coordinates across the face.
struct ScreenVertex {  // 0x144
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};
// Untransformed vertex that also carries a normal, for the tests of lighting and of texture
// coordinates generated from the normal.
struct MeshVertex {  // 0x152
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
    float u, v;
};
// Pre-transformed vertex without texture coordinates, used by the stencil tests, which look at
// coverage and counts rather than at textures.
struct ShadeVertex {  // 0x44
    float x, y, z, rhw;
    D3DCOLOR c;
};

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// Left-handed projection for row vectors; fov is the vertical angle in radians and zn must differ
// from zf. Depth comes out as zf / (zf - zn) * (1 - zn / z): with zn = 1 and zf = 10 that is 0 at
// z = 1, about 0.556 at z = 2 and 1 at z = 10.
D3DMATRIX PerspectiveFovLH(float fov, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    float ys = 1.0f / std::tan(fov / 2), xs = ys / aspect;
    m._11 = xs;
    m._22 = ys;
    m._33 = zf / (zf - zn);
    // Puts the view-space z into w, so the later division by w makes distant things smaller.
    m._34 = 1;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

D3DVECTOR Sub(D3DVECTOR a, D3DVECTOR b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DVECTOR Cross(D3DVECTOR a, D3DVECTOR b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector would divide by zero, so callers must pass one with a direction.
D3DVECTOR Norm(D3DVECTOR a) {
    float l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// View matrix for row vectors: the camera's axes stand in the columns, and the last row moves the
// eye to the origin. The up vector must not be parallel to the line of sight, or the cross product
// is zero and Norm has nothing to scale.
D3DMATRIX LookAtLH(D3DVECTOR eye, D3DVECTOR at, D3DVECTOR up) {
    D3DVECTOR z = Norm(Sub(at, eye)), x = Norm(Cross(up, z)), y = Cross(z, x);
    D3DMATRIX m = Identity();
    m._11 = x.x, m._12 = y.x, m._13 = z.x;
    m._21 = x.y, m._22 = y.y, m._23 = z.y;
    m._31 = x.z, m._32 = y.z, m._33 = z.z;
    m._41 = -Dot(x, eye), m._42 = -Dot(y, eye), m._43 = -Dot(z, eye);
    return m;
}

// Lets a matrix returned by value be passed where a pointer is wanted. A temporary lives until the
// end of the full expression, so the result may be used inside the same call but must not be kept.
const D3DMATRIX* ptr(const D3DMATRIX& m) { return &m; }

// Owns the window, Direct3D object and device of one test. The googletest framework builds a fresh
// fixture object for each test, so state set on the device does not reach the next one.
class Pixels : public ::testing::Test {
protected:
    void SetUp() override { Make(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE); }

    // Builds the whole set for a back buffer format and sample count. It drops what exists first,
    // so a test may call it again after SetUp; any state, texture or pointer belonging to the
    // former device is then void. A failed assertion returns from here with the remaining pointers
    // null, which Drop accepts.
    void Make(D3DFORMAT format, D3DMULTISAMPLE_TYPE samples) {
        Drop();
        window_ = new TestWindow(W, H);
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        // Kept in a member because a later Reset has to be given the same parameters.
        params_ = WindowedParams(window_->Handle(), W, H, format, samples);
        HRESULT hr = d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_->Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &params_, &dev_);
        if (hr == D3DERR_INVALIDCALL && samples != D3DMULTISAMPLE_NONE) {
            // The sample count is known once a context exists: ask again.
            IDirect3DDevice8* probe = nullptr;
            // The probe has the same size and format but no multisampling, and it is released
            // before the second attempt on the same window.
            D3DPRESENT_PARAMETERS plain = WindowedParams(window_->Handle(), W, H, format);
            ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_->Handle(), 0, &plain, &probe), D3D_OK);
            probe->Release();
            hr = d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_->Handle(), 0, &params_, &dev_);
        }
        ASSERT_EQ(hr, D3D_OK);
        // Direct3D starts with lighting on, which would replace the vertex colours by material and
        // light terms. The lighting test switches it back on for itself.
        dev_->SetRenderState(D3DRS_LIGHTING, 0);
    }

    // Releases in the reverse order of creation: the device draws in the window, so the window
    // goes last. Pointers are nulled, which makes a second call, or a call after a half-finished
    // Make, do nothing for what is already gone.
    void Drop() {
        if (dev_) dev_->Release();
        if (d3d_) d3d_->Release();
        dev_ = nullptr;
        d3d_ = nullptr;
        delete window_;
        window_ = nullptr;
    }

    void TearDown() override { Drop(); }

    // Reads one back buffer pixel, with y counted from the top. An empty readback yields
    // 0xDEADBEEF, a colour no exact comparison here expects, so the failure shows up as a wrong
    // pixel instead of an out-of-range access.
    DWORD Pixel(UINT x, UINT y) {
        auto p = D3D8ReadPixels(dev_, nullptr, x, y, 1, 1);
        return p.empty() ? 0xDEADBEEF : p[0];
    }

    // Depth goes to 1, the farthest value, so that geometry drawn afterwards passes the default
    // less-or-equal test, and stencil goes to 0. Tests that must keep the depth or stencil
    // contents call the device's Clear with fewer flags.
    void Clear(D3DCOLOR c) { ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, c, 1, 0), D3D_OK); }

    // The whole back buffer as one pre-transformed strip, texture coordinates 0..1.
    void FullScreenQuad(D3DCOLOR c) {
        // The order bottom-left, top-left, bottom-right, top-right makes the strip clockwise on
        // screen, so default culling keeps it. Depth 0 is the nearest value and passes against any
        // cleared depth under the default test. An equal rhw at all corners keeps the texture
        // coordinates linear: pixel x reads u = x / 64, so pixel 4 reads 0.0625.
        ScreenVertex q[4] = {{0, float(H), 0, 0.5f, c, 0, 1},
                             {0, 0, 0, 0.5f, c, 0, 0},
                             {float(W), float(H), 0, 0.5f, c, 1, 1},
                             {float(W), 0, 0, 0.5f, c, 1, 0}};
        // This format stays set on the device after the call. A test that then draws untransformed
        // vertices has to select their format again.
        ASSERT_EQ(dev_->SetVertexShader(0x144), D3D_OK);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
    }

    // A 2 x 2 texture of a single colour, so neither filtering nor the coordinates can change what
    // a stage reads. The caller releases it. The default managed pool lets it live through a
    // device Reset.
    IDirect3DTexture8* SolidTexture(D3DCOLOR c, D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, pool, &t), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        // Rows start Pitch bytes apart, which may be more than the 8 bytes two texels need.
        // D3DCOLOR has the same byte layout as A8R8G8B8, so the texel is copied as it is.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch + 4 * x, &c, 4);
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }

    // Must outlive the device that draws in it; Drop keeps that order.
    TestWindow* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
};

// Copies the colour into c_ first, because the argument is often a Pixel call and would otherwise
// read the back buffer three times. Alpha is not compared. The do-while shape makes the macro a
// single statement, usable after an if without braces.
#define EXPECT_RGB_NEAR(c, r, g, b, tol)      \
    do {                                      \
        DWORD c_ = (c);                       \
        EXPECT_NEAR(R(c_), (r), (tol)) << "red";   \
        EXPECT_NEAR(G(c_), (g), (tol)) << "green"; \
        EXPECT_NEAR(B(c_), (b), (tol)) << "blue";  \
    } while (0)

TEST_F(Pixels, ClockwiseTriangleDrawnCounterClockwiseCulled) {
    // With the default identity transforms these are clip-space positions with y up: bottom left,
    // apex, bottom right, which is clockwise. On the 64 pixel picture the apex lies at row 16 and
    // the base at row 48, so row 2 is outside and row 46 just inside.
    SceneVertex cw[3] = {{-0.5f, -0.5f, 0.5f, 0xFFFF0000, 0, 0},
                         {0.0f, 0.5f, 0.5f, 0xFFFF0000, 0, 0},
                         {0.5f, -0.5f, 0.5f, 0xFFFF0000, 0, 0}};
    // The same triangle with two corners swapped, which changes only the winding.
    SceneVertex ccw[3] = {cw[0], cw[2], cw[1]};
    dev_->SetVertexShader(0x142);
    Clear(0xFF000000);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(SceneVertex)), D3D_OK);
    ASSERT_EQ(dev_->EndScene(), D3D_OK);
    EXPECT_EQ(Pixel(W / 2, H / 2) & 0xFFFFFF, 0xFF0000u);
    // The apex points up on screen: the top row of the picture stays empty.
    EXPECT_EQ(Pixel(W / 2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(W / 2, H * 3 / 4 - 2) & 0xFFFFFF, 0xFF0000u);

    Clear(0xFF000000);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(SceneVertex));
    EXPECT_EQ(Pixel(W / 2, H / 2) & 0xFFFFFF, 0u);

    // No clear is needed before this draw: the culled triangle left the picture black, so red now
    // can come only from the changed cull mode.
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(SceneVertex));
    EXPECT_EQ(Pixel(W / 2, H / 2) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Pixels, DepthRunsFromZeroAtNearToOneAtFar) {
    const float zn = 1, zf = 10;
    dev_->SetTransform(D3DTS_PROJECTION, ptr(PerspectiveFovLH(1.0f, 1.0f, zn, zf)));
    // Lets every drawn fragment write its depth, so the readback depends on the projection and not
    // on a comparison with the cleared value.
    dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    dev_->SetVertexShader(0x142);
    struct Case {
        float z;
        float depth;
    } cases[] = {{zn * 1.0001f, 0.0f}, {2.0f, zf / (zf - zn) * (1 - zn / 2.0f)}, {zf * 0.9999f, 1.0f}};
    for (const Case& c : cases) {
        Clear(0xFF000000);
        // The half angle is 0.5 radians, so half the view is about 0.55 z wide at distance z; a
        // square reaching z to each side covers it.
        float s = c.z;  // a square filling the view at that distance
        SceneVertex q[4] = {{-s, -s, c.z, 0xFFFFFFFF, 0, 0}, {-s, s, c.z, 0xFFFFFFFF, 0, 0},
                            {s, -s, c.z, 0xFFFFFFFF, 0, 0}, {s, s, c.z, 0xFFFFFFFF, 0, 0}};
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex)), D3D_OK);
        auto d = D3D8ReadDepth(dev_, W / 2, H / 2, 1, 1);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NEAR(d[0], c.depth, 1e-3) << "z " << c.z;
    }
}

TEST_F(Pixels, PretransformedStripCoversEveryPixelAndColumnLandsInPlace) {
    Clear(0xFF000000);
    FullScreenQuad(0xFFFFFFFF);
    auto all = D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    ASSERT_EQ(all.size(), size_t(W) * H);
    // Counts the failures over the whole picture, so a gap along the strip's diagonal or at the
    // border is found without thousands of separate messages.
    size_t missing = 0;
    for (DWORD p : all) missing += (p & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_EQ(missing, 0u);

    Clear(0xFF000000);
    // Direct3D 8 puts pixel centres at whole coordinates and counts a left edge as inside, a right
    // edge as outside. A strip from 10 to 11 therefore fills column 10 alone; a half-pixel shift
    // in the mapping could move it to a neighbour.
    ScreenVertex col[4] = {{10, float(H), 0, 1, 0xFF00FF00, 0, 0},
                           {10, 0, 0, 1, 0xFF00FF00, 0, 0},
                           {11, float(H), 0, 1, 0xFF00FF00, 0, 0},
                           {11, 0, 0, 1, 0xFF00FF00, 0, 0}};
    // Relies on the pre-transformed format that FullScreenQuad left selected.
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, col, sizeof(ScreenVertex));
    for (UINT y : {0u, H / 2, H - 1}) {
        EXPECT_EQ(Pixel(10, y) & 0xFFFFFF, 0x00FF00u) << y;
        EXPECT_EQ(Pixel(9, y) & 0xFFFFFF, 0u) << y;
        EXPECT_EQ(Pixel(11, y) & 0xFFFFFF, 0u) << y;
    }
}

// Colour operation and arguments of one texture stage; the loop in CombinerTable writes them to
// the device.
struct StageSetup {
    DWORD stage, op, arg1, arg2;
};

// One row of the combiner table: the inputs to bind and the colour expected at the centre of the
// picture. Stages that a row does not list stay as the clean-up after the previous row left them.
struct CombinerCase {
    const char* name;
    std::vector<StageSetup> stages;
    D3DCOLOR tex0, tex1;  // 0 leaves the stage without a texture
    D3DCOLOR diffuse, factor;
    int r, g, b;
};

// Product of two 0..255 channels taken as fractions of 255, rounded to nearest: Mod(200, 128) =
// (25600 + 127) / 255 = 100. White is neutral, as Mod(100, 255) = 100.
int Mod(int a, int b) { return (a * b + 127) / 255; }

TEST_F(Pixels, CombinerTable) {
    const D3DCOLOR T = 0xFFC86432, D = 0xFF80FF40;  // (200,100,50) and (128,255,64)
    const int a = 128;
    // Mixes t and d by the constant alpha a, rounded in the same way: blend(200, 128) = (200 * 128
    // + 128 * 127 + 127) / 255 = 164.
    auto blend = [&](int t, int d) { return (t * a + d * (255 - a) + 127) / 255; };
    // The scaled rows clamp after the multiplication, so the 4x row takes a dimmer texture, (40,
    // 20, 60), and expects (80, 80, 60) instead of a picture of clamped whites. In the row about
    // the disabled stage, stage 2 would select a black factor: were the chain to continue past
    // stage 1, the result would be black.
    const CombinerCase cases[] = {
        {"modulate", {{0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE}}, T, 0, D, 0xFFFFFFFF,
         Mod(200, 128), Mod(100, 255), Mod(50, 64)},
        {"modulate2x", {{0, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE}}, T, 0, D, 0xFFFFFFFF,
         std::min(255, 2 * Mod(200, 128)), std::min(255, 2 * Mod(100, 255)), 2 * Mod(50, 64)},
        {"modulate4x", {{0, D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE}}, 0xFF28143C, 0, D, 0xFFFFFFFF,
         4 * Mod(40, 128), std::min(255, 4 * Mod(20, 255)), 4 * Mod(60, 64)},
        {"selectarg1 texture", {{0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE}}, T, 0, D, 0xFFFFFFFF,
         200, 100, 50},
        {"selectarg1 diffuse", {{0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE}}, T, 0, D, 0xFFFFFFFF,
         128, 255, 64},
        {"blendfactoralpha", {{0, D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_CURRENT}}, T, 0, D,
         D3DCOLOR_ARGB(a, 255, 255, 255), blend(200, 128), blend(100, 255), blend(50, 64)},
        {"two stages",
         {{0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT}},
         T, 0xFF808080, D, 0xFFFFFFFF, Mod(Mod(200, 128), 128), Mod(Mod(100, 255), 128), Mod(Mod(50, 64), 128)},
        {"disable ends the chain",
         {{0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
          {1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT},
          {2, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT}},
         T, 0, D, 0xFF000000, Mod(200, 128), Mod(100, 255), Mod(50, 64)},
        {"no texture reads white", {{0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE}}, 0, 0, D, 0xFFFFFFFF, 128,
         255, 64},
    };
    for (const CombinerCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture8* t0 = c.tex0 ? SolidTexture(c.tex0) : nullptr;
        IDirect3DTexture8* t1 = c.tex1 ? SolidTexture(c.tex1) : nullptr;
        dev_->SetTexture(0, t0);
        dev_->SetTexture(1, t1);
        for (const StageSetup& s : c.stages) {
            dev_->SetTextureStageState(s.stage, D3DTSS_COLOROP, s.op);
            dev_->SetTextureStageState(s.stage, D3DTSS_COLORARG1, s.arg1);
            dev_->SetTextureStageState(s.stage, D3DTSS_COLORARG2, s.arg2);
            // The vertices carry one coordinate pair, while stage 1 would by default look for a
            // second one.
            dev_->SetTextureStageState(s.stage, D3DTSS_TEXCOORDINDEX, 0);
        }
        dev_->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
        Clear(0xFF000000);
        FullScreenQuad(c.diffuse);
        // A tolerance of 2 allows for a rounding step in each of several stages.
        EXPECT_RGB_NEAR(Pixel(W / 2, H / 2), c.r, c.g, c.b, 2);
        // Stage states outlive the row, so all three stages a row may touch go back to a plain
        // modulate followed by disabled stages. Without this the two-stage row would still be
        // active in the next row.
        for (DWORD s = 0; s < 3; ++s) {
            dev_->SetTextureStageState(s, D3DTSS_COLOROP, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            dev_->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            dev_->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
        }
        // Unbinds before releasing, so the device no longer refers to textures that this row gives
        // up.
        dev_->SetTexture(0, nullptr);
        dev_->SetTexture(1, nullptr);
        if (t0) t0->Release();
        if (t1) t1->Release();
    }
}

TEST_F(Pixels, DirectionalLightGivesTheLightingFormulaAndStaysInWorldSpace) {
    dev_->SetRenderState(D3DRS_LIGHTING, 1);
    // The vertices carry white, which would otherwise stand in for the material's diffuse colour;
    // this makes the material the source.
    dev_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    D3DMATERIAL8 m{};
    m.Diffuse = {0.6f, 0.4f, 0.2f, 1};
    m.Ambient = {0.2f, 0.2f, 0.2f, 1};
    dev_->SetMaterial(&m);
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Ambient = {0.5f, 0.5f, 0.5f, 1};
    // The light falls downwards and towards negative z at 45 degrees, so an upward normal gives N
    // . -L = 0.707.
    D3DVECTOR dir = Norm({0, -1, -1});
    l.Direction = dir;
    l.Range = 1000;
    l.Attenuation0 = 1;
    dev_->SetLight(0, &l);
    dev_->LightEnable(0, 1);
    dev_->SetTransform(D3DTS_PROJECTION, ptr(PerspectiveFovLH(0.8f, 1.0f, 1.0f, 100.0f)));
    dev_->SetVertexShader(0x152);
    // A ground quad facing up; diffuse = ambient term + material x light x (N . -L).
    MeshVertex q[4] = {{-5, 0, -5, 0, 1, 0, 0xFFFFFFFF, 0, 0}, {-5, 0, 5, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                       {5, 0, -5, 0, 1, 0, 0xFFFFFFFF, 0, 0}, {5, 0, 5, 0, 1, 0, 0xFFFFFFFF, 0, 0}};
    float ndotl = -Dot({0, 1, 0}, dir);
    // Red is 255 * (0.2 * 0.5 + 0.6 * 0.707) = 134; green and blue come to 98 and 62 in the same
    // way. The three diffuse values differ so that swapped channels would show.
    int er = int(std::lround(255 * (0.2f * 0.5f + 0.6f * ndotl)));
    int eg = int(std::lround(255 * (0.2f * 0.5f + 0.4f * ndotl)));
    int eb = int(std::lround(255 * (0.2f * 0.5f + 0.2f * ndotl)));
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The light is set once, before either view. A light direction wrongly carried along with the
    // camera would give the two eyes different colours, yet both expect the same. The first eye is
    // shifted by 0.01 in z, because looking straight down would make the view direction parallel
    // to the up vector.
    for (D3DVECTOR eye : {D3DVECTOR{0, 10, 0.01f}, D3DVECTOR{3, 8, -4}}) {
        dev_->SetTransform(D3DTS_VIEW, ptr(LookAtLH(eye, {0, 0, 0}, {0, 1, 0})));
        Clear(0xFF000000);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(MeshVertex)), D3D_OK);
        EXPECT_RGB_NEAR(Pixel(W / 2, H / 2), er, eg, eb, 2);
    }
    // Global ambient is black by default: with the light off only the emissive term is left.
    dev_->LightEnable(0, 0);
    Clear(0xFF000000);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(MeshVertex));
    EXPECT_RGB_NEAR(Pixel(W / 2, H / 2), 0, 0, 0, 1);
}

TEST_F(Pixels, ClearIgnoresWriteMasks) {
    // Depth 0.25 and stencil 9 are neither the usual cleared values nor those of the second clear,
    // so the readbacks tell which clear was the last to take effect.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 0.25f, 9);
    EXPECT_NEAR(D3D8ReadDepth(dev_, 5, 5, 1, 1).at(0), 0.25f, 1e-4);
    EXPECT_EQ(D3D8ReadStencil(dev_, 5, 5, 1, 1).at(0), 9);
    dev_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    dev_->SetRenderState(D3DRS_STENCILWRITEMASK, 0);
    dev_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    FullScreenQuad(0xFFFFFFFF);  // the masks are in force for drawing
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x102030u);
    // All three planes must change although every write mask is zero. An OpenGL clear obeys the
    // masks, so the device has to open them for the clear and put them back; the quad drawn
    // afterwards checks the second half.
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF405060, 1.0f, 0),
              D3D_OK);
    EXPECT_NEAR(D3D8ReadDepth(dev_, 5, 5, 1, 1).at(0), 1.0f, 1e-6);
    EXPECT_EQ(D3D8ReadStencil(dev_, 5, 5, 1, 1).at(0), 0);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x405060u);
    // The masks still hold afterwards.
    FullScreenQuad(0xFFFFFFFF);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x405060u);
}

// Resets the device between two draws of one texture. The texture is never refilled here, so the
// second draw passes only if its contents were kept.
TEST_F(Pixels, ManagedTextureSurvivesReset) {
    IDirect3DTexture8* t = SolidTexture(0xFF3366CC);
    // Sets lighting and texture on every call, because a Reset returns the device state to its
    // defaults. The returned value leaves alpha out.
    auto draw = [&] {
        dev_->SetRenderState(D3DRS_LIGHTING, 0);
        dev_->SetTexture(0, t);
        Clear(0xFF000000);
        FullScreenQuad(0xFFFFFFFF);
        return Pixel(W / 2, H / 2) & 0xFFFFFF;
    };
    EXPECT_EQ(draw(), 0x3366CCu);
    IDirect3DVertexBuffer8* vb = nullptr;
    // A resource in the default pool must be gone before a Reset, so holding this buffer provokes
    // the refusal. Its 112 bytes are four vertices of 28 bytes.
    ASSERT_EQ(dev_->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x144, D3DPOOL_DEFAULT, &vb), D3D_OK);
    EXPECT_EQ(dev_->Reset(&params_), D3DERR_INVALIDCALL);
    // The refused Reset leaves the device in the not-reset state; a later successful one, possible
    // once the buffer is released, brings it back.
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    vb->Release();
    ASSERT_EQ(dev_->Reset(&params_), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(draw(), 0x3366CCu);
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Pixels, StencilCountsOverlapsAndWraps) {
    Clear(0xFF000000);
    dev_->SetRenderState(D3DRS_STENCILENABLE, 1);
    dev_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // Source times zero plus destination times one leaves the colour as it was, so the draws count
    // in the stencil without being seen.
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev_->SetVertexShader(0x44);
    // A full-height strip from x0 up to but not including x1. All these strips lie at depth 0: a
    // second one over the first has equal depth and still passes the default less-or-equal test,
    // which the pass operation needs in order to count it.
    auto rect = [&](float x0, float x1) {
        ShadeVertex q[4] = {{x0, float(H), 0, 1, 0xFFFFFFFF}, {x0, 0, 0, 1, 0xFFFFFFFF},
                            {x1, float(H), 0, 1, 0xFFFFFFFF}, {x1, 0, 0, 1, 0xFFFFFFFF}};
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ShadeVertex)), D3D_OK);
    };
    // Columns 0 to 19 are covered once, 20 to 39 twice and 40 to 63 once; the three samples below
    // lie one in each range.
    rect(0, 40);
    rect(20, 64);
    auto s = D3D8ReadStencil(dev_, 0, 0, W, 1);
    ASSERT_EQ(s.size(), size_t(W));
    EXPECT_EQ(s[10], 1);
    EXPECT_EQ(s[30], 2);
    EXPECT_EQ(s[50], 1);
    EXPECT_EQ(Pixel(30, 0) & 0xFFFFFF, 0u) << "no colour written";
    // Decrementing below zero wraps to 255; the saturating form stops at 0.
    dev_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    // Columns 0 to 9 hold 1, so two decrements go 1, 0, 255. With the saturating form columns 50
    // to 63 go 1, 0, 0.
    rect(0, 10);
    rect(0, 10);
    dev_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    rect(50, 64);
    rect(50, 64);
    s = D3D8ReadStencil(dev_, 0, 0, W, 1);
    EXPECT_EQ(s[5], 255);
    EXPECT_EQ(s[55], 0);
    // A quad drawn where 1 <= the count, as the shadow darkening does.
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), D3D_OK);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // Direct3D puts the reference on the left, so this reads 1 <= count. Columns 5, 15, 30 and 45
    // hold 255, 1, 2 and 1 and are drawn; column 55 holds 0 and stays black.
    dev_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    dev_->SetRenderState(D3DRS_STENCILREF, 1);
    dev_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rect(0, 64);
    for (UINT x : {5u, 15u, 30u, 45u}) EXPECT_EQ(Pixel(x, 0) & 0xFFFFFF, 0xFFFFFFu) << x;
    EXPECT_EQ(Pixel(55, 0) & 0xFFFFFF, 0u);
}

// The wrapping increment runs from 255 to 0 (the shadow volumes count with it), the saturating
// one stops at 255; the same at the bottom for the decrements.
TEST_F(Pixels, StencilIncrementAndDecrementWrapOrSaturateAtTheEnds) {
    // The start value is written by a clear and every draw applies the operation once to the whole
    // picture. Incrementing 254 three times gives 255, 0, 1; the saturating form from 253 gives
    // 254, 255, 255, 255.
    const struct {
        const char* what;
        D3DSTENCILOP op;
        DWORD start;
        int draws;
        int after;
    } rows[] = {
        {"increment from 255", D3DSTENCILOP_INCR, 255, 1, 0},
        {"increment past 255", D3DSTENCILOP_INCR, 254, 3, 1},
        {"saturating increment at 255", D3DSTENCILOP_INCRSAT, 255, 1, 255},
        {"saturating increment past 255", D3DSTENCILOP_INCRSAT, 253, 4, 255},
        {"decrement from 0", D3DSTENCILOP_DECR, 0, 1, 255},
        {"saturating decrement at 0", D3DSTENCILOP_DECRSAT, 1, 3, 0},
    };
    dev_->SetRenderState(D3DRS_STENCILENABLE, 1);
    dev_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev_->SetVertexShader(0x44);
    const ShadeVertex q[4] = {{0, float(H), 0, 1, 0xFFFFFFFF}, {0, 0, 0, 1, 0xFFFFFFFF},
                              {float(W), float(H), 0, 1, 0xFFFFFFFF}, {float(W), 0, 0, 1, 0xFFFFFFFF}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Only the stencil is cleared, and its start value differs per row, so no row depends on
        // the one before.
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1, r.start), D3D_OK);
        dev_->SetRenderState(D3DRS_STENCILPASS, r.op);
        for (int i = 0; i < r.draws; ++i)
            ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ShadeVertex)), D3D_OK);
        const auto s = D3D8ReadStencil(dev_, 0, 0, W, H);
        ASSERT_EQ(s.size(), size_t(W) * H);
        EXPECT_EQ(s[0], r.after);
        // With 4096 values this index is 2048 + 32, the pixel at column 32 of row 32; together
        // with the first and last values it samples two corners and the centre.
        EXPECT_EQ(s[s.size() / 2 + W / 2], r.after);
        EXPECT_EQ(s.back(), r.after);
    }
}

// The viewport's depth range squeezes the depth of transformed geometry into it.
TEST_F(Pixels, ViewportDepthRangeScalesTheDepth) {
    const float zn = 1, zf = 10;
    dev_->SetTransform(D3DTS_PROJECTION, ptr(PerspectiveFovLH(1.0f, 1.0f, zn, zf)));
    dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    dev_->SetVertexShader(0x142);
    const float mid = zf / (zf - zn) * (1 - zn / 2.0f);  // the depth of z = 2 in the full range
    // The expected depth is minZ + (maxZ - minZ) * the full-range depth: for 0.25..0.75 at z = 2
    // that is 0.25 + 0.5 * 0.556 = 0.528. Rows with equal limits flatten everything to one depth,
    // and the last row checks that the full range returns after them.
    const struct {
        float minZ, maxZ, z, depth;
    } rows[] = {
        {0.25f, 0.75f, zn * 1.0001f, 0.25f},
        {0.25f, 0.75f, 2.0f, 0.25f + 0.5f * mid},
        {0.25f, 0.75f, zf * 0.9999f, 0.75f},
        {0.5f, 1.0f, 2.0f, 0.5f + 0.5f * mid},
        {0.0f, 0.0f, 2.0f, 0.0f},
        {1.0f, 1.0f, zn * 1.0001f, 1.0f},
        {0.0f, 1.0f, 2.0f, mid},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.minZ) + ".." + std::to_string(r.maxZ) + " at z " + std::to_string(r.z));
        const D3DVIEWPORT8 all{0, 0, W, H, 0.0f, 1.0f};
        // Every row clears under the full range, so the narrowed range applies to the draw alone
        // and nothing is carried over from the row before.
        dev_->SetViewport(&all);
        Clear(0xFF000000);
        const D3DVIEWPORT8 vp{0, 0, W, H, r.minZ, r.maxZ};
        ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
        const float s = r.z;
        SceneVertex q[4] = {{-s, -s, r.z, 0xFFFFFFFF, 0, 0}, {-s, s, r.z, 0xFFFFFFFF, 0, 0},
                            {s, -s, r.z, 0xFFFFFFFF, 0, 0}, {s, s, r.z, 0xFFFFFFFF, 0, 0}};
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex)), D3D_OK);
        const auto d = D3D8ReadDepth(dev_, W / 2, H / 2, 1, 1);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_NEAR(d[0], r.depth, 1e-3);
    }
}

// Source-alpha-saturate weighs a coloured source by min(source alpha, 1 - destination alpha)
// and its alpha by one; the destination by the inverse source alpha.
TEST_F(Pixels, SaturatedSourceAlphaBlendOfAColouredSource) {
    // The blend reads the destination's alpha, so the back buffer needs a format that stores one;
    // the format from SetUp has none.
    Make(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE);
    const int sr = 240, sg = 120, sb = 60, dr = 40, dg = 200, db = 100;
    const struct {
        const char* what;
        int srcAlpha, dstAlpha;
    } rows[] = {
        {"source alpha the smaller", 0x40, 0x00},
        {"room left in the destination the smaller", 0xC0, 0x80},
        {"an opaque destination takes nothing of the source", 0x80, 0xFF},
        {"a transparent source adds nothing", 0x00, 0x00},
    };
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHASAT);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With no texture bound, colour and alpha are both taken from the vertex, so the source of the
    // blend is exactly the quad's colour.
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Clear(D3DCOLOR_ARGB(r.dstAlpha, dr, dg, db));
        FullScreenQuad(D3DCOLOR_ARGB(r.srcAlpha, sr, sg, sb));
        // In the second row as = 0.753 and ad = 0.502, so f = min(0.753, 0.498) = 0.498. Red is
        // then 240 * 0.498 + 40 * 0.247 = 129 and alpha 192 + 128 * 0.247 = 224.
        const double as = r.srcAlpha / 255.0, ad = r.dstAlpha / 255.0, f = std::min(as, 1.0 - ad);
        auto mix = [&](int s, int d) { return s * f + d * (1.0 - as); };
        const DWORD p = Pixel(W / 2, H / 2);
        EXPECT_RGB_NEAR(p, mix(sr, dr), mix(sg, dg), mix(sb, db), 2);
        EXPECT_NEAR(int(p >> 24), r.srcAlpha + r.dstAlpha * (1.0 - as), 2) << "alpha";
    }
}

TEST_F(Pixels, BumpEnvironmentStageShiftsTheNextLookup) {
    // Stage 1's texture: eight columns of distinct colours.
    IDirect3DTexture8* stripes = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &stripes), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(stripes->LockRect(0, &r, nullptr, 0), D3D_OK);
    // Neighbouring columns differ by 30 in red and in green, so a lookup one column off cannot be
    // mistaken for the right one.
    auto colourOf = [](int k) { return D3DCOLOR_ARGB(255, 30 * k, 255 - 30 * k, 0); };
    for (int k = 0; k < 8; ++k) static_cast<DWORD*>(r.pBits)[k] = colourOf(k);
    stripes->UnlockRect(0);
    // du = (192 - 128) / 128 = 0.5, dv = 0; with M00 = 0.25 every lookup moves by 1/8.
    IDirect3DTexture8* bump = SolidTexture(D3DCOLOR_ARGB(255, 192, 128, 0));
    dev_->SetTexture(0, bump);
    dev_->SetTexture(1, stripes);
    // This operation draws no colour of its own: it turns the stage's texel into an offset through
    // the 2 x 2 matrix and adds that to the coordinates of the next stage. The matrix entries
    // travel as the bit patterns of floats, because stage states are DWORDs.
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, D3DFloatBits(0.25f));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, D3DFloatBits(0.0f));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, D3DFloatBits(0.0f));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, D3DFloatBits(0.25f));
    // Shows the shifted texel unmodified, so the pixel names the column that was read.
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // The last column's lookup runs past 1 and has to come back to column 0, hence the modulo in
    // the expectation.
    dev_->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    Clear(0xFF000000);
    FullScreenQuad(0xFFFFFFFF);
    // Pixel 8k + 4 sits on the centre of column k; the lookup lands on column k + 1.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Pixel(8 * k + 4, H / 2), colourOf((k + 1) % 8)) << k;
    // Without the bump stage the same pixels read their own column.
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Clear(0xFF000000);
    FullScreenQuad(0xFFFFFFFF);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Pixel(8 * k + 4, H / 2), colourOf(k)) << k;
    dev_->SetTexture(0, nullptr);
    dev_->SetTexture(1, nullptr);
    bump->Release();
    stripes->Release();
}

TEST_F(Pixels, SixteenBitBackBufferQuantises) {
    Make(D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE);
    Clear(D3DCOLOR_XRGB(200, 100, 50));
    // Goes to the nearest level of the narrow channel and back to 8 bits: 200 in 5 bits is level
    // 24 of 31, which reads 197; 100 in 6 bits is level 25 of 63, which reads 101.
    auto expand = [](int v, int bits) {
        int max = (1 << bits) - 1;
        int q = int(std::lround(v * max / 255.0));
        return int(std::lround(q * 255.0 / max));
    };
    EXPECT_RGB_NEAR(Pixel(3, 3), expand(200, 5), expand(100, 6), expand(50, 5), 1);
    // The tolerance above is tight but near the original values; this shows that red really lost
    // precision and that the buffer is not a 32-bit one.
    EXPECT_NE(R(Pixel(3, 3)), 200);
}

TEST_F(Pixels, MultisampledBackBufferIsResolvedWithSoftEdges) {
    Make(D3DFMT_X8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(4));
    ASSERT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1,
                                               static_cast<D3DMULTISAMPLE_TYPE>(4)),
              D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1,
                                               static_cast<D3DMULTISAMPLE_TYPE>(17)),
              D3DERR_NOTAVAILABLE);
    Clear(0xFF000000);
    // The slanted edge runs from the top right corner to the left side at y = 44.8, so it crosses
    // every column at an angle and leaves partly covered pixels along its way.
    ScreenVertex tri[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                           {float(W), 0, 0, 1, 0xFFFFFFFF, 0, 0},
                           {0, float(H) * 0.7f, 0, 1, 0xFFFFFFFF, 0, 0}};
    dev_->SetVertexShader(0x144);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex)), D3D_OK);
    auto all = D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    ASSERT_EQ(all.size(), size_t(W) * H);
    int partial = 0;
    // Counts greys, which a white triangle on black can yield only where some of a pixel's samples
    // are covered. The limits 10 and 245 keep nearly black and nearly white pixels out.
    for (DWORD p : all) partial += R(p) > 10 && R(p) < 245;
    EXPECT_GT(partial, int(W / 2)) << "edge pixels mix samples";
    EXPECT_EQ(all[2 * W + 2] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(all[(H - 2) * W + W - 2] & 0xFFFFFF, 0u);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}


TEST_F(Pixels, RenderTargetTextureKeepsTopRowsAtTheTop) {
    IDirect3DSurface8* savedTarget = nullptr;
    IDirect3DSurface8* savedDepth = nullptr;
    // Both getters hand out a reference, so the surfaces are released at the end. They are needed
    // to return to the back buffer after drawing into the texture.
    ASSERT_EQ(dev_->GetRenderTarget(&savedTarget), D3D_OK);
    ASSERT_EQ(dev_->GetDepthStencilSurface(&savedDepth), D3D_OK);
    IDirect3DTexture8* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(dev_->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(level, depth), D3D_OK);
    // Setting a render target also sets the viewport to its full size, so 32 is expected here
    // instead of the window's 64.
    D3DVIEWPORT8 vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1, 0), D3D_OK);
    // A transformed triangle in the upper half of the view, red.
    SceneVertex tri[3] = {{-1, 0.2f, 0.5f, 0xFFFF0000, 0, 0}, {0, 1, 0.5f, 0xFFFF0000, 0, 0},
                          {1, 0.2f, 0.5f, 0xFFFF0000, 0, 0}};
    dev_->SetVertexShader(0x142);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SceneVertex)), D3D_OK);
    auto inTarget = D3D8ReadPixels(dev_, level, 16, 0, 1, 32);
    ASSERT_EQ(inTarget.size(), 32u);
    EXPECT_EQ(inTarget[8] & 0xFFFFFF, 0xFF0000u) << "upper half red";
    EXPECT_EQ(inTarget[24] & 0xFFFFFF, 0x00FF00u) << "lower half green";

    // The texture has to stop being the render target before it is bound as a source.
    ASSERT_EQ(dev_->SetRenderTarget(savedTarget, savedDepth), D3D_OK);
    dev_->SetTexture(0, rt);
    Clear(0xFF000000);
    FullScreenQuad(0xFFFFFFFF);
    // The quad scales 32 rows to 64, so rows 16 and 48 read rows 8 and 24 of the texture. OpenGL
    // counts rows from the bottom; a missing or doubled flip would swap the two colours here.
    EXPECT_EQ(Pixel(W / 2, H / 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(W / 2, H * 3 / 4) & 0xFFFFFF, 0x00FF00u);
    dev_->SetTexture(0, nullptr);
    level->Release();
    depth->Release();
    rt->Release();
    savedTarget->Release();
    savedDepth->Release();
    // The texture and the depth surface live in the default pool, so one forgotten reference would
    // show as a non-zero count.
    EXPECT_EQ(D3D8LiveDefaultPoolObjects(dev_), 0u);
}

// A 4 x 4 texture whose texel (column, row) reads (60 * column, 60 * row, 0).
IDirect3DTexture8* GridTexture(IDirect3DDevice8* dev) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = D3DCOLOR_XRGB(60 * x, 60 * y, 0);
    t->UnlockRect(0);
    return t;
}

TEST_F(Pixels, GeneratedCoordinatesAndTextureTransforms) {
    IDirect3DTexture8* grid = GridTexture(dev_);
    dev_->SetTexture(0, grid);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    dev_->SetVertexShader(0x152);
    // All four corners share normal and coordinates, so with a constant source the whole quad
    // reads a single texel. The clear colour is blue, which the grid does not contain, so a draw
    // that did not happen cannot pass as a texel.
    auto quad = [&](float nx, float ny, float u, float v) {
        MeshVertex q[4] = {{-1, -1, 0.5f, nx, ny, 0, 0xFFFFFFFF, u, v}, {-1, 1, 0.5f, nx, ny, 0, 0xFFFFFFFF, u, v},
                           {1, -1, 0.5f, nx, ny, 0, 0xFFFFFFFF, u, v}, {1, 1, 0.5f, nx, ny, 0, 0xFFFFFFFF, u, v}};
        Clear(0xFF0000FF);
        EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(MeshVertex)), D3D_OK);
        return Pixel(W / 2, H / 2);
    };
    // The sphere-map matrix: u = 0.5 nx + 0.5, v = -0.5 ny + 0.5 from the camera-space normal.
    D3DMATRIX sphere{};
    // For the normal (0.6, 0.8) this gives u = 0.8 and v = 0.1, which is column 3, row 0 of the
    // grid and so red 180.
    sphere._11 = 0.5f, sphere._22 = -0.5f, sphere._33 = 1, sphere._41 = 0.5f, sphere._42 = 0.5f, sphere._44 = 1;
    dev_->SetTransform(D3DTS_TEXTURE0, &sphere);
    dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    EXPECT_EQ(quad(0.6f, 0.8f, 0, 0) & 0xFFFFFF, D3DCOLOR_XRGB(180, 0, 0) & 0xFFFFFF);     // u .8, v .1
    EXPECT_EQ(quad(-0.6f, -0.8f, 0, 0) & 0xFFFFFF, D3DCOLOR_XRGB(0, 180, 0) & 0xFFFFFF);   // u .2, v .9
    // The view turns the normal into camera space: a quarter turn about z.
    D3DMATRIX turn = Identity();
    // With row vectors this maps (x, y) to (-y, x), so the normal (0.8, -0.6) becomes (0.6, 0.8)
    // and must give the same texel as the first draw. A normal left in world space would read
    // another one.
    turn._11 = 0, turn._12 = 1, turn._21 = -1, turn._22 = 0;
    dev_->SetTransform(D3DTS_VIEW, &turn);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(quad(0.8f, -0.6f, 0, 0) & 0xFFFFFF, D3DCOLOR_XRGB(180, 0, 0) & 0xFFFFFF);
    dev_->SetTransform(D3DTS_VIEW, ptr(Identity()));
    // Camera-space position: u = 0.5 x + 0.5, v = -0.5 y + 0.5 across the quad.
    dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    quad(0, 0, 0, 0);
    // Pixel (8, 8) gives u = v = 0.125, texel (0, 0). Pixel (56, 40) gives u = 0.875 and v =
    // 0.625, texel (3, 2).
    EXPECT_EQ(Pixel(W / 8, H / 8) & 0xFFFFFF, D3DCOLOR_XRGB(0, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(Pixel(W * 7 / 8, H * 5 / 8) & 0xFFFFFF, D3DCOLOR_XRGB(180, 120, 0) & 0xFFFFFF);
    // Two passed-through coordinates are moved by the third row, as (u, v, 1).
    D3DMATRIX shift = Identity();
    shift._31 = 0.25f, shift._32 = 0.5f;
    shift._41 = 9, shift._42 = 9;  // no part in a two-coordinate transform
    dev_->SetTransform(D3DTS_TEXTURE0, &shift);
    dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // u = 0.3 + 0.25 = 0.55 and v = 0.1 + 0.5 = 0.6, which is column 2, row 2.
    EXPECT_EQ(quad(0, 0, 0.3f, 0.1f) & 0xFFFFFF, D3DCOLOR_XRGB(120, 120, 0) & 0xFFFFFF);
    // u becomes 0.8, column 3. A device that reloads the texture matrix only when a stage state
    // changes would still show column 2.
    shift._31 = 0.5f;  // only the matrix changes between these two draws
    dev_->SetTransform(D3DTS_TEXTURE0, &shift);
    EXPECT_EQ(quad(0, 0, 0.3f, 0.1f) & 0xFFFFFF, D3DCOLOR_XRGB(180, 120, 0) & 0xFFFFFF);
    dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // With the transform off the raw pair (0.3, 0.1) reads column 1, row 0, although the matrix is
    // still set.
    EXPECT_EQ(quad(0, 0, 0.3f, 0.1f) & 0xFFFFFF, D3DCOLOR_XRGB(60, 0, 0) & 0xFFFFFF);
    dev_->SetTexture(0, nullptr);
    grid->Release();
}

TEST_F(Pixels, IndexedDrawWithBaseVertexAndDiscardedDynamicBuffer) {
    // Eight vertices: a left square, then a right square; six indices name one square.
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(8 * sizeof(SceneVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x142,
                                       D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    // The discard flag gives up the old contents, so all eight vertices are written again each
    // time. The first four cover x from -1 to 0, the next four x from 0 to 1, in strip order.
    auto fill = [&](D3DCOLOR c) {
        BYTE* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
        auto* v = reinterpret_cast<SceneVertex*>(p);
        for (int s = 0; s < 2; ++s) {
            float x0 = s == 0 ? -1.0f : 0.0f, x1 = x0 + 1;
            v[4 * s + 0] = {x0, -1, 0.5f, c, 0, 0};
            v[4 * s + 1] = {x0, 1, 0.5f, c, 0, 0};
            v[4 * s + 2] = {x1, -1, 0.5f, c, 0, 0};
            v[4 * s + 3] = {x1, 1, 0.5f, c, 0, 0};
        }
        ASSERT_EQ(vb->Unlock(), D3D_OK);
    };
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    // Two clockwise triangles that split one square. Twelve bytes hold the six 16-bit indices.
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    dev_->SetVertexShader(0x142);
    dev_->SetStreamSource(0, vb, sizeof(SceneVertex));
    fill(0xFFFF0000);
    // The base is added to every index, so 4 turns vertices 0..3 into 4..7 and moves the drawing
    // from the left square to the right one without touching the index buffer.
    for (UINT base : {0u, 4u}) {
        dev_->SetIndices(ib, base);
        Clear(0xFF000000);
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(Pixel(W / 4, H / 2) & 0xFFFFFF, base == 0 ? 0xFF0000u : 0u) << base;
        EXPECT_EQ(Pixel(W * 3 / 4, H / 2) & 0xFFFFFF, base == 4 ? 0xFF0000u : 0u) << base;
    }
    fill(0xFF00FF00);
    Clear(0xFF000000);
    // The base is still 4 from the last pass of the loop, so the right square is drawn.
    dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    EXPECT_EQ(Pixel(W * 3 / 4, H / 2) & 0xFFFFFF, 0x00FF00u) << "the rewritten buffer is drawn";
    // A draw without indices ignores the base vertex and starts at vertex 0, so it fills the left
    // square.
    dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    EXPECT_EQ(Pixel(W / 4, H / 2) & 0xFFFFFF, 0x00FF00u);
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(Pixels, FlatShadingAlphaTestAndPositionOnlyVertices) {
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Three different corner colours, so the flat face tells which vertex gave its colour; the
    // sampled pixel lies inside the face and away from the corners.
    SceneVertex tri[3] = {{-1, -1, 0.5f, 0xFFFF0000, 0, 0}, {-1, 1, 0.5f, 0xFF00FF00, 0, 0},
                          {1, -1, 0.5f, 0xFF0000FF, 0, 0}};
    dev_->SetVertexShader(0x142);
    dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    Clear(0xFF000000);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(SceneVertex));
    EXPECT_EQ(Pixel(W / 4, H * 3 / 4) & 0xFFFFFF, 0xFF0000u) << "the first vertex colours the face";
    dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);

    // The stage takes its alpha from the texture by default; this makes the vertex alpha the value
    // that the test compares.
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Only alpha above 128 passes: 100 is rejected and leaves the black clear, 200 is drawn.
    dev_->SetRenderState(D3DRS_ALPHAREF, 128);
    for (auto [alpha, drawn] : {std::pair{100, false}, std::pair{200, true}}) {
        Clear(0xFF000000);
        FullScreenQuad(D3DCOLOR_ARGB(alpha, 255, 255, 255));
        EXPECT_EQ((Pixel(5, 5) & 0xFFFFFF) != 0, drawn) << alpha;
    }
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);

    // Position-only vertices draw white when unlit.
    struct P {
        float x, y, z;
    } pos[3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}};
    dev_->SetVertexShader(0x2);
    Clear(0xFF000000);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, pos, sizeof(P)), D3D_OK);
    EXPECT_EQ(Pixel(W / 4, H * 3 / 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Pixels, LinearFogByDistance) {
    dev_->SetTransform(D3DTS_PROJECTION, ptr(PerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f)));
    dev_->SetRenderState(D3DRS_FOGENABLE, 1);
    dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    // Render states are DWORDs, so float values are passed as their bit patterns.
    dev_->SetRenderState(D3DRS_FOGSTART, D3DFloatBits(10.0f));
    dev_->SetRenderState(D3DRS_FOGEND, D3DFloatBits(30.0f));
    dev_->SetVertexShader(0x142);
    // Both fog modes are switched off before the one under test goes on, so the two ways of
    // applying fog are checked separately and must agree.
    for (DWORD mode : {D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE}) {
        dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        dev_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(mode), D3DFOG_LINEAR);
        for (float z : {5.0f, 15.0f, 25.0f, 40.0f}) {
            SceneVertex q[4] = {{-z, -z, z, 0xFFFFFFFF, 0, 0}, {-z, z, z, 0xFFFFFFFF, 0, 0},
                                {z, -z, z, 0xFFFFFFFF, 0, 0}, {z, z, z, 0xFFFFFFFF, 0, 0}};
            Clear(0xFF000000);
            dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex));
            // Distances 5, 15, 25 and 40 give 1, 0.75, 0.25 and 0 after clamping. White mixed with
            // blue keeps blue at 255, so red and green alone carry the share: 255, 191, 64 and 0.
            float f = std::min(1.0f, std::max(0.0f, (30.0f - z) / 20.0f));  // share of the own colour
            int own = int(std::lround(255 * f));
            SCOPED_TRACE(testing::Message() << "mode " << mode << " z " << z);
            EXPECT_RGB_NEAR(Pixel(W / 2, H / 2), own, own, 255, 3);
        }
    }
}

// Stages with a bump-environment stage run in the per-pixel program, which applies the fog
// itself: every fog mode must come out as the fixed-function stages give it.
TEST_F(Pixels, FogModesAlikeWithAndWithoutTheBumpProgram) {
    // The channel value 128 stands for zero, as (128 - 128) / 128 = 0, so the bump stage is active
    // without moving anything.
    IDirect3DTexture8* flat = SolidTexture(D3DCOLOR_ARGB(255, 128, 128, 0));  // no offset
    dev_->SetTransform(D3DTS_PROJECTION, ptr(PerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f)));
    dev_->SetRenderState(D3DRS_FOGENABLE, 1);
    dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    dev_->SetRenderState(D3DRS_FOGSTART, D3DFloatBits(10.0f));
    dev_->SetRenderState(D3DRS_FOGEND, D3DFloatBits(30.0f));
    dev_->SetRenderState(D3DRS_FOGDENSITY, D3DFloatBits(0.05f));
    dev_->SetVertexShader(0x142);
    struct Case {
        D3DFOGMODE mode;
        const char* name;
        // The unclamped share of the surface's own colour at distance z. At z = 15 it is 0.75 for
        // linear, 0.47 for exp and 0.57 for exp2, so red and green are 191, 120 and 145.
        float (*ownShare)(float z);
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, "linear", [](float z) { return (30.0f - z) / 20.0f; }},
        {D3DFOG_EXP, "exp", [](float z) { return std::exp(-0.05f * z); }},
        {D3DFOG_EXP2, "exp2", [](float z) { return std::exp(-(0.05f * z) * (0.05f * z)); }},
    };
    // Both passes show the white vertex colour and use the same expected values, so a difference
    // can come only from how the fog was applied. A bump stage yields no colour, which is why
    // stage 1 selects the diffuse colour in that pass.
    for (bool bump : {false, true}) {
        dev_->SetTexture(0, bump ? flat : nullptr);
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, bump ? D3DTOP_BUMPENVMAP : D3DTOP_SELECTARG1);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(1, D3DTSS_COLOROP, bump ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        for (const Case& c : cases) {
            dev_->SetRenderState(D3DRS_FOGTABLEMODE, c.mode);
            for (float z : {5.0f, 15.0f, 25.0f}) {
                SceneVertex q[4] = {{-z, -z, z, 0xFFFFFFFF, 0, 0}, {-z, z, z, 0xFFFFFFFF, 0, 0},
                                    {z, -z, z, 0xFFFFFFFF, 0, 0}, {z, z, z, 0xFFFFFFFF, 0, 0}};
                Clear(0xFF000000);
                ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex)), D3D_OK);
                float f = std::min(1.0f, std::max(0.0f, c.ownShare(z)));
                int own = int(std::lround(255 * f));
                SCOPED_TRACE(testing::Message() << (bump ? "bump program " : "fixed function ") << c.name << " z " << z);
                EXPECT_RGB_NEAR(Pixel(W / 2, H / 2), own, own, 255, 3);
            }
        }
    }
    dev_->SetTexture(0, nullptr);
    flat->Release();
}

TEST_F(Pixels, ReflectionStagesPerturbAProjectedRenderTarget) {
    // The reflection picture: left half red, right half green, drawn into a render target.
    IDirect3DSurface8 *savedTarget = nullptr, *savedDepth = nullptr;
    dev_->GetRenderTarget(&savedTarget);
    dev_->GetDepthStencilSurface(&savedDepth);
    IDirect3DTexture8* reflection = nullptr;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &reflection),
              D3D_OK);
    IDirect3DSurface8* level = nullptr;
    reflection->GetSurfaceLevel(0, &level);
    IDirect3DSurface8* depth = nullptr;
    dev_->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth);
    ASSERT_EQ(dev_->SetRenderTarget(level, depth), D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1, 0);
    // Clears the left 16 columns only, which paints the second colour without setting up a draw.
    D3DRECT left{0, 0, 16, 32};
    dev_->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0);
    // Back to the window's buffer before the texture is read as the reflection.
    dev_->SetRenderTarget(savedTarget, savedDepth);

    // White, so modulating by it leaves the reflection's colour unchanged while a third stage
    // still runs.
    IDirect3DTexture8* stone = SolidTexture(0xFFFFFFFF);
    // Sets up and draws the full stage chain with a bump texture of the given colour. It unbinds
    // and releases that texture itself; the reflection and the white texture stay bound until the
    // end of the test.
    auto draw = [&](D3DCOLOR distortion) {
        IDirect3DTexture8* bump = SolidTexture(distortion);
        dev_->SetTexture(0, bump);
        dev_->SetTexture(1, reflection);
        dev_->SetTexture(2, stone);
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, D3DFloatBits(0.5f));
        dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, D3DFloatBits(0.5f));
        dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        dev_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev_->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
        dev_->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 0);
        // Camera-space x in -1..1 to u in 0..1, y to v turned upside down.
        D3DMATRIX t{};
        // The coordinates come from the camera-space position: pixel column 24 has x = -0.25, so u
        // = 0.375, in the red half.
        t._11 = 0.5f, t._22 = -0.5f, t._41 = 0.5f, t._42 = 0.5f;
        dev_->SetTransform(D3DTS_TEXTURE1, &t);
        dev_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        SceneVertex q[4] = {{-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}, {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                            {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0}};
        dev_->SetVertexShader(0x142);
        Clear(0xFF000000);
        EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex)), D3D_OK);
        dev_->SetTexture(0, nullptr);
        bump->Release();
    };
    draw(D3DCOLOR_ARGB(255, 128, 128, 0));  // no distortion
    EXPECT_EQ(Pixel(W / 8, H / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(W * 3 / 8, H / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(W * 5 / 8, H / 2) & 0xFFFFFF, 0x00FF00u);
    // The offset adds 0.25 to u. Column 8 moves from 0.125 to 0.375 and stays red; column 24 moves
    // from 0.375 to 0.625 and turns green.
    draw(D3DCOLOR_ARGB(255, 192, 128, 0));  // du 0.5 x 0.5: a quarter of the picture to the right
    EXPECT_EQ(Pixel(W / 8, H / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(W * 3 / 8, H / 2) & 0xFFFFFF, 0x00FF00u);
    // Textures are unbound before their references are given up.
    for (DWORD s = 0; s < 3; ++s) dev_->SetTexture(s, nullptr);
    stone->Release();
    level->Release();
    depth->Release();
    reflection->Release();
    savedTarget->Release();
    savedDepth->Release();
}

TEST(PresentTest, StretchesTheBackBufferOverTheWindowTheRightWayUp) {
    // A window twice the back buffer's size, as desktop full screen gives.
    TestWindow window(2 * W, 2 * H);
    ASSERT_TRUE(window.Ok());
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = WindowedParams(window.Handle(), W, H);
    IDirect3DDevice8* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), 0, &p, &dev), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
    // A single marked quarter breaks both symmetries, so a picture flipped either way, or one not
    // stretched, would put red in the wrong place.
    D3DRECT topLeft{0, 0, LONG(W / 2), LONG(H / 2)};
    dev->Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    UINT ww = 0, wh = 0;
    auto shown = D3D8ReadWindow(dev, &ww, &wh);
    ASSERT_EQ(ww, 2 * W);
    ASSERT_EQ(wh, 2 * H);
    ASSERT_EQ(shown.size(), size_t(ww) * wh);
    // The red quarter of 32 pixels doubles to 64 in the window. The samples at row and column 60
    // are still inside it, those at 68 just outside.
    EXPECT_EQ(shown[size_t(H / 2) * ww + W / 2] & 0xFFFFFF, 0xFF0000u) << "top-left quarter";
    EXPECT_EQ(shown[size_t(H - 4) * ww + W - 4] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown[size_t(H + 4) * ww + W / 2] & 0xFFFFFF, 0x0000FFu) << "below it";
    EXPECT_EQ(shown[size_t(H / 2) * ww + W + 4] & 0xFFFFFF, 0x0000FFu) << "right of it";
    // Resources the application still holds outlive the device.
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    // Binding and unbinding checks that the device keeps no reference, so the final Release, made
    // after the device is gone, must return 0.
    dev->SetTexture(0, t);
    dev->SetTexture(0, nullptr);
    dev->Release();
    d3d->Release();
    EXPECT_EQ(t->Release(), 0u);
}

// A present waits for the presentation interval the device was made with, sleeping: one
// refresh period since the previous present by default, none when immediate. A frame that took
// longer than the period is not held back further.
TEST(PresentTest, HonoursThePresentationInterval) {
    TestWindow window(W, H);
    ASSERT_TRUE(window.Ok());
    // Time is measured on this clock, so the bounds below can be tight. It is a local object: the
    // clock source has to be set back to null before the function ends.
    win32::TFakeClock clock;
    win32::SetClockSource(&clock);
    const int rate = win32::GLRefreshRate(window.Handle());
    // Integer division drops the fraction: a rate of 60 gives 16666666 ns. The rate must not be
    // zero.
    const std::int64_t periodNs = 1000000000LL / rate;
    const struct {
        const char* what;
        UINT interval;
        int periods;
    } rows[] = {
        {"default", D3DPRESENT_INTERVAL_DEFAULT, 1},
        {"one", 1, 1},
        {"two", 2, 2},
        {"immediate", D3DPRESENT_INTERVAL_IMMEDIATE, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The interval is fixed when a device is created, so every row needs a device of its own.
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = WindowedParams(window.Handle(), W, H);
        p.FullScreen_PresentationInterval = r.interval;
        IDirect3DDevice8* dev = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), 0, &p, &dev), D3D_OK);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);  // the first one sets the pace
        const std::int64_t start = clock.Nanoseconds();
        // Five presents in a row add up the waits, so an error in the pacing grows instead of
        // hiding in a single one.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const std::int64_t waited = clock.Nanoseconds() - start;
        // Sleeps are whole milliseconds, so each wait may end up to a millisecond early.
        EXPECT_GE(waited, 5 * (r.periods * periodNs - 1000000));
        EXPECT_LE(waited, 5 * r.periods * periodNs);
        // A long frame: the next present goes at once.
        clock.AdvanceMs(200);
        const std::int64_t before = clock.Nanoseconds();
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(clock.Nanoseconds(), before);
        dev->Release();
        d3d->Release();
    }
    win32::SetClockSource(nullptr);
}

}  // namespace
