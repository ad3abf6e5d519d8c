// The layer's one state record and the calls its files make of one another. Each file holds one
// concern: state.cpp the switches, queries and frame buffer; batch.cpp the vertices and their draws;
// matrices.cpp the three stacks; fog.cpp fog with its part of the shader; textures.cpp texture objects
// and pixel unpacking; lists.cpp bitmaps, display lists and the raster position; attrib.cpp the
// attribute stacks.
#pragma once

#include "gles/gles.h"

#include <GLES3/gl3.h>

#include "gles/gles_enums.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace gles {

struct Matrix {
    float m[16]; // column-major, as OpenGL keeps it
};

// One vertex as the GPU gets it: 40 bytes, since a frame's vertices are sent anew every frame.
struct GpuVertex {
    float position[4];        // clip space
    unsigned short colour[4]; // 0..1 in 65536 steps, finer than any frame buffer shows
    float texCoord[3];        // s, t, q
    float fogDistance;
};

enum BatchKind { BatchTriangles, BatchPoints, BatchWindowPoints };

struct PixelStore {
    int alignment = 4;
    int rowLength = 0;
    int skipRows = 0;
    int skipPixels = 0;
    int lsbFirst = 0;
};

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

// The fog parameters with OpenGL's defaults, and where the shader takes them.
struct Fog {
    unsigned mode = GL_EXP;
    float start = 0, end = 1, density = 1;
    float colour[4] = {0, 0, 0, 0};
    GLint onLocation = -1, modeLocation = -1, paramsLocation = -1, colourLocation = -1;
};

// The raster position with the vertex values it latched.
struct Raster {
    int valid = 0;
    float window[3] = {0, 0, 0};
    GpuVertex vertex = {};
};

// One glPushAttrib: every group is copied, the mask says which glPopAttrib restores.
struct ServerAttrib {
    unsigned mask;
    Enables enables;
    float colour[4];
    float texCoord[2];
    Raster raster;
    unsigned texture;
    GLint parameters[4];
    int matrixMode;
    int scissor[4];
    int viewport[4];
    float depthRange[2];
    unsigned listBase;
};

struct ClientAttrib {
    unsigned mask;
    PixelStore pixels;
    ArrayState arrays;
};

// A bitmap kept in a display list as glBitmap read it: rows of whole bytes from the bottom up, each row's
// first pixel in the high bit of its first byte. Kept packed, it costs a copy to compile; a font compiles far
// more glyphs than a text draws.
struct ListBitmap {
    int width, height;
    float xOrigin, yOrigin, xMove, yMove;
    std::vector<unsigned char> rows;
    int RowBytes() const { return (width + 7) / 8; }
};

const int stackDepth = 32;

struct LayerState {
    Matrix stacks[3][stackDepth]; // modelview, projection, texture
    int depth[3] = {0, 0, 0};
    int matrixMode = 0;
    int textureMatrixIsIdentity = 1;
    Matrix clipMatrix; // projection times modelview, while clipMatrixValid
    int clipMatrixValid = 0;

    float colour[4] = {1, 1, 1, 1};
    unsigned short vertexColour[4] = {65535, 65535, 65535, 65535}; // the colour as vertices carry it
    float texCoord[2] = {0, 0};
    unsigned shadeModel = GL_SMOOTH;
    Enables on;
    Fog fog;
    int viewport[4] = {0, 0, 0, 0};
    int scissor[4] = {0, 0, 0, 0};
    float depthRange[2] = {0, 1};
    unsigned texture = 0; // the bound name as the program knows it

    unsigned primitive = 0;
    int inBegin = 0;
    GpuVertex pending[4];
    int pendingCodes[4];    // the clip planes each lies beyond
    int pendingOutside = 0; // 1 once one of them lies outside the clip volume
    int pendingCount = 0;

    std::vector<GpuVertex> batch;
    std::vector<unsigned> corners;            // the triangles' corners in batch, three each
    std::vector<unsigned short> shortCorners; // corners as sent, for a batch that 16 bits can index
    int batchKind = BatchTriangles;
    // Mesa draws consecutive begin/ends of quads as one until a state call comes between them.
    size_t quadsStart = 0; // where such a run of quads starts in corners
    int quadsClipped = 0;  // 1 once one of its corners lies outside the clip volume
    int quadsJoin = 0;     // 1 while the next begin/end of quads continues the run

    PixelStore pixels;
    ArrayState arrays;
    std::vector<ClientAttrib> clientStack;
    std::vector<ServerAttrib> attribStack;

    unsigned listBase = 0;
    unsigned nextList = 1;
    unsigned compiling = 0;
    std::vector<ListBitmap> compiled;
    std::map<unsigned, std::vector<ListBitmap>> lists;

    Raster raster;
    int maxViewport[2] = {1, 1};

    GLuint program = 0, vertexArray = 0, buffer = 0, cornerBuffer = 0, defaultTexture = 0;
    GLint textureOnLocation = -1;
    unsigned error = GL_NO_ERROR; // the first error since glGetError last read one
    std::string version;
    int draws = 0;
    long long vertices = 0;
};

extern LayerState* layer;

// state.cpp
float Clamp01(float v);
// Records an error as OpenGL does: the first one stays until glGetError reads it.
void RaiseError(unsigned error);
void SetCap(unsigned cap, int on); // glEnable and glDisable
void SetEnables(const Enables& e);

// batch.cpp: vertices made on the CPU and collected into draws.
// The shader program, with the vertex array and buffer it draws from; 0 with the failure as one line.
GLuint CreateProgram(const char** failure);
// A vertex of the current values at an object-space position; 1 when it lies inside the clip volume.
int MakeVertex(const float object[4], GpuVertex* vertex);
void SetColour(const float rgba[4]);          // the current colour, clamped
void Emit(int kind, const GpuVertex& vertex); // a point
void SendBatch();                             // draws what is collected

// matrices.cpp; the inline ones are here because every vertex passes through them.
inline Matrix& Current(int mode) { // the top of a stack: 0 modelview, 1 projection, 2 texture
    return layer->stacks[mode][layer->depth[mode]];
}
inline void Transform(const Matrix& matrix, const float in[4], float out[4]) {
    const float* m = matrix.m;
    for (int r = 0; r < 4; r++)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}
// One eye coordinate (0 x, 1 y, 2 z) of an object-space position: a row of the modelview matrix.
inline float EyeRow(int r, const float object[4]) {
    const float* m = Current(0).m;
    return m[r] * object[0] + m[4 + r] * object[1] + m[8 + r] * object[2] + m[12 + r] * object[3];
}
void SetIdentity(Matrix* matrix);
void MakeClipMatrix();
// Projection times modelview: object to clip space in one step, made again after either changed.
inline const Matrix& ClipMatrix() {
    if (!layer->clipMatrixValid) MakeClipMatrix();
    return layer->clipMatrix;
}

// fog.cpp
extern const char* fogShaderSource; // the fragment shader's fog: uniforms and Fogged(colour, distance)
void FindFogUniforms(GLuint program);
void SetFogUniforms();
void SetFogEnabled(int on);
// The fog distance of a vertex at this eye z; here, as every fogged vertex asks for it.
inline float FogDistance(float eyeZ) {
    return std::fabs(eyeZ);
}
int GetFogValues(unsigned name, float* values); // 1 when name is a fog parameter

// textures.cpp
void SetTextureEnabled(int on);

// lists.cpp
void DrawBitmap(const ListBitmap& bitmap);

} // namespace gles
