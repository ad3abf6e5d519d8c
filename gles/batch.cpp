// Vertices and their draws. Everything per vertex happens here on the CPU: the modelview and
// projection transforms, eye-linear texture generation with the texture matrix, the fog distance,
// flat shading. The GPU gets clip-space triangles (a quad as its four corners and six indices) and
// points with colour, projective texture coordinate and fog distance, collected until a change of what
// it sees; one shader does the texture modulation and the fog. A frame's vertices are all sent anew, so
// what cannot light a pixel is left out. Vertex arrays are drawn through the same path as begin/end.
#include "gles/gles_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gles {

namespace {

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

// Texturing modulates; the fog's part comes from fog.cpp between these two.
const char* fragmentStart = R"(#version 300 es
precision highp float;
uniform sampler2D image;
uniform bool textureOn;
in vec4 vColour;
in vec3 vTexCoord;
in float vFogDistance;
out vec4 fragColour;
)";

const char* fragmentMain = R"(
void main() {
    vec4 c = vColour;
    if (textureOn) c *= texture(image, vTexCoord.xy / vTexCoord.z);
    fragColour = Fogged(c, vFogDistance);
}
)";

GLuint CompileShader(GLenum kind, const char* const* parts, int count) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, count, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

int KnownPrimitive(unsigned mode) {
    return mode == GL_QUADS || mode == GL_TRIANGLES || mode == GL_POINTS;
}

int Outside(const GpuVertex& vertex) {
    const float* p = vertex.position;
    return !(std::fabs(p[0]) <= p[3] && std::fabs(p[1]) <= p[3] && std::fabs(p[2]) <= p[3]);
}

// The clip planes a vertex lies beyond, one bit each; 0 inside (and for a vertex that is not a number).
int ClipOutcode(const GpuVertex& vertex) {
    const float* p = vertex.position;
    int code = 0;
    for (int k = 0; k < 3; k++) code |= (p[k] < -p[3] ? 1 : 0) << (2 * k) | (p[k] > p[3] ? 2 : 0) << (2 * k);
    return code;
}

// A corner on the screen, in pixels, for the sign of a triangle's area; null when it lies at or behind
// the eye, where the screen says nothing.
struct ScreenCorner {
    float x, y;
    int valid;
};

ScreenCorner OnScreen(const GpuVertex& vertex) {
    const float* p = vertex.position;
    if (!(p[3] > 0)) return {0, 0, 0};
    return {p[0] / p[3] * (float)layer->viewport[2], p[1] / p[3] * (float)layer->viewport[3], 1};
}

// Twice the triangle's area in pixels, positive when it winds counter-clockwise on the screen (its front,
// as culling takes it); 0 when a corner lies at or behind the eye.
float ScreenArea(const ScreenCorner& a, const ScreenCorner& b, const ScreenCorner& c) {
    if (!a.valid || !b.valid || !c.valid) return 0;
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 4;
}

// A triangle that cannot light a pixel: all its corners beyond one clip plane, or, while back faces are
// culled, one that faces away by more than the rasteriser's rounding of its corners could turn round.
// Leaving these out saves the upload and changes no pixel. The clip planes each corner lies beyond
// are given, one bit each.
const float backFaceMargin = -1; // twice the area, in pixels

int Invisible(const GpuVertex* p, const int* codes) {
    if (codes[0] & codes[1] & codes[2]) return 1;
    if (!layer->on.cullFace) return 0;
    return ScreenArea(OnScreen(p[0]), OnScreen(p[1]), OnScreen(p[2])) < backFaceMargin;
}

// A quad that cannot light a pixel whichever diagonal it is split along.
int InvisibleQuad(const GpuVertex* p, const int* codes) {
    if (codes[0] & codes[1] & codes[2] & codes[3]) return 1;
    if (!layer->on.cullFace) return 0;
    const ScreenCorner s[4] = {OnScreen(p[0]), OnScreen(p[1]), OnScreen(p[2]), OnScreen(p[3])};
    return ScreenArea(s[0], s[1], s[2]) < backFaceMargin && ScreenArea(s[0], s[2], s[3]) < backFaceMargin &&
           ScreenArea(s[0], s[1], s[3]) < backFaceMargin && ScreenArea(s[1], s[2], s[3]) < backFaceMargin;
}

