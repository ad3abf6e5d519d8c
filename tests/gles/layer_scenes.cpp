// The same scenes through our layer on OpenGL ES 3.0, by the header the browser build uses.
#include "tests/gles/gles_scenes.h"

#include "gles/GL/gl.h"
#include "gles/GL/glu.h"

#include <array>
#include <cstddef>

namespace {
#include "tests/gles/gles_scenes.inc"
} // namespace

std::vector<unsigned char> DrawLayerScene(int index) {
    scenes[index].draw();
    std::vector<unsigned char> pixels((std::size_t)sceneWidth * sceneHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, sceneWidth, sceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
