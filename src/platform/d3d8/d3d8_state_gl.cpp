// The device's states sent to GL before a draw: render states, fog, viewport, transforms,
// lights, material, and the texture stages as fixed-function combiners. Everything that
// reaches GL state from the Direct3D state tables passes through this file, and through what
// was last sent (d3d8_sent_gl.h): a value GL already holds is not sent again, and a texture
// unit is made active only for a value of its own that changed.
#include "d3d8/d3d8_gl.h"

#include <algorithm>

namespace d3d8impl {

namespace {

// Row-vector order as in Direct3D: the product applies a first, then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

void Switch(GLenum capability, bool on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

}  // namespace

// ---- sending only what changed ---------------------------------------------------------------

void GLDevice::Toggle(int cap, bool on) {
    // Change records the new value as it compares, so the GL call has to follow at once. The index
    // is a SentCap; CapLight0 + 2, for example, switches GL_LIGHT2.
    if (sent_.Caps[cap].Change(on)) Switch(gl_from_sentcap(cap), on);
}

void GLDevice::Unit(DWORD s) {
    if (sent_.ActiveUnit.Change(s)) glActiveTexture(GL_TEXTURE0 + s);
}

void GLDevice::ClientUnit(DWORD s) {
    if (sent_.ClientUnit.Change(s)) glClientActiveTexture(GL_TEXTURE0 + s);
}

// For work that can be done on whichever unit is active: taking the active one avoids a switch.
// Unit 0 is the answer while the active unit is unknown.
DWORD GLDevice::SomeUnit() const {
    const DWORD* active = sent_.ActiveUnit.Known();
    return active ? *active : 0;
}

// The value is compared before Unit is called, so an unchanged switch costs no change of the
// active unit. When it did change, Unit must come before the GL call, because these switches act
// on the active unit.
void GLDevice::UnitToggle(DWORD s, Sent<bool>& slot, GLenum cap, bool on) {
    if (slot.Is(on)) return;
    Unit(s);
    slot.Assume(on);
    Switch(cap, on);
}

void GLDevice::BindTexture(DWORD s, GLuint name) {
    Sent<GLuint>& slot = sent_.Units[s].Texture;
    if (slot.Is(name)) return;
    Unit(s);
    slot.Assume(name);
    glBindTexture(GL_TEXTURE_2D, name);
}

void GLDevice::TexEnv(DWORD s, int e, GLint value) {
    Sent<GLint>& slot = sent_.Units[s].Env[e];
    if (slot.Is(value)) return;
    Unit(s);
    slot.Assume(value);
    glTexEnvi(GL_TEXTURE_ENV, gl_from_sentenv(e), value);
}

void GLDevice::TexEnvScale(DWORD s, bool alpha, float value) {
    Sent<float>& slot = alpha ? sent_.Units[s].AlphaScale : sent_.Units[s].RGBScale;
    if (slot.Is(value)) return;
    Unit(s);
    slot.Assume(value);
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, value);
}

// Compares first, so an unchanged matrix doesn't even change the matrix mode. For GL_TEXTURE the
// caller must have made the right unit active, since GL keeps a texture matrix for each unit and
// this method sets just the mode.
void GLDevice::LoadMatrix(GLenum mode, Sent<Mat4>& slot, const Mat4& m) {
    if (slot.Is(m)) return;
    if (sent_.MatrixMode.Change(GLint(mode))) glMatrixMode(mode);
    slot.Assume(m);
    glLoadMatrixf(m.data());
}

// Two targets are remembered: GL_ARRAY_BUFFER has its own slot, and any other target is taken for
// the element buffer.
void GLDevice::BindBuffer(GLenum target, GLuint name) {
    Sent<GLuint>& slot = target == GL_ARRAY_BUFFER ? sent_.ArrayBuffer : sent_.ElementBuffer;
    if (slot.Change(name)) glBindBuffer(target, name);
}

void GLDevice::UseProgram(GLuint program) {
    if (sent_.Program.Change(program)) glUseProgram(program);
}

// GL drops the bindings of a deleted object to 0, and a vertex array pointer into a deleted
// buffer must be given again even if a new buffer gets the same name.
void GLDevice::ForgetDeleted(char kind, GLuint name) {
    if (kind == 'T') {
        // Without this, a new texture given the deleted one's name would look bound already. If
        // texture 7 was bound and deleted, the slot now holds 0, so binding a new texture 7
        // differs from it and reaches GL.
        for (SentUnit& u : sent_.Units)
            if (u.Texture.Is(name)) u.Texture.Assume(0);
        return;
    }
    for (Sent<GLuint>* b : {&sent_.ArrayBuffer, &sent_.ElementBuffer})
        if (b->Is(name)) b->Assume(0);
    // Forgetting, rather than assuming some value, makes the next pointer go out even if its
    // buffer name, offset and layout equal the old ones.
    auto forget = [name](Sent<ArrayPointer>& p) {
        if (const ArrayPointer* v = p.Known(); v && v->Buffer == name) p.Forget();
    };
    forget(sent_.VertexPointer);
    forget(sent_.NormalPointer);
    forget(sent_.ColorPointer);
    for (SentUnit& u : sent_.Units) forget(u.CoordPointer);
}

// ---- the states of a draw --------------------------------------------------------------------

// Everything a draw reads: the viewport, render states and lights when their dirty flags say
// they changed, stages when one of theirs did; the rest every draw. Only values that differ
// from what GL holds are sent.
void GLDevice::ApplyDrawStates(bool pre, bool hasDiffuse) {
    // Pretransformed vertices are not lit, whatever the render state says. The lights and the
    // material then keep their dirty flags for a later lit draw.
    bool lit = st_->rs[D3DRS_LIGHTING] && !pre;
    if (st_->dirty & DirtyViewport) ApplyViewport();
    if (st_->dirty & DirtyRender) ApplyRenderStates();
    // Runs for each draw because FogMode also reads the vertex format, which can change without
    // the render states being marked.
    ApplyFog();
    // Lights are given under the view matrix: they stay in world space.
    if (lit && (st_->dirty & DirtyLights)) ApplyLights();
    Toggle(CapLighting, lit);
    // Vertex colours can feed the material only in a lit draw whose vertices carry a diffuse
    // colour and with the COLORVERTEX state on.
    bool colourMaterial = lit && hasDiffuse && st_->rs[D3DRS_COLORVERTEX];
    // The dirty flag alone is not enough: once vertex colours have gone into the material, GL no
    // longer holds the values last sent.
    if (lit && ((st_->dirty & DirtyMaterial) || colourMaterialOn_ || colourMaterial)) ApplyMaterial(colourMaterial);
    if (!lit && colourMaterialOn_) {
        Toggle(CapColorMaterial, false);
        colourMaterialOn_ = false;
        sent_.Material.Forget();  // the vertex colours went into it
        // Makes the next lit draw send the material again, even if the application has not touched
        // it since.
        st_->dirty |= DirtyMaterial;
    }
    // Must follow ApplyLights, which leaves the view matrix alone in the modelview slot; this puts
    // in the matrix the vertices need.
    ApplyTransforms(pre);
    // Stage setup is redone only when something it reads changed.
    bool stagesStale = (st_->dirty & (DirtyStages | DirtyTextures)) || pre != lastPretransformed_ || programOn_;
    // An unlocked texture needs uploading even if no stage state changed, and EnsureTexture is
    // reached from here through ApplyStages. The scan stops at the first changed texture.
    for (DWORD st = 0; st < D3DTSS_STAGES && !stagesStale; ++st)
        stagesStale = st_->textures[st] && st_->textures[st]->Dirty;
    if (stagesStale) ApplyStages(pre);
    lastPretransformed_ = pre;
    // Clears the flags of what was handled. An unlit draw leaves DirtyLights and DirtyMaterial
    // standing: if a light is changed before an unlit draw, the next lit draw still sends it.
    unsigned applied = DirtyViewport | DirtyRender | DirtyTransforms | DirtyStages | DirtyTextures;
    if (lit) applied |= DirtyLights | DirtyMaterial;
    st_->dirty &= ~applied;
}

// Y goes to GL as it is: the picture is stored top row first, so Direct3D's row 0 is also GL's row
// 0. The scissor box gets the same rectangle, since glClear heeds a scissor box but not the
// viewport.
void GLDevice::ApplyViewport() {
    const D3DVIEWPORT8& v = st_->viewport;
    std::array<GLint, 4> r{GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height)};
    if (sent_.Viewport.Change(r)) glViewport(r[0], r[1], r[2], r[3]);
    Scissor(r);
    if (sent_.DepthRange.Change({v.MinZ, v.MaxZ})) glDepthRange(v.MinZ, v.MaxZ);
}

