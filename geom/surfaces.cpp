// Glow backdrop and parametric surfaces: glow cones, the horizon glow, the wave grid, the height field,
// the sine bulb and the helix band.
#include "geom/geom.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom_internal.h"
#include "texgen/texgen.h"

// OpenGL 1.2's edge clamp, missing from the 1.1 headers some systems ship.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {

const int fieldCells = 255;
const int fieldVertices = fieldCells * fieldCells * 4;

// The height field never changes while its height map and arguments stay the same, so its 260,100
// vertices are built once and drawn from client arrays: the same floats in the same order as the
// immediate-mode quads, without half a million GL calls per frame.
//
// Most of the field lies behind or beside a camera standing on it, and llvmpipe spends most of its time
// transforming and clipping those quads. So each column is cut into runs of cells, and a run whose
// bounding box lies wholly outside one clip plane is left out: it could not have produced a fragment,
// and the runs that are drawn keep their order, so the picture is unchanged.
const int runCells = 15; // 255 = 17 runs of 15 cells per column

struct HeightFieldCache {
    int valid;
    unsigned slot;
    float heightScale, cellX, cellZ;
    unsigned char texMode;
    std::vector<int> heights; // the red values the vertices were built from
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<float> runLow, runHigh; // height range of each run, column-major like the quads
};

HeightFieldCache fieldCache;

int RedAt(const int* map, int column, int row) {
    return map[(row * 256 + column) * 3];
}

int CacheMatches(const HeightFieldCache& cache, const int* map, unsigned slot, float heightScale, float cellX,
                 float cellZ, unsigned char texMode) {
    if (!cache.valid || cache.slot != slot || cache.texMode != texMode) return 0;
    // Bitwise comparison: a NaN argument must not defeat the cache, and -0 must not alias 0.
    if (std::memcmp(&cache.heightScale, &heightScale, sizeof(float)) != 0) return 0;
    if (std::memcmp(&cache.cellX, &cellX, sizeof(float)) != 0) return 0;
    if (std::memcmp(&cache.cellZ, &cellZ, sizeof(float)) != 0) return 0;
    for (int p = 0; p < 256 * 256; p++) {
        if (cache.heights[p] != map[p * 3]) return 0;
    }
    return 1;
}

void BuildHeightField(HeightFieldCache& cache, const int* map, unsigned slot, float heightScale, float cellX,
                      float cellZ, unsigned char texMode) {
    cache.slot = slot;
    cache.heightScale = heightScale;
    cache.cellX = cellX;
    cache.cellZ = cellZ;
    cache.texMode = texMode;
    cache.heights.resize(256 * 256);
    for (int p = 0; p < 256 * 256; p++) cache.heights[p] = map[p * 3];
    cache.positions.resize(fieldVertices * 3);
    cache.texCoords.resize(fieldVertices * 2);
    cache.runLow.assign(fieldCells * (fieldCells / runCells), INFINITY);
    cache.runHigh.assign(fieldCells * (fieldCells / runCells), -INFINITY);
    float* pos = cache.positions.data();
    float* tex = cache.texCoords.data();
    auto height = [&](int c, int r) { return (float)(heightScale * (double)RedAt(map, c, r) / 255); };
    for (int i = 0; i < fieldCells; i++) {
        for (int j = 0; j < fieldCells; j++) {
            const int corner[4][2] = {{i + 1, j}, {i, j}, {i, j + 1}, {i + 1, j + 1}};
            const float cornerTex[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
            for (int v = 0; v < 4; v++) {
                int c = corner[v][0], r = corner[v][1];
                *pos++ = (float)((double)c * cellX);
                float h = height(c, r);
                int run = i * (fieldCells / runCells) + j / runCells;
                cache.runLow[run] = std::fmin(cache.runLow[run], h);
                cache.runHigh[run] = std::fmax(cache.runHigh[run], h);
                *pos++ = h;
                *pos++ = (float)((double)r * cellZ);
                if (texMode == 0) {
                    *tex++ = (float)(c / 255.0);
                    *tex++ = (float)(r / 255.0);
                } else {
                    *tex++ = cornerTex[v][0];
                    *tex++ = cornerTex[v][1];
                }
            }
        }
    }
    cache.valid = 1;
}

} // namespace

