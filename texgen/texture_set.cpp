// The fixed recipe that builds the texture table and the height map on the first frame, and the
// loading screen it presents after every slow step.
#include "texgen/texgen.h"

#include "base/platform.h"
#include "base/runtime.h"
#include "text/text.h"

#include <GL/gl.h>

// Slots 11 and 12 are never generated and stay 0, the default texture.
unsigned int textureTable[textureSlotCount];

// Work images, created in this order and released together at the end.
struct WorkImages {
    Image* d;
    Image* a;
    Image* b;
    Image* c;
};

static int CreateWorkImages(WorkImages* work) {
    work->d = CreateImage(256, 256, 4);
    work->a = work->d ? CreateImage(256, 256, 4) : nullptr;
    work->b = work->a ? CreateImage(256, 256, 4) : nullptr;
    work->c = work->b ? CreateImage(256, 256, 4) : nullptr;
    return work->c != nullptr;
}

static void FreeWorkImages(WorkImages* work) {
    FreeImage(work->d);
    FreeImage(work->a);
    FreeImage(work->b);
    FreeImage(work->c);
}

// Each block below ends with the upload named in its comment; because every operation reloads
// whichever texture is bound, a slot ends with the image of the upload after its own.

// Checker base: interference, noise and cracks blended into imageD, blurred, uploaded to slot 0.
static void BuildChecker(Image* a, Image* d) {
    InterferencePattern(a, 4, 16, 128, 255, 255, 255);
    InterferencePattern(d, 8, 4, 150, 200, 200, 200);
    SineWarp(d, 4, 2, 1, 1, 1);
    BlendImages(a, d, 0.4f, 0.51f);
    ValueNoise(a, 1531, 0, 1, 40, 256);
    CrackLines(a, 10, 255, 255, 255);
    BlendImages(a, d, 0.7f, 0.51f);
    InterferencePattern(a, 8, 8, 100, 200, 200, 200);
    SineWarp(a, 8, 16, 2, 1, 1);
    InvertImage(a);
    CrackLines(a, 1459, 255, 255, 255);
    BlendImages(a, d, 0.7f, 0.35f);
    Blur(d, 2);
    UploadTexture(d, textureTable, 0);
}

// The checker proper (slot 0's final image), uploaded to slot 3.
static void BuildQuadChecker(Image* b, Image* d) {
    PaintRectangle(d, 0, 0, 256, 256, 80, 110, 128, 255, 13);
    ValueNoise(b, 139, 0, 1, 40, 256);
    PaintRectangle(b, 0, 0, 256, 256, 30, 30, 30, 30, 13);
    CopyRegion(b, d, 0, 0, 128, 128, 0, 0);
    CopyRegion(b, d, 0, 0, 128, 128, 128, 128);
    UploadTexture(d, textureTable, 3);
}

// Grey noise (slot 3's final image), uploaded to slot 1.
static void BuildGreyNoise(Image* b) {
    ValueNoise(b, 15, 0, 1, 40, 256);
    UploadTexture(b, textureTable, 1);
}

// Dark ripples (slot 1's final image), uploaded to slot 2.
static void BuildDarkRipple(Image* b, Image* c) {
    InterferencePattern(b, 4, 4, 150, 200, 200, 206);
    InvertImage(b);
    SineWarp(b, 8, 16, 1, 1, 9);
    InterferencePattern(c, 2, 8, 150, 200, 200, 206);
    SineWarp(c, 16, 8, 1, 1, 945);
    InvertImage(c);
    Blur(c, 20);
    BlendImages(c, b, 0.21f, 0.16f);
    UploadTexture(b, textureTable, 2);
}

// Green mottle (slot 2's final image), uploaded to slot 4.
static void BuildGreenMottle(Image* a, Image* d) {
    InterferencePattern(d, 8, 8, 90, 20, 150, 50);
    Blur(d, 15);
    SineWarp(d, 4, 4, 1, 1, 0);
    InterferencePattern(a, 4, 4, 100, 20, 150, 50);
    Scatter(a, 15, 20, 32, 10);
    PaintRectangle(a, 0, 0, 256, 256, 10, 150, 60, 255, 13);
    BlendImages(a, d, 0.4f, 0.7f);
    UploadTexture(d, textureTable, 4);
}

// Rust noise (slot 4's final image), uploaded to slot 5.
static void BuildRustNoise(Image* d) {
    ValueNoise(d, 0, 0, 0, 0, 0);
    PaintRectangle(d, 0, 0, 256, 256, 40, 9, 0, 255, 13);
    Scatter(d, 5, 2, 0, 20);
    UploadTexture(d, textureTable, 5);
}

