// Curling cones and the clusters built from them: tuft, wheel and plant.
#include "geom/geom.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "base/runtime.h"
#include "geom/geom_internal.h"
#include "texgen/texgen.h"

namespace {

// One ring of a cone: height, curl offset and the two radii that lay out its circle (the second,
// laid with sine and cosine exchanged, is zero except for inside-out wavy cones).
struct ConeRing {
    double y;
    double offsetX, offsetZ;
    double radius;
    double cross;     // K, the second circle's radius at the base
    double remaining; // N - k; the second circle tapers as K (N - k) / N
    double n;         // N
};

struct ConeShape {
    float x, y, z;
    float radius;
    float segmentHeight, bend, phase;
    float radiusScale;
    int wavy;
};

ConeRing RingAt(const ConeShape& c, float n, float k) {
    double curl = (double)c.phase + k; // radians: one radian of curl per ring
    ConeRing ring;
    ring.remaining = n - k;
    ring.n = n;
    ring.y = c.y + (double)k * c.segmentHeight;
    SinCos turn = SinCosRadians(curl);
    ring.offsetX = -turn.sin * c.bend * k / n;
    ring.offsetZ = -turn.cos * c.bend * k / n;
    if (c.wavy) {
        ring.radius = (double)c.radius / n * c.radiusScale * turn.sin * (n - k);
        ring.cross = c.radiusScale < 0 ? c.radiusScale / 3.0 : 0.0;
    } else {
        ring.radius = (double)c.radius / n * (n - k);
        ring.cross = 0; // adds an exact zero, so plain cones keep their sums
    }
    return ring;
}

// A ring's point at a slice edge, as the vertex takes it.
CornerPoint RingPointAt(const ConeShape& c, const ConeRing& ring, double sinT, double cosT) {
    return {{(float)(c.x + sinT * ring.radius + cosT * ring.cross * ring.remaining / ring.n + ring.offsetX),
             (float)ring.y,
             (float)(c.z + cosT * ring.radius + sinT * ring.cross * ring.remaining / ring.n + ring.offsetZ)}};
}

void Vertex(const CornerPoint& p) {
    glVertex3f(p.at[0], p.at[1], p.at[2]);
}

// Unless plainDrawing, a quad that culling would take away is not drawn, only its texture coordinate
// left: about half of a cone faces away from the eye, and those quads would cost their vertices' work
// for no pixel.
void DrawCone(const ConeShape& c, float slices, unsigned segments) {
    float n = (float)segments;
    float step = 360 / slices;
    // A float ring counter stops counting at 2^24, so larger counts (a negative int passed on) would
    // never end.
    if (segments == 0 || segments > 16777216u || !StepAdvances(step, 360)) return;
    SliceEdges edges;
    FindSliceEdges(step, &edges);
    const FaceView view = FindFaceView();
    glBegin(GL_QUADS);
    // A ring's top is the next one's base.
    ConeRing high = RingAt(c, n, 0);
    for (float k = 0; k < n; k++) {
        ConeRing low = high;
        high = RingAt(c, n, k + 1);
        double v0 = 2 * (k - 1.0) / n;
        double v1 = 2.0 * k / n;
        float a = 0;
        float b;
        int i = 0;
        // A quad's far edge is the next one's near edge.
        CornerPoint lowA = RingPointAt(c, low, 0, 1), highA = RingPointAt(c, high, 0, 1);
        do {
            b = a + step;
            SinCos e = SliceEdge(edges, i++, b);
            CornerPoint lowB = RingPointAt(c, low, e.sin, e.cos), highB = RingPointAt(c, high, e.sin, e.cos);
            // The texture is shifted back one slice and starts one segment below the base.
            double u0 = ((double)a - step) / 360;
            double u1 = (double)a / 360;
            if (QuadFacesAway(view, lowA.at, lowB.at, highB.at, highA.at)) {
                glTexCoord2f(u0, v1); // what the quad's last corner leaves
            } else {
                glTexCoord2f(u0, v0);
                Vertex(lowA);
                glTexCoord2f(u1, v0);
                Vertex(lowB);
                glTexCoord2f(u1, v1);
                Vertex(highB);
                glTexCoord2f(u0, v1);
                Vertex(highA);
            }
            a = b;
            lowA = lowB;
            highA = highB;
        } while (b < 360);
    }
    glEnd();
}

// How far a cone reaches sideways from its axis: its widest ring, its second circle and its curl.
double ConeReach(const ConeShape& c) {
    double widest = std::fabs((double)c.radius * (c.wavy ? c.radiusScale : 1.0f));
    double cross = c.wavy && c.radiusScale < 0 ? std::fabs(c.radiusScale / 3.0) : 0.0;
    return widest + cross + std::fabs(c.bend);
}

void ConeBox(const ConeShape& c, unsigned segments, double* low, double* high) {
    double reach = ConeReach(c) * 1.001 + 1e-3;
    double top = (double)c.y + (double)segments * c.segmentHeight;
    low[0] = c.x - reach;
    high[0] = c.x + reach;
    low[1] = std::min((double)c.y, top) - 1e-3;
    high[1] = std::max((double)c.y, top) + 1e-3;
    low[2] = c.z - reach;
    high[2] = c.z + reach;
}

// Segment counts outside the unsigned range would be undefined to convert; they draw nothing.
unsigned TuftRings(float segments) {
    return segments >= 1 && segments < 4294967296.0f ? (unsigned)segments : 0;
}

} // namespace

