// The schedule from order index to scene, the section clock and the frame clock.
#include "scenes/scene_parts.h"
#include "scenes/scenes.h"

#include <climits>
#include <cmath>

#include <GL/gl.h>

#include "base/runtime.h"
#include "texgen/texgen.h"
#include "music/music.h"

int frameOrder = 0;
double frameTime = 0.0;

int sectionOrder = 0;
float sectionStartTime = 0.0f;

// Rows are tested top to bottom; they neither overlap nor leave gaps from order 0 upwards.
static const ScheduleRow scheduleRows[] = {
    {0, 1, markNone, sceneTitle, -1},
    {2, 3, markScene, sceneTitle, -1},
    {4, 6, markNone, sceneTitle, -1},
    {7, 8, markTimeline, sceneSpace, -1},
    {9, 9, markScene, sceneTower, 0},
    {10, 11, markNone, sceneWheel, 1},
    {12, 13, markNone, sceneTower, 1},
    {14, 15, markTimeline, sceneTower, 2},
    {16, 16, markScene, sceneBubble, 0},
    {17, 17, markScene, sceneBubble, 1},
    {18, 19, markNone, sceneBubble, 2},
    {20, 20, markTimeline, sceneTerrain, 1},
    {21, 23, markTimeline, sceneTerrain, 0},
    {24, 24, markTimeline, sceneWall, 0},
    {25, 25, markTimeline, sceneWall, 1},
    {26, 26, markTimeline, sceneWall, 2},
    {27, 27, markTimeline, sceneWalker, 2},
    {28, 29, markTimeline, sceneWalker, 0},
    {30, 31, markTimeline, sceneClosing, 0},
    {32, 34, markTimeline, sceneCredits, -1},
    {35, INT_MAX, markTimeline, sceneClosing, 1},
};

const ScheduleRow& FindScheduleRow(int order) {
    for (const ScheduleRow& row : scheduleRows) {
        if (order >= row.firstOrder && order <= row.lastOrder) return row;
    }
    // Only a negative index gets here, which the song never reports.
    return scheduleRows[0];
}

int RecordsSectionStart(int order) {
    const ScheduleRow& row = FindScheduleRow(order);
    return row.mark != markNone && order == row.firstOrder;
}

void RunTimeline() {
    RunTimelineAt(MusicOrder(), MusicTime());
}

void RunTimelineAt(int order, double time) {
    frameOrder = order;
    frameTime = time;
    const ScheduleRow& row = FindScheduleRow(order);
    // A row's section starts at its first order only: orders 8, 36 and above record nothing of their own.
    if (row.mark == markTimeline && order == row.firstOrder) MarkSectionStart();
    switch (row.scene) {
    case sceneTitle:
        DrawTitleScene();
        break;
    case sceneSpace:
        DrawSpaceScene();
        break;
    case sceneTower:
        DrawTowerScene(row.variant);
        break;
    case sceneWheel:
        DrawWheelScene(row.variant);
        break;
    case sceneBubble:
        DrawBubbleScene(row.variant);
        break;
    case sceneTerrain:
        DrawTerrainScene(row.variant);
        break;
    case sceneWall:
        DrawWallScene(row.variant);
        break;
    case sceneWalker:
        DrawWalkerScene(row.variant);
        break;
    case sceneClosing:
        DrawClosingScene(row.variant);
        break;
    case sceneCredits:
        DrawCreditsScene();
        break;
    }
}

void AdvanceTimeline(int order, double time) {
    frameOrder = order;
    frameTime = time;
    // Every section start, a scene's own included, is recorded before anything reads the clock.
    if (RecordsSectionStart(order)) MarkSectionStartAt(order, time);
    const ScheduleRow& row = FindScheduleRow(order);
    float e = SceneElapsed();
    float fade;
    // What each scene writes before it draws; where it writes nothing the previous frame's value stays.
    switch (row.scene) {
    case sceneTitle:
        SetTitleClocks();
        if (TitleCameraPath(order) >= 0) brightness = TitleBrightness(TitleCameraPath(order), e);
        break;
    case sceneWheel:
        SetWheelClocks();
        brightness = 1.0f;
        break;
    case sceneTower:
        if (TowerFade(row.variant, e, &fade)) brightness = fade;
        break;
    case sceneBubble:
        if (BubbleFade(row.variant, e, &fade)) brightness = fade;
        break;
    case sceneTerrain:
        TerrainFade(row.variant, e, &brightness);
        break;
    case sceneWall:
        brightness = WallFade(row.variant, e);
        break;
    case sceneWalker:
        break;
    case sceneSpace:
    case sceneClosing:
    case sceneCredits:
        brightness = 1.0f;
        break;
    }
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
