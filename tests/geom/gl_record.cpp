/*
 * Interposes the GL entry points the drawing code calls. Each definition here finds the library's
 * function through dlsym(RTLD_NEXT), notes the call or vertex into glRecord while recording, and
 * then forwards it so the context's state stays real. Colour, texture coordinate and 2D binding
 * are tracked in file-level state even outside recording, and StartGlRecord reloads them from the
 * context, so each vertex carries the attributes current when it was sent. glBegin and
 * glDrawArrays capture the modelview so vertices get eye positions. The fixture, picture and
 * culling helpers drive the same context.
 */
#include "tests/geom/gl_record.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include "base/gl_state.h"
#include "base/runtime.h"
#include "tests/support/gl_test.h"

GlRecord glRecord;

namespace {

// Nonzero between StartGlRecord and StopGlRecord; only the record is gated by it, and forwarding
// always happens.
int recording;
float currentColour[3];
float currentTex[2];
unsigned currentTexture;
// The modelview matrix, column-major, as read at the last glBegin or glDrawArrays while recording.
float beginMatrix[16];
unsigned beginMode;

// Client arrays as the primitives set them, for glDrawArrays.
const float* vertexArray;
int vertexArraySize, vertexArrayStride;
const float* texArray;
int texArrayStride;
int texArrayOn;

template <typename F> F Real(const char* name) {
    // RTLD_NEXT skips this executable's own definition, so the search finds the library's function
    // rather than the wrapper itself. Aborting here makes a missing symbol fail loudly instead of
    // recursing.
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "gl_record: no real %s\n", name);
        abort();
    }
    return reinterpret_cast<F>(f);
}

// The function-local static runs the lookup once per entry point, on its first call.
#define REAL(name) static auto real = Real<decltype(&name)>(#name)

void Call(RecordedCallKind kind, unsigned value, float a = 0, float b = 0, float c = 0, float d = 0) {
    if (recording) glRecord.calls.push_back({kind, value, {a, b, c, d}});
}

void AddVertex(unsigned mode, float x, float y, float z, const float* tex) {
    RecordedVertex v;
    v.mode = mode;
    v.local[0] = x;
    v.local[1] = y;
    v.local[2] = z;
    const float* m = beginMatrix;
    // Eye = M·(x, y, z, 1) with column-major M. For example, a pure translation by (1, 2, 3) adds
    // m[12..14] = 1, 2, 3.
    for (int r = 0; r < 3; r++) v.eye[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    v.tex[0] = tex[0];
    v.tex[1] = tex[1];
    for (int c = 0; c < 3; c++) v.colour[c] = currentColour[c];
    v.texture = currentTexture;
    glRecord.vertices.push_back(v);
}

} // namespace

void StartGlRecord() {
    // Value-initialising clears both vectors and sets depth, lowest and openBegins to zero.
    glRecord = GlRecord{};
    float colour[4], tex[4];
    int bound = 0;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (int c = 0; c < 3; c++) currentColour[c] = colour[c];
    currentTex[0] = tex[0];
    currentTex[1] = tex[1];
    // A vertex sent before any glBindTexture reports the context's existing binding rather than a
    // stale one.
    currentTexture = bound;
    recording = 1;
}

void StopGlRecord() {
    recording = 0;
}

int RecordedCount(unsigned mode) {
    int n = 0;
    for (const RecordedVertex& v : glRecord.vertices) n += v.mode == mode;
    return n;
}

int RecordedCalls(RecordedCallKind kind) {
    int n = 0;
    for (const RecordedCall& c : glRecord.calls) n += c.kind == kind;
    return n;
}

int RandCallsBetween(unsigned before, unsigned after) {
    unsigned state = before;
    // Returns 0 when the states are already equal, and walks at most 100001 states before giving
    // up with -1.
    for (int n = 0; n <= 100000; n++) {
        if (state == after) return n;
        state = state * 214013u + 2531011u;
    }
    return -1;
}

static const int contextWidth = 320, contextHeight = 240;

std::vector<unsigned char> DrawnPicture(const std::function<void()>& draw) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    // glFinish makes all drawing complete before glReadPixels copies 320 × 240 × 4 = 307200 bytes.
    glFinish();
    std::vector<unsigned char> pixels((size_t)contextWidth * contextHeight * 4);
    glReadPixels(0, 0, contextWidth, contextHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void SeeEverything() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
}

std::vector<CullingDrawing> DrawForCulling(const CullingView& view, const float* axis,
                                           const std::function<void()>& draw) {
    // The result is indexed by the CullingWay value, so its order follows the enum.
    std::vector<CullingDrawing> ways(3);
    for (int way : {plainCulled, fastCulled, fastUnculled}) {
        CullingDrawing& d = ways[way];
        plainDrawing = way == plainCulled;
        if (way == fastUnculled)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Reloading the identity for each way keeps the view transforms from piling up. The
        // vertices are translated first, then turned, then mirrored.
        glLoadIdentity();
        glScalef(1, view.mirror, 1);
        glRotatef(view.turn, axis[0], axis[1], axis[2]);
        glTranslatef(view.x, view.y, view.z);
        StartGlRecord();
        d.picture = DrawnPicture(draw);
        StopGlRecord();
        d.quadVertices = RecordedCount(GL_QUADS);
        // Read after StopGlRecord so these are the values the drawing left in the context.
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, d.texCoord);
        glGetFloatv(GL_CURRENT_COLOR, d.colour);
    }
    // Other tests start with plain drawing off and culling off.
    plainDrawing = 0;
    glDisable(GL_CULL_FACE);
    return ways;
}

