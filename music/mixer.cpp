// The software mixer: 64 voices resampled with linear interpolation from 32.32 fixed-point positions,
// volume-ramped and panned into a float stereo buffer, then rounded into 16-bit PCM.
#include "music/player.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Voice voices[VoiceCount];
unsigned sampleRate = 44100;
uint32_t mutedChannels = 0;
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

// One frame: the linearly interpolated sample value at position.
static inline float Interpolate(const int16_t* data, uint64_t position) {
    uint32_t index = (uint32_t)(position >> 32);
    float d0 = data[index];
    float d1 = data[index + 1];
    float t = (float)((uint32_t)position >> 1) * fractionScale;
    return d0 + t * (d1 - d0);
}

#if defined(__SSE2__)
// Four consecutive frames at once. Every lane does the same single-precision operations as
// Interpolate, so the results are identical bit for bit.
static inline __m128 InterpolateFour(const int16_t* data, uint64_t* position, uint64_t step) {
    uint64_t p0 = *position;
    uint64_t p1 = p0 + step;
    uint64_t p2 = p1 + step;
    uint64_t p3 = p2 + step;
    *position = p3 + step;
    // Each 32-bit load holds a frame's value and the next one (little-endian).
    int32_t w0, w1, w2, w3;
    memcpy(&w0, data + (uint32_t)(p0 >> 32), 4);
    memcpy(&w1, data + (uint32_t)(p1 >> 32), 4);
    memcpy(&w2, data + (uint32_t)(p2 >> 32), 4);
    memcpy(&w3, data + (uint32_t)(p3 >> 32), 4);
    __m128i pairs = _mm_setr_epi32(w0, w1, w2, w3);
    __m128 d0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
    __m128 d1 = _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
    __m128i fractions = _mm_setr_epi32((int32_t)((uint32_t)p0 >> 1), (int32_t)((uint32_t)p1 >> 1),
                                       (int32_t)((uint32_t)p2 >> 1), (int32_t)((uint32_t)p3 >> 1));
    __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(fractions), _mm_set1_ps(fractionScale));
    return _mm_add_ps(d0, _mm_mul_ps(t, _mm_sub_ps(d1, d0)));
}

// Adds four frames of s with per-frame gains into four interleaved stereo frames.
static inline void AddFour(float* out, __m128 s, __m128 left, __m128 right) {
    __m128 l = _mm_mul_ps(s, left);
    __m128 r = _mm_mul_ps(s, right);
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(l, r)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(l, r)));
}
#endif

#if defined(__x86_64__) || defined(__i386__)
#define MIXER_HAS_AVX2 1
#include <immintrin.h>

// Eight frames at a time with fixed gains, for processors with AVX2; the same single-precision
// operations as Interpolate in every lane (no fused multiply-adds). Returns the frames mixed, a
// multiple of 8 not above count, and advances position past them.
__attribute__((target("avx2"))) static int MixFlatEight(const int16_t* data, float* out, int count,
                                                        uint64_t* position, uint64_t step, float left,
                                                        float right) {
    if (count < 8) return 0;
    const __m256i step4 = _mm256_set1_epi64x((int64_t)(step * 4));
    const __m256i step8 = _mm256_set1_epi64x((int64_t)(step * 8));
    __m256i first =
        _mm256_add_epi64(_mm256_set1_epi64x((int64_t)*position),
                         _mm256_setr_epi64x(0, (int64_t)step, (int64_t)(step * 2), (int64_t)(step * 3)));
    __m256i second = _mm256_add_epi64(first, step4);
    const __m256i highDwords = _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6);
    const __m256 scale = _mm256_set1_ps(fractionScale);
    const __m256 vl = _mm256_set1_ps(left);
    const __m256 vr = _mm256_set1_ps(right);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Integer parts in the low half of each permuted vector, fractions in the high half.
        __m256i a = _mm256_permutevar8x32_epi32(first, highDwords);
        __m256i b = _mm256_permutevar8x32_epi32(second, highDwords);
        __m256i index = _mm256_permute2x128_si256(a, b, 0x20);
        __m256i fraction = _mm256_srli_epi32(_mm256_permute2x128_si256(a, b, 0x31), 1);
        // Each 32-bit gather holds a frame's value and the next one (little-endian).
        __m256i pairs = _mm256_i32gather_epi32((const int*)data, index, 2);
        __m256 d0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
        __m256 d1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
        __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(fraction), scale);
        __m256 sample = _mm256_add_ps(d0, _mm256_mul_ps(t, _mm256_sub_ps(d1, d0)));
        __m256 l = _mm256_mul_ps(sample, vl);
        __m256 r = _mm256_mul_ps(sample, vr);
        __m256 low = _mm256_unpacklo_ps(l, r);  // frames 0, 1 | 4, 5
        __m256 high = _mm256_unpackhi_ps(l, r); // frames 2, 3 | 6, 7
        float* at = out + i * 2;
        _mm256_storeu_ps(at, _mm256_add_ps(_mm256_loadu_ps(at), _mm256_permute2f128_ps(low, high, 0x20)));
        _mm256_storeu_ps(at + 8,
                         _mm256_add_ps(_mm256_loadu_ps(at + 8), _mm256_permute2f128_ps(low, high, 0x31)));
        first = _mm256_add_epi64(first, step8);
        second = _mm256_add_epi64(second, step8);
    }
    *position += step * (uint64_t)i;
    return i;
}

