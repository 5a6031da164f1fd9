// The math layer against values worked out by hand from the row-vector, left-handed forms.
#include "d3dx/d3dx8math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Pins down the math functions' conventions (multiplication order, handedness, depth range,
// quaternion order) by comparing their results with literal expected values. The small helpers
// first compare component by component within a tolerance, then wrap the out-parameter calls so
// that a matrix can be built inside an expression or a case table. Tests with many inputs loop
// over such a table under SCOPED_TRACE, so a failure names its row. The tests share only the two
// constants here and can run in any order. Many also repeat a call with the output aliasing an
// input.
constexpr float kTol = 1e-5f;
// A quaternion holds the sine and cosine of half its angle, so a 90° turn has kS both on its axis
// and in w.
const float kS = std::sqrt(0.5f);  // sin 45° = cos 45°

// A tolerance of 0 demands equal values, which the tests use where the arithmetic is exact in
// float. Rows and columns are reported from 1 to match the _11 to _44 member names.
void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float tol = kTol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tol) << "row " << r + 1 << " column " << c + 1;
}

void ExpectVecNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, float tol = kTol) {
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

// Compares the components as they stand, so q and -q count as different although they turn alike.
// A caller that accepts either sign must align them first.
void ExpectQuatNear(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual, float tol = kTol) {
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
    EXPECT_NEAR(expected.w, actual.w, tol);
}

// TransformCoord divides by the resulting w, so with a projection matrix this gives normalised
// device coordinates, and with an affine one the moved point.
D3DXVECTOR3 Point(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &p, &m);
    return r;
}

// Each wrapper dereferences the pointer the function returns, which is its output argument, and
// copies the matrix before the local goes out of scope.
D3DXMATRIX RotX(float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }
D3DXMATRIX RotY(float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }
D3DXMATRIX RotZ(float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }
// The axis comes by value so that a table row can pass a braced list and the function still gets
// an address.
D3DXMATRIX RotAxis(D3DXVECTOR3 axis, float a) { D3DXMATRIX m; return *D3DXMatrixRotationAxis(&m, &axis, a); }
// Reaches the matrix by way of a quaternion, so the same table also checks that the quaternion
// path turns in the same direction as the direct one.
D3DXMATRIX RotQuatAxis(D3DXVECTOR3 axis, float a) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, a);
    D3DXMATRIX m;
    return *D3DXMatrixRotationQuaternion(&m, &q);
}
D3DXMATRIX YawPitchRoll(float yaw, float pitch, float roll) {
    D3DXMATRIX m;
    return *D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
}

} // namespace

