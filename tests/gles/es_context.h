// A hidden window with an OpenGL ES 3.0 context and our layer set up on it, for the tests that draw
// through the layer.
#pragma once

int OpenEsContext(int width, int height); // 1 on success; 0 when the driver has no ES 3.0 context
void CloseEsContext();
