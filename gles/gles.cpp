// OpenGL 1.1 immediate mode on OpenGL ES 3.0. Everything per vertex happens here on the CPU: the
// modelview and projection transforms, eye-linear texture generation with the texture matrix, the fog
// distance, flat shading. The GPU gets clip-space triangles and points with colour, projective texture
// coordinate and fog distance; one shader does the texture modulation and the fog.
#include "gles/gles.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The OpenGL 1.1 enumerants ES 3.0 does not have.
enum : unsigned {
    // The values are OpenGL 1.1's own enumerants and are compared directly with what the program
    // passes. The client bits reuse the low values of the server bits because they belong to the
    // separate glPushClientAttrib mask.
    OldQuads = 0x0007,
    OldFog = 0x0B60,
    OldFogDensity = 0x0B62,
    OldFogStart = 0x0B63,
    OldFogEnd = 0x0B64,
    OldFogMode = 0x0B65,
    OldExp = 0x0800,
    OldShadeModel = 0x0B54,
    OldFlat = 0x1D00,
    OldSmooth = 0x1D01,
    OldMatrixMode = 0x0BA0,
    OldModelview = 0x1700,
    OldProjection = 0x1701,
    OldTexture = 0x1702,
    OldModelviewMatrix = 0x0BA6,
    OldProjectionMatrix = 0x0BA7,
    OldTextureMatrix = 0x0BA8,
    OldTextureGenS = 0x0C60,
    OldTextureGenT = 0x0C61,
    OldUnpackLsbFirst = 0x0CF1,
    OldVertexArray = 0x8074,
    OldTextureCoordArray = 0x8078,
    OldLighting = 0x0B50,
    OldCurrentColor = 0x0B00,
    OldCurrentBit = 0x00000001,
    OldViewportBit = 0x00000800,
    OldTransformBit = 0x00001000,
    OldEnableBit = 0x00002000,
    OldListBit = 0x00020000,
    OldTextureBit = 0x00040000,
    OldScissorBit = 0x00080000,
    OldClientPixelStoreBit = 0x00000001,
    OldClientVertexArrayBit = 0x00000002,
};

namespace {

// Element (row r, column c) is m[c * 4 + r], so m[12], m[13] and m[14] hold a translation, as
// GlesTranslatef sets them.
struct Matrix {
    float m[16]; // column-major, as OpenGL keeps it
};

// One vertex as the GPU gets it.
struct GpuVertex {
    float position[4]; // clip space
    float colour[4];
    float texCoord[3]; // s, t, q
    // The absolute eye-space z of the vertex; the shader interpolates it and turns it into the fog
    // factor.
    float fogDistance;
};

// Triangles and points are drawn under the current viewport. Window points are bitmap pixels
// already placed in normalized coordinates over the largest viewport, so SendBatch switches the
// viewport only for them. A change of kind always ends the batch.
enum BatchKind { BatchTriangles, BatchPoints, BatchWindowPoints };

// The defaults are OpenGL's unpack defaults. They are applied on the CPU by UnpackRow and
// GlesBitmap only; ES's own unpack alignment stays 1, because the data it gets is tightly packed.
struct PixelStore {
    int alignment = 4;
    int rowLength = 0;
    int skipRows = 0;
    int skipPixels = 0;
    int lsbFirst = 0;
};

// A stride of 0 means tightly packed floats of the given size. The type argument of the pointer
// calls is not kept, so SetVertexFromArrays always reads floats.
struct ArrayState {
    int vertexOn = 0;
    int texCoordOn = 0;
    int vertexSize = 3, vertexStride = 0;
    const void* vertexPointer = nullptr;
    int texCoordSize = 4, texCoordStride = 0;
    const void* texCoordPointer = nullptr;
};

// The switches of glEnable, each kept here so that glPushAttrib can save it.
struct Enables {
    int blend = 0, cullFace = 0, depthTest = 0, scissorTest = 0, texture2d = 0, fog = 0, genS = 0, genT = 0,
        lighting = 0;
};

// The raster position with the vertex values it latched.
struct Raster {
    // 0 when the last raster position fell outside the clip volume; DrawBitmap then draws nothing
    // and does not move the position.
    int valid = 0;
    // x and y in window pixels; z as a depth in 0..1, which DrawBitmap maps back to -1..1.
    float window[3] = {0, 0, 0};
    GpuVertex vertex = {};
};

// The parameters of a texture object that the piece sets.
const GLenum textureParameters[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                     GL_TEXTURE_WRAP_T};

// One glPushAttrib: every group is copied, the mask says which glPopAttrib restores.
struct ServerAttrib {
    // glPushAttrib's mask; glPopAttrib restores only the groups whose bit is set.
    unsigned mask;
    Enables enables;
    float colour[4];
    float texCoord[2];
    Raster raster;
    // The bound name as the program knows it, with 0 meaning the default texture.
    unsigned texture;
    // Read only when the texture bit is set; otherwise these stay zero from the
    // value-initialisation in GlesPushAttrib.
    GLint parameters[4];
    int matrixMode;
    int scissor[4];
    int viewport[4];
    float depthRange[2];
    unsigned listBase;
};

// Both client groups are saved whole, and the mask picks which ones glPopClientAttrib restores.
struct ClientAttrib {
    unsigned mask;
    PixelStore pixels;
    ArrayState arrays;
};

// A bitmap kept in a display list: one byte per pixel, bottom row first.
struct ListBitmap {
    int width, height;
    float xOrigin, yOrigin, xMove, yMove;
    // Holds width * height entries of 0 or 1, with row j starting at j * width.
    std::vector<unsigned char> bits;
};

// Each of the three matrix stacks has 32 slots with index 0 at the bottom, so at most 31 pushes
// take effect.
const int stackDepth = 32;

// All emulated state of the one context, reached through the global layer. Every entry point
// dereferences it, so GlesInit has to succeed before any other call.
struct LayerState {
    // Indexed by mode: 0 modelview, 1 projection, 2 texture. GlesMatrixMode maps to this order,
    // and GlesGetIntegerv relies on it to answer OldModelview + mode.
    Matrix stacks[3][stackDepth];
    int depth[3] = {0, 0, 0};
    int matrixMode = 0;
    // Cached so that MakeVertex can skip the texture transform. MatrixChanged keeps it current,
    // and it rechecks only while the texture mode is selected.
    int textureMatrixIsIdentity = 1;