// Each row sends one axis to another, so a wrong sign or a wrong order lands on a different axis.
// With yaw and pitch of 90°, (0,1,0) goes to +Z by the X turn and to +X by the Y turn; taken the
// other way round, Y would leave it alone and X would stop it at +Z.
TEST(D3DXMath, ElementaryRotationsTurnTheAxesTheDirect3DWay) {
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    };
    // A third of a turn about (1,1,1) cycles the axes x to y to z to x, so those rows can expect
    // exact unit vectors.
    const float h = D3DX_PI / 2, third = 2 * D3DX_PI / 3;
    const std::vector<Case> cases = {
        {"RotX y->z", RotX(h), {0, 1, 0}, {0, 0, 1}},
        {"RotY x->-z", RotY(h), {1, 0, 0}, {0, 0, -1}},
        {"RotY z->x", RotY(h), {0, 0, 1}, {1, 0, 0}},
        {"RotZ x->y", RotZ(h), {1, 0, 0}, {0, 1, 0}},
        {"axis (0,2,0) turns as RotY", RotAxis({0, 2, 0}, h), {1, 0, 0}, {0, 0, -1}},
        {"axis (1,1,1) by 120 degrees x->y", RotAxis({1, 1, 1}, third), {1, 0, 0}, {0, 1, 0}},
        {"quaternion of axis (1,1,1) by 120 degrees y->z", RotQuatAxis({1, 1, 1}, third), {0, 1, 0}, {0, 0, 1}},
        // Roll about Z first, then pitch about X, then yaw about Y.
        {"YawPitchRoll(90,90,0): X then Y", YawPitchRoll(h, h, 0), {0, 1, 0}, {1, 0, 0}},
        {"YawPitchRoll(0,90,90): Z then X", YawPitchRoll(0, h, h), {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVecNear(c.out, Point(c.in, c.m));
    }
}

TEST(D3DXMath, ElementaryMatricesHaveTheirRowForms) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 3, -4, 5);
    ExpectMatrixNear(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1), m, 0);
    D3DXMatrixScaling(&m, 2, 3, 4);
    ExpectMatrixNear(D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), m, 0);
    // At 0.3 radians the sine and cosine differ and neither is 0 or 1, so a swapped or negated
    // entry cannot go unnoticed.
    const float a = 0.3f, c = std::cos(a), s = std::sin(a);
    D3DXMatrixRotationX(&m, a);
    ExpectMatrixNear(D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1), m);
    D3DXVECTOR3 axis(1, 0, 0);
    D3DXMATRIX byAxis;
    D3DXMatrixRotationAxis(&byAxis, &axis, a);
    ExpectMatrixNear(m, byAxis);
    D3DXMatrixIdentity(&m);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
    // The identity test is exact: an offset of 1e-7, far below kTol, is enough to make it false.
    m._43 = 1e-7f;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMath, MultiplyAppliesTheLeftMatrixFirstAndMayAlias) {
    D3DXMATRIX t, rz, tr, rt;
    D3DXMatrixTranslation(&t, 1, 0, 0);
    D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
    // The origin moves to (1,0,0) and then turns to (0,1,0). In the other order the turn leaves
    // the origin where it is and the move ends at (1,0,0).
    D3DXMatrixMultiply(&tr, &t, &rz);  // move, then turn
    D3DXMatrixMultiply(&rt, &rz, &t);  // turn, then move
    ExpectVecNear({0, 1, 0}, Point({0, 0, 0}, tr));
    ExpectVecNear({1, 0, 0}, Point({0, 0, 0}, rt));

    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const D3DXMATRIX b(2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 1, 0, 2, 1, 0);
    // Worked row by column: row 1 is (1*2+3*1, 2*1+4*2, 1*1+4*1, 2*3+3*1).
    const D3DXMATRIX ab(5, 10, 5, 9, 17, 22, 13, 25, 29, 34, 21, 41, 41, 46, 29, 57);
    D3DXMATRIX out;
    ExpectMatrixNear(ab, *D3DXMatrixMultiply(&out, &a, &b), 0);
    D3DXMATRIX x = a;
    // Output over the left factor: if entries were stored as they were computed, _11 would already
    // be 5 when _13 is worked out, giving 5*1 + 4*1 = 9 instead of 5.
    D3DXMatrixMultiply(&x, &x, &b);
    ExpectMatrixNear(ab, x, 0);
    x = b;
    // Output over the right factor: with row 1 already replaced, _21 would come to 5*5 + 7*1 = 32
    // instead of 17.
    D3DXMatrixMultiply(&x, &a, &x);
    ExpectMatrixNear(ab, x, 0);
    ExpectMatrixNear(ab, a * b, 0);
    D3DXMATRIX y = a;
    y *= b;
    ExpectMatrixNear(ab, y, 0);
}

TEST(D3DXMath, TransposeSwapsRowsAndColumns) {
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t = a;
    // In place, each pair must be swapped rather than copied: storing 5 in _12 first would lose
    // the 2 that belongs in _21.
    D3DXMatrixTranspose(&t, &t);
    ExpectMatrixNear(D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16), t, 0);
}