double unseenBeyond = HUGE_VAL;

// 1 when every corner of the box lies beyond one clip plane of clip = matrix * local, or beyond
// unseenBeyond. A small margin keeps boxes that only graze a plane, whatever the rounding of GL's own
// transform.
int BoxOutsideClip(const double* m, const double* low, const double* high) {
    int outside[6] = {1, 1, 1, 1, 1, 1};
    int beyond = 1;
    for (int corner = 0; corner < 8; corner++) {
        double p[3] = {corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                       corner & 4 ? high[2] : low[2]};
        double clip[4];
        for (int r = 0; r < 4; r++) clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        double margin = 1e-4 * std::fabs(clip[3]) + 1e-6;
        if (!(clip[3] > unseenBeyond)) beyond = 0;
        for (int axis = 0; axis < 3; axis++) {
            if (!(clip[axis] > clip[3] + margin)) outside[2 * axis] = 0;
            if (!(clip[axis] < -clip[3] - margin)) outside[2 * axis + 1] = 0;
        }
    }
    for (int plane = 0; plane < 6; plane++) {
        if (outside[plane]) return 1;
    }
    return beyond;
}

// Projection times modelview, the matrix that takes local vertices to clip space.
void LocalToClip(double* m) {
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            double sum = 0;
            for (int k = 0; k < 4; k++) sum += (double)projection[k * 4 + r] * modelview[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    }
}

const double* ViewClip(double* m) {
    if (plainDrawing) return nullptr;
    LocalToClip(m);
    return m;
}

