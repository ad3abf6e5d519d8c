// The attribute stacks. glPushAttrib keeps the groups GL_CURRENT_BIT, GL_ENABLE_BIT, GL_TEXTURE_BIT,
// GL_TRANSFORM_BIT, GL_SCISSOR_BIT, GL_VIEWPORT_BIT and GL_LIST_BIT; glPushClientAttrib the pixel
// store and the vertex arrays.
#include "gles/gles_internal.h"

#include <cstring>

using namespace gles;

namespace {

// The parameters of a texture object that the piece sets.
const GLenum textureParameters[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                     GL_TEXTURE_WRAP_T};

} // namespace

// The texture group holds the binding and the parameters of the bound texture object.
void GlesPushAttrib(unsigned mask) {
    // The record starts zeroed, so parameters stays zero when GL_TEXTURE_BIT is absent. Every
    // other field is filled whatever the mask.
    ServerAttrib a = {};
    a.mask = mask;
    a.enables = layer->on;
    std::memcpy(a.colour, layer->colour, sizeof a.colour);
    std::memcpy(a.texCoord, layer->texCoord, sizeof a.texCoord);
    a.raster = layer->raster;
    a.texture = layer->texture;
    // The query reads the texture bound now, so the values belong to a.texture, the object the pop
    // binds again.
    if (mask & GL_TEXTURE_BIT) {
        for (int i = 0; i < 4; i++)
            glGetTexParameteriv(GL_TEXTURE_2D, textureParameters[i], &a.parameters[i]);
    }
    a.matrixMode = layer->matrixMode;
    std::memcpy(a.scissor, layer->scissor, sizeof a.scissor);
    std::memcpy(a.viewport, layer->viewport, sizeof a.viewport);
    std::memcpy(a.depthRange, layer->depthRange, sizeof a.depthRange);
    a.listBase = layer->listBase;
    layer->attribStack.push_back(a);
}

void GlesPopAttrib() {
    // A pop with nothing pushed does nothing and raises no error.
    if (layer->attribStack.empty()) return;
    // The record is copied out because back() refers into the vector that pop_back shrinks.
    const ServerAttrib a = layer->attribStack.back();
    layer->attribStack.pop_back();
    // SetEnables puts back every saved switch at once. The texture and scissor groups below set
    // their own switches again from the same snapshot, so with those bits the same values are
    // written twice.
    if (a.mask & GL_ENABLE_BIT) SetEnables(a.enables);
    if (a.mask & GL_CURRENT_BIT) {
        // SetColour clamps each part to 0..1 and rebuilds the 16-bit vertex colour, so the colour
        // goes back through it rather than by copying.
        SetColour(a.colour);
        std::memcpy(layer->texCoord, a.texCoord, sizeof a.texCoord);
        layer->raster = a.raster;
    }
    if (a.mask & GL_TEXTURE_BIT) {
        SetCap(GL_TEXTURE_GEN_S, a.enables.genS);
        SetCap(GL_TEXTURE_GEN_T, a.enables.genT);
        // The binding is restored before the parameters, since glTexParameteri acts on whichever
        // texture is bound.
        GlesBindTexture(GL_TEXTURE_2D, a.texture);
        for (int i = 0; i < 4; i++) glTexParameteri(GL_TEXTURE_2D, textureParameters[i], a.parameters[i]);
    }
    if (a.mask & GL_TRANSFORM_BIT) layer->matrixMode = a.matrixMode;
    if (a.mask & GL_SCISSOR_BIT) {
        SetCap(GL_SCISSOR_TEST, a.enables.scissorTest);
        GlesScissor(a.scissor[0], a.scissor[1], a.scissor[2], a.scissor[3]);
    }
    if (a.mask & GL_VIEWPORT_BIT) {
        GlesViewport(a.viewport[0], a.viewport[1], a.viewport[2], a.viewport[3]);
        GlesDepthRange(a.depthRange[0], a.depthRange[1]);
    }
    if (a.mask & GL_LIST_BIT) layer->listBase = a.listBase;
}

void GlesPushClientAttrib(unsigned mask) {
    // The vertex-array record holds the client pointers themselves, not the data they point at.
    layer->clientStack.push_back({mask, layer->pixels, layer->arrays});
}

void GlesPopClientAttrib() {
    if (layer->clientStack.empty()) return;
    // The fields are read through this reference before pop_back ends the record it refers to.
    const ClientAttrib& saved = layer->clientStack.back();
    if (saved.mask & GL_CLIENT_PIXEL_STORE_BIT) layer->pixels = saved.pixels;
    if (saved.mask & GL_CLIENT_VERTEX_ARRAY_BIT) layer->arrays = saved.arrays;
    layer->clientStack.pop_back();
}
