// The closing scene: a floating island - a black, lumpy, flattened mass with columns standing on it and
// black spikes, upside-down trees and a large cone hanging beneath - in a cloud of 400 glowing motes,
// with a ringed planet far off, between a sky glow above and below. Variant 0 runs at orders 30-31;
// variant 1 from order 35 to the end adds the greetings and "THE END".
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"
#include "text/text.h"

float ClosingTravel(float e) {
    float v = e / 550;
    return v > 47 ? 47 : v;
}

int ClosingTextStage(float e) {
    if (e / 550 > 40) return 2;
    if (e / 550 > 32) return 1;
    return 0;
}

// The motes are turned to face the camera with the camera's own pitch and yaw (degrees).
struct ClosingCamera {
    float pitch;
    float yaw;
};

static ClosingCamera SetClosingCamera(int variant, float e, double time) {
    ClosingCamera camera = {0, 0};
    switch ((unsigned char)variant) {
    case 0:
        camera = {0, 85};
        glRotated(85, 0, 1, 0);
        glRotated(std::sin(time / 2800) - 28, 0, 0, 1); // a sway of one degree, sine of radians
        glTranslatef(0, -18, 40 - e / 120);
        break;
    case 1: {
        float v = ClosingTravel(e);
        double roll = 20 * std::cos(Radians(10 * v));
        glRotated(100, 0, 1, 0);
        glRotated(roll, 0, 0, 1);
        glTranslatef(v - 20, -3, 0);
        camera = {(float)roll, 100};
        break;
    }
    }
    return camera;
}

static void DrawClosingSky(double time) {
    float b = brightness;
    glColor3f(0.5 * b, 0.5 * b, 0.5 * b);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_BLEND);
    BindTextureSlot(texBlueCells);
    DrawHorizonGlow(2, 0, 200, 0.5f, 0.5f, 0.5f, 0.2f, 0, 0, time / 600);
    BindTextureSlot(texBlueCells);
    DrawHorizonGlow(2, 1, 150, 0.6f, 0.6f, 0.6f, 0.2f, 0, 0, time / 600);
}

// One opaque sphere and four more of the same size blended over it, then two to eight thin rings.
static void DrawRingedPlanet() {
    static const int planetLayers[5] = {texGreyCells, texGreyNoise, texRustNoise, texBlueBands,
                                        texDarkRipple};
    float b = brightness;
    glPushMatrix();
    glTranslatef(600, 300, -200);
    glScalef(21, 21, 21);
    glPushMatrix();
    glRotatef(40, -2, 0, 1);
    glDisable(GL_BLEND);
    Srand(9);
    glColor3f(0.3 * b, 0.3 * b, 0.3 * b);
    for (int n = 0; n < 5; n++) {
        if (n == 1) {
            glColor3f(0.2 * b, 0.1 * b, 0.07 * b);
            glEnable(GL_BLEND);
        }
        BindTextureSlot(planetLayers[n]);
        int sv = Rand();
        int su = Rand();
        DrawSphere(0, 0, 0, 0, 0, 0, 4.1f, 4.1f, 4.1f, 48, 24, su % 2 + 1, sv % 2 + 1, 0);
    }
    BindTextureSlot(texGreyCells);
    // The bound is drawn anew before every ring, so seed 9 may give as few as two rings.
    for (float k = 0;; k++) {
        int t = Rand();
        if (!(k < t % 7 + 2)) break;
        float c = (RandomUpTo(0.5f) + 0.5f) * b;
        glColor3f(c, 0.25 * c, 0.2 * c);
        float q = RandomUpTo(0.8f);
        DrawRing(0, 0, 0, k / 3 + 5, (k + 0.4 + q) / 3 + 5, 24, 0.01f);
    }
    glPopMatrix();
    glPopMatrix();
}

// Columns standing on the island and black spikes under it; runs inside the island's matrix.
static void DrawColumnsAndSpikes() {
    float b = brightness;
    glDisable(GL_BLEND);
    Srand(8);
    BindTextureSlot(texCellBricks);
    for (int n = 0; n < 50; n++) {
        float h = Rand() % 30 + 5;
        float a = Rand() % 360;
        glColor3f(0.5 * b, 0.5 * b, 0.5 * b);
        float d = Rand() % 29;
        float sz = Rand() % 2 + 2;
        float sx = Rand() % 2 + 2;
        DrawBox(d * std::sin(Radians(a)), 0.5 * h + 4, d * std::cos(Radians(a)), sx, h, sz, 2, 2);
        float pd = Rand() % 34;
        float a2 = Rand() % 360;
        glColor3f(0, 0, 0);
        float pr = Rand() % 5 + 1;
        float ph = Rand() % 15;
        float px = pd * std::sin(Radians(a2));
        float pz = pd * std::cos(Radians(a2));
        DrawFrustum(px, 0, pz, px, -5 - ph, pz, pr, 0, 6, 1);
    }
}

