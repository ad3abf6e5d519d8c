// Real frames of every scene through our OpenGL 1.1 layer on OpenGL ES 3.0, against the same moments
// drawn through the system's OpenGL by scene_moments: what the browser shows must be what the native
// program shows.
#include "tests/gles/es_context.h"
#include "tests/gles_frames/moments.h"
#include "tests/support/picture_diff.h"

#include "gles/gles.h"
#include "gles/gles_enums.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Every moment through the system's OpenGL, in order; empty when scene_moments failed.
std::vector<unsigned char> ReferenceFrames(size_t count) {
    std::string file = std::string(TLV_BUILD_DIR) + "/tests/scene_moments.rgba";
    std::string command = std::string("'") + TLV_BUILD_DIR + "/tests/scene_moments' '" + file + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::vector<unsigned char> frames(count * momentWidth * momentHeight * 4);
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return {};
    size_t read = std::fread(frames.data(), 1, frames.size(), in);
    std::fclose(in);
    std::remove(file.c_str());
    if (read != frames.size()) return {};
    return frames;
}

double LitShare(const std::vector<unsigned char>& frame) {
    long lit = 0;
    for (size_t i = 0; i < frame.size(); i += 4) lit += (frame[i] | frame[i + 1] | frame[i + 2]) != 0;
    return 4.0 * lit / (double)frame.size();
}

TEST(GlesFrames, EverySceneMatchesSystemOpenGl) {
    std::vector<SceneMoment> moments = SceneMoments();
    if (moments.empty()) GTEST_SKIP() << "built without the composer: no song to time the moments by";
    std::vector<unsigned char> reference = ReferenceFrames(moments.size());
    ASSERT_FALSE(reference.empty()) << "scene_moments drew no reference frames";
    ASSERT_TRUE(OpenEsContext(momentWidth, momentHeight))
        << "no OpenGL ES 3.0 context: " << SDL_GetError() << " " << GlesError();
    PrepareMoments();
    const size_t frameBytes = (size_t)momentWidth * momentHeight * 4;
    for (size_t i = 0; i < moments.size(); i++) {
        const char* name = moments[i].name.c_str();
        std::vector<unsigned char> layer = DrawMoment(moments[i]);
        std::vector<unsigned char> native(reference.begin() + (long)(i * frameBytes),
                                          reference.begin() + (long)((i + 1) * frameBytes));
        // A moment that drew nothing would match trivially.
        EXPECT_GT(LitShare(native), 0.05) << name;
        PictureDifference d = ComparePictures(native, layer, 4);
        std::printf("moment %-18s mean %.3f over16 %.4f over4 %.4f\n", name, d.meanLevels, d.over16Share,
                    d.over4Share);
        EXPECT_LE(d.meanLevels, 2.0) << name;
        EXPECT_LE(d.over16Share, 0.01) << name;
    }
    // Every call the piece makes is one the layer knows.
    EXPECT_EQ(GlesGetError(), (unsigned)GL_NO_ERROR);
    CloseEsContext();
}

} // namespace