ObjectView InvertModelview(const float* v) {
    // Column-major, v[column * 4 + row].
    double a = v[0], b = v[4], c = v[8], d = v[1], e = v[5], f = v[9], g = v[2], h = v[6], k = v[10];
    double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (det == 0) return {0, det, {}, {0, 0, 0}};
    ObjectView o = {1,
                    det,
                    {{(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det},
                     {(f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det},
                     {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}},
                    {0, 0, 0}};
    for (int r = 0; r < 3; r++)
        o.eye[r] = -(o.inverse[r][0] * v[12] + o.inverse[r][1] * v[13] + o.inverse[r][2] * v[14]);
    return o;
}

namespace {

// Draws the runs of cells that may be visible, merging neighbours into one glDrawArrays each.
void DrawVisibleRuns(const HeightFieldCache& cache) {
    double m[16];
    LocalToClip(m);
    const int runsPerColumn = fieldCells / runCells;
    int pending = -1; // first quad of the range waiting to be drawn
    int quad = 0;
    for (int i = 0; i < fieldCells; i++) {
        for (int run = 0; run < runsPerColumn; run++, quad += runCells) {
            int index = i * runsPerColumn + run;
            double low[3] = {(double)i * cache.cellX, cache.runLow[index],
                             (double)run * runCells * cache.cellZ};
            double high[3] = {(i + 1.0) * cache.cellX, cache.runHigh[index],
                              (run + 1.0) * runCells * cache.cellZ};
            for (int a = 0; a < 3; a += 2) {
                if (low[a] > high[a]) std::swap(low[a], high[a]); // negative cell sizes
            }
            if (BoxOutsideClip(m, low, high)) {
                if (pending >= 0) glDrawArrays(GL_QUADS, pending * 4, (quad - pending) * 4);
                pending = -1;
            } else if (pending < 0) {
                pending = quad;
            }
        }
    }
    if (pending >= 0) glDrawArrays(GL_QUADS, pending * 4, (quad - pending) * 4);
}

// Where the upper glow cones can be drawn at half resolution, found by tracing view rays through the
// current matrices. A cone carries its texture over 1,000 units of radius, some four units a texel; seen
// from near its axis it runs away almost edge-on near the horizon, where a pixel spans many units and
// the texture shimmers from pixel to pixel, and rises towards the viewer higher up, where a texel
// covers several pixels. Half resolution is kept to the rays more than sharpDegrees above the
// horizon, the lowest elevation where a pixel of the band spans at most 1.1 units of the lower
// cones: 21 degrees in a 1024 x 768 window, 55 in 320 x 240. The rows below that show a ray from 2
// degrees below the horizon upwards are [*low, *high) (window coordinates, bottom first); with no such
// ray in view the range is empty, at the bottom if the band looks above it and at the top if below.
// Rays go through 17 points across every fourth row, and the range is widened by four rows for what
// lies between them. 0 when the view is not one this can judge: a projection other than a plain
// perspective, or an eye so high or far out that the cones could show lower than 2 degrees below the
// horizon.
int FindHorizonRows(const GLint* view, int height, int* low, int* high) {
    float p[16], v[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, v);
    // The inverse of the modelview's 3 x 3 part turns eye rays into the glow's own frame.
    ObjectView object = InvertModelview(v);
    if (!PlainPerspective(p) || !object.inverted) return 0;
    const double(&inverse)[3][3] = object.inverse;
    const double* eye = object.eye;
    // The cones' lowest edge is their rim at y = 0, at most 1,000 units out.
    double out = 1000 - std::sqrt(eye[0] * eye[0] + eye[2] * eye[2]);
    if (!(eye[1] >= 0) || !(out > 0) || eye[1] > std::tan(Radians(2)) * out) return 0;

    // A cone of apex height h seen from the eye's height: the radius r at elevation a satisfies
    // r (tan a + h / 1000) = h - eye, so r changes by (h - eye) / cos^2 a / (tan a + h / 1000)^2 units
    // a radian. The lower copies, at 7/8 of the height, are the flatter ones.
    double apex = (7 * height) / 8, pixel = 2 / (p[5] * view[3]);
    double sharpDegrees = 89;
    for (int a = 0; a < 89; a++) {
        double t = std::tan(Radians(a)), slope = t + apex / 1000;
        if ((apex - eye[1]) * (1 + t * t) / (slope * slope) * pixel <= 1.1) {
            sharpDegrees = a;
            break;
        }
    }
    double lowest = std::sin(Radians(-2)), highest = std::sin(Radians(sharpDegrees));
    const int step = 4;
    int first = -1, last = -1, above = 0;
    for (int row = 0; row < view[3] + step; row += step) {
        double y = (std::min(row, view[3]) + 0.5) * 2 / view[3] - 1;
        double least = 2, most = -2;
        for (int column = 0; column <= 16; column++) {
            double x = column / 8.0 - 1;
            const double ray[3] = {(x + p[8]) / p[0], (y + p[9]) / p[5], -1};
            double world[3];
            for (int r = 0; r < 3; r++)
                world[r] = inverse[r][0] * ray[0] + inverse[r][1] * ray[1] + inverse[r][2] * ray[2];
            double rise =
                world[1] / std::sqrt(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]);
            least = std::min(least, rise);
            most = std::max(most, rise);
        }
        if (row == 0) above = least > highest;
        if (most < lowest || least > highest) continue;
        if (first < 0) first = row;
        last = row;
    }
    if (first < 0) {
        *low = *high = above ? view[1] : view[1] + view[3];
        return 1;
    }
    *low = view[1] + std::max(0, first - step);
    *high = view[1] + std::min(view[3], last + step + 1);
    return 1;
}

// 1 when the context takes a texture of any size and clamps to its edge: OpenGL 2.0 or later. A bare
// 1.1 implementation would refuse the copy of the band and stretch an empty texture.
int TakesBandCopies() {
    const char* version = (const char*)glGetString(GL_VERSION);
    return version && std::atoi(version) >= 2;
}

// One quad over the band (identity matrices) carrying the texture's corner (0, 0) to (s, t).
void DrawBandQuad(float s, float t) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(s, 0);
    glVertex2f(1, -1);
    glTexCoord2f(s, t);
    glVertex2f(1, 1);
    glTexCoord2f(0, t);
    glVertex2f(-1, 1);
    glEnd();
}

} // namespace

