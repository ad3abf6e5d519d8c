// scene_moments FILE: draws every moment of moments.cpp through the system's OpenGL on a compatibility
// context and writes them one after the other to FILE as RGBA rows, bottom first. test_gles_frames
// runs it: the drawing code built on our layer cannot share a process with the one built on the
// system's OpenGL.
#include "tests/gles_frames/moments.h"

#include "base/platform.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_moments FILE\n");
        return 2;
    }
    if (!PlatformOpenOffscreenGl(momentWidth, momentHeight)) {
        std::fprintf(stderr, "scene_moments: no OpenGL context: %s\n", PlatformError());
        return 1;
    }
    PrepareMoments();
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "scene_moments: cannot write %s\n", argv[1]);
        return 1;
    }
    int ok = 1;
    for (const SceneMoment& moment : SceneMoments()) {
        std::vector<unsigned char> frame = DrawMoment(moment);
        ok = std::fwrite(frame.data(), 1, frame.size(), file) == frame.size();
        if (!ok) break;
    }
    ok = std::fclose(file) == 0 && ok;
    PlatformDestroyWindow();
    PlatformShutdown();
    if (!ok) std::fprintf(stderr, "scene_moments: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
