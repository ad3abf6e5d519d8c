// What a system supplies, every call with what the program relies on: start a new system from a copy of
// this file. Everything else (the clock a capture sets, the offscreen set-up, interrupts) is the same on
// every system and lives beside base/platform.h. The bodies are the least a system can do; the tests
// build this file and check that it lists every call the headers ask of a system.
//
// A system is one folder of platform/ with a CMakeLists.txt that
// - builds tlv_platform (STATIC) from its platform layer, sound card and child processes, and links the
//   system's libraries to it PUBLIC (its OpenGL and GLU among them), which every program then gets
//   through tlv_base;
// - adds its glyph backend to tlv_text and its PNG encoder to tlv_texgen (target_sources), since those
//   draw and encode for the subsystems that hold them (gles/ builds the glyphs a second time);
// and one line in the root CMakeLists.txt adds the folder. platform/null is the smallest real one.
#include "base/platform.h"
#include "music/device.h"
#include "text/font.h"
#include "texgen/texgen.h"

// ---------------------------------------------------------------------------------------------------
// Start and end
// ---------------------------------------------------------------------------------------------------

// 1 when a display is there to show a window on; otherwise 0 with PlatformError set, and the live run
// ends with that line and exit code 1. After PlatformUseOffscreen it must succeed wherever OpenGL can
// draw at all. Called again, it does nothing and returns 1.
int PlatformInit() {
    return 0;
}

// Called before PlatformInit by captures, the texture dump, tests and benchmarks: from now on nothing
// is shown, windows draw into a buffer of their own size that glReadPixels reads, every pixel as a
// shown window would have it, and the sound card, if it opens at all, plays silently at its rate.
void PlatformUseOffscreen() {}

// Releases the display and the GL library; harmless when PlatformInit never ran. PlatformInit may
// follow again.
void PlatformShutdown() {}

// The last failure as one line of text, without the program's name or a newline.
const char* PlatformError() {
    return "no display";
}

// 1 when nothing can be shown (offscreen, or no display): then no box may wait for an answer.
int PlatformHeadless() {
    return 1;
}

// Prepares OpenGL for the windows to come (loads the library, registers a window class); 0 with
// PlatformError when there is none. Called before every window; after the first success it only
// returns 1.
int PlatformLoadGl() {
    return 0;
}

// What main returns. Where returning from main does not end the program (a browser page), this ends
// it with code.
int PlatformEndMain(int code) {
    return code;
}

// ---------------------------------------------------------------------------------------------------
// Boxes and the display mode
// ---------------------------------------------------------------------------------------------------

// Shows text under caption with the buttons and icon and waits for the answer. A caption of one space
// is no caption. Headless, it writes "tolvarin: caption: text" (or "tolvarin: text") to stderr and a
// question takes AnswerNo.
BoxAnswer PlatformMessageBox(const char*, const char*, BoxButtons buttons, BoxIcon) {
    return buttons == BoxYesNo ? AnswerNo : AnswerOk;
}

// 1 when a full-screen window of width x height at bits colour can be made next; 0 leaves the desktop
// as it is (the program then says so and runs in a window).
int PlatformSetDisplayMode(int, int, int) {
    return 0;
}

void PlatformRestoreDisplayMode() {} // the desktop's own mode again, after a full-screen window
void PlatformShowCursor(int) {}      // 0 hides the pointer over the window, 1 shows it again

// ---------------------------------------------------------------------------------------------------
// The window and its OpenGL context: one of each at a time
// ---------------------------------------------------------------------------------------------------

// Makes the window, hidden, with a client area of width x height (full screen when fullScreen is 1 and
// the mode above was set). 0 with PlatformError.
int PlatformCreateWindow(const char*, int, int, int) {
    return 0;
}

// An OpenGL 1.1 context on the window, current on this thread: colorBits as 8 or 5 bits a channel, no
// alpha, no stencil, depthBits of depth, double buffered, with immediate mode, display lists and
// glBitmap (a compatibility profile, or the program's GL layer). 0 with PlatformError and nothing
// left current.
int PlatformCreateGlContext(int, int) {
    return 0;
}

void PlatformShowWindow() {}    // shows and raises the window (never offscreen)
void PlatformDestroyWindow() {} // the context first, then the window; events of the old one are dropped

int PlatformHasWindow() {
    return 0;
}

