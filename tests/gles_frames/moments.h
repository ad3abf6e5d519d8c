// Moments of every scene, drawn by the same code once through the system's OpenGL (scene_moments)
// and once through our layer on OpenGL ES 3.0 (test_gles_frames).
#pragma once

#include <string>
#include <vector>

struct SceneMoment {
    std::string name;
    int order;          // the song's order index
    double time;        // song time, ms
    float sectionStart; // song time at which the scene's section began
};

// The middle of every row of the schedule, then the moments where a row shows more than its middle;
// empty in a build without the song.
std::vector<SceneMoment> SceneMoments();
const int momentWidth = 320;
const int momentHeight = 240;

// On the current context: the program's fixed GL state, the picture band, a fixed tick count (the
// space scene's flames follow it) and the real texture set.
void PrepareMoments();
// One moment as RGBA rows, bottom first. It is drawn twice from the same generator state and read
// after the second time, so that what a scene leaves for the next frame is the scene's own.
std::vector<unsigned char> DrawMoment(const SceneMoment& moment);
