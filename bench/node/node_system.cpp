// What the browser build's drawing code stands on when bench_gles_scenes runs it in node: OpenGL ES 3.0
// entry points that do nothing, an ES context that is our layer set up on them, and the system calls
// the drawing code makes, the least a system can do. Timing a frame then measures the WebAssembly's own
// work alone: in the page that work shares the two cores with the browser and its software rasteriser,
// whose figures move by a fifth from run to run, while this one holds still enough to show a change of
// a few percent.
#include "base/platform.h"
#include "gles/gles.h"
#include "tests/gles/es_context.h"

#include <GLES3/gl3.h>

#include <cstring>

extern "C" {

static GLuint nextName = 1;

// What is read must still be made: a buffer's last byte is touched, as the browser copies it all.
static volatile unsigned char uploaded;

void glBufferData(GLenum, GLsizeiptr size, const void* data, GLenum) {
    if (size > 0 && data) uploaded = ((const unsigned char*)data)[size - 1];
}

GLuint glCreateProgram() {
    return nextName++;
}

GLuint glCreateShader(GLenum) {
    return nextName++;
}

static void NewNames(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; i++) names[i] = nextName++;
}

void glGenBuffers(GLsizei count, GLuint* names) {
    NewNames(count, names);
}

void glGenTextures(GLsizei count, GLuint* names) {
    NewNames(count, names);
}

void glGenVertexArrays(GLsizei count, GLuint* names) {
    NewNames(count, names);
}

GLenum glGetError() {
    return GL_NO_ERROR;
}

// Every limit the layer asks for (texture size, viewport, point size) as a large one.
void glGetFloatv(GLenum, GLfloat* values) {
    values[0] = values[1] = 4096;
}

void glGetIntegerv(GLenum, GLint* values) {
    values[0] = values[1] = 4096;
}

void glGetProgramiv(GLuint, GLenum, GLint* value) {
    *value = GL_TRUE;
}

void glGetShaderiv(GLuint, GLenum, GLint* value) {
    *value = GL_TRUE;
}

const GLubyte* glGetString(GLenum) {
    return (const GLubyte*)"OpenGL ES 3.0 (nothing drawn)";
}

void glGetTexParameteriv(GLenum, GLenum, GLint* value) {
    *value = 0;
}

GLint glGetUniformLocation(GLuint, const GLchar*) {
    return 1;
}

void glReadPixels(GLint, GLint, GLsizei width, GLsizei height, GLenum, GLenum, void* pixels) {
    std::memset(pixels, 0, (size_t)width * (size_t)height * 4);
}

void glAttachShader(GLuint, GLuint) {}
void glBindAttribLocation(GLuint, GLuint, const GLchar*) {}
void glBindBuffer(GLenum, GLuint) {}
void glBindTexture(GLenum, GLuint) {}
void glBindVertexArray(GLuint) {}
void glBlendFunc(GLenum, GLenum) {}
void glClear(GLbitfield) {}
void glClearColor(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glClearDepthf(GLfloat) {}
void glCompileShader(GLuint) {}
void glCopyTexImage2D(GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint) {}
void glDeleteBuffers(GLsizei, const GLuint*) {}
void glDeleteProgram(GLuint) {}
void glDeleteShader(GLuint) {}
void glDeleteTextures(GLsizei, const GLuint*) {}
void glDeleteVertexArrays(GLsizei, const GLuint*) {}
void glDepthFunc(GLenum) {}
void glDepthMask(GLboolean) {}
void glDepthRangef(GLfloat, GLfloat) {}
void glDisable(GLenum) {}
void glDrawArrays(GLenum, GLint, GLsizei) {}
void glDrawElements(GLenum, GLsizei, GLenum, const void*) {}
void glEnable(GLenum) {}
void glEnableVertexAttribArray(GLuint) {}
void glFlush() {}
void glLinkProgram(GLuint) {}
void glPixelStorei(GLenum, GLint) {}
void glScissor(GLint, GLint, GLsizei, GLsizei) {}
void glShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {}
void glTexParameteri(GLenum, GLenum, GLint) {}
void glUniform1i(GLint, GLint) {}
void glUniform3f(GLint, GLfloat, GLfloat, GLfloat) {}
void glUseProgram(GLuint) {}
void glVertexAttribPointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}

} // extern "C"

int OpenEsContext(int, int) {
    return GlesInit();
}

void CloseEsContext() {
    GlesShutdown();
}

BoxAnswer PlatformMessageBox(const char*, const char*, BoxButtons, BoxIcon) {
    return BoxAnswer{};
}

void PlatformSwapBuffers() {}

unsigned PlatformSystemTicks() {
    return 0;
}