// Asked once, during static initialisation: the feature table must be filled in first there.
static int DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
static const int haveAvx2 = DetectAvx2();
#endif

// Mixes count frames with fixed gains, in pairs; an odd last frame takes the level-based gains.
// Returns the advanced position.
static uint64_t MixFlat(const int16_t* data, float* out, int count, uint64_t position, uint64_t step,
                        int backward, float left, float right, float lastLeft, float lastRight) {
    if (backward) step = (uint64_t)0 - step;
    int paired = count & ~1;
    int i = 0;
#if defined(MIXER_HAS_AVX2)
    if (haveAvx2) i = MixFlatEight(data, out, paired, &position, step, left, right);
#endif
#if defined(__SSE2__)
    __m128 vl = _mm_set1_ps(left);
    __m128 vr = _mm_set1_ps(right);
    for (; i + 4 <= paired; i += 4) AddFour(out + i * 2, InterpolateFour(data, &position, step), vl, vr);
#endif
    for (; i < paired; i++) {
        float s = Interpolate(data, position);
        out[i * 2] += s * left;
        out[i * 2 + 1] += s * right;
        position += step;
    }
    if (i < count) {
        float s = Interpolate(data, position);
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
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        // The gains still grow one frame at a time, in the same order as the scalar loop.
        float l[4], r[4];
        for (int k = 0; k < 4; k++) {
            l[k] = gl;
            r[k] = gr;
            gl += leftStep;
            gr += rightStep;
        }
        AddFour(out + i * 2, InterpolateFour(data, &position, step), _mm_loadu_ps(l), _mm_loadu_ps(r));
    }
#endif
    for (; i < count; i++) {
        float s = Interpolate(data, position);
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
    if (sample->loopLength == 0 || (sample->loopMode != LoopForward && sample->loopMode != LoopPingPong)) {
        voice->sample = nullptr;
        *position = 0;
        return 0;
    }
    if (sample->loopMode == LoopForward) {
        // Subtracting the loop length until inside, done as one remainder; the fraction is kept.
        uint32_t integer = (uint32_t)(*position >> 32);
        uint32_t past = integer - (sample->loopStart + sample->loopLength);
        integer = sample->loopStart + past % sample->loopLength;
        *position = ((uint64_t)integer << 32) | (uint32_t)*position;
        return 1;
    }
    // Ping-pong: the position folds back and forth between the loop ends, one frame unit short of the
    // mirror image at each turn. Two turns move it by twice the loop length, so only the remainder of
    // the distance past the boundary by that period matters. The boundaries are whole frames, so the
    // remainder is taken over whole frames and the fraction rides along (mirrored on each turn); the
    // whole frames fit 64 bits on every target, where the 32.32 period would not (loops of 2^31 frames).
    // Moving backward by a large step can take the position below zero; it wraps as an unsigned
    // 32.32 number, so it is read back as signed (sample positions stay far below 2^31 frames).
    int64_t loopStart = sample->loopStart;
    int64_t loopEnd = loopStart + sample->loopLength;
    uint64_t period = (uint64_t)sample->loopLength * 2;
    uint32_t fraction = (uint32_t)*position;
    int64_t whole =
        voice->direction == DirectionBackward ? (int64_t)*position >> 32 : (int64_t)(*position >> 32);
    int64_t turned; // the whole frames after the folding
    if (voice->direction == DirectionForward) {
        if (whole < loopEnd) return 1;
        uint64_t past = (uint64_t)(whole - loopEnd) % period; // frames past the end since the last round
        if (past < sample->loopLength) {
            turned = loopEnd - 1 - (int64_t)past;
            fraction = ~fraction;
            voice->direction = DirectionBackward;
        } else {
            turned = loopStart + (int64_t)(past - sample->loopLength);
        }
    } else {
        if (whole >= loopStart) return 1;
        // One unit before the start counts as zero: the whole frames below it and the mirrored fraction.
        uint64_t past = (uint64_t)(loopStart - whole - 1) % period;
        if (past < sample->loopLength) {
            turned = loopStart + (int64_t)past;
            fraction = ~fraction;
            voice->direction = DirectionForward;
        } else {
            turned = loopEnd + sample->loopLength - 1 - (int64_t)past;
            voice->direction = DirectionBackward;
        }
    }
    *position = ((uint64_t)turned << 32) | fraction;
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
        int backward = voice->direction == DirectionBackward;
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
    for (int i = 0; i < VoiceCount; i++)
        if (!(mutedChannels >> (i % ChannelCount) & 1)) MixVoice(&voices[i], destination, frames);
}

void ConvertToPcm16(short* destination, const float* source, int frames) {
    if (frames <= 0 || !destination || !source) return;
    int i = 0;
#if defined(__SSE2__)
    // Clamping before rounding gives the same result as after it; the conversion rounds ties to even.
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= frames * 2; i += 8) {
        __m128 a = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(source + i), high), low);
        __m128 b = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(source + i + 4), high), low);
        __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128((__m128i*)(destination + i), packed);
    }
#endif
    for (; i < frames * 2; i++) {
        // lrintf rounds ties to even in the default rounding mode.
        long v = lrintf(source[i]);
        destination[i] = (short)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}