TEST(D3DXMath, InverseOfKnownMatrices) {
    struct Case {
        const char* name;
        D3DXMATRIX m, inverse;
        float det;
    };
    // The first two matrices have (0,0,0,1) as their last column and the other three do not. An
    // inverse that assumed an affine matrix would pass the first two and fail the rest. In the
    // first row the inverse translation is the old one negated and scaled back, such as -3 * 0.125
    // = -0.375.
    const std::vector<Case> cases = {
        {"scale then move",
         D3DXMATRIX(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1),
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1), 64},
        {"unsymmetric shear with translation",
         D3DXMATRIX(2, 1, 0, 0, 3, 2, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1),
         D3DXMATRIX(2, -1, 0, 0, -3, 2, 0, 0, 0, 0, 1, 0, 4, -3, -3, 1), 1},
        {"perspective fov 90, aspect 1, 1..2",
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 0, -2, 0),
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -0.5f, 0, 0, 1, 1), 2},
        {"dense projective: no entry of it or of its inverse is zero",
         D3DXMATRIX(-1, 4, 2, -3, 1, 1, 2, -1, -3, -1, -3, 2, 1, 1, 1, -2),
         D3DXMATRIX(0.5f, -2.5f, -1.75f, -1.25f, 1, -3, -2, -2, -0.5f, 2.5f, 1.25f, 0.75f, 0.5f, -1.5f, -1.25f,
                    -1.75f),
         4},
        {"column-vector style (not affine)",
         D3DXMATRIX(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         D3DXMATRIX(0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX inv;
        float det = 0;
        ASSERT_EQ(&inv, D3DXMatrixInverse(&inv, &det, &c.m));
        EXPECT_NEAR(c.det, det, kTol);
        EXPECT_NEAR(c.det, D3DXMatrixDeterminant(&c.m), kTol);
        ExpectMatrixNear(c.inverse, inv);
        D3DXMATRIX self = c.m;  // out may be the input
        // The determinant output is optional, so null is accepted here.
        D3DXMatrixInverse(&self, nullptr, &self);
        ExpectMatrixNear(c.inverse, self);
    }
}

TEST(D3DXMath, InverseOfASingularMatrixFailsAndLeavesTheOutput) {
    D3DXMATRIX flat;
    // A zero scale on Y gives a determinant of exactly 1*0*1*1 = 0, with no rounding to blur the
    // singular case.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // Nines in every entry reveal even a partial write before the failure is noticed.
    D3DXMATRIX out(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    const D3DXMATRIX before = out;
    // Starts non-zero to show that the determinant is still written on failure, while the matrix
    // is not.
    float det = 5;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, &det, &flat));
    EXPECT_EQ(0.0f, det);
    EXPECT_EQ(before, out);
}

TEST(D3DXMath, PerspectiveFovLHUsesDirect3DDepth) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 2, 2.0f, 1.0f, 11.0f);
    // cot(45°) = 1, x scale 1/aspect, q = zf/(zf-zn) = 1.1, -zn*q = -1.1.
    ExpectMatrixNear(D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0), p);

    // Column 4 copies view z into w, and the divide by it produces the perspective. For (-4,-3,3),
    // x is -4*0.5/3 = -2/3 and y is -3/3 = -1.
    struct Case {
        D3DXVECTOR3 view;
        D3DXVECTOR3 ndc;
    };
    const std::vector<Case> cases = {
        {{0, 0, 1}, {0, 0, 0}},        // near plane: depth 0
        {{0, 0, 11}, {0, 0, 1}},       // far plane: depth 1
        {{2, 1, 2}, {0.5f, 0.5f, 0.55f}},  // z = (2*1.1 - 1.1)/2
        {{-4, -3, 3}, {-2.0f / 3, -1, 1.1f - 1.1f / 3}},
    };
    for (const Case& c : cases) ExpectVecNear(c.ndc, Point(c.view, p));

    D3DXVECTOR4 clip;
    D3DXVECTOR3 farPoint(0, 0, 11);
    // This transform keeps w and does not divide: z is 11*1.1 - 1.1 = 11 and w is 11, whose ratio
    // is the far depth of 1.
    D3DXVec3Transform(&clip, &farPoint, &p);
    EXPECT_NEAR(11.0f, clip.z, kTol);
    EXPECT_NEAR(11.0f, clip.w, kTol);

    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 3, 4.0f / 3, 0.5f, 100);
    // Half of the 60° field of view is 30°, so the y scale is cot 30°, about 1.732, and x takes
    // 3/4 of it for the 4:3 aspect.
    const float ys = 1 / std::tan(D3DX_PI / 6);
    ExpectMatrixNear(D3DXMATRIX(ys * 0.75f, 0, 0, 0, 0, ys, 0, 0, 0, 0, 100 / 99.5f, 1, 0, 0, -50 / 99.5f, 0), p);
}

