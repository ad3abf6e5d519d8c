// Fog: OpenGL 1.1's three modes with its defaults (EXP, density 1, black). The distance is the eye
// depth of each vertex, made on the CPU with the vertex; the shader interpolates it, computes the
// factor per fragment and mixes the colour (not the alpha) towards the fog colour. With the default
// black the mix is the colour times the factor, bit for bit.
#include "gles/gles_internal.h"

#include <cstring>

namespace gles {

const char* fogShaderSource = R"(
uniform bool fogOn;
uniform int fogMode;
uniform vec3 fogParams; // start, end, density
uniform vec3 fogColour;
vec4 Fogged(vec4 c, float distance) {
    if (!fogOn) return c;
    float f;
    if (fogMode == 0) f = (fogParams.y - distance) / (fogParams.y - fogParams.x);
    else if (fogMode == 1) f = exp(-fogParams.z * distance);
    else f = exp(-(fogParams.z * distance) * (fogParams.z * distance));
    f = clamp(f, 0.0, 1.0);
    c.rgb = c.rgb * f + fogColour * (1.0 - f);
    return c;
}
)";

void FindFogUniforms(GLuint program) {
    Fog& fog = layer->fog;
    fog.onLocation = glGetUniformLocation(program, "fogOn");
    fog.modeLocation = glGetUniformLocation(program, "fogMode");
    fog.paramsLocation = glGetUniformLocation(program, "fogParams");
    fog.colourLocation = glGetUniformLocation(program, "fogColour");
    glUniform1i(fog.onLocation, 0);
    SetFogUniforms();
}

void SetFogUniforms() {
    const Fog& fog = layer->fog;
    int mode = fog.mode == GL_LINEAR ? 0 : (fog.mode == GL_EXP ? 1 : 2);
    glUniform1i(fog.modeLocation, mode);
    glUniform3f(fog.paramsLocation, fog.start, fog.end, fog.density);
    glUniform3f(fog.colourLocation, fog.colour[0], fog.colour[1], fog.colour[2]);
}

void SetFogEnabled(int on) {
    if (layer->on.fog != on) SendBatch();
    layer->on.fog = on;
    glUniform1i(layer->fog.onLocation, on);
}

int GetFogValues(unsigned name, float* values) {
    const Fog& fog = layer->fog;
    switch (name) {
    case GL_FOG_MODE:
        *values = (float)fog.mode;
        return 1;
    case GL_FOG_START:
        *values = fog.start;
        return 1;
    case GL_FOG_END:
        *values = fog.end;
        return 1;
    case GL_FOG_DENSITY:
        *values = fog.density;
        return 1;
    case GL_FOG_COLOR:
        std::memcpy(values, fog.colour, sizeof fog.colour);
        return 1;
    default:
        return 0;
    }
}

} // namespace gles

using namespace gles;

// A name or mode the layer does not know changes nothing and raises GL_INVALID_ENUM; the colour is a
// vector, which only glFogfv sets.
void GlesFogf(unsigned name, float value) {
    Fog& fog = layer->fog;
    int knownMode = name == GL_FOG_MODE && (value == GL_LINEAR || value == GL_EXP || value == GL_EXP2);
    if (!knownMode && name != GL_FOG_START && name != GL_FOG_END && name != GL_FOG_DENSITY) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    SendBatch();
    if (name == GL_FOG_START) fog.start = value;
    if (name == GL_FOG_END) fog.end = value;
    if (name == GL_FOG_DENSITY) fog.density = value;
    if (name == GL_FOG_MODE) fog.mode = (unsigned)value;
    SetFogUniforms();
}

void GlesFogi(unsigned name, int value) {
    GlesFogf(name, (float)value);
}

void GlesFogfv(unsigned name, const float* values) {
    if (name != GL_FOG_COLOR) {
        GlesFogf(name, values[0]);
        return;
    }
    SendBatch();
    for (int k = 0; k < 4; k++) layer->fog.colour[k] = Clamp01(values[k]);
    SetFogUniforms();
}
