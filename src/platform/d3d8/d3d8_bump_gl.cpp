// The one GLSL program of the back end: the texture stages with a bump-environment stage, run
// per pixel. The vertex side stays fixed function, so texture coordinates arrive generated and
// transformed; only the combiners and the perturbed lookups run here.
#include "d3d8/d3d8_gl.h"

#include <algorithm>
#include <cstdio>

namespace d3d8impl {

namespace {

// Holds the fragment shader that replaces GL's fixed texture combiners for draws with a bump
// stage, and the code that builds it, decides when it is needed and feeds it. Each stage samples
// its texture, combines it with the running colour and, when its colour op is 22, leaves an offset
// that shifts the next stage's lookup. A red of 192 gives (192 - 128) / 128 = 0.5 before the
// matrix. Fog is mixed in here because a fragment shader switches fixed-function fog off.
// BuildProgram must have run before ApplyProgram, which needs its program and uniform locations.
const char* kBumpShader = R"(#version 130
uniform sampler2D tex0, tex1, tex2, tex3;
uniform int stages;
uniform ivec4 colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
uniform mat2 bump0, bump1, bump2;
uniform vec4 factor;
uniform int fogMode;  // as D3DFOGMODE: 0 none, 1 exp, 2 exp2, 3 linear

vec4 pick(int a, vec4 cur, vec4 t) {
    int s = a & 15;
    vec4 v = s == 1 ? cur : s == 2 ? t : s == 3 ? factor : gl_Color;
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 combine(int op, vec4 a1, vec4 a2, vec4 cur, vec4 t) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(2.0 * a1 * a2, 0.0, 1.0);
    if (op == 6) return clamp(4.0 * a1 * a2, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
    if (op == 12) return mix(a2, a1, gl_Color.a);
    if (op == 13) return mix(a2, a1, t.a);
    if (op == 14) return mix(a2, a1, factor.a);
    if (op == 16) return mix(a2, a1, cur.a);
    if (op == 24) return vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));
    return cur;
}

vec4 stage(int i, vec4 cur, vec4 t) {
    vec4 c = cur;
    if (colorOp[i] != 22 && colorOp[i] != 23)
        c.rgb = combine(colorOp[i], pick(colorArg1[i], cur, t), pick(colorArg2[i], cur, t), cur, t).rgb;
    if (alphaOp[i] != 1)
        c.a = combine(alphaOp[i], pick(alphaArg1[i], cur, t), pick(alphaArg2[i], cur, t), cur, t).a;
    return c;
}

vec2 offsetOf(mat2 m, vec4 t) {
    vec2 d = (t.rg * 255.0 - 128.0) / 128.0;
    return m * d;
}

#define coord(i) (gl_TexCoord[i].st / gl_TexCoord[i].q)

void main() {
    vec4 cur = gl_Color;
    vec2 off = vec2(0.0);
    vec4 t;
    if (stages > 0) {
        t = texture2D(tex0, coord(0));
        cur = stage(0, cur, t);
        off = colorOp[0] == 22 ? offsetOf(bump0, t) : vec2(0.0);
    }
    if (stages > 1) {
        t = texture2D(tex1, coord(1) + off);
        cur = stage(1, cur, t);
        off = colorOp[1] == 22 ? offsetOf(bump1, t) : vec2(0.0);
    }
    if (stages > 2) {
        t = texture2D(tex2, coord(2) + off);
        cur = stage(2, cur, t);
        off = colorOp[2] == 22 ? offsetOf(bump2, t) : vec2(0.0);
    }
    if (stages > 3) {
        t = texture2D(tex3, coord(3) + off);
        cur = stage(3, cur, t);
    }
    if (fogMode != 0) {
        float z = abs(gl_FogFragCoord);
        float f = fogMode == 3 ? (gl_Fog.end - z) * gl_Fog.scale
                : fogMode == 1 ? exp(-gl_Fog.density * z) : exp(-pow(gl_Fog.density * z, 2.0));
        cur.rgb = mix(gl_Fog.color.rgb, cur.rgb, clamp(f, 0.0, 1.0));
    }
    gl_FragColor = cur;
}
)";

}  // namespace

