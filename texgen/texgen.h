// Texture synthesis: 256 x 256 RGBA working images, the generators and filters
// that paint them, the upload rule that turns them into mipmapped textures, the
// fixed recipe that builds the texture table on the first frame, and the
// loading screen shown while it runs.
#pragma once

#include <vector>

// --- Image record ------------------------------------------------------------
// Pixel (x, y) starts at byte (y * 256 + x) * 4: red, green, blue, alpha. The
// operations below assume 256 x 256 x 4 and use the constants, not the fields;
// only the uploads read width and height.

struct Image {
    int width;             // pixels per row
    int height;            // rows
    int bytesPerPixel;     // bytes per pixel
    unsigned char* pixels; // width * height * bytesPerPixel bytes, owned
};

// --- Texture set -------------------------------------------------------------
// Slots 11 and 12 are never generated: they hold 0, the default texture, which
// ends up with the glow image.

enum TextureSlot {
    texQuadChecker = 0, // 2 x 2 checker of dark noise and blue-grey stone
    texDarkRipple = 1,  // dark grey soft wavy stripes
    texGreenMottle = 2, // green mottled surface
    texGreyNoise = 3,   // grey cloudy value noise
    texRustNoise = 4,   // dark reddish-brown noise
    texBlueBands = 5,   // hard-edged blue-grey bands with dark cracks
    texGreyPanels = 6,  // grey noise cut into panels
    texBlockGrid = 7,   // 4 x 4 grid of bevelled blocks
    texBlueCells = 8,   // soft blue mottled clouds
    texGreyCells = 9,   // grey cellular pattern with rings
    texCellBricks = 10, // bricks over a cellular pattern
    texGlow = 11        // black with a soft white radial glow (slots 11 and 12)
};

const int textureSlotCount = 13;
// texGlow is black from this many texels away from its centre texel (128, 128) outwards.
const int glowRadius = 100;
const int heightMapSlotCount = 1;
const int heightMapValues = 256 * 256 * 3; // red, green, blue per pixel

extern unsigned int textureTable[textureSlotCount]; // GL texture names by slot
// Binds the texture of a slot as the 2D texture; a slot outside the table binds texture 0.
void BindTextureSlot(int slot);
// Slot 0 only; pixel (x, y) at (y * 256 + x) * 3, values 0..255.
extern int heightMapTable[heightMapSlotCount][heightMapValues];
extern float loadProgress; // loading steps completed; the bar reads it

// --- Image record and upload -------------------------------------------------

// Allocates an image (contents zeroed); null, after an information box, on failure.
Image* CreateImage(int width, int height, int bytesPerPixel);
// Releases the image and its pixels; does nothing for null. Always 0.
int FreeImage(Image* image);
// Loads the image with all mipmap levels into whichever texture is bound.
void ReloadBoundTexture(Image* image);
// Binds table[slot], loads the image into it and advances the loading bar.
void UploadTexture(Image* image, unsigned int* table, int slot);
// Counts one loading step and draws the loading screen for the previous count.
void AdvanceLoading();
// While on, reloads only remember their image and build it into the bound texture when the
// binding changes (UploadTexture) or batching ends: same final textures, far fewer mipmap builds.
void SetReloadBatching(int on);
// Builds the remembered image, if any, into the bound texture now.
void FlushReloadBatch();

// --- Generators ----------------------------------------------------------------

// Layered, tileable value noise from its own seed; colourMode 0 (and any mode but 1-3) is grey.
void ValueNoise(Image* image, int seed, int colourMode, int redBase, int greenBase, int blueBase);
// Nearest-point distance pattern (mode 0 sine, 1 linear), continuing the running random sequence.
void CellularPattern(Image* image, unsigned int pointCount, int amplitude, int mode);
// |sin(row) + cos(column)| x amplitude, tinted per channel; the bytes wrap.
void InterferencePattern(Image* image, float frequencyX, float frequencyY, float amplitude, float red,
                         float green, float blue);
// Zero to three random-walk lines from left to right, from their own seed.
void CrackLines(Image* image, int seed, int red, int green, int blue);

// --- Filters and drawing -------------------------------------------------------

// In-place 2 x 2 box filter with wrap-around, passes times (RGB only).
void Blur(Image* image, unsigned int passes);
// Frosted-glass jitter from right/below neighbours; only the low 8 bits of passes count.
void Scatter(Image* image, unsigned int rangeY, int rangeX, int seed, int passes);
// Displaces each axis by a sine of its own coordinate (RGB only).
void SineWarp(Image* image, float amplitudeX, float amplitudeY, float frequencyX, float frequencyY,
              float phase);
// destination = destinationWeight * destination + sourceWeight * source, every byte, wrapping.
void BlendImages(Image* source, Image* destination, float destinationWeight, float sourceWeight);
// Every byte becomes 255 minus itself.
void InvertImage(Image* image);
// Every pixel becomes (red, green, blue, 100).
void FillImage(Image* image, int red, int green, int blue);
// Copies a rectangle; the destination is addressed by linear index.
void CopyRegion(Image* source, Image* destination, int sourceX, int sourceY, int width, int height,
                int destinationX, int destinationY);
// Sets, multiplies, negates or averages the outline (modes 0-3) or all (10-13) of a rectangle.
void PaintRectangle(Image* image, int x, int y, int width, int height, int red, int green, int blue,
                    int alpha, int mode);
// Line from the larger towards the smaller coordinates, end point excluded; modes 0-2.
void DrawLine(Image* image, int x1, int y1, int x2, int y2, int red, int green, int blue, int alpha,
              int mode);
// Additive disc fading linearly to its rim, clamped per byte.
void RadialGlow(Image* image, int centreX, int centreY, int radius, int red, int green, int blue, int alpha);
// Copies red, green and blue into heightMapTable[slot]; no texture reload.
void StoreHeightMap(Image* image, int slot);

// --- Texture set and loading screen --------------------------------------------

// Builds textureTable and the height map behind the loading screen (first frame only).
void GenerateTextures();
// Draws and presents one loading-screen frame; progress is the count before the step.
void DrawLoadingScreen(float progress);

// --- Export --------------------------------------------------------------------

// Writes an 8-bit RGBA image as PNG; 1 on success, 0 with one line on stderr.
int WritePng(const char* path, int width, int height, const unsigned char* rgba);
// Encodes an 8-bit RGBA image into png (replacing what it held) as an 8-bit RGB PNG: neither the
// textures nor a read-back frame carry a meaningful alpha. Rows run top down, or bottom up as
// glReadPixels gives them. 1 on success. Each system names its encoder in its folder of platform/.
int EncodePng(int width, int height, const unsigned char* rgba, int bottomUp,
              std::vector<unsigned char>* png);
// Writes an encoded PNG to path; 1 on success, 0 with one line on stderr.
int WriteEncodedPng(const char* path, const std::vector<unsigned char>& png);
// Generates the set in the current GL context and writes every slot and the height map as PNGs into dir.
int DumpTextures(const char* dir);