void DrawGlowCone(int slices, float apexY, float apexR, float apexG, float apexB, float rimR, float rimG,
                  float rimB) {
    if (slices <= 0) return;
    float step = 360 / slices;
    if (!StepAdvances(step, 360)) return;
    float apex[3] = {(float)((double)apexR * brightness), (float)((double)apexG * brightness),
                     (float)((double)apexB * brightness)};
    float rim[3] = {(float)((double)rimR * brightness), (float)((double)rimG * brightness),
                    (float)((double)rimB * brightness)};
    glBegin(GL_QUADS);
    float a = 0;
    double sinA = 0, cosA = 1;
    float b;
    do {
        b = a + step;
        double sinB = std::sin(Radians(b)), cosB = std::cos(Radians(b));
        // Two apex vertices: the quad degenerates to a triangle.
        glColor3fv(apex);
        glTexCoord2f(0, 0);
        glVertex3f(0, apexY, 0);
        glColor3fv(apex);
        glTexCoord2f(0, 0);
        glVertex3f(0, apexY, 0);
        glColor3fv(rim);
        glTexCoord2f(0.5 + 0.5 * sinA, 0.5 + 0.5 * cosA);
        glVertex3f(1000 * sinA, 0, 1000 * cosA);
        glColor3fv(rim);
        glTexCoord2f(0.5 + 0.5 * sinB, 0.5 + 0.5 * cosB);
        glVertex3f(1000 * sinB, 0, 1000 * cosB);
        a = b;
        sinA = sinB;
        cosA = cosB;
    } while (b < 360);
    glEnd();
}

// The cones of the backdrop, in the state the caller set.
static void DrawHorizonCones(int count, int mode, int height, float apexR, float apexG, float apexB,
                             float rimR, float rimG, float rimB, float angle) {
    int upper = mode == 0 || mode == 2;
    int lower = mode == 1 || mode == 2;
    if (upper) DrawGlowCone(12, (float)height, apexR, apexG, apexB, rimR, rimG, rimB);
    if (lower) DrawGlowCone(12, (float)-height, apexR, apexG, apexB, rimR, rimG, rimB);
    // Integer division truncating towards zero: height 140 gives 122 and -122.
    float h7 = (float)((7 * height) / 8);
    float h7n = (float)((-7 * height) / 8);
    glPushMatrix();
    for (int i = 0; i < count; i++) {
        double turn = 2 * (10.0 * i + angle);
        glRotatef(i % 2 == 0 ? -turn : turn, 0, 1, 0);
        if (upper) DrawGlowCone(12, h7, apexR, apexG, apexB, rimR, rimG, rimB);
        if (lower) DrawGlowCone(12, h7n, apexR, apexG, apexB, rimR, rimG, rimB);
    }
    glPopMatrix();
}

