// The walker scene: a jointed figure crossing a wide circular plain through a wood of 100 branched
// trees under the red glow of the wall scene. Variant 2 (order 27) brings the camera down from the
// sky; variants 0 and 1 (orders 28-29) look along the plain with a gentle nod.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

float WalkerPitch(int variant, float e) {
    // Variant 2 would be level only after 16 s, later than its section lasts. The nod takes the sine
    // of e/2000 as radians. Any variant other than 2 looks like variant 0.
    if ((unsigned char)variant == 2) return e / 200 - 80;
    return 3 * std::sin((double)(e / 2000)); // the quotient in single precision, the sine in double
}

float WalkerFigureX(float e) {
    return e / 96 - 100;
}

// Each tree reseeds the generator, so only the first tree's position depends on what ran before and
// the wood is the same in every frame. Unless plainDrawing, a tree whose box lies wholly beyond one clip
// plane is only measured, which leaves the generator as drawing it would, and every tree still sets its
// colour (the last one stays current).
static void DrawWood() {
    double clip[16];
    if (!plainDrawing) LocalToClip(clip);
    for (int k = 0; k < 100; k++) {
        int r1 = Rand();
        int r2 = Rand();
        float d = r2 % 90 + 6;
        double a = Radians(r1 % 360);
        Srand(65 * k + 260);
        float cb = RandomUpTo(0.15f);
        float cg = RandomUpTo(0.15f);
        float cr = RandomUpTo(0.15f);
        float f = 1 - d / 50; // trees beyond 50 units are black silhouettes
        glColor3f(f + cr, f + cg, f + cb);
        float br = RandomUpTo(1);
        float sh = RandomUpTo(2);
        int sg = Rand();
        float jt = RandomUpTo(0.3f);
        float x = d * std::sin(a), z = d * std::cos(a);
        if (!plainDrawing) {
            double low[3], high[3];
            BranchedTrunkBox(x, 0, z, jt + 0.1f, sg % 30 + 20, 50 * k + 26, sh + 0.2f, 0.2f + br, 0, low,
                             high);
            if (BoxOutsideClip(clip, low, high)) continue;
        }
        DrawBranchedTrunk(x, 0, z, jt + 0.1f, sg % 30 + 20, 50 * k + 26, 1, sh + 0.2f, 0.2f + br, 0);
    }
}

// Carries nothing of its own: brightness stays as the wall scene left it.
static void AdvanceWalker(int) {}

// Relies on the modelview matrix being selected.
static void DrawWalker(int variant) {
    float e = SceneElapsed();
    double time = frameTime;

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(WalkerPitch(variant, e), 1, 0, 0);
    glRotatef((unsigned char)variant == 2 ? 45 : -20, 0, 1, 0);
    glTranslatef(0, -4 + std::sin(time / 2500), e / -500);

    BindTextureSlot(texCellBricks);
    DrawHorizonGlowOnClear(10, 0, 200, 1.9f, 0.7f, 0.7f, 0.1f, 0, 0, time / 800);

    // Drawn in the glow's dark red rim colour; the figure's eyes set the colour to black.
    DrawWalkingFigure(WalkerFigureX(e), 0, -40, 0, 90, 0, e / 5, time);

    BindTextureSlot(texRustNoise);
    DrawFanCone(0, 0, 0, 0, 200, 12, 1, 0.5f, 4);
    DrawWood();
}

extern const Scene walkerScene = {"walker", AdvanceWalker, DrawWalker};
