// The credits scene: an endless flight along a fogged corridor of nine repeated segments - brick
// walls, a ceiling, a translucent floor that mirrors walls, ceiling and hanging sphere chains, and
// pools of light - while the credits appear one at a time. Orders 32-34.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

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

static void DrawCorridorChains(double time) {
    DrawSphereChain(0, 10, 5, 25, time / 6, 1);
    DrawSphereChain(0, 10, -5, 25, time / 6, 1);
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

    for (int k = 0; k < 9; k++) DrawCorridorSegment(k, time);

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
