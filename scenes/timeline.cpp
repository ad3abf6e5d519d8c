// The schedule from order index to scene, the section clock and the frame clock.
#include "scenes/scenes.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "base/runtime.h"
#include "music/music.h"

int frameOrder = 0;
double frameTime = 0.0;

int sectionOrder = 0;
float sectionStartTime = 0.0f;

extern const Scene titleScene, spaceScene, towerScene, wheelScene, bubbleScene, terrainScene, wallScene,
    walkerScene, closingScene, creditsScene;

// The piece, scene by scene. Rows are tested top to bottom; they neither overlap nor leave gaps from
// order 0 upwards.
// clang-format off
static const ScheduleRow scheduleRows[] = {
    // orders      starts a section  scene          variant
    {0, 1,         0,                &titleScene,   -1},
    {2, 3,         1,                &titleScene,   -1},
    {4, 6,         0,                &titleScene,   -1},
    {7, 8,         1,                &spaceScene,   -1},
    {9, 9,         1,                &towerScene,    0},
    {10, 11,       0,                &wheelScene,    1},
    {12, 13,       0,                &towerScene,    1},
    {14, 15,       1,                &towerScene,    2},
    {16, 16,       1,                &bubbleScene,   0},
    {17, 17,       1,                &bubbleScene,   1},
    {18, 19,       0,                &bubbleScene,   2},
    {20, 20,       1,                &terrainScene,  1},
    {21, 23,       1,                &terrainScene,  0},
    {24, 24,       1,                &wallScene,     0},
    {25, 25,       1,                &wallScene,     1},
    {26, 26,       1,                &wallScene,     2},
    {27, 27,       1,                &walkerScene,   2},
    {28, 29,       1,                &walkerScene,   0},
    {30, 31,       1,                &closingScene,  0},
    {32, 34,       1,                &creditsScene, -1},
    {35, INT_MAX,  1,                &closingScene,  1},
};
// clang-format on
static const int scheduleRowCount = sizeof scheduleRows / sizeof scheduleRows[0];

const ScheduleRow& FindScheduleRow(int order) {
    for (const ScheduleRow& row : scheduleRows) {
        if (order >= row.firstOrder && order <= row.lastOrder) return row;
    }
    // Only a negative index gets here, which the song never reports.
    return scheduleRows[0];
}

int RecordsSectionStart(int order) {
    const ScheduleRow& row = FindScheduleRow(order);
    return row.startsSection && order == row.firstOrder;
}

int SectionFirstOrder(int order) {
    while (order > 0 && !RecordsSectionStart(order)) order--;
    return order;
}

int ScheduleRowCount() {
    return scheduleRowCount;
}

const ScheduleRow& ScheduleRowAt(int index) {
    return scheduleRows[index];
}

std::string ScheduleRowName(const ScheduleRow& row) {
    std::string name = row.scene->name;
    for (const ScheduleRow& other : scheduleRows) {
        if (other.scene == row.scene && other.variant != row.variant)
            return name + "." + std::to_string(row.variant);
    }
    return name;
}

const Scene* FindScene(const char* name) {
    for (const ScheduleRow& row : scheduleRows) {
        if (std::strcmp(row.scene->name, name) == 0) return row.scene;
    }
    return nullptr;
}

void RunTimeline() {
    RunTimelineAt(MusicOrder(), MusicTime());
}

// Both a drawn and a replayed frame start here, so they record the same section starts. A row's section
// starts at its first order only: orders 8, 36 and above record nothing of their own.
static const ScheduleRow& BeginFrame(int order, double time) {
    frameOrder = order;
    frameTime = time;
    if (RecordsSectionStart(order)) MarkSectionStart();
    return FindScheduleRow(order);
}

void RunTimelineAt(int order, double time) {
    const ScheduleRow& row = BeginFrame(order, time);
    row.scene->Draw(row.variant);
}

void AdvanceTimeline(int order, double time) {
    const ScheduleRow& row = BeginFrame(order, time);
    row.scene->Advance(row.variant);
}

void MarkSectionStart() {
    MarkSectionStartAt(frameOrder, frameTime);
}

void MarkSectionStartAt(int order, double time) {
    // The clock only moves forward: a song that jumps back keeps the last section running.
    if (order > sectionOrder) {
        sectionOrder = order;
        sectionStartTime = (float)time;
    }
}

float SceneElapsed() {
    return (float)(frameTime - sectionStartTime);
}

float RandomUpTo(float x) {
    // Rounded, not truncated: 0.21f * 1000 is 209.99999 in binary and must give 210 steps.
    int n = (int)std::lround((double)x * 1000.0);
    // Below one step there is nothing to draw from; a remainder by zero would trap.
    if (n <= 0) return 0.0f;
    return (float)(Rand() % n / 1000.0);
}