void GLDevice::Scissor(const std::array<GLint, 4>& r) {
    if (sent_.Scissor.Change(r)) glScissor(r[0], r[1], r[2], r[3]);
}

void GLDevice::Masks(bool r, bool g, bool b, bool a, bool depth, GLuint stencil) {
    if (sent_.ColorMask.Change({r, g, b, a})) glColorMask(r, g, b, a);
    if (sent_.DepthMask.Change(depth)) glDepthMask(depth ? GL_TRUE : GL_FALSE);
    if (sent_.StencilMask.Change(stencil)) glStencilMask(stencil);
}

// The low four bits of the colour mask stand for red, green, blue and alpha. A mask of 7 writes
// the three colours and keeps the stored alpha; 0 writes no colour at all.
void GLDevice::ApplyMasks() {
    DWORD cw = st_->rs[D3DRS_COLORWRITEENABLE];
    Masks((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0, st_->rs[D3DRS_ZWRITEENABLE] != 0,
          st_->rs[D3DRS_STENCILWRITEMASK] & 0xFF);
}

// Translates the whole group of render states at once. It can run for a single changed state
// because each value is compared with what was last sent, so the others cost a comparison and no
// GL call.
void GLDevice::ApplyRenderStates() {
    const DWORD* rs = st_->rs;
    Toggle(CapDepthTest, rs[D3DRS_ZENABLE] != 0);
    if (GLint f = GLint(gl_from_d3dcmpfunc(rs[D3DRS_ZFUNC])); sent_.DepthFunc.Change(f)) glDepthFunc(GLenum(f));
    GLenum face = gl_cullface_from_d3dcull(rs[D3DRS_CULLMODE]);
    // Face 0 stands for no culling. The face last sent is then left alone, since GL ignores it
    // while culling is off.
    Toggle(CapCullFace, face != 0);
    if (face && sent_.CullFace.Change(GLint(face))) glCullFace(face);
    // The winding is fixed, so the cull mode alone decides which side is dropped.
    if (sent_.FrontFace.Change(GL_CCW)) glFrontFace(GL_CCW);
    if (GLint m = GLint(gl_from_d3dfillmode(rs[D3DRS_FILLMODE])); sent_.PolygonMode.Change(m))
        glPolygonMode(GL_FRONT_AND_BACK, GLenum(m));
    if (GLint m = GLint(gl_from_d3dshademode(rs[D3DRS_SHADEMODE])); sent_.ShadeModel.Change(m)) glShadeModel(GLenum(m));
    Toggle(CapDither, rs[D3DRS_DITHERENABLE] != 0);
    Toggle(CapBlend, rs[D3DRS_ALPHABLENDENABLE] != 0);
    std::array<GLint, 2> blend{GLint(gl_from_d3dblend(rs[D3DRS_SRCBLEND])), GLint(gl_from_d3dblend(rs[D3DRS_DESTBLEND]))};
    if (sent_.BlendFunc.Change(blend)) glBlendFunc(GLenum(blend[0]), GLenum(blend[1]));
    if (GLint e = GLint(gl_from_d3dblendop(rs[D3DRS_BLENDOP])); sent_.BlendEquation.Change(e)) glBlendEquation(GLenum(e));
    Toggle(CapAlphaTest, rs[D3DRS_ALPHATESTENABLE] != 0);
    // Direct3D's reference runs from 0 to 255 and GL's from 0 to 1: 128 becomes 128 / 255, about
    // 0.502. Bits above the low eight are cut off.
    AlphaTest alpha{gl_from_d3dcmpfunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f};
    if (sent_.AlphaFunc.Change(alpha)) glAlphaFunc(alpha.Func, alpha.Ref);
    Toggle(CapStencilTest, rs[D3DRS_STENCILENABLE] != 0);
    // One GL call sets function, reference and mask, so they are remembered together and a change
    // in one sends all three.
    std::array<GLint, 3> sf{GLint(gl_from_d3dcmpfunc(rs[D3DRS_STENCILFUNC])), GLint(rs[D3DRS_STENCILREF] & 0xFF),
                            GLint(rs[D3DRS_STENCILMASK] & 0xFF)};
    if (sent_.StencilFunc.Change(sf)) glStencilFunc(GLenum(sf[0]), sf[1], GLuint(sf[2]));
    std::array<GLint, 3> so{GLint(gl_from_d3dstencilop(rs[D3DRS_STENCILFAIL])),
                            GLint(gl_from_d3dstencilop(rs[D3DRS_STENCILZFAIL])),
                            GLint(gl_from_d3dstencilop(rs[D3DRS_STENCILPASS]))};
    if (sent_.StencilOp.Change(so)) glStencilOp(GLenum(so[0]), GLenum(so[1]), GLenum(so[2]));
    ApplyMasks();
    Toggle(CapNormalize, rs[D3DRS_NORMALIZENORMALS] != 0);
    float fog[4];
    gl_from_d3dcolor(rs[D3DRS_FOGCOLOR], fog);
    if (sent_.FogColour.Change(VecOf(fog))) glFogfv(GL_FOG_COLOR, fog);
    // Direct3D passes these floats as their bit pattern in a DWORD, so they have to be
    // reinterpreted, not converted as numbers: 0x3F800000 means 1.0.
    if (float v = D3DBitsFloat(rs[D3DRS_FOGSTART]); sent_.FogStart.Change(v)) glFogf(GL_FOG_START, v);
    if (float v = D3DBitsFloat(rs[D3DRS_FOGEND]); sent_.FogEnd.Change(v)) glFogf(GL_FOG_END, v);
    if (float v = D3DBitsFloat(rs[D3DRS_FOGDENSITY]); sent_.FogDensity.Change(v)) glFogf(GL_FOG_DENSITY, v);
    if (bool local = rs[D3DRS_LOCALVIEWER] != 0; sent_.LocalViewer.Change(local))
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, local ? GL_TRUE : GL_FALSE);
    float ambient[4];
    gl_from_d3dcolor(rs[D3DRS_AMBIENT], ambient);
    if (sent_.Ambient.Change(VecOf(ambient))) glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Picks the one mode the GL fog will use. Table fog wins when both it and vertex fog are set;
// screen-space vertices and values above D3DFOG_LINEAR give no fog.
DWORD GLDevice::FogMode() const {
    if (!st_->rs[D3DRS_FOGENABLE] || (st_->fvf & D3DFVF_XYZRHW)) return D3DFOG_NONE;
    DWORD m = st_->rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? st_->rs[D3DRS_FOGTABLEMODE] : st_->rs[D3DRS_FOGVERTEXMODE];
    return m <= D3DFOG_LINEAR ? m : D3DFOG_NONE;
}

void GLDevice::ApplyFog() {
    DWORD m = FogMode();
    Toggle(CapFog, m != D3DFOG_NONE);
    // The mode is sent only while fog is on; with fog off GL keeps the old one, and the remembered
    // value stays true.
    if (m != D3DFOG_NONE && sent_.FogMode.Change(gl_from_d3dfogmode(m))) glFogi(GL_FOG_MODE, gl_from_d3dfogmode(m));
}

// Chooses projection and modelview for either vertex kind. The viewport's width and height are
// divisors in both branches, so they must not be 0.
void GLDevice::ApplyTransforms(bool pretransformed) {
    if (pretransformed) {
        // Screen pixels to clip space; pixel centres at whole numbers as in Direct3D.
        float sx = 2.0f / st_->viewport.Width, sy = 2.0f / st_->viewport.Height;
        // With a 640 wide viewport at X 0, sx is 2 / 640, and pixel 0 lands at 0.5 * sx - 1, half
        // a pixel inside the left edge. Subtracting X makes the positions relative to the
        // viewport, as GL's clip space is.
        float tx = (0.5f - static_cast<float>(st_->viewport.X)) * sx - 1.0f;
        float ty = (0.5f - static_cast<float>(st_->viewport.Y)) * sy - 1.0f;
        LoadMatrix(GL_PROJECTION, sent_.Projection, {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1});
        LoadMatrix(GL_MODELVIEW, sent_.Modelview, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    } else {
        // Turned upside down for the top-first storage, moved half a pixel so that pixel
        // centres fall where Direct3D puts them.
        D3DMATRIX f{};
        f._11 = 1.0f;
        f._22 = -1.0f;
        f._33 = 1.0f;
        f._44 = 1.0f;
        // A pixel is 2 / Width wide in clip space after the divide, so 1 / Width is half a pixel.
        // Standing in the fourth row, it is multiplied by w and survives the divide as the same
        // shift at every depth.
        f._41 = 1.0f / st_->viewport.Width;
        f._42 = 1.0f / st_->viewport.Height;
        // No transpose is needed: Direct3D's rows for row vectors lie in memory just like GL's
        // columns for column vectors. The correction is multiplied in last, so it acts on
        // clip-space positions.
        LoadMatrix(GL_PROJECTION, sent_.Projection, MatOf(Multiply(st_->projection, f)));
        // GL has no separate world matrix, so world and view are joined, world first.
        LoadMatrix(GL_MODELVIEW, sent_.Modelview, MatOf(Multiply(st_->world, st_->view)));
    }
}

// Packs the enabled lights into GL's lights from 0 up, so a light's GL number need not be its slot
// number. Enabled lights after the eighth are left out. The light values are not compared with
// earlier ones, so a call sends them all.
void GLDevice::ApplyLights() {
    // GL transforms a light's position and spot direction by the modelview matrix of the moment it
    // is given, so the view has to be loaded before the loop.
    LoadMatrix(GL_MODELVIEW, sent_.Modelview, MatOf(st_->view));
    bool specular = st_->rs[D3DRS_SPECULARENABLE] != 0;
    int gl = 0;
    for (const LightSlot& slot : st_->lights) {
        if (!slot.Enabled || gl >= 8) continue;
        const D3DLIGHT8& l = slot.Light;
        GLenum id = GL_LIGHT0 + gl;
        // id was taken from gl before this step raises it, so the values below go to the light
        // switched on here.
        Toggle(CapLight0 + gl++, true);
        const float zero[4] = {0, 0, 0, 1};
        glLightfv(id, GL_AMBIENT, &l.Ambient.r);
        glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(id, GL_SPECULAR, specular ? &l.Specular.r : zero);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels; GL the way to the light.
            const float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(id, GL_POSITION, pos);
            // Cutoff and attenuation are set back to neutral because the same GL light may have
            // served as a spot or point light before.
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
                // Phi is the whole cone in radians, while GL wants half of it in degrees: Phi 1.0
                // gives about 28.6. GL takes 0 to 90 here, or 180 for no cone, hence the limit.
                glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
                // GL accepts exponents from 0 to 128; a value outside would be refused with an
                // error.
                glLightf(id, GL_SPOT_EXPONENT, std::min(128.0f, std::max(0.0f, l.Falloff)));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }
    // Switches off what an earlier, longer list left on: with three lights in use, GL lights 3 to
    // 7 go off.
    for (int i = gl; i < 8; ++i) Toggle(CapLight0 + i, false);
}

void GLDevice::ApplyMaterial(bool colourFromVertex) {
    // While the colour material was on, the vertex colours went into the material.
    if (colourMaterialOn_) sent_.Material.Forget();
    const Vec4 zero{0, 0, 0, 1};
    bool specular = st_->rs[D3DRS_SPECULARENABLE] != 0;
    const D3DMATERIAL8& m = st_->material;
    auto send = [](Sent<Vec4>& slot, GLenum what, const Vec4& v) {
        if (slot.Change(v)) glMaterialfv(GL_FRONT_AND_BACK, what, v.data());
    };
    send(sent_.Material.Ambient, GL_AMBIENT, {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a});
    send(sent_.Material.Diffuse, GL_DIFFUSE, {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a});
    // With specular off, black goes in instead of the material's colour, so the highlight term
    // adds nothing.
    send(sent_.Material.Specular, GL_SPECULAR,
         specular ? Vec4{m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a} : zero);
    send(sent_.Material.Emission, GL_EMISSION, {m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a});
    if (float p = std::min(128.0f, std::max(0.0f, m.Power)); sent_.Material.Shininess.Change(p))
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, p);
    if (colourFromVertex) {
        bool diffuse = st_->rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool ambient = st_->rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        bool emissive = st_->rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        // glColorMaterial follows one mode at a time. Diffuse and ambient have a joint mode;
        // emissive is taken when neither of them comes from the vertex, and 0 means that none of
        // the three does.
        GLenum mode = diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                      : diffuse          ? GL_DIFFUSE
                      : ambient          ? GL_AMBIENT
                      : emissive         ? GL_EMISSION
                                         : 0;
        if (mode) {
            if (sent_.ColorMaterialMode.Change(GLint(mode))) glColorMaterial(GL_FRONT_AND_BACK, mode);
            Toggle(CapColorMaterial, true);
            colourMaterialOn_ = true;
            return;
        }
    }
    // Reached when the vertices give no colour or when no source names COLOR1: the material then
    // stays as sent above.
    Toggle(CapColorMaterial, false);
    colourMaterialOn_ = false;
}

// ---- texture stages --------------------------------------------------------------------------

// One half (colour or alpha) of a stage as a GL_COMBINE unit.
void GLDevice::Combine(DWORD s, bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
    // The converted operation names GL's combine mode, its arguments and a scale. By the SentEnv
    // order an operand lies three places after its source: for colour, source 0 is entry 3 and its
    // operand entry 6; for alpha they are 9 and 12.
    GLCombine c = gl_from_d3dtextureop(op, arg1, arg2, alpha);
    int base = alpha ? EnvSrc0Alpha : EnvSrc0RGB;  // sources, then operands, three each
    TexEnv(s, alpha ? EnvCombineAlpha : EnvCombineRGB, GLint(c.Mode));
    TexEnv(s, base, GLint(gl_source_from_d3dta(c.Arg0)));
    TexEnv(s, base + 3, GLint(gl_operand_from_d3dta(c.Arg0, alpha)));
    TexEnv(s, base + 1, GLint(gl_source_from_d3dta(c.Arg1)));
    TexEnv(s, base + 4, GLint(gl_operand_from_d3dta(c.Arg1, alpha)));
    // Only some operations blend by a third source. For the others its entries keep their old
    // values, which is harmless as long as the mode doesn't read them.
    if (c.BlendSource) {
        TexEnv(s, base + 2, GLint(c.BlendSource));
        TexEnv(s, base + 5, GL_SRC_ALPHA);
    }
    TexEnvScale(s, alpha, c.Scale);
}

// Stages in use: up to the first whose colour operation is DISABLE.
DWORD GLDevice::ActiveStages() const {
    // A stage after the first disabled one doesn't count, even if it has an operation: MODULATE,
    // DISABLE, ADD gives 1.
    DWORD n = 0;
    while (n < D3DTSS_STAGES && st_->tss[n][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++n;
    return n;
}

// Sampler values are set on the sampler object by name, so no unit has to be made active here.
void GLDevice::ApplySampler(DWORD s, const Texture* t) {
    const DWORD* ts = st_->tss[s];
    SentUnit& u = sent_.Units[s];
    GLuint sm = samplers_[s];
    auto send = [sm](Sent<GLint>& slot, GLenum what, GLint v) {
        if (slot.Change(v)) glSamplerParameteri(sm, what, v);
    };
    send(u.WrapS, GL_TEXTURE_WRAP_S, gl_from_d3dtextureaddress(ts[D3DTSS_ADDRESSU]));
    send(u.WrapT, GL_TEXTURE_WRAP_T, gl_from_d3dtextureaddress(ts[D3DTSS_ADDRESSV]));
    float border[4];
    gl_from_d3dcolor(ts[D3DTSS_BORDERCOLOR], border);
    if (u.Border.Change(VecOf(border))) glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
    // Without a texture, or with a single level, the stage's mip filter is overruled: there are no
    // smaller levels to choose from.
    DWORD mip = (t && t->Levels.size() > 1) ? ts[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
    send(u.MagFilter, GL_TEXTURE_MAG_FILTER, gl_magfilter_from_d3dtexf(ts[D3DTSS_MAGFILTER]));
    send(u.MinFilter, GL_TEXTURE_MIN_FILTER, gl_minfilter_from_d3dtexf(ts[D3DTSS_MINFILTER], mip));
}

// Sets up the stages in use, switches texturing off on the units behind them, then settles whether
// a program takes over. NeedsProgram is asked once, for the whole set of stages.
void GLDevice::ApplyStages(bool pretransformed) {
    DWORD stages = ActiveStages();
    bool program = NeedsProgram(stages);
    float factor[4];
    gl_from_d3dcolor(st_->rs[D3DRS_TEXTUREFACTOR], factor);
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
        SentUnit& u = sent_.Units[s];
        if (s >= stages) {
            UnitToggle(s, u.Texture2D, GL_TEXTURE_2D, false);
            continue;
        }
        Texture* t = st_->textures[s];
        GLuint name = white_;  // a stage without a texture reads white
        if (t) {
            EnsureTexture(t, s);
            name = t->Name;
        }
        // Needed even after EnsureTexture, which returns without binding when the texture is
        // unchanged.
        BindTexture(s, name);
        ApplySampler(s, t);
        UnitToggle(s, u.Texture2D, GL_TEXTURE_2D, true);
        TexEnv(s, EnvMode, GL_COMBINE);
        // Direct3D has one texture factor for all stages, while GL keeps a constant colour per
        // unit, so each stage in use gets its own copy.
        if (!u.EnvColour.Is(VecOf(factor))) {
            Unit(s);
            u.EnvColour.Assume(VecOf(factor));
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        }
        const DWORD* ts = st_->tss[s];
        Combine(s, false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
        Combine(s, true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
        ApplyTexCoords(s, pretransformed);
    }
    if (program) {
        ApplyProgram(stages, factor);
    } else if (programOn_) {
        UseProgram(0);
        programOn_ = false;
    }
}

void GLDevice::ApplyTexCoords(DWORD s, bool pretransformed) {
    SentUnit& u = sent_.Units[s];
    DWORD index = st_->tss[s][D3DTSS_TEXCOORDINDEX];
    // The upper half of the value says how coordinates are generated, the lower half which set to
    // read. 0x10001 therefore asks for generation mode 0x10000. Pretransformed vertices use their
    // own coordinates regardless.
    DWORD generation = pretransformed ? D3DTSS_TCI_PASSTHRU : (index & 0xFFFF0000u);
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    GLTexGen gen = gl_from_d3dtci(generation);
    for (int c = 0; c < gen.Count; ++c) {
        if (u.GenMode[c].Is(gen.Mode)) continue;
        Unit(s);
        u.GenMode[c].Assume(gen.Mode);
        glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, gen.Mode);
    }
    // Coordinates past the generated ones are switched off explicitly: a count of 3 turns S, T and
    // R on and Q off, a count of 0 turns all four off.
    for (int c = 0; c < 4; ++c) UnitToggle(s, u.Gen[c], enables[c], c < gen.Count);
    // The stage's texture transform; two passed-through coordinates come in as (u, v, 1)
    // in Direct3D, so its third row moves them.
    DWORD flags = st_->tss[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    D3DMATRIX m{};
    if (flags == D3DTTFF_DISABLE || pretransformed) {
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    } else {
        m = st_->textureMatrix[s];
        // GL fills two given coordinates up to (u, v, 0, 1), so the third row would have no effect
        // and the fourth would act instead. Moving the row down keeps the shift: 0.25 in _31 ends
        // in _41 and still adds 0.25 to u.
        if (gen.Count == 0) {
            for (int j = 0; j < 4; ++j) {
                m.m[3][j] = m.m[2][j];
                m.m[2][j] = 0.0f;
            }
        }
        DWORD count = flags & 0xFF;
        if (flags & D3DTTFF_PROJECTED) {
            // The last counted coordinate is Direct3D's divisor, while GL divides by q. With a
            // count of 3 the index is 2, so the third column is copied into the fourth. The limits
            // keep the index within 0 to 3.
            int q = static_cast<int>(std::min<DWORD>(std::max<DWORD>(count, 1), 4)) - 1;
            for (int i = 0; i < 4; ++i) m.m[i][3] = m.m[i][q];
        } else {
            // Without projection the fourth column passes the incoming q through unchanged, so an
            // incoming 1 makes GL's divide do nothing.
            for (int i = 0; i < 4; ++i) m.m[i][3] = i == 3 ? 1.0f : 0.0f;
        }
    }
    Mat4 matrix = MatOf(m);
    if (u.Matrix.Is(matrix)) return;
    // The texture matrix belongs to the active unit, and LoadMatrix sets only the matrix mode, so
    // the unit has to be chosen first.
    Unit(s);
    LoadMatrix(GL_TEXTURE, u.Matrix, matrix);
}

}  // namespace d3d8impl
