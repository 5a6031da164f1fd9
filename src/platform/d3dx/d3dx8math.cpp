/*
 * Implements vector, matrix, quaternion, plane and colour math as free functions over plain
 * structs, with no state kept between calls. Results are worked out completely in locals or
 * temporaries before the out parameter is written, so out may be the same object as an input.
 * Larger operations build on smaller ones: the matrix operators go through D3DXMatrixMultiply,
 * point transforms through D3DXVec4Transform, and determinant and inverse through one shared
 * helper. Points are row vectors, so in a product the left factor acts first and translation sits
 * in the bottom row. Apart from the optional determinant, pointer arguments must not be null.
 */
#include "d3dx/d3dx8math.h"

#include <algorithm>
#include <cmath>

// ---- types -----------------------------------------------------------------------------------

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14,
                       float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34,
                       float f41, float f42, float f43, float f44)
    : D3DMATRIX{} {
    // Arguments arrive row by row, so f41, f42 and f43 are the translation of an affine matrix,
    // not the last column.
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &b);
    return r;
}

// Here this is both destination and left operand, which works because D3DXMatrixMultiply fills a
// local before storing. The right operand acts after the transform already held.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b) {
    D3DXMatrixMultiply(this, this, &b);
    return *this;
}

// There is no tolerance: matrices that differ only by rounding are unequal, and one holding a NaN
// is not even equal to itself. 0.0 and -0.0 do compare equal.
bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != b.m[r][c]) return false;
    return true;
}

// The left operand turns first, the same order as for matrices, so for unit quaternions a chain of
// rotations reads alike in both forms.
D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

// Dividing by 255 rather than 256 makes a full byte exactly 1.0. For example 0x80FF0000 gives r =
// 1, g = b = 0 and a = 128/255, about 0.502.
D3DXCOLOR::D3DXCOLOR(D3DCOLOR argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) / 255.0f),
      g(static_cast<float>((argb >> 8) & 0xFF) / 255.0f),
      b(static_cast<float>(argb & 0xFF) / 255.0f),
      a(static_cast<float>((argb >> 24) & 0xFF) / 255.0f) {}

namespace {

DWORD ChannelByte(float v) {
    // NaN fails both comparisons and becomes 0.
    if (!(v > 0.0f)) return 0;
    // Large values and infinity must stop here, because converting a float that does not fit the
    // integer type is undefined.
    if (v >= 1.0f) return 255;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    // Since v is below 1 here, the result cannot pass 255.
    return static_cast<DWORD>(v * 255.0f + 0.5f);
}

} // namespace

// The shifted channels can be joined with a plain OR because ChannelByte stays within 0..255; a
// larger value would spill into the neighbouring channel.
D3DXCOLOR::operator D3DCOLOR() const {
    return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

// ---- 3-vectors -------------------------------------------------------------------------------

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

// Leaves out the square root, so it is the cheaper choice when lengths are only compared with each
// other.
float D3DXVec3LengthSq(const D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// Operand order sets the sign: (1,0,0) x (0,1,0) = (0,0,1), and swapping a and b gives (0,0,-1).
// Parallel or zero inputs give a zero vector.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
    return out;
}

// s is not clamped, so values outside 0..1 extrapolate past a or b. With components 2 and 10, s =
// 0.25 gives 4 and s = 1.5 gives 14.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

// Works per component, so the result can mix a and b and equal neither. Folding points through
// this and D3DXVec3Maximize yields the corners of their bounding box. If either component is NaN,
// std::min returns the one from a.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float len = D3DXVec3Length(v);
    // The test is for exactly zero, but very small vectors also end up here: components near 1e-30
    // have squares that underflow to zero in float.
    if (len == 0.0f) {
        *out = D3DXVECTOR3();
        return out;
    }
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
    return out;
}

// Setting w to 1 is what lets the bottom row, the translation, take part.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 p(v->x, v->y, v->z, 1.0f);
    return D3DXVec4Transform(out, &p, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    // For an affine matrix w comes out as 1 and the division changes nothing. With
    // D3DXMatrixPerspectiveFovLH w is the view-space z, so the point must not lie in the plane of
    // the eye, where w is 0.
    D3DXVec3Transform(&r, v, m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

// The result is not renormalised, so scaling in the matrix changes its length. Under non-uniform
// scaling a surface normal needs the inverse transpose to stay perpendicular to its surface.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    *out = D3DXVECTOR3(x * m->_11 + y * m->_21 + z * m->_31,
                       x * m->_12 + y * m->_22 + z * m->_32,
                       x * m->_13 + y * m->_23 + z * m->_33);
    return out;
}

