// The sound card through SDL: the audio callback copies from the looping buffer at a play cursor, and
// the bytes it has copied are the polled position, as a wave-out device reports its play position.
#include "music/device.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

static SDL_AudioDeviceID sdlAudio;
static int sdlSubsystemUp;

// Written under the device lock, read by the callback, which SDL runs under the same lock.
static const unsigned char* sdlPcm;
static uint64_t sdlPcmBytes;
static uint64_t sdlCursor;

static std::atomic<uint64_t> sdlConsumed;
// Bumped after every refill; the callback loads it before copying so that the blocks the mixer thread
// wrote are ordered before the callback reads them (the byte count orders the other direction).
static std::atomic<unsigned> sdlRefills;

static void SdlFill(void*, Uint8* stream, int length) {
    (void)sdlRefills.load(std::memory_order_acquire);
    if (!sdlPcm || sdlPcmBytes == 0) {
        memset(stream, 0, length);
        return;
    }
    int done = 0;
    while (done < length) {
        uint64_t room = sdlPcmBytes - sdlCursor;
        int n = length - done < (int64_t)room ? length - done : (int)room;
        memcpy(stream + done, sdlPcm + sdlCursor, n);
        done += n;
        sdlCursor += n;
        if (sdlCursor == sdlPcmBytes) sdlCursor = 0;
    }
    sdlConsumed.fetch_add((uint64_t)length, std::memory_order_release);
}

static void SdlClose() {
    if (sdlAudio) {
        SDL_PauseAudioDevice(sdlAudio, 1);
        SDL_CloseAudioDevice(sdlAudio);
        sdlAudio = 0;
    }
    if (sdlSubsystemUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlSubsystemUp = 0;
    }
    sdlPcm = nullptr;
    sdlPcmBytes = 0;
    sdlCursor = 0;
}

static int SdlOpen(unsigned rate) {
    SdlClose();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    sdlSubsystemUp = 1;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = (int)rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // 512 frames (11.6 ms) keep the polled position well inside the 20 ms block grain.
    want.samples = 512;
    want.callback = SdlFill;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware wants, our buffer stays as we asked.
    sdlAudio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sdlAudio) {
        SdlClose();
        return 0;
    }
    return 1;
}

static void SdlStart(const short* pcm, int frames) {
    if (!sdlAudio) return;
    SDL_LockAudioDevice(sdlAudio);
    sdlPcm = (const unsigned char*)pcm;
    sdlPcmBytes = frames > 0 ? (uint64_t)frames * 4 : 0;
    sdlCursor = 0;
    sdlConsumed.store(0);
    SDL_UnlockAudioDevice(sdlAudio);
    SDL_PauseAudioDevice(sdlAudio, 0);
}

static void SdlSilence() {
    if (!sdlAudio) return;
    SDL_PauseAudioDevice(sdlAudio, 1);
    SDL_LockAudioDevice(sdlAudio);
    sdlPcm = nullptr;
    sdlPcmBytes = 0;
    SDL_UnlockAudioDevice(sdlAudio);
}

static uint64_t SdlPosition() {
    return sdlConsumed.load(std::memory_order_acquire);
}

static void SdlWritten() {
    sdlRefills.fetch_add(1, std::memory_order_release);
}

const AudioDevice soundCardDevice = {DeviceSdl, "sdl",      SdlOpen,     SdlClose,
                                     SdlStart,  SdlSilence, SdlPosition, SdlWritten};