void DrawHorizonGlow(int count, int mode, int height, float apexR, float apexG, float apexB, float rimR,
                     float rimG, float rimB, float angle) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    DrawHorizonCones(count, mode, height, apexR, apexG, apexB, rimR, rimG, rimB, angle);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void DrawHorizonGlowBehind(int count, int mode, int height, float apexR, float apexG, float apexB, float rimR,
                           float rimG, float rimB, float angle) {
    // Every fragment at the far end of the depth range passes only where the depth is still the clear
    // value, and writes none.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthRange(1, 1);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    DrawHorizonCones(count, mode, height, apexR, apexG, apexB, rimR, rimG, rimB, angle);
    glDisable(GL_BLEND);
    glDepthRange(0, 1);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// The glow is smooth where its cones rise towards the viewer: their texture is spread over 1,000
// units, so a texel covers several pixels. There it is drawn at half the resolution in each direction,
// into the top corner of the band, and stretched back over those rows with linear filtering: its
// blended full-screen passes cost a quarter, plus one plain pass. Near the horizon the cones run away
// almost edge-on and the texture is squeezed to a texel a pixel or less, so the rows from 2 degrees
// below the horizon to some 20 degrees above it are drawn at full resolution as before. Below them the
// upper cones show nothing. All this holds only while the band is still the clear colour (black), as
// the stretched copy replaces its pixels; the depth buffer is untouched, since the glow never writes
// depth. Other modes, views where the stretched part would be small, and contexts older than OpenGL
// 2.0 are drawn the plain way.
void DrawHorizonGlowOnClear(int count, int mode, int height, float apexR, float apexG, float apexB,
                            float rimR, float rimG, float rimB, float angle) {
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    int width = (view[2] + 1) / 2, tall = (view[3] + 1) / 2;
    int sharpLow = 0, sharpHigh = 0;
    int top = view[1] + view[3];
    if (plainDrawing || mode != 0 || height <= 0 || width < 2 || tall < 2 || !TakesBandCopies() ||
        !FindHorizonRows(view, height, &sharpLow, &sharpHigh) || top - sharpHigh < view[3] / 8) {
        DrawHorizonGlow(count, mode, height, apexR, apexG, apexB, rimR, rimG, rimB, angle);
        return;
    }
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT | GL_SCISSOR_BIT |
                 GL_VIEWPORT_BIT);
    // Only the half-size rows that the stretched part samples are drawn, one spare row below them.
    int corner = top - tall;
    int drawnFrom = corner + std::max(0, (sharpHigh - view[1]) / 2 - 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(view[0], drawnFrom, width, top - drawnFrom);
    glViewport(view[0], corner, width, tall);
    DrawHorizonGlow(count, mode, height, apexR, apexG, apexB, rimR, rimG, rimB, angle);
    glViewport(view[0], view[1], view[2], view[3]);
    float rim[4];
    glGetFloatv(GL_CURRENT_COLOR, rim);

    // A texture of its own each time: nothing is kept that a new context would not know.
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, view[0], corner, width, tall, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // What the half-size drawing left below the stretched rows goes back to black.
    glScissor(view[0], view[1], view[2], sharpHigh - view[1]);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    for (GLenum matrix : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    // Pixel centre i + 0.5 of the band samples the copy at (i + 0.5) / 2 texels: the same point.
    glScissor(view[0], sharpHigh, view[2], top - sharpHigh);
    glColor3f(1, 1, 1);
    DrawBandQuad(view[2] / (2.0f * width), view[3] / (2.0f * tall));
    for (GLenum matrix : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
    glPopAttrib();
    glDeleteTextures(1, &copy);

    if (sharpHigh > sharpLow) {
        glPushAttrib(GL_ENABLE_BIT | GL_SCISSOR_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(view[0], sharpLow, view[2], sharpHigh - sharpLow);
        DrawHorizonGlow(count, mode, height, apexR, apexG, apexB, rimR, rimG, rimB, angle);
        glPopAttrib();
    } else {
        // The state and colour DrawHorizonGlow leaves.
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glColor4fv(rim);
    }
}

void DrawWaveGrid(float x, float y, float z, float sizeX, float sizeZ, float amplitude, float stepX,
                  float stepZ, float frequency, float red, float green, float blue, float phase,
                  unsigned char texMode, unsigned char colourMode) {
    if (!(sizeX > 0) || !(sizeZ > 0) || !StepAdvances(stepX, sizeX) || !StepAdvances(stepZ, sizeZ)) return;
    // More than a million columns or rows is no picture but an exhausted memory: draw nothing.
    if (sizeX / stepX > 1e6 || sizeZ / stepZ > 1e6) return;
    double x0 = x - 0.5 * sizeX;
    double z0 = z - 0.5 * sizeZ;
    // The wave factors depend on one offset each, so they are computed once per column and row, for
    // the offset and for the offset plus one step; every vertex then multiplies two of them.
    std::vector<float> us;
    for (float u = 0; u < sizeX; u += stepX) us.push_back(u);
    std::vector<float> vs;
    for (float v = 0; v < sizeZ; v += stepZ) vs.push_back(v);
    struct Offset {
        double at, wave;
    };
    std::vector<Offset> column[2], row[2];
    for (float u : us) {
        double u2 = (double)u + stepX;
        column[0].push_back({(double)u, std::sin(Radians((double)frequency * (phase + (double)u)))});
        column[1].push_back({u2, std::sin(Radians((double)frequency * (phase + u2)))});
    }
    for (float v : vs) {
        double v2 = (double)v + stepZ;
        row[0].push_back({(double)v, std::cos(Radians((double)frequency * (phase + (double)v)))});
        row[1].push_back({v2, std::cos(Radians((double)frequency * (phase + v2)))});
    }
    const float cornerTex[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    const int cornerSide[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}}; // (u + stepX, v), (u, v), ...
    double shade = (double)brightness * brightness;
    // Sets what a cell sets (colour and texture coordinate) and, when emit is 1, sends its vertices.
    auto cell = [&](size_t iu, size_t iv, int emit) {
        if (colourMode == 2) {
            double du = 0.5 * sizeX - us[iu], dv = 0.5 * sizeZ - vs[iv];
            double fade = 0.8 - std::sqrt(du * du + dv * dv) / sizeX;
            glColor3f((double)red * brightness * fade, (double)green * brightness * fade,
                      (double)blue * brightness * fade);
        }
        for (int c = emit ? 0 : 3; c < 4; c++) {
            const Offset& cu = column[cornerSide[c][0]][iu];
            const Offset& cv = row[cornerSide[c][1]][iv];
            if (texMode == 0) {
                glTexCoord2f(cu.at / sizeX, cv.at / sizeZ);
            } else if (texMode == 1) {
                glTexCoord2fv(cornerTex[c]);
            }
            if (colourMode == 0) {
                double q = shade * (cu.wave * cv.wave + 0.8);
                glColor3f(red * q, green * q, blue * q);
            }
            if (emit) glVertex3f(x0 + cu.at, y + amplitude * cu.wave * cv.wave, z0 + cv.at);
        }
    };
    // Cells are left out in runs along v whose box lies outside the view (see the height field): the
    // ripple never leaves y +- |amplitude|, and the cells that are sent keep their order.
    const size_t runLength = 10;
    double m[16];
    LocalToClip(m);
    size_t lastU = us.size(), lastV = vs.size();
    glBegin(GL_QUADS);
    for (size_t iu = 0; iu < us.size(); iu++) {
        for (size_t start = 0; start < vs.size(); start += runLength) {
            size_t end = std::min(vs.size(), start + runLength);
            double low[3] = {x0 + column[0][iu].at, y - std::fabs((double)amplitude), z0 + row[0][start].at};
            double high[3] = {x0 + column[1][iu].at, y + std::fabs((double)amplitude),
                              z0 + row[1][end - 1].at};
            if (BoxOutsideClip(m, low, high)) continue;
            for (size_t iv = start; iv < end; iv++) cell(iu, iv, 1);
            lastU = iu;
            lastV = end - 1;
        }
    }
    glEnd();
    // Leave the colour and texture coordinate the last cell would have left, sent or not.
    if (lastU != us.size() - 1 || lastV != vs.size() - 1) cell(us.size() - 1, vs.size() - 1, 0);
}

void DrawHeightField(float x, float y, float z, unsigned slot, float heightScale, float cellX, float cellZ,
                     unsigned char texMode) {
    // Only the slots the table holds can be read.
    if (slot >= (unsigned)heightMapSlotCount) return;
    const int* map = heightMapTable[slot];
    if (!CacheMatches(fieldCache, map, slot, heightScale, cellX, cellZ, texMode)) {
        BuildHeightField(fieldCache, map, slot, heightScale, cellX, cellZ, texMode);
    }
    glPushMatrix();
    glTranslatef(x - 128.0 * cellX, y, z - 128.0 * cellZ);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, fieldCache.positions.data());
    if (texMode <= 1) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, fieldCache.texCoords.data());
    }
    DrawVisibleRuns(fieldCache);
    glPopClientAttrib();
    glPopMatrix();
}

void DrawSineBulb(float x, float y, float z, float spare, float slices, unsigned rings, float ringHeight,
                  int profileStep, unsigned char wavy, int waveStep) {
    (void)spare;
    float step = 360 / slices;
    if (!StepAdvances(step, 360) || rings > 16777216u) return;
    auto radius = [&](float k) { return std::sin(Radians((double)k * profileStep)); };
    auto height = [&](float k) {
        return y + (double)k * ringHeight + (wavy == 1 ? std::sin(Radians((double)k * waveStep)) : 0.0);
    };
    SliceEdges edges;
    FindSliceEdges(step, &edges);
    glBegin(GL_QUADS);
    // A ring's top is the next one's base.
    double r1 = radius(0), y1 = height(0);
    for (float k = 0; k < (float)rings; k++) {
        double r0 = r1, y0 = y1;
        r1 = radius(k + 1);
        y1 = height(k + 1);
        double v0 = 2 * (k - 1.0) / rings;
        double v1 = 2.0 * k / rings;
        float a = 0;
        double sinA = 0, cosA = 1;
        float b;
        int i = 0;
        do {
            b = a + step;
            SinCos e = SliceEdge(edges, i++, b);
            double sinB = e.sin, cosB = e.cos;
            double u0 = ((double)a - step) / 360;
            double u1 = (double)a / 360;
            glTexCoord2f(u0, v0);
            glVertex3f(x + sinA * r0, y0, z + cosA * r0);
            glTexCoord2f(u1, v0);
            glVertex3f(x + sinB * r0, y0, z + cosB * r0);
            glTexCoord2f(u1, v1);
            glVertex3f(x + sinB * r1, y1, z + cosB * r1);
            glTexCoord2f(u0, v1);
            glVertex3f(x + sinA * r1, y1, z + cosA * r1);
            a = b;
            sinA = sinB;
            cosA = cosB;
        } while (b < 360);
    }
    glEnd();
}

void DrawHelixBand(float x, float y, float z, float radius, float bandHeight, float step, float rise,
                   int length, float phase, float wobble) {
    float limit = (float)length;
    if (!(limit > 0) || !StepAdvances(step, limit)) return;
    // All angles here are radians.
    auto edge = [&](double s, double* qx, double* qz, double* top) {
        SinCos w = {0, 0};
        if (wobble != 0) w = SinCosRadians(phase + std::fabs(wobble) * s);
        SinCos turn = SinCosRadians(phase + s);
        *qx = x + radius * turn.sin + w.sin;
        *qz = z + radius * turn.cos + w.cos;
        *top = y + rise * (s - step); // the band sits one step lower than s * rise
    };
    // A band winds up rise units a radian, and in most views whole turns of it lie outside. Unless
    // plainDrawing, a run of quads whose box lies wholly outside is left out. Every quad ends on texture
    // coordinate (1, 0), which is set at the end when the last run is left out.
    double m[16];
    const double* clip = ViewClip(m);
    const double across = std::fabs((double)radius) + (wobble != 0 ? 1 : 0);
    const int runQuads = 16;
    int lastLeftOut = 0;
    glBegin(GL_QUADS);
    for (float s = 0; s < limit;) {
        float end = s, last = s;
        for (int q = 0; q < runQuads && end < limit; q++) {
            last = end;
            end = end + step;
        }
        // The edges' heights are linear in their parameter: the run's first and last edges bound them.
        PointBox run;
        for (double e : {(double)s, (double)last + step}) {
            double top = y + rise * (e - step);
            run.Add(x - across, top, z - across);
            run.Add(x + across, top - bandHeight, z + across);
        }
        lastLeftOut = PieceOutside(clip, run);
        if (lastLeftOut) {
            s = end;
            continue;
        }
        for (; s < end;) {
            float next = s + step;
            double qx0, qz0, t0, qx1, qz1, t1;
            edge(s, &qx0, &qz0, &t0);
            edge((double)s + step, &qx1, &qz1, &t1);
            glTexCoord2f(0, 0);
            glVertex3f(qx0, t0 - bandHeight, qz0);
            glTexCoord2f(0, 1);
            glVertex3f(qx1, t1 - bandHeight, qz1);
            glTexCoord2f(1, 1);
            glVertex3f(qx1, t1, qz1);
            glTexCoord2f(1, 0);
            glVertex3f(qx0, t0, qz0);
            s = next;
        }
    }
    glEnd();
    if (lastLeftOut) glTexCoord2f(1, 0);
}
