// Draws: the states a draw reads are sent first, then the vertices go to GL as arrays, from
// the vertex buffer's GL buffer or, for user memory and pre-transformed vertices, from memory.
// Array switches and pointers, like the states, go to GL only when they changed.
#include "d3d8/d3d8_gl.h"

#include <cstdint>
#include <cstring>

namespace d3d8impl {

// Turns one draw request into GL calls. The context and target come first, because binding a
// target can itself mark state for sending. The vertex format then decides whether vertices are
// already in screen space and whether they carry a colour or normal, and those answers steer both
// the states and the arrays. DrawArrays works out where each component lies, points GL at it and
// issues the call. What GL was last told is kept in sent_, so each change made here has to go
// through that record or later draws will skip calls they need.
void GLDevice::BackendDraw(const DrawSource& d) {
    Current();
    BindTarget();
    bool pre = (d.FVF & D3DFVF_XYZRHW) != 0;
    bool hasDiffuse = (d.FVF & D3DFVF_DIFFUSE) != 0;
    bool hasNormal = (d.FVF & D3DFVF_NORMAL) != 0;
    ApplyDrawStates(pre, hasDiffuse);
    DrawArrays(d, pre, hasDiffuse, hasNormal);
}

// Components follow the fixed order position, normal, diffuse, specular, texture coordinates. With
// XYZ, normal, diffuse and one coordinate set the offsets are 12 for the normal, 24 for the colour
// and 28 for the coordinates. A specular colour takes its 4 bytes but is not sent.
void GLDevice::DrawArrays(const DrawSource& d, bool pre, bool hasDiffuse, bool hasNormal) {
    UINT offset = pre ? 16 : 12;
    UINT normalOffset = offset;
    if (hasNormal) offset += 12;
    UINT diffuseOffset = offset;
    if (hasDiffuse) offset += 4;
    if (d.FVF & D3DFVF_SPECULAR) offset += 4;
    UINT texOffset = offset;
    bool hasTex = ((d.FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 0;
    GLsizei stride = static_cast<GLsizei>(d.Stride);

    // Pre-transformed vertices: x, y, z and 1/w become (x, y, z, 1) * w for correct perspective.
    const BYTE* base = d.Vertices;
    UINT first = d.FirstVertex, count = d.VertexCount;
    // Indices count from the base vertex, so the range to convert starts there and reaches the
    // highest index used: indices 0, 2, 5 need 6 vertices.
    if (d.Indices) {
        first = static_cast<UINT>(d.BaseVertex);
        count = d.Indices->MaxIndex(d.StartIndex, d.IndexCount) + 1;
    }
    bool clientArrays = pre || !d.Buffer;
    GLuint buffer = 0;
    if (clientArrays) {
        BindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        EnsureBuffer(d.Buffer, d.Buffer->Data, GL_ARRAY_BUFFER);
        // The buffer name is part of each recorded pointer, since GL ties an array pointer to the
        // buffer bound when it is set; equal offsets in two buffers are different pointers.
        buffer = d.Buffer->Name;
    }
    // Client memory is addressed by pointer, a bound buffer by offset.
    auto at = [&](UINT off) -> const void* {
        if (clientArrays) return base + off;
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(off));
    };
    auto array = [](Sent<bool>& slot, GLenum what, bool on) {
        if (!slot.Change(on)) return;
        if (on) glEnableClientState(what);
        else glDisableClientState(what);
    };
    if (pre) {
        positions_.resize(static_cast<size_t>(count) * 4);
        for (UINT i = 0; i < count; ++i) {
            float v[4];
            std::memcpy(v, d.Vertices + static_cast<size_t>(first + i) * d.Stride, sizeof v);
            // With x = 100 and 1/w = 0.5, w is 2 and x is stored as 200; GL's divide by w gives
            // 100 again. A stored 0 would divide by zero, so w becomes 1.
            float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
            float* o = &positions_[static_cast<size_t>(i) * 4];
            o[0] = v[0] * w;
            o[1] = v[1] * w;
            o[2] = v[2] * w;
            o[3] = w;
        }
        // GL reads client memory at draw time, so new contents at the same address need no new
        // call. A resize that moves the storage changes the address and is noticed here.
        if (sent_.VertexPointer.Change({0, 4, GL_FLOAT, 0, positions_.data()}))
            glVertexPointer(4, GL_FLOAT, 0, positions_.data());
        base = d.Vertices + static_cast<size_t>(first) * d.Stride;  // colours and coordinates from here
    } else if (sent_.VertexPointer.Change({buffer, 3, GL_FLOAT, stride, at(0)})) {
        glVertexPointer(3, GL_FLOAT, stride, at(0));
    }
    array(sent_.VertexArray, GL_VERTEX_ARRAY, true);
    if (hasNormal) {
        if (sent_.NormalPointer.Change({buffer, 3, GL_FLOAT, stride, at(normalOffset)}))
            glNormalPointer(GL_FLOAT, stride, at(normalOffset));
        sent_.CurrentNormal.Forget();  // left undefined by a draw from the array
    } else if (sent_.CurrentNormal.Change({0.0f, 0.0f, 0.0f})) {
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    array(sent_.NormalArray, GL_NORMAL_ARRAY, hasNormal);
    if (hasDiffuse) {
        if (sent_.ColorPointer.Change({buffer, GL_BGRA, GL_UNSIGNED_BYTE, stride, at(diffuseOffset)}))
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(diffuseOffset));
        sent_.CurrentColour.Forget();
    } else if (sent_.CurrentColour.Change({1.0f, 1.0f, 1.0f, 1.0f})) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    array(sent_.ColorArray, GL_COLOR_ARRAY, hasDiffuse);
    DWORD stages = ActiveStages();
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
        SentUnit& u = sent_.Units[s];
        bool use = hasTex && (st_->tss[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 0 && s < stages;
        // Compared before ClientUnit, so the client unit is switched only for a pointer that has
        // to be sent.
        if (use && !u.CoordPointer.Is({buffer, 2, GL_FLOAT, stride, at(texOffset)})) {
            ClientUnit(s);
            u.CoordPointer.Assume({buffer, 2, GL_FLOAT, stride, at(texOffset)});
            glTexCoordPointer(2, GL_FLOAT, stride, at(texOffset));
        }
        if (!u.CoordArray.Is(use)) {
            ClientUnit(s);
            array(u.CoordArray, GL_TEXTURE_COORD_ARRAY, use);
        }
    }

    GLenum mode = gl_from_d3dprimitivetype(d.Type);
    if (!d.Indices) {
        glDrawArrays(mode, pre ? 0 : static_cast<GLint>(d.FirstVertex), static_cast<GLsizei>(d.VertexCount));
        return;
    }
    GLenum type = gl_from_d3dindexformat(d.Indices->Format);
    size_t indexOffset = static_cast<size_t>(d.StartIndex) * d.Indices->IndexSize();
    if (clientArrays) {
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Client arrays already start at the base vertex.
        glDrawElements(mode, static_cast<GLsizei>(d.IndexCount), type, d.Indices->Data.data() + indexOffset);
    } else {
        EnsureBuffer(d.Indices, d.Indices->Data, GL_ELEMENT_ARRAY_BUFFER);
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(d.IndexCount), type,
                                 reinterpret_cast<const void*>(indexOffset), d.BaseVertex);
    }
}

}  // namespace d3d8impl
