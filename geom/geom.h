// Geometry primitives: stateless immediate-mode drawing routines that the scenes compose.
//
// Shared conventions of every routine below:
// - world units; every angle a caller passes or a loop counts is in degrees unless a routine says
//   radians; degrees become radians through Radians() below for the double-precision sin/cos;
// - angular loops count in single precision from 0 and test next < 360 after each piece, so at least
//   one piece is drawn and a step that does not divide 360 overlaps the first piece (slices 7 gives 8);
// - an integer slice count gives the step 360 / slices in integer division, a float count in float;
// - no normals; texture, colour and blending are whatever is current unless a routine sets them;
// - matrix pushes are balanced; `brightness` is read when a colour is set, by the routines that say so.
#pragma once

// Degrees to radians for sin and cos, with the one divisor every primitive and scene uses.
inline double Radians(double degrees) {
    return degrees / 57.29577951308232;
}

// ---- Basic textured shapes ----

// Horizontal quad at height y centred on (x, z).
void DrawFlatQuad(float x, float y, float z, float width, float depth);
// Flat quad at (x, y, z) turned by pitch and yaw to face a direction.
void DrawBillboard(float x, float y, float z, float width, float depth, float pitch, float yaw);
// Box centred on (x, y, z); every face repeats the texture texU by texV times.
void DrawBox(float x, float y, float z, float sizeX, float sizeY, float sizeZ, float texU, float texV);
// Two crossed triangles from the tip down to a short base through (x, y, z).
void DrawSpike(float x, float y, float z, float tipX, float tipY, float tipZ, float halfWidth);
// Open vertical tube from y upwards, rings of ringHeight.
void DrawCylinder(float x, float y, float z, float radius, float slices, unsigned rings, float ringHeight);
// Open side of a (possibly leaning) truncated cone between two horizontal circles; texMode 0, 1 or 2.
void DrawFrustum(float x1, float y1, float z1, float x2, float y2, float z2, float r1, float r2,
                 unsigned char slices, unsigned char texMode);
// Baseless cone of separate triangles, grey apexLevel at the apex and rimLevel at the rim (times
// brightness); leaves the current colour at the rim grey.
void DrawFanCone(float x, float apexY, float z, float rimY, float radius, int slices, float apexLevel,
                 float rimLevel, float texScale);
// Flat ring with thickness: two faces, inner and outer wall.
void DrawRing(float x, float y, float z, float outerRadius, float innerRadius, int slices, float thickness);

// ---- Spheres ----

// Latitude-longitude ellipsoid, optionally roughened by rand() bumps in [1, 1 + bumpiness).
void DrawSphere(float x, float y, float z, float rotX, float rotY, float rotZ, float radiusX, float radiusY,
                float radiusZ, float slices, float stacks, float texU, float texV, float bumpiness);
// The box [low, high] that holds what DrawSphere draws with the same centre, radii and bumpiness, found
// without drawing; and, for one that lies outside the view, what drawing it leaves besides pixels: its
// generator calls and the texture coordinate of its last vertex.
void SphereBox(float x, float y, float z, float radiusX, float radiusY, float radiusZ, float bumpiness,
               double* low, double* high);
void SkipSphere(float slices, float stacks, float texU, float texV, float bumpiness);
// DrawSphere with each latitude row coloured (red, green, blue) fading to black at the poles.
void DrawBandedSphere(float x, float y, float z, float rotX, float rotY, float rotZ, float radiusX,
                      float radiusY, float radiusZ, float slices, float stacks, float texU, float texV,
                      float bumpiness, float red, float green, float blue);
// Column of growing spheres (k = 0, 2, 4, ... < count) that sway with phase; colourMode 0 or 1.
void DrawSphereChain(float x, float y, float z, int count, float phase, unsigned char colourMode);
// The box that holds what DrawSphereChain draws at that place with that count, at any phase; and what
// drawing the chain leaves besides pixels: its colour and its last texture coordinate.
void SphereChainBox(float x, float y, float z, int count, double* low, double* high);
void SkipSphereChain(int count, unsigned char colourMode);

