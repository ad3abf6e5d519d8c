// The space scene: a camera turning inside glowing banded shells above a nebula, among stars and
// drifting spheres, while a small craft with flickering exhaust flames flies through.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

int SpaceExtraTilt(float e, float* angle) {
    if (!(e > 3000)) return 0;
    *angle = (float)sin(Radians((e - 3000) / 200));
    return 1;
}

float CraftFlameWidth(unsigned ticks, float offset) {
    // The flicker runs on the system tick count in 10 ms steps, not on the song clock.
    unsigned n = ticks / 10;
    return (float)(2 + sin(Radians(n) + offset) / 3);
}

static void SetSpaceCamera() {
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(14, 1, 0, 0);
    float tilt;
    if (SpaceExtraTilt(SceneElapsed(), &tilt)) glRotatef(tilt, 1, 0, 0);
    float e = SceneElapsed();
    glRotatef(540 - e / 400 - 150 * sin(Radians((e - 20) / 200)), 0, 1, 0);
    glTranslatef(0, 3 - e / 1200, e / 420 - 10);
}

static void DrawBandedShells() {
    Srand(6);
    BindTextureSlot(texGlow);
    glEnable(GL_BLEND);
    // The bound is drawn anew before every pass, the one that ends the loop included.
    for (float k = 0; k < Rand() % 5 + 2; k++) {
        float cb = RandomUpTo(0.21f);
        float cg = RandomUpTo(0.3f);
        float cr = RandomUpTo(0.3f);
        int a3 = Rand();
        int a2 = Rand();
        int a1 = Rand();
        DrawBandedSphere(0, 0, 0, a1 % 200, a2 % 200, a3 % 200, 5 * k - 100, 100 - 5 * k, 100 - 5 * k, 12, 24,
                         2, 2, 0, cr + 0.1, cg + 0.2, cb + 0.3);
    }
}

// A nebula square: DrawFlatQuad under the glow texture. The glow is black beyond its radius, and
// added black changes nothing, so unless plainDrawing only the hexagon around the lit disc is drawn:
// 55 % of the square's pixels. The disc's bound is where a linear sample can still reach a lit texel.
static void DrawNebulaSquare(float x, float y, float z, float size) {
    if (plainDrawing) {
        DrawFlatQuad(x, y, z, size, size);
        return;
    }
    const double centre = 128.5 / 256, reach = (glowRadius + 2.0) / 256;
    const double corner = reach / std::cos(Radians(30.0));
    // Texture s runs along z and t along x, as in DrawFlatQuad; the corners go round the way its
    // corners do, so the same side faces the camera.
    double x0 = x - 0.5 * size, z0 = z - 0.5 * size;
    float vx[6], vz[6], vs[6], vt[6];
    for (int i = 0; i < 6; i++) {
        double angle = Radians(60.0 * i);
        double s = centre + corner * std::cos(angle), t = centre + corner * std::sin(angle);
        vs[i] = (float)s;
        vt[i] = (float)t;
        vx[i] = (float)(x0 + t * size);
        vz[i] = (float)(z0 + s * size);
    }
    glBegin(GL_QUADS);
    for (int i : {0, 1, 2, 3, 3, 4, 5, 0}) {
        glTexCoord2f(vs[i], vt[i]);
        glVertex3f(vx[i], y, vz[i]);
    }
    glEnd();
}

static void DrawNebula() {
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    Srand(31);
    for (float k = 0; k < Rand() % 7; k++) {
        glPushMatrix();
        glRotatef(Rand() % 360, 1, 0, 0);
        glRotatef(Rand() % 360, 0, 0, 1);
        float base = RandomUpTo(0.1f);
        float db = RandomUpTo(0.05f);
        float dg = RandomUpTo(0.06f);
        float dr = RandomUpTo(0.06f);
        glColor3f(base + dr, base + dg, base + db);
        for (float j = 0; j < Rand() % 160 + 20; j++) {
            int size = Rand() % 55 + 15;
            int a1 = Rand() % 360;
            int fz = Rand() % 45;
            int a2 = Rand() % 360;
            int fx = Rand() % 40;
            DrawNebulaSquare(fx * sin(Radians(a2)), -80, fz * cos(Radians(a1)), size);
        }
        glPopMatrix();
    }
}

