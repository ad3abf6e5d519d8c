// OpenGL 1.1 as the piece uses it: GL's types, its names (gles_enums.h) and its calls mapped onto our
// layer on OpenGL ES 3.0 (gles/gles.h). The browser build puts gles/ first on the include path, so
// <GL/gl.h> finds this file.
#pragma once

#include "gles/gles.h"
#include "gles/gles_enums.h"

// Plain C types under OpenGL 1.1's names. GLclampf and GLclampd are only float and double, so
// nothing in the type keeps their values in 0..1.
typedef unsigned int GLenum;
typedef unsigned int GLbitfield;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLboolean;
typedef unsigned char GLubyte;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

// Each call is renamed by the preprocessor, not wrapped. In every file that includes this header,
// each later use of a name below becomes the Gles function, so the piece builds against the layer
// with no OpenGL 1.1 library. A GL call missing from this list keeps its own name.
#define glBegin GlesBegin
#define glEnd GlesEnd
#define glVertex2f GlesVertex2f
#define glVertex3f GlesVertex3f
#define glColor3f GlesColor3f
#define glColor3fv GlesColor3fv
#define glColor3i GlesColor3i
#define glColor4fv GlesColor4fv
#define glTexCoord2f GlesTexCoord2f
#define glTexCoord2fv GlesTexCoord2fv
// The fixed-function matrices have no OpenGL ES counterpart. These calls go to the layer, and
// MakeVertex in batch.cpp applies the resulting matrices to each vertex on the CPU.
#define glMatrixMode GlesMatrixMode
#define glLoadIdentity GlesLoadIdentity
#define glPushMatrix GlesPushMatrix
#define glPopMatrix GlesPopMatrix
#define glTranslatef GlesTranslatef
#define glScalef GlesScalef
#define glRotatef GlesRotatef
#define glRotated GlesRotated
#define glEnable GlesEnable
#define glDisable GlesDisable
#define glIsEnabled GlesIsEnabled
#define glShadeModel GlesShadeModel
#define glHint GlesHint
#define glBlendFunc GlesBlendFunc
#define glDepthFunc GlesDepthFunc
#define glDepthMask GlesDepthMask
#define glDepthRange GlesDepthRange
#define glScissor GlesScissor
#define glFogf GlesFogf
#define glFogi GlesFogi
#define glFogfv GlesFogfv
#define glGetFloatv GlesGetFloatv
#define glGetIntegerv GlesGetIntegerv
#define glGetString GlesGetString
#define glGetError GlesGetError
#define glClear GlesClear
#define glClearColor GlesClearColor
#define glClearDepth GlesClearDepth
#define glViewport GlesViewport
#define glFlush GlesFlush
#define glReadPixels GlesReadPixels
#define glGenTextures GlesGenTextures
#define glDeleteTextures GlesDeleteTextures
#define glBindTexture GlesBindTexture
#define glTexImage2D GlesTexImage2D
#define glTexParameteri GlesTexParameteri
#define glCopyTexImage2D GlesCopyTexImage2D
#define glPixelStorei GlesPixelStorei
// GlesDrawArrays feeds client arrays one vertex at a time through the begin/end path. So only
// GL_FLOAT pointers are taken, and only the points, triangles and quads modes.
#define glEnableClientState GlesEnableClientState
#define glDisableClientState GlesDisableClientState
#define glVertexPointer GlesVertexPointer
#define glTexCoordPointer GlesTexCoordPointer
#define glDrawArrays GlesDrawArrays
#define glGenLists GlesGenLists
#define glDeleteLists GlesDeleteLists
#define glNewList GlesNewList
#define glEndList GlesEndList
#define glBitmap GlesBitmap
#define glCallLists GlesCallLists
#define glListBase GlesListBase
#define glRasterPos3f GlesRasterPos3f
// Both push calls save their whole state whatever the mask. The mask only chooses what the
// matching pop restores.
#define glPushAttrib GlesPushAttrib
#define glPopAttrib GlesPopAttrib
#define glPushClientAttrib GlesPushClientAttrib
#define glPopClientAttrib GlesPopClientAttrib
