// The same scenes through our layer on OpenGL ES 3.0, by the header the browser build uses.
#include "tests/gles/gles_scenes.h"

#include "gles/GL/gl.h"
#include "gles/GL/glu.h"

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {
#include "tests/gles/gles_scenes.inc"
} // namespace

std::vector<unsigned char> DrawLayerScene(int index) {
    return DrawAndRead(index);
}