// Blue bands (slot 5's final image), uploaded to slot 6.
static void BuildBlueBands(Image* a, Image* d) {
    InterferencePattern(d, 4, 32, 100, 100, 100, 100);
    InterferencePattern(a, 4, 4, 70, 100, 100, 100);
    InvertImage(a);
    SineWarp(d, 8, 16, 1, 1, 0);
    BlendImages(a, d, 1.5f, 1.5f);
    // 255 x 255: the last row and column stay untinted.
    PaintRectangle(d, 0, 0, 255, 255, 98, 116, 150, 128, 13);
    CrackLines(d, 5, 0, 0, 10);
    Blur(d, 10);
    UploadTexture(d, textureTable, 6);
}

// Grey panels (slot 6's final image), uploaded to slot 7.
static void BuildGreyPanels(Image* a, Image* d) {
    ValueNoise(d, 1, 0, 0, 0, 0);
    Scatter(d, 5, 1, 0, 20);
    Blur(d, 1);
    for (int s = 0; s < 5; s++) {
        int g = 20 * s + 20, h = 10 * s + 20;
        DrawLine(d, s, s, 255 - 2 * s, s, 255, 255, 255, 255, 0);
        DrawLine(d, s, s, s, 128 - 2 * s, 255, 255, 255, 255, 0);
        DrawLine(d, s + 128, s + 128, 256, s + 128, 255, 255, 255, 255, 0);
        DrawLine(d, 0, s + 128, 128 - s, s + 128, 255, 255, 255, 255, 0);
        // For s = 0 these two start on row 256, one row past the image; those points are skipped.
        DrawLine(d, s + 128, s + 128, s + 128, 256 - 2 * s, 255, 255, 255, 255, 0);
        DrawLine(d, 128 - s, s + 128, 128 - s, 256 - 2 * s, g, g, g, 255, 0);
        PaintRectangle(d, s, s, 256 - 2 * s, 128 - 2 * s, h, h, h, 255, 3);
        // Runs past the right edge and continues at the left.
        PaintRectangle(d, s + 128, s + 128, 256 - 2 * s, 128 - 2 * s, h, h, h, 255, 3);
    }
    CopyRegion(d, a, 0, 0, 256, 256, 0, 0);
    Scatter(d, 3, 2, 0, 1);
    Blur(a, 6);
    BlendImages(a, d, 0.2f, 0.6f);
    UploadTexture(d, textureTable, 7);
}

// Block grid (slot 7's final image), uploaded to slot 8.
static void BuildBlockGrid(Image* a, Image* d) {
    InterferencePattern(a, 4, 8, 80, 200, 200, 200);
    InvertImage(a);
    SineWarp(a, 16, 4, 1, 1, 0);
    InterferencePattern(d, 16, 4, 250, 100, 100, 100);
    InvertImage(d);
    SineWarp(d, 4, 8, 2, 2, 0);
    BlendImages(a, d, 1.5f, 1.5f);
    Scatter(d, 3, 3, 1, 5);
    Blur(d, 10);
    ValueNoise(a, 0, 0, 0, 0, 0);
    Scatter(a, 3, 1, 1, 5);
    // The blocks continue the sequence the scatter above left, without reseeding.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            if (c % 2 == 0 && r % 2 == 1) {
                int tx = Rand() % 3;
                int ty = Rand() % 3;
                CopyRegion(a, d, 64 * tx, 64 * ty, 64, 64, 64 * c, 64 * r);
            }
            if (Rand() % 10 > 5) {
                int v = Rand() % 20 + 80;
                PaintRectangle(d, 64 * c, 64 * r, 64, 64, 0, 55, v, 255, 13);
            }
            for (int s = 0; s < 5; s++)
                PaintRectangle(d, 64 * c + s, 64 * r + s, 64 - 2 * s, 64 - 2 * s, 15 * s, 15 * s, 15 * s, 255,
                               3);
        }
    UploadTexture(d, textureTable, 8);
}

// Blue cells (slot 8's final image), uploaded to slot 9.
static void BuildBlueCells(Image* a, Image* d) {
    Srand(101);
    CellularPattern(d, 40, 1200, 1);
    Blur(d, 30);
    Scatter(d, 6, 6, 1, 14);
    Blur(d, 5);
    // Continues the sequence the scatter above seeded.
    CellularPattern(a, 23, 1000, 1);
    InvertImage(a);
    Scatter(a, 9, 6, 1, 14);
    Blur(a, 5);
    BlendImages(a, d, 0.8f, 0.4f);
    PaintRectangle(d, 0, 0, 256, 256, 10, 50, 100, 255, 13);
    UploadTexture(d, textureTable, 9);
}

