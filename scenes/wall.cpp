// The wall scene: a long hall between brick walls, closed by a small room with a rising gate, over a
// glossy floor. The hall is drawn mirrored below the floor plane, the floor is laid over it as
// translucent layers, then the hall is drawn upright. Outside stand a holed panel, a leaning chimney
// and, in variant 2, a grove. Variants 0, 1 and 2 (orders 24, 25, 26) differ in camera and fade.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "geom/geom.h"
#include "texgen/texgen.h"

float WallFade(int variant, float e) {
    float b = 1.0f;
    switch ((unsigned char)variant) {
    case 0:
        if (e / 1000 < 1) b = e / 1000;
        // The fade-out sits in the forward-moving branch; it drops from 1 to 2/3 at e = 10000.
        if (WallCameraPath(e) == 1 && e / 1000 > 10) b = 4 - e / 3000;
        break;
    case 1:
        if (e / 2500 < 1) b = e / 2500;
        if (e / 2500 > 2) b = 3 - e / 2500;
        break;
    case 2:
        if (e / 2500 < 1) b = e / 2500;
        break;
    }
    return b;
}

int WallCameraPath(float e) {
    // A single-precision limit: at e = 3870 the quotient rounds to exactly 8.6f and the tilt branch
    // still applies; both branches give the same view there.
    return e / 450 <= 8.6f ? 0 : 1;
}

float WallGateHeight(float e) {
    float g = e / 450;
    return g < 8 ? g : 8;
}

static void SetWallCamera(int variant, float e) {
    switch ((unsigned char)variant) {
    case 0:
        if (WallCameraPath(e) == 0) {
            glRotatef(e / 150, 1, 0, 0);
            glTranslatef(0, -3, -61);
        } else {
            glRotatef(25.8f, 1, 0, 0);
            if (e / 1000 > 7) glRotatef(46 - e / 150, 1, 0, 0);
            // Continues exactly from z = -61, where e/225 is 17.2.
            glTranslatef(0, -3, e / 225 - 17.2 - 61);
        }
        break;
    case 1:
        glRotatef(90, 1, 0, 0);
        glRotatef(e / 50, 0, 1, 0);
        glTranslatef(0, -3, 0);
        break;
    case 2:
        glRotatef(15 * std::sin(Radians(e / 40)), 1, 0, 0);
        glRotatef(e / 100 - 18, 0, 1, 0);
        glTranslatef(3, -3, e / 210);
        break;
    }
}

// The red sky glow, drawn first (plainly) or after the hall, only where nothing has been drawn.
static void DrawWallSky(double time, int behind) {
    BindTextureSlot(texCellBricks);
    if (behind)
        DrawHorizonGlowBehind(10, 0, 200, 1.9f, 0.7f, 0.7f, 0.1f, 0, 0, time / 800);
    else
        DrawHorizonGlow(10, 0, 200, 1.9f, 0.7f, 0.7f, 0.1f, 0, 0, time / 800);
}

// The ground under the chimney, around and beneath the hall; it leaves the colour black.
static void DrawWallGround() {
    BindTextureSlot(texRustNoise);
    DrawFanCone(56, -11, -46, -11, 80, 8, 2, 0, 6);
}

// groundLater leaves out the ground, with the colour it would leave.
static void DrawWallSurroundings(double time, int groundLater) {
    float b = brightness;
    if (plainDrawing) {
        DrawWallSky(time, 0);
    } else {
        // The sky is drawn after the hall instead (see DrawWall); this is the state it leaves.
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }
    glColor3f(0.65 * b, 0.5 * b, 0.5 * b);
    DrawHoledPanel(-0.25f, 0, 20, 10, 20, 20, 1.1f, 0.87f, 24, 0, texGreyPanels, texCellBricks);
    BindTextureSlot(texGreyNoise);
    glColor3f(b, b, b);
    DrawFrustum(58, -11, -58, 61, 13, -52, 2, 1.2f, 8, 1);
    if (groundLater)
        glColor3f(0, 0, 0);
    else
        DrawWallGround();
}

