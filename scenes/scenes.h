// Timeline and scenes: the schedule that picks a scene from the song's order
// index, the section clock the scenes time themselves by, and the ten scenes.
// What the scenes compute on the way to a frame is in scene_parts.h.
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

void RunTimeline();                         // reads the song position, draws this frame's scene
void RunTimelineAt(int order, double time); // draws the scene for a given song position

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
