// Basic textured shapes: flat quad, billboard, box, spike, cylinder, frustum, fan cone and ring.
//
// Pieces that could each have a begin/end pair of their own are emitted inside one pair per call: the
// vertex order is the same either way, so is the picture, and the driver sees one primitive batch.
#include "geom/geom.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom_internal.h"

namespace {

// Point on a horizontal circle; products in double, handed to GL as floats.
struct CirclePoint {
    double x, y, z;
};

CirclePoint OnCircle(double cx, double cy, double cz, double radius, double sinA, double cosA) {
    return {cx + sinA * radius, cy, cz + cosA * radius};
}

void Vertex(const CirclePoint& p) {
    glVertex3f(p.x, p.y, p.z);
}

} // namespace

// Builds a horizontal quad in the plane at height y, centred on (x, z), with corners at +-width/2
// along X and +-depth/2 along Z. Width 2 and depth 4 give corners x +- 1 and z +- 2. Texture (1,
// 1) goes to the +X, +Z corner, and the quad leaves texture coordinate (1, 0) set.
void DrawFlatQuad(float x, float y, float z, float width, float depth) {
    double hx = 0.5 * width;
    double hz = 0.5 * depth;
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1);
    glVertex3f(x + hx, y, z + hz);
    glTexCoord2f(0, 1);
    glVertex3f(x + hx, y, z - hz);
    glTexCoord2f(0, 0);
    glVertex3f(x - hx, y, z - hz);
    glTexCoord2f(1, 0);
    glVertex3f(x - hx, y, z + hz);
    glEnd();
}

// Moves to (x, y, z), turns by -yaw about Y, then tilts the flat quad by 90 - pitch about X. Pitch
// 90 leaves it lying flat, and pitch 0 stands it upright. The three pushes are matched by three
// pops, so the caller's modelview comes back unchanged.
void DrawBillboard(float x, float y, float z, float width, float depth, float pitch, float yaw) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    // The axis is (0, 360, 0): GL normalises it, so this is a plain turn about Y.
    glRotatef(-yaw, 0, 360, 0);
    glPushMatrix();
    glRotatef(90 - pitch, 1, 0, 0);
    DrawFlatQuad(0, 0, 0, width, depth);
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
}

// Returns the shade model that was in force so that EndFlatColour can restore it; each call must
// be paired with one. The GL_SMOOTH start value is what is returned if the query writes nothing.
// The model is only set when it differs, so nested pairs leave the outer one's state alone.
int BeginFlatColour() {
    int previous = GL_SMOOTH;
    glGetIntegerv(GL_SHADE_MODEL, &previous);
    if (previous != GL_FLAT) glShadeModel(GL_FLAT);
    return previous;
}

void EndFlatColour(int previous) {
    if (previous != GL_FLAT) glShadeModel((GLenum)previous);
}

// A null colour leaves the current colour untouched, so the box takes whatever colour the caller
// last set.
void DrawBox(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV) {
    DrawBoxInColour(x, y, z, sizeX, sizeY, sizeZ, texU, texV, nullptr);
}

void DrawBoxInColour(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV,
                     const float* colour) {
    DrawBoxFaces(x, y, z, sizeX, sizeY, sizeZ, texU, texV, colour, BoxAllFaces);
}