// The corners of a triangle or quad into the batch of triangles; the index of the first. Flat shading
// takes the colour of the primitive's last vertex, as OpenGL does for quads and triangles.
unsigned AddCorners(const GpuVertex* p, int count) {
    if (layer->batchKind != BatchTriangles) {
        SendBatch();
        layer->batchKind = BatchTriangles;
    }
    unsigned first = (unsigned)layer->batch.size();
    for (int k = 0; k < count; k++) {
        layer->batch.push_back(p[k]);
        if (layer->shadeModel == GL_FLAT)
            std::memcpy(layer->batch.back().colour, p[count - 1].colour, sizeof p[k].colour);
    }
    return first;
}

void EmitTriangle(const GpuVertex* p) {
    unsigned first = AddCorners(p, 3);
    layer->corners.insert(layer->corners.end(), {first, first + 1, first + 2});
}

// A quad whose corner colours do not lie in one plane is shaded by the diagonal it is split along.
// Mesa, whose pictures the native program shows, splits along 0-2; but once a corner of a run of
// quads lies outside the clip volume its clipper takes the whole run, split along 1-3. The quads of
// the run collected so far are split again that way.
void EmitQuad(const GpuVertex* p, int alongOneThree) {
    unsigned a = AddCorners(p, 4);
    if (alongOneThree)
        layer->corners.insert(layer->corners.end(), {a, a + 1, a + 3, a + 1, a + 2, a + 3});
    else
        layer->corners.insert(layer->corners.end(), {a, a + 1, a + 2, a, a + 2, a + 3});
}

void ResplitQuads() {
    std::vector<unsigned>& c = layer->corners;
    for (size_t i = layer->quadsStart; i + 6 <= c.size(); i += 6) {
        unsigned a = c[i];
        const unsigned split[6] = {a, a + 1, a + 3, a + 1, a + 2, a + 3};
        std::copy(split, split + 6, c.begin() + (long)i);
    }
}

void SetVertexFromArrays(int index) {
    const ArrayState& a = layer->arrays;
    if (a.texCoordOn && a.texCoordPointer) {
        int stride = a.texCoordStride ? a.texCoordStride : a.texCoordSize * (int)sizeof(float);
        const float* t = (const float*)((const char*)a.texCoordPointer + (long)index * stride);
        GlesTexCoord2f(t[0], a.texCoordSize > 1 ? t[1] : 0);
    }
    if (a.vertexOn && a.vertexPointer) {
        int stride = a.vertexStride ? a.vertexStride : a.vertexSize * (int)sizeof(float);
        const float* v = (const float*)((const char*)a.vertexPointer + (long)index * stride);
        GlesVertex3f(v[0], v[1], a.vertexSize > 2 ? v[2] : 0);
    }
}

// The array a client-state name switches, or null for a name the layer does not know.
int* ClientArray(unsigned array) {
    if (array == GL_VERTEX_ARRAY) return &layer->arrays.vertexOn;
    if (array == GL_TEXTURE_COORD_ARRAY) return &layer->arrays.texCoordOn;
    RaiseError(GL_INVALID_ENUM);
    return nullptr;
}

} // namespace

GLuint CreateProgram(const char** failure) {
    GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, &vertexSource, 1);
    const char* fragmentParts[3] = {fragmentStart, fogShaderSource, fragmentMain};
    GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentParts, 3);
    if (!vertexShader || !fragmentShader) {
        if (vertexShader) glDeleteShader(vertexShader);
        if (fragmentShader) glDeleteShader(fragmentShader);
        *failure = "the OpenGL ES shaders do not compile";
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    const char* names[4] = {"position", "colour", "texCoord", "fogDistance"};
    for (int i = 0; i < 4; i++) glBindAttribLocation(program, i, names[i]);
    glLinkProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        *failure = "the OpenGL ES shaders do not link";
        return 0;
    }
    glGenVertexArrays(1, &layer->vertexArray);
    glBindVertexArray(layer->vertexArray);
    glGenBuffers(1, &layer->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, layer->buffer);
    glGenBuffers(1, &layer->cornerBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer->cornerBuffer);
    const int sizes[4] = {4, 4, 3, 1};
    const size_t offsets[4] = {offsetof(GpuVertex, position), offsetof(GpuVertex, colour),
                               offsetof(GpuVertex, texCoord), offsetof(GpuVertex, fogDistance)};
    for (int i = 0; i < 4; i++) {
        glEnableVertexAttribArray(i);
        GLenum type = i == 1 ? GL_UNSIGNED_SHORT : GL_FLOAT;
        glVertexAttribPointer(i, sizes[i], type, i == 1, sizeof(GpuVertex), (const void*)offsets[i]);
    }
    return program;
}

