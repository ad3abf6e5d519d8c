// Timeline and scenes: the schedule that picks a scene from the song's order index, and the section
// clock the scenes time themselves by. Each scene file exports one Scene record, which only the
// schedule (timeline.cpp) names; what the scenes compute on the way to a frame is in scene_parts.h.
#pragma once

#include <string>

// --- Frame clock -------------------------------------------------------------
// RunTimeline reads the song position once per frame; every scene reads these
// instead of querying the music again, so one frame never mixes two positions.

extern int frameOrder;   // MusicOrder() as read at the start of this frame
extern double frameTime; // MusicTime() as read at the start of this frame, ms

// --- Timeline ----------------------------------------------------------------

// One scene. Draw runs Advance before it draws anything, so a frame replayed with Advance alone leaves
// the next frame what a drawn one leaves.
struct Scene {
    const char* name;
    void (*Advance)(int variant); // writes what the scene carries to the next frame (brightness, the clocks)
    void (*Draw)(int variant);    // Advance, then the picture
};

// One row of the schedule: orders firstOrder..lastOrder draw scene(variant).
struct ScheduleRow {
    int firstOrder;
    int lastOrder;     // inclusive; the last row runs to the end of any song
    int startsSection; // 1: the row's first order starts a section, before the scene reads the clock
    const Scene* scene;
    int variant; // -1 for the scenes that take no variant
};

void RunTimeline();                         // reads the song position, draws this frame's scene
void RunTimelineAt(int order, double time); // draws the scene for a given song position

// A frame at a song position without drawing: the section start it records and what the scene's
// Advance leaves for the next frame. A seek replays the frames it skips with this.
void AdvanceTimeline(int order, double time);
const ScheduleRow& FindScheduleRow(int order); // the schedule row that covers an order index
int RecordsSectionStart(int order);            // 1 when the first frame of this order starts a section
// The order whose first frame starts the section an order plays in; 0 for the section the piece opens with.
int SectionFirstOrder(int order);
int ScheduleRowCount();
const ScheduleRow& ScheduleRowAt(int index); // rows in the order the piece plays them
// The row's name in figures, listings and tests: the scene's name, with ".variant" for a scene the
// schedule draws in more than one variant ("tower.0", "credits").
std::string ScheduleRowName(const ScheduleRow& row);
const Scene* FindScene(const char* name); // nullptr for a name no row draws

// --- Section clock -------------------------------------------------------------

extern int sectionOrder;       // highest order index whose section start was recorded
extern float sectionStartTime; // song time (ms) of the frame that recorded it

void MarkSectionStart();                         // records a section start if the frame's order rose
void MarkSectionStartAt(int order, double time); // the same rule for a given order and time
float SceneElapsed();                            // ms of song time since the current section began
float RandomUpTo(float x);                       // one rand() as a value in [0, x) in steps of 1/1000
