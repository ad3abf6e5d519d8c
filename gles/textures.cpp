// Texture objects: OpenGL 1.1's texture name 0, client pixels read under the unpack state, GLU's
// mipmaps, and copies from the frame buffer.
#include "gles/gles_internal.h"

#include <cstring>

namespace gles {

namespace {

int BytesPerPixel(unsigned format) {
    return format == GL_RGB ? 3 : 4;
}

// The start of a row of client pixels under the unpack state.
const unsigned char* UnpackRow(const void* pixels, int width, int row, int bytesPerPixel) {
    const PixelStore& s = layer->pixels;
    int rowPixels = s.rowLength > 0 ? s.rowLength : width;
    int align = s.alignment > 0 ? s.alignment : 1;
    long rowBytes = ((long)rowPixels * bytesPerPixel + align - 1) / align * align;
    return (const unsigned char*)pixels + (long)(row + s.skipRows) * rowBytes +
           (long)s.skipPixels * bytesPerPixel;
}

// Uploads one level, tightly packed, as RGB when the texture keeps no alpha.
void UploadLevel(int level, int keepAlpha, int width, int height, const unsigned char* rgba) {
    std::vector<unsigned char> data;
    const unsigned char* source = rgba;
    if (!keepAlpha) {
        data.resize((size_t)width * height * 3);
        for (size_t i = 0; i < (size_t)width * height; i++) std::memcpy(&data[i * 3], rgba + i * 4, 3);
        source = data.data();
    }
    glTexImage2D(GL_TEXTURE_2D, level, keepAlpha ? GL_RGBA8 : GL_RGB8, width, height, 0,
                 keepAlpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, source);
}

// Client pixels of either format as tightly packed RGBA.
std::vector<unsigned char> UnpackRgba(int width, int height, unsigned format, const void* pixels) {
    std::vector<unsigned char> rgba((size_t)width * height * 4, 255);
    int bytes = BytesPerPixel(format);
    for (int y = 0; y < height; y++) {
        const unsigned char* row = UnpackRow(pixels, width, y, bytes);
        for (int x = 0; x < width; x++)
            std::memcpy(&rgba[((size_t)y * width + x) * 4], row + x * bytes, bytes);
    }
    return rgba;
}

int KeepsAlpha(int internalFormat) {
    return internalFormat == 4 || internalFormat == GL_RGBA;
}

// The client images the layer reads: bytes of RGB or RGBA into a two-dimensional texture.
int KnownImage(unsigned target, unsigned format, unsigned type) {
    return target == GL_TEXTURE_2D && (format == GL_RGB || format == GL_RGBA) && type == GL_UNSIGNED_BYTE;
}

} // namespace

void SetTextureEnabled(int on) {
    if (layer->on.texture2d != on) SendBatch();
    layer->on.texture2d = on;
    glUniform1i(layer->textureOnLocation, on);
}

} // namespace gles

using namespace gles;

void GlesGenTextures(int count, unsigned* names) {
    glGenTextures(count, names);
}

void GlesDeleteTextures(int count, const unsigned* names) {
    SendBatch();
    for (int i = 0; i < count; i++) {
        if (names[i] == 0) continue; // the default texture stays
        glDeleteTextures(1, &names[i]);
        // Deleting the bound texture binds the default one, as in OpenGL 1.1.
        if (names[i] == layer->texture) GlesBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Binding the bound texture again changes nothing: the batch goes on, and Mesa too keeps its run of
// quads across it.
void GlesBindTexture(unsigned target, unsigned name) {
    if (target != GL_TEXTURE_2D) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (name == layer->texture) return;
    SendBatch();
    layer->texture = name;
    glBindTexture(target, name ? name : layer->defaultTexture);
}

void GlesTexImage2D(unsigned target, int level, int internalFormat, int width, int height, int,
                    unsigned format, unsigned type, const void* pixels) {
    if (!KnownImage(target, format, type)) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (width <= 0 || height <= 0 || !pixels) return;
    SendBatch();
    std::vector<unsigned char> rgba = UnpackRgba(width, height, format, pixels);
    UploadLevel(level, KeepsAlpha(internalFormat), width, height, rgba.data());
}

void GlesTexParameteri(unsigned target, unsigned name, int value) {
    SendBatch();
    glTexParameteri(target, name, value);
}

// ES copies only into a format whose components the frame buffer has: an RGBA copy from a buffer
// without alpha becomes RGB, whose alpha reads 1 as the missing alpha would in OpenGL 1.1.
void GlesCopyTexImage2D(unsigned target, int level, int internalFormat, int x, int y, int width, int height,
                        int) {
    SendBatch();
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    GLenum format = KeepsAlpha(internalFormat) && alphaBits > 0 ? GL_RGBA : GL_RGB;
    glCopyTexImage2D(target, level, format, x, y, width, height, 0);
}

// GLU's mipmaps of a power-of-two image: each level halves the one above with the rounded mean of
// 2 x 2 pixels (of 2 once one side is down to 1). GLU reports its errors by its result, not to GL.
int GlesBuild2DMipmaps(unsigned target, int internalFormat, int width, int height, unsigned format,
                       unsigned type, const void* pixels) {
    const int invalidEnum = 100900, invalidValue = 100901; // GLU_INVALID_ENUM, GLU_INVALID_VALUE
    if (!KnownImage(target, format, type)) return invalidEnum;
    if (width <= 0 || height <= 0 || !pixels) return invalidValue;
    SendBatch();
    std::vector<unsigned char> level = UnpackRgba(width, height, format, pixels);
    int keepAlpha = KeepsAlpha(internalFormat);
    for (int index = 0;; index++) {
        UploadLevel(index, keepAlpha, width, height, level.data());
        if (width == 1 && height == 1) break;
        int nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
        int stepX = width > 1 ? 1 : 0, stepY = height > 1 ? 1 : 0;
        std::vector<unsigned char> next((size_t)nextWidth * nextHeight * 4);
        for (int y = 0; y < nextHeight; y++) {
            for (int x = 0; x < nextWidth; x++) {
                const unsigned char* a = &level[((size_t)(y * 2) * width + x * 2) * 4];
                const unsigned char* b = a + stepX * 4;
                const unsigned char* c = a + (size_t)stepY * width * 4;
                const unsigned char* d = c + stepX * 4;
                for (int k = 0; k < 4; k++) {
                    int sum = stepX && stepY ? (a[k] + b[k] + c[k] + d[k] + 2) / 4 : (a[k] + d[k] + 1) / 2;
                    next[((size_t)y * nextWidth + x) * 4 + k] = (unsigned char)sum;
                }
            }
        }
        level.swap(next);
        width = nextWidth;
        height = nextHeight;
    }
    return 0;
}

void GlesPixelStorei(unsigned name, int value) {
    PixelStore& s = layer->pixels;
    switch (name) {
    case GL_UNPACK_ALIGNMENT:
        s.alignment = value;
        break;
    case GL_UNPACK_ROW_LENGTH:
        s.rowLength = value;
        break;
    case GL_UNPACK_SKIP_ROWS:
        s.skipRows = value;
        break;
    case GL_UNPACK_SKIP_PIXELS:
        s.skipPixels = value;
        break;
    case GL_UNPACK_LSB_FIRST:
        s.lsbFirst = value;
        break;
    default:
        glPixelStorei(name, value);
        break; // packing for glReadPixels
    }
}
