// Composite figures: the gate, the holed panel and the walking figure.
#include "geom/geom.h"

#include <GL/gl.h>
#include <cmath>

#include "base/runtime.h"
#include "geom/geom_internal.h"
#include "texgen/texgen.h"

namespace {

// Degree wrappers over the double-precision sine and cosine through Radians(); code that calls
// std::sin or std::cos directly takes radians instead.
double SinDeg(double degrees) {
    return std::sin(Radians(degrees));
}
double CosDeg(double degrees) {
    return std::cos(Radians(degrees));
}

// Equal red, green and blue; glColor3f narrows the double to float, and every caller here passes a
// level already multiplied by brightness.
void Grey(double level) {
    glColor3f(level, level, level);
}

// Clamps v to -half..half (half may be negative for a mirrored panel; no ordering is assumed).
double ClampHalf(double v, double half) {
    // With half = 5: v = 8.66 gives 5, v = -7 gives -5, and v = 3 stays 3.
    if (v > half) return half;
    if (v < -half) return -half;
    return v;
}

// One leg: foot, shin, thigh and hip pieces, then four toes. side is -1 (left) or +1 (right).
void DrawLeg(double side, double lift, double stride, double knee, double toeZ) {
    // The foot's base sits at y = lift, the knee at lift + 10 and the hip's top at 21 + lift / 3,
    // so lifting a foot by 3 raises the hip by 1.
    double t = lift;
    DrawFrustum(side, t, stride, side, t + 0.5, stride, 0.65f, 0.3f, 8, 0);
    DrawFrustum(side, t + 0.5, stride, side, t + 10, knee, 0.3f, 0.4f, 8, 0);
    DrawFrustum(side, t + 10, knee, side, 18 + t / 3, 0, 0.4f, 0.5f, 8, 0);
    DrawFrustum(side, 18 + t / 3, 0, side * 0.5, 21 + t / 3, 0, 0.5f, 1.3f, 8, 0);
    // Each toe has its own push and pop, so its translation and turns do not pile up onto the next
    // toe; the turn about Z fans the four by -40, -20, 0 and 20 degrees.
    for (float e = 0; e < 4; e++) {
        glPushMatrix();
        glTranslatef(side, t, toeZ);
        DrawSpike(0, 0.5 * e + 0.2, 0, 0, 0.5 * e + 1.2, -2 / (e + 1.0), 0.2f);
        glRotatef(90, 1, 0, 0);
        glRotatef((e - 2.0) * 20, 0, 0, 1);
        DrawFrustum(0, 0, -0.2f, 0, 1.8f, 0, 0.2f, 0, 8, 0);
        glPopMatrix();
    }
}

} // namespace

