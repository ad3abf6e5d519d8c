#include "base/gl_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

int plainDrawing = 0;

// Every source alpha is 1 (textures are RGB, colours are set without alpha), so GL_ONE gives the
// same sums as GL_SRC_ALPHA, and llvmpipe's blend skips a multiply per channel and pixel.
static void ApplyBlendFunction() {
    glBlendFunc(plainDrawing ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
}

void SetPlainDrawing(int on) {
    plainDrawing = on;
    ApplyBlendFunction();
}

void ApplyFixedGlState() {
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Additive blending wherever a scene switches GL_BLEND on; it stays off here.
    ApplyBlendFunction();
    glEnable(GL_TEXTURE_2D);
}

void ResizeViewport(int width, int height) {
    // The picture is a band: 1/9 of the height below it and the rest above stay the clear colour.
    glViewport(0, height / 9, width, (4 * height) / 5);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is the whole client area's, not the band's, so the scene is stretched by 1.25.
    // A window dragged to no height keeps the projection of a square rather than dividing by zero.
    double aspect = height > 0 ? (double)width / (double)height : 1.0;
    gluPerspective(60.0, aspect, (double)0.01f, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