TEST(D3DXMath, LookAtLH) {
    struct Case {
        const char* name;
        D3DXVECTOR3 eye, at, up;
        D3DXMATRIX view;
    };
    const float r = kS;
    // The columns of the upper 3x3 are the camera's right, up and forward axes, and the last row
    // holds minus the eye's dot product with each. The up vector needs neither unit length, as
    // (0,5,0) shows, nor a right angle to the view: (0,1,1) seen from above contributes only its Z
    // part.
    const std::vector<Case> cases = {
        {"behind the origin", {0, 0, -10}, {0, 0, 0}, {0, 1, 0},
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1)},
        {"moved, looking along +Z", {1, 2, 3}, {1, 2, 4}, {0, 5, 0},
         D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1)},
        // Looking along +X: world +Z is to the left in a left-handed view.
        {"looking along +X", {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
         D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1)},
        {"rolled 45 degrees", {0, 0, 0}, {0, 0, 1}, {1, 1, 0},
         D3DXMATRIX(r, r, 0, 0, -r, r, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"from above, up not perpendicular", {0, 10, 0}, {0, 0, 0}, {0, 1, 1},
         D3DXMATRIX(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 10, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX v;
        D3DXMatrixLookAtLH(&v, &c.eye, &c.at, &c.up);
        ExpectMatrixNear(c.view, v);
        // The point looked at lies straight ahead.
        const D3DXVECTOR3 ahead = Point(c.at, v);
        EXPECT_NEAR(0, ahead.x, kTol);
        EXPECT_NEAR(0, ahead.y, kTol);
        // Forward is +Z in view space, so the target's z is its distance from the eye, 10 in the
        // first row.
        EXPECT_GT(ahead.z, 0);
    }
}

TEST(D3DXMath, OrthoLH) {
    D3DXMATRIX o;
    // Width 4 gives 2/4 = 0.5 and height 2 gives 1. Depth 1..5 maps to 0..1 with scale 1/(5-1) =
    // 0.25 and offset -1*0.25.
    D3DXMatrixOrthoLH(&o, 4, 2, 1, 5);
    ExpectMatrixNear(D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.25f, 1), o);
    // Passing a bottom of 480 and a top of 0 turns y over, so pixel (0,0) lands in the upper left
    // corner at (-1,1).
    D3DXMatrixOrthoOffCenterLH(&o, 0, 640, 480, 0, 0, 1);  // pixels, y down
    ExpectVecNear({-1, 1, 0}, Point({0, 0, 0}, o));
    ExpectVecNear({1, -1, 1}, Point({640, 480, 1}, o));
}

TEST(D3DXMath, VectorTransforms) {
    D3DXMATRIX m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);  // RotZ(90) then move
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR3 out;
    // The turn takes (1,2,3) to (-2,1,3), and adding (10,20,30) gives (8,21,33).
    ExpectVecNear({8, 21, 33}, *D3DXVec3TransformCoord(&out, &v, &m));
    // A normal is a direction: row 4 is left out, so only the turn shows.
    ExpectVecNear({-2, 1, 3}, *D3DXVec3TransformNormal(&out, &v, &m));
    D3DXVECTOR4 o4;
    D3DXVec3Transform(&o4, &v, &m);
    EXPECT_EQ(D3DXVECTOR4(8, 21, 33, 1), o4);
    // A projective w divides the result.
    m._44 = 2;
    ExpectVecNear({4, 10.5f, 16.5f}, *D3DXVec3TransformCoord(&out, &v, &m));
    // out may be the input
    out = v;
    m._44 = 1;
    // In place, y still needs the old x: 1 + 20 = 21. Reading an x already overwritten with 8
    // would give 28.
    ExpectVecNear({8, 21, 33}, *D3DXVec3TransformCoord(&out, &out, &m));
}