// Compiles and links the fragment shader alone, so GL keeps its fixed-function vertex stage. It
// needs a current GL context. Either failure returns early with no uniform locations looked up.
void GLDevice::BuildProgram() {
    GLuint sh = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(sh, 1, &kBumpShader, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(sh, sizeof log, nullptr, log);
        std::fprintf(stderr, "graphics: bump-environment shader: %s\n", log);
        glDeleteShader(sh);
        return;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, sh);
    glLinkProgram(program_);
    // A shader that is still attached is only marked for deletion; GL frees it together with the
    // program.
    glDeleteShader(sh);
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program_);
        // Zero is the value NeedsProgram tests, so a failed link selects the fallback.
        program_ = 0;
        return;
    }
    // glUniform1i writes to the program in use, so it must be current while the samplers are set.
    // They are set once: sampler i reads texture unit i, which ties each stage's texture to the
    // unit of the same number.
    glUseProgram(program_);
    const char* samplers[kShaderStages] = {"tex0", "tex1", "tex2", "tex3"};
    for (int i = 0; i < kShaderStages; ++i) glUniform1i(glGetUniformLocation(program_, samplers[i]), i);
    glUseProgram(0);
    // The order here is a contract with ApplyProgram, whose ops rows are sent to these locations
    // by the same index.
    const char* ops[6] = {"colorOp", "colorArg1", "colorArg2", "alphaOp", "alphaArg1", "alphaArg2"};
    for (int i = 0; i < 6; ++i) opsAt_[i] = glGetUniformLocation(program_, ops[i]);
    const char* bumps[3] = {"bump0", "bump1", "bump2"};
    for (int i = 0; i < 3; ++i) bumpAt_[i] = glGetUniformLocation(program_, bumps[i]);
    stagesAt_ = glGetUniformLocation(program_, "stages");
    factorAt_ = glGetUniformLocation(program_, "factor");
    fogModeAt_ = glGetUniformLocation(program_, "fogMode");
}

// Without the program (it failed to build) such stages fall back to passing the colour on.
bool GLDevice::NeedsProgram(DWORD stages) const {
    // Only stages that are both active and within the shader's reach count; the first bump stage
    // found settles the answer.
    for (DWORD s = 0; s < stages && s < kShaderStages; ++s)
        if (st_->tss[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP || st_->tss[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)
            return program_ != 0;
    return false;
}

// The stage operations, the bump matrices, the texture factor and the fog mode as uniforms;
// the program keeps them, so only those that changed are sent.
void GLDevice::ApplyProgram(DWORD stages, const float factor[4]) {
    // Must come first: the glUniform calls below write to whichever program is current.
    UseProgram(program_);
    SentUniforms& sent = sent_.Uniforms;
    // One row per uniform, one component per stage. A modulate (4) as stage 1's colour op lands in
    // ops[0][1] and is read as colorOp[1]. The values go over unconverted, so the numbers in the
    // shader must stay equal to Direct3D's.
    std::array<GLint, 4> ops[6] = {};
    for (int s = 0; s < kShaderStages; ++s) {
        const DWORD* ts = st_->tss[s];
        ops[0][s] = static_cast<GLint>(ts[D3DTSS_COLOROP]);
        ops[1][s] = static_cast<GLint>(ts[D3DTSS_COLORARG1]);
        ops[2][s] = static_cast<GLint>(ts[D3DTSS_COLORARG2]);
        ops[3][s] = static_cast<GLint>(ts[D3DTSS_ALPHAOP]);
        ops[4][s] = static_cast<GLint>(ts[D3DTSS_ALPHAARG1]);
        ops[5][s] = static_cast<GLint>(ts[D3DTSS_ALPHAARG2]);
    }
    for (int i = 0; i < 6; ++i)
        if (sent.Ops[i].Change(ops[i])) glUniform4iv(opsAt_[i], 1, ops[i].data());
    // Capped at four, the number of samplers the shader has.
    if (GLint n = static_cast<GLint>(std::min<DWORD>(stages, 4)); sent.Stages.Change(n)) glUniform1i(stagesAt_, n);
    // Three matrices suffice: the last stage has no later lookup to shift.
    for (int s = 0; s < 3; ++s) {
        const DWORD* ts = st_->tss[s];
        // Columns: (M00, M01) and (M10, M11), so du moves along the first.
        const std::array<float, 4> m = {D3DBitsFloat(ts[D3DTSS_BUMPENVMAT00]), D3DBitsFloat(ts[D3DTSS_BUMPENVMAT01]),
                                        D3DBitsFloat(ts[D3DTSS_BUMPENVMAT10]), D3DBitsFloat(ts[D3DTSS_BUMPENVMAT11])};
        // With GL_FALSE the four floats are read column by column, so the offset is (M00 * du +
        // M10 * dv, M01 * du + M11 * dv). With du = 0.5, dv = 0, M00 = 0.1 and M01 = 0 the next
        // lookup moves by 0.05 in s.
        if (sent.Bump[s].Change(m)) glUniformMatrix2fv(bumpAt_[s], 1, GL_FALSE, m.data());
    }
    if (sent.Factor.Change(VecOf(factor))) glUniform4fv(factorAt_, 1, factor);
    // Only the mode is sent; the fog colour, density and range come from GL's own fog state
    // through gl_Fog.
    if (GLint fog = static_cast<GLint>(FogMode()); sent.FogMode.Change(fog)) glUniform1i(fogModeAt_, fog);
    programOn_ = true;
}

}  // namespace d3d8impl
