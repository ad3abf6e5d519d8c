// Spheres: the latitude-longitude ellipsoid with random bumps, its banded variant and the sphere chain.
#include "geom/geom.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "base/runtime.h"
#include "geom/geom_internal.h"

namespace {

const int bumpTableSize = 128;

// Horizontal radius factors by [longitude index][latitude index]; 1.0 is a smooth sphere.
struct BumpTable {
    float factor[bumpTableSize][bumpTableSize];
};

int ClampIndex(double index) {
    if (!(index >= 0)) return 0;
    if (index > bumpTableSize - 1) return bumpTableSize - 1;
    return (int)index;
}

// The rows (or columns) of the table a sphere of this many slices (or stacks) reads: the grid, the one
// index past it that a count that is not a whole number lets the loop reach, and one to spare.
int BumpExtent(float count) {
    if (!(count >= 0) || count > bumpTableSize - 3) return bumpTableSize;
    return (int)std::ceil(count) + 3;
}

// Fills every (i, j) up to slices and stacks, drawing one rand per entry when bumpy. Entries past the
// filled grid that the sphere reads stay 1.0, rather than stale stack memory; the rest of the table,
// most of it for the usual counts, is left alone.
void FillBumps(BumpTable& table, float slices, float stacks, float bumpiness) {
    int rows = BumpExtent(slices), columns = BumpExtent(stacks);
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) table.factor[i][j] = 1.0f;
    }
    int n = (int)((double)bumpiness * 1000);
    for (float i = 0; i <= slices && i < bumpTableSize; i++) {
        int gi = (int)i;
        for (float j = 0; j <= stacks && j < bumpTableSize; j++) {
            int gj = (int)j;
            if (bumpiness == 0) {
                table.factor[gi][gj] = 1.0f;
            } else {
                int r = Rand();
                // Below 0.001 the remainder would be by zero; such a bump is no bump.
                table.factor[gi][gj] = n != 0 ? 1 + (r % n) / 1000.0 : 1.0;
            }
            if (i == slices) table.factor[gi][gj] = table.factor[0][gj];
            if (j == stacks) table.factor[gi][gj] = table.factor[gi][0];
        }
    }
}

struct SphereShape {
    float radiusX, radiusY, radiusZ;
    float texU, texV;
};

CornerPoint PointAt(const SphereShape& s, SinCos lambda, SinCos phi, float bump) {
    return {{(float)(lambda.sin * phi.cos * bump * s.radiusX), (float)(phi.sin * s.radiusY),
             (float)(lambda.cos * phi.cos * bump * s.radiusZ)}};
}

void SphereVertex(const CornerPoint& p, double texS, double texT) {
    glTexCoord2f(texS, texT);
    glVertex3f(p.at[0], p.at[1], p.at[2]);
}

// The shared body of DrawSphere and DrawBandedSphere; colour is null for the plain sphere. Unless
// plainDrawing, a quad that culling would take away is not drawn, only the colour and texture
// coordinate it leaves set: from outside, about half a sphere faces away from the eye.
void DrawLatLongSphere(float x, float y, float z, float rotX, float rotY, float rotZ,
                       const SphereShape& shape, float slices, float stacks, float bumpiness,
                       const float* colour) {
    BumpTable table;
    FillBumps(table, slices, stacks, bumpiness);
    float lonStep = 360 / slices;
    float latStep = 360 / stacks;
    if (!StepAdvances(lonStep, 360) || !StepAdvances(latStep, 270)) return;
    // Each longitude and latitude meets four quads, and every row the same longitudes: each sine and
    // cosine is worked out once.
    SliceEdges longitudes;
    FindSliceEdges(lonStep, &longitudes);
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    const FaceView view = FindFaceView();
    glBegin(GL_QUADS);
    float phi = 90;
    float phi2;
    // A row's upper latitude is the next one's lower.
    SinCos p2 = SinCosOf(phi);
    double band2 = 0.5 * std::cos(Radians(2.0 * phi)) + 0.45;
    do {
        phi2 = phi + latStep;
        int gj = ClampIndex((phi - 90.0) / latStep);
        int gj2 = ClampIndex((phi - 90.0) / latStep + 1);
        double t2 = (phi2 - 90.0) * shape.texV / 180;
        double t1 = (phi - 90.0) * shape.texV / 180;
        double band1 = band2;
        band2 = 0.5 * std::cos(Radians(2.0 * phi2)) + 0.45;
        SinCos p1 = p2;
        p2 = SinCosOf(phi2);
        float lambda = 0;
        float lambda2;
        SinCos l1 = SinCosOf(lambda);
        int i = 0;
        do {
            lambda2 = lambda + lonStep;
            SinCos l2 = SliceEdge(longitudes, i++, lambda2);
            int gi = ClampIndex((double)lambda / lonStep);
            int gi2 = ClampIndex((double)lambda / lonStep + 1);
            double s1 = (double)lambda * shape.texU / 360;
            double s2 = (double)lambda2 * shape.texU / 360;
            const CornerPoint corners[4] = {
                PointAt(shape, l1, p2, table.factor[gi][gj2]), PointAt(shape, l2, p2, table.factor[gi2][gj2]),
                PointAt(shape, l2, p1, table.factor[gi2][gj]), PointAt(shape, l1, p1, table.factor[gi][gj])};
            if (QuadFacesAway(view, corners[0].at, corners[1].at, corners[2].at, corners[3].at)) {
                // Left out: only what its last corner leaves.
                if (colour) glColor3f(colour[0] * band1, colour[1] * band1, colour[2] * band1);
                glTexCoord2f(s1, t1);
            } else {
                if (colour) glColor3f(colour[0] * band2, colour[1] * band2, colour[2] * band2);
                SphereVertex(corners[0], s1, t2);
                SphereVertex(corners[1], s2, t2);
                if (colour) glColor3f(colour[0] * band1, colour[1] * band1, colour[2] * band1);
                SphereVertex(corners[2], s2, t1);
                SphereVertex(corners[3], s1, t1);
            }
            lambda = lambda2;
            l1 = l2;
        } while (lambda2 < 360);
        phi = phi2;
    } while (phi2 < 270);
    glEnd();
    glPopMatrix();
    glPopMatrix();
}

} // namespace