    float colour[4] = {1, 1, 1, 1};
    float texCoord[2] = {0, 0};
    unsigned shadeModel = OldSmooth;
    Enables on;
    // OpenGL 1.1's defaults: mode EXP, start 0, end 1, density 1.
    unsigned fogMode = OldExp;
    float fogStart = 0, fogEnd = 1, fogDensity = 1;
    // A copy of what was last given to glViewport, read back from ES at init. SendBatch restores
    // ES's viewport from it after drawing window points.
    int viewport[4] = {0, 0, 0, 0};
    int scissor[4] = {0, 0, 0, 0};
    float depthRange[2] = {0, 1};
    unsigned texture = 0; // the bound name as the program knows it

    // The mode of the open glBegin; GlesVertex3f ignores vertices while inBegin is 0.
    unsigned primitive = 0;
    int inBegin = 0;
    // Up to four vertices of the primitive being built. The count resets at each Begin, each End
    // and each completed primitive, so it never passes 4.
    GpuVertex pending[4];
    int pendingCount = 0;

    // Vertices waiting for one glDrawArrays; they are all of batchKind.
    std::vector<GpuVertex> batch;
    int batchKind = BatchTriangles;
    // Mesa draws consecutive begin/ends of quads as one until a state call comes between them.
    size_t quadsStart = 0; // where such a run of quads starts in the batch
    int quadsClipped = 0;  // 1 once one of its corners lies outside the clip volume
    int quadsJoin = 0;     // 1 while the next begin/end of quads continues the run

    PixelStore pixels;
    ArrayState arrays;
    // Both stacks are unbounded vectors, and a pop on an empty stack does nothing.
    std::vector<ClientAttrib> clientStack;
    std::vector<ServerAttrib> attribStack;

    // Added to each byte that glCallLists is given, to form a list name.
    unsigned listBase = 0;
    // GlesGenLists hands out names from here upward. It starts at 1 so that a compiling value of 0
    // can mean that no list is open.
    unsigned nextList = 1;
    unsigned compiling = 0;
    std::vector<ListBitmap> compiled;
    // A list records only bitmaps; any other call made between glNewList and glEndList takes
    // effect at once.
    std::map<unsigned, std::vector<ListBitmap>> lists;

    Raster raster;
    // Read from GL_MAX_VIEWPORT_DIMS at init. The 1, 1 default keeps DrawBitmap's division defined
    // before that.
    int maxViewport[2] = {1, 1};

    // ES objects owned by the layer; GlesShutdown deletes each one that is nonzero.
    GLuint program = 0, vertexArray = 0, buffer = 0, defaultTexture = 0;
    // Uniform locations, -1 until init. ES ignores glUniform calls on location -1.
    GLint textureOn = -1, fogOn = -1, fogModeLocation = -1, fogParams = -1;
    std::string version;
    // Counts glDrawArrays calls since init; GlesDrawCount returns it.
    int draws = 0;
};

// Null before GlesInit and after GlesShutdown.
LayerState* layer = nullptr;
// Set only when GlesInit fails.
const char* lastError = "";

// The vertex shader passes everything through, because every transform is done on the CPU. A point
// size of 1 makes each bitmap pixel a single fragment.
const char* vertexSource = R"(#version 300 es
in vec4 position;
in vec4 colour;
in vec3 texCoord;
in float fogDistance;
out vec4 vColour;
out vec3 vTexCoord;
out float vFogDistance;
void main() {
    gl_Position = position;
    gl_PointSize = 1.0;
    vColour = colour;
    vTexCoord = texCoord;
    vFogDistance = fogDistance;
}
)";

// Texturing modulates; fog mixes the colour (not the alpha) towards black, the fog colour we keep.
const char* fragmentSource = R"(#version 300 es
precision highp float;
uniform sampler2D image;
uniform bool textureOn;
uniform bool fogOn;
uniform int fogMode;
uniform vec3 fogParams;
in vec4 vColour;
in vec3 vTexCoord;
in float vFogDistance;
out vec4 fragColour;
void main() {
    vec4 c = vColour;
    if (textureOn) c *= texture(image, vTexCoord.xy / vTexCoord.z);
    if (fogOn) {
        float f;
        if (fogMode == 0) f = (fogParams.y - vFogDistance) / (fogParams.y - fogParams.x);
        else if (fogMode == 1) f = exp(-fogParams.z * vFogDistance);
        else f = exp(-(fogParams.z * vFogDistance) * (fogParams.z * vFogDistance));
        c.rgb *= clamp(f, 0.0, 1.0);
    }
    fragColour = c;
}
)";

// A NaN compares false both ways and passes through unchanged.
float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

void SetIdentity(Matrix* matrix) {
    std::memset(matrix->m, 0, sizeof matrix->m);
    matrix->m[0] = matrix->m[5] = matrix->m[10] = matrix->m[15] = 1;
}

int IsIdentity(const Matrix& matrix) {
    for (int i = 0; i < 16; i++) {
        // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal. The comparison is exact, so a
        // matrix that is the identity only up to rounding counts as not identity; that merely
        // costs a transform per vertex.
        if (matrix.m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return 0;
    }
    return 1;
}

// The top of the stack of the given mode; writing through it changes that matrix in place.
Matrix& Current(int mode) {
    return layer->stacks[mode][layer->depth[mode]];
}

void Transform(const Matrix& matrix, const float in[4], float out[4]) {
    const float* m = matrix.m;
    // Computes out = M * in for column-major storage. For example, with in[3] = 1, the translation
    // in m[12], m[13] and m[14] is added to x, y and z.
    for (int r = 0; r < 4; r++)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// Any matrix change ends a joined run of quads.
void MatrixChanged() {
    layer->quadsJoin = 0;
    if (layer->matrixMode == 2) layer->textureMatrixIsIdentity = IsIdentity(Current(2));
}

// The current matrix times the given one, as glMultMatrix does.
void MultiplyCurrent(const Matrix& right) {
    Matrix& left = Current(layer->matrixMode);
    Matrix product;
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float sum = 0;
            // Element (r, c) of the product is the sum over k of left(r, k) * right(k, c). The
            // product goes to a temporary because left is still being read.
            for (int k = 0; k < 4; k++) sum += left.m[k * 4 + r] * right.m[c * 4 + k];
            product.m[c * 4 + r] = sum;
        }
    }
    // The result is left * right, so the new matrix acts on vertices first, as glMultMatrix
    // requires.
    left = product;
    MatrixChanged();
}