// Grey cells (slot 9's final image), uploaded to slot 10.
static void BuildGreyCells(Image* a, Image* d) {
    Srand(101);
    CellularPattern(d, 40, 1200, 1);
    Blur(d, 10);
    Scatter(d, 6, 6, 1, 14);
    Blur(d, 30);
    CellularPattern(a, 23, 1000, 0);
    Blur(a, 34);
    BlendImages(a, d, 0.7f, 0.6f);
    UploadTexture(d, textureTable, 10);
}

// The height map, then the bricks (slot 10's final image), uploaded to slot 11.
static void BuildCellBricks(Image* a, Image* d) {
    Srand(61);
    CellularPattern(d, 80, 1800, 1);
    Blur(d, 10);
    StoreHeightMap(d, 0);
    Srand(61);
    CellularPattern(d, 80, 1800, 1);
    Blur(d, 48);
    CellularPattern(a, 10, 1600, 0);
    Scatter(a, 4, 1, 1, 1);
    Blur(a, 18);
    BlendImages(a, d, 0.9f, 0.45f);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 8; r++)
            for (int s = 0; s < 5; s++) {
                int width = (int)(63 - 1.1 * s), height = (int)(31 - 1.5 * s);
                // Mode 11 only multiplies by 210/255, once per rectangle covering a pixel.
                PaintRectangle(d, 64 * c + s, 32 * r + s, width, height, 15 * s, 15 * s, 16 * s, 210, 11);
            }
    UploadTexture(d, textureTable, 11);
}

// The glow, loaded into the default texture that slots 11 and 12 both name.
static void BuildGlow(Image* d) {
    FillImage(d, 0, 0, 0);
    RadialGlow(d, 128, 128, glowRadius, 255, 255, 255, 50);
    RadialGlow(d, 128, 128, 60, 60, 60, 60, 100);
    UploadTexture(d, textureTable, 12);
}

void GenerateTextures() {
    WorkImages work;
    // Without the work images the scenes run untextured: every slot stays 0.
    if (!CreateWorkImages(&work)) {
        FreeWorkImages(&work);
        return;
    }
    glGenTextures(11, textureTable);
    SetReloadBatching(1);
    BuildChecker(work.a, work.d);
    BuildQuadChecker(work.b, work.d);
    BuildGreyNoise(work.b);
    BuildDarkRipple(work.b, work.c);
    BuildGreenMottle(work.a, work.d);
    BuildRustNoise(work.d);
    BuildBlueBands(work.a, work.d);
    BuildGreyPanels(work.a, work.d);
    BuildBlockGrid(work.a, work.d);
    BuildBlueCells(work.a, work.d);
    BuildGreyCells(work.a, work.d);
    BuildCellBricks(work.a, work.d);
    BuildGlow(work.d);
    SetReloadBatching(0);
    FreeWorkImages(&work);
}

void DrawLoadingScreen(float progress) {
    glDisable(GL_TEXTURE_2D);
    brightness = 1.0f;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glTranslatef(0, -6, -3);
    // The bar divides by 37 although it is drawn 38 times, so the last frame overshoots x = 8.
    float end = -8.0f + 16.0f * ((progress + 1.0f) / 37.0f);
    glBegin(GL_QUADS);
    glColor3f(0.0f, 0.1f, 0.1f);
    glVertex3f(-8, 0, -10);
    glVertex3f(end, 0, -10);
    glColor3f(0.1f, 0.4f, 0.5f);
    glVertex3f(end, 1, -10);
    glVertex3f(-8, 1, -10);
    glEnd();
    glPopMatrix();

    // No clear: this quad covers the view, and the bar stays in front through the depth test.
    glBegin(GL_QUADS);
    glColor3f(0, 0, 0);
    glVertex3f(-16, -12, -15);
    glVertex3f(16, -12, -15);
    glColor3f(0.3f, 0.2f, 0.5f);
    glVertex3f(16, 12, -15);
    glColor3f(0, 0.3f, 0.6f);
    glVertex3f(-16, 12, -15);
    glEnd();

    glLoadIdentity();
    glColor3f(0.1f, 0.1f, 0.1f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_BLEND);
    PrintTextAt("Arial", 40, -2.5f, 0, -20, 0.3f, 0.3f, 0.35f, 1, "Loading...");
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);

    PlatformSwapBuffers();
    glFlush();
}

void BindTextureSlot(int slot) {
    glBindTexture(GL_TEXTURE_2D, slot >= 0 && slot < textureSlotCount ? textureTable[slot] : 0);
}
