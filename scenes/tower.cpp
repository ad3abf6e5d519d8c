// The tower scene: a circular shrine of wavy bulbs and stacked rings with glowing tubes rising to a
// crown of spinning rings, dark curling cones on the horizon under a blue sky glow.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

int TowerFade(int variant, float e, float* value) {
    if (variant == 0) {
        // Once the fade reaches 0.85 it is no longer written and keeps its last value. The quotient
        // is single precision, the threshold double.
        if (!(e / 8000 < 0.85)) return 0;
        *value = e / 8000;
        return 1;
    }
    if (variant == 2) {
        *value = (float)(1.09 - e / 13910);
        return 1;
    }
    return 0;
}

static void SetTowerCamera(int variant) {
    double t = frameTime;
    if (variant == 0) {
        float e = SceneElapsed();
        glRotatef(t / -60, 0, 1, 0);
        glRotatef(5 * sin(Radians(e / 18)), 1, 0, -0.23f);
        glTranslatef(0, -6, 0);
        BindTextureSlot(texDarkRipple);
    } else if (variant == 1) {
        // The offsets 8 and 10 are radians, added after the conversion.
        glTranslatef(6.8 * sin(Radians(t / 45) + 8), -8, 6.8 * cos(Radians(t / 45) + 10));
        glRotatef(90 + 180 * sin(Radians(t / 45)), 0, 1, -0.5f);
        BindTextureSlot(texBlueBands);
    } else if (variant == 2) {
        float e = SceneElapsed();
        glTranslatef(0, -81 - e / 590, -40);
        glRotatef(e / 350 - 10, 1, 0.1f, 0);
        BindTextureSlot(texGreyPanels);
    }
}

static void DrawSkyGroundAndHorizon() {
    DrawHorizonGlow(2, 0, 150, 0.4f, 0.8f, 2, 0, 0.06f, 0.1f, frameTime / 100);
    BindTextureSlot(texGreyNoise);
    DrawFanCone(0, 0, 0, 0, 220, 8, 1, 0, 26);

    // Black silhouettes: the fan left the colour at its rim level.
    Srand(1);
    for (float b = 0; b < 8; b++) {
        float a = Rand() % 340 + 38; // degrees; the offset a / 9 is fractional, as in the terrain
        int bend = Rand() % 8 + 2;
        int slices = Rand() % 6 + 7;
        int radius = Rand() % 20 + 20;
        DrawCurlingCone(155 * sin(Radians(a)) + a / 9, 0, 155 * cos(Radians(a)) + a / 9, radius, slices, 7, 6,
                        bend, b);
    }
}

static void DrawHelixAndCrown() {
    glColor3f(brightness, brightness, brightness);
    glEnable(GL_TEXTURE_GEN_T);
    DrawHelixBand(0, 0, 0, 0.4f, 0.7f, 0.05f, 1.6f, 60, frameTime / 165, 5);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);

    float e = SceneElapsed();
    struct CrownRing {
        int slot;
        int turns; // the outermost ring stands still: no rotation at all
        float angle, axisX, axisY, axisZ;
        float outer, inner, thickness;
    };
    const CrownRing rings[] = {
        {texGreyCells, 0, 0, 0, 0, 0, 27, 24, 5},
        {texBlockGrid, 1, e / 10, 0, 0, 1, 24, 20.1f, 7},
        {texBlockGrid, 1, e / 15, 0.5f, 1, -1, 20, 17, 6},
        {texGreyCells, 1, e / 18, -1, -1, 0, 17, 13, 5},
    };
    for (const CrownRing& r : rings) {
        BindTextureSlot(r.slot);
        glPushMatrix();
        glTranslatef(0, 100, 0);
        if (r.turns) glRotatef(r.angle, r.axisX, r.axisY, r.axisZ);
        DrawRing(0, 0, 0, r.outer, r.inner, 24, r.thickness);
        glPopMatrix();
    }
}

static void DrawBulbsAndRings() {
    Srand(20);
    BindTextureSlot(texBlueBands);
    for (float a = 0; a < 360; a += 12) {
        int v = Rand();
        float w = RandomUpTo(2);
        DrawSineBulb(15 * sin(Radians(a)), 0, 15 * cos(Radians(a)), w, 5, 30, 0.5f, 20, 1, 80 - v % 20);
    }

    BindTextureSlot(texGreyPanels);
    DrawRing(0, 0, 0, 16, 13, 32, 1);
    for (float t = 0; t < 4; t++) DrawRing(0, 3 * t + 15, 0, 16 - t / 3, 13 - t / 3, 32, 1);
    DrawRing(0, 100, 0, 13, 0.1f, 24, 1);
    // The central bulb continues the sequence after the wreath.
    BindTextureSlot(texGreyNoise);
    int v = Rand();
    float w = RandomUpTo(2);
    DrawSineBulb(0, 0, 0, w, 5, 120, 0.9f, 20, 1, 80 - v % 20);
}

static void DrawGlowingTubes() {
    BindTextureSlot(texBlockGrid);
    glEnable(GL_BLEND);
    double t = frameTime;
    for (float i = 0; i < 5; i++) {
        double s = sin(Radians(t / 20));
        glColor3f(0.2 + 0.2 * s * brightness, 0.3 + 0.3 * s * brightness, 0.4 + 0.4 * s * brightness);
        glPushMatrix();
        glRotatef(i + 110 * sin(Radians(t / (i + 20))), 0, 1, 0);
        DrawCylinder(0, 0, 0, 1.6 + i / 16, 12, 1, 100);
        glPopMatrix();
    }
    glDisable(GL_BLEND);
}

static void AdvanceTower(int variant) {
    float fade;
    if (TowerFade(variant, SceneElapsed(), &fade)) brightness = fade;
}

static void DrawTower(int variant) {
    AdvanceTower(variant);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    SetTowerCamera(variant);
    DrawSkyGroundAndHorizon();
    DrawHelixAndCrown();
    DrawBulbsAndRings();
    DrawGlowingTubes();
}

extern const Scene towerScene = {"tower", AdvanceTower, DrawTower};
