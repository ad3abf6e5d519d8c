// The sound card of the Windows build: one waveOut buffer over the whole looping PCM buffer, played
// without end, and its play position polled in bytes.
#include "base/platform.h"
#include "music/device.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

static HWAVEOUT waveDevice;
static WAVEHDR waveHeader;
static int headerPrepared;

// waveOutGetPosition counts in 32 bits; the count is widened here so that it never goes back.
static uint64_t positionBase;
static DWORD lastBytes;
static std::atomic<uint64_t> stoppedAt;
static std::atomic<int> playing;

static void WaveSilence();

static void WaveClose() {
    if (!waveDevice) return;
    WaveSilence();
    waveOutClose(waveDevice);
    waveDevice = nullptr;
}

static int WaveOpen(unsigned rate) {
    WaveClose();
    // Offscreen runs (tests, capture) never make a sound: the clock stand-in takes over.
    if (PlatformHeadless()) return 0;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    if (waveOutOpen(&waveDevice, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        waveDevice = nullptr;
        return 0;
    }
    stoppedAt.store(0);
    return 1;
}

static uint64_t WavePosition() {
    if (!playing.load()) return stoppedAt.load();
    MMTIME time = {};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(waveDevice, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES)
        return positionBase + lastBytes;
    if (time.u.cb < lastBytes) positionBase += (uint64_t)1 << 32;
    lastBytes = time.u.cb;
    return positionBase + lastBytes;
}

static void WaveStart(const short* pcm, int frames) {
    if (!waveDevice || !pcm || frames <= 0) return;
    WaveSilence();
    waveHeader = WAVEHDR{};
    waveHeader.lpData = (LPSTR)pcm;
    waveHeader.dwBufferLength = (DWORD)frames * 4;
    waveHeader.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    waveHeader.dwLoops = 0xffffffffu; // loops without end
    if (waveOutPrepareHeader(waveDevice, &waveHeader, sizeof waveHeader) != MMSYSERR_NOERROR) return;
    headerPrepared = 1;
    positionBase = 0;
    lastBytes = 0;
    stoppedAt.store(0);
    playing.store(1);
    waveOutWrite(waveDevice, &waveHeader, sizeof waveHeader);
}

static void WaveSilence() {
    if (!waveDevice) return;
    // The count stands where the device stopped; the reset returns the buffer, which may then go.
    if (playing.load()) stoppedAt.store(WavePosition());
    playing.store(0);
    waveOutReset(waveDevice);
    if (headerPrepared) waveOutUnprepareHeader(waveDevice, &waveHeader, sizeof waveHeader);
    headerPrepared = 0;
}

// The device reads the buffer in place; the fence orders the refilled blocks before its next reads.
static void WaveWritten() {
    std::atomic_thread_fence(std::memory_order_release);
}

const AudioDevice soundCardDevice = {DeviceSdl, "waveout",   WaveOpen,     WaveClose,
                                     WaveStart, WaveSilence, WavePosition, WaveWritten};
