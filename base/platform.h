// The platform layer: the one window with its OpenGL context, its events, message boxes, the
// display mode, the keyboard, the millisecond clock, thread priority, the child process that
// capture feeds and the interrupt requests of offline jobs. Each system implements it in its own
// folder of platform/ (linux, web, win32 and null; the SDL2 parts that Linux and the browser share
// are in platform/sdl), and platform/template.cpp lists every call a system supplies with its
// contract; offscreen.cpp, interrupt.cpp and ticks.cpp beside this header are the same on every
// system. The rest of the program reaches the system through this header and three narrower ones (the
// sound card of music/device.h, the glyphs of text/font.h, the PNG encoder of texgen/png.h); only
// app/main.cpp knows that the browser's GL cannot read textures back. The browser's backend reaches
// into the program's GL layer (gles/) to start it and draw what it holds.
#pragma once

#include <cstddef>

// What the window tells the program, one event at a time.
enum PlatformEventType {
    EventNone,
    EventQuit,        // the loop's end, queued by PlatformPostQuit
    EventClose,       // the close box, or the system asking the program to end
    EventMinimize,    // nothing can be seen until the next EventResize
    EventResize,      // shown, restored, maximised or resized: width and height are the client size
    EventToggleScreen // Alt+Enter: switch between full screen and windowed
};

struct PlatformEvent {
    PlatformEventType type;
    int width;
    int height;
};

enum BoxButtons { BoxOk, BoxYesNo };
enum BoxIcon { BoxNoIcon, BoxQuestion, BoxWarning };
enum BoxAnswer { AnswerNone, AnswerOk, AnswerYes, AnswerNo }; // AnswerNone: closed without a button

int PlatformInit(); // 1 when a video driver is up; 0 (with PlatformError) when no display
// Before PlatformInit: no display and no sound card are used. Windows are never shown and draw into a
// buffer of their own size that glReadPixels reads; the sound card is a silent one that still plays at
// its rate, or the clock stand-in. Capture, the texture dump, tests and benchmarks run this way.
void PlatformUseOffscreen();
// The whole offscreen set-up in one call: PlatformUseOffscreen, PlatformInit, a hidden window of that
// size with a current GL context (32-bit colour, 16-bit depth). 0 with PlatformError; the context
// ends with PlatformDestroyWindow.
int PlatformOpenOffscreenGl(int width, int height);
void PlatformShutdown();     // releases the display and the GL library
const char* PlatformError(); // the last failure as one line of text
int PlatformHeadless();      // 1 when nothing can be shown (offscreen, or no display): no box either
int PlatformLoadGl();        // prepares OpenGL for windows; 0 when no GL library is available
// Shows the box and waits for its answer. Headless, the text goes to stderr instead and a question takes
// its "No", so nothing waits for a person who is not there.
BoxAnswer PlatformMessageBox(const char* text, const char* caption, BoxButtons buttons, BoxIcon icon);

int PlatformSetDisplayMode(int width, int height, int bits); // 1 when the next window may switch to it
void PlatformRestoreDisplayMode();                           // back to the desktop mode
void PlatformShowCursor(int show);

// The window is created hidden with its size as given; fullScreen uses the mode set above.
int PlatformCreateWindow(const char* title, int width, int height, int fullScreen);
int PlatformCreateGlContext(int colorBits, int depthBits); // and makes it current
void PlatformShowWindow();
void PlatformDestroyWindow(); // context first, then the window
int PlatformHasWindow();
void PlatformGetClientSize(int* width, int* height);
// Presents the frame, and takes in what the system has sent meanwhile so that the window stays
// responsive while the program is busy (the loading screen presents between textures).
void PlatformSwapBuffers();

// Takes the next event: 1 when one was taken; 0 when none waits, which is the caller's turn to draw a
// frame. The quits PlatformPostQuit queued come before the window's own events.
int PlatformNextEvent(PlatformEvent* event);
void PlatformWaitEvent(); // blocks until an event is waiting
void PlatformPostQuit();  // queues EventQuit

// Escape down now, or pressed since the previous call (the latter is then forgotten).
int PlatformEscapeDown();

unsigned PlatformTicks();       // milliseconds since start, or the capture clock while set
unsigned PlatformSystemTicks(); // the system's own milliseconds since start, whatever clock is set
void PlatformDelay(unsigned ms);
void PlatformSetTickSource(unsigned (*source)()); // null restores the real clock

// Raises the calling thread to the highest priority the system grants; a refusal is ignored.
void PlatformRaiseThreadPriority();

// A program started without a shell and fed through its standard input (capture's video encoder).
struct PlatformProcess {
    long long id;    // the process (id or handle); -1 when none was started
    long long input; // the write end of its standard input; -1 once closed
};

int PlatformFindProgram(const char* name); // 1 when PATH holds that program ("ffmpeg": ffmpeg.exe on Windows)
// Starts argv[0], found on PATH, with the null-terminated argv; its standard input is a pipe. 1 on success.
int PlatformStartProcess(PlatformProcess* process, const char* const* argv);
// Writes all of data to its standard input; 0 once the program has stopped reading.
int PlatformWriteProcess(PlatformProcess* process, const void* data, size_t size);
void PlatformStopProcess(PlatformProcess* process);  // asks it to end now
int PlatformFinishProcess(PlatformProcess* process); // closes its input and waits; 1 when it exited with 0

// What main returns: code. A browser page learns of the program's end only through an exit (a main
// that waited for animation frames returns into nothing), so there the process ends here.
int PlatformEndMain(int code);

// From now on Ctrl+C and termination requests only set a flag that PlatformInterrupted returns (1
// once one came): an offline job checks it between steps and removes its partial outputs.
void PlatformCatchInterrupts();
int PlatformInterrupted();