static void DrawStars() {
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_POINTS);
    // Not reseeded: the field continues the nebula's sequence, so it is the same every frame.
    for (float k = 0; k < Rand() % 9000 + 1000; k++) {
        float s = RandomUpTo(0.6f);
        float ub = RandomUpTo(0.2f);
        float ug = RandomUpTo(0.2f);
        glColor3f(s + 0.4, s + 0.4 + ug, s + 2 + ub);
        int b1 = Rand() % 360;
        int b2 = Rand() % 360;
        int b3 = Rand() % 360;
        glVertex3f(80 * sin(Radians(b3)), 80 * cos(Radians(b2)), 80 * cos(Radians(b1)));
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}

static void DrawDriftingSpheres() {
    BindTextureSlot(texRustNoise);
    Srand(2);
    float e = SceneElapsed();
    double t = frameTime;
    for (float k = 0; k < 140; k++) {
        glPushMatrix();
        int d = Rand();
        glRotatef(Rand() % 360, 0, 0, 1);
        glRotatef(Rand() % 360, 0, 1, 1);
        glTranslatef(e / (d % 600 + 700), 0, 0);
        float bump = RandomUpTo(1);
        float tv = RandomUpTo(1);
        float tu = RandomUpTo(1);
        float rz = RandomUpTo(0.7f);
        float ry = RandomUpTo(0.7f);
        float rx = RandomUpTo(0.7f);
        int angZ = Rand();
        int sy = Rand();
        int angX = Rand();
        int sx = Rand();
        int dir = Rand();
        int p1 = Rand() % 360;
        int p2 = Rand() % 360;
        int p3 = Rand() % 360;
        DrawSphere(30 * sin(Radians(p3)), 30 * cos(Radians(p2)), 30 * cos(Radians(p1)),
                   angX % 360 - (dir % 4 - 2) * (t / (sx % 120 + 40)), t / (sy % 120 + 40), angZ % 360,
                   rx + 1, ry + 1, rz + 1, 12, 12, tu, tv, bump);
        glPopMatrix();
    }
}

static void AdvanceSpace(int) {
    brightness = 1.0f;
}

static void DrawSpace(int variant) {
    AdvanceSpace(variant);
    SetSpaceCamera();
    DrawBandedShells();
    DrawNebula();
    DrawStars();
    DrawDriftingSpheres();
    double t = frameTime;
    DrawCraft(10 - 0.125 * cos(Radians(t / 20)), 0.125 * sin(Radians(t * 0.0625)), 39 - SceneElapsed() / 150,
              0, 0, 13 * sin(Radians(t / 26)));
}

extern const Scene spaceScene = {"space", AdvanceSpace, DrawSpace};

// Each hull piece runs from the centre (0, y1, 0) with radius r1 to (0, y2, 0) with radius r2.
struct HullPiece {
    float y1, y2, r1, r2;
};

static const HullPiece hullPieces[] = {
    {1.6f, 1.65f, 0.1f, 0}, {1, 1.6f, 0.3f, 0.1f},   {0, 1, 0.5f, 0.3f},
    {-1, 0, 0.4f, 0.5f},    {-1.2f, -1, 0.3f, 0.4f}, {-1.1f, -1.2f, 0, 0.3f},
};

struct CraftMount {
    float x, y, z;
    float flameOffset; // radians, added after the tick count's conversion
};

static const CraftMount craftMounts[] = {
    {1, -1, 0.8f, 90},
    {-1, -1, 0.8f, 30},
    {0, 1, 1.25f, 0},
};