// Everything here grows downwards; the trees continue the generator's sequence from the columns.
static void DrawUndersideAndTrees() {
    BindTextureSlot(texGlow);
    glRotatef(180, 1, 0, 0);
    DrawCurlingCone(0, 0, 0, 40, 6, 4, 4, 3, 8); // black, the colour of the last spike

    float b1 = RandomUpTo(1);
    float h1 = RandomUpTo(2);
    int s1 = Rand();
    float j1 = RandomUpTo(0.3f);
    // 2604 is 50 * 50 + 104: the column loop's final count carried into the seed rule below.
    DrawBranchedTrunk(0, 0, 0, j1 + 0.1f, s1 % 50 + 30, 2604, 1, h1 + 0.2f, 0.2f + b1, 0);

    for (int k = 0; k < 20; k++) {
        float a = Rand() % 360;
        float d = Rand() % 28;
        b1 = RandomUpTo(1);
        h1 = RandomUpTo(1.2f);
        s1 = Rand();
        j1 = RandomUpTo(0.3f);
        DrawBranchedTrunk(d * std::sin(Radians(a)), 0, d * std::cos(Radians(a)), j1 + 0.1f, s1 % 50 + 30,
                          50 * k + 104, 1, 0.3f + h1, 0.3f + b1, 0);
    }

    b1 = RandomUpTo(3);
    h1 = RandomUpTo(2);
    s1 = Rand();
    j1 = RandomUpTo(0.6f);
    DrawBranchedTrunk(0, 0, 0, j1 + 0.3f, s1 % 50 + 50, 8, 1, 1.2f + h1, 0.8f + b1, 0);
}

static void DrawMotes(ClosingCamera camera, double time) {
    glEnable(GL_BLEND);
    glPushMatrix();
    glScalef(2, 2, 2);
    glColor3f(0.2f, 0.2f, 0.2f);
    double bob = Radians(time / 10);
    for (int k = 0; k < 400; k++) {
        Rand(); // a draw that only advances the generator
        float z = Rand() % 120 - 60;
        float y = Rand() % 120 - 60;
        float x = Rand() % 120 - 60;
        DrawBillboard(x, y + 0.25 * std::sin(bob + k), z, 1.5f, 1.5f, camera.pitch, camera.yaw);
    }
    glPopMatrix();
}

static void DrawClosingTexts(float e) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    // Flag 0 re-enables blending after it prints, so once "THE END" shows the greetings are blended.
    if (ClosingTextStage(e) == 2) PrintTextAt("Times New Roman", 30, -2, 0, -20, 1, 1, 1, 0, "THE END");
    PrintTextAt("Times New Roman", 20, -22, 15, -30, 1, 1, 1, 1, "Greetz fly to all people at Zorbiquad");
    PrintTextAt("Times New Roman", 20, -22, 13, -30, 1, 1, 1, 1,
                "and all sceners & groups around the world!");
    PrintTextAt("Times New Roman", 20, -22, -16, -30, 1, 1, 1, 0,
                "This is our first contribution to demoscene... :)");
    glEnable(GL_TEXTURE_2D);
}

static void AdvanceClosing(int) {
    brightness = 1.0f;
}

static void DrawClosing(int variant) {
    AdvanceClosing(variant);
    float e = SceneElapsed();
    double time = frameTime;

    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    ClosingCamera camera = SetClosingCamera(variant, e, time);

    DrawClosingSky(time);
    DrawRingedPlanet();

    glPushMatrix();
    glTranslatef(80, 20, 20);
    DrawColumnsAndSpikes();
    DrawUndersideAndTrees();
    DrawMotes(camera, time);

    // Drawn without the depth test, the black mass covers whatever lies behind it on screen.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor3i(1, 1, 1); // integer components: practically black
    DrawSphere(0, 0, 0, 0, 0, 0, 40, 7, 40, 48, 24, 1, 1, 0.07f);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);

    if ((unsigned char)variant == 1 && ClosingTextStage(e) > 0) DrawClosingTexts(e);
}

extern const Scene closingScene = {"closing", AdvanceClosing, DrawClosing};
