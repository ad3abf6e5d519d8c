// The bubble scene: 200 translucent spheres in a 40 x 80 x 40 box before a two-sided grey glow,
// standing still (variant 0), rising with a common wobble (1) or rising faster with their own (2).
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

int BubbleFade(int variant, float e, float* value) {
    // Both fades stop at the same test; variant 1's value divides by 13000, its test by 14000. The
    // quotient is single precision and the threshold double, so e = 12600 (0.9f) still passes.
    if (variant == 0 && e / 14000 < 0.9) {
        *value = e / 14000;
        return 1;
    }
    if (variant == 1 && e / 14000 < 0.9) {
        *value = 1 - e / 13000;
        return 1;
    }
    return 0;
}

float BubbleY(int variant, int c, int g, float e) {
    float y = c % 80 - 40;
    if (variant == 1) y += sin(Radians(0.25 * e)) / 7 + e / 390;
    if (variant == 2) y += cos(Radians(e / 3 + g % 100)) / 7 + e / 200;
    // Far beyond any song time, steps of 80 would no longer change a float; no song gets there.
    if (y > 1e6f) y = std::fmod(y, 80.0f);
    // A sphere rising past the top of the box reappears at the bottom.
    while (y > 40) y -= 80;
    return y;
}

static void SetBubbleCamera(int variant) {
    float e = SceneElapsed();
    if (variant == 0) {
        glRotatef(e / 100 - 45, -1, 0, 0);
    } else if (variant == 1) {
        glTranslatef(e / 500, 15, 0);
        glRotatef(e / 855, 0, 1, 0);
    } else if (variant == 2) {
        glRotatef(90 * sin(Radians(e / 50)), 0, 1, 0);
        glRotatef(e / 250, 1, 0, 0);
        glRotatef(-60 * cos(Radians(e / 50)), 0, 0, 1);
    }
}

// Unless plainDrawing, a sphere whose box lies wholly beyond one clip plane is not drawn; what drawing it
// leaves besides pixels (its generator calls, its last texture coordinate) is left all the same. The
// camera stands inside the box of spheres, so most of them lie outside the view.
static void DrawBubbles(int variant) {
    BindTextureSlot(texRustNoise);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_BLEND);
    double clip[16], low[3], high[3];
    if (!plainDrawing) LocalToClip(clip);
    Srand(0);
    float e = SceneElapsed();
    for (int k = 0; k < 200; k++) {
        int a = Rand();
        Rand(); // b only advances the generator: (b % 10) / 10 is 0 in integer division
        int c = Rand();
        int d = Rand();
        Rand(); // f likewise
        int x = a % 40 - 20;
        int z = d % 40 - 20;
        int g = variant == 2 ? Rand() : 0;
        float y = BubbleY(variant, c, g, e);
        glColor3f(0.2f, 0.2f, 0.2f);
        float m = RandomUpTo(0.1f);
        if (!plainDrawing) SphereBox(x, y, z, 0.6f, 0.6f, 0.6f, m, low, high);
        if (!plainDrawing && BoxOutsideClip(clip, low, high))
            SkipSphere(24, 12, 0.4f, 0.4f, m);
        else
            DrawSphere(x, y, z, 0, 0, 0, 0.6f, 0.6f, 0.6f, 24, 12, 0.4f, 0.4f, m);
    }
}

static void AdvanceBubble(int variant) {
    float fade;
    if (BubbleFade(variant, SceneElapsed(), &fade)) brightness = fade;
}

static void DrawBubble(int variant) {
    AdvanceBubble(variant);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    SetBubbleCamera(variant);
    BindTextureSlot(texBlockGrid);
    DrawHorizonGlow(4, 2, 200, 0.6f, 0.6f, 0.6f, 0.04f, 0.02f, 0.02f, frameTime / 100);
    DrawBubbles(variant);
}

extern const Scene bubbleScene = {"bubble", AdvanceBubble, DrawBubble};
