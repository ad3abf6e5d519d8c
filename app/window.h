// The application shell: the one window and its OpenGL context, the message loop and the frame.
#pragma once

// The window itself and its context belong to the platform layer, which keeps one of each; this is
// what the program asks of them and the state it tracks.
struct AppWindow {
    const char* title; // "Tolvarin"
    int width;         // requested client width: 1024
    int height;        // requested client height: 768
    int bitsPerPixel;  // 32
    int fullScreen;    // 1 while the window is full screen over a switched display
    int active;        // 0 while minimised
    unsigned lastTick; // tick count at creation and at each paint
};

extern int keepRunning;    // cleared by every quit request; a loop ending with it set re-creates the window
extern int wantFullScreen; // the mode of the next creation; flipped by the toggle
extern AppWindow* mainWindow;         // set by InitGlState
extern unsigned char firstFrameDone;  // set once the first frame has built the textures
extern unsigned char rebuildTextures; // set when a re-created context must build the textures again

struct AppOptions {
    int screenMode;              // -1: ask, 0: windowed, 1: full screen
    const char* dumpTexturesDir; // --dump-textures: write the texture set and quit
    double startSeconds;         // --start: live playback begins this far into the audio
    // Offline capture: any of the three outputs selects it.
    const char* framesDir;  // --frames: PNG per frame
    const char* exportPath; // --export: H.264 + AAC video through ffmpeg
    const char* wavPath;    // --wav: the audio of the captured range
    double fromSeconds;     // --from: first frame's audio position
    double toSeconds;       // --to: end of the range; negative: the song's end test
    int fps;                // --fps
    int width, height;      // --size
};

int AppMain(const AppOptions* options); // the whole run; returns the exit code
// Fills the record as the entry routine does: zeroed, "Tolvarin", 32 bits, windowed.
void InitAppWindow(AppWindow* window, int width, int height);
int RegisterAppClass();                              // 1, or 0 after the failure box
int SetDisplayMode(int width, int height, int bits); // 1 when the display switched
int CreateAppWindow(AppWindow* window);              // 1, or 0 with the window and its context released
int DestroyAppWindow(AppWindow* window);             // restores the display mode when full screen; 1
int InitGlState(AppWindow* window);                  // the fixed GL state, then the music; 1
void RequestQuit(AppWindow* window);                 // queues the loop's end and clears keepRunning
int WindowProc(AppWindow* window, const struct PlatformEvent* event); // one event
void RunMessageLoop(AppWindow* window);                               // until the quit event
void PaintFrame(AppWindow* window); // the paint branch: Escape test, DrawFrame, swap
void DrawFrame();                   // one frame; the first also builds textures and starts music
void StartPiece();                  // the first frame's part: clear, textures, a seek's replay, music
