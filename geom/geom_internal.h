// Helpers shared by the primitive units; not part of the subsystem's interface.
#pragma once

#include <cmath>

#include "geom/geom.h"

// 1 if a single-precision counter stepping by step from 0 always moves on below limit; a zero,
// negative or vanishing step would otherwise spin forever (slices above 360 in integer division give
// a step of 0).
inline int StepAdvances(float step, float limit) {
    float top = std::fabs(limit);
    return step > 0 && step >= std::nextafter(top, INFINITY) - top;
}

// A cube around (x, y, z) that holds whatever reaches at most reach from there, whichever way it is
// turned, with a little room for rounding.
void CubeAround(double x, double y, double z, double reach, double* low, double* high);

// The box around the points added to it, for BoxOutsideClip.
struct PointBox {
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    void Add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int axis = 0; axis < 3; axis++) {
            low[axis] = std::fmin(low[axis], p[axis]);
            high[axis] = std::fmax(high[axis], p[axis]);
        }
    }
};

// The clip matrix of the current object space (LocalToClip) in m for leaving out pieces wholly
// outside the view, or null under plainDrawing, which draws every piece.
const double* ViewClip(double* m);

// 1 when clip is given and the box lies wholly outside the view (BoxOutsideClip).
inline int PieceOutside(const double* clip, const PointBox& box) {
    return clip && BoxOutsideClip(clip, box.low, box.high);
}

// A modelview's 3 x 3 part inverted, which turns eye-space directions into object space, and where the
// eye stands in object space; inverted is 0 when the part has no inverse (det 0).
struct ObjectView {
    int inverted;
    double det;
    double inverse[3][3];
    double eye[3];
};

ObjectView InvertModelview(const float* modelview);

// 1 for a projection matrix of a plain perspective (as gluPerspective and glFrustum make): the eye at
// the origin looking down -z, its view not flipped upside down.
inline int PlainPerspective(const float* p) {
    return p[3] == 0 && p[7] == 0 && p[11] == -1 && p[15] == 0 && p[0] != 0 && p[5] > 0;
}

// The sine and cosine of an angle in degrees.
struct SinCos {
    double sin, cos;
};

// Of an angle in radians, worked out together where the C library can: one argument reduction
// instead of two, the same values bit for bit. Natively the compiler joins the two calls itself; in a
// browser's WebAssembly the library's sine and cosine are code of ours and dear.
inline SinCos SinCosRadians(double radians) {
#ifdef __EMSCRIPTEN__
    SinCos both;
    sincos(radians, &both.sin, &both.cos);
    return both;
#else
    return {std::sin(radians), std::cos(radians)};
#endif
}

inline SinCos SinCosOf(double degrees) {
    return SinCosRadians(Radians(degrees));
}

// The far edges of a turn's slices as the drawing loops reach them (float sums of step from 0, up to
// the first at or past 360), with their sines and cosines: a shape whose rings all meet the same edges
// works them out once instead of on every ring, the same values. Past its capacity it holds none
// (count 0), and the shape works each out where it meets it. The step must advance (StepAdvances).
struct SliceEdges {
    static const int capacity = 256;
    int count;
    SinCos edge[capacity];
};

void FindSliceEdges(float step, SliceEdges* edges);

// Edge i of the turn: from the table, or worked out when the table holds none.
inline SinCos SliceEdge(const SliceEdges& edges, int i, float b) {
    return edges.count > 0 ? edges.edge[i] : SinCosOf(b);
}

// DrawBox whose colour, when not null, is set inside its begin/end pair (see BeginFlatColour).
void DrawBoxInColour(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV,
                     const float* colour);

// A box's faces, one bit each, in the order it draws them.
enum BoxFace {
    BoxTop = 1,
    BoxBottom = 2,
    BoxFront = 4,
    BoxBack = 8,
    BoxLeft = 16,
    BoxRight = 32,
    BoxAllFaces = 63
};

// DrawBoxInColour of only the faces in faceMask. It leaves the colour and texture coordinate the whole
// box leaves.
void DrawBoxFaces(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV,
                  const float* colour, int faceMask);

// Where the eye stands in the current object space, for leaving out the faces of closed boxes and the
// quads of cones and spheres that it sees from behind while culling takes them away anyway: they would
// light no pixel, but cost their vertices. Only culling says so: the depth test does not hide them,
// since at a distance it cannot tell a box's far faces from its near ones. judged is 0 where the faces are
// not known to be culled: under plainDrawing, without culling, with a mirrored modelview, or with a
// projection other than a plain perspective. margin is a local distance that keeps the judgement clear of
// faces seen edge on.
struct FaceView {
    int judged;
    double eye[3];
    double margin;
};

FaceView FindFaceView();

// The faces of a box (as DrawBoxFaces takes it, sizes all positive) that the eye may see; all six when
// the view is not judged or the eye is not clearly outside the box.
int SeenBoxFaces(const FaceView& view, float x, float y, float z, float sizeX, float sizeY, float sizeZ);

// A quad's corner as its vertex takes it and as QuadFacesAway reads it.
struct CornerPoint {
    float at[3];
};

// The eye lies behind a triangle's plane (seen from the side its corners wind clockwise on the screen)
// and farther from it than the margin.
inline int TriangleFacesAway(const FaceView& view, const float* a, const float* b, const float* c) {
    double u[3], w[3], e[3];
    for (int r = 0; r < 3; r++) {
        u[r] = (double)b[r] - a[r];
        w[r] = (double)c[r] - a[r];
        e[r] = view.eye[r] - a[r];
    }
    const double normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                              u[0] * w[1] - u[1] * w[0]};
    double side = normal[0] * e[0] + normal[1] * e[1] + normal[2] * e[2];
    double length = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    return side < 0 && side * side > view.margin * view.margin * length;
}

// 1 when the view is judged and a quad (its corners x, y, z in drawing order) faces away from the eye
// by more than the margin whichever diagonal splits it into triangles: culling takes both away.
inline int QuadFacesAway(const FaceView& view, const float* a, const float* b, const float* c,
                         const float* d) {
    // Split along 0-2 the quad is (a, b, c) and (c, d, a); along 1-3, (b, c, d) and (d, a, b).
    return view.judged && TriangleFacesAway(view, a, b, c) && TriangleFacesAway(view, c, d, a) &&
           TriangleFacesAway(view, b, c, d) && TriangleFacesAway(view, d, a, b);
}

// DrawFrustum, leaving out the quads that face away from the view's eye (each still sets the texture
// coordinate its last corner leaves): a trunk finds its view once for all its pieces.
void DrawFrustumSeen(const FaceView& view, float x1, float y1, float z1, float x2, float y2, float z2,
                     float r1, float r2, unsigned char slices, unsigned char texMode);

// Flat shading for pieces of one colour each: returns the shade model to hand back to EndFlatColour.
//
// A colour set between two draws reaches llvmpipe's fragment shader as a constant, and every change
// makes it store its whole fragment state again (some 30 KB, 15 us or more); a wall of a thousand
// bricks of a thousand greys spent most of its time there. Set inside begin/end the colour travels
// with the vertices instead. Smooth shading would then interpolate it with perspective, which moves
// the last bit of many fragments; flat shading hands every fragment the vertex's colour. The picture
// looks the same but is not bit for bit the one with the constant: llvmpipe rounds the product with
// the texture a little differently, and Mesa keeps the colour among the vertex attributes for a while
// after the wall, so later pieces can round differently too (a few hundred of 786,432 pixels a frame,
// mostly single steps; thin branches and brick edges up to a fifth of full scale).
int BeginFlatColour();
void EndFlatColour(int previous);
