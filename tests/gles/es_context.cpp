/*
 * Opens and closes the one hidden-window OpenGL ES 3.0 context that the layer tests draw through,
 * held in two file-level handles. OpenEsContext sets up the platform, then the window, the context
 * and the layer, in that order. CloseEsContext undoes them in reverse, and it also cleans up
 * whatever a failed open left behind.
 */
#include "tests/gles/es_context.h"

#include "base/platform.h"
#include "gles/gles.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstring>

static SDL_Window* esWindow = nullptr;
static SDL_GLContext esContext = nullptr;

int OpenEsContext(int width, int height) {
    PlatformUseOffscreen();
    if (!PlatformInit() || !PlatformLoadGl()) return 0;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    esWindow = SDL_CreateWindow("gles", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (esWindow) esContext = SDL_GL_CreateContext(esWindow);
    // SDL keeps these attributes globally, so resetting them here keeps the ES request off any
    // context made later.
    SDL_GL_ResetAttributes();
    if (!esContext || SDL_GL_MakeCurrent(esWindow, esContext) != 0) return 0;
    // Mesa would also take our shaders on a desktop context: make sure this one is ES.
    const char* version = (const char*)glGetString(GL_VERSION);
    // Twelve characters cover the whole prefix, so any ES 3.x version passes.
    if (!version || std::strncmp(version, "OpenGL ES 3.", 12) != 0) return 0;
    return GlesInit();
}

void CloseEsContext() {
    if (esContext) {
        GlesShutdown();
        SDL_GL_MakeCurrent(esWindow, nullptr);
        SDL_GL_DeleteContext(esContext);
    }
    if (esWindow) SDL_DestroyWindow(esWindow);
    esContext = nullptr;
    esWindow = nullptr;
    PlatformShutdown();
}
