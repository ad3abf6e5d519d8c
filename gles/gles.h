// OpenGL 1.1 immediate mode on OpenGL ES 3.0 / WebGL2: exactly the calls the piece makes. Vertices are
// transformed, coloured, texture-generated and fogged here and collected; one draw goes out per change
// of the state the GPU sees (texture, blending, culling, depth, fog). The browser build reaches these
// through GL/gl.h and GL/glu.h beside this file, which name them glBegin, gluPerspective and so on. A
// native program never draws through them, but the native tests do: test_gles calls them directly, and
// test_gles_frames draws through the *_es libraries, the drawing code compiled a second time on
// GL/gl.h. A name the layer does not know raises GL_INVALID_ENUM and changes nothing, as in OpenGL.
// Plain C types so that this header sits beside either GL header.
#pragma once

#include <cstddef>

int GlesInit();              // on the current ES 3.0 context: 1, or 0 with GlesError
void GlesShutdown();         // frees what GlesInit made while its context is still current
const char* GlesError();     // the last failure as one line
unsigned GlesGetError();     // glGetError: the layer's first error since the last call, else the context's
void GlesFlushBatch();       // draws what is collected; called before presenting or reading pixels
int GlesDrawCount();         // draws sent since GlesInit: what batching saves shows here
long long GlesVertexCount(); // vertices sent since GlesInit: what each frame uploads

// Primitives and the current vertex values.
void GlesBegin(unsigned mode); // GL_QUADS, GL_TRIANGLES or GL_POINTS
void GlesEnd();
void GlesVertex2f(float x, float y);
void GlesVertex3f(float x, float y, float z);
void GlesColor3f(float red, float green, float blue);
void GlesColor3fv(const float* v);
void GlesColor3i(int red, int green, int blue);
void GlesColor4fv(const float* v);
void GlesTexCoord2f(float s, float t);
void GlesTexCoord2fv(const float* v);

// The three matrix stacks and GLU's projection.
void GlesMatrixMode(unsigned mode);
void GlesLoadIdentity();
void GlesPushMatrix();
void GlesPopMatrix();
void GlesTranslatef(float x, float y, float z);
void GlesScalef(float x, float y, float z);
void GlesRotatef(float angle, float x, float y, float z);
void GlesRotated(double angle, double x, double y, double z);
void GlesPerspective(double fovy, double aspect, double zNear, double zFar);

// Fixed-function state.
void GlesEnable(unsigned cap);
void GlesDisable(unsigned cap);
unsigned char GlesIsEnabled(unsigned cap);
void GlesShadeModel(unsigned mode);
void GlesHint(unsigned target, unsigned mode);
void GlesBlendFunc(unsigned source, unsigned destination);
void GlesDepthFunc(unsigned func);
void GlesDepthMask(unsigned char on);
void GlesDepthRange(double zNear, double zFar);
void GlesScissor(int x, int y, int width, int height);
void GlesFogf(unsigned name, float value);
void GlesFogi(unsigned name, int value);
void GlesFogfv(unsigned name, const float* values); // GL_FOG_COLOR, or any of the others
void GlesGetFloatv(unsigned name, float* values);
void GlesGetIntegerv(unsigned name, int* values);
// GL_VERSION is ours: the OpenGL version whose features the layer offers; other names are the ES
// context's.
const unsigned char* GlesGetString(unsigned name);

// Frame buffer.
void GlesClear(unsigned mask);
void GlesClearColor(float red, float green, float blue, float alpha);
void GlesClearDepth(double depth);
void GlesViewport(int x, int y, int width, int height);
void GlesFlush();
void GlesReadPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);

// Textures: name 0 is a texture of its own, as in OpenGL 1.1.
void GlesGenTextures(int count, unsigned* names);
void GlesDeleteTextures(int count, const unsigned* names);
void GlesBindTexture(unsigned target, unsigned name);
void GlesTexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                    unsigned format, unsigned type, const void* pixels);
void GlesTexParameteri(unsigned target, unsigned name, int value);
// From the frame buffer being drawn into the bound texture.
void GlesCopyTexImage2D(unsigned target, int level, int internalFormat, int x, int y, int width, int height,
                        int border);
int GlesBuild2DMipmaps(unsigned target, int internalFormat, int width, int height, unsigned format,
                       unsigned type, const void* pixels);
void GlesPixelStorei(unsigned name, int value);

// Vertex arrays, drawn through the same path as begin/end.
void GlesEnableClientState(unsigned array);
void GlesDisableClientState(unsigned array);
void GlesVertexPointer(int size, unsigned type, int stride, const void* pointer);
void GlesTexCoordPointer(int size, unsigned type, int stride, const void* pointer);
void GlesDrawArrays(unsigned mode, int first, int count);

// Display lists of bitmaps at the raster position, and the attribute stacks: glPushAttrib keeps the
// groups GL_CURRENT_BIT, GL_ENABLE_BIT, GL_TEXTURE_BIT, GL_TRANSFORM_BIT, GL_SCISSOR_BIT, GL_VIEWPORT_BIT
// and GL_LIST_BIT.
unsigned GlesGenLists(int range);
void GlesDeleteLists(unsigned list, int range);
void GlesNewList(unsigned list, unsigned mode);
void GlesEndList();
void GlesBitmap(int width, int height, float xOrigin, float yOrigin, float xMove, float yMove,
                const unsigned char* bitmap);
void GlesCallLists(int count, unsigned type, const void* lists);
void GlesListBase(unsigned base);
void GlesRasterPos3f(float x, float y, float z);
void GlesPushAttrib(unsigned mask);
void GlesPopAttrib();
void GlesPushClientAttrib(unsigned mask);
void GlesPopClientAttrib();