// Each tree reseeds the generator, so only the first tree's position depends on what ran before.
// In the first half of the section most trees stand outside the view, and each costs the vertex work
// of about a hundred frustums. Unless plainDrawing, a tree whose box lies wholly beyond one clip plane is
// only measured, which leaves the generator as drawing it would, and every tree still sets its
// colour (the mirrored gate inherits the last one).
static void DrawWallGrove() {
    double clip[16];
    if (!plainDrawing) LocalToClip(clip);
    for (int k = 0; k < 50; k++) {
        int r1 = Rand();
        int r2 = Rand();
        float d = r2 % 80 + 6;
        double a = Radians(r1 % 180); // whole degrees 0..179 as radians
        Srand(65 * k + 260);
        float cb = RandomUpTo(0.15f);
        float cg = RandomUpTo(0.15f);
        float cr = RandomUpTo(0.15f);
        float f = 1 - d / 50; // trees beyond 50 units are black
        glColor3f(f + cr, f + cg, f + cb);
        float br = RandomUpTo(1);
        float sh = RandomUpTo(2);
        int sg = Rand();
        float jt = RandomUpTo(0.3f);
        float x = 50 + d * std::sin(a), z = -46 + d * std::cos(a);
        if (!plainDrawing) {
            double low[3], high[3];
            BranchedTrunkBox(x, -11, z, jt + 0.1f, sg % 50 + 30, 50 * k, sh + 0.2f, 0.2f + br, 0, low, high);
            if (BoxOutsideClip(clip, low, high)) continue;
        }
        DrawBranchedTrunk(x, -11, z, jt + 0.1f, sg % 50 + 30, 50 * k, 1, sh + 0.2f, 0.2f + br, 0);
    }
}

// The seven rings around the origin, in the texture and colour current.
static void DrawHallRings() {
    for (int i = 0; i < 6; i++) {
        DrawRing(std::sin(Radians(60 * i)), 0, std::cos(Radians(60 * i)), 1, 0.85f, 24, 0.15f);
    }
    DrawRing(0, 0, 0, 2, 1.85f, 24, 0.19f);
}

// The rings before the rest of the hall. The upright ones stand on the floor and are opaque: what they
// hide of the mirrored hall, the floor layers and the sheen is then rejected by the depth test before
// it is shaded, instead of being shaded and covered afterwards. The mirrored ones come first, as in the
// plain order, since the two meet at y = 0 and there the later one wins. Both get the texture and colour
// they have in the hall (the gate binds the cell bricks last); the colour the mirrored gate inherits is
// put back.
static void DrawRingsFirst() {
    float current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    BindTextureSlot(texCellBricks);
    float grey = 0.7 * brightness;
    glColor3f(grey, grey, grey);
    glPushMatrix();
    glDisable(GL_CULL_FACE);
    glScalef(1, -1, 1);
    DrawHallRings();
    glPopMatrix();
    glEnable(GL_CULL_FACE);
    DrawHallRings();
    glColor3fv(current);
}

// The gate, room, rings and walls. The mirrored copy sets no texture or colour before the gate, leaves
// out the room's floor and passes light-shaft flag 0 to the broken walls. Rings drawn first are left out.
static void DrawHall(float e, int upright, int withRings) {
    float b = brightness;
    if (upright) glColor3f(b, b, b);
    DrawGate(-0.5f, WallGateHeight(e), 52, 0, texGreyCells, texBlueCells, texBlueCells, texBlueBands,
             texCellBricks, texCellBricks, texCellBricks);

    // The room takes the texture the gate bound last.
    glColor3f(0.7 * b, 0.7 * b, 0.7 * b);
    DrawBox(-0.5f, 5, 62, 10, 10, 0, 2, 2);
    DrawBox(-5.5f, 5, 57, 0, 10, 10, 2, 2);
    DrawBox(4.5f, 5, 57, 0, 10, 10, 2, 2);
    DrawBox(-0.5f, 10, 57, 10, 0, 10, 2, 2);
    if (upright) DrawBox(-0.5f, 0, 57, 10, 0, 10, 2, 2);

    if (withRings) DrawHallRings();

    BindTextureSlot(texDarkRipple);
    unsigned char shafts = upright ? 1 : 0;
    DrawBrickWall(0, 5, -84, 0, 0, 0, 1, 10, 10, 1, 1);
    DrawBrickWall(63, 5, -5, 0, 90, 0, 1, 10, 10, 1, 1);
    DrawBrokenBrickWall(70, 5, 5, 0, 90, 0, 1, 14, 10, 1, 1, shafts, 0);
    DrawBrickWall(0, 5, -5, 0, 90, 0, 1, 50, 10, 1, 1);
    DrawBrokenBrickWall(30, 5, 5, 0, 90, 0, 1, 20, 10, 1, 13, shafts, 0);
    DrawBrickWall(-20, 5, 5, 0, 90, 0, 1, 30, 10, 1, 1);
}