// The drawable size in pixels; 0 x 0 without a window.
void PlatformGetClientSize(int* width, int* height) {
    *width = 0;
    *height = 0;
}

// Presents the frame drawn, then takes in what the system sent meanwhile, so that the window stays
// responsive while the program is busy between two frames (the loading screen).
void PlatformSwapBuffers() {}

// ---------------------------------------------------------------------------------------------------
// Events, keys
// ---------------------------------------------------------------------------------------------------

// The next event: quits that PlatformPostQuit queued first, then the window's own (EventClose for the
// close box or the system's request to end, EventMinimize, EventResize with the new client size,
// EventToggleScreen once per Alt+Enter press). 0 when none waits, which is the turn to draw a frame.
int PlatformNextEvent(PlatformEvent*) {
    return 0;
}

void PlatformWaitEvent() {} // blocks until an event waits; returns at once when a quit is queued
void PlatformPostQuit() {}  // queues EventQuit

// 1 when Escape is down now or was pressed since the previous call, even while the program was busy
// (a press during the loading screen counts); the press is then forgotten.
int PlatformEscapeDown() {
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Time and threads
// ---------------------------------------------------------------------------------------------------

// Milliseconds of a monotonic clock since some start, wrapping at 2^32.
unsigned PlatformSystemTicks() {
    return 0;
}

void PlatformDelay(unsigned) {} // sleeps about that many milliseconds
void PlatformRaiseThreadPriority() {
} // the calling thread (the mixer) as high as allowed; a refusal is ignored

// ---------------------------------------------------------------------------------------------------
// The encoder process
// ---------------------------------------------------------------------------------------------------

// 1 when PATH holds the program (name without a suffix: the system adds its own).
int PlatformFindProgram(const char*) {
    return 0;
}

// Starts argv[0] from PATH with argv (null-terminated), never through a shell, its standard input a
// pipe that *process now holds; 1 on success. A system that cannot start programs returns 0 and the
// export says why.
int PlatformStartProcess(PlatformProcess* process, const char* const*) {
    *process = PlatformProcess{-1, -1};
    return 0;
}

// Writes all of data; 0 once the program has stopped reading (never a signal that ends this process).
int PlatformWriteProcess(PlatformProcess*, const void*, size_t) {
    return 0;
}

void PlatformStopProcess(PlatformProcess*) {} // asks the program to end now

// Closes its input, waits for it and forgets it; 1 when it exited with 0.
int PlatformFinishProcess(PlatformProcess*) {
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// The sound card (music/device.h)
// ---------------------------------------------------------------------------------------------------

// Plays one looping buffer of 16-bit stereo frames and counts the bytes it has consumed since start; the
// mixer thread polls that count every 5 ms and refills behind it. open returns 0 when no card can play
// at the rate, and the music then runs on the silent clock stand-in. Offscreen (PlatformUseOffscreen)
// a card must not be heard. start's buffer must not be read after silence; position is called from
// another thread than start and must never go back while playing.
static int CardOpen(unsigned) {
    return 0;
}
static void CardClose() {}
static void CardStart(const short*, int) {}
static void CardSilence() {}
static uint64_t CardPosition() {
    return 0;
}
static void CardWritten() {}

const AudioDevice soundCardDevice = {DeviceSdl, "template",  CardOpen,     CardClose,
                                     CardStart, CardSilence, CardPosition, CardWritten};

// ---------------------------------------------------------------------------------------------------
// Glyphs (text/font.h) and the PNG encoder (texgen/texgen.h), added to tlv_text and tlv_texgen
// ---------------------------------------------------------------------------------------------------

// Compiles display lists base .. base + 95 on the current context, one per code 32..127: the code's
// glyph of the bold face faceName at a character height of pixelSize, as glBitmap with the glyph's
// offsets and advance. A missing face falls back to a bold sans face with one warning on stderr.
// platform/freetype does this on any system with FreeType, given a face finder.
void BuildGlyphLists(unsigned int, const char*, int) {}

// Encodes the 8-bit RGBA image into png (replacing what it held) as an 8-bit RGB PNG, the alpha left
// out, its rows top down or, with bottomUp, bottom up as glReadPixels gives them; 1 on success. It
// may run on several capture threads at once. platform/linux (libpng) and platform/stb
// (stb_image_write) are the two there are.
int EncodePng(int, int, const unsigned char*, int, std::vector<unsigned char>*) {
    return 0;
}