// One matrix takes the vertex to clip space. Of its eye coordinates only the rows that texture
// generation and fog read are made.
int MakeVertex(const float object[4], GpuVertex* vertex) {
    Transform(ClipMatrix(), object, vertex->position);
    std::memcpy(vertex->colour, layer->vertexColour, sizeof vertex->colour);
    const Enables& on = layer->on;
    // Eye-linear generation with the default planes (1,0,0,0) and (0,1,0,0): s and t are eye x and y.
    float tex[4] = {on.genS ? EyeRow(0, object) : layer->texCoord[0],
                    on.genT ? EyeRow(1, object) : layer->texCoord[1], 0, 1};
    if (!layer->textureMatrixIsIdentity) {
        float moved[4];
        Transform(Current(2), tex, moved);
        std::memcpy(tex, moved, sizeof tex);
    }
    vertex->texCoord[0] = tex[0];
    vertex->texCoord[1] = tex[1];
    vertex->texCoord[2] = tex[3];
    vertex->fogDistance = on.fog ? FogDistance(EyeRow(2, object)) : 0;
    return !Outside(*vertex);
}

void SendBatch() {
    layer->quadsJoin = 0;
    if (layer->batch.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, layer->buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(layer->batch.size() * sizeof(GpuVertex)), layer->batch.data(),
                 GL_STREAM_DRAW);
    int window = layer->batchKind == BatchWindowPoints;
    // Bitmap pixels are placed in window coordinates over the largest viewport, so that text outside
    // the picture band is drawn as glBitmap draws it.
    if (window) glViewport(0, 0, layer->maxViewport[0], layer->maxViewport[1]);
    if (layer->batchKind == BatchTriangles) {
        // Most batches have fewer than 65,536 vertices: their corners go as 16-bit indices, half the bytes.
        const std::vector<unsigned>& corners = layer->corners;
        if (layer->batch.size() <= 65536) {
            std::vector<unsigned short>& sent = layer->shortCorners;
            sent.resize(corners.size());
            for (size_t i = 0; i < corners.size(); i++) sent[i] = (unsigned short)corners[i];
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(sent.size() * sizeof(unsigned short)),
                         sent.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, (GLsizei)sent.size(), GL_UNSIGNED_SHORT, nullptr);
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(corners.size() * sizeof(unsigned)),
                         corners.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, (GLsizei)corners.size(), GL_UNSIGNED_INT, nullptr);
        }
    } else {
        glDrawArrays(GL_POINTS, 0, (GLsizei)layer->batch.size());
    }
    if (window) glViewport(layer->viewport[0], layer->viewport[1], layer->viewport[2], layer->viewport[3]);
    layer->draws++;
    layer->vertices += (long long)layer->batch.size();
    layer->batch.clear();
    layer->corners.clear();
}

void SetColour(const float rgba[4]) {
    for (int k = 0; k < 4; k++) {
        layer->colour[k] = Clamp01(rgba[k]);
        layer->vertexColour[k] = (unsigned short)(layer->colour[k] * 65535 + 0.5f);
    }
}

void Emit(int kind, const GpuVertex& vertex) {
    if (kind != layer->batchKind) {
        SendBatch();
        layer->batchKind = kind;
    }
    layer->batch.push_back(vertex);
}

} // namespace gles

using namespace gles;

void GlesFlushBatch() {
    SendBatch();
}

int GlesDrawCount() {
    return layer->draws;
}

long long GlesVertexCount() {
    return layer->vertices;
}

