// A hidden window with the program's OpenGL state, for tests that draw.
#pragma once

// Opens a hidden window of the given client size on the offscreen driver, with a compatibility
// context, the fixed GL state and the viewport of that size. 1 on success.
int OpenTestGlContext(int width, int height);
// Ends the context, the window and the video subsystem, and with them the GL driver's threads.
void CloseTestGlContext();