TEST(D3DXMath, VectorOperations) {
    const D3DXVECTOR3 a(1, 2, 3), b(4, -5, 6);
    D3DXVECTOR3 out;
    EXPECT_FLOAT_EQ(12.0f, D3DXVec3Dot(&a, &b));
    ExpectVecNear({27, 6, -13}, *D3DXVec3Cross(&out, &a, &b), 0);
    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    ExpectVecNear({0, 0, 1}, *D3DXVec3Cross(&out, &x, &y), 0);  // x cross y = z
    out = a;
    // Swapped operands negate the product. Here too the old components must survive: y is 6*1 -
    // 4*3 = -6, but would be -174 if x had already become -27.
    ExpectVecNear({-27, -6, 13}, *D3DXVec3Cross(&out, &b, &out), 0);  // out may be an input
    EXPECT_FLOAT_EQ(std::sqrt(14.0f), D3DXVec3Length(&a));
    ExpectVecNear({2.5f, -1.5f, 4.5f}, *D3DXVec3Lerp(&out, &a, &b, 0.5f));
    // Minimum and maximum are taken for each component, so the result can mix both vectors and
    // equal neither.
    ExpectVecNear({1, -5, 3}, *D3DXVec3Minimize(&out, &a, &b), 0);
    ExpectVecNear({4, 2, 6}, *D3DXVec3Maximize(&out, &a, &b), 0);
    const D3DXVECTOR3 g(0, -3, 4);
    ExpectVecNear({0, -0.6f, 0.8f}, *D3DXVec3Normalize(&out, &g));
    const D3DXVECTOR3 zero;
    // A vector of zero length comes back as zero instead of a division by zero.
    ExpectVecNear({0, 0, 0}, *D3DXVec3Normalize(&out, &zero), 0);
    EXPECT_EQ(D3DXVECTOR3(5, -3, 9), a + b);
    EXPECT_EQ(D3DXVECTOR3(2, 4, 6), 2.0f * a);
}

TEST(D3DXMath, QuaternionMultiplyMeansFirstThenSecond) {
    const D3DXQUATERNION id(0, 0, 0, 1);
    const D3DXQUATERNION rx(kS, 0, 0, kS);  // 90° about X
    const D3DXQUATERNION ry(0, kS, 0, kS);  // 90° about Y
    struct Case {
        const char* name;
        D3DXQUATERNION q1, q2, product;
    };
    // X then Y and Y then X differ only in the sign of z, which makes these two rows the ones that
    // fix the order. It is the reverse of the usual Hamilton product, where the rotation applied
    // first stands on the right.
    const std::vector<Case> cases = {
        {"identity first", id, rx, rx},
        {"identity second", ry, id, ry},
        {"X then Y", rx, ry, {0.5f, 0.5f, -0.5f, 0.5f}},
        {"Y then X", ry, rx, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"X then X is 180 about X", rx, rx, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXQUATERNION out;
        ExpectQuatNear(c.product, *D3DXQuaternionMultiply(&out, &c.q1, &c.q2));
        ExpectQuatNear(c.product, c.q1 * c.q2);
        // The product's matrix is the product of the matrices in the same order.
        D3DXMATRIX m1, m2, m12, mq;
        D3DXMatrixRotationQuaternion(&m1, &c.q1);
        D3DXMatrixRotationQuaternion(&m2, &c.q2);
        D3DXMatrixMultiply(&m12, &m1, &m2);
        // Ties quaternion order to matrix order, so code may combine rotations in either form and
        // convert afterwards.
        ExpectMatrixNear(m12, *D3DXMatrixRotationQuaternion(&mq, &out));
    }
    // X then Y carries (0, 1, 0) up to +Z and then over to +X.
    D3DXQUATERNION xy;
    D3DXQuaternionMultiply(&xy, &rx, &ry);
    D3DXMATRIX m;
    ExpectVecNear({1, 0, 0}, Point({0, 1, 0}, *D3DXMatrixRotationQuaternion(&m, &xy)));
    // out may alias either input
    D3DXQUATERNION a = rx;
    D3DXQuaternionMultiply(&a, &a, &ry);
    ExpectQuatNear({0.5f, 0.5f, -0.5f, 0.5f}, a);
    a = ry;
    D3DXQuaternionMultiply(&a, &rx, &a);
    ExpectQuatNear({0.5f, 0.5f, -0.5f, 0.5f}, a);
}

TEST(D3DXMath, QuaternionRotationAxisAndMatrix) {
    D3DXQUATERNION q;
    const D3DXVECTOR3 axis(0, 0, 3);  // normalised first
    // 60° is halved to 30°, giving z = sin 30° = 0.5 and w = cos 30°. Without normalising the
    // axis, z would be 1.5.
    ExpectQuatNear({0, 0, 0.5f, std::sqrt(3.0f) / 2}, *D3DXQuaternionRotationAxis(&q, &axis, D3DX_PI / 3));
    D3DXMATRIX m, rz;
    D3DXMatrixRotationQuaternion(&m, &q);
    ExpectMatrixNear(*D3DXMatrixRotationZ(&rz, D3DX_PI / 3), m);
    const D3DXQUATERNION qy(0, kS, 0, kS);
    D3DXMatrixRotationQuaternion(&m, &qy);
    ExpectVecNear({0, 0, -1}, Point({1, 0, 0}, m));
}

TEST(D3DXMath, QuaternionFromMatrixRoundTrips) {
    // The trace equals 4w² - 1. A half turn has w = 0 and trace -1, so w cannot serve as the
    // divisor and the largest diagonal entry must lead; each axis has its own row for that branch.
    // The third row sits on the boundary with trace 0, and the last has a negative w, whose sign
    // the matrix cannot carry.
    const std::vector<D3DXQUATERNION> qs = {
        {0, 0, 0, 1},
        {kS, 0, 0, kS},
        {0.5f, 0.5f, -0.5f, 0.5f},
        {1, 0, 0, 0},  // 180° turns: the trace is not positive
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0.18257419f, 0.36514837f, 0.54772256f, -0.73029674f},
    };
    for (const D3DXQUATERNION& q : qs) {
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXQUATERNION back;
        D3DXQuaternionRotationMatrix(&back, &m);
        // q and -q are the same rotation.
        const float sign = D3DXQuaternionDot(&q, &back) < 0 ? -1.0f : 1.0f;
        ExpectQuatNear(q, back * sign);
    }
}

