// The parts of the scenes that the tests reach directly: the values each scene computes from its clock
// (e = SceneElapsed, ms) and the space scene's craft. The scenes themselves are records in their own
// files, named by the schedule (scenes.h).
#pragma once

// --- Space scene's craft -------------------------------------------------------------

// Rotations are degrees about X, then Y, then Z; each leaves the matrix stack as found.

// The craft: hull, canopy, wings, pods, three engines and their flames; blending left off.
void DrawCraft(float x, float y, float z, float rotX, float rotY, float rotZ);
// One engine nacelle in the bound texture and current colour.
void DrawCraftEngine(float x, float y, float z, float rotX, float rotY, float rotZ);
// 18 blended, untextured shells brightening to the core; slices used modulo 256.
void DrawCraftFlame(float x, float y, float z, float rotX, float rotY, float rotZ, float width, float length,
                    unsigned slices);

// --- Time-dependent values the scenes compute ---------------------------------------------

int TitleCameraPath(int order);                      // 0 for orders 0-1, 1 for 2-3, 2 for 4-6
float TitleBrightness(int path, float e);            // the fade of a camera path
int TitleTextLines(float e);                         // 0, 1 (title) or 2 (title and group line)
int SpaceExtraTilt(float e, float* angle);           // 1 and the tilt angle once e > 3000, else 0
float CraftFlameWidth(unsigned ticks, float offset); // flame width from the tick count
int TowerFade(int variant, float e, float* value);   // 1 and the brightness if the variant writes it
int BubbleFade(int variant, float e, float* value);  // 1 and the brightness if the variant writes it
float BubbleY(int variant, int c, int g, float e);   // a sphere's height after rise and wrap

// 1 and the brightness if the variant writes it at e; 0 where the fade holds the last value.
int TerrainFade(int variant, float e, float* value);

// --- Wall ------------------------------------------------------------------------------

float WallFade(int variant, float e); // the brightness of a variant at e (written every frame)
int WallCameraPath(float e);          // variant 0: 0 while it tilts down at z = -61, 1 once it moves on
float WallGateHeight(float e);        // the gate rises 8 units in the first 3.6 s, then stays

// --- Walker ------------------------------------------------------------------------------

float WalkerPitch(int variant, float e); // camera rotation about X in degrees (variant 2 looks up)
float WalkerFigureX(float e);            // the walking figure's x: from -100, one unit per 96 ms

// --- Closing -----------------------------------------------------------------------------

float ClosingTravel(float e);  // variant 1's camera travel v = e/550, stopping at 47
int ClosingTextStage(float e); // variant 1: 0 no text, 1 the greetings, 2 greetings and "THE END"

// --- Credits -----------------------------------------------------------------------------

extern float corridorOffset; // camera's forward offset within one corridor segment, rewritten per frame

float CorridorOffsetAt(float e); // e/85 brought into (0, 20] by whole segments (0 at e = 0)
float CreditsFogEnd(float e);    // linear fog end; the fog start is 80 less
int CreditsTextAt(float e);      // index of the credit whose open window holds e, -1 in the gaps