int Outside(const GpuVertex& vertex) {
    const float* p = vertex.position;
    // Inside means |x|, |y| and |z| are each at most w. For example, clip position (0.5, -2, 0, 1)
    // is outside because |y| = 2 > 1. Any vertex with negative w is outside.
    return !(std::fabs(p[0]) <= p[3] && std::fabs(p[1]) <= p[3] && std::fabs(p[2]) <= p[3]);
}

// A vertex of the current values at an object-space position; 1 when it lies inside the clip volume.
int MakeVertex(const float object[4], GpuVertex* vertex) {
    float eye[4];
    // The eye position is kept, because texture generation and the fog distance both need it.
    Transform(Current(0), object, eye);
    Transform(Current(1), eye, vertex->position);
    std::memcpy(vertex->colour, layer->colour, sizeof vertex->colour);
    // Eye-linear generation with the default planes (1,0,0,0) and (0,1,0,0): s and t are eye x and y.
    float tex[4] = {layer->on.genS ? eye[0] : layer->texCoord[0],
                    layer->on.genT ? eye[1] : layer->texCoord[1], 0, 1};
    // The texture matrix acts on (s, t, 0, 1). Its fourth output becomes q, which the fragment
    // shader divides by for a projective lookup.
    if (!layer->textureMatrixIsIdentity) {
        float moved[4];
        Transform(Current(2), tex, moved);
        std::memcpy(tex, moved, sizeof tex);
    }
    vertex->texCoord[0] = tex[0];
    vertex->texCoord[1] = tex[1];
    vertex->texCoord[2] = tex[3];
    // For example, eye z = -5 gives a distance of 5, and under EXP with density 1 a fog factor of
    // e^-5.
    vertex->fogDistance = std::fabs(eye[2]);
    // Callers drawing primitives ignore this result; GlesRasterPos3f uses it to mark the raster
    // position valid.
    return !Outside(*vertex);
}

void SendBatch() {
    // Cleared even when nothing is drawn, because every state call that flushes must also break a
    // run of quads.
    layer->quadsJoin = 0;
    // An empty batch issues no draw and does not raise the draw count.
    if (layer->batch.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, layer->buffer);
    // The whole batch replaces the contents of the single stream buffer on each flush.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(layer->batch.size() * sizeof(GpuVertex)), layer->batch.data(),
                 GL_STREAM_DRAW);
    int window = layer->batchKind == BatchWindowPoints;
    // Bitmap pixels are placed in window coordinates over the largest viewport, so that text outside
    // the picture band is drawn as glBitmap draws it.
    if (window) glViewport(0, 0, layer->maxViewport[0], layer->maxViewport[1]);
    // BatchPoints and BatchWindowPoints both draw as GL_POINTS; they differ only in the viewport.
    glDrawArrays(layer->batchKind == BatchTriangles ? GL_TRIANGLES : GL_POINTS, 0,
                 (GLsizei)layer->batch.size());
    // The restore uses the layer's copy, so that copy must always match what ES was last given.
    if (window) glViewport(layer->viewport[0], layer->viewport[1], layer->viewport[2], layer->viewport[3]);
    layer->draws++;
    layer->batch.clear();
}

// Vertices of one kind accumulate across primitives. A change of kind flushes first, so a batch
// never mixes primitive types.
void Emit(int kind, const GpuVertex& vertex) {
    if (kind != layer->batchKind) {
        SendBatch();
        layer->batchKind = kind;
    }
    layer->batch.push_back(vertex);
}

// Flat shading takes the colour of the primitive's last vertex, as OpenGL does for quads and triangles.
void EmitTriangle(const GpuVertex& a, const GpuVertex& b, const GpuVertex& c, const GpuVertex& provoking) {
    // Each corner is copied before its colour is replaced, because the same pending vertices feed
    // both triangles of a quad.
    const GpuVertex* corners[3] = {&a, &b, &c};
    for (const GpuVertex* corner : corners) {
        GpuVertex vertex = *corner;
        if (layer->shadeModel == OldFlat) std::memcpy(vertex.colour, provoking.colour, sizeof vertex.colour);
        Emit(BatchTriangles, vertex);
    }
}

// A quad whose corner colours do not lie in one plane is shaded by the diagonal it is split along.
// Mesa, whose pictures the native program shows, splits along 0-2; but once a corner of a run of
// quads lies outside the clip volume its clipper takes the whole run, split along 1-3. The quads of
// the run collected so far are split again that way.
void ResplitQuads() {
    // Each quad of the run fills six batch entries, (0,1,2)(0,2,3), because the run holds nothing
    // but quads. The quads are rewritten in place to (0,1,3)(1,2,3).
    std::vector<GpuVertex>& b = layer->batch;
    for (size_t i = layer->quadsStart; i + 6 <= b.size(); i += 6) {
        // Copies are taken first because entry i+2 is overwritten before entry i+4 needs its old
        // value. The entries i+5 and i stay as they are. Flat colours were already set to corner 3
        // in all six entries, so they remain right.
        const GpuVertex v1 = b[i + 1], v2 = b[i + 2], v3 = b[i + 5]; // corner 0 stays first
        b[i + 2] = v3;
        b[i + 3] = v1;
        b[i + 4] = v2;
    }
}

// Returns 0 on failure, and the info log is not read.
GLuint CompileShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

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

void SetCap(unsigned cap, int on) {
    // Every enable or disable breaks a run of quads, even one that changes nothing.
    layer->quadsJoin = 0;
    Enables& e = layer->on;
    // Normalised to 0 or 1 so that it compares equal with the kept values.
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
    // In ES, texturing is a shader uniform and not a cap. The batch is flushed only on a real
    // change, but the uniform is always set.
    case GL_TEXTURE_2D:
        if (e.texture2d != on) SendBatch();
        e.texture2d = on;
        glUniform1i(layer->textureOn, on);
        break;
    case OldFog:
        if (e.fog != on) SendBatch();
        e.fog = on;
        glUniform1i(layer->fogOn, on);
        break;
    // No flush is needed, since generation happens on the CPU as each vertex is made; vertices
    // already batched keep their coordinates.
    case OldTextureGenS:
        e.genS = on;
        break;
    case OldTextureGenT:
        e.genT = on;
        break;
    case OldLighting: // recorded only: the program only ever switches it off
        e.lighting = on;
        break;
    // Unknown caps are ignored without an error.
    default:
        break;
    }
}