// ---- 2- and 4-vectors ------------------------------------------------------------------------

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }

float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4Dot(v, v)); }

float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// The length covers all four components, w included, so this is not the division by w that
// D3DXVec3TransformCoord performs.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const float len = D3DXVec4Length(v);
    if (len == 0.0f) {
        *out = D3DXVECTOR4();
        return out;
    }
    *out = D3DXVECTOR4(v->x / len, v->y / len, v->z / len, v->w / len);
    return out;
}

// Each output component is the dot product of v with one column of the matrix, as the row-vector
// convention requires.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z, w = v->w;
    *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + w * m->_41,
                       x * m->_12 + y * m->_22 + z * m->_32 + w * m->_42,
                       x * m->_13 + y * m->_23 + z * m->_33 + w * m->_43,
                       x * m->_14 + y * m->_24 + z * m->_34 + w * m->_44);
    return out;
}

// ---- matrices --------------------------------------------------------------------------------

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Uses the exact comparison, so a matrix that is the identity only up to rounding, such as a
// rotation by 2 * D3DX_PI, returns false.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    return *m == id;
}

namespace {

// The 4x4 determinant and, when asked, the adjugate, by 2x2 minors, in double precision.
double Adjugate(const D3DXMATRIX& a, double adj[4][4]) {
    const auto& m = a.m;
    // s0 to s5 are the minors of the top two rows for the column pairs 01, 02, 03, 12, 13 and 23.
    // Widening first matters: a product of two floats fits a double exactly, so nothing is lost
    // before the subtraction.
    const double s0 = double(m[0][0]) * m[1][1] - double(m[1][0]) * m[0][1];
    const double s1 = double(m[0][0]) * m[1][2] - double(m[1][0]) * m[0][2];
    const double s2 = double(m[0][0]) * m[1][3] - double(m[1][0]) * m[0][3];
    const double s3 = double(m[0][1]) * m[1][2] - double(m[1][1]) * m[0][2];
    const double s4 = double(m[0][1]) * m[1][3] - double(m[1][1]) * m[0][3];
    const double s5 = double(m[0][2]) * m[1][3] - double(m[1][2]) * m[0][3];
    // c0 to c5 are the same column pairs taken from the bottom two rows.
    const double c5 = double(m[2][2]) * m[3][3] - double(m[3][2]) * m[2][3];
    const double c4 = double(m[2][1]) * m[3][3] - double(m[3][1]) * m[2][3];
    const double c3 = double(m[2][1]) * m[3][2] - double(m[3][1]) * m[2][2];
    const double c2 = double(m[2][0]) * m[3][3] - double(m[3][0]) * m[2][3];
    const double c1 = double(m[2][0]) * m[3][2] - double(m[3][0]) * m[2][2];
    const double c0 = double(m[2][0]) * m[3][1] - double(m[3][0]) * m[2][1];
    // Laplace expansion along the top two rows: each s is paired with the c of the two remaining
    // columns. For diag(2, 3, 4, 1), s0 = 6 and c5 = 4 are the only nonzero pair, giving 24.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (adj) {
        // The cofactors are stored already transposed, so adj / det is the inverse with no further
        // step. For diag(2, 3, 4, 1) this element is 3 * 4 = 12, and 12 / 24 = 1/2.
        adj[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
        adj[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
        adj[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
        adj[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
        adj[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
        adj[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
        adj[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
        adj[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
        adj[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
        adj[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
        adj[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
        adj[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
        adj[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
        adj[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
        adj[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
        adj[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
    }
    return det;
}

} // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return static_cast<float>(Adjugate(*m, nullptr)); }

// Order matters: scaling by 2 times a translation by 1 along x takes x = 3 to 7, while the reverse
// product takes it to 8.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

// For a pure rotation the transpose is also the inverse. The local r is needed for in-place use,
// where the first swapped elements would otherwise be overwritten before they are read.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    double adj[4][4];
    const double det = Adjugate(*m, adj);
    // Written before the singular test, so the caller receives it on failure too. Judge success by
    // the return value: a uniform scale of 1e-16 has determinant 1e-48, which becomes 0 as a float
    // although the inverse is still computed.
    if (determinant) *determinant = static_cast<float>(det);
    // Only an exact zero, an infinity or a NaN is rejected. A nearly singular matrix passes and
    // can yield very large elements.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    const double inv = 1.0 / det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(adj[i][j] * inv);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// The offsets affect points with w = 1; directions sent through D3DXVec3TransformNormal do not
// move.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// A positive angle turns +y towards +z: at a quarter turn (0,1,0) becomes (0,0,1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +z towards +x, which is why the minus sign sits in the first row here and
// not below the diagonal.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Rodrigues' formula, laid out for row vectors. With the axis (0,0,1) it reduces to the
    // D3DXMatrixRotationZ matrix. The axis needs a nonzero length: a zero one leaves just the
    // cosine on the diagonal, which is a scale and not a rotation.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = n.x, y = n.y, z = n.z;
    *out = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,
                      t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,
                      t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
                      0, 0, 0, 1);
    return out;
}

// Expects a unit quaternion and does not normalise it. Each term is a product of two components,
// so q and -q give the same matrix. A quarter turn about z has z = w = 0.7071, so _11 = 1 - 2 *
// 0.5 = 0 and _12 = 2 * 0.5 = 1.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // Left to right is the order of application, so roll must be the leftmost factor. out holds
    // the intermediate product and is then both input and destination of the second multiply.
    D3DXMatrixMultiply(out, &rz, &rx);
    return D3DXMatrixMultiply(out, out, &ry);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis, xaxis, yaxis;
    // The view axes are built from the forward direction. eye and at must differ, and up must not
    // be parallel to the line between them, or an axis becomes zero and the matrix singular.
    D3DXVec3Subtract(&zaxis, at, eye);
    D3DXVec3Normalize(&zaxis, &zaxis);
    // up x forward, in this order, points right: (0,1,0) x (0,0,1) = (1,0,0). The result needs
    // normalising because up need not be perpendicular to the view direction.
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    // Already unit length, as both factors are unit and perpendicular. The axes go into the
    // columns, which inverts the camera's rotation, and the negated dot products move the eye to
    // the origin. An eye at (0,0,-5) looking at the origin gets _43 = 5, so the origin lands 5
    // units ahead.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0,
                      xaxis.y, yaxis.y, zaxis.y, 0,
                      xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    // The cotangent of half the vertical field of view: 90 degrees gives 1. aspect is width over
    // height, as it only shrinks the x scale.
    const float yscale = 1.0f / std::tan(fovy / 2.0f);
    const float xscale = yscale / aspect;
    // The 1 in _34 copies view z into w for the later division. With zn = 1 and zf = 101, q =
    // 1.01: z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives 102.01 - 1.01 = 101, divided by w = 101
    // to 1. zn and zf must differ.
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(xscale, 0, 0, 0,
                      0, yscale, 0, 0,
                      0, 0, q, 1,
                      0, 0, -zn * q, 0);
    return out;
}

// w stays 1, so there is no foreshortening and depth is linear: with zn = 1 and zf = 11, z = 6
// maps to 0.6 - 0.1 = 0.5. The visible x range is -w/2 to w/2, centred on the axis.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 / w, 0, 0, 0,
                      0, 2 / h, 0, 0,
                      0, 0, 1 / (zf - zn), 0,
                      0, 0, zn / (zn - zf), 1);
    return out;
}

// Maps l to -1 and r to 1, likewise b and t. For l = 0 and r = 800, x = 800 gives 2 - 1 = 1.
// Passing b = 600 and t = 0 puts y = 0 at the top, as in pixel coordinates. Opposite edges must
// differ.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0,
                      0, 2 / (t - b), 0, 0,
                      0, 0, 1 / (zf - zn), 0,
                      (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

// ---- quaternions -----------------------------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionDot(q, q)); }

// Brings a quaternion back to unit length, for example after rounding has built up over many
// products. The zero result has w = 0 and so is not the identity rotation.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float len = D3DXQuaternionLength(q);
    if (len == 0.0f) {
        *out = D3DXQUATERNION();
        return out;
    }
    *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
    return out;
}

// This is the inverse rotation only for a unit quaternion, since the length is not divided out.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
    // The Hamilton product q2 q1: applied to a point, q1 turns it first and q2 after.
    const D3DXQUATERNION a = *q2, b = *q1;
    *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Half the angle is used because the quaternion acts twice on a point. Half a turn about z
    // gives (0, 0, 1, 0).
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // Row-vector matrices: _12 - _21 = 4zw, _23 - _32 = 4xw, _31 - _13 = 4yw.
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    // For a unit rotation the trace is 4w² - 1, so a positive trace means |w| is above 1/2 and
    // dividing by s is well conditioned. The input should be a pure rotation; scaling would
    // distort these relations.
    if (trace > 0.0f) {
        // s equals 4w, so 0.25 * s recovers w and the differences divided by s give x, y and z.
        // The identity has trace 3, hence s = 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // With w small, the largest diagonal element marks the largest of x, y and z, and s is
        // four times that component, at least about 2. Half a turn about x has the diagonal (1,
        // -1, -1): s = 4 and x = 1.
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                    const D3DXQUATERNION* q2, float t) {
    // For unit quaternions, which this function expects, the dot product is the cosine of the
    // angle between them.
    float cosom = D3DXQuaternionDot(q1, q2);
    float sign = 1.0f;
    if (cosom < 0.0f) {  // q and -q are the same rotation: take the shorter arc
        cosom = -cosom;
        sign = -1.0f;
    }
    // These linear weights stay in use when the inputs are within about 2.6 degrees of each other,
    // where the sine divisor below would approach zero. That result is not renormalised, so it can
    // be slightly shorter than unit length.
    float k1 = 1.0f - t, k2 = t;
    if (1.0f - cosom > 0.001f) {
        const float omega = std::acos(std::min(cosom, 1.0f));
        const float sinom = std::sin(omega);
        // Weights by sine for constant angular speed: at t = 0.5 and omega = 90 degrees both
        // become 0.7071. k1 and k2 still hold 1 - t and t when read here.
        k1 = std::sin(k1 * omega) / sinom;
        k2 = std::sin(k2 * omega) / sinom;
    }
    // Flipping only the second weight keeps t = 0 at q1 itself; t = 1 then gives -q2, the same
    // rotation as q2.
    k2 *= sign;
    *out = D3DXQUATERNION(k1 * q1->x + k2 * q2->x, k1 * q1->y + k2 * q2->y, k1 * q1->z + k2 * q2->z,
                          k1 * q1->w + k2 * q2->w);
    return out;
}

// ---- planes ----------------------------------------------------------------------------------

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

// With a normalised plane this is the signed distance, positive on the side the normal points to:
// for (0, 1, 0, -2) a point at y = 5 gives 3.
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// Leaves d out, so the sign tells whether a direction runs along or against the normal, wherever
// the plane lies.
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (len == 0.0f) {
        *out = *p;
        return out;
    }
    // d is scaled along with the normal, which keeps the plane in the same place: (0, 2, 0, -6)
    // becomes (0, 1, 0, -3).
    const float s = 1.0f / len;
    *out = D3DXPLANE(p->a * s, p->b * s, p->c * s, p->d * s);
    return out;
}

// d is chosen so that the given point satisfies the plane equation: point (0,3,0) with normal
// (0,1,0) gives d = -3. The normal is stored as passed, so distances are true only if it has unit
// length.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
    D3DXVECTOR3 e1, e2, n;
    D3DXVec3Subtract(&e1, p2, p1);
    D3DXVec3Subtract(&e2, p3, p1);
    // The order of the points decides which way the normal faces: (0,0,0), (1,0,0), (0,1,0) gives
    // (0,0,1), and swapping the last two reverses it. Points on one line give a zero normal and so
    // a plane of zeros.
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, p1, &n);
}

// ---- colours ---------------------------------------------------------------------------------

D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}

// Alpha is blended like the colour channels. s is not clamped, so channels can leave 0..1; they
// are limited only when converted to D3DCOLOR.
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
    *out = D3DXCOLOR(a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
                     a->a + s * (b->a - a->a));
    return out;
}