void CurlingConeBox(float x, float y, float z, float radius, unsigned segments, float segmentHeight,
                    float bend, double* low, double* high) {
    ConeBox({x, y, z, radius, segmentHeight, bend, 0, 0, 0}, segments, low, high);
}

void WavyConeBox(float x, float y, float z, float radius, unsigned segments, float segmentHeight, float bend,
                 float radiusScale, double* low, double* high) {
    ConeBox({x, y, z, radius, segmentHeight, bend, 0, radiusScale, 1}, segments, low, high);
}

// The texture coordinate that DrawCone's last vertex sets, without drawing: the last ring's top edge
// at the last slice.
void SkipCone(float slices, unsigned segments) {
    float n = (float)segments;
    float step = 360 / slices;
    if (segments == 0 || segments > 16777216u || !StepAdvances(step, 360)) return;
    float k = n - 1;
    float a = 0, last, b;
    do {
        last = a;
        b = a + step;
        a = b;
    } while (b < 360);
    glTexCoord2f(((double)last - step) / 360, 2.0 * k / n);
}

// The generator's widest values: a cone of radius 0.359, curl 0.999 and rings 0.999 * heightScale high.
void ConeTuftBox(float x, float y, float z, float segments, float heightScale, double* low, double* high) {
    double reach = 0.359 + 0.999 + TuftRings(segments) * 0.999 * std::fabs(heightScale);
    CubeAround(x, y, z, reach, low, high);
}

void SkipConeTuft(float segments) {
    float m = 0;
    float next;
    do {
        next = m + 12;
        for (int i = 0; i < 4; i++) Rand();
        m = next;
    } while (next < 360);
    SkipCone(3, TuftRings(segments));
}

// The branches (radius at most 0.599, curl 0.3) spread from the stem's top; the stem (radius at most
// 2.299 pulsing by 0.3, a second circle of 0.1, curl at most 0.799) rises from the base.
void ConePlantBox(float x, float y, float z, unsigned height, int branchSegments, float branchSegmentHeight,
                  double* low, double* high) {
    double top = (double)y + (double)(float)height;
    double reach = 0.599 + 0.3 + (double)(unsigned)branchSegments * std::fabs(branchSegmentHeight);
    CubeAround(x, top, z, reach, low, high);
    double stemLow[3], stemHigh[3];
    WavyConeBox(x, y, z, 2.299f, height + 1, 1, 0.799f, -0.3f, stemLow, stemHigh);
    for (int axis = 0; axis < 3; axis++) {
        low[axis] = std::min(low[axis], stemLow[axis]);
        high[axis] = std::max(high[axis], stemHigh[axis]);
    }
}

void SkipConePlant(unsigned height, int seed) {
    Srand(seed);
    for (int i = 0; i < 3; i++) Rand();
    float n = 0;
    float next;
    do {
        next = n + 12;
        Rand();
        Rand();
        n = next;
    } while (next < 360);
    glBindTexture(GL_TEXTURE_2D, textureTable[4]);
    for (int i = 0; i < 3; i++) Rand();
    SkipCone(8, height + 1);
}

