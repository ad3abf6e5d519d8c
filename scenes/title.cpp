// The opening scene: a ground disc under a glowing sky with thorn stalks, a ring of glowing tubes and
// a field of seeded tufts, plants and cones; the title appears during the third camera path.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"
#include "text/text.h"

// The stalk width term v/20 of a frame-time value is left at v = 0.
static const double stalkWidth = 0.62;

// One thorn stalk per entry: each field goes straight to DrawThornStalk, next to the shared
// stalkWidth and the fixed arguments 64, -1, 0.5 and 8.
struct TitleStalk {
    double x, y, z;
    float jitter;
    unsigned seed;
    float sway;
};

// The four stalks stand at the corners (±5, 0, ±6) around the centre.
static const TitleStalk titleStalks[] = {
    {-5, 0, -6, 0.4f, 9841, 0.0f},
    {5, 0, -6, 0.6f, 941, 0.4f},
    {5, 0, 6, 0.5f, 981, 0.9f},
    {-5, 0, 6, 1.3f, 654, 1.0f},
};

// Each band's phase is phaseScale * animTime + phaseOffset.
struct TitleBand {
    float x, y, z;
    float bandHeight, step, rise;
    int length;
    float phaseScale, phaseOffset;
    float wobble;
};

// The bands sit at the same four corners as the stalks; at animTime 2 the second band's phase is 2
// * 2 + 8 = 12.
static const TitleBand titleBands[] = {
    {5, 0, 6, 1.0f, 0.2f, 1.3f, 80, 3, 0, 0},
    {-5, 0, -6, 0.5f, 0.2f, 1.0f, 55, 2, 8, 3},
    {5, 0, -6, 0.2f, 0.07f, 0.6f, 55, 4, 0, -30},
    {-5, 0, 6, 0.2f, 0.07f, 0.6f, 55, 5, -10, -4},
};

// Matches the three title rows of the schedule. Row 4-6 starts no section, so path 2's elapsed
// time keeps counting from order 2's start. Any other order gives -1.
int TitleCameraPath(int order) {
    if (order >= 0 && order <= 1) return 0;
    if (order >= 2 && order <= 3) return 1;
    if (order >= 4 && order <= 6) return 2;
    return -1;
}

// Path 0 dims from 2 (at e = 10000 it is 1). Path 1 rises from 0 (at e = 3960 it is 1). Every
// other path holds 3.
float TitleBrightness(int path, float e) {
    if (path == 0) return 2 - e / 10000;
    if (path == 1) return e / 3960;
    return 3.0f;
}

// At e = 21000 only the title line shows; above 22000 the credit line joins it.
int TitleTextLines(float e) {
    if (e > 22000) return 2;
    if (e > 20000) return 1;
    return 0;
}

// Texturing is off while printing. Blending is on only while at least one line is drawn.
// GL_TEXTURE_2D is re-enabled whether or not anything was printed.
static void DrawTitleTexts() {
    glDisable(GL_TEXTURE_2D);
    int lines = TitleTextLines(SceneElapsed());
    if (lines >= 1) {
        glEnable(GL_BLEND);
        PrintTextAt("Arial", 60, -4.7f, 4, -20, 1, 1, 1, 1, "TOLVARIN");
        if (lines >= 2) PrintTextAt("Times New Roman", 45, -3.1f, -2, -20, 1, 1, 1, 1, "by kArvell");
        glDisable(GL_BLEND);
    }
    glEnable(GL_TEXTURE_2D);
}

// For path -1 this returns before the clear and glLoadIdentity, so the frame draws over the
// previous buffer under whatever matrix is current.
static void SetTitleCamera() {
    int path = TitleCameraPath(frameOrder);
    if (path < 0) return;
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    float e = SceneElapsed();
    if (path == 0) {
        glTranslatef(0, -6, e / -500);
        glRotatef(e / 500 - 26, 0.7f, 0, -0.5f);
    } else if (path == 1) {
        glTranslatef(8, -7, e / 420 + 3);
        glRotatef(e / 500 - 20, 0, -1, -0.5f);
    } else {
        // Reads animTime, spinAngle and swayValue, so SetTitleClocks must run first, as DrawTitle
        // ensures through AdvanceTitle.
        glTranslatef(13 * sin(animTime), -10 - 2 * cos(animTime), -40 - 20 * sin(sin(swayValue / -7) / 10));
        glRotatef(30 - 8 * sin(0.5 * animTime), 2, 0, 0);
        glRotatef(spinAngle, 0, -5, 0);
        glRotatef(5 * swayValue, 0, 0, 1);
        // Drawn under the full camera transform, so the lines sit at depth -20 in the scene, not
        // fixed to the screen.
        DrawTitleTexts();
    }
}

