// Bitmaps, the display lists that keep them, and the raster position they are drawn at: each set pixel
// becomes a point in window coordinates, in the colour the raster position latched.
#include "gles/gles_internal.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace gles {

void DrawBitmap(const ListBitmap& bitmap) {
    Raster& raster = layer->raster;
    if (!raster.valid) return;
    int left = (int)std::floor(raster.window[0] - bitmap.xOrigin);
    int bottom = (int)std::floor(raster.window[1] - bitmap.yOrigin);
    float width = (float)layer->maxViewport[0], height = (float)layer->maxViewport[1];
    GpuVertex vertex = raster.vertex;
    vertex.position[2] = raster.window[2] * 2 - 1;
    vertex.position[3] = 1;
    const int rowBytes = bitmap.RowBytes();
    for (int j = 0; j < bitmap.height; j++) {
        const unsigned char* row = bitmap.rows.data() + (size_t)j * rowBytes;
        for (int k = 0; k < rowBytes; k++) {
            if (!row[k]) continue;
            for (int i = 8 * k; i < 8 * k + 8 && i < bitmap.width; i++) {
                if (!(row[k] & (0x80 >> (i - 8 * k)))) continue;
                vertex.position[0] = (left + i + 0.5f) / width * 2 - 1;
                vertex.position[1] = (bottom + j + 0.5f) / height * 2 - 1;
                Emit(BatchWindowPoints, vertex);
            }
        }
    }
    raster.window[0] += bitmap.xMove;
    raster.window[1] += bitmap.yMove;
}

} // namespace gles

using namespace gles;

unsigned GlesGenLists(int range) {
    if (range <= 0) return 0;
    unsigned base = layer->nextList;
    layer->nextList += (unsigned)range;
    return base;
}

void GlesDeleteLists(unsigned list, int range) {
    for (int i = 0; i < range; i++) layer->lists.erase(list + (unsigned)i);
}

// Lists are compiled only, never executed while compiled.
void GlesNewList(unsigned list, unsigned mode) {
    if (mode != GL_COMPILE) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    layer->compiling = list;
    layer->compiled.clear();
}

void GlesEndList() {
    if (layer->compiling) layer->lists[layer->compiling] = std::move(layer->compiled);
    layer->compiling = 0;
    layer->compiled.clear();
}

// The bitmap is read with the unpack state of now, rows of whole bytes from the bottom up.
void GlesBitmap(int width, int height, float xOrigin, float yOrigin, float xMove, float yMove,
                const unsigned char* bitmap) {
    ListBitmap b = {width > 0 ? width : 0, height > 0 ? height : 0, xOrigin, yOrigin, xMove, yMove, {}};
    const int rowBytes = b.RowBytes();
    b.rows.assign((size_t)rowBytes * b.height, 0);
    if (bitmap) {
        const PixelStore& s = layer->pixels;
        int rowBits = s.rowLength > 0 ? s.rowLength : b.width;
        int align = s.alignment > 0 ? s.alignment : 1;
        long sourceRowBytes = ((rowBits + 7) / 8 + align - 1) / align * align;
        for (int j = 0; j < b.height; j++) {
            const unsigned char* source = bitmap + (long)(j + s.skipRows) * sourceRowBytes;
            unsigned char* row = b.rows.data() + (size_t)j * rowBytes;
            if (s.skipPixels == 0 && !s.lsbFirst) {
                // Already in the kept order: bits past the width are never drawn.
                memcpy(row, source, rowBytes);
                continue;
            }
            for (int i = 0; i < b.width; i++) {
                long bit = s.skipPixels + i;
                int shift = s.lsbFirst ? (int)(bit % 8) : 7 - (int)(bit % 8);
                if ((source[bit / 8] >> shift) & 1) row[i / 8] |= (unsigned char)(0x80 >> (i % 8));
            }
        }
    }
    if (layer->compiling)
        layer->compiled.push_back(b);
    else
        DrawBitmap(b);
}

// The lists are named by bytes, the only type the layer reads.
void GlesCallLists(int count, unsigned type, const void* lists) {
    if (type != GL_UNSIGNED_BYTE) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (!lists) return;
    for (int i = 0; i < count; i++) {
        auto found = layer->lists.find(layer->listBase + ((const unsigned char*)lists)[i]);
        if (found == layer->lists.end()) continue;
        for (const ListBitmap& bitmap : found->second) DrawBitmap(bitmap);
    }
}

void GlesListBase(unsigned base) {
    layer->listBase = base;
}

// The raster position keeps the colour, texture coordinate and fog distance of now, as a vertex would.
void GlesRasterPos3f(float x, float y, float z) {
    layer->quadsJoin = 0;
    const float object[4] = {x, y, z, 1};
    Raster& raster = layer->raster;
    GpuVertex& v = raster.vertex;
    raster.valid = MakeVertex(object, &v);
    if (!raster.valid) return;
    // The raster position keeps its distance whether or not fog is on now.
    v.fogDistance = FogDistance(EyeRow(2, object));
    const int* view = layer->viewport;
    for (int k = 0; k < 2; k++)
        raster.window[k] = view[k] + (v.position[k] / v.position[3] + 1) * 0.5f * view[k + 2];
    raster.window[2] = (v.position[2] / v.position[3] + 1) * 0.5f;
}