void DrawGate(float x, float y, float z, float rotY, unsigned char texPosts, unsigned char texWheel,
              unsigned char texChain, unsigned char texRing, unsigned char texCones, unsigned char texPanel,
              unsigned char texBar) {
    // The outer push holds the translation and the inner one the turn about Y; both pops come
    // together at the end, so the caller's matrix comes back unchanged.
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    glRotatef(rotY, 0, 1, 0);

    BindTextureSlot(texPosts);
    // Posts are 1.5 by 10 by 1.5 boxes centred at x = ±5, y = 5, so they stand from y = 0 to 10;
    // the lintel is centred at y = 9.
    DrawBox(-5, 5, 0, 1.5f, 10, 1.5f, 1, 3);
    DrawBox(5, 5, 0, 1.5f, 10, 1.5f, 1, 3);
    DrawBox(0, 9, 0, 8.5f, 1.5f, 1.5f, 2, 1);

    BindTextureSlot(texRing);
    glPushMatrix();
    glTranslatef(0, 5, 0);
    glRotatef(90, 1, 0, 0);
    DrawRing(0, -0.3f, 0, 2.9f, 2.4f, 24, 0.6f);
    glPopMatrix();

    // Upside down, the cones hang from the lintel at y = 9 down to y = 1.
    BindTextureSlot(texCones);
    glPushMatrix();
    // A half turn about Z maps (x, y) to (-x, -y), so the cone placed at (-3.5, -9) lands at (3.5,
    // 9).
    glRotatef(180, 0, 0, 1);
    DrawCurlingCone(-3.5f, -9, 0, 0.5f, 6, 2, 4, 0, 0);
    DrawCurlingCone(3.5f, -9, 0, 0.5f, 6, 2, 4, 0, 0);
    DrawCurlingCone(-2.9f, -9, 0, 0.4f, 6, 2, 4, 0, 0);
    DrawCurlingCone(2.9f, -9, 0, 0.4f, 6, 2, 4, 0, 0);
    glPopMatrix();

    BindTextureSlot(texWheel);
    glPushMatrix();
    // Stretches only the wheel 1.8 times along Z, inside its own push, so the pieces after it keep
    // their proportions.
    glScalef(1, 1, 1.8f);
    DrawConeWheel(0, 5, 0, 0, 90, 0);
    glPopMatrix();

    BindTextureSlot(texChain);
    // Blending is on only for the chain, with whatever blend function is current.
    glEnable(GL_BLEND);
    DrawSphereChain(0, 5.2f, 0, 15, 5, 0);
    glDisable(GL_BLEND);

    Grey(0.8 * brightness);
    BindTextureSlot(texBar);
    glPushMatrix();
    // A quarter turn about Z takes local (0, y) to (-y, 0): the one-ring cylinder from y = -4.5 to
    // 4.5 becomes a bar at y = 0 running from x = 4.5 to -4.5, between the posts.
    glRotatef(90, 0, 0, 1);
    DrawCylinder(0, -4.5f, 0, 0.2f, 12, 1, 9);
    glPopMatrix();

    // Two-sided panel between the posts, darkening from top to bottom.
    BindTextureSlot(texPanel);
    // The back quad lists the same corners in the opposite order with u reversed, so the texture
    // reads the same way round from either side; the last Grey leaves the colour at 0.05 *
    // brightness.
    glBegin(GL_QUADS);
    Grey(0.8 * brightness);
    glTexCoord2f(1, 1);
    glVertex3f(-5, 10, 0.15f);
    glTexCoord2f(0, 1);
    glVertex3f(5, 10, 0.15f);
    Grey(0.05 * brightness);
    glTexCoord2f(0, 0);
    glVertex3f(5, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(-5, 0, 0);
    Grey(0.8 * brightness);
    glTexCoord2f(1, 1);
    glVertex3f(5, 10, -0.15f);
    glTexCoord2f(0, 1);
    glVertex3f(-5, 10, -0.15f);
    Grey(0.05 * brightness);
    glTexCoord2f(0, 0);
    glVertex3f(-5, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(5, 0, 0);
    glEnd();

    glPopMatrix();
    glPopMatrix();
}

void DrawHoledPanel(float x, float y, float z, float width, float height, float depth, float holeX,
                    float holeY, float spare, unsigned char arc, unsigned char texRim,
                    unsigned char texFace) {
    (void)spare;
    // arc 1 spans -90 to 90, where the cosine is at least 0 (the upper half when holeY and height
    // are positive), and arc 2 spans 90 to 270, the lower half; any other value leaves start equal
    // to end, so only the push and pop happen.
    float start = 0, end = 0;
    if (arc == 0) {
        end = 360;
    } else if (arc == 1) {
        start = -90;
        end = 90;
    } else if (arc == 2) {
        start = 90;
        end = 270;
    }
    glPushMatrix();
    glTranslatef(x, y, z);
    double f = 0.5 * depth;
    double k = -0.5 * depth;
    // The opening is an ellipse with semi-axes holeX * width / 2 and holeY * height / 2; phi 0 is
    // its top and phi 90 its +x side.
    auto edgeX = [&](double phi) { return holeX * (width / 2.0) * SinDeg(phi); };
    auto edgeY = [&](double phi) { return holeY * (height / 2.0) * CosDeg(phi); };
    // The outer edge follows an ellipse with semi-axes width and height, clamped onto the panel's
    // rectangle: with width 10, height 6 and phi 45 it gives (7.07, 4.24), clamped to the corner
    // (5, 3).
    auto outerX = [&](double phi) { return ClampHalf(width * SinDeg(phi), width / 2.0); };
    auto outerY = [&](double phi) { return ClampHalf(height * CosDeg(phi), height / 2.0); };
    auto faceVertex = [&](double px, double py, double pz) {
        glTexCoord2f(px / width, py / height);
        glVertex3f(px, py, pz);
    };
    if (start < end) {
        float theta = start;
        float theta2;
        // The step is 18 degrees, so a whole turn takes 20 pieces and a half opening 10; these
        // whole-number sums are exact in float, so theta2 reaches end exactly.
        do {
            theta2 = theta + 18;
            double e1x = edgeX(theta), e1y = edgeY(theta);
            double e2x = edgeX(theta2), e2y = edgeY(theta2);
            double o1x = outerX(theta), o1y = outerY(theta);
            double o2x = outerX(theta2), o2y = outerY(theta2);

            // The opening's wall; half the angle in degrees repeats the texture across the depth.
            BindTextureSlot(texRim);
            glBegin(GL_QUADS);
            glTexCoord2f(0.5 * e2x, 0.5 * theta2);
            glVertex3f(e2x, e2y, f);
            glTexCoord2f(0.5 * e1x, 0.5 * theta2);
            glVertex3f(e1x, e1y, f);
            glTexCoord2f(0.5 * e1x, 0.5 * theta);
            glVertex3f(e1x, e1y, k);
            glTexCoord2f(0.5 * e2x, 0.5 * theta);
            glVertex3f(e2x, e2y, k);
            glEnd();

            BindTextureSlot(texFace);
            // Eight vertices make two quads from the outer edge to the opening: the front one at
            // f, and the back one at k with its corners in reverse order.
            glBegin(GL_QUADS);
            faceVertex(o2x, o2y, f);
            faceVertex(o1x, o1y, f);
            faceVertex(e1x, e1y, f);
            faceVertex(e2x, e2y, f);
            faceVertex(e2x, e2y, k);
            faceVertex(e1x, e1y, k);
            faceVertex(o1x, o1y, k);
            faceVertex(o2x, o2y, k);
            glEnd();
            theta = theta2;
        } while (theta2 < end);
    }
    glPopMatrix();
}

void DrawWalkingFigure(float x, float y, float z, float rotX, float rotY, float rotZ, float phase,
                       double songTime) {
    double p = phase;
    glPushMatrix();
    glTranslatef(x, y, z);
    glPushMatrix();
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    glRotatef(rotZ, 0, 0, 1);

    // The left lift follows sin(-p), the right one sin(p): the feet lift alternately.
    double leftLift = std::fmax(0.0, 2 * SinDeg(-p) + 1);
    // At p = 0 the left lift is 1, with stride 3 and knee 4; at p = 90 it is 0 (clamped from -1)
    // and at p = 270 it is 3. toeZ equals the stride, so the toes stay at the foot.
    DrawLeg(-1, leftLift, 0.5 * (6 * SinDeg(90 - p)), 2 * CosDeg(-p) + 2, 0.5 * (6 * SinDeg(90 - p)));
    double rightLift = std::fmax(0.0, 2 * SinDeg(180 - p) + 1);
    DrawLeg(1, rightLift, 0.5 * (6 * SinDeg(290 - p)), 2 * CosDeg(170 - p) + 2, 0.5 * (6 * SinDeg(290 - p)));

    // The shoulders and head sit at 21.8 plus half of sin(-p), so between 21.3 and 22.3.
    double h = 0.5 * SinDeg(-p) + 21 + 0.8;

    // Right arm: five fingers fanned by accumulating turns; the finger tips swing with the phase,
    // taken as radians here.
    glPushMatrix();
    glTranslatef(0, h, 0);
    glPushMatrix();
    glRotatef(15, 1, 0, 0);
    for (int j = 0; j < 5; j++) {
        // The turns accumulate, so finger j is turned by -11 * (j + 1) degrees about (1, 0, -1),
        // an axis glRotatef normalises; the j in the sine sets the fingertips one radian apart.
        glRotatef(-11, 1, 0, -1);
        DrawFrustum(1, 0, 0, 1.8f, -7, -0.5f, 0.5f, 0.3f, 8, 0);
        DrawFrustum(1.8f, -7, -0.5f, 1.5 - 1.5 * std::sin(-2 * p + j), -13, 3, 0.3f, 0, 8, 0);
    }
    glPopMatrix();
    glPopMatrix();

    // Left arm: bobs with the song clock (milliseconds / -8, as degrees) rather than the phase.
    glPushMatrix();
    // At songTime 720 the angle is -90, so this arm sits at 21.3.
    glTranslatef(0, 0.5 * SinDeg(-songTime / 8) + 21 + 0.8, 0);
    glPushMatrix();
    glRotatef(15, 1, 0, 0);
    for (int j = 0; j < 5; j++) {
        // The axis (1, 0, 1) mirrors the right arm's; as cos(2p + j) varies, the fingertips reach
        // x from -3 to 0.
        glRotatef(-11, 1, 0, 1);
        DrawFrustum(-1, 0, 0, -1.8f, -7, -0.5f, 0.5f, 0.3f, 8, 0);
        DrawFrustum(-1.8f, -7, -0.5f, 1.5 * std::cos(2 * p + j) - 1.5, -13, 3, 0.3f, 0, 8, 0);
    }
    glPopMatrix();
    glPopMatrix();

    // The head ellipsoid is tilted 20 degrees about X at z = 1.8; the frustum after it points up
    // and back, and the two below it point down and forward to x = ±1.
    DrawSphere(0, h, 1.8f, 20, 0, 0, 1.5f, 2, 3, 24, 12, 1, 1, 0);
    DrawFrustum(0, h, 0, 0, h + 3, -2.8f, 1.1f, 0, 8, 0);
    DrawFrustum(0, h, 2, 1, h - 3.6, 4.5f, 1.5f, 0, 8, 0);
    DrawFrustum(0, h, 2, -1, h - 3.6, 4.5f, 1.5f, 0, 8, 0);

    // Integer components scale so that 1 is practically 0: black eyes.
    glColor3i(0, 1, 0);
    // The eyes use that near-black, which stays the current colour after the figure returns.
    DrawSphere(1.5f, h, 2, 0, 0, 0, 0.5f, 0.5f, 0.5f, 24, 12, 1, 1, 0);
    DrawSphere(-1.5f, h, 2, 0, 0, 0, 0.5f, 0.5f, 0.5f, 24, 12, 1, 1, 0);

    glPopMatrix();
    glPopMatrix();
}
