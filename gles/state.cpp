// The layer's start and end, its errors, the switches of glEnable, the fixed-function state the GPU
// sees (blending, depth, scissor, viewport), the queries and the frame buffer. A change the GPU sees
// first sends what is collected, drawn under the state of before.
#include "gles/gles_internal.h"

#include <cstring>

namespace gles {

LayerState* layer = nullptr;

namespace {

const char* lastError = "";

// A switch the GPU sees ends the batch when it changes.
void SetGpuCap(int* kept, unsigned cap, int on) {
    if (*kept == on) return;
    SendBatch();
    *kept = on;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

void RaiseError(unsigned error) {
    if (layer->error == GL_NO_ERROR) layer->error = error;
}

void SetCap(unsigned cap, int on) {
    layer->quadsJoin = 0;
    Enables& e = layer->on;
    on = on != 0;
    switch (cap) {
    case GL_BLEND:
        SetGpuCap(&e.blend, cap, on);
        break;
    case GL_CULL_FACE:
        SetGpuCap(&e.cullFace, cap, on);
        break;
    case GL_DEPTH_TEST:
        SetGpuCap(&e.depthTest, cap, on);
        break;
    case GL_SCISSOR_TEST:
        SetGpuCap(&e.scissorTest, cap, on);
        break;
    case GL_TEXTURE_2D:
        SetTextureEnabled(on);
        break;
    case GL_FOG:
        SetFogEnabled(on);
        break;
    case GL_TEXTURE_GEN_S:
        e.genS = on;
        break;
    case GL_TEXTURE_GEN_T:
        e.genT = on;
        break;
    case GL_LIGHTING: // recorded only: the program only ever switches it off
        e.lighting = on;
        break;
    default:
        RaiseError(GL_INVALID_ENUM);
        break;
    }
}

void SetEnables(const Enables& e) {
    SetCap(GL_BLEND, e.blend);
    SetCap(GL_CULL_FACE, e.cullFace);
    SetCap(GL_DEPTH_TEST, e.depthTest);
    SetCap(GL_SCISSOR_TEST, e.scissorTest);
    SetCap(GL_TEXTURE_2D, e.texture2d);
    SetCap(GL_FOG, e.fog);
    SetCap(GL_TEXTURE_GEN_S, e.genS);
    SetCap(GL_TEXTURE_GEN_T, e.genT);
    SetCap(GL_LIGHTING, e.lighting);
}

} // namespace gles

using namespace gles;

int GlesInit() {
    GlesShutdown();
    layer = new LayerState;
    for (int mode = 0; mode < 3; mode++) SetIdentity(&layer->stacks[mode][0]);
    layer->program = CreateProgram(&lastError);
    if (!layer->program) {
        GlesShutdown();
        return 0;
    }
    glUseProgram(layer->program);
    layer->textureOnLocation = glGetUniformLocation(layer->program, "textureOn");
    glUniform1i(glGetUniformLocation(layer->program, "image"), 0);
    glUniform1i(layer->textureOnLocation, 0);
    FindFogUniforms(layer->program);
    // Texture name 0 is an ordinary texture in OpenGL 1.1; here it needs a name of its own.
    glGenTextures(1, &layer->defaultTexture);
    glBindTexture(GL_TEXTURE_2D, layer->defaultTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, layer->maxViewport);
    glGetIntegerv(GL_VIEWPORT, layer->viewport);
    glGetIntegerv(GL_SCISSOR_BOX, layer->scissor);
    // Textures of any size with edge clamping, which the program asks of OpenGL 2.0, ES 3.0 has.
    const char* esVersion = (const char*)glGetString(GL_VERSION);
    layer->version = std::string("2.0 on ") + (esVersion ? esVersion : "OpenGL ES 3.0");
    layer->draws = 0;
    layer->vertices = 0;
    return 1;
}

void GlesShutdown() {
    if (!layer) return;
    if (layer->program) glDeleteProgram(layer->program);
    if (layer->buffer) glDeleteBuffers(1, &layer->buffer);
    if (layer->cornerBuffer) glDeleteBuffers(1, &layer->cornerBuffer);
    if (layer->vertexArray) glDeleteVertexArrays(1, &layer->vertexArray);
    if (layer->defaultTexture) glDeleteTextures(1, &layer->defaultTexture);
    delete layer;
    layer = nullptr;
}

const char* GlesError() {
    return lastError;
}

// The layer's own error first, then the ES context's: each is read once, as OpenGL's flags are.
unsigned GlesGetError() {
    unsigned error = layer->error;
    layer->error = GL_NO_ERROR;
    return error != GL_NO_ERROR ? error : glGetError();
}

void GlesEnable(unsigned cap) {
    SetCap(cap, 1);
}

void GlesDisable(unsigned cap) {
    SetCap(cap, 0);
}

// From the layer's own record: a query of the GPU's state would wait for the GPU in a browser.
unsigned char GlesIsEnabled(unsigned cap) {
    static const struct {
        unsigned cap;
        int Enables::*on;
    } switches[] = {{GL_BLEND, &Enables::blend},          {GL_CULL_FACE, &Enables::cullFace},
                    {GL_DEPTH_TEST, &Enables::depthTest}, {GL_SCISSOR_TEST, &Enables::scissorTest},
                    {GL_TEXTURE_2D, &Enables::texture2d}, {GL_FOG, &Enables::fog},
                    {GL_TEXTURE_GEN_S, &Enables::genS},   {GL_TEXTURE_GEN_T, &Enables::genT},
                    {GL_LIGHTING, &Enables::lighting}};
    for (const auto& s : switches)
        if (s.cap == cap) return (unsigned char)(layer->on.*s.on);
    RaiseError(GL_INVALID_ENUM);
    return 0;
}

void GlesShadeModel(unsigned mode) {
    if (mode != GL_FLAT && mode != GL_SMOOTH) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    layer->quadsJoin = 0;
    layer->shadeModel = mode;
}

// Nothing to do for any hint: ES interpolates with perspective correction anyway, and fog is computed
// per fragment.
void GlesHint(unsigned target, unsigned mode) {
    int knownTarget = target >= GL_PERSPECTIVE_CORRECTION_HINT && target <= GL_FOG_HINT;
    int knownMode = mode == GL_DONT_CARE || mode == GL_FASTEST || mode == GL_NICEST;
    if (!knownTarget || !knownMode) RaiseError(GL_INVALID_ENUM);
}

void GlesBlendFunc(unsigned source, unsigned destination) {
    SendBatch();
    glBlendFunc(source, destination);
}

void GlesDepthFunc(unsigned func) {
    SendBatch();
    glDepthFunc(func);
}

void GlesDepthMask(unsigned char on) {
    SendBatch();
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlesDepthRange(double zNear, double zFar) {
    SendBatch();
    layer->depthRange[0] = Clamp01((float)zNear);
    layer->depthRange[1] = Clamp01((float)zFar);
    glDepthRangef(layer->depthRange[0], layer->depthRange[1]);
}

void GlesScissor(int x, int y, int width, int height) {
    SendBatch();
    const int box[4] = {x, y, width, height};
    std::memcpy(layer->scissor, box, sizeof box);
    glScissor(x, y, width, height);
}

void GlesGetFloatv(unsigned name, float* values) {
    int mode = name == GL_MODELVIEW_MATRIX
                   ? 0
                   : (name == GL_PROJECTION_MATRIX ? 1 : (name == GL_TEXTURE_MATRIX ? 2 : -1));
    if (mode >= 0) {
        std::memcpy(values, Current(mode).m, sizeof(Matrix::m));
    } else if (name == GL_CURRENT_COLOR) {
        std::memcpy(values, layer->colour, sizeof layer->colour);
    } else if (!GetFogValues(name, values)) {
        glGetFloatv(name, values);
    }
}

void GlesGetIntegerv(unsigned name, int* values) {
    if (name == GL_SHADE_MODEL) {
        *values = (int)layer->shadeModel;
    } else if (name == GL_MATRIX_MODE) {
        *values = (int)(GL_MODELVIEW + layer->matrixMode);
    } else if (name == GL_FOG_MODE) {
        *values = (int)layer->fog.mode;
    } else if (name == GL_VIEWPORT) {
        std::memcpy(values, layer->viewport, sizeof layer->viewport);
    } else if (name == GL_SCISSOR_BOX) {
        std::memcpy(values, layer->scissor, sizeof layer->scissor);
    } else {
        glGetIntegerv(name, values);
    }
}

const unsigned char* GlesGetString(unsigned name) {
    if (name == GL_VERSION) return (const unsigned char*)layer->version.c_str();
    return glGetString(name);
}

void GlesClear(unsigned mask) {
    SendBatch();
    glClear(mask);
}

void GlesClearColor(float red, float green, float blue, float alpha) {
    glClearColor(red, green, blue, alpha);
}

void GlesClearDepth(double depth) {
    glClearDepthf((float)depth);
}

void GlesViewport(int x, int y, int width, int height) {
    SendBatch();
    const int v[4] = {x, y, width, height};
    std::memcpy(layer->viewport, v, sizeof v);
    glViewport(x, y, width, height);
}

void GlesFlush() {
    SendBatch();
    glFlush();
}

void GlesReadPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels) {
    SendBatch();
    glReadPixels(x, y, width, height, format, type, pixels);
}