// Bit f of faceMask selects row f of the faces table. Every emitted face is one quad of four
// corners, all inside a single begin/end pair and placed around (x, y, z) by the translation.
void DrawBoxFaces(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV,
                  const float* colour, int faceMask) {
    float X = 0.5 * sizeX;
    float Y = 0.5 * sizeY;
    float Z = 0.5 * sizeZ;
    // Six faces, four corners each, in the fixed winding of the box.
    const float faces[6][4][3] = {
        {{X, Y, -Z}, {-X, Y, -Z}, {-X, Y, Z}, {X, Y, Z}},     // top
        {{X, -Y, Z}, {-X, -Y, Z}, {-X, -Y, -Z}, {X, -Y, -Z}}, // bottom
        {{X, Y, Z}, {-X, Y, Z}, {-X, -Y, Z}, {X, -Y, Z}},     // front
        {{X, -Y, -Z}, {-X, -Y, -Z}, {-X, Y, -Z}, {X, Y, -Z}}, // back
        {{-X, Y, Z}, {-X, Y, -Z}, {-X, -Y, -Z}, {-X, -Y, Z}}, // left
        {{X, Y, -Z}, {X, Y, Z}, {X, -Y, Z}, {X, -Y, -Z}},     // right
    };
    // Corner v of every face gets the same coordinate, so each face spans the texture from 0 to
    // texU and 0 to texV. With texU 2, u runs from 2 down to 0 across a face.
    const float tex[4][2] = {{texU, 0}, {0, 0}, {0, texV}, {texU, texV}};
    glPushMatrix();
    glTranslatef(x, y, z);
    glBegin(GL_QUADS);
    // The colour is set once, before any vertex, so every face shares it.
    if (colour) glColor3fv(colour);
    for (int f = 0; f < 6; f++) {
        // Shift binds tighter than &, so this reads faceMask & (1 << f).
        if (!(faceMask & 1 << f)) continue;
        for (int v = 0; v < 4; v++) {
            glTexCoord2f(tex[v][0], tex[v][1]);
            glVertex3f(faces[f][v][0], faces[f][v][1], faces[f][v][2]);
        }
    }
    glEnd();
    // Every face ends on the same corner, so the box leaves that texture coordinate with any face drawn.
    if (!(faceMask & BoxAllFaces)) glTexCoord2f(texU, texV);
    glPopMatrix();
}

// Returns a view with judged 0, which tells callers to keep every face, when drawing is plain,
// culling is off, the projection is not a plain perspective, or the modelview mirrors or
// collapses. Otherwise it holds the eye in the shape's local frame and a safety margin.
FaceView FindFaceView() {
    FaceView view = {0, {0, 0, 0}, 0};
    // With culling disabled, GL removes nothing, so leaving faces out would change the picture.
    if (plainDrawing || !glIsEnabled(GL_CULL_FACE)) return view;
    float p[16], v[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, v);
    // A plain perspective, whose window keeps the turn of what the modelview keeps.
    if (!PlainPerspective(p) || !(p[0] > 0)) return view;
    ObjectView object = InvertModelview(v);
    // A mirrored modelview turns the faces round: culling then takes away those the eye sees.
    if (!(object.det > 0)) return view;
    // The inverted modelview's translation is where the eye sits in local coordinates.
    for (int r = 0; r < 3; r++) view.eye[r] = object.eye[r];
    // The smallest stretch of the modelview is at least det over the sum of its columns' squares, so
    // this local distance is at least 0.05 in eye space: a face whose plane passes that close to the
    // eye is drawn, as rounding might show it.
    double columns = 0;
    for (int col = 0; col < 3; col++)
        for (int r = 0; r < 3; r++) columns += (double)v[col * 4 + r] * v[col * 4 + r];
    // An identity modelview gives columns 3 and det 1, so the margin is 0.15.
    view.margin = 0.05 * columns / object.det;
    view.judged = 1;
    return view;
}

// Returns the mask of faces to draw. The mask is BoxAllFaces whenever the view is not judged, any
// half size is not positive or is NaN, or the eye is no more than the margin outside the box.
int SeenBoxFaces(const FaceView& view, float x, float y, float z, float sizeX, float sizeY, float sizeZ) {
    double half[3] = {0.5 * sizeX, 0.5 * sizeY, 0.5 * sizeZ};
    if (!view.judged || !(half[0] > 0 && half[1] > 0 && half[2] > 0)) return BoxAllFaces;
    // Eye position relative to the box centre.
    const double eye[3] = {view.eye[0] - x, view.eye[1] - y, view.eye[2] - z};
    double m = view.margin;
    // This is the largest distance by which the eye lies beyond the box along any single axis. A
    // negative value means the eye is inside the box.
    double outside =
        std::max({std::fabs(eye[0]) - half[0], std::fabs(eye[1]) - half[1], std::fabs(eye[2]) - half[2]});
    if (!(outside > m)) return BoxAllFaces;
    int faces = BoxAllFaces;
    // A face is dropped when the eye lies on its inner side by more than m. With half Y 1 and m
    // 0.15, an eye at y 0.8 drops the top face (0.8 < 0.85), while one at 0.9 keeps it.
    if (eye[1] < half[1] - m) faces &= ~BoxTop;
    if (eye[1] > m - half[1]) faces &= ~BoxBottom;
    if (eye[2] < half[2] - m) faces &= ~BoxFront;
    if (eye[2] > m - half[2]) faces &= ~BoxBack;
    if (eye[0] > m - half[0]) faces &= ~BoxLeft;
    if (eye[0] < half[0] - m) faces &= ~BoxRight;
    return faces;
}

