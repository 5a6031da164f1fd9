// The device's states sent to GL before a draw: render states, fog, viewport, transforms,
// lights, material, and the texture stages as fixed-function combiners. Everything that
// reaches GL state from the Direct3D state tables passes through this file.
#include "d3d8/d3d8_gl.h"

#include <algorithm>

namespace d3d8impl {

namespace {

void Toggle(GLenum capability, bool on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

void LoadRowMajor(const D3DMATRIX& m) { glLoadMatrixf(&m.m[0][0]); }

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

}  // namespace

// Everything a draw reads, sent when it changed since the last draw (the viewport, render
// states and lights by their dirty flags; stages when one of theirs changed).
void GLDevice::ApplyDrawStates(bool pre, bool hasDiffuse) {
    bool lit = st_->rs[D3DRS_LIGHTING] && !pre;
    if (st_->dirty & DirtyViewport) ApplyViewport();
    if (st_->dirty & DirtyRender) ApplyRenderStates();
    ApplyFog();
    // Lights are given under the view matrix: they stay in world space.
    if (lit && (st_->dirty & DirtyLights)) ApplyLights();
    if (lit) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
    bool colourMaterial = lit && hasDiffuse && st_->rs[D3DRS_COLORVERTEX];
    if (lit && ((st_->dirty & DirtyMaterial) || colourMaterialOn_ || colourMaterial)) ApplyMaterial(colourMaterial);
    if (!lit && colourMaterialOn_) {
        glDisable(GL_COLOR_MATERIAL);
        colourMaterialOn_ = false;
        st_->dirty |= DirtyMaterial;
    }
    ApplyTransforms(pre);
    // Stage setup is redone only when something it reads changed.
    bool stagesStale = (st_->dirty & (DirtyStages | DirtyTextures)) || pre != lastPretransformed_ || programOn_;
    for (DWORD st = 0; st < D3DTSS_STAGES && !stagesStale; ++st)
        stagesStale = st_->textures[st] && st_->textures[st]->Dirty;
    if (stagesStale) ApplyStages(pre);
    lastPretransformed_ = pre;
    unsigned applied = DirtyViewport | DirtyRender | DirtyTransforms | DirtyStages | DirtyTextures;
    if (lit) applied |= DirtyLights | DirtyMaterial;
    st_->dirty &= ~applied;
}

void GLDevice::ApplyViewport() {
    glViewport(st_->viewport.X, st_->viewport.Y, st_->viewport.Width, st_->viewport.Height);
    glScissor(st_->viewport.X, st_->viewport.Y, st_->viewport.Width, st_->viewport.Height);
    glDepthRange(st_->viewport.MinZ, st_->viewport.MaxZ);
}

void GLDevice::ApplyMasks() {
    DWORD cw = st_->rs[D3DRS_COLORWRITEENABLE];
    glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
    glDepthMask(st_->rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glStencilMask(st_->rs[D3DRS_STENCILWRITEMASK] & 0xFF);
}

void GLDevice::ApplyRenderStates() {
    const DWORD* rs = st_->rs;
    Toggle(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0);
    glDepthFunc(gl_from_d3dcmpfunc(rs[D3DRS_ZFUNC]));
    if (GLenum face = gl_cullface_from_d3dcull(rs[D3DRS_CULLMODE])) {
        glEnable(GL_CULL_FACE);
        glCullFace(face);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, gl_from_d3dfillmode(rs[D3DRS_FILLMODE]));
    glShadeModel(gl_from_d3dshademode(rs[D3DRS_SHADEMODE]));
    Toggle(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);
    Toggle(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    glBlendFunc(gl_from_d3dblend(rs[D3DRS_SRCBLEND]), gl_from_d3dblend(rs[D3DRS_DESTBLEND]));
    glBlendEquation(gl_from_d3dblendop(rs[D3DRS_BLENDOP]));
    Toggle(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
    glAlphaFunc(gl_from_d3dcmpfunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    Toggle(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
    glStencilFunc(gl_from_d3dcmpfunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                  rs[D3DRS_STENCILMASK] & 0xFF);
    glStencilOp(gl_from_d3dstencilop(rs[D3DRS_STENCILFAIL]), gl_from_d3dstencilop(rs[D3DRS_STENCILZFAIL]),
                gl_from_d3dstencilop(rs[D3DRS_STENCILPASS]));
    ApplyMasks();
    Toggle(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
    float fog[4];
    gl_from_d3dcolor(rs[D3DRS_FOGCOLOR], fog);
    glFogfv(GL_FOG_COLOR, fog);
    glFogf(GL_FOG_START, D3DBitsFloat(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, D3DBitsFloat(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, D3DBitsFloat(rs[D3DRS_FOGDENSITY]));
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    float ambient[4];
    gl_from_d3dcolor(rs[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

DWORD GLDevice::FogMode() const {
    if (!st_->rs[D3DRS_FOGENABLE] || (st_->fvf & D3DFVF_XYZRHW)) return D3DFOG_NONE;
    DWORD m = st_->rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? st_->rs[D3DRS_FOGTABLEMODE] : st_->rs[D3DRS_FOGVERTEXMODE];
    return m <= D3DFOG_LINEAR ? m : D3DFOG_NONE;
}

void GLDevice::ApplyFog() {
    DWORD m = FogMode();
    if (m == D3DFOG_NONE) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, gl_from_d3dfogmode(m));
}

void GLDevice::ApplyTransforms(bool pretransformed) {
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
        // Screen pixels to clip space; pixel centres at whole numbers as in Direct3D.
        float sx = 2.0f / st_->viewport.Width, sy = 2.0f / st_->viewport.Height;
        float tx = (0.5f - static_cast<float>(st_->viewport.X)) * sx - 1.0f;
        float ty = (0.5f - static_cast<float>(st_->viewport.Y)) * sy - 1.0f;
        const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
        glLoadMatrixf(m);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    } else {
        // Turned upside down for the top-first storage, moved half a pixel so that pixel
        // centres fall where Direct3D puts them.
        D3DMATRIX f{};
        f._11 = 1.0f;
        f._22 = -1.0f;
        f._33 = 1.0f;
        f._44 = 1.0f;
        f._41 = 1.0f / st_->viewport.Width;
        f._42 = 1.0f / st_->viewport.Height;
        LoadRowMajor(Multiply(st_->projection, f));
        glMatrixMode(GL_MODELVIEW);
        LoadRowMajor(Multiply(st_->world, st_->view));
    }
}

void GLDevice::ApplyLights() {
    glMatrixMode(GL_MODELVIEW);
    LoadRowMajor(st_->view);
    bool specular = st_->rs[D3DRS_SPECULARENABLE] != 0;
    int gl = 0;
    for (const LightSlot& slot : st_->lights) {
        if (!slot.Enabled || gl >= 8) continue;
        const D3DLIGHT8& l = slot.Light;
        GLenum id = GL_LIGHT0 + gl++;
        glEnable(id);
        const float zero[4] = {0, 0, 0, 1};
        glLightfv(id, GL_AMBIENT, &l.Ambient.r);
        glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(id, GL_SPECULAR, specular ? &l.Specular.r : zero);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels; GL the way to the light.
            const float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(id, GL_POSITION, pos);
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(id, GL_POSITION, pos);
            glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                glLightfv(id, GL_SPOT_DIRECTION, &l.Direction.x);
                glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
                glLightf(id, GL_SPOT_EXPONENT, std::min(128.0f, std::max(0.0f, l.Falloff)));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }
    for (int i = gl; i < glLightsOn_; ++i) glDisable(GL_LIGHT0 + i);
    glLightsOn_ = gl;
}

void GLDevice::ApplyMaterial(bool colourFromVertex) {
    const float zero[4] = {0, 0, 0, 1};
    bool specular = st_->rs[D3DRS_SPECULARENABLE] != 0;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &st_->material.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &st_->material.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &st_->material.Specular.r : zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &st_->material.Emissive.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(128.0f, std::max(0.0f, st_->material.Power)));
    if (colourFromVertex) {
        bool diffuse = st_->rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool ambient = st_->rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        bool emissive = st_->rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        GLenum mode = diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                      : diffuse          ? GL_DIFFUSE
                      : ambient          ? GL_AMBIENT
                      : emissive         ? GL_EMISSION
                                         : 0;
        if (mode) {
            glColorMaterial(GL_FRONT_AND_BACK, mode);
            glEnable(GL_COLOR_MATERIAL);
            colourMaterialOn_ = true;
            return;
        }
    }
    glDisable(GL_COLOR_MATERIAL);
    colourMaterialOn_ = false;
}

// ---- texture stages --------------------------------------------------------------------------

// One half (colour or alpha) of a stage as a GL_COMBINE unit.
void GLDevice::Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
    GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    GLenum src[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                     alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                     alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
    GLenum opd[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                     alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                     alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLCombine c = gl_from_d3dtextureop(op, arg1, arg2, alpha);
    glTexEnvi(GL_TEXTURE_ENV, combine, c.Mode);
    glTexEnvi(GL_TEXTURE_ENV, src[0], gl_source_from_d3dta(c.Arg0));
    glTexEnvi(GL_TEXTURE_ENV, opd[0], gl_operand_from_d3dta(c.Arg0, alpha));
    glTexEnvi(GL_TEXTURE_ENV, src[1], gl_source_from_d3dta(c.Arg1));
    glTexEnvi(GL_TEXTURE_ENV, opd[1], gl_operand_from_d3dta(c.Arg1, alpha));
    if (c.BlendSource) {
        glTexEnvi(GL_TEXTURE_ENV, src[2], c.BlendSource);
        glTexEnvi(GL_TEXTURE_ENV, opd[2], GL_SRC_ALPHA);
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, c.Scale);
}

// Stages in use: up to the first whose colour operation is DISABLE.
DWORD GLDevice::ActiveStages() const {
    DWORD n = 0;
    while (n < D3DTSS_STAGES && st_->tss[n][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++n;
    return n;
}

void GLDevice::ApplySampler(DWORD s, const Texture* t) {
    const DWORD* ts = st_->tss[s];
    GLuint sm = samplers_[s];
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, gl_from_d3dtextureaddress(ts[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, gl_from_d3dtextureaddress(ts[D3DTSS_ADDRESSV]));
    float border[4];
    gl_from_d3dcolor(ts[D3DTSS_BORDERCOLOR], border);
    glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
    DWORD mip = (t && t->Levels.size() > 1) ? ts[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
    glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, gl_magfilter_from_d3dtexf(ts[D3DTSS_MAGFILTER]));
    glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, gl_minfilter_from_d3dtexf(ts[D3DTSS_MINFILTER], mip));
}

void GLDevice::ApplyStages(bool pretransformed) {
    DWORD stages = ActiveStages();
    bool program = NeedsProgram(stages);
    float factor[4];
    gl_from_d3dcolor(st_->rs[D3DRS_TEXTUREFACTOR], factor);
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
        ActiveUnit(s);
        if (s >= stages) {
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        Texture* t = st_->textures[s];
        GLuint name = white_;  // a stage without a texture reads white
        if (t) {
            EnsureTexture(t);
            name = t->Name;
        }
        if (boundTextures_[s] != name) {
            glBindTexture(GL_TEXTURE_2D, name);
            boundTextures_[s] = name;
        }
        ApplySampler(s, t);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        const DWORD* ts = st_->tss[s];
        Combine(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
        Combine(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
        ApplyTexCoords(s, pretransformed);
    }
    ActiveUnit(0);
    if (program) {
        ApplyProgram(stages, factor);
    } else if (programOn_) {
        glUseProgram(0);
        programOn_ = false;
    }
}

void GLDevice::ApplyTexCoords(DWORD s, bool pretransformed) {
    DWORD index = st_->tss[s][D3DTSS_TEXCOORDINDEX];
    DWORD generation = pretransformed ? D3DTSS_TCI_PASSTHRU : (index & 0xFFFF0000u);
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    GLTexGen gen = gl_from_d3dtci(generation);
    for (int c = 0; c < gen.Count; ++c) glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, gen.Mode);
    for (int c = 0; c < 4; ++c) Toggle(enables[c], c < gen.Count);
    // The stage's texture transform; two passed-through coordinates come in as (u, v, 1)
    // in Direct3D, so its third row moves them.
    glMatrixMode(GL_TEXTURE);
    DWORD flags = st_->tss[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    if (flags == D3DTTFF_DISABLE || pretransformed) {
        glLoadIdentity();
    } else {
        D3DMATRIX m = st_->textureMatrix[s];
        if (gen.Count == 0) {
            for (int j = 0; j < 4; ++j) {
                m.m[3][j] = m.m[2][j];
                m.m[2][j] = 0.0f;
            }
        }
        DWORD count = flags & 0xFF;
        if (flags & D3DTTFF_PROJECTED) {
            int q = static_cast<int>(std::min<DWORD>(std::max<DWORD>(count, 1), 4)) - 1;
            for (int i = 0; i < 4; ++i) m.m[i][3] = m.m[i][q];
        } else {
            for (int i = 0; i < 4; ++i) m.m[i][3] = i == 3 ? 1.0f : 0.0f;
        }
        LoadRowMajor(m);
    }
    glMatrixMode(GL_MODELVIEW);
}

void GLDevice::ActiveUnit(DWORD s) {
    glActiveTexture(GL_TEXTURE0 + s);
    activeUnit_ = s;
}

}  // namespace d3d8impl