void GeomTest::SetUpTestSuite() {
    // The static makes the context open once for the whole executable, however often the suite
    // starts.
    static int opened = OpenTestGlContext(contextWidth, contextHeight);
    ASSERT_TRUE(opened);
}

void GeomTest::SetUp() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    brightness = 1.0f;
    animTime = 0.0f;
}

// ---- the interposed entry points ----

extern "C" {

void glBegin(GLenum mode) {
    REAL(glBegin);
    if (recording) {
        // Matrix calls are not allowed between glBegin and glEnd, so this matrix holds for every
        // vertex until the matching glEnd.
        glGetFloatv(GL_MODELVIEW_MATRIX, beginMatrix);
        beginMode = mode;
        glRecord.openBegins++;
        Call(callBegin, mode);
    }
    real(mode);
}

void glEnd() {
    REAL(glEnd);
    if (recording) {
        glRecord.openBegins--;
        Call(callEnd, 0);
    }
    real();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    REAL(glVertex3f);
    // The vertex takes the texture coordinate tracked here, since glTexCoord calls update
    // currentTex before the vertex that follows them.
    if (recording) AddVertex(beginMode, x, y, z, currentTex);
    real(x, y, z);
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    REAL(glTexCoord2f);
    currentTex[0] = s;
    currentTex[1] = t;
    real(s, t);
}

void glTexCoord2fv(const GLfloat* v) {
    REAL(glTexCoord2fv);
    currentTex[0] = v[0];
    currentTex[1] = v[1];
    real(v);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    REAL(glColor3f);
    currentColour[0] = r;
    currentColour[1] = g;
    currentColour[2] = b;
    Call(callColour, 0, r, g, b);
    real(r, g, b);
}

void glColor3fv(const GLfloat* v) {
    REAL(glColor3fv);
    for (int c = 0; c < 3; c++) currentColour[c] = v[c];
    Call(callColour, 0, v[0], v[1], v[2]);
    real(v);
}

void glColor3i(GLint r, GLint g, GLint b) {
    REAL(glColor3i);
    const GLint in[3] = {r, g, b};
    // Converts the signed integers to floats as GL does for glColor3i, so the tracked colour
    // matches what the context stores; value 1 marks the call as integer-sourced.
    for (int c = 0; c < 3; c++) currentColour[c] = (2.0 * in[c] + 1) / 4294967295.0;
    Call(callColour, 1, currentColour[0], currentColour[1], currentColour[2]);
    real(r, g, b);
}

void glPushMatrix() {
    REAL(glPushMatrix);
    // Pops below the start drive depth negative, and lowest keeps the minimum for the tests to
    // check.
    if (recording) glRecord.depth++;
    Call(callPushMatrix, 0);
    real();
}

void glPopMatrix() {
    REAL(glPopMatrix);
    if (recording) {
        glRecord.depth--;
        if (glRecord.depth < glRecord.lowest) glRecord.lowest = glRecord.depth;
    }
    Call(callPopMatrix, 0);
    real();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    REAL(glTranslatef);
    Call(callTranslate, 0, x, y, z);
    real(x, y, z);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    REAL(glRotatef);
    Call(callRotate, 0, angle, x, y, z);
    real(angle, x, y, z);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    REAL(glScalef);
    Call(callScale, 0, x, y, z);
    real(x, y, z);
}

void glMatrixMode(GLenum mode) {
    REAL(glMatrixMode);
    Call(callMatrixMode, mode);
    real(mode);
}

void glBindTexture(GLenum target, GLuint texture) {
    REAL(glBindTexture);
    // Only the 2D binding is tracked; other targets leave the vertex's texture unchanged.
    if (target == GL_TEXTURE_2D) currentTexture = texture;
    Call(callBindTexture, texture);
    real(target, texture);
}

void glEnable(GLenum cap) {
    REAL(glEnable);
    Call(callEnable, cap);
    real(cap);
}

void glDisable(GLenum cap) {
    REAL(glDisable);
    Call(callDisable, cap);
    real(cap);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    REAL(glVertexPointer);
    vertexArray = static_cast<const float*>(pointer);
    vertexArraySize = size;
    // The stride is converted from bytes to floats; a zero stride means the values are packed, so
    // the step is size floats.
    vertexArrayStride = stride ? stride / (int)sizeof(float) : size;
    real(size, type, stride, pointer);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    REAL(glTexCoordPointer);
    texArray = static_cast<const float*>(pointer);
    // The texture array uses the same stride rule, with its own size.
    texArrayStride = stride ? stride / (int)sizeof(float) : size;
    real(size, type, stride, pointer);
}

void glEnableClientState(GLenum array) {
    REAL(glEnableClientState);
    if (array == GL_TEXTURE_COORD_ARRAY) texArrayOn = 1;
    real(array);
}

void glPopClientAttrib() {
    REAL(glPopClientAttrib);
    // After a pop, vertices from glDrawArrays fall back to the current texture coordinate.
    texArrayOn = 0;
    real();
}

// Expands an array draw into recorded vertices, as if each had been sent by glVertex3f.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    REAL(glDrawArrays);
    if (recording) {
        Call(callDrawArrays, mode, first, count);
        // No glBegin precedes an array draw, so the matrix is read here instead.
        glGetFloatv(GL_MODELVIEW_MATRIX, beginMatrix);
        for (int i = first; i < first + count; i++) {
            const float* p = vertexArray + i * vertexArrayStride;
            const float* t = texArrayOn ? texArray + i * texArrayStride : currentTex;
            // Two-component vertex arrays get z = 0, matching what GL assumes for them.
            AddVertex(mode, p[0], p[1], vertexArraySize > 2 ? p[2] : 0, t);
        }
    }
    real(mode, first, count);
}

} // extern "C"