// ---- Curling cones and cone clusters ----

// Slim cone tapering to a point while its axis curls sideways by bend (curl phase in radians).
void DrawCurlingCone(float x, float y, float z, float radius, float slices, unsigned segments,
                     float segmentHeight, float bend, float phase);
// DrawCurlingCone whose girth pulses with the curl angle; negative radiusScale adds a second circle.
void DrawWavyCone(float x, float y, float z, float radius, float slices, unsigned segments,
                  float segmentHeight, float bend, float phase, float radiusScale);
// Bush of thirty three-sided cones from the generator as the caller left it (120 rand calls).
void DrawConeTuft(float x, float y, float z, float rotX, float rotY, float rotZ, float segments,
                  float heightScale, float phase);
// Fifteen jointed arms around the X axis, moving with animTime.
void DrawConeWheel(float x, float y, float z, float rotX, float rotY, float rotZ);
// Wavy stem with thirty branches, seeded (66 rand calls); leaves texture slot 4 bound.
void DrawConePlant(float x, float y, float z, float rotX, float rotY, float rotZ, unsigned height, int seed,
                   float phase, int branchSegments, float branchSegmentHeight);
// Boxes [low, high] that hold what DrawCurlingCone, DrawWavyCone, DrawConeTuft and DrawConePlant draw
// with the same arguments, whatever the generator gives (bounds, not the tightest), found without
// drawing; and, for one that lies outside the view, what drawing it leaves besides pixels: the texture
// coordinate of its last vertex, its generator calls and the texture it binds.
void CurlingConeBox(float x, float y, float z, float radius, unsigned segments, float segmentHeight,
                    float bend, double* low, double* high);
void WavyConeBox(float x, float y, float z, float radius, unsigned segments, float segmentHeight, float bend,
                 float radiusScale, double* low, double* high);
void SkipCone(float slices, unsigned segments);
void ConeTuftBox(float x, float y, float z, float segments, float heightScale, double* low, double* high);
void SkipConeTuft(float segments);
void ConePlantBox(float x, float y, float z, unsigned height, int branchSegments, float branchSegmentHeight,
                  double* low, double* high);
void SkipConePlant(unsigned height, int seed);

// ---- Glow backdrop and parametric surfaces ----

// Colour-gradient cone from (0, apexY, 0) to a circle of radius 1000 at y = 0; leaves the rim colour.
void DrawGlowCone(int slices, float apexY, float apexR, float apexG, float apexB, float rimR, float rimG,
                  float rimB);
// Blended sky/horizon backdrop of glow cones (mode 0 upper, 1 lower, 2 both); leaves blending off,
// depth test and culling on.
void DrawHorizonGlow(int count, int mode, int height, float apexR, float apexG, float apexB, float rimR,
                     float rimG, float rimB, float angle);
// DrawHorizonGlow onto a band that is still the clear colour, drawn at half resolution and stretched
// back; the same as DrawHorizonGlow under plainDrawing.
void DrawHorizonGlowOnClear(int count, int mode, int height, float apexR, float apexG, float apexB,
                            float rimR, float rimG, float rimB, float angle);
// DrawHorizonGlow only where nothing has been drawn yet (the depth is still the clear value), for a
// scene that draws it after its opaque pieces rather than first; leaves the state DrawHorizonGlow
// leaves. Over pixels that only additive blends have touched it differs from drawing it first.
void DrawHorizonGlowBehind(int count, int mode, int height, float apexR, float apexG, float apexB, float rimR,
                           float rimG, float rimB, float angle);
// Rippling rectangular grid centred on (x, z); texMode 0/1, colourMode 0 (per vertex) or 2 (per cell).
void DrawWaveGrid(float x, float y, float z, float sizeX, float sizeZ, float amplitude, float stepX,
                  float stepZ, float frequency, float red, float green, float blue, float phase,
                  unsigned char texMode, unsigned char colourMode);
