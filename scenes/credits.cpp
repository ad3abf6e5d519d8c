// The credits scene: an endless flight along a fogged corridor of nine repeated segments - brick
// walls, a ceiling, a translucent floor that mirrors walls, ceiling and hanging sphere chains, and
// pools of light - while the credits appear one at a time. Orders 32-34.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"
#include "text/text.h"

float corridorOffset = 0.0f;

// A credit is shown while e lies strictly inside its window.
struct CreditText {
    float from, to; // ms of section time
    int height;
    float x, y, z;
    const char* text;
};

static const CreditText creditTexts[] = {
    {2000, 4500, 32, 10, 10, -20, "cOde:"},
    {4500, 6500, 28, 9, 10, -20, "ZeNKO & felbin"},
    {7000, 9000, 32, 9, -10, -20, "music & gfX:"},
    {9100, 12500, 32, 10, -10, -20, "ZeNKO"},
};

float CorridorOffsetAt(float e) {
    float offset = e / 85;
    // The offset is meant to take away 20 while above 20. In single precision each such subtraction
    // gives the true difference (below 2^25, far beyond any song time), and fmod always gives the true
    // remainder, so fmod gives the loop's value without a loop that would never end for a huge e. A
    // whole multiple of 20 stays 20, not 0.
    if (offset > 20) {
        offset = std::fmod(offset, 20.0f);
        if (offset == 0) offset = 20;
    }
    return offset;
}

float CreditsFogEnd(float e) {
    float end = e / 80 < 100 ? e / 80 : 100;
    if (e / 80 > 120) end = 220 - e / 80;
    return end;
}

int CreditsTextAt(float e) {
    for (int i = 0; i < (int)(sizeof creditTexts / sizeof creditTexts[0]); i++) {
        if (e > creditTexts[i].from && e < creditTexts[i].to) return i;
    }
    return -1;
}

static void SetCreditsCamera(float e, double time) {
    corridorOffset = CorridorOffsetAt(e);
    glRotatef(25 * std::sin(-Radians(time / 26)), 1, 0, 0);
    // 50 and 35 are added in radians after the conversion.
    glRotatef(180 + 34 * std::sin(Radians(time / 34) + 50) * std::cos(Radians(time / 40) + 35), 0, 1, 0);
    glTranslatef(0, -5 + std::cos(10 - Radians(time / 26)), -corridorOffset);
}

static void DrawCorridorWalls() {
    DrawBrickWall(0, 5, -5, 0, 90, 0, 1, 10, 10, 1, 1);
    DrawBrickWall(0, 5, 5, 0, 90, 0, 1, 10, 10, 1, 13);
}

// Unless plainDrawing, a chain wholly outside the view is not drawn; what drawing it leaves besides
// pixels (its colour, its last texture coordinate) is left all the same. clip is null under plainDrawing.
static void DrawCorridorChain(const double* clip, float z, double time) {
    double low[3], high[3];
    if (clip) SphereChainBox(0, 10, z, 25, low, high);
    if (clip && BoxOutsideClip(clip, low, high))
        SkipSphereChain(25, 1);
    else
        DrawSphereChain(0, 10, z, 25, time / 6, 1);
}

static void DrawCorridorChains(double time) {
    double clip[16];
    if (!plainDrawing) LocalToClip(clip);
    DrawCorridorChain(plainDrawing ? nullptr : clip, 5, time);
    DrawCorridorChain(plainDrawing ? nullptr : clip, -5, time);
}

