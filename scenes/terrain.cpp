// The terrain scene: a height-field landscape under a reddish sky glow, a sheet of waving water drawn
// twice and a skyline of 25 black cones. Variant 1 (order 20) swings down from the sky while it flares
// and fades; variant 0 (orders 21-23) circles the landscape, fading in, holding and fading out.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

int TerrainFade(int variant, float e, float* value) {
    int written = 0;
    // The limits are single precision; in variant 1 the second test jumps from 1.19 down to about
    // 0.71, and in variant 0 the two tests use different divisors, so 1.3 is held between them.
    if (variant == 1) {
        if (e / 3500 < 1.19f) {
            *value = e / 3500;
            written = 1;
        }
        if (e / 3500 > 1.19f) {
            *value = 2.312 - e / 2600;
            written = 1;
        }
    } else if (variant == 0) {
        if (e / 7000 < 1.3f) {
            *value = e / 7000;
            written = 1;
        }
        if (e / 8000 > 1.3f) {
            *value = 2.512 - e / 8000;
            written = 1;
        }
    }
    return written;
}

static void SetTerrainCamera(int variant, float e) {
    if (variant == 1) {
        glRotatef(e / 125 - 60, 1, 0, 0);
        glRotatef(e / 1900, 0, 0, -1);
        glTranslatef(0, -6 - e / 4500, 0);
    } else if (variant == 0) {
        glRotatef(e / -60 + 109, 0, 1, 0);
        glRotatef(5 * std::sin(Radians(e / 18)), 1, 0, -0.23f);
        glTranslatef(0, -6, 0);
    }
}

static void DrawTerrainWater(double time) {
    DrawWaveGrid(0, 0, 0, 200, 100, 0.4f, 1, 2, 30, 0.61f, 0.6f, 0.6f, time / 400, 0, 2);
}

// The height field in the bound texture, lit by the fade.
static void DrawLandscape() {
    glColor3f(brightness, brightness, brightness);
    DrawHeightField(0, -8, 0, 0, 26, 1, 1, 0);
}

// The water's first pass: generated coordinates under a stretched texture matrix, no blending. Leaves
// the texture matrix selected and the coordinate generation on.
static void DrawOpaqueWater(double time) {
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glScalef(0.1f, 0.8f, 0.1f);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_S);
    DrawTerrainWater(time);
    glPopMatrix();
}

// The seed is fixed, so the 25 cones form the same skyline every frame. Unless plainDrawing, a cone
// whose box lies wholly beyond one clip plane is not drawn, only what drawing it leaves is left; the
// camera circles inside the ring, so about half of it stands behind.
static void DrawHorizonCones() {
    double clip[16], low[3], high[3];
    if (!plainDrawing) LocalToClip(clip);
    Srand(15);
    for (int k = 0; k < 25; k++) {
        float a = Rand() % 340 + 38; // degrees
        int c = Rand();
        float x = 250 * std::sin(Radians(a)) + a / 8;
        float z = 250 * std::cos(Radians(a)) + a / 8;
        if (c % 10 > 5) {
            float scale = RandomUpTo(0.5f);
            int bend = Rand() % 8 + 2;
            int segments = Rand() % 4 + 6;
            int slices = Rand() % 6 + 7;
            int radius = Rand() % 60 + 30;
            if (!plainDrawing) WavyConeBox(x, -8, z, radius, segments, 2, bend, scale + 0.4f, low, high);
            if (!plainDrawing && BoxOutsideClip(clip, low, high))
                SkipCone(slices, segments);
            else
                DrawWavyCone(x, -8, z, radius, slices, segments, 2, bend, k + a / 50, scale + 0.4f);
        } else {
            int bend = Rand() % 8 + 2;
            int segments = Rand() % 2 + 7;
            int slices = Rand() % 6 + 7;
            int radius = Rand() % 60 + 30;
            if (!plainDrawing) CurlingConeBox(x, -8, z, radius, segments, 4, bend, low, high);
            if (!plainDrawing && BoxOutsideClip(clip, low, high))
                SkipCone(slices, segments);
            else
                DrawCurlingCone(x, -8, z, radius, slices, segments, 4, bend, k + a / 100);
        }
    }
}

static void AdvanceTerrain(int variant) {
    TerrainFade(variant, SceneElapsed(), &brightness);
}

static void DrawTerrain(int variant) {
    AdvanceTerrain(variant);
    float e = SceneElapsed();
    double time = frameTime;

    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    SetTerrainCamera(variant, e);

    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_BLEND);
    BindTextureSlot(texBlueCells);
    DrawHorizonGlow(1, 0, 150, 1, 1, 1, 0.5f, 0, 0, time / 100);

    // The landscape and the water's first pass hide each other where they cross. Unless plainDrawing
    // the water goes first, so that the landscape under it fails the depth test before it is textured.
    // Both are opaque. Far off, where the depth buffer cannot tell them apart, the water drawn second
    // wins the tie under GL_LEQUAL, so the landscape drawn second takes GL_LESS and loses it; only ties
    // among the landscape's own faces now go the other way, a few far pixels by a little.
    if (plainDrawing) {
        DrawLandscape();
        DrawOpaqueWater(time);
    } else {
        DrawOpaqueWater(time);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_S);
        glDepthFunc(GL_LESS);
        DrawLandscape();
        glDepthFunc(GL_LEQUAL);
    }
    // The second pass, blended on top with the grid's own coordinates.
    glMatrixMode(GL_TEXTURE);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    DrawTerrainWater(time);
    // The texture matrix stays selected: nothing below uses the matrix stack, and the next frame
    // selects the modelview matrix again.

    glDisable(GL_BLEND);
    glColor3f(0, 0, 0);
    BindTextureSlot(texBlueBands);
    DrawHorizonCones();
}

extern const Scene terrainScene = {"terrain", AdvanceTerrain, DrawTerrain};