// 255 x 255 cell terrain from the red channel of heightMapTable slot; texMode 0 whole, 1 per cell.
void DrawHeightField(float x, float y, float z, unsigned slot, float heightScale, float cellX, float cellZ,
                     unsigned char texMode);
// Surface of revolution with radius sin(k * profileStep); wavy 1 adds sin(k * waveStep) to ring heights.
void DrawSineBulb(float x, float y, float z, float spare, float slices, unsigned rings, float ringHeight,
                  int profileStep, unsigned char wavy, int waveStep);
// Ribbon winding around the vertical axis through (x, z); step, phase and wobble in radians.
void DrawHelixBand(float x, float y, float z, float radius, float bandHeight, float step, float rise,
                   int length, float phase, float wobble);

// Projection times modelview (column-major), the matrix that takes local vertices to clip space.
void LocalToClip(double* m);
// 1 when every corner of the box [low, high] lies beyond one clip plane of clip = m * local, or has a
// clip w beyond unseenBeyond.
int BoxOutsideClip(const double* m, const double* low, const double* high);
// Under a plain perspective a point's clip w is its distance in front of the eye. Where fog turns all
// beyond some distance into the clear colour and nothing brighter lies farther, a scene sets this to
// that distance while it draws, so that pieces wholly beyond it are left out as unseen; infinite
// otherwise.
extern double unseenBeyond;

// ---- Seeded assemblies ----

// Swaying stalk of square segments with random thorns, seeded; sway follows animTime.
void DrawThornStalk(double width, double x, double y, double z, float jitter, unsigned segments, int spare,
                    unsigned seed, float segmentHeight, float sway, float reach);
// Seeded brick wall centred on (x, y) with a backing slab; leaves the colour at 0.5 * brightness.
void DrawBrickWall(float x, float y, float z, float rotX, float rotY, float rotZ, unsigned char randomGrey,
                   float columns, float rows, float scale, int seed);
// Seeded wall with gaps (mode 0), only light shafts through the gaps (1), or both (2).
void DrawBrokenBrickWall(float x, float y, float z, float rotX, float rotY, float rotZ,
                         unsigned char randomGrey, float columns, float rows, float scale, int seed,
                         unsigned char lightShafts, unsigned char mode);
// Seeded leaning trunk of frustums (at most 100 segments) with side branches (branchMode 0 or 1).
void DrawBranchedTrunk(float x, float y, float z, float jitter, float segments, int seed,
                       unsigned char texMode, float segmentHeight, float baseRadius, int branchMode);
// The box [low, high] that holds what DrawBranchedTrunk draws with the same arguments, found without
// drawing; it leaves the generator where DrawBranchedTrunk leaves it.
void BranchedTrunkBox(float x, float y, float z, float jitter, float segments, int seed, float segmentHeight,
                      float baseRadius, int branchMode, double* low, double* high);

// ---- Composite figures ----

// Gate of two posts and a lintel with ring, hanging cones, cone wheel, sphere chain, bar and panel,
// each part bound to its textureTable slot; leaves blending off and the colour at 0.05 * brightness.
void DrawGate(float x, float y, float z, float rotY, unsigned char texPosts, unsigned char texWheel,
              unsigned char texChain, unsigned char texRing, unsigned char texCones, unsigned char texPanel,
              unsigned char texBar);
// Thick rectangular panel with an elliptical opening; arc 0 closed, 1 and 2 half openings.
void DrawHoledPanel(float x, float y, float z, float width, float height, float depth, float holeX,
                    float holeY, float spare, unsigned char arc, unsigned char texRim, unsigned char texFace);
// Two-legged figure about 25 units tall facing +z, walking with phase (degrees); one arm follows the
// song time (ms) the frame read.
void DrawWalkingFigure(float x, float y, float z, float rotX, float rotY, float rotZ, float phase,
                       double songTime);