// A dim ceiling at y = 10 and a plane at y = -10 under the mirrored hall, brightening towards the far
// end, then the translucent floor over the mirror: 12 faint additive layers and one reddish sheen.
// With groundHere, the ground comes between the two planes and the floor (see DrawWall).
static void DrawWallCeilingAndFloor(int groundHere) {
    float b = brightness;
    BindTextureSlot(texBlockGrid);
    glBegin(GL_QUADS);
    for (int lower = 0; lower < 2; lower++) {
        float y = lower ? -10 : 10;
        if (lower)
            glColor3f(0, 0, 0);
        else
            glColor3f(0.1 * b, 0.1 * b, 0.1 * b);
        glTexCoord2f(0, 0);
        glVertex3f(-10, y, 52);
        glColor3f(0.2 * b, 0.12 * b, 0.11 * b);
        glTexCoord2f(0, 3);
        glVertex3f(5, y, 52);
        glColor3f(5 * b, 5 * b, 5.25 * b);
        glTexCoord2f(30, 3);
        glVertex3f(5, y, -82);
        glColor3f(0, 0, 0);
        glTexCoord2f(30, 0);
        glVertex3f(-10, y, -82);
    }
    glEnd();
    if (groundHere) {
        // Far away the depth buffer cannot tell the ground from the mirrored walls above it, and there the
        // later of two equal depths wins: drawn first, the ground lost those ties, and so it does here.
        // (Only along the chimney's foot, drawn before it either way, a tie now goes to the chimney.)
        glDepthFunc(GL_LESS);
        DrawWallGround();
        glDepthFunc(GL_LEQUAL);
    }

    glEnable(GL_BLEND);
    // The layers need not write depth: the sheen drawn next covers the same plan above them, and
    // every later piece is tested against it.
    if (!plainDrawing) glDepthMask(GL_FALSE);
    float m = 0.091 * b;
    BindTextureSlot(texGreyCells);
    glBegin(GL_QUADS);
    for (int i = 0; i < 12; i++) {
        float y = i / 40.0 - 0.5;
        glColor3f(m / 3, m / 3, m / 3);
        glTexCoord2f(0, 0);
        glVertex3f(-10, y, 52);
        glColor3f(m / 3, m / 3, m / 3);
        glTexCoord2f(0, 3);
        glVertex3f(5, y, 52);
        glColor3f(1.5 * m, m, m);
        glTexCoord2f(30, 3);
        glVertex3f(5, y, -82);
        glColor3f(m / 3, m / 3, m / 3);
        glTexCoord2f(30, 0);
        glVertex3f(-10, y, -82);
    }
    glEnd();

    glDepthMask(GL_TRUE);
    BindTextureSlot(texQuadChecker);
    glBegin(GL_QUADS);
    glColor3f(0.09 * b, 0.05 * b, 0.05 * b);
    glTexCoord2f(0, 0);
    glVertex3f(-10, -0.1f, 52);
    glColor3f(0.1 * b, 0.05 * b, 0.05 * b);
    glTexCoord2f(0, 3);
    glVertex3f(5, -0.1f, 52);
    glColor3f(3 * b, 2 * b, 2 * b);
    glTexCoord2f(30, 3);
    glVertex3f(5, -0.1f, -82);
    glColor3f(0, 0, 0);
    glTexCoord2f(30, 0);
    glVertex3f(-10, -0.1f, -82);
    glEnd();
    glDisable(GL_BLEND);
}

static void AdvanceWall(int variant) {
    brightness = WallFade(variant, SceneElapsed());
}

static void DrawWall(int variant) {
    AdvanceWall(variant);
    float e = SceneElapsed();
    double time = frameTime;

    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    SetWallCamera(variant, e);

    // The ground lies under the lower plane and the mirrored hall, which hide most of it: drawn after
    // them, what they hide is rejected by the depth test before it is shaded. It still comes before the
    // floor layers, which show it through the mirrored walls' gaps. The grove stands on it, and the
    // mirrored gate takes its colour from the last tree, so with the grove it stays in place.
    int grove = (unsigned char)variant == 2;
    int groundLater = !plainDrawing && !grove;
    DrawWallSurroundings(time, groundLater);
    if (grove) DrawWallGrove();

    int ringsFirst = !plainDrawing;
    if (ringsFirst) DrawRingsFirst();
    glPushMatrix();
    glDisable(GL_CULL_FACE);
    glScalef(1, -1, 1);
    DrawHall(e, 0, !ringsFirst);
    glPopMatrix();

    DrawWallCeilingAndFloor(groundLater);

    BindTextureSlot(texQuadChecker);
    glEnable(GL_CULL_FACE);
    glPushMatrix();
    DrawHall(e, 1, !ringsFirst);
    if (!plainDrawing) {
        // The hall's ceiling and walls hide most of the sky, which costs eleven full-screen passes when
        // drawn first. Drawn here, only where nothing has been drawn, it shows the same: every piece
        // after the sky in the plain order is opaque, hiding it, or an additive blend, and additive
        // blends give the same sums in any order; the light shafts still to come are such blends.
        // Only blended pieces that write depth would hide it wrongly: the translucent floor looks
        // down, below the lowest cone, and the gate's chain hangs before the room.
        DrawWallSky(time, 1);
    }
    BindTextureSlot(texGreyCells);
    DrawBrokenBrickWall(70, 5, 5, 0, 90, 0, 1, 14, 10, 1, 1, 1, 1);
    DrawBrokenBrickWall(30, 5, 5, 0, 90, 0, 1, 20, 10, 1, 13, 1, 1);
    glPopMatrix();
}

extern const Scene wallScene = {"wall", AdvanceWall, DrawWall};
