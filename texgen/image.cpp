// The image record, the texture upload and the loading-progress counter.
#include "texgen/texgen.h"

#include "base/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdlib>
#include <new>

float loadProgress = 0.0f;

// While batching, a reload only remembers its image: a texture keeps the last image reloaded
// while it was bound, and that image cannot change before the next reload, so one mipmap build
// when the binding changes gives the same texture as building on every operation.
static int reloadBatching = 0;
static Image* pendingReload = nullptr;

Image* CreateImage(int width, int height, int bytesPerPixel) {
    Image* image = new (std::nothrow) Image;
    if (!image) {
        PlatformMessageBox("Could Not Allocate An Image Structure", "IMAGE STRUCTURE ERROR", BoxOk,
                           BoxNoIcon);
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->bytesPerPixel = bytesPerPixel;
    image->pixels = nullptr;
    long long bytes = (long long)width * height * bytesPerPixel;
    if (width > 0 && height > 0 && bytesPerPixel > 0 && bytes <= (1ll << 30))
        image->pixels = (unsigned char*)calloc((size_t)bytes, 1);
    if (!image->pixels) {
        PlatformMessageBox("Could Not Allocate Memory For A Texture Buffer", "BUFFER ERROR", BoxOk,
                           BoxNoIcon);
        delete image;
        return nullptr;
    }
    return image;
}

int FreeImage(Image* image) {
    if (!image) return 0;
    if (pendingReload == image) FlushReloadBatch();
    free(image->pixels);
    delete image;
    return 0;
}

static void BuildMipmaps(const Image* image) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE,
                      image->pixels);
}

void ReloadBoundTexture(Image* image) {
    if (!image) return;
    if (reloadBatching)
        pendingReload = image;
    else
        BuildMipmaps(image);
}

void SetReloadBatching(int on) {
    if (!on) FlushReloadBatch();
    reloadBatching = on;
}

void FlushReloadBatch() {
    if (pendingReload) BuildMipmaps(pendingReload);
    pendingReload = nullptr;
}

void UploadTexture(Image* image, unsigned int* table, int slot) {
    if (!image || !table || slot < 0 || slot >= textureSlotCount) return;
    // The texture bound until now keeps whatever was last reloaded into it.
    FlushReloadBatch();
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->pixels);
    // Plain GL_LINEAR minification: the mipmap levels built next are loaded but never sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ReloadBoundTexture(image);
    AdvanceLoading();
}

void AdvanceLoading() {
    float previous = loadProgress;
    loadProgress = previous + 1.0f;
    DrawLoadingScreen(previous);
}
