// The software mixer: 64 voices resampled with linear interpolation from 32.32 fixed-point positions,
// volume-ramped and panned into a float stereo buffer, then rounded into 16-bit PCM.
#include "music/player.h"

#include <cmath>
#include <cstring>

Voice voices[VoiceCount];
int rampFrames = 128;
float frameDuration = 1.0f / 44100.0f;

static const float inverse255 = 1.0f / 255.0f;
static const float inverse256 = 1.0f / 256.0f;
static const float fractionScale = 4.65612e-10f; // just under 2^-31, so t stays below 1

void InitMixer(unsigned rate) {
    sampleRate = rate;
    rampFrames = (int)(rate * 128 / 44100);
    if (rampFrames < 1) rampFrames = 1;
    frameDuration = 1.0f / (float)rate;
    memset(voices, 0, sizeof voices);
    for (int i = 0; i < VoiceCount; i++) voices[i].index = i;
}

// Frames until a voice at distance (32.32) from its boundary crosses it: forward the loop end counts as
// crossed when reached, backward the loop start only when passed.
static uint64_t FramesToBoundary(uint64_t distance, uint64_t step, int backward) {
    if (step == 0) return distance == 0 && !backward ? 0 : UINT64_MAX;
    if (backward) return distance / step + 1;
    return distance / step + (distance % step != 0);
}

// Mixes count frames with fixed gains; returns the advanced position.
static uint64_t MixFlat(const int16_t* data, float* out, int count, uint64_t position, uint64_t step,
                        int backward, float left, float right, float lastLeft, float lastRight) {
    if (backward) step = (uint64_t)0 - step;
    int i = 0;
    for (; i + 1 < count; i += 2) {
        for (int k = 0; k < 2; k++) {
            uint32_t index = (uint32_t)(position >> 32);
            float d0 = data[index];
            float d1 = data[index + 1];
            float t = (float)((uint32_t)position >> 1) * fractionScale;
            float s = d0 + t * (d1 - d0);
            out[(i + k) * 2] += s * left;
            out[(i + k) * 2 + 1] += s * right;
            position += step;
        }
    }
    if (i < count) {
        uint32_t index = (uint32_t)(position >> 32);
        float d0 = data[index];
        float d1 = data[index + 1];
        float t = (float)((uint32_t)position >> 1) * fractionScale;
        float s = d0 + t * (d1 - d0);
        out[i * 2] += s * lastLeft;
        out[i * 2 + 1] += s * lastRight;
        position += step;
    }
    return position;
}

// Mixes count frames while the gains move by their ramp steps; the gains are left where they ended.
static uint64_t MixRamp(const int16_t* data, float* out, int count, uint64_t position, uint64_t step,
                        int backward, float* left, float* right, float leftStep, float rightStep) {
    if (backward) step = (uint64_t)0 - step;
    float gl = *left;
    float gr = *right;
    for (int i = 0; i < count; i++) {
        uint32_t index = (uint32_t)(position >> 32);
        float d0 = data[index];
        float d1 = data[index + 1];
        float t = (float)((uint32_t)position >> 1) * fractionScale;
        float s = d0 + t * (d1 - d0);
        out[i * 2] += s * gl;
        out[i * 2 + 1] += s * gr;
        position += step;
        gl += leftStep;
        gr += rightStep;
    }
    *left = gl;
    *right = gr;
    return position;
}

// Puts a voice that ran past its boundary back inside its loop, or stops it; 0 when it stopped.
static int WrapVoice(Voice* voice, const Sample* sample, uint64_t* position) {
    uint64_t start = (uint64_t)sample->loopStart << 32;
    uint64_t end = ((uint64_t)sample->loopStart + sample->loopLength) << 32;
    uint64_t length = (uint64_t)sample->loopLength << 32;
    if (sample->loopLength == 0 || (sample->loopMode != 2 && sample->loopMode != 4)) {
        voice->sample = nullptr;
        *position = 0;
        return 0;
    }
    if (sample->loopMode == 2) {
        // Subtracting the loop length until inside, done as one remainder; the fraction is kept.
        uint32_t integer = (uint32_t)(*position >> 32);
        uint32_t past = integer - (sample->loopStart + sample->loopLength);
        integer = sample->loopStart + past % sample->loopLength;
        *position = ((uint64_t)integer << 32) | (uint32_t)*position;
        return 1;
    }
    // Ping-pong: reflect at the ends (one unit short of the mirror image) until inside. Two reflections
    // move the position by twice the loop length, so whole rounds are taken off first.
    // Moving backward by a large step can take the position below zero; it wraps as an unsigned
    // 32.32 number, so it is read back as signed (sample positions stay far below 2^31 frames).
    __int128 p = voice->direction == 2 ? (__int128)(int64_t)*position : (__int128)*position;
    __int128 period = (__int128)length * 2;
    if (voice->direction == 1 && p >= (__int128)end) p -= ((p - end) / period) * period;
    if (voice->direction == 2 && p < (__int128)start) p += ((start - p - 1) / period) * period;
    for (;;) {
        if (voice->direction == 1) {
            if (p < (__int128)end) break;
            p = 2 * (__int128)end - p - 1;
            voice->direction = 2;
        } else {
            if (p >= (__int128)start) break;
            p = 2 * (__int128)start - p - 1;
            voice->direction = 1;
        }
    }
    *position = (uint64_t)p;
    return 1;
}