// Draws two triangles that share the tip: one spans the base along X, the other along Z, each 2 *
// halfWidth wide at (x, y, z). Texture coordinate (1, 1) is left set.
void DrawSpike(float x, float y, float z, float tipX, float tipY, float tipZ, float halfWidth) {
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex3f(tipX, tipY, tipZ);
    glTexCoord2f(1, 0);
    glVertex3f(x - halfWidth, y, z);
    glTexCoord2f(1, 1);
    glVertex3f(x + halfWidth, y, z);
    glTexCoord2f(0, 0);
    glVertex3f(tipX, tipY, tipZ);
    glTexCoord2f(1, 0);
    glVertex3f(x, y, z - halfWidth);
    glTexCoord2f(1, 1);
    glVertex3f(x, y, z + halfWidth);
    glEnd();
}

// Pads the reach by 0.1% plus 0.001 on every side. Centre 0 with reach 10 gives -10.011 to 10.011.
void CubeAround(double x, double y, double z, double reach, double* low, double* high) {
    const double centre[3] = {x, y, z};
    for (int axis = 0; axis < 3; axis++) {
        low[axis] = centre[axis] - reach * 1.001 - 1e-3;
        high[axis] = centre[axis] + reach * 1.001 + 1e-3;
    }
}

// Records the sine and cosine at each slice's end angle. The angle is summed in float exactly as
// the drawing loops sum it, so edge i matches their i-th b. With step 90 it stores 90, 180, 270
// and 360, giving count 4. Count 0 means the table could not hold them all.
void FindSliceEdges(float step, SliceEdges* edges) {
    int count = 0;
    float a = 0, b;
    do {
        if (count == SliceEdges::capacity) {
            edges->count = 0;
            return;
        }
        b = a + step;
        edges->edge[count++] = SinCosOf(b);
        a = b;
    } while (b < 360);
    edges->count = count;
}

// Stacks rings of quads upwards from y, each ringHeight tall. Around the circle u is angle / 360,
// and from bottom to top v runs from 0 to 1 over all the rings.
void DrawCylinder(float x, float y, float z, float radius, float slices, unsigned rings, float ringHeight) {
    float step = 360.0f / slices;
    // A float ring counter stops counting at 2^24, so larger ring counts would never end.
    if (!StepAdvances(step, 360) || rings > 16777216u) return;
    SliceEdges edges;
    FindSliceEdges(step, &edges);
    glBegin(GL_QUADS);
    // A float counter is exact for whole numbers up to 2^24, which is why the ring count is
    // capped.
    for (float k = 0; k < (float)rings; k++) {
        double y0 = y + (double)k * ringHeight;
        double y1 = y + (k + 1.0) * ringHeight;
        // With 4 rings, ring 1 spans v from 0.25 to 0.5.
        double v0 = k / (double)rings;
        double v1 = (k + 1.0) / rings;
        // Each ring starts again at angle 0 (sine 0, cosine 1) and at edge index 0.
        float a = 0;
        double sinA = 0, cosA = 1;
        float b;
        int i = 0;
        do {
            b = a + step;
            SinCos e = SliceEdge(edges, i++, b);
            double sinB = e.sin, cosB = e.cos;
            // With 3 slices, step 120 gives u values 0, 1/3, 2/3 and 1. The loop runs until b
            // reaches 360, so when the step does not divide 360 the last slice may end past it.
            glTexCoord2f(a / 360.0, v0);
            Vertex(OnCircle(x, y0, z, radius, sinA, cosA));
            glTexCoord2f(b / 360.0, v0);
            Vertex(OnCircle(x, y0, z, radius, sinB, cosB));
            glTexCoord2f(b / 360.0, v1);
            Vertex(OnCircle(x, y1, z, radius, sinB, cosB));
            glTexCoord2f(a / 360.0, v1);
            Vertex(OnCircle(x, y1, z, radius, sinA, cosA));
            a = b;
            sinA = sinB;
            cosA = cosB;
        } while (b < 360);
    }
    glEnd();
}

