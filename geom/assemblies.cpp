// Seeded assemblies: thorn stalk, brick walls and branched trunk. Each reseeds the generator, so the
// exact order of the rand calls below is what fixes the structure.
#include "geom/geom.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom_internal.h"

namespace {

const int trunkSegmentLimit = 100;
const float thornHalfWidth = 0.2f;

// rand() % n, with the remainder by zero that a tiny reach or jitter would ask for read as 0.
int RandModulo(int n) {
    int r = Rand();
    return n != 0 ? r % n : 0;
}

void Vertex(double x, double y, double z, float s, float t) {
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

struct WallCell {
    int column, row;
    double x, y; // brick centre, even rows shifted by 0.8
};

// 1 when clip is given and the cell, its brick and the panel behind it, lies wholly outside the view.
// A wall has hundreds of bricks and any view shows a part of them; those outside cost the vertex work
// of six faces each for nothing. Skipping one changes no state later pieces see: a box either carries
// its colour, which the next box or the wall's end sets again, or takes the current one.
int CellOutside(const double* clip, const WallCell& cell) {
    if (!clip) return 0;
    const double low[3] = {cell.x - 1.05, cell.y - 0.55, -0.45};
    const double high[3] = {cell.x + 1.05, cell.y + 0.55, 0.45};
    return BoxOutsideClip(clip, low, high);
}

// The brick of a cell: three rand calls and one box, in colour when that is not null, of the faces the
// view may see; outside the view (see CellOutside), only the rand calls.
void DrawBrick(const WallCell& cell, const float* colour, int outside, const FaceView& view) {
    int r1 = Rand();
    int r2 = Rand();
    int r3 = Rand();
    if (outside) return;
    float z = r3 % 300 / 1000.0 - 0.15;
    DrawBoxFaces(cell.x, cell.y, z, 2, 1, 0.6, 0.1 + r2 % 800 / 1000.0, 0.1 + r1 % 800 / 1000.0, colour,
                 SeenBoxFaces(view, cell.x, cell.y, z, 2, 1, 0.6));
}

// Picks the cell's grey; grey carries the last computed value for randomGrey 0. Returns 1 when the
// cell sets a colour, which the caller sets inside its first box or, drawing none, itself.
int PickBrickGrey(unsigned char randomGrey, int row, float rows, float* grey) {
    if (randomGrey == 1) {
        *grey = (Rand() % 300 / 1000.0 + row / (double)rows) * brightness;
        return 1;
    }
    return randomGrey == 0;
}

void BeginWall(float x, float y, float z, float rotX, float rotY, float rotZ, float columns, float rows,
               float scale, int seed) {
    Srand(seed);
    glPushMatrix();
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    glScalef(scale, scale, scale);
    glTranslatef(x - 0.5 * (2.1 * columns), y - 0.5 * (1.1 * rows), z - 0.3);
}

// Counts beyond 2^24 cannot be told apart as floats; the integer counters would overflow first.
float WallCount(float count) {
    return count < 16777216.0f ? count : 16777216.0f;
}

WallCell CellAt(int column, int row) {
    return {column, row, column * 2.1 + (row % 2 == 0 ? 0.8 : 0), row * 1.1};
}

// Light falling through the gap at (column, row), fading from grey at the wall to black behind it.
void DrawLightShaft(int column, int row) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    double xl = (column - 0.5) * 2.1;
    double xr = (column + 0.5) * 2.1;
    double grey = 0.4 * brightness;
    glBegin(GL_QUADS);
    for (double edge : {row + 0.5, row - 0.5}) {
        glColor3f(grey, grey, grey);
        Vertex(xl, edge * 1.1, 0, 1, 1);
        Vertex(xr, edge * 1.1, 0, 0, 1);
        glColor3f(0, 0, 0);
        Vertex(xr, 0.5, -edge, 0, 0);
        Vertex(xl, 0.5, -edge, 1, 0);
    }
    glEnd();
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

} // namespace

void DrawThornStalk(double width, double x, double y, double z, float jitter, unsigned segments, int spare,
                    unsigned seed, float segmentHeight, float sway, float reach) {
    (void)spare;
    Srand(seed);
    float A = 0, R = 0;
    if (segments == 0 || segments > 16777216u) return;
    int n = (int)((double)reach * 1000);
    // A stalk rises 32 units and more; in most views much of it, segments and thorns, lies outside.
    // Unless plainDrawing, such a piece is left out with its generator draws kept. When the last
    // piece is left out, the texture coordinate its last vertex would set is set at the end.
    double m[16];
    const double* clip = ViewClip(m);
    int lastLeftOut = 0;
    float leftS = 0, leftT = 0;
    float u = 0;
    do {
        float pA = A, pR = R;
        int d = Rand() % 10;
        if (sway > 0) {
            double c = std::cos(123.0 + seed + 2.0 * animTime + 0.5 * u);
            A = jitter * (d / 10.0 - 0.5) + 0.5 * sway * c;
            // The z shift feeds on the previous R, not on a random digit.
            R = jitter * (R / 10.0 - 0.5) + 0.5 * sway * c;
        } else if (sway == 0) {
            A = jitter * (Rand() % 10 / 10.0 - 0.5);
            R = jitter * (Rand() % 10 / 10.0 - 0.5);
        }
        double yb = y + u * (double)segmentHeight;
        double yt = y + (u + 1.0) * segmentHeight;
        auto bx = [&](double sx) { return x + width * (pA + sx); };
        auto bz = [&](double sz) { return z + width * (pR + sz); };
        auto tx = [&](double sx) { return x + width * (A + sx); };
        auto tz = [&](double sz) { return z + width * (R + sz); };
        float vb = 2.0 * u / segments;
        float vt = 2.0 * (u + 1.0) / segments;
        PointBox segment;
        for (double side : {-0.5, 0.5}) {
            segment.Add(bx(side), yb, bz(side + 0.5));
            segment.Add(tx(side), yt, tz(side + 0.5));
        }
        lastLeftOut = PieceOutside(clip, segment);
        leftS = 0;
        leftT = vt;
        if (!lastLeftOut) {
            glBegin(GL_QUADS);
            // The cross-section spans -0.5..0.5 widths in x but 0..1 in z.
            Vertex(bx(-0.5), yb, bz(1), 0, vb);
            Vertex(bx(0.5), yb, bz(1), 1, vb);
            Vertex(tx(0.5), yt, tz(1), 1, vt);
            Vertex(tx(-0.5), yt, tz(1), 0, vt);

            Vertex(bx(-0.5), yb, bz(0), 1, vb);
            Vertex(tx(-0.5), yt, tz(0), 1, vt);
            Vertex(tx(0.5), yt, tz(0), 0, vt);
            Vertex(bx(0.5), yb, bz(0), 0, vb);

            Vertex(bx(0.5), yb, bz(0), 1, vb);
            Vertex(tx(0.5), yt, tz(0), 1, vt);
            Vertex(tx(0.5), yt, tz(1), 0, vt);
            Vertex(bx(0.5), yb, bz(1), 0, vb);

            Vertex(bx(-0.5), yb, bz(0), 0, vb);
            Vertex(bx(-0.5), yb, bz(1), 1, vb);
            Vertex(tx(-0.5), yt, tz(1), 1, vt);
            Vertex(tx(-0.5), yt, tz(0), 0, vt);
            glEnd();
        }
        if (u > 1) {
            // A fresh rand for every test, the failing one included.
            for (int i = 0; Rand() % 5 > i; i++) {
                double baseX = x + width * A;
                double baseY = y + u * (double)segmentHeight;
                double baseZ = z + width * (R + 0.5);
                int r1 = Rand();
                int r2 = RandModulo(n);
                int r3 = Rand();
                int r4 = RandModulo(n);
                int r5 = RandModulo(n);
                // 15-bit results leave r1 % 97645000 and r3 % 64553 unchanged; cos 4563 (radians) makes
                // every thorn lean the same way in z.
                double tipX = baseX + std::cos(r1 % 97645000 / 1000.0) * r2 / 1000.0;
                double tipY = baseY + std::sin((double)(r3 % 64553)) * r4 / 1000.0;
                double tipZ = baseZ + std::cos(4563.0) * r5 / 1000.0;
                PointBox thorn;
                thorn.Add(tipX, tipY, tipZ);
                thorn.Add(baseX - thornHalfWidth, baseY, baseZ - thornHalfWidth);
                thorn.Add(baseX + thornHalfWidth, baseY, baseZ + thornHalfWidth);
                lastLeftOut = PieceOutside(clip, thorn);
                leftS = 1;
                leftT = 1;
                if (!lastLeftOut) DrawSpike(baseX, baseY, baseZ, tipX, tipY, tipZ, thornHalfWidth);
            }
        }
        u = u + 1;
    } while (u < (float)segments);
    if (lastLeftOut) glTexCoord2f(leftS, leftT);
}

void DrawBrickWall(float x, float y, float z, float rotX, float rotY, float rotZ, unsigned char randomGrey,
                   float columns, float rows, float scale, int seed) {
    BeginWall(x, y, z, rotX, rotY, rotZ, columns, rows, scale, seed);
    double m[16];
    const double* clip = ViewClip(m);
    const FaceView view = FindFaceView();
    // No grey exists before the first one is drawn; randomGrey 0 starts from the backing's grey.
    float grey = 0.5 * brightness;
    int shadeModel = BeginFlatColour();
    for (int row = 0; (float)row < WallCount(rows); row++) {
        for (int column = 0; (float)column < WallCount(columns); column++) {
            int coloured = PickBrickGrey(randomGrey, row, rows, &grey);
            const float colour[3] = {grey, grey, grey};
            WallCell cell = CellAt(column, row);
            DrawBrick(cell, coloured ? colour : nullptr, CellOutside(clip, cell), view);
        }
    }
    float backing = 0.5 * brightness;
    const float backingColour[3] = {backing, backing, backing};
    double W = 2.1 * columns;
    double H = 1.1 * rows;
    DrawBoxInColour(W / 2, H / 2, 0, W, H, 0, 1, 1, backingColour);
    EndFlatColour(shadeModel);
    glPopMatrix();
}

void DrawBrokenBrickWall(float x, float y, float z, float rotX, float rotY, float rotZ,
                         unsigned char randomGrey, float columns, float rows, float scale, int seed,
                         unsigned char lightShafts, unsigned char mode) {
    BeginWall(x, y, z, rotX, rotY, rotZ, columns, rows, scale, seed);
    double m[16];
    const double* clip = ViewClip(m);
    const FaceView allFaces = {0, {0, 0, 0}, 0};
    float grey = 0.5 * brightness;
    // Light shafts are shaded smoothly; a wall that can draw them keeps its colours outside the boxes.
    int shafts = (mode == 1 || mode == 2) && lightShafts == 1;
    int shadeModel = shafts ? GL_SMOOTH : BeginFlatColour();
    for (int row = 0; (float)row < WallCount(rows); row++) {
        for (int column = 0; (float)column < WallCount(columns); column++) {
            int coloured = PickBrickGrey(randomGrey, row, rows, &grey);
            const float colour[3] = {grey, grey, grey};
            if (coloured && shafts) glColor3fv(colour);
            WallCell cell = CellAt(column, row);
            if (Rand() % 10 > 7) {
                if (coloured && !shafts) glColor3fv(colour);
                if (shafts) DrawLightShaft(column, row);
                continue;
            }
            if (mode == 0 || mode == 2) {
                // Both boxes carry the colour: a box without it between two with it would switch
                // llvmpipe's fragment shader back and forth.
                const float* boxColour = coloured && !shafts ? colour : nullptr;
                int outside = CellOutside(clip, cell);
                // Light shafts switch blending and culling between bricks: a broken wall draws every face.
                DrawBrick(cell, boxColour, outside, allFaces);
                int r4 = Rand();
                int r5 = Rand();
                if (!outside)
                    DrawBoxInColour(cell.x, cell.y, 0, 2.1f, 1.1f, 0.1f, 0.1 + r5 % 800 / 1000.0,
                                    0.1 + r4 % 800 / 1000.0, boxColour);
            } else {
                if (coloured && !shafts) glColor3fv(colour);
                // The same five draws as a brick, so the gaps do not depend on the mode.
                for (int i = 0; i < 5; i++) Rand();
            }
        }
    }
    if (!shafts) EndFlatColour(shadeModel);
    double backing = 0.5 * brightness;
    glColor3f(backing, backing, backing);
    glPopMatrix();
}

// One piece of a trunk: drawn as seen from the view, or with a box given, only taken into it. The
// frustum's rings are horizontal circles around its two ends.
static void TrunkPiece(const FaceView& view, double* low, double* high, float x1, float y1, float z1,
                       float x2, float y2, float z2, float r1, float r2, unsigned char slices,
                       unsigned char texMode) {
    if (!low) {
        DrawFrustumSeen(view, x1, y1, z1, x2, y2, z2, r1, r2, slices, texMode);
        return;
    }
    const float ends[2][4] = {{x1, y1, z1, std::fabs(r1)}, {x2, y2, z2, std::fabs(r2)}};
    for (const float* end : ends) {
        const double pad[3] = {end[3], 0, end[3]};
        for (int axis = 0; axis < 3; axis++) {
            low[axis] = std::min(low[axis], end[axis] - pad[axis]);
            high[axis] = std::max(high[axis], end[axis] + pad[axis]);
        }
    }
}

// The trunk drawn, or with low and high given, the box that holds it, found without drawing; either
// way the generator is left where drawing leaves it. Unless plainDrawing, the pieces' quads that
// culling would take away are not drawn.
static void WalkBranchedTrunk(float x, float y, float z, float jitter, float segments, int seed,
                              unsigned char texMode, float segmentHeight, float baseRadius, int branchMode,
                              double* low, double* high) {
    Srand(seed);
    const FaceView view = low ? FaceView{} : FindFaceView();
    float X[trunkSegmentLimit], Z[trunkSegmentLimit];
    int m = (int)(2.0 * jitter * 1000);
    // The walk holds 100 offsets; more segments are drawn as 100.
    float count = segments < trunkSegmentLimit ? segments : trunkSegmentLimit;
    for (float i = 0; i < count; i++) {
        int k = (int)i;
        X[k] = jitter - RandModulo(m) / 1000.0 + (k > 0 ? X[k - 1] : 0.0);
        Z[k] = jitter - RandModulo(m) / 1000.0 + (k > 0 ? Z[k - 1] : 0.0);
    }
    for (float G = 0; G < count - 1; G++) {
        int g = (int)G;
        double rem = (double)segments - G;
        TrunkPiece(view, low, high, x + X[g], y + G * (double)segmentHeight, z + Z[g], x + X[g + 1],
                   y + (G + 1.0) * segmentHeight, z + Z[g + 1], baseRadius * rem / segments,
                   baseRadius * (rem - 1) / segments, 8, texMode);
        if (G > segments / 3.0 && (branchMode == 0 || branchMode == 1)) {
            int n = (int)(rem * 1000);
            double baseX = x + X[g], baseY = y + G * (double)segmentHeight, baseZ = z + Z[g];
            int r1 = RandModulo(n);
            int r2 = Rand();
            int r3 = RandModulo(n);
            // The tip's x leaves out the trunk's walk; its z includes it.
            double tipX = x + r3 / 1000.0 - 0.5 * rem;
            double tipZ = z + Z[g + 1] + r1 / 1000.0 - 0.5 * rem;
            if (branchMode == 0) {
                double tipY = y + segmentHeight * (G + 0.25 + r2 % 3000 / 1000.0 + 6 * rem / segments);
                TrunkPiece(view, low, high, baseX, baseY, baseZ, tipX, tipY, tipZ,
                           0.75 * baseRadius * rem / segments, 0, 4, texMode);
            } else {
                double tipY = y + segmentHeight * (0.2 * G + r2 % 3000 / 1000.0);
                TrunkPiece(view, low, high, baseX, baseY, baseZ, tipX, tipY, tipZ, 0.5 * rem / segments, 0, 8,
                           texMode);
            }
        }
    }
}

void DrawBranchedTrunk(float x, float y, float z, float jitter, float segments, int seed,
                       unsigned char texMode, float segmentHeight, float baseRadius, int branchMode) {
    WalkBranchedTrunk(x, y, z, jitter, segments, seed, texMode, segmentHeight, baseRadius, branchMode,
                      nullptr, nullptr);
}

void BranchedTrunkBox(float x, float y, float z, float jitter, float segments, int seed, float segmentHeight,
                      float baseRadius, int branchMode, double* low, double* high) {
    for (int axis = 0; axis < 3; axis++) {
        low[axis] = HUGE_VAL;
        high[axis] = -HUGE_VAL;
    }
    WalkBranchedTrunk(x, y, z, jitter, segments, seed, 1, segmentHeight, baseRadius, branchMode, low, high);
}