// Restores all nine switches through SetCap, and each one flushes only when it actually changes.
void SetEnables(const Enables& e) {
    SetCap(GL_BLEND, e.blend);
    SetCap(GL_CULL_FACE, e.cullFace);
    SetCap(GL_DEPTH_TEST, e.depthTest);
    SetCap(GL_SCISSOR_TEST, e.scissorTest);
    SetCap(GL_TEXTURE_2D, e.texture2d);
    SetCap(OldFog, e.fog);
    SetCap(OldTextureGenS, e.genS);
    SetCap(OldTextureGenT, e.genT);
    SetCap(OldLighting, e.lighting);
}

void SetFogUniforms() {
    // GL_LINEAR gives 0, EXP gives 1, and any other value gives 2, matching the three branches of
    // the fragment shader.
    int mode = layer->fogMode == GL_LINEAR ? 0 : (layer->fogMode == OldExp ? 1 : 2);
    glUniform1i(layer->fogModeLocation, mode);
    // Packed as start, end, density, the order the shader reads from x, y and z.
    glUniform3f(layer->fogParams, layer->fogStart, layer->fogEnd, layer->fogDensity);
}

int BytesPerPixel(unsigned format) {
    // Every format other than GL_RGB is read as 4 bytes per pixel.
    return format == GL_RGB ? 3 : 4;
}

// The start of a row of client pixels under the unpack state.
const unsigned char* UnpackRow(const void* pixels, int width, int row, int bytesPerPixel) {
    const PixelStore& s = layer->pixels;
    int rowPixels = s.rowLength > 0 ? s.rowLength : width;
    // A non-positive alignment is treated as 1, which keeps the division defined.
    int align = s.alignment > 0 ? s.alignment : 1;
    // Rounds each row up to the alignment. For example, width 5 RGB with alignment 4 gives 15
    // bytes, rounded to 16.
    long rowBytes = ((long)rowPixels * bytesPerPixel + align - 1) / align * align;
    // skipRows offsets whole rows and skipPixels offsets pixels within the row.
    return (const unsigned char*)pixels + (long)(row + s.skipRows) * rowBytes +
           (long)s.skipPixels * bytesPerPixel;
}

// Uploads one level, tightly packed, as RGB when the texture keeps no alpha.
void UploadLevel(int level, int keepAlpha, int width, int height, const unsigned char* rgba) {
    std::vector<unsigned char> data;
    const unsigned char* source = rgba;
    // Without alpha, every fourth byte is dropped. The rows that result are tightly packed, which
    // works because init set ES's unpack alignment to 1.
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
    // Filled with 255 first, so an RGB source, which copies only 3 bytes per pixel, ends up with
    // alpha 255.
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
    // 4 is OpenGL 1.1's component-count form of an internal format. Any other value, such as 3 or
    // GL_RGB, gives an RGB texture.
    return internalFormat == 4 || internalFormat == GL_RGBA;
}

// Each set pixel becomes one window point carrying the colour, texture coordinate and fog distance
// latched at the raster position.
void DrawBitmap(const ListBitmap& bitmap) {
    Raster& raster = layer->raster;
    if (!raster.valid) return;
    // Floor of the raster position minus the origin. For example, raster x 10.6 with xOrigin 0
    // gives left 10. Pixel 0's centre is then 10.5, which maps to 10.5 / W * 2 - 1 for a
    // largest-viewport width W.
    int left = (int)std::floor(raster.window[0] - bitmap.xOrigin);
    int bottom = (int)std::floor(raster.window[1] - bitmap.yOrigin);
    float width = (float)layer->maxViewport[0], height = (float)layer->maxViewport[1];
    GpuVertex vertex = raster.vertex;
    // The raster depth in 0..1 is mapped back to -1..1. With w = 1 the perspective divide leaves
    // the point where it is.
    vertex.position[2] = raster.window[2] * 2 - 1;
    vertex.position[3] = 1;
    for (int j = 0; j < bitmap.height; j++) {
        for (int i = 0; i < bitmap.width; i++) {
            if (!bitmap.bits[(size_t)j * bitmap.width + i]) continue;
            vertex.position[0] = (left + i + 0.5f) / width * 2 - 1;
            vertex.position[1] = (bottom + j + 0.5f) / height * 2 - 1;
            Emit(BatchWindowPoints, vertex);
        }
    }
    // The raster position moves even when the bitmap has no set pixels.
    raster.window[0] += bitmap.xMove;
    raster.window[1] += bitmap.yMove;
}

// The texture coordinate is set first because GlesVertex3f reads the current one. Reversing the
// order would give each vertex the previous element's coordinate.
void SetVertexFromArrays(int index) {
    const ArrayState& a = layer->arrays;
    if (a.texCoordOn && a.texCoordPointer) {
        // A stride of 0 means size floats. For example, size 2 gives 8 bytes, so element 3 starts
        // at byte 24.
        int stride = a.texCoordStride ? a.texCoordStride : a.texCoordSize * (int)sizeof(float);
        const float* t = (const float*)((const char*)a.texCoordPointer + (long)index * stride);
        GlesTexCoord2f(t[0], a.texCoordSize > 1 ? t[1] : 0);
    }
    if (a.vertexOn && a.vertexPointer) {
        int stride = a.vertexStride ? a.vertexStride : a.vertexSize * (int)sizeof(float);
        const float* v = (const float*)((const char*)a.vertexPointer + (long)index * stride);
        // A size of 2 gives z = 0; a fourth component, if present, is not read.
        GlesVertex3f(v[0], v[1], a.vertexSize > 2 ? v[2] : 0);
    }
}

} // namespace

