// Audio output: the looping 100-block PCM buffer, the mixer thread that refills each block as soon as the
// device has finished it, and the ring of per-block song positions that the clock queries read.
#include "base/platform.h"
#include "music/device.h"
#include "music/music.h"
#include "music/player.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

// A record is read and written whole, in one step, so a query never sees half of one.
static_assert(std::atomic<PositionRecord>::is_always_lock_free);

const AudioDevice* outputDevice;
int latencyMs = 1000;
int blockFrames;
int bufferFrames;
short* pcmBuffer;
float* mixBuffer;
std::atomic<PositionRecord>* positionRing;
int writeBlock;
std::atomic<int> playBlock;
std::atomic<unsigned char> stopRequested;
std::atomic<unsigned char> mixing;
std::atomic<unsigned char> threadDone{1};
std::thread mixerThread;
Song* playingSong;

int requestedDevice = DeviceSdl;
double startSeconds;
std::atomic<unsigned> underrunCount;

static unsigned char* mixStorage; // mixBuffer points 16-byte aligned into it
static int64_t heardBlock;        // absolute index of the block the device was in at the last poll

static int BlockCount() {
    return blockFrames > 0 ? bufferFrames / blockFrames : 0;
}

int OpenOutput(unsigned rate) {
    if (!ModuleSourceInstalled() || BlockFramesForRate(rate) == 0) return 0;
    // A device must not change under a running mixer thread.
    if (playingSong) StopPlayback(playingSong);
    CloseOutput();
    sampleRate = rate;
    // Without a sound card the silent clock stand-in keeps the demo in time, and says nothing.
    const AudioDevice* device = requestedDevice == DeviceManual  ? &manualDevice
                                : requestedDevice == DeviceClock ? &clockDevice
                                                                 : &soundCardDevice;
    if (!device->open(rate)) {
        device = &clockDevice;
        device->open(rate);
    }
    outputDevice = device;
    blockFrames = BlockFramesForRate(rate);
    bufferFrames = blockFrames * (latencyMs / 20) * 2;
    InitMixer(rate);
    return 1;
}

void CloseOutput() {
    if (playingSong) StopPlayback(playingSong);
    if (outputDevice) outputDevice->close();
    outputDevice = nullptr;
}

// Each pointer is cleared as it is freed, so a second stop frees nothing.
static void FreeBuffers() {
    free(mixStorage);
    mixStorage = nullptr;
    mixBuffer = nullptr;
    free(pcmBuffer);
    pcmBuffer = nullptr;
    delete[] positionRing;
    positionRing = nullptr;
}

void MixBlock() {
    int first = writeBlock * blockFrames;
    PositionRecord record =
        MixSongBlock(playingSong, mixBuffer + (size_t)first * 2, pcmBuffer + (size_t)first * 2, blockFrames);
    positionRing[writeBlock].store(record);
    writeBlock += 1;
    if (writeBlock == BlockCount()) writeBlock = 0;
}

// One look at the device: refills every block it has finished since the last look and moves the
// heard block along with it. The mixer thread runs this every 5 ms; the manual device after each advance.
static void PollDevice() {
    uint64_t frames = outputDevice->position() / 4;
    int count = BlockCount();
    // After the last look the device was in block heardBlock and the next count - 1 blocks held fresh
    // audio; any block it has reached beyond those is replayed stale.
    int64_t absolute = (int64_t)(frames / (uint64_t)blockFrames);
    if (absolute - heardBlock > count - 1)
        underrunCount.fetch_add((unsigned)(absolute - heardBlock - (count - 1)));
    heardBlock = absolute;
    int current = (int)((frames % (uint64_t)bufferFrames) / (uint64_t)blockFrames);
    while (writeBlock != current) {
        mixing.store(1);
        int next = playBlock.load() + 1;
        playBlock.store(next == count ? 0 : next);
        MixBlock();
        mixing.store(0);
    }
    outputDevice->written();
}

void MixerThread() {
    threadDone.store(0);
    PlatformRaiseThreadPriority();
    while (!stopRequested.load()) {
        PollDevice();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    threadDone.store(1);
}

int StartPlayback(Song* song) {
    if (!song || !outputDevice) return 0;
    StopPlayback(song);
    ResetSongPosition(song);
    int count = BlockCount();
    positionRing = new (std::nothrow) std::atomic<PositionRecord>[count];
    pcmBuffer = (short*)calloc((size_t)bufferFrames, 4);
    mixStorage = (unsigned char*)calloc((size_t)bufferFrames * 8 + 256, 1);
    if (!positionRing || !pcmBuffer || !mixStorage) {
        FreeBuffers();
        return 0;
    }
    for (int i = 0; i < count; i++) positionRing[i].store(PositionRecord{});
    mixBuffer = (float*)(((uintptr_t)mixStorage + 15) & ~(uintptr_t)15);
    playingSong = song;
    // A later start mixes the skipped audio in silence, so every voice and the clock are exactly where
    // they would be after playing it.
    int64_t skipBlocks = startSeconds > 0 ? (int64_t)(startSeconds * sampleRate) / blockFrames : 0;
    writeBlock = 0;
    for (int64_t i = 0; i < skipBlocks; i++) MixBlock();
    writeBlock = 0;
    do MixBlock();
    while (writeBlock != 0);
    playBlock.store(0);
    heardBlock = 0;
    underrunCount.store(0);
    outputDevice->start(pcmBuffer, bufferFrames);
    stopRequested.store(0);
    // The manual device is advanced by its caller, which also does the thread's refill work.
    if (outputDevice->kind != DeviceManual) mixerThread = std::thread(MixerThread);
    return 1;
}

int StopPlayback(Song* song) {
    if (!song) return 0;
    // Freeing a song that is not the one playing (a failed load) must not stop the music.
    if (playingSong && song != playingSong) return 1;
    stopRequested.store(1);
    while (mixing.load()) std::this_thread::yield();
    if (mixerThread.joinable()) {
        while (!threadDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mixerThread.join();
    }
    // Silenced rather than left looping the last two seconds: the buffers can then go too.
    if (outputDevice) outputDevice->silence();
    FreeBuffers();
    playingSong = nullptr;
    return 1;
}

static PositionRecord HeardRecord(Song* song) {
    if (!song || !positionRing) return PositionRecord{};
    return positionRing[playBlock.load()].load();
}

int PlaybackOrder(Song* song) {
    return HeardRecord(song).order;
}

int PlaybackRow(Song* song) {
    return HeardRecord(song).row;
}

unsigned PlaybackTime(Song* song) {
    return HeardRecord(song).timeMs;
}

void AdvanceOutput(int frames, short* heard) {
    if (!outputDevice || outputDevice->kind != DeviceManual) {
        if (heard && frames > 0) memset(heard, 0, (size_t)frames * 4);
        return;
    }
    ManualDeviceConsume(frames, heard);
    if (positionRing && !mixerThread.joinable()) PollDevice();
}
