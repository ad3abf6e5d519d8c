// The platform layer: the one window with its OpenGL context, its events, message boxes, the
// display mode, the keyboard, the millisecond clock, thread priority, the child process that
// capture feeds and the interrupt requests of offline jobs. Each system implements it in its own
// folder of platform/ (linux, web and win32; the SDL2 parts that Linux and the browser share are in
// platform/sdl); offscreen.cpp, interrupt.cpp and ticks.cpp beside this header are the same on every
// system. The rest of the program reaches the system through this header, except app/main.cpp, which
// has parts of its own for the browser; and the browser backend reaches into the program's GL layer
// (gles/) to start it and draw what it holds.
#pragma once

#include <cstddef>

enum PlatformMessageType {
    MsgNone,
    MsgQuit,        // the loop's end, posted by PlatformPostQuit
    MsgClose,       // the close box, or the system asking the program to end
    MsgSize,        // param: SizeRestored, SizeMinimized or SizeMaximized; width/height: client size
    MsgKeyDown,     // param: virtual-key code (above 255 for keys without one)
    MsgKeyUp,       // param: virtual-key code
    MsgToggleScreen // Alt+Enter: switch between full screen and windowed
};

enum { SizeRestored = 0, SizeMinimized = 1, SizeMaximized = 2 };

struct PlatformMessage {
    int type;
    int param;
    int width;
    int height;
};

// Message box buttons and icons, combined as flags; results.
enum { BoxOk = 0, BoxYesNo = 1, BoxIconQuestion = 0x20, BoxIconWarning = 0x30 };
enum { BoxResultOk = 1, BoxResultYes = 6, BoxResultNo = 7, BoxResultNone = 0 };

int PlatformInit(); // 1 when a video driver is up; 0 (with PlatformError) when no display
// Before PlatformInit: no display and no sound card are used. Windows are never shown and draw into a
// buffer of their own size that glReadPixels reads; the sound card is a silent one that still plays at
// its rate, or the clock stand-in. Capture, the texture dump, tests and benchmarks run this way.
void PlatformUseOffscreen();
// The whole offscreen set-up in one call: PlatformUseOffscreen, PlatformInit, a hidden window of that
// size with a current GL context (32-bit colour, 16-bit depth). 0 with PlatformError; the context
// ends with PlatformDestroyWindow.
int PlatformOpenOffscreenGl(int width, int height);
void PlatformShutdown();     // releases the video subsystem
const char* PlatformError(); // the last failure as one line of text
int PlatformHeadless();      // 1 on the offscreen or dummy driver: no box can be shown
int PlatformLoadGl();        // prepares OpenGL for windows; 0 when no GL library is available
int PlatformMessageBox(const char* text, const char* caption, int flags); // stderr when headless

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
void PlatformSwapBuffers(); // presents the back buffer and pumps pending events

int PlatformPeekMessage(PlatformMessage* message); // 1 when a message was taken
void PlatformWaitMessage();                        // blocks until a message is waiting
void PlatformPostQuit();                           // queues MsgQuit behind the waiting messages
void PlatformPostMessage(const PlatformMessage* message);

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

// From now on Ctrl+C and termination requests only set a flag that PlatformInterrupted returns (1
// once one came): an offline job checks it between steps and removes its partial outputs.
void PlatformCatchInterrupts();
int PlatformInterrupted();
