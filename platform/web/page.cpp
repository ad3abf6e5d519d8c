// What the page (web/page.js) and the browser test call in the program.
#include "gles/gles.h"
#include "music/music.h"

#include <emscripten.h>

// The music clock, which shows the browser test that the sound is playing.
extern "C" EMSCRIPTEN_KEEPALIVE double TolvarinMusicTime() {
    return MusicTime();
}

// Draws the layer has sent, for the page's report: how well a frame's calls were batched.
extern "C" EMSCRIPTEN_KEEPALIVE int TolvarinDrawCount() {
    return GlesDrawCount();
}
