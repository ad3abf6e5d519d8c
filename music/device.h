// The audio output of the player. Underneath, the device layer: something that plays one looping buffer
// of 16-bit stereo PCM and reports how many bytes of it it has consumed since it started; three backends
// answer the same small table of operations. Above it, the output that keeps that buffer filled a block
// at a time and the ring of song positions that tells which block is being heard.
#pragma once

#include "music/music.h"
#include "music/player.h"

#include <atomic>
#include <cstdint>
#include <thread>

// The devices keep their byte counts (and the clock its start time) in 64-bit atomics that the main
// thread reads while the mixer thread or the sound card moves them on: single instructions on 32-bit
// processors too, never a lock the sound card's thread could wait on.
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

struct AudioDevice {
    int kind;                                    // a DeviceKind
    const char* name;                            // "sdl" (or "waveout"), "clock" or "manual", for messages
    int (*open)(unsigned rate);                  // 1 when the device can play 16-bit stereo at rate
    void (*close)();                             // silences and releases the device; harmless when closed
    void (*start)(const short* pcm, int frames); // loops over pcm from its first frame; count back to 0
    void (*silence)();                           // stops reading pcm (it may be freed); the count stands
    uint64_t (*position)();                      // bytes consumed since start
    void (*written)();                           // the output refilled blocks: later reads must see them
};

// The sound card: each system's own, in its folder of platform/.
extern const AudioDevice soundCardDevice;
extern const AudioDevice clockDevice;  // device_clock.cpp
extern const AudioDevice manualDevice; // device_manual.cpp

// Plays frames of the manual device: copies what a listener would hear into heard (2 values a frame,
// or nothing when heard is null) and moves its count on. Silence while the device is not started.
void ManualDeviceConsume(int frames, short* heard);

// ---------------------------------------------------------------------------------------------------
// Audio output (output.cpp): the looping buffer of 100 blocks, the mixer thread, the position ring
// ---------------------------------------------------------------------------------------------------

extern const AudioDevice* outputDevice; // the open device; null before OpenOutput
extern int latencyMs;                   // 1,000: the buffer holds twice this, in whole blocks
extern int blockFrames;                 // 884 at 44,100 Hz
extern int bufferFrames;                // 88,400 at 44,100 Hz: 100 blocks
extern short* pcmBuffer;                // bufferFrames stereo 16-bit frames, what the device loops over
extern float* mixBuffer;                // bufferFrames stereo float frames, 16-byte aligned
extern std::atomic<PositionRecord>* positionRing; // one record per block; null while not playing
extern int writeBlock;                            // the next block to mix
extern std::atomic<int> playBlock;                // the block being heard, whose record the queries return
extern std::atomic<unsigned char> stopRequested;  // set by the main thread to end the mixer thread
extern std::atomic<unsigned char> mixing;         // 1 while the mixer thread is inside a block
extern std::atomic<unsigned char> threadDone;     // 1 when no mixer thread runs (also at start)
extern std::thread mixerThread;                   // joinable while a mixer thread exists
extern Song* playingSong;                         // the song the mixer plays; null when stopped
extern Song* currentSong;                         // the song MusicInit loaded (facade.cpp)
extern int requestedDevice;                       // the DeviceKind the next OpenOutput tries first
extern double startSeconds;                       // audio skipped in silence by the next StartPlayback
extern std::atomic<unsigned> underrunCount;       // blocks reached before they were refilled, this playback

// Opens the device for rate (the silent clock stand-in when no sound card opens) and sizes the blocks;
// 0 while no module source is installed.
int OpenOutput(unsigned rate);
// Stops any playback and closes the device.
void CloseOutput();
// Pre-fills the whole buffer, starts the device and the mixer thread; 0 for no song or no device.
int StartPlayback(Song* song);
// Ends the mixer thread, silences the device and frees the buffers and ring; 0 for no song.
int StopPlayback(Song* song);
// Mixes block writeBlock, records the song position at its end, and advances writeBlock.
void MixBlock();
// The mixer thread: polls the device every 5 ms and refills each block it has finished.
void MixerThread();
// Order index of the heard block; 0 for no song or while no ring exists.
int PlaybackOrder(Song* song);
// Pattern row of the heard block; 0 for no song or while no ring exists.
int PlaybackRow(Song* song);
// Song milliseconds at the end of the heard block; 0 for no song or while no ring exists.
unsigned PlaybackTime(Song* song);
// Manual device only: consumes frames (copied into heard when not null), then refills on this thread.
void AdvanceOutput(int frames, short* heard);
