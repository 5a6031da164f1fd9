// Direct3D values to their OpenGL counterparts, one converter per kind, for the files of the
// OpenGL back end. Values Direct3D does not define fall back as the device has always treated
// them (the last case of each switch).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "d3d8/d3d8.h"

namespace d3d8impl {

inline void gl_from_d3dcolor(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

inline GLenum gl_from_d3dcmpfunc(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

inline GLenum gl_from_d3dblend(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

inline GLenum gl_from_d3dblendop(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    default: return GL_FUNC_ADD;
    }
}

// Direct3D's saturating steps are GL's plain ones; its wrapping steps GL's _WRAP ones.
inline GLenum gl_from_d3dstencilop(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// The face GL culls (0: none). Direct3D names the winding it removes; the upside-down storage
// turns its clockwise into GL's counter-clockwise, which is GL's front face.
inline GLenum gl_cullface_from_d3dcull(DWORD cull) {
    switch (cull) {
    case D3DCULL_NONE: return 0;
    case D3DCULL_CW: return GL_FRONT;
    default: return GL_BACK;
    }
}

inline GLenum gl_from_d3dfillmode(DWORD fill) {
    switch (fill) {
    case D3DFILL_POINT: return GL_POINT;
    case D3DFILL_WIREFRAME: return GL_LINE;
    default: return GL_FILL;
    }
}

inline GLenum gl_from_d3dshademode(DWORD shade) { return shade == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH; }

inline GLint gl_from_d3dfogmode(DWORD mode) {
    switch (mode) {
    case D3DFOG_LINEAR: return GL_LINEAR;
    case D3DFOG_EXP: return GL_EXP;
    default: return GL_EXP2;
    }
}

inline GLenum gl_from_d3dprimitivetype(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

inline GLenum gl_from_d3dindexformat(D3DFORMAT f) {
    return f == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

inline GLbitfield gl_from_d3dclear(DWORD flags) {
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    return bits;
}

inline GLint gl_from_d3dtextureaddress(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

inline GLint gl_magfilter_from_d3dtexf(DWORD mag) { return mag >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

// `mip` is the stage's mip filter, D3DTEXF_NONE for a texture of one level.
inline GLint gl_minfilter_from_d3dtexf(DWORD min, DWORD mip) {
    bool linear = min >= D3DTEXF_LINEAR;
    if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// How a texture of a format is stored and uploaded: the top-first rows go up as they are.
struct GLPixelFormat {
    GLint internal;
    GLenum format, type;
};

inline GLPixelFormat gl_from_d3dformat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case D3DFMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}

// Storage of a colour renderbuffer (the back buffer and its resolve copy).
inline GLenum gl_renderbuffer_from_d3dformat(D3DFORMAT f) { return f == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGBA8; }

// ---- texture stages as GL_COMBINE units ------------------------------------------------------

// Where a stage argument reads from.
inline GLenum gl_source_from_d3dta(DWORD arg) {
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT: return GL_PREVIOUS;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    default: return GL_PRIMARY_COLOR;
    }
}

// Which part of it, for the colour (alpha false) or the alpha half of a stage.
inline GLenum gl_operand_from_d3dta(DWORD arg, bool alpha) {
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half of a stage's operation: the combine mode, its scale, the alpha that picks between
// the arguments of a blend (0: none), and the two arguments in GL's order.
struct GLCombine {
    GLenum Mode = GL_MODULATE;
    float Scale = 1.0f;
    GLenum BlendSource = 0;
    DWORD Arg0, Arg1;
};

inline GLCombine gl_from_d3dtextureop(DWORD op, DWORD arg1, DWORD arg2, bool alpha) {
    GLCombine c;
    c.Arg0 = arg1;
    c.Arg1 = arg2;
    switch (op) {
    case D3DTOP_SELECTARG1: c.Mode = GL_REPLACE; break;
    case D3DTOP_SELECTARG2:
        c.Mode = GL_REPLACE;
        c.Arg0 = arg2;
        break;
    case D3DTOP_MODULATE2X: c.Scale = 2.0f; break;
    case D3DTOP_MODULATE4X: c.Scale = 4.0f; break;
    case D3DTOP_ADD: c.Mode = GL_ADD; break;
    case D3DTOP_ADDSIGNED: c.Mode = GL_ADD_SIGNED; break;
    case D3DTOP_SUBTRACT: c.Mode = GL_SUBTRACT; break;
    case D3DTOP_BLENDDIFFUSEALPHA: c.Mode = GL_INTERPOLATE; c.BlendSource = GL_PRIMARY_COLOR; break;
    case D3DTOP_BLENDTEXTUREALPHA: c.Mode = GL_INTERPOLATE; c.BlendSource = GL_TEXTURE; break;
    case D3DTOP_BLENDFACTORALPHA: c.Mode = GL_INTERPOLATE; c.BlendSource = GL_CONSTANT; break;
    case D3DTOP_BLENDCURRENTALPHA: c.Mode = GL_INTERPOLATE; c.BlendSource = GL_PREVIOUS; break;
    case D3DTOP_DOTPRODUCT3: c.Mode = alpha ? GL_REPLACE : GL_DOT3_RGBA; break;
    // A bump-environment stage without the program passes the colour on unchanged.
    case D3DTOP_DISABLE:
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE:
        c.Mode = GL_REPLACE;
        c.Arg0 = D3DTA_CURRENT;
        break;
    default: break;  // MODULATE
    }
    return c;
}

// Texture coordinates a stage generates: the GL generation mode and how many of s, t, r, q it
// fills (0: the vertex's own coordinates pass through).
struct GLTexGen {
    GLint Mode = 0;
    int Count = 0;
};

inline GLTexGen gl_from_d3dtci(DWORD generation) {
    switch (generation) {
    case D3DTSS_TCI_CAMERASPACENORMAL: return {GL_NORMAL_MAP, 3};
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: return {GL_REFLECTION_MAP, 3};
    case D3DTSS_TCI_CAMERASPACEPOSITION: return {GL_EYE_LINEAR, 4};
    default: return {};
    }
}

}  // namespace d3d8impl