TEST(D3DXMath, QuaternionSlerp) {
    const D3DXQUATERNION id(0, 0, 0, 1);
    const D3DXQUATERNION z90(0, 0, kS, kS);
    const D3DXQUATERNION z90neg(0, 0, -kS, -kS);  // the same turn, other sign
    // These are for 22.5°, the half angle of a 45° turn.
    const float s225 = std::sin(D3DX_PI / 8), c225 = std::cos(D3DX_PI / 8);
    struct Case {
        const char* name;
        D3DXQUATERNION a, b;
        float t;
        D3DXQUATERNION expected;
    };
    // Slerp moves evenly in the half angle, from 0° at the identity to 45° at z90. So t = 0.5
    // gives 22.5°, and t = 2 gives 90°, which is (0,0,1,0). The last row runs from 45° to 90° and
    // its middle is 67.5°, whose sine is cos 22.5°; hence the cosine stands in x.
    const std::vector<Case> cases = {
        {"t = 0", id, z90, 0, id},
        {"t = 1", id, z90, 1, z90},
        {"halfway is 45 degrees", id, z90, 0.5f, {0, 0, s225, c225}},
        {"quarter way is 22.5 degrees", id, z90, 0.25f, {0, 0, std::sin(D3DX_PI / 16), std::cos(D3DX_PI / 16)}},
        {"shorter arc through the negated end", id, z90neg, 0.5f, {0, 0, s225, c225}},
        {"not clamped: t = 2 goes on to 180 degrees", id, z90, 2, {0, 0, 1, 0}},
        {"not clamped: t = -1 goes back to -90 degrees", id, z90, -1, {0, 0, -kS, kS}},
        {"90 to 180 about X", {kS, 0, 0, kS}, {1, 0, 0, 0}, 0.5f, {std::cos(D3DX_PI / 8), 0, 0, s225}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXQUATERNION out;
        ExpectQuatNear(c.expected, *D3DXQuaternionSlerp(&out, &c.a, &c.b, c.t));
    }
    // Nearly equal ends interpolate linearly instead of dividing by a vanishing sine.
    const D3DXQUATERNION a(0, 0, 0, 1), b(0, 0, 1e-4f, 1);
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &a, &b, 0.5f);
    EXPECT_TRUE(std::isfinite(out.w));
    // The midpoint 0.5e-4 is five tolerances away from either end, so returning one end unchanged
    // would fail.
    ExpectQuatNear({0, 0, 0.5e-4f, 1}, out);
    // With identical ends the sine of the angle between them is zero, the extreme of the same
    // case.
    D3DXQuaternionSlerp(&out, &a, &a, 0.5f);
    ExpectQuatNear(a, out);
}

