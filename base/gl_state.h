// The fixed OpenGL state and the letterboxed viewport, shared by the window and the test helper.
#pragma once

void ApplyFixedGlState();                   // every GL setting of start-up, in order, without the music
void ResizeViewport(int width, int height); // the picture band and the projection for a client size

// 1 draws everything the plain way: blending by source alpha and every layer at full resolution. The
// tests and the scene benchmark compare the faster drawing with it; the program leaves it at 0.
extern int plainDrawing;
void SetPlainDrawing(int on); // sets the switch and the blend function that goes with it