void MixVoice(Voice* voice, float* destination, int frames) {
    const Sample* sample = voice->sample;
    if (!sample) return;
    const int16_t* data = sample->data;
    uint64_t start = (uint64_t)sample->loopStart << 32;
    uint64_t end = ((uint64_t)sample->loopStart + sample->loopLength) << 32;
    uint64_t step = ((uint64_t)voice->stepInteger << 32) | voice->stepFraction;
    uint64_t position = ((uint64_t)voice->position << 32) | voice->positionFraction;
    const float inverseRamp = 1.0f / (float)rampFrames;
    float* out = destination;
    int remaining = frames;

    while (remaining > 0) {
        int backward = voice->direction == 2;
        int count = remaining;
        int boundary = 0;
        // A voice already outside its span (only possible with inconsistent state) meets the boundary now.
        uint64_t n;
        if (!backward)
            n = position >= end ? 0 : FramesToBoundary(end - position, step, 0);
        else
            n = position < start ? 0 : FramesToBoundary(position - start, step, 1);
        if (n <= (uint64_t)count) {
            count = (int)n;
            boundary = 1;
        }
        int sizedCount = count;

        int ramp;
        if (voice->rampFramesLeft != 0 && voice->leftVolume == voice->lastLeftVolume &&
            voice->rightVolume == voice->lastRightVolume) {
            ramp = 1;
        } else {
            float leftStep = 0.0f;
            float rightStep = 0.0f;
            ramp = 0;
            voice->lastLeftVolume = voice->leftVolume;
            int d = voice->leftVolume - (voice->leftLevel >> 8);
            if (d != 0) {
                leftStep = (float)d * inverse255 * inverseRamp;
                ramp = 1;
            }
            voice->lastRightVolume = voice->rightVolume;
            d = voice->rightVolume - (voice->rightLevel >> 8);
            if (d != 0) {
                rightStep = (float)d * inverse255 * inverseRamp;
                ramp = 1;
            }
            if (ramp) {
                voice->leftRampStep = leftStep;
                voice->rightRampStep = rightStep;
                voice->rampFramesLeft = rampFrames;
            }
        }
        if (ramp && count > voice->rampFramesLeft) count = voice->rampFramesLeft;

        float levelLeft = (float)voice->leftLevel * inverse256 * inverse255;
        float levelRight = (float)voice->rightLevel * inverse256 * inverse255;
        int cutShort = 0;
        if (ramp) {
            position = MixRamp(data, out, count, position, step, backward, &levelLeft, &levelRight,
                               voice->leftRampStep, voice->rightRampStep);
            voice->leftLevel = (int32_t)lrintf(levelLeft * 255.0f * 256.0f);
            voice->rightLevel = (int32_t)lrintf(levelRight * 255.0f * 256.0f);
            voice->rampFramesLeft -= count;
            if (voice->rampFramesLeft == 0) {
                voice->leftRampStep = 0.0f;
                voice->rightRampStep = 0.0f;
                voice->leftLevel = voice->leftVolume * 256;
                voice->rightLevel = voice->rightVolume * 256;
            }
            cutShort = count < sizedCount;
        } else {
            float left = (float)voice->leftVolume * inverse255;
            float right = (float)voice->rightVolume * inverse255;
            if (left == 0.0f && right == 0.0f && levelLeft == 0.0f && levelRight == 0.0f) {
                // Silent: adding zeros changes nothing, so only the position moves on.
                position = backward ? position - step * (uint64_t)count : position + step * (uint64_t)count;
            } else {
                position =
                    MixFlat(data, out, count, position, step, backward, left, right, levelLeft, levelRight);
            }
        }
        out += count * 2;
        remaining -= count;
        if (cutShort || !boundary) continue;
        if (!WrapVoice(voice, sample, &position)) break;
        end = ((uint64_t)sample->loopStart + sample->loopLength) << 32;
    }
    voice->position = (uint32_t)(position >> 32);
    voice->positionFraction = (uint32_t)position;
}

void MixVoices(float* destination, int frames) {
    if (frames < 1) return;
    for (int i = 0; i < VoiceCount; i++) MixVoice(&voices[i], destination, frames);
}

void ConvertToPcm16(short* destination, const float* source, int frames) {
    if (frames <= 0 || !destination || !source) return;
    for (int i = 0; i < frames * 2; i++) {
        // lrintf rounds ties to even in the default rounding mode.
        long v = lrintf(source[i]);
        destination[i] = (short)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}