TEST(D3DXMath, QuaternionNormalizeAndConjugate) {
    D3DXQUATERNION q(0, 3, 0, 4), out;
    // The length is 5, from 3 and 4, so the parts become 0.6 and 0.8.
    ExpectQuatNear({0, 0.6f, 0, 0.8f}, *D3DXQuaternionNormalize(&out, &q));
    const D3DXQUATERNION zero;
    // As with vectors, zero length yields zero and not NaN.
    ExpectQuatNear({0, 0, 0, 0}, *D3DXQuaternionNormalize(&out, &zero), 0);
    const D3DXQUATERNION p(1, 2, 3, 4);
    ExpectQuatNear({-1, -2, -3, 4}, *D3DXQuaternionConjugate(&out, &p), 0);
}

TEST(D3DXMath, Planes) {
    D3DXPLANE p;
    const D3DXVECTOR3 a(0, 0, 5), b(2, 0, 5), c(0, 3, 5);
    // The normal is (b-a) x (c-a) = (2,0,0) x (0,3,0) = (0,0,6), scaled to unit length, and d is
    // -5 so that the three points give 0.
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    EXPECT_EQ(D3DXPLANE(0, 0, 1, -5), p);
    const D3DXVECTOR3 q(1, 1, 7);
    // A point takes d into account, 7 - 5 = 2, the signed distance for a unit normal. The normal
    // form below leaves d out, and the four-component form multiplies it by w, here 0.
    EXPECT_FLOAT_EQ(2.0f, D3DXPlaneDotCoord(&p, &q));
    EXPECT_FLOAT_EQ(7.0f, D3DXPlaneDotNormal(&p, &q));
    const D3DXVECTOR4 q4(1, 1, 7, 0);
    EXPECT_FLOAT_EQ(7.0f, D3DXPlaneDot(&p, &q4));
    D3DXPlaneFromPoints(&p, &a, &c, &b);  // the other winding flips the normal
    EXPECT_EQ(D3DXPLANE(0, 0, -1, 5), p);

    const D3DXPLANE big(0, 3, 4, -10);
    // d is divided by the length of the normal as well, -10/5 = -2; otherwise the plane would
    // move.
    D3DXPlaneNormalize(&p, &big);
    EXPECT_NEAR(0.6f, p.b, kTol);
    EXPECT_NEAR(0.8f, p.c, kTol);
    EXPECT_NEAR(-2.0f, p.d, kTol);
    const D3DXPLANE flat(0, 0, 0, 1);
    // A plane without a normal has no length to divide by and comes out unchanged, d included.
    EXPECT_EQ(flat, *D3DXPlaneNormalize(&p, &flat));
}

TEST(D3DXMath, Colours) {
    // The packed value is alpha, red, green, blue from the top byte down, so 0x80 is the alpha and
    // 0x40 the green.
    const D3DXCOLOR c(D3DCOLOR(0x80FF4000));
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(64 / 255.0f, c.g);
    EXPECT_FLOAT_EQ(0.0f, c.b);
    EXPECT_FLOAT_EQ(128 / 255.0f, c.a);
    EXPECT_EQ(0x80FF4000u, D3DCOLOR(c));
    EXPECT_EQ(0xFFFF0080u, D3DCOLOR(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)));  // clamped, 0.5 -> 128
    // NaN packs to 0; clamping must cope with it because every ordered comparison with NaN is
    // false.
    EXPECT_EQ(0x00000000u, D3DCOLOR(D3DXCOLOR(NAN, 0, 0, 0)));
    D3DXCOLOR out;
    const D3DXCOLOR half(0.5f, 0.5f, 0.5f, 1), red(1, 0, 0, 1);
    // Modulation multiplies channel by channel, alpha included. The fractions here are exact in
    // binary, so the equality check is sound.
    EXPECT_EQ(D3DXCOLOR(0.5f, 0, 0, 1), *D3DXColorModulate(&out, &half, &red));
    EXPECT_EQ(D3DXCOLOR(0.75f, 0.25f, 0.25f, 1), *D3DXColorLerp(&out, &half, &red, 0.5f));
    const D3DCOLORVALUE v = red;
    EXPECT_EQ(1.0f, v.r);
}