void DrawFrustum(float x1, float y1, float z1, float x2, float y2, float z2, float r1, float r2,
                 unsigned char slices, unsigned char texMode) {
    DrawFrustumSeen(FaceView{}, x1, y1, z1, x2, y2, z2, r1, r2, slices, texMode); // not judged: every quad
}

// Joins circle 1 (centre x1, y1, z1, radius r1) to circle 2 with one quad per slice. A quad that
// QuadFacesAway reports as facing away is skipped.
void DrawFrustumSeen(const FaceView& view, float x1, float y1, float z1, float x2, float y2, float z2,
                     float r1, float r2, unsigned char slices, unsigned char texMode) {
    if (slices == 0 || texMode > 2) return; // no slices would divide by zero; other modes draw nothing
    // Integer division: slices 7 gives step 51, so eight quads are drawn and the last ends at 408
    // degrees. Because slices is at most 255, the step is at least 1 and the loop ends.
    float step = 360 / slices;
    glBegin(GL_QUADS);
    float a = 0;
    double sinA = 0, cosA = 1;
    float b;
    do {
        b = a + step;
        double sinB = std::sin(Radians(b)), cosB = std::cos(Radians(b));
        CirclePoint c1a = OnCircle(x1, y1, z1, r1, sinA, cosA);
        CirclePoint c1b = OnCircle(x1, y1, z1, r1, sinB, cosB);
        CirclePoint c2b = OnCircle(x2, y2, z2, r2, sinB, cosB);
        CirclePoint c2a = OnCircle(x2, y2, z2, r2, sinA, cosA);
        // Corners are narrowed to float, the precision GL receives, before the facing test.
        const float corners[4][3] = {{(float)c1a.x, (float)c1a.y, (float)c1a.z},
                                     {(float)c1b.x, (float)c1b.y, (float)c1b.z},
                                     {(float)c2b.x, (float)c2b.y, (float)c2b.z},
                                     {(float)c2a.x, (float)c2a.y, (float)c2a.z}};
        if (QuadFacesAway(view, corners[0], corners[1], corners[2], corners[3])) {
            // Left out: only the texture coordinate its last corner leaves.
            if (texMode == 0)
                glTexCoord2f(2.0 * b / 360, 0);
            else
                glTexCoord2f(c2a.x, texMode == 1 ? 0 : c2a.y);
        } else if (texMode == 0) {
            // Mode 0 wraps the texture twice around the frustum, with v running across each quad
            // between its first two corners.
            glTexCoord2f(2.0 * a / 360, 0);
            Vertex(c1a);
            glTexCoord2f(2.0 * a / 360, 1);
            Vertex(c1b);
            glTexCoord2f(2.0 * b / 360, 1);
            Vertex(c2b);
            glTexCoord2f(2.0 * b / 360, 0);
            Vertex(c2a);
        } else if (texMode == 1) {
            // Mode 1 takes u from each corner's local x; mode 2 maps local x and y straight to the
            // texture.
            glTexCoord2f(c1a.x, 0);
            Vertex(c1a);
            glTexCoord2f(c1b.x, 1);
            Vertex(c1b);
            glTexCoord2f(c2b.x, 1);
            Vertex(c2b);
            glTexCoord2f(c2a.x, 0);
            Vertex(c2a);
        } else {
            glTexCoord2f(c1a.x, c1a.y);
            Vertex(c1a);
            glTexCoord2f(c1b.x, c1b.y);
            Vertex(c1b);
            glTexCoord2f(c2b.x, c2b.y);
            Vertex(c2b);
            glTexCoord2f(c2a.x, c2a.y);
            Vertex(c2a);
        }
        // The end angle's sine and cosine become the next slice's start, so each angle is computed
        // only once.
        a = b;
        sinA = sinB;
        cosA = cosB;
    } while (b < 360);
    glEnd();
}