int GlesInit() {
    // Any earlier layer is freed first, so calling init twice does not leak the ES objects.
    GlesShutdown();
    layer = new LayerState;
    // Only the bottom of each stack needs the identity; pushes copy from the slot below.
    for (int mode = 0; mode < 3; mode++) SetIdentity(&layer->stacks[mode][0]);
    GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vertexShader || !fragmentShader) {
        if (vertexShader) glDeleteShader(vertexShader);
        if (fragmentShader) glDeleteShader(fragmentShader);
        GlesShutdown();
        lastError = "the OpenGL ES shaders do not compile";
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    const char* names[4] = {"position", "colour", "texCoord", "fogDistance"};
    // Locations are bound before linking, to the indices 0 to 3 that the attribute pointers set up
    // below.
    for (int i = 0; i < 4; i++) glBindAttribLocation(program, i, names[i]);
    glLinkProgram(program);
    // The shaders can be deleted once linked, because the program keeps them attached.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Stored before the link check so that GlesShutdown deletes a program that failed to link.
    layer->program = program;
    if (!linked) {
        GlesShutdown();
        lastError = "the OpenGL ES shaders do not link";
        return 0;
    }
    glUseProgram(program);
    layer->textureOn = glGetUniformLocation(program, "textureOn");
    layer->fogOn = glGetUniformLocation(program, "fogOn");
    layer->fogModeLocation = glGetUniformLocation(program, "fogMode");
    layer->fogParams = glGetUniformLocation(program, "fogParams");
    // The sampler reads texture unit 0, the only unit bound.
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glUniform1i(layer->textureOn, 0);
    glUniform1i(layer->fogOn, 0);
    // Sends the default fog mode and parameters.
    SetFogUniforms();

    glGenVertexArrays(1, &layer->vertexArray);
    glBindVertexArray(layer->vertexArray);
    glGenBuffers(1, &layer->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, layer->buffer);
    // The sizes match the GpuVertex fields, which are interleaved with a stride of
    // sizeof(GpuVertex).
    const int sizes[4] = {4, 4, 3, 1};
    const size_t offsets[4] = {offsetof(GpuVertex, position), offsetof(GpuVertex, colour),
                               offsetof(GpuVertex, texCoord), offsetof(GpuVertex, fogDistance)};
    for (int i = 0; i < 4; i++) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, sizeof(GpuVertex), (const void*)offsets[i]);
    }
    // Texture name 0 is an ordinary texture in OpenGL 1.1; here it needs a name of its own.
    glGenTextures(1, &layer->defaultTexture);
    glBindTexture(GL_TEXTURE_2D, layer->defaultTexture);
    // UploadLevel always passes tightly packed rows, so the alignment has to be 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, layer->maxViewport);
    // The viewport and scissor box are read back so that the layer's copies start equal to ES's.
    glGetIntegerv(GL_VIEWPORT, layer->viewport);
    glGetIntegerv(GL_SCISSOR_BOX, layer->scissor);
    // Textures of any size with edge clamping, which the program asks of OpenGL 2.0, ES 3.0 has.
    const char* esVersion = (const char*)glGetString(GL_VERSION);
    layer->version = std::string("2.0 on ") + (esVersion ? esVersion : "OpenGL ES 3.0");
    layer->draws = 0;
    return 1;
}

void GlesShutdown() {
    // Does nothing when there is no layer; afterwards every other entry point needs GlesInit
    // again.
    if (!layer) return;
    if (layer->program) glDeleteProgram(layer->program);
    if (layer->buffer) glDeleteBuffers(1, &layer->buffer);
    if (layer->vertexArray) glDeleteVertexArrays(1, &layer->vertexArray);
    if (layer->defaultTexture) glDeleteTextures(1, &layer->defaultTexture);
    delete layer;
    layer = nullptr;
}

const char* GlesError() {
    return lastError;
}

void GlesFlushBatch() {
    SendBatch();
}

int GlesDrawCount() {
    return layer->draws;
}

void GlesBegin(unsigned mode) {
    layer->primitive = mode;
    layer->inBegin = 1;
    layer->pendingCount = 0;
    // Any other primitive breaks a run of quads.
    if (mode != OldQuads) {
        layer->quadsJoin = 0;
        return;
    }
    // The kind is switched now so that quadsStart indexes the triangle batch the quads will go
    // into. Left to Emit, the flush would come later and leave quadsStart pointing past a cleared
    // batch.
    if (layer->batchKind != BatchTriangles) {
        SendBatch();
        layer->batchKind = BatchTriangles;
    }
    // A new run records where it starts and that none of its corners is outside yet.
    if (!layer->quadsJoin) {
        layer->quadsStart = layer->batch.size();
        layer->quadsClipped = 0;
    }
}

void GlesEnd() {
    // Only an End of quads lets the next Begin of quads continue the run; any flush or state call
    // in between clears it again.
    layer->quadsJoin = layer->primitive == OldQuads;
    layer->inBegin = 0;
    // An unfinished primitive is dropped.
    layer->pendingCount = 0;
}

void GlesVertex3f(float x, float y, float z) {
    if (!layer->inBegin) return;
    const float object[4] = {x, y, z, 1};
    // The slot index stays below 4, because every branch that completes a primitive resets the
    // count.
    GpuVertex& vertex = layer->pending[layer->pendingCount++];
    MakeVertex(object, &vertex);
    const GpuVertex* p = layer->pending;
    if (layer->primitive == GL_POINTS) {
        Emit(BatchPoints, p[0]);
        layer->pendingCount = 0;
    } else if (layer->primitive == GL_TRIANGLES && layer->pendingCount == 3) {
        EmitTriangle(p[0], p[1], p[2], p[2]);
        layer->pendingCount = 0;
    } else if (layer->primitive == OldQuads && layer->pendingCount == 4) {
        // At the first quad of a run that has a corner outside, the quads already batched are
        // re-split. This quad and the rest of the run are then split along 1-3. For example, if
        // quad 4 of a run crosses the clip volume, quads 1 to 3 are rewritten too.
        if (!layer->quadsClipped && (Outside(p[0]) || Outside(p[1]) || Outside(p[2]) || Outside(p[3]))) {
            layer->quadsClipped = 1;
            ResplitQuads();
        }
        if (layer->quadsClipped) {
            // Both triangles take corner 3 as the provoking vertex, so flat shading gives the quad
            // one colour whichever split is used.
            EmitTriangle(p[0], p[1], p[3], p[3]);
            EmitTriangle(p[1], p[2], p[3], p[3]);
        } else {
            EmitTriangle(p[0], p[1], p[2], p[3]);
            EmitTriangle(p[0], p[2], p[3], p[3]);
        }
        layer->pendingCount = 0;
    } else if (layer->pendingCount == 4) {
        layer->pendingCount = 0; // a mode the piece never draws: nothing
    }
}

void GlesVertex2f(float x, float y) {
    GlesVertex3f(x, y, 0);
}

void GlesColor3f(float red, float green, float blue) {
    layer->colour[0] = Clamp01(red);
    layer->colour[1] = Clamp01(green);
    layer->colour[2] = Clamp01(blue);
    // Alpha is always set to 1.
    layer->colour[3] = 1;
}

void GlesColor3fv(const float* v) {
    GlesColor3f(v[0], v[1], v[2]);
}