static void DrawCorridorSegment(int k, double time) {
    float b = brightness;
    BindTextureSlot(texGreyCells);
    glPushMatrix();
    glTranslatef(0, 0, 20 * (7 - k)); // segments at z = 140, 120, ..., -20
    DrawCorridorWalls();

    // The mirror image below the floor.
    glPushMatrix();
    glScalef(1, -1, 1);
    glDisable(GL_CULL_FACE);
    DrawCorridorWalls();
    glColor3f(0.85 * b, 0.9 * b, 1.1 * b);
    DrawFlatQuad(0, 10, 0, -10, 20);
    glEnable(GL_BLEND);
    DrawCorridorChains(time);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glPopMatrix();

    glColor3f(0.85 * b, 0.9 * b, 1.1 * b);
    DrawFlatQuad(0, 10, 0, -10, 20); // the ceiling

    // The floor, blended over the mirror image, and the light pools share a stretched texture matrix.
    BindTextureSlot(texCellBricks);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glScalef(2.5f, 3, 0.5f);
    glEnable(GL_BLEND);
    glColor3f(0.85 * b, 0.9 * b, 1.1 * b);
    DrawFlatQuad(0, 0, 0, 10, 20);
    BindTextureSlot(texGreyCells);
    glDisable(GL_CULL_FACE);
    DrawFanCone(0, 0.1f, -5, 0, 4, 8, 1.5f, 0, 1);
    DrawFanCone(0, 0.1f, 5, 0, 4, 8, 1.5f, 0, 1);
    DrawFanCone(0, 9.9f, 5, 9.9f, 3, 8, 1, 0, 0.8f);
    DrawFanCone(0, 9.9f, -5, 9.9f, 3, 8, 1, 0, 0.8f);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    BindTextureSlot(texGreyCells);
    DrawCorridorChains(time); // still blended
    glDisable(GL_BLEND);
    glPopMatrix();
}

// 1 when nothing of segment k can show: its box (with room to spare) lies wholly beyond one clip plane,
// or wholly beyond the fog's end. There fog turns every piece black: the opaque ones draw the clear
// colour, and only over what lies farther still, which is black as well; the blended ones add nothing.
static int SegmentUnseen(int k, const double* clip, const float* modelview, float fogEnd) {
    double z = 20.0 * (7 - k);
    const double low[3] = {-8, -12, z - 14}, high[3] = {8, 12, z + 14};
    if (BoxOutsideClip(clip, low, high)) return 1;
    for (int corner = 0; corner < 8; corner++) {
        double p[3] = {corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                       corner & 4 ? high[2] : low[2]};
        double eyeZ = modelview[2] * p[0] + modelview[6] * p[1] + modelview[10] * p[2] + modelview[14];
        if (-eyeZ < fogEnd + 1) return 0;
    }
    return 1;
}

// The segments from the far end (z = 140) to the near one. Unless plainDrawing, a segment that cannot
// show is left out, all but the far one: it is always drawn, so the segments after it start from the
// state they start from in the plain drawing (llvmpipe draws coincident faces a little differently
// after other pieces), and the generator and the colour end as the corridor leaves them (every segment
// leaves them alike: its walls reseed, and nothing after them draws from it). It lies beyond the fog's
// end all through the scene, so it costs its vertices and little fill. In the other segments, the
// bricks and chains wholly beyond the fog's end are left out as those outside the view are, for the
// reason SegmentUnseen gives.
static void DrawCorridor(double time, float fogEnd) {
    double clip[16];
    float modelview[16];
    if (!plainDrawing) {
        LocalToClip(clip);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    }
    for (int k = 0; k < 9; k++) {
        if (!plainDrawing && k > 0 && SegmentUnseen(k, clip, modelview, fogEnd)) continue;
        if (!plainDrawing && k > 0) unseenBeyond = fogEnd + 1;
        DrawCorridorSegment(k, time);
        unseenBeyond = HUGE_VAL;
    }
}

static void AdvanceCredits(int) {
    brightness = 1.0f;
}

static void DrawCredits(int variant) {
    AdvanceCredits(variant);
    float e = SceneElapsed();
    double time = frameTime;

    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    SetCreditsCamera(e, time);

    // The fog colour and density keep their defaults: black.
    float fogEnd = CreditsFogEnd(e);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_END, fogEnd);
    glFogf(GL_FOG_START, fogEnd - 80);

    DrawCorridor(time, fogEnd);

    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    int shown = CreditsTextAt(e);
    if (shown >= 0) {
        const CreditText& credit = creditTexts[shown];
        PrintTextAt("Arial", credit.height, credit.x, credit.y, credit.z, 1, 1, 1, 0, "%s", credit.text);
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

extern const Scene creditsScene = {"credits", AdvanceCredits, DrawCredits};
