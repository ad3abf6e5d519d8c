#include "tests/gles_frames/moments.h"

#include "base/gl_state.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"

#include <GL/gl.h>

// Several moments of each of the ten scenes and each variant, with the texts of the title, the
// credits, the greetings and the end among them.
const SceneMoment sceneMoments[] = {
    {"title_fade", 0, 3000, 0},
    {"title_text", 5, 30000, 6893},
    {"space", 7, 45000, 41000},
    {"space_late", 8, 50000, 41000},
    {"tower_0", 9, 57676, 51676},
    {"wheel", 10, 64000, 51676},
    {"tower_1", 12, 75000, 71000},
    {"tower_2", 14, 96143, 82233},
    {"bubble_0", 16, 96000, 95167},
    {"bubble_1", 17, 106349, 100749},
    {"bubble_2", 18, 110000, 100749},
    {"terrain_1", 20, 125000, 120000},
    {"terrain_0", 21, 135000, 130000},
    {"wall_0", 24, 150000, 146000},
    {"wall_1", 25, 158000, 154000},
    {"wall_2", 26, 166000, 162000},
    {"walker_2", 27, 172000, 169000},
    {"walker_0", 28, 180000, 175000},
    {"closing_0", 30, 195000, 190000},
    {"credits", 32, 215000, 205000},
    {"credits_names", 32, 210500, 205000},
    {"closing_1", 36, 260000, 235000},
};
const int sceneMomentCount = sizeof sceneMoments / sizeof sceneMoments[0];

static unsigned FixedTicks() {
    return 123456;
}

void PrepareMoments() {
    ApplyFixedGlState();
    ResizeViewport(momentWidth, momentHeight);
    PlatformSetTickSource(FixedTicks);
    GenerateTextures();
}

std::vector<unsigned char> DrawMoment(int index) {
    const SceneMoment& moment = sceneMoments[index];
    for (int pass = 0; pass < 2; pass++) {
        SetRandState(1);
        sectionOrder = moment.order;
        sectionStartTime = moment.sectionStart;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        RunTimelineAt(moment.order, moment.time);
    }
    std::vector<unsigned char> pixels((size_t)momentWidth * momentHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, momentWidth, momentHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
