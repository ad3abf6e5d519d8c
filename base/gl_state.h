// The fixed OpenGL state and the letterboxed viewport, shared by the window and the test helper.
#pragma once

void ApplyFixedGlState();              // every GL setting of start-up, in order, without the music
void ResizeViewport(int width, int height); // the picture band and the projection for a client size