static void DrawSkyAndGround() {
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texBlueCells);
    DrawHorizonGlow(2, 0, 140, 1, 1, 1, 0, 0, 0, frameTime / 100);
    BindTextureSlot(texBlueCells);
    BindTextureSlot(texGreenMottle);
    // Not reseeded: this tuft continues the sequence of the previous frame's last seeding, in black.
    DrawConeTuft(0, 0, 0, 0, 0, 0, 12, 0.2 + RandomUpTo(0.5f), frameTime / -900);
    BindTextureSlot(texRustNoise);
    DrawFanCone(0, 0, 0, 0, 350, 8, 0.22f, 0, 50);
}

// The stalk grey follows the fade: brightness 3 on path 2 gives 0.72.
static void DrawStalksAndBands() {
    float g = 0.24 * brightness;
    glColor3f(g, g, g);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texDarkRipple);
    for (const TitleStalk& s : titleStalks) {
        DrawThornStalk(stalkWidth, s.x, s.y, s.z, s.jitter, 64, -1, s.seed, 0.5f, s.sway, 8);
    }

    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_S);
    BindTextureSlot(texGreyNoise);
    // The bands are drawn with culling off so both faces show; it is restored just after.
    glDisable(GL_CULL_FACE);
    for (const TitleBand& b : titleBands) {
        DrawHelixBand(b.x, b.y, b.z, 1.5f, b.bandHeight, b.step, b.rise, b.length,
                      b.phaseScale * animTime + b.phaseOffset, b.wobble);
    }
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_GEN_S);
}

// Unless plainDrawing, a tuft, plant or cone whose box lies wholly beyond one clip plane is not drawn;
// what drawing it would leave behind is left all the same. Each is reseeded before it is drawn, and in
// most views of the field many stand outside the view.
static void DrawTuftsAndPlants() {
    double clip[16], low[3], high[3];
    if (!plainDrawing) LocalToClip(clip);
    // A float counter: k feeds the seeds and the plant's integer argument 10k directly.
    for (float k = 0; k < 16; k++) {
        // A negative seed: the generator takes its 32-bit pattern.
        Srand((unsigned)(int)((0 - 3 * k) * 50));
        BindTextureSlot(Rand() % 10 > 5 ? texGreenMottle : texBlueBands);
        float a = RandomUpTo(1.2f);
        float h = RandomUpTo(0.5f);
        float ry = RandomUpTo(10);
        float rx = RandomUpTo(10);
        int z = Rand() % 80 - 40;
        int x = Rand() % 80 - 40;
        if (!plainDrawing) ConeTuftBox(x, 0, z, 12, 0.2 + h, low, high);
        if (!plainDrawing && BoxOutsideClip(clip, low, high))
            SkipConeTuft(12);
        else
            DrawConeTuft(x, 0, z, rx, ry, 0, 12, 0.2 + h, (a + 0.3) * animTime);

        BindTextureSlot(texGreenMottle);
        // Seed 200k, e.g. 200 for k = 1. These are the same seeds DrawWavyAndCurlingCones uses, so
        // for a given k both draw the same raw values.
        Srand((unsigned)((0 + 10 * k) * 20));
        float p = RandomUpTo(0.6f);
        int b = Rand() % 7 + 4;
        float s = RandomUpTo(3);
        int o = Rand() % 512;
        int n = Rand() % 5 + 5;
        z = Rand() % 80 - 40;
        x = Rand() % 80 - 40;
        if (!plainDrawing) ConePlantBox(x, 0, z, n, b, 0.2 + p, low, high);
        if (!plainDrawing && BoxOutsideClip(clip, low, high))
            SkipConePlant(n, (int)(10 * k));
        else
            DrawConePlant(x, 0, z, 0, 0, 0, n, (int)(10 * k), (s + 2) * animTime + o, b, 0.2 + p);
    }
}