// Integer components map their whole range onto -1..1.
void GlesColor3i(int red, int green, int blue) {
    // INT_MAX maps to 1.0, so 1073741824 gives about 0.5. Negative components turn negative, and
    // Clamp01 makes them 0.
    const double scale = 1.0 / 2147483647.0;
    GlesColor3f((float)(red * scale), (float)(green * scale), (float)(blue * scale));
}

void GlesColor4fv(const float* v) {
    for (int k = 0; k < 4; k++) layer->colour[k] = Clamp01(v[k]);
}

void GlesTexCoord2f(float s, float t) {
    // Used when each vertex is made, unless generation replaces s or t.
    layer->texCoord[0] = s;
    layer->texCoord[1] = t;
}

void GlesTexCoord2fv(const float* v) {
    GlesTexCoord2f(v[0], v[1]);
}

void GlesMatrixMode(unsigned mode) {
    if (mode == OldModelview) layer->matrixMode = 0;
    if (mode == OldProjection) layer->matrixMode = 1;
    // An unknown mode leaves the selection unchanged.
    if (mode == OldTexture) layer->matrixMode = 2;
}

void GlesLoadIdentity() {
    SetIdentity(&Current(layer->matrixMode));
    MatrixChanged();
}

// A full stack or an empty one leaves the matrix as it is, as OpenGL does besides its error.
void GlesPushMatrix() {
    layer->quadsJoin = 0;
    int mode = layer->matrixMode;
    // The top slot is index 31, so a push onto a full stack is ignored.
    if (layer->depth[mode] + 1 >= stackDepth) return;
    // The new top starts as a copy of the old one; the matrix is unchanged, so only the quad run
    // is broken.
    layer->stacks[mode][layer->depth[mode] + 1] = layer->stacks[mode][layer->depth[mode]];
    layer->depth[mode]++;
}

void GlesPopMatrix() {
    int mode = layer->matrixMode;
    if (layer->depth[mode] == 0) return;
    layer->depth[mode]--;
    // The identity flag is rechecked here because popping the texture stack can expose a different
    // matrix.
    MatrixChanged();
}

void GlesTranslatef(float x, float y, float z) {
    Matrix t;
    SetIdentity(&t);
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    MultiplyCurrent(t);
}

void GlesScalef(float x, float y, float z) {
    Matrix s;
    SetIdentity(&s);
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    MultiplyCurrent(s);
}

void GlesRotatef(float angle, float x, float y, float z) {
    float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis leaves the matrix unchanged.
    if (length == 0) return;
    x /= length;
    y /= length;
    z /= length;
    float radians = angle * 3.14159265358979323846f / 180.0f;
    float c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    Matrix r;
    SetIdentity(&r);
    // OpenGL's rotation matrix in column-major order. For example, 90 degrees about z gives c = 0
    // and s = 1, so m[1] = 1 and m[4] = -1, and the x axis maps onto y.
    r.m[0] = x * x * k + c;
    r.m[1] = y * x * k + z * s;
    r.m[2] = x * z * k - y * s;
    r.m[4] = x * y * k - z * s;
    r.m[5] = y * y * k + c;
    r.m[6] = y * z * k + x * s;
    r.m[8] = x * z * k + y * s;
    r.m[9] = y * z * k - x * s;
    r.m[10] = z * z * k + c;
    MultiplyCurrent(r);
}

void GlesRotated(double angle, double x, double y, double z) {
    // The rotation is computed in single precision.
    GlesRotatef((float)angle, (float)x, (float)y, (float)z);
}

// GLU's perspective, computed in double and multiplied in as single precision.
void GlesPerspective(double fovy, double aspect, double zNear, double zFar) {
    double radians = fovy / 2 * 3.14159265358979323846 / 180;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    // A zero depth span, zero sine or zero aspect leaves the matrix unchanged.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    // For example, fovy 90 gives a half angle of 45 degrees and a cotangent of 1; with aspect 2,
    // m[0] becomes 0.5.
    double cotangent = std::cos(radians) / sine;
    Matrix p;
    SetIdentity(&p);
    p.m[0] = (float)(cotangent / aspect);
    p.m[5] = (float)cotangent;
    p.m[10] = (float)(-(zFar + zNear) / deltaZ);
    // Puts -z_eye into w, which gives the perspective divide.
    p.m[11] = -1;
    p.m[14] = (float)(-2 * zNear * zFar / deltaZ);
    p.m[15] = 0;
    MultiplyCurrent(p);
}

void GlesEnable(unsigned cap) {
    SetCap(cap, 1);
}

void GlesDisable(unsigned cap) {
    SetCap(cap, 0);
}

void GlesShadeModel(unsigned mode) {
    layer->quadsJoin = 0;
    // Other modes are ignored. No flush is needed because the shade model is applied as each
    // triangle is emitted.
    if (mode == OldFlat || mode == OldSmooth) layer->shadeModel = mode;
}

void GlesHint(unsigned, unsigned) {} // ES interpolates with perspective correction anyway

void GlesBlendFunc(unsigned source, unsigned destination) {
    // The batch must be drawn under the old state before ES changes it; the same holds for every
    // flush that comes before a state change below.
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
    // Kept clamped, as OpenGL 1.1 clamps it, so that glPushAttrib can save it.
    layer->depthRange[0] = Clamp01((float)zNear);
    layer->depthRange[1] = Clamp01((float)zFar);
    glDepthRangef(layer->depthRange[0], layer->depthRange[1]);
}

void GlesScissor(int x, int y, int width, int height) {
    SendBatch();
    const int box[4] = {x, y, width, height};
    // Kept so that glPushAttrib and GlesGetIntegerv can answer without asking ES.
    std::memcpy(layer->scissor, box, sizeof box);
    glScissor(x, y, width, height);
}

void GlesFogf(unsigned name, float value) {
    // Every call flushes and re-sends the uniforms, even when the name is unknown.
    SendBatch();
    if (name == OldFogStart) layer->fogStart = value;
    if (name == OldFogEnd) layer->fogEnd = value;
    if (name == OldFogDensity) layer->fogDensity = value;
    // The mode arrives as a float and is cast back to an enumerant; SetFogUniforms maps it to the
    // shader's 0 to 2.
    if (name == OldFogMode) layer->fogMode = (unsigned)value;
    SetFogUniforms();
}

void GlesFogi(unsigned name, int value) {
    GlesFogf(name, (float)value);
}