void DrawCurlingCone(float x, float y, float z, float radius, float slices, unsigned segments,
                     float segmentHeight, float bend, float phase) {
    ConeShape c = {x, y, z, radius, segmentHeight, bend, phase, 0, 0};
    DrawCone(c, slices, segments);
}

void DrawWavyCone(float x, float y, float z, float radius, float slices, unsigned segments,
                  float segmentHeight, float bend, float phase, float radiusScale) {
    ConeShape c = {x, y, z, radius, segmentHeight, bend, phase, radiusScale, 1};
    DrawCone(c, slices, segments);
}

void DrawConeTuft(float x, float y, float z, float rotX, float rotY, float rotZ, float segments,
                  float heightScale, float phase) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y, z);
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    glRotatef(-20, 1, 0, 0);
    glRotatef(20, 0, 0, 1);
    float m = 0;
    float next;
    do {
        next = m + 12;
        Rand(); // drawn and discarded: the layout depends on this gap in the sequence
        glRotatef(12, 1, 4, 1);
        int r1 = Rand();
        int r2 = Rand();
        int r3 = Rand();
        unsigned rings = TuftRings(segments);
        DrawCurlingCone(0, 0, 0, r3 % 300 / 1000.0 + 0.06, 3, rings, (r2 % 150 / 1000.0 + 0.85) * heightScale,
                        r1 % 1000 / 1000.0, m / 12.0 + 10 + phase);
        m = next;
    } while (next < 360);
    glPopMatrix();
}

void DrawConeWheel(float x, float y, float z, float rotX, float rotY, float rotZ) {
    glMatrixMode(GL_MODELVIEW);
    float g = 0;
    float next;
    do {
        next = g + 24;
        glPushMatrix();
        glTranslatef(x, y, z);
        glRotatef(rotX, 1, 0, 0);
        glRotatef(rotY, 0, 1, 0);
        glRotatef(rotZ, 0, 0, 1);
        glRotatef(animTime * 20.0 + g, 1, 0, 0);
        DrawCurlingCone(0, 0, 0, 0.2f, 3, 6, 0.4f, -0.11f, g + 2.0 * animTime);
        glRotatef(-2.0 * g - 40.0 * animTime, 1, 0, 0);
        DrawCurlingCone(0, 0, -0.2f, 0.2f, 3, 6, 0.4f, 0.3f, -4.0 * animTime - g);
        glPopMatrix();
        g = next;
    } while (next < 360);
}

void DrawConePlant(float x, float y, float z, float rotX, float rotY, float rotZ, unsigned height, int seed,
                   float phase, int branchSegments, float branchSegmentHeight) {
    Srand(seed);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y + (double)(float)height, z);
    glRotatef(Rand() % 10 + (double)rotX - 5, 1, 0, 0);
    glRotatef(Rand() % 10 + (double)rotY - 5, 0, 1, 0);
    glRotatef(Rand() % 10 + (double)rotZ + 90 - 5, 0, 0, 1);
    // The branch axis depends only on phase, so every branch turns about the same axis.
    float axisY = std::sin(Radians(-12.0 * phase));
    float axisZ = -std::cos(Radians(9.0 * phase));
    float n = 0;
    float next;
    do {
        next = n + 12;
        glRotatef(Rand() % 25000 / 1000.0 + 10, 1, axisY, axisZ);
        float radius = 0.2 + Rand() % 400 / 1000.0;
        DrawCurlingCone(0, 0, 0, radius, 3, (unsigned)branchSegments, branchSegmentHeight, 0.3f,
                        phase + n / 12.0 + 10);
        n = next;
    } while (next < 360);
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, textureTable[4]);
    int r1 = Rand();
    int r2 = Rand();
    int r3 = Rand();
    DrawWavyCone(x, y, z, 1.6 + r2 % 700 / 1000.0, 8, height + 1, 1, r1 % 600 / 1000.0 + 0.2,
                 0.5 * phase + r3 % 255, -0.3f);
}
