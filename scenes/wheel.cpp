// The wheel scene: a walled courtyard seen by a circling, rocking camera, with a glowing half-ring of
// spheres, spinning cone wheels, a bundle of glowing tubes and a row of pulsing nested cones.
// Everything is timed by the song clock alone; the section clock is never read.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

// Corners in drawing order; each wall is its own quad with the texture repeated 8 by 4 times.
static const float wallCorners[4][4][3] = {
    {{-8, 12, 8}, {8, 12, 8}, {8, 0, 8}, {-8, 0, 8}},     // front
    {{8, 12, -8}, {-8, 12, -8}, {-8, 0, -8}, {8, 0, -8}}, // back
    {{8, 12, 8}, {8, 12, -8}, {8, 0, -8}, {8, 0, 8}},     // right
    {{-8, 12, -8}, {-8, 12, 8}, {-8, 0, 8}, {-8, 0, -8}}, // left
};

static void DrawFloorQuad(float repeats) {
    glBegin(GL_QUADS);
    glTexCoord2f(repeats, repeats);
    glVertex3f(8, 0, -8);
    glTexCoord2f(0, repeats);
    glVertex3f(-8, 0, -8);
    glTexCoord2f(0, 0);
    glVertex3f(-8, 0, 8);
    glTexCoord2f(repeats, 0);
    glVertex3f(8, 0, 8);
    glEnd();
}

static void SetWheelClocks() {
    double t = frameTime;
    animTime = (float)(t / 1000);
    spinAngle = (float)(t / 100);
    swayValue = (float)(6 * sin(t / 800));
}

static void SetWheelCamera() {
    glColor3f(0.5f, 0.5f, 0.5f);
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(-3 * cos(animTime), -2 + sin(animTime), -16 - 2 * sin(spinAngle / -7));
    glRotatef(30 - 5 * sin(0.5 * animTime), 1, 0, 0);
    glRotatef(spinAngle, 0, 1, 0);
    glRotatef(swayValue, 0, 0, 1);
}

static void DrawCourtyard() {
    BindTextureSlot(texRustNoise);
    glPushMatrix();
    glScalef(2, 1, 2);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glScalef(0.12f, 0.12f, 0.12f);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_S);
    // The given coordinates are replaced by the generated ones, scaled by the texture matrix.
    DrawFloorQuad(1);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texQuadChecker);
    DrawFloorQuad(4);
    glDisable(GL_BLEND);
    BindTextureSlot(texGreyPanels);
    static const float wallTexture[4][2] = {{8, 4}, {0, 4}, {0, 0}, {8, 0}};
    for (const auto& wall : wallCorners) {
        glBegin(GL_QUADS);
        for (int v = 0; v < 4; v++) {
            glTexCoord2f(wallTexture[v][0], wallTexture[v][1]);
            glVertex3f(wall[v][0], wall[v][1], wall[v][2]);
        }
        glEnd();
    }
    glPopMatrix();
}

// The spheres step backwards around an upright ellipse 4 wide and 10 high.
static void DrawSphereHalfRing(float radius) {
    for (float i = 1; i <= 21; i++) {
        DrawSphere(2 * cos(6.14 * i), 5 * sin(-6.14 * i), 0, 0, 0, 0, radius, radius, radius, 4, 4, 1, 1, 0);
    }
}

static void DrawSpheresAndHalo() {
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texGreyNoise);
    DrawSphereHalfRing(0.7f);

    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texDarkRipple);
    // Drawn over walls and floor from every view.
    glDepthFunc(GL_ALWAYS);
    float g = 0.8 * brightness;
    glColor3f(g, g, g);
    for (float t = 0; t < 4; t++) DrawSphereHalfRing(0.7 + t / 13);
    glDepthFunc(GL_LEQUAL);
}

static void DrawWheelsAndTubes() {
    float h = 0.5 * brightness;
    glColor3f(h, h, h);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texGreyNoise);
    glPushMatrix();
    glScalef(7, 0.6f, 7);
    DrawConeWheel(0, 0.2f, 0, 20 * animTime + 90, 0, 0);
    glPopMatrix();
    BindTextureSlot(texBlueBands);
    glPushMatrix();
    glEnable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    glEnable(GL_BLEND);
    glScalef(7.1f, 0.63f, 7.1f);
    DrawConeWheel(0, 0.2f, 0, 20 * animTime + 90, 0, 0);
    glPopMatrix();

    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texGreyNoise);
    glEnable(GL_BLEND);
    for (float s = 0; s < 6; s++) DrawCylinder(0, 5.2f, 0, 0.1 + s / 16, 16, 1, 16);

    BindTextureSlot(texRustNoise);
    DrawConeWheel(14.5f, 4, 0, -20 * animTime, 0, 0);
    DrawConeWheel(-13.8f, 4, 0, 20 * animTime, 0, 0);
    BindTextureSlot(texBlueBands);
    DrawConeWheel(0, 4, 14.5f, 0, 90, 0);
    DrawConeWheel(0, 4, -13.8f, 0, 90, 0);
}

static void DrawConeRow(int variant) {
    BindTextureSlot(texGreenMottle);
    double t = frameTime;
    for (float f = 1; f <= 7; f++) {
        // Only the variant the schedule passes (1) pulses; others keep the colour of the side wheels.
        if (variant == 1) {
            double s = sin(Radians(t / 6) + 18 * f);
            glColor3f(0.2 * (1 + s * brightness), 0.3 * (1 + s * brightness), 0.4 * (1 + s * brightness));
        }
        // Reseeded before each cone, so a row is a nest of six cones at one place; row 4 stays empty.
        for (float l = 0; l < 6; l++) {
            Srand((unsigned)(100 * f));
            if (f == 4) continue;
            float r = RandomUpTo(2);
            float z = RandomUpTo(2);
            DrawCurlingCone(4 * f - 16, 0, 4 * f - 17 + z, 0.6 + l / 17 + r, 16, 1, 16, 0, 0);
        }
    }
}

static void AdvanceWheel(int) {
    SetWheelClocks();
    brightness = 1.0f;
}

static void DrawWheel(int variant) {
    AdvanceWheel(variant);
    SetWheelCamera();
    DrawCourtyard();
    DrawSpheresAndHalo();
    DrawWheelsAndTubes();
    DrawConeRow(variant);
}

extern const Scene wheelScene = {"wheel", AdvanceWheel, DrawWheel};
