// Empty bodies so that the scenes link while the primitives are written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "geom/geom.h"

// Every body is empty: a call draws nothing and leaves the matrix stacks, bound texture, colour,
// blending and the rand() sequence as the caller left them.
void DrawFlatQuad(float x, float y, float z, float width, float depth) {}
void DrawBillboard(float x, float y, float z, float width, float depth, float pitch, float yaw) {}
// DrawBox binds and colours nothing here, so a composite that calls it, like the gate, still sets
// its own texture slots.
void DrawBox(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV) {}
void DrawSpike(float x, float y, float z, float tipX, float tipY, float tipZ, float halfWidth) {}
void DrawCylinder(float x, float y, float z, float radius, float slices, unsigned rings, float ringHeight) {}
void DrawFrustum(float x1, float y1, float z1, float x2, float y2, float z2, float r1, float r2,
                 unsigned char slices, unsigned char texMode) {}
void DrawFanCone(float x, float apexY, float z, float rimY, float radius, int slices, float apexLevel,
                 float rimLevel, float texScale) {}
void DrawRing(float x, float y, float z, float outerRadius, float innerRadius, int slices, float thickness) {}
// The rand() bumps the header gives DrawSphere never happen here, so the generator stays where the
// caller left it.
void DrawSphere(float x, float y, float z, float rotX, float rotY, float rotZ, float radiusX, float radiusY,
                float radiusZ, float slices, float stacks, float texU, float texV, float bumpiness) {}
void DrawBandedSphere(float x, float y, float z, float rotX, float rotY, float rotZ, float radiusX,
                      float radiusY, float radiusZ, float slices, float stacks, float texU, float texV,
                      float bumpiness, float red, float green, float blue) {}
// DrawSphereChain leaves the colour and texture coordinate unchanged, while the header promises it
// sets both.
void DrawSphereChain(float x, float y, float z, int count, float phase, unsigned char colourMode) {}
void DrawCurlingCone(float x, float y, float z, float radius, float slices, unsigned segments,
                     float segmentHeight, float bend, float phase) {}
void DrawWavyCone(float x, float y, float z, float radius, float slices, unsigned segments,
                  float segmentHeight, float bend, float phase, float radiusScale) {}
// DrawConeTuft makes none of its 120 rand() calls, so seeded or random pieces drawn after it start
// from a different point in the generator.
void DrawConeTuft(float x, float y, float z, float rotX, float rotY, float rotZ, float segments,
                  float heightScale, float phase) {}
void DrawConeWheel(float x, float y, float z, float rotX, float rotY, float rotZ) {}
// DrawConePlant neither seeds the generator nor binds texture slot 4, so the next piece draws with
// whatever texture was bound before.
void DrawConePlant(float x, float y, float z, float rotX, float rotY, float rotZ, unsigned height, int seed,
                   float phase, int branchSegments, float branchSegmentHeight) {}
void DrawGlowCone(int slices, float apexY, float apexR, float apexG, float apexB, float rimR, float rimG,
                  float rimB) {}
// DrawHorizonGlow does not turn blending off or the depth test and culling on; the caller's state
// carries over to the next piece.
void DrawHorizonGlow(int count, int mode, int height, float apexR, float apexG, float apexB, float rimR,
                     float rimG, float rimB, float angle) {}
void DrawWaveGrid(float x, float y, float z, float sizeX, float sizeZ, float amplitude, float stepX,
                  float stepZ, float frequency, float red, float green, float blue, float phase,
                  unsigned char texMode, unsigned char colourMode) {}
// DrawHeightField reads no slot of heightMapTable here, so any slot number is accepted.
void DrawHeightField(float x, float y, float z, unsigned slot, float heightScale, float cellX, float cellZ,
                     unsigned char texMode) {}
void DrawSineBulb(float x, float y, float z, float spare, float slices, unsigned rings, float ringHeight,
                  int profileStep, unsigned char wavy, int waveStep) {}
void DrawHelixBand(float x, float y, float z, float radius, float bandHeight, float step, float rise,
                   int length, float phase, float wobble) {}
void DrawThornStalk(double width, double x, double y, double z, float jitter, unsigned segments, int spare,
                    unsigned seed, float segmentHeight, float sway, float reach) {}
// DrawBrickWall does not set the colour to 0.5 * brightness; later pieces keep the caller's
// colour.
void DrawBrickWall(float x, float y, float z, float rotX, float rotY, float rotZ, unsigned char randomGrey,
                   float columns, float rows, float scale, int seed) {}
void DrawBrokenBrickWall(float x, float y, float z, float rotX, float rotY, float rotZ,
                         unsigned char randomGrey, float columns, float rows, float scale, int seed,
                         unsigned char lightShafts, unsigned char mode) {}
// DrawBranchedTrunk consumes no random numbers, so the generator does not end up where
// BranchedTrunkBox leaves it.
void DrawBranchedTrunk(float x, float y, float z, float jitter, float segments, int seed,
                       unsigned char texMode, float segmentHeight, float baseRadius, int branchMode) {}
// DrawGate binds none of its seven texture slots and leaves blending and colour as they were.
void DrawGate(float x, float y, float z, float rotY, unsigned char texPosts, unsigned char texWheel,
              unsigned char texChain, unsigned char texRing, unsigned char texCones, unsigned char texPanel,
              unsigned char texBar) {}
// DrawHoledPanel ignores arc, so even arc 0 draws nothing here.
void DrawHoledPanel(float x, float y, float z, float width, float height, float depth, float holeX,
                    float holeY, float spare, unsigned char arc, unsigned char texRim,
                    unsigned char texFace) {}
void DrawWalkingFigure(float x, float y, float z, float rotX, float rotY, float rotZ, float phase) {}