void GlesGetFloatv(unsigned name, float* values) {
    int mode = name == OldModelviewMatrix
                   ? 0
                   : (name == OldProjectionMatrix ? 1 : (name == OldTextureMatrix ? 2 : -1));
    // Matrices and the current colour come from the layer, because ES has neither; every other
    // name goes to ES.
    if (mode >= 0) {
        std::memcpy(values, Current(mode).m, sizeof(Matrix::m));
    } else if (name == OldCurrentColor) {
        std::memcpy(values, layer->colour, sizeof layer->colour);
    } else {
        glGetFloatv(name, values);
    }
}

void GlesGetIntegerv(unsigned name, int* values) {
    if (name == OldShadeModel) {
        *values = (int)layer->shadeModel;
    } else if (name == OldMatrixMode) {
        *values = (int)(OldModelview + layer->matrixMode);
    } else if (name == GL_VIEWPORT) {
        std::memcpy(values, layer->viewport, sizeof layer->viewport);
    } else if (name == GL_SCISSOR_BOX) {
        std::memcpy(values, layer->scissor, sizeof layer->scissor);
    } else {
        glGetIntegerv(name, values);
    }
}

const unsigned char* GlesGetString(unsigned name) {
    // Only the version string is replaced; every other string comes from ES.
    if (name == GL_VERSION) return (const unsigned char*)layer->version.c_str();
    return glGetString(name);
}

void GlesClear(unsigned mask) {
    SendBatch();
    glClear(mask);
}

void GlesClearColor(float red, float green, float blue, float alpha) {
    // No flush is needed, since the clear colour only affects glClear, which flushes first.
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
    // Flushes so that pending drawing is in the frame buffer before it is read.
    SendBatch();
    glReadPixels(x, y, width, height, format, type, pixels);
}

void GlesGenTextures(int count, unsigned* names) {
    glGenTextures(count, names);
}

void GlesDeleteTextures(int count, const unsigned* names) {
    SendBatch();
    for (int i = 0; i < count; i++) {
        // A name of 0 stands for the layer's own default texture, which is never deleted.
        if (names[i] == 0) continue; // the default texture stays
        glDeleteTextures(1, &names[i]);
        // Deleting the bound texture binds the default one, as in OpenGL 1.1.
        if (names[i] == layer->texture) GlesBindTexture(GL_TEXTURE_2D, 0);
    }
}

void GlesBindTexture(unsigned target, unsigned name) {
    SendBatch();
    // A name of 0 binds the layer's default texture, which stands in for OpenGL 1.1's texture 0.
    layer->texture = name;
    glBindTexture(target, name ? name : layer->defaultTexture);
}

void GlesTexImage2D(unsigned target, int level, int internalFormat, int width, int height, int,
                    unsigned format, unsigned, const void* pixels) {
    // Other targets, empty sizes and null pixels do nothing. The border and type arguments are
    // ignored, and the data is read as unsigned bytes.
    if (target != GL_TEXTURE_2D || width <= 0 || height <= 0 || !pixels) return;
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
    // For example, an RGBA copy from a frame buffer with 0 alpha bits is made as GL_RGB.
    GLenum format = KeepsAlpha(internalFormat) && alphaBits > 0 ? GL_RGBA : GL_RGB;
    glCopyTexImage2D(target, level, format, x, y, width, height, 0);
}

