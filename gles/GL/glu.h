// GLU's two calls the piece makes, on our layer (gles/gles.h).
#pragma once

#include "gl.h"

#define gluPerspective GlesPerspective
#define gluBuild2DMipmaps GlesBuild2DMipmaps