void GlesBegin(unsigned mode) {
    if (!KnownPrimitive(mode)) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    layer->primitive = mode;
    layer->inBegin = 1;
    layer->pendingCount = 0;
    layer->pendingOutside = 0;
    if (mode != GL_QUADS) {
        layer->quadsJoin = 0;
        return;
    }
    if (layer->batchKind != BatchTriangles) {
        SendBatch();
        layer->batchKind = BatchTriangles;
    }
    if (!layer->quadsJoin) {
        layer->quadsStart = layer->corners.size();
        layer->quadsClipped = 0;
    }
}

void GlesEnd() {
    if (!layer->inBegin) return;
    layer->quadsJoin = layer->primitive == GL_QUADS;
    layer->inBegin = 0;
    layer->pendingCount = 0;
    layer->pendingOutside = 0;
}

void GlesVertex3f(float x, float y, float z) {
    if (!layer->inBegin) return;
    const float object[4] = {x, y, z, 1};
    int at = layer->pendingCount++;
    GpuVertex& vertex = layer->pending[at];
    int inside = MakeVertex(object, &vertex);
    layer->pendingOutside |= !inside;
    layer->pendingCodes[at] = inside ? 0 : ClipOutcode(vertex);
    const GpuVertex* p = layer->pending;
    const int* codes = layer->pendingCodes;
    if (layer->primitive == GL_POINTS) {
        Emit(BatchPoints, p[0]);
        layer->pendingCount = 0;
    } else if (layer->primitive == GL_TRIANGLES && layer->pendingCount == 3) {
        if (!Invisible(p, codes)) EmitTriangle(p);
        layer->pendingCount = 0;
        layer->pendingOutside = 0;
    } else if (layer->primitive == GL_QUADS && layer->pendingCount == 4) {
        if (!layer->quadsClipped && layer->pendingOutside) {
            layer->quadsClipped = 1;
            ResplitQuads();
        }
        layer->pendingOutside = 0;
        if (InvisibleQuad(p, codes)) {
            // Left out, but it still counts for how the run is split.
        } else {
            EmitQuad(p, layer->quadsClipped);
        }
        layer->pendingCount = 0;
    }
}

void GlesVertex2f(float x, float y) {
    GlesVertex3f(x, y, 0);
}

void GlesColor3f(float red, float green, float blue) {
    const float rgba[4] = {red, green, blue, 1};
    SetColour(rgba);
}

void GlesColor3fv(const float* v) {
    GlesColor3f(v[0], v[1], v[2]);
}

// Integer components map their whole range onto -1..1.
void GlesColor3i(int red, int green, int blue) {
    const double scale = 1.0 / 2147483647.0;
    GlesColor3f((float)(red * scale), (float)(green * scale), (float)(blue * scale));
}

void GlesColor4fv(const float* v) {
    SetColour(v);
}

void GlesTexCoord2f(float s, float t) {
    layer->texCoord[0] = s;
    layer->texCoord[1] = t;
}

void GlesTexCoord2fv(const float* v) {
    GlesTexCoord2f(v[0], v[1]);
}

void GlesEnableClientState(unsigned array) {
    if (int* on = ClientArray(array)) *on = 1;
}

void GlesDisableClientState(unsigned array) {
    if (int* on = ClientArray(array)) *on = 0;
}

void GlesVertexPointer(int size, unsigned type, int stride, const void* pointer) {
    if (type != GL_FLOAT) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    layer->arrays.vertexSize = size;
    layer->arrays.vertexStride = stride;
    layer->arrays.vertexPointer = pointer;
}

void GlesTexCoordPointer(int size, unsigned type, int stride, const void* pointer) {
    if (type != GL_FLOAT) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    layer->arrays.texCoordSize = size;
    layer->arrays.texCoordStride = stride;
    layer->arrays.texCoordPointer = pointer;
}

void GlesDrawArrays(unsigned mode, int first, int count) {
    if (!KnownPrimitive(mode)) {
        RaiseError(GL_INVALID_ENUM);
        return;
    }
    if (!layer->arrays.vertexOn || first < 0 || count <= 0) return;
    GlesBegin(mode);
    for (int i = first; i < first + count; i++) SetVertexFromArrays(i);
    GlesEnd();
}
