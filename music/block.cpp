// Block mixing: the ticks, the voice mixing between them and the song clock for one block of output.
// The live output and the offline renderer both run it, so both give the same samples and clock.
#include "music/player.h"

#include <cstring>

enum { MaxRenderFrames = 8192 };

alignas(16) static float renderMix[MaxRenderFrames * 2];
static int renderFrames;

PositionRecord MixSongBlock(Song* song, float* mix, short* pcm, int frames) {
    if (mix) memset(mix, 0, sizeof(float) * 2 * (size_t)frames);
    int32_t left = song->samplesLeftInTick;
    int done = 0;
    while (done < frames) {
        if (left <= 0) {
            song->tickHandler(song);
            // Read after the tick, so a tempo change on that tick already counts.
            left = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
        }
        int n = left < frames - done ? left : frames - done;
        if (mix) MixVoices(mix + (size_t)done * 2, n);
        done += n;
        // Each piece is credited its own truncated milliseconds, so the clock runs a little slow.
        song->elapsedMs += (int32_t)((double)n * (double)frameDuration * 1000.0);
        left -= n;
    }
    PositionRecord record{(uint8_t)song->order, (uint8_t)song->row, (uint32_t)song->elapsedMs};
    song->samplesLeftInTick = left;
    if (mix) ConvertToPcm16(pcm, mix, frames);
    return record;
}

int BlockFramesForRate(unsigned rate) {
    return (int)((rate / 50 + 3) & ~3u);
}

void StartOfflineRender(Song* song, unsigned rate) {
    InitMixer(rate);
    ResetSongPosition(song);
    renderFrames = BlockFramesForRate(rate);
    if (renderFrames > MaxRenderFrames) renderFrames = MaxRenderFrames;
}

PositionRecord RenderBlock(Song* song, short* pcm) {
    return MixSongBlock(song, renderMix, pcm, renderFrames);
}