void DrawCraft(float x, float y, float z, float rotX, float rotY, float rotZ) {
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    glPushMatrix();
    glTranslatef(0, 1, 0);
    BindTextureSlot(texGreyCells);
    glDisable(GL_BLEND);
    glPushMatrix();
    glRotatef(90, 1, 0, 0);
    glRotatef(180, 0, 0, 1);
    glPushMatrix();
    glScalef(0.9f, 0.9f, 0.6f);
    glColor3f(1, 1, 1);
    for (const HullPiece& h : hullPieces) DrawFrustum(0, h.y1, 0, 0, h.y2, 0, h.r1, h.r2, 12, 2);
    glColor3f(0.3f, 0.4f, 0.55f);
    DrawFrustum(0, 1, -0.09f, 0, 1.6f, -0.07f, 0.24f, 0.065f, 12, 2);
    glPopMatrix();
    glPopMatrix();

    glPushMatrix();
    glRotatef(270, 0, 1, 0);
    DrawFrustum(0.5f, -0.2f, -2, -0.5f, 0, 0, 0, 0.35f, 12, 2);
    DrawFrustum(0.5f, -0.2f, 2, -0.5f, 0, 0, 0, 0.35f, 12, 2);
    glPopMatrix();

    BindTextureSlot(texDarkRipple);
    glColor3f(1, 1, 1);
    DrawFrustum(0.92f, -1, 0.5f, 0.3f, 0, 0.1f, 0.1f, 0.12f, 12, 2);
    DrawFrustum(-0.92f, -1, 0.5f, -0.3f, 0, 0.1f, 0.1f, 0.12f, 12, 2);
    DrawFrustum(0, 0, 0.57f, 0, 1, 0.75f, 0.15f, 0.08f, 12, 2);
    for (const CraftMount& m : craftMounts) DrawCraftEngine(m.x, m.y, m.z, 0, 270, 90);
    unsigned ticks = PlatformTicks();
    for (const CraftMount& m : craftMounts) {
        DrawCraftFlame(m.x, m.y, m.z, 90, 0, 0, CraftFlameWidth(ticks, m.flameOffset), 2.4f, 4);
    }
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
}

void DrawCraftEngine(float x, float y, float z, float rotX, float rotY, float rotZ) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    DrawFrustum(0, 0, 0, 0, 0, 0, 0, 0.24f, 12, 2);
    DrawFrustum(0, 0, 0, 0, 0.6f, 0, 0.24f, 0.2f, 12, 2);
    DrawFrustum(0, 0.5f, 0, 0, 0.8f, 0, 0.2f, 0.26f, 6, 2);
    DrawFrustum(0, 0.8f, 0, 0, 2, 0, 0.26f, 0, 6, 2);
    glPopMatrix();
    glPopMatrix();
}

void DrawCraftFlame(float x, float y, float z, float rotX, float rotY, float rotZ, float width, float length,
                    unsigned slices) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor3f(0.1f, 0.13f, 0.17f);
    // A multiple of 256 leaves no slice to divide the circle by, so such a flame is left out.
    unsigned char pieces = (unsigned char)slices;
    // r accumulates in single precision: 0.1 to 0.95, 18 shells.
    for (float r = 0.1f; pieces != 0 && r < 1; r += 0.05f) {
        double d = 30 * r + 19;
        for (float i = 1; i <= 8; i++) {
            double y1 = length * pow(i, 1 + i / 8) / d;
            double y2 = length * pow(i + 1, 1 + (i + 1) / 8) / d;
            double r1 = width * r * cos(Radians(20 * i + 90)) / (i + 1);
            double r2 = width * r * cos(Radians(20 * (i + 1) + 90)) / (i + 2);
            DrawFrustum(0, y1, 0, 0, y2, 0, r1, r2, pieces, 0);
        }
    }
    glDisable(GL_BLEND);
    glPopMatrix();
    glPopMatrix();
    glEnable(GL_TEXTURE_2D);
}
