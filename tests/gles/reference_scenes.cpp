// The scenes through the system's OpenGL.
#include "tests/gles/gles_scenes.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {
#include "tests/gles/gles_scenes.inc"
// Both checks tie the scene table of gles_scenes.inc to the count and size the tests read from
// gles_scenes.h, so a mismatch stops the build.
static_assert(sizeof scenes / sizeof scenes[0] == glesSceneCount);
static_assert(sceneWidth == glesSceneWidth && sceneHeight == glesSceneHeight);
} // namespace

const char* GlesSceneName(int index) {
    return scenes[index].name;
}

std::vector<unsigned char> DrawReferenceScene(int index) {
    return DrawAndRead(index);
}
