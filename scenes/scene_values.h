// Time-dependent values of the terrain, wall, walker, closing and credits scenes, as functions of the
// section-elapsed time e (SceneElapsed, ms). The scenes call these once per frame with the frame's e;
// the tests call them directly at chosen times.
#pragma once

// --- Terrain -------------------------------------------------------------------------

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
