// What the OpenGL back end last sent to GL, per texture unit and for the fixed-function state,
// so that a draw sends only what changed. Every entry starts unknown and goes back to unknown
// whenever GL may have been changed behind the back end (device creation, every Reset); an
// unknown entry is always sent.
#pragma once

#include "d3d8/d3d8_convert.h"

#include <array>
#include <cstring>

namespace d3d8impl {

// One remembered value of a plain type without padding, compared bit for bit.
template <typename T>
class Sent {
public:
    // True when v differs from what was sent (or nothing is known): the caller sends it now.
    bool Change(const T& v) {
        if (known_ && std::memcmp(&value_, &v, sizeof(T)) == 0) return false;
        value_ = v;
        known_ = true;
        return true;
    }
    // GL holds v by some other way (a call that changes it as a side effect).
    void Assume(const T& v) {
        value_ = v;
        known_ = true;
    }
    void Forget() { known_ = false; }
    bool Is(const T& v) const { return known_ && std::memcmp(&value_, &v, sizeof(T)) == 0; }
    const T* Known() const { return known_ ? &value_ : nullptr; }

private:
    T value_{};
    bool known_ = false;
};

using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;

inline Vec4 VecOf(const float v[4]) { return {v[0], v[1], v[2], v[3]}; }
inline Mat4 MatOf(const D3DMATRIX& m) {
    Mat4 r;
    std::memcpy(r.data(), &m.m[0][0], sizeof r);
    return r;
}

// A vertex array pointer with the buffer it was given under.
struct ArrayPointer {
    GLuint Buffer;
    GLint Size;
    GLenum Type;
    GLsizei Stride;
    const void* At;
};

struct AlphaTest {
    GLenum Func;
    float Ref;
};

// The switches of glEnable / glDisable the back end uses outside the texture units.
enum SentCap : int {
    CapDepthTest,
    CapCullFace,
    CapDither,
    CapBlend,
    CapAlphaTest,
    CapStencilTest,
    CapNormalize,
    CapFog,
    CapLighting,
    CapColorMaterial,
    CapLight0,  // ... CapLight0 + 7
    CapCount = CapLight0 + 8,
};

inline GLenum gl_from_sentcap(int c) {
    static const GLenum caps[CapLight0] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_DITHER,    GL_BLEND,    GL_ALPHA_TEST,
                                           GL_STENCIL_TEST, GL_NORMALIZE, GL_FOG, GL_LIGHTING, GL_COLOR_MATERIAL};
    return c >= CapLight0 ? GLenum(GL_LIGHT0 + (c - CapLight0)) : caps[c];
}

// The GL_TEXTURE_ENV values a stage sets, by their place here.
enum SentEnv : int {
    EnvMode,
    EnvCombineRGB,
    EnvCombineAlpha,
    EnvSrc0RGB,
    EnvSrc1RGB,
    EnvSrc2RGB,
    EnvOperand0RGB,
    EnvOperand1RGB,
    EnvOperand2RGB,
    EnvSrc0Alpha,
    EnvSrc1Alpha,
    EnvSrc2Alpha,
    EnvOperand0Alpha,
    EnvOperand1Alpha,
    EnvOperand2Alpha,
    EnvCount,
};

inline GLenum gl_from_sentenv(int e) {
    static const GLenum names[EnvCount] = {
        GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB,     GL_COMBINE_ALPHA,   GL_SRC0_RGB,        GL_SRC1_RGB,
        GL_SRC2_RGB,         GL_OPERAND0_RGB,    GL_OPERAND1_RGB,    GL_OPERAND2_RGB,    GL_SRC0_ALPHA,
        GL_SRC1_ALPHA,       GL_SRC2_ALPHA,      GL_OPERAND0_ALPHA,  GL_OPERAND1_ALPHA,  GL_OPERAND2_ALPHA};
    return names[e];
}

// One texture unit: its binding and fixed-function texturing, its sampler object's values and
// its coordinate array.
struct SentUnit {
    Sent<GLuint> Texture;
    Sent<bool> Texture2D;
    Sent<GLint> Env[EnvCount];
    Sent<float> RGBScale, AlphaScale;
    Sent<Vec4> EnvColour;
    Sent<bool> Gen[4];
    Sent<GLint> GenMode[4];
    Sent<Mat4> Matrix;
    Sent<GLint> WrapS, WrapT, MagFilter, MinFilter;
    Sent<Vec4> Border;
    Sent<bool> CoordArray;
    Sent<ArrayPointer> CoordPointer;
};

struct SentMaterial {
    Sent<Vec4> Ambient, Diffuse, Specular, Emission;
    Sent<float> Shininess;
    void Forget() {
        Ambient.Forget();
        Diffuse.Forget();
        Specular.Forget();
        Emission.Forget();
        Shininess.Forget();
    }
};

// The bump-environment program's uniforms (kept by the program object itself).
struct SentUniforms {
    Sent<std::array<GLint, 4>> Ops[6];
    Sent<GLint> Stages, FogMode;
    Sent<std::array<float, 4>> Bump[3];
    Sent<Vec4> Factor;
};

struct SentState {
    Sent<bool> Caps[CapCount];
    Sent<GLint> DepthFunc, CullFace, FrontFace, PolygonMode, ShadeModel, BlendEquation;
    Sent<std::array<GLint, 2>> BlendFunc;
    Sent<AlphaTest> AlphaFunc;
    Sent<std::array<GLint, 3>> StencilFunc, StencilOp;
    Sent<std::array<bool, 4>> ColorMask;
    Sent<bool> DepthMask;
    Sent<GLuint> StencilMask;
    Sent<Vec4> FogColour;
    Sent<float> FogStart, FogEnd, FogDensity;
    Sent<GLint> FogMode;
    Sent<bool> LocalViewer;
    Sent<Vec4> Ambient;
    Sent<std::array<GLint, 4>> Viewport, Scissor;
    Sent<std::array<double, 2>> DepthRange;
    Sent<GLint> MatrixMode;
    Sent<Mat4> Projection, Modelview;
    SentMaterial Material;
    Sent<GLint> ColorMaterialMode;
    Sent<DWORD> ActiveUnit, ClientUnit;
    SentUnit Units[D3DTSS_STAGES];
    Sent<GLuint> ArrayBuffer, ElementBuffer;
    Sent<bool> VertexArray, NormalArray, ColorArray;
    Sent<ArrayPointer> VertexPointer, NormalPointer, ColorPointer;
    Sent<Vec4> CurrentColour;
    Sent<std::array<float, 3>> CurrentNormal;
    Sent<GLuint> Program;
    SentUniforms Uniforms;

    // Everything unknown.
    void Forget() { *this = SentState{}; }
};

}  // namespace d3d8impl
