// The small scenes of gles_scenes.inc, once through the system's OpenGL and once through our layer.
#pragma once

#include <vector>

const int glesSceneCount = 14;
const int glesSceneWidth = 160;
const int glesSceneHeight = 120;

const char* GlesSceneName(int index);
// Draws one scene on the current context (a compatibility one, or ES 3.0 with GlesInit done) and reads
// it back as RGBA rows, bottom first.
std::vector<unsigned char> DrawReferenceScene(int index);
std::vector<unsigned char> DrawLayerScene(int index);
