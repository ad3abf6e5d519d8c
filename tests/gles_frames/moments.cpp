/*
 * Builds the list of song moments to compare and draws one of them on the current context, for
 * both the native reference program and the layer test. PrepareMoments must run once on the
 * context before any DrawMoment. DrawMoment resets the random state and the section globals on
 * each pass, so both builds start a moment alike.
 */
#include "tests/gles_frames/moments.h"

#include "base/gl_state.h"
#include "base/platform.h"
#include "base/runtime.h"
#include "scenes/scenes.h"
#include "tests/support/song_times.h"
#include "texgen/texgen.h"

#include <GL/gl.h>

// Where a row shows more than at its middle: space's second order, a credit's names, and "THE END"
// after the greetings. Each is a time into the section that starts at the order given.
struct LaterMoment {
    int sectionOrder;
    float elapsed;
};

// Each entry gives a section by its first order and a time in ms into it: {7, 9000} is the moment
// at SectionStartMs(7) + 9000.
static const LaterMoment laterMoments[] = {{7, 9000}, {32, 5500}, {35, 25000}};

static SceneMoment MomentAt(const std::string& name, int sectionOrder, double time) {
    return {name, OrderAtMs(time), time, SectionStartMs(sectionOrder)};
}

std::vector<SceneMoment> SceneMoments() {
    std::vector<SceneMoment> moments;
    if (!HaveOrderTimes()) return moments;
    for (int i = 0; i < ScheduleRowCount(); i++) {
        const ScheduleRow& row = ScheduleRowAt(i);
        std::string name = ScheduleRowName(row) + "@" + std::to_string(row.firstOrder);
        moments.push_back(MomentAt(name, row.firstOrder, RowMiddleMs(row)));
    }
    for (const LaterMoment& later : laterMoments) {
        double time = SectionStartMs(later.sectionOrder) + later.elapsed;
        // Later moments are named with "+" and the whole elapsed ms, apart from the "@" names of
        // row middles.
        std::string name =
            ScheduleRowName(FindScheduleRow(later.sectionOrder)) + "+" + std::to_string((int)later.elapsed);
        moments.push_back(MomentAt(name, later.sectionOrder, time));
    }
    return moments;
}

static unsigned FixedTicks() {
    return 123456;
}

void PrepareMoments() {
    ApplyFixedGlState();
    ResizeViewport(momentWidth, momentHeight);
    PlatformSetTickSource(FixedTicks);
    GenerateTextures();
}

std::vector<unsigned char> DrawMoment(const SceneMoment& moment) {
    for (int pass = 0; pass < 2; pass++) {
        SetRandState(1);
        sectionOrder = SectionFirstOrder(moment.order);
        sectionStartTime = moment.sectionStart;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        RunTimelineAt(moment.order, moment.time);
    }
    std::vector<unsigned char> pixels((size_t)momentWidth * momentHeight * 4);
    // With packed rows, the picture fills the buffer of width * height * 4 bytes exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, momentWidth, momentHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
