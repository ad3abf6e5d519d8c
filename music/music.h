// The music facade: one embedded song, started once, and the song clock of what is heard now.
#pragma once

struct Song;

Song* MusicInit();  // installs the module source, opens the output, loads the song (no playback)
int MusicPlay();    // starts the song from its beginning; the song clock starts here
void MusicStop();   // stops the output and frees the song; harmless when repeated
double MusicTime(); // song time of the block being heard, in milliseconds; 0 when stopped
int MusicOrder();   // order index of the block being heard, 0..255
int MusicRow();     // pattern row of the block being heard, 0..255

// The end of the piece: the first frame whose song clock has passed this is the last one drawn.
const double musicEndMs = 267000.0;

// Where the audio goes (MusicSelectDevice).
enum DeviceKind {
    DeviceSdl,   // the sound card: an SDL audio device (waveOut in the Windows build)
    DeviceClock, // silent; consumes the output rate in frames a second of the monotonic clock
    DeviceManual // silent; consumes exactly the frames its caller hands it (capture, tests)
};

// Playback reliability, offline capture and tests.
unsigned MusicUnderruns();         // blocks the device reached before they were refilled, since MusicPlay
const char* MusicDeviceName();     // "sdl", "clock" or "manual" once the output is open, else "none"
int MusicSelectDevice(int kind);   // a DeviceKind for the output (reopened if idle); 0 while playing
void MusicStartAt(double seconds); // the next MusicPlay first mixes this much audio silently, in whole blocks
// Seeking: calls visit with the order and song time heard at audio frames 0, step, 2 step, ... below
// end of a play from the beginning, found by running only the song's ticks on a copy of it: many times
// quicker than playing there. 0 (nothing visited) while the music plays or when the song cannot load.
int MusicWalkPositions(long long step, long long end, void (*visit)(int order, double time, void* data),
                       void* data);
// Manual device: plays frames (16-bit stereo copied into heard unless null), then refills on this thread.
void MusicAdvance(int frames, short* heard);