// Builds a fan of triangles from the apex at apexY down to a rim circle at rimY. The apex and rim
// greys are the given levels times brightness. Texture coordinates map the fan onto a disc
// inscribed in the texScale square: with texScale 1 the apex is at (0.5, 0.5) and angle 0 on the
// rim at (0.5, 1).
void DrawFanCone(float x, float apexY, float z, float rimY, float radius, int slices, float apexLevel,
                 float rimLevel, float texScale) {
    if (slices <= 0) return;
    // Integer division: slices 7 gives step 51.
    float step = 360 / slices;
    if (!StepAdvances(step, 360)) return;
    double apexGrey = (double)apexLevel * brightness;
    double rimGrey = (double)rimLevel * brightness;
    double centre = 0.5 * texScale;
    glBegin(GL_TRIANGLES);
    float a = 0;
    double sinA = 0, cosA = 1;
    float b;
    do {
        b = a + step;
        double sinB = std::sin(Radians(b)), cosB = std::cos(Radians(b));
        // Each vertex carries its own grey. Under GL_FLAT, GL uses the triangle's last vertex, so
        // the whole fan takes the rim grey.
        glColor3f(apexGrey, apexGrey, apexGrey);
        glTexCoord2f(centre, centre);
        glVertex3f(x, apexY, z);
        glColor3f(rimGrey, rimGrey, rimGrey);
        glTexCoord2f((0.5 + 0.5 * sinA) * texScale, (0.5 + 0.5 * cosA) * texScale);
        Vertex(OnCircle(x, rimY, z, radius, sinA, cosA));
        glTexCoord2f((0.5 + 0.5 * sinB) * texScale, (0.5 + 0.5 * cosB) * texScale);
        Vertex(OnCircle(x, rimY, z, radius, sinB, cosB));
        a = b;
        sinA = sinB;
        cosA = cosB;
    } while (b < 360);
    glEnd();
}

// Each slice emits four quads: the bottom annulus at y, the top annulus at y + thickness, the
// inner wall and the outer wall.
void DrawRing(float x, float y, float z, float outerRadius, float innerRadius, int slices, float thickness) {
    if (slices <= 0) return;
    float step = 360 / slices;
    if (!StepAdvances(step, 360)) return;
    double top = (double)y + thickness;
    glBegin(GL_QUADS);
    float a = 0;
    double sinA = 0, cosA = 1;
    float b;
    do {
        b = a + step;
        double sinB = std::sin(Radians(b)), cosB = std::cos(Radians(b));
        CirclePoint quads[4][4] = {
            {OnCircle(x, y, z, innerRadius, sinA, cosA), OnCircle(x, y, z, innerRadius, sinB, cosB),
             OnCircle(x, y, z, outerRadius, sinB, cosB), OnCircle(x, y, z, outerRadius, sinA, cosA)},
            {OnCircle(x, top, z, outerRadius, sinA, cosA), OnCircle(x, top, z, outerRadius, sinB, cosB),
             OnCircle(x, top, z, innerRadius, sinB, cosB), OnCircle(x, top, z, innerRadius, sinA, cosA)},
            {OnCircle(x, y, z, innerRadius, sinB, cosB), OnCircle(x, y, z, innerRadius, sinA, cosA),
             OnCircle(x, top, z, innerRadius, sinA, cosA), OnCircle(x, top, z, innerRadius, sinB, cosB)},
            {OnCircle(x, y, z, outerRadius, sinA, cosA), OnCircle(x, y, z, outerRadius, sinB, cosB),
             OnCircle(x, top, z, outerRadius, sinB, cosB), OnCircle(x, top, z, outerRadius, sinA, cosA)},
        };
        // Each of the four quads spans the whole texture square, from (0, 0) to (1, 0) in corner
        // order.
        for (const auto& quad : quads) {
            glTexCoord2f(0, 0);
            Vertex(quad[0]);
            glTexCoord2f(0, 1);
            Vertex(quad[1]);
            glTexCoord2f(1, 1);
            Vertex(quad[2]);
            glTexCoord2f(1, 0);
            Vertex(quad[3]);
        }
        a = b;
        sinA = sinB;
        cosA = cosB;
    } while (b < 360);
    glEnd();
}
