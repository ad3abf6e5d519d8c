// The three matrix stacks, kept on the CPU where the vertices are transformed, and GLU's projection.
#include "gles/gles_internal.h"

#include <cmath>
#include <cstring>

namespace gles {

namespace {

// Column-major identity has ones at indices 0, 5, 10 and 15, exactly those with i % 5 == 0; every
// other entry must be exactly zero.
int IsIdentity(const Matrix& matrix) {
    for (int i = 0; i < 16; i++) {
        if (matrix.m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return 0;
    }
    return 1;
}

// Any matrix change ends a run of joined quads and marks the clip matrix stale. The identity flag
// is refreshed only when the texture stack is the one in use.
void MatrixChanged() {
    layer->quadsJoin = 0;
    layer->clipMatrixValid = 0;
    if (layer->matrixMode == 2) layer->textureMatrixIsIdentity = IsIdentity(Current(2));
}

// Entry (r, c) is row r of left dotted with column c of right. Vertices therefore pass through
// right first, then left.
Matrix Multiply(const Matrix& left, const Matrix& right) {
    Matrix product;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += left.m[k * 4 + r] * right.m[c * 4 + k];
            product.m[c * 4 + r] = sum;
        }
    }
    return product;
}

// The current matrix times the given one, as glMultMatrix does.
void MultiplyCurrent(const Matrix& right) {
    Matrix& left = Current(layer->matrixMode);
    left = Multiply(left, right);
    MatrixChanged();
}

} // namespace

void MakeClipMatrix() {
    // Vertices are transformed by modelview first, then by projection.
    layer->clipMatrix = Multiply(Current(1), Current(0));
    layer->clipMatrixValid = 1;
}

void SetIdentity(Matrix* matrix) {
    std::memset(matrix->m, 0, sizeof matrix->m);
    matrix->m[0] = matrix->m[5] = matrix->m[10] = matrix->m[15] = 1;
}

} // namespace gles

using namespace gles;

void GlesMatrixMode(unsigned mode) {
    if (mode == GL_MODELVIEW)
        layer->matrixMode = 0;
    else if (mode == GL_PROJECTION)
        layer->matrixMode = 1;
    else if (mode == GL_TEXTURE)
        layer->matrixMode = 2;
    else
        RaiseError(GL_INVALID_ENUM);
}

void GlesLoadIdentity() {
    SetIdentity(&Current(layer->matrixMode));
    MatrixChanged();
}

// A full stack or an empty one leaves the matrix as it is, as OpenGL does besides its error.
void GlesPushMatrix() {
    layer->quadsJoin = 0;
    int mode = layer->matrixMode;
    // Index 31 is the last slot, so a push at depth 31 is ignored. Pushing needs no MatrixChanged,
    // since the new top equals the old one.
    if (layer->depth[mode] + 1 >= stackDepth) return;
    layer->stacks[mode][layer->depth[mode] + 1] = layer->stacks[mode][layer->depth[mode]];
    layer->depth[mode]++;
}

void GlesPopMatrix() {
    int mode = layer->matrixMode;
    if (layer->depth[mode] == 0) return;
    layer->depth[mode]--;
    MatrixChanged();
}

void GlesTranslatef(float x, float y, float z) {
    Matrix t;
    SetIdentity(&t);
    // The translation goes in the fourth column, indices 12 to 14 in column-major order.
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    MultiplyCurrent(t);
}

void GlesScalef(float x, float y, float z) {
    Matrix s;
    SetIdentity(&s);
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    MultiplyCurrent(s);
}

void GlesRotatef(float angle, float x, float y, float z) {
    // A zero axis leaves the matrix unchanged. Otherwise the axis is normalised so the matrix is a
    // pure rotation.
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return;
    x /= length;
    y /= length;
    z /= length;
    float radians = angle * 3.14159265358979323846f / 180.0f;
    float c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    Matrix r;
    SetIdentity(&r);
    // Example: 90 degrees about z gives c = 0, s = 1, k = 1, so m[1] = 1 and m[4] = -1, turning x
    // into y.
    r.m[0] = x * x * k + c;
    r.m[1] = y * x * k + z * s;
    r.m[2] = x * z * k - y * s;
    r.m[4] = x * y * k - z * s;
    r.m[5] = y * y * k + c;
    r.m[6] = y * z * k + x * s;
    r.m[8] = x * z * k + y * s;
    r.m[9] = y * z * k - x * s;
    r.m[10] = z * z * k + c;
    MultiplyCurrent(r);
}

void GlesRotated(double angle, double x, double y, double z) {
    GlesRotatef((float)angle, (float)x, (float)y, (float)z);
}

// GLU's perspective, computed in double and multiplied in as single precision.
void GlesPerspective(double fovy, double aspect, double zNear, double zFar) {
    // Half the field of view, in radians. For fovy 90 the cotangent is 1, and with aspect 2, m[0]
    // becomes 0.5.
    double radians = fovy / 2 * 3.14159265358979323846 / 180;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    double cotangent = std::cos(radians) / sine;
    Matrix p;
    SetIdentity(&p);
    p.m[0] = (float)(cotangent / aspect);
    p.m[5] = (float)cotangent;
    p.m[10] = (float)(-(zFar + zNear) / deltaZ);
    // With m[11] = -1 and m[15] = 0, clip w becomes the negated eye z.
    p.m[11] = -1;
    p.m[14] = (float)(-2 * zNear * zFar / deltaZ);
    p.m[15] = 0;
    MultiplyCurrent(p);
}