// Fifteen pairs. Each cone is reseeded (200k for the wavy one, 180k for the curling one), so the
// field is identical every frame.
static void DrawWavyAndCurlingCones() {
    double clip[16], low[3], high[3];
    if (!plainDrawing) LocalToClip(clip);
    for (float k = 0; k < 15; k++) {
        Srand((unsigned)((10 * k + 0) * 20));
        BindTextureSlot(texDarkRipple);
        float q1 = RandomUpTo(2);
        int q2 = Rand();
        float q3 = RandomUpTo(1.3f);
        float q4 = RandomUpTo(1.5f);
        float q5 = RandomUpTo(4);
        float q6 = RandomUpTo(1);
        int z = Rand() % 200 - 100;
        int x = Rand() % 200 - 100;
        // The box takes the draw's size arguments without the slice count and phase, so culling
        // matches what would be drawn.
        if (!plainDrawing) WavyConeBox(x, 0, z, 0.5 + q6, 10, 0.3 + q5, q4, q1 - 1, low, high);
        if (!plainDrawing && BoxOutsideClip(clip, low, high))
            SkipCone(6, 10);
        else
            DrawWavyCone(x, 0, z, 0.5 + q6, 6, 10, 0.3 + q5, q4, 60 * k + (q3 * animTime + (5 * q2) % 689),
                         q1 - 1);

        Srand((unsigned)((2 * 0 + 15 * k) * 12));
        int c1 = Rand();
        float c2 = RandomUpTo(1.6f);
        int c3 = Rand() % 6 + 3;
        int c4 = Rand() % 4 + 3;
        float c5 = RandomUpTo(1.6f);
        z = Rand() % 100 - 50;
        x = Rand() % 100 - 50;
        if (!plainDrawing) CurlingConeBox(x, 0, z, 0.5 + c5, c3, 1, c2, low, high);
        if (!plainDrawing && BoxOutsideClip(clip, low, high))
            SkipCone(c4, c3);
        else
            DrawCurlingCone(x, 0, z, 0.5 + c5, c4, c3, 1, c2, (6 * c1) % 512 + animTime);
    }
}

// Radii grow from 2.4 to about 2.67 for the cylinders and from 3 to about 3.11 for the helices.
// Leaves blending on; the next frame's DrawSkyAndGround keeps it, and DrawStalksAndBands turns it
// off.
static void DrawGlowingCentre() {
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_GEN_S);
    for (float k = 0; k < 5; k++) {
        BindTextureSlot(texDarkRipple);
        DrawCylinder(0, 0, 0, 2.4 + k / 15, 12, 1, 80);
        BindTextureSlot(texGreenMottle);
        DrawHelixBand(0, 0, 0, 3 + k / 35, 1, 0.2f, 1.3f, 20, 3 * animTime + k / 10, 0);
    }
}

// Shared clocks from the frame time: at t = 18000, animTime is 10 and spinAngle is 180.
static void SetTitleClocks() {
    double t = frameTime;
    animTime = (float)(t / 1800);
    spinAngle = (float)(t / 100);
    swayValue = (float)(5 * sin(t / 800));
}

// The variant is ignored. Outside orders 0-6 brightness keeps its last value.
static void AdvanceTitle(int) {
    SetTitleClocks();
    int path = TitleCameraPath(frameOrder);
    if (path >= 0) brightness = TitleBrightness(path, SceneElapsed());
}

// The camera goes first because it clears the buffers and loads the identity that every later draw
// builds on.
static void DrawTitle(int variant) {
    AdvanceTitle(variant);
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);

    SetTitleCamera();
    DrawSkyAndGround();
    DrawStalksAndBands();
    DrawTuftsAndPlants();
    DrawWavyAndCurlingCones();
    DrawGlowingCentre();
}

// The name "title" is what FindScene matches and what ScheduleRowName prints.
extern const Scene titleScene = {"title", AdvanceTitle, DrawTitle};
