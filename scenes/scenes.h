// Timeline and scenes: the schedule that picks a scene from the song's order
// index, the section clock the scenes time themselves by, and the ten scenes.
#pragma once

// --- Frame clock -------------------------------------------------------------
// RunTimeline reads the song position once per frame; every scene reads these
// instead of querying the music again, so one frame never mixes two positions.

extern int frameOrder;   // MusicOrder() as read at the start of this frame
extern double frameTime; // MusicTime() as read at the start of this frame, ms

// --- Timeline ----------------------------------------------------------------

// Which scene a schedule row draws.
enum SceneId {
    sceneTitle,
    sceneSpace,
    sceneTower,
    sceneWheel,
    sceneBubble,
    sceneTerrain,
    sceneWall,
    sceneWalker,
    sceneClosing,
    sceneCredits
};

// Who records the section start of a schedule row, always at the row's first order.
enum SectionMark {
    markNone,     // the row continues the running section
    markTimeline, // RunTimeline records it before calling the scene
    markScene     // the scene records it itself before reading the clock
};

// One row of the schedule: orders firstOrder..lastOrder draw scene(variant).
struct ScheduleRow {
    int firstOrder;
    int lastOrder; // inclusive; the last row runs to the end of any song
    SectionMark mark;
    SceneId scene;
    int variant; // -1 for the scenes that take no variant
};

void RunTimeline();                            // reads the song position, draws this frame's scene
void RunTimelineAt(int order, double time);    // draws the scene for a given song position

// A frame at a song position without drawing: the section start it records and every value it leaves
// for the next frame (brightness, animTime, spinAngle, swayValue), exactly as RunTimelineAt leaves
// them. A seek replays the frames it skips with this.
void AdvanceTimeline(int order, double time);
const ScheduleRow& FindScheduleRow(int order); // the schedule row that covers an order index
int RecordsSectionStart(int order);            // 1 when the first frame of this order starts a section

// --- Section clock -------------------------------------------------------------

extern int sectionOrder;       // highest order index whose section start was recorded
extern float sectionStartTime; // song time (ms) of the frame that recorded it

void MarkSectionStart();                         // records a section start if the frame's order rose
void MarkSectionStartAt(int order, double time); // the same rule for a given order and time
float SceneElapsed();                            // ms of song time since the current section began
float RandomUpTo(float x);                       // one rand() as a value in [0, x) in steps of 1/1000

// --- Scenes ----------------------------------------------------------------------

void DrawTitleScene();              // ground disc, thorn stalks, tufts; the title texts
void DrawSpaceScene();              // glowing shells, nebula, stars, drifting spheres, craft
void DrawTowerScene(int variant);   // the shrine with its crown of spinning rings
void DrawWheelScene(int variant);   // walled courtyard with cone wheels and a sphere halo
void DrawBubbleScene(int variant);  // 200 translucent spheres before a two-sided glow
void DrawTerrainScene(int variant); // height-field landscape with waving water
void DrawWallScene(int variant);    // brick hall with a mirroring floor and a rising gate
void DrawWalkerScene(int variant);  // a figure walking through a wood of branched trees
void DrawClosingScene(int variant); // the floating island; variant 1 adds greetings and the end
void DrawCreditsScene();            // fogged corridor flight with the credits texts

// --- Space scene's craft -------------------------------------------------------------

// Rotations are degrees about X, then Y, then Z; each leaves the matrix stack as found.

// The craft: hull, canopy, wings, pods, three engines and their flames; blending left off.
void DrawCraft(float x, float y, float z, float rotX, float rotY, float rotZ);
// One engine nacelle in the bound texture and current colour.
void DrawCraftEngine(float x, float y, float z, float rotX, float rotY, float rotZ);
// 18 blended, untextured shells brightening to the core; slices used modulo 256.
void DrawCraftFlame(float x, float y, float z, float rotX, float rotY, float rotZ, float width, float length,
                    unsigned slices);

// --- Time-dependent values the scenes compute (e = SceneElapsed, ms) -----------------

void SetTitleClocks(); // animTime, spinAngle and swayValue from the frame's song time, as the title sets them
void SetWheelClocks(); // the same values as the wheel scene sets them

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