void SphereBox(float x, float y, float z, float radiusX, float radiusY, float radiusZ, float bumpiness,
               double* low, double* high) {
    // Bumps reach below 1 + |bumpiness|; the rotations turn the widest radius any way.
    double widest = std::max({std::fabs(radiusX), std::fabs(radiusY), std::fabs(radiusZ)});
    CubeAround(x, y, z, widest * (1 + std::fabs((double)bumpiness)), low, high);
}

void SkipSphere(float slices, float stacks, float texU, float texV, float bumpiness) {
    // FillBumps draws once for each table entry it visits: the counts 0, 1, 2, ... up to the slices
    // (stacks), and below the table's size.
    auto visited = [](float count) {
        return count >= 0 ? (long)std::min(std::floor(count), 127.0f) + 1 : 0L;
    };
    if (bumpiness != 0)
        for (long draws = visited(slices) * visited(stacks); draws > 0; draws--) Rand();
    float lonStep = 360 / slices;
    float latStep = 360 / stacks;
    if (!StepAdvances(lonStep, 360) || !StepAdvances(latStep, 270)) return;
    // The last vertex is the last row's lower edge at the last quad's first longitude.
    float phi = 90, lambda = 0;
    for (float next = phi + latStep; next < 270; next += latStep) phi = next;
    for (float next = lambda + lonStep; next < 360; next += lonStep) lambda = next;
    glTexCoord2f((double)lambda * texU / 360, (phi - 90.0) * texV / 180);
}

void DrawSphere(float x, float y, float z, float rotX, float rotY, float rotZ, float radiusX, float radiusY,
                float radiusZ, float slices, float stacks, float texU, float texV, float bumpiness) {
    SphereShape shape = {radiusX, radiusY, radiusZ, texU, texV};
    DrawLatLongSphere(x, y, z, rotX, rotY, rotZ, shape, slices, stacks, bumpiness, nullptr);
}

void DrawBandedSphere(float x, float y, float z, float rotX, float rotY, float rotZ, float radiusX,
                      float radiusY, float radiusZ, float slices, float stacks, float texU, float texV,
                      float bumpiness, float red, float green, float blue) {
    SphereShape shape = {radiusX, radiusY, radiusZ, texU, texV};
    const float colour[3] = {red, green, blue};
    DrawLatLongSphere(x, y, z, rotX, rotY, rotZ, shape, slices, stacks, bumpiness, colour);
}

// Sphere k hangs k / 60 below the top and sways by 1 / 40 either way; its radius is 0.2 + k / 30, and
// sways by 1 / 40 too.
void SphereChainBox(float x, float y, float z, int count, double* low, double* high) {
    double last = count > 1 ? count - 1 : 0;
    double reach = (0.2 + last / 30 + 1 / 40.0) * 1.001 + 1e-3;
    double sway = 1 / 40.0 + 1e-3;
    low[0] = x - reach;
    high[0] = x + reach;
    low[1] = y - sway - last / 60 - reach;
    high[1] = y + sway + reach;
    low[2] = z - sway - reach;
    high[2] = z + sway + reach;
}

// Each sphere of a chain sets its colour: a dark grey (mode 1), one that follows the brightness (0),
// or none (any other mode).
static void SetChainColour(unsigned char colourMode) {
    if (colourMode == 1) {
        glColor3f(0.1f, 0.1f, 0.1f);
    } else if (colourMode == 0) {
        double grey = 0.1 * brightness;
        glColor3f(grey, grey, grey);
    }
}

void SkipSphereChain(int count, unsigned char colourMode) {
    if (count <= 0) return;
    SetChainColour(colourMode);
    SkipSphere(16, 8, 1, 1, 0);
}

void DrawSphereChain(float x, float y, float z, int count, float phase, unsigned char colourMode) {
    for (int k = 0; k < count; k += 2) {
        SetChainColour(colourMode);
        glPushMatrix();
        glTranslatef(x, y - std::sin(Radians(10.0 * k + phase)) / 40 - k / 60.0,
                     z + std::cos(Radians(10.0 * k + phase)) / 40);
        float r = 0.2 + k / 30.0 + std::sin(Radians(15.0 * k + phase)) / 40;
        DrawSphere(0, 0, 0, 0, 0, 0, r, r, r, 16, 8, 1, 1, 0);
        glPopMatrix();
    }
}