// GLU's mipmaps of a power-of-two image: each level halves the one above with the rounded mean of
// 2 x 2 pixels (of 2 once one side is down to 1).
int GlesBuild2DMipmaps(unsigned target, int internalFormat, int width, int height, unsigned format, unsigned,
                       const void* pixels) {
    if (target != GL_TEXTURE_2D || width <= 0 || height <= 0 || !pixels) return 100901; // GLU_INVALID_VALUE
    SendBatch();
    std::vector<unsigned char> level = UnpackRgba(width, height, format, pixels);
    int keepAlpha = KeepsAlpha(internalFormat);
    // For example, 4 x 2 uploads level 0, then 2 x 1, then 1 x 1, and the loop ends after
    // uploading the 1 x 1 level.
    for (int index = 0;; index++) {
        UploadLevel(index, keepAlpha, width, height, level.data());
        if (width == 1 && height == 1) break;
        int nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
        // When a side is down to 1, its step is 0. The second pixel along that side is then the
        // first one again, which makes d equal b or c.
        int stepX = width > 1 ? 1 : 0, stepY = height > 1 ? 1 : 0;
        std::vector<unsigned char> next((size_t)nextWidth * nextHeight * 4);
        for (int y = 0; y < nextHeight; y++) {
            for (int x = 0; x < nextWidth; x++) {
                // Pixel (x, y) of the next level averages the 2 x 2 block whose corner is (2x,
                // 2y).
                const unsigned char* a = &level[((size_t)(y * 2) * width + x * 2) * 4];
                const unsigned char* b = a + stepX * 4;
                const unsigned char* c = a + (size_t)stepY * width * 4;
                const unsigned char* d = c + stepX * 4;
                for (int k = 0; k < 4; k++) {
                    // Rounded means. For example, bytes 10, 11, 11 and 11 give (43 + 2) / 4 = 11.
                    // For two pixels, 10 and 11 give (21 + 1) / 2 = 11.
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
    // Unpack values are kept on the CPU for UnpackRow and GlesBitmap; only other names reach ES.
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
    case OldUnpackLsbFirst:
        s.lsbFirst = value;
        break;
    default:
        glPixelStorei(name, value);
        break; // packing for glReadPixels
    }
}

void GlesEnableClientState(unsigned array) {
    // Arrays other than the vertex and texture coordinate arrays are ignored.
    if (array == OldVertexArray) layer->arrays.vertexOn = 1;
    if (array == OldTextureCoordArray) layer->arrays.texCoordOn = 1;
}

void GlesDisableClientState(unsigned array) {
    if (array == OldVertexArray) layer->arrays.vertexOn = 0;
    if (array == OldTextureCoordArray) layer->arrays.texCoordOn = 0;
}

void GlesVertexPointer(int size, unsigned, int stride, const void* pointer) {
    // The type is not kept; SetVertexFromArrays reads floats.
    layer->arrays.vertexSize = size;
    layer->arrays.vertexStride = stride;
    layer->arrays.vertexPointer = pointer;
}

void GlesTexCoordPointer(int size, unsigned, int stride, const void* pointer) {
    layer->arrays.texCoordSize = size;
    layer->arrays.texCoordStride = stride;
    layer->arrays.texCoordPointer = pointer;
}

void GlesDrawArrays(unsigned mode, int first, int count) {
    // Nothing is drawn without the vertex array, with a negative first, or with an empty count.
    if (!layer->arrays.vertexOn || first < 0 || count <= 0) return;
    // Replays the arrays through Begin, Vertex and End, so the calls join quad runs and clip-test
    // exactly as immediate mode does.
    GlesBegin(mode);
    for (int i = first; i < first + count; i++) SetVertexFromArrays(i);
    GlesEnd();
}

unsigned GlesGenLists(int range) {
    if (range <= 0) return 0;
    // Names are handed out consecutively and never reused, even after glDeleteLists.
    unsigned base = layer->nextList;
    layer->nextList += (unsigned)range;
    return base;
}

void GlesDeleteLists(unsigned list, int range) {
    // A range of 0 or less erases nothing.
    for (int i = 0; i < range; i++) layer->lists.erase(list + (unsigned)i);
}

void GlesNewList(unsigned list, unsigned) {
    // The mode is ignored. A list of 0 leaves no list open, so later bitmaps draw at once.
    layer->compiling = list;
    layer->compiled.clear();
}

void GlesEndList() {
    // Replaces any earlier contents of the list.
    if (layer->compiling) layer->lists[layer->compiling] = layer->compiled;
    layer->compiling = 0;
    layer->compiled.clear();
}

// The bitmap is read with the unpack state of now, rows of whole bytes from the bottom up.
void GlesBitmap(int width, int height, float xOrigin, float yOrigin, float xMove, float yMove,
                const unsigned char* bitmap) {
    // Negative sizes become 0, which gives an empty bitmap that only moves the raster position.
    ListBitmap b = {width > 0 ? width : 0, height > 0 ? height : 0, xOrigin, yOrigin, xMove, yMove, {}};
    b.bits.resize((size_t)b.width * b.height);
    if (bitmap) {
        const PixelStore& s = layer->pixels;
        int rowBits = s.rowLength > 0 ? s.rowLength : b.width;
        int align = s.alignment > 0 ? s.alignment : 1;
        // Bits are rounded up to bytes and then to the alignment. For example, width 10 with
        // alignment 4 needs 2 bytes, so each row takes 4.
        long rowBytes = ((rowBits + 7) / 8 + align - 1) / align * align;
        for (int j = 0; j < b.height; j++) {
            for (int i = 0; i < b.width; i++) {
                long bit = s.skipPixels + i;
                unsigned char byte = bitmap[(long)(j + s.skipRows) * rowBytes + bit / 8];
                // By default the first pixel of a byte is its high bit, 0x80; lsbFirst starts from
                // the low bit instead.
                int shift = s.lsbFirst ? (int)(bit % 8) : 7 - (int)(bit % 8);
                b.bits[(size_t)j * b.width + i] = (byte >> shift) & 1;
            }
        }
    }
    if (layer->compiling)
        layer->compiled.push_back(b);
    else
        DrawBitmap(b);
}

void GlesCallLists(int count, unsigned type, const void* lists) {
    // Only byte names are accepted, and a null array draws nothing.
    if (type != GL_UNSIGNED_BYTE || !lists) return;
    for (int i = 0; i < count; i++) {
        // For example, with a list base of 1000, the byte 65 calls list 1065; names with no list
        // are skipped.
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
    // The raster position is valid only when it lies inside the clip volume; an invalid one makes
    // later bitmaps draw nothing.
    raster.valid = MakeVertex(object, &v);
    if (!raster.valid) return;
    const int* view = layer->viewport;
    for (int k = 0; k < 2; k++)
        raster.window[k] = view[k] + (v.position[k] / v.position[3] + 1) * 0.5f * view[k + 2];
    raster.window[2] = (v.position[2] / v.position[3] + 1) * 0.5f;
}

// The texture group holds the binding and the parameters of the bound texture object.
void GlesPushAttrib(unsigned mask) {
    ServerAttrib a = {};
    a.mask = mask;
    a.enables = layer->on;
    std::memcpy(a.colour, layer->colour, sizeof a.colour);
    std::memcpy(a.texCoord, layer->texCoord, sizeof a.texCoord);
    // Every group is copied regardless of the mask.
    a.raster = layer->raster;
    a.texture = layer->texture;
    // The texture parameters are read only under the texture bit, because they are queried from
    // the texture bound now.
    if (mask & OldTextureBit) {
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
    if (layer->attribStack.empty()) return;
    const ServerAttrib a = layer->attribStack.back();
    layer->attribStack.pop_back();
    // The enable bit restores all nine switches, each through SetCap.
    if (a.mask & OldEnableBit) SetEnables(a.enables);
    if (a.mask & OldCurrentBit) {
        std::memcpy(layer->colour, a.colour, sizeof a.colour);
        std::memcpy(layer->texCoord, a.texCoord, sizeof a.texCoord);
        layer->raster = a.raster;
    }
    if (a.mask & OldTextureBit) {
        SetCap(OldTextureGenS, a.enables.genS);
        SetCap(OldTextureGenT, a.enables.genT);
        // The texture is rebound before the parameters are set, so they apply to the restored
        // binding and not the current one.
        GlesBindTexture(GL_TEXTURE_2D, a.texture);
        for (int i = 0; i < 4; i++) glTexParameteri(GL_TEXTURE_2D, textureParameters[i], a.parameters[i]);
    }
    if (a.mask & OldTransformBit) layer->matrixMode = a.matrixMode;
    if (a.mask & OldScissorBit) {
        // The scissor bit also restores the scissor test switch.
        SetCap(GL_SCISSOR_TEST, a.enables.scissorTest);
        GlesScissor(a.scissor[0], a.scissor[1], a.scissor[2], a.scissor[3]);
    }
    if (a.mask & OldViewportBit) {
        GlesViewport(a.viewport[0], a.viewport[1], a.viewport[2], a.viewport[3]);
        // The viewport bit also restores the depth range.
        GlesDepthRange(a.depthRange[0], a.depthRange[1]);
    }
    if (a.mask & OldListBit) layer->listBase = a.listBase;
}

void GlesPushClientAttrib(unsigned mask) {
    layer->clientStack.push_back({mask, layer->pixels, layer->arrays});
}

void GlesPopClientAttrib() {
    if (layer->clientStack.empty()) return;
    // saved refers into the vector, so both groups must be copied before pop_back destroys it.
    const ClientAttrib& saved = layer->clientStack.back();
    if (saved.mask & OldClientPixelStoreBit) layer->pixels = saved.pixels;
    if (saved.mask & OldClientVertexArrayBit) layer->arrays = saved.arrays;
    layer->clientStack.pop_back();
}
