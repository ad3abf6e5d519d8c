// Envelopes, instrument auto-vibrato, and the hand-over of a channel's state to its mixer voice.
#include "music/player.h"

#include <cmath>

// Advances one envelope by one tick and writes its value to output. On a point's tick it handles
// the loop jump, the final point and the sustain hold, or else it sets a 16.16 slope toward the
// next point; between points it only adds the slope. Example: points (0,64),(10,0) give a slope of
// -419430, and at tick 5 the output is (4194304 - 5*419430) >> 16 = 32.
void EnvelopeStep(Channel* channel, const EnvelopePoint* points, int pointCount, uint8_t type,
                  int sustainPoint, int loopStart, int loopEnd, int32_t* tick, int32_t* point, int32_t* value,
                  int32_t* output, int32_t* slope, uint8_t* done, uint8_t flagBit) {
    int p = *point;
    if (p < pointCount) {
        if (*tick == points[p].x) {
            // The tick jumps back to the loop start's tick, and that point counts as just reached,
            // so the slope from it is set in this same call.
            if ((type & EnvelopeLoop) && p == loopEnd) {
                p = loopStart;
                *point = p;
                *tick = points[p].x;
            }
            // The last point holds its value and sets done, so the callers stop stepping this
            // envelope.
            if (p == pointCount - 1) {
                *output = points[p].y;
                *done = 1;
                channel->updateFlags |= flagBit;
                return;
            }
            // Holding on the sustain point: the tick stands still until a key off.
            if ((type & EnvelopeSustain) && p == sustainPoint && !channel->keyOff) {
                *output = points[p].y;
                channel->updateFlags |= flagBit;
                return;
            }
            // Points on the same tick give dx 0, and the slope is then 0 rather than a division by
            // zero.
            int dx = points[p + 1].x - points[p].x;
            *slope = dx == 0 ? 0 : ((points[p + 1].y - points[p].y) * 65536) / dx;
            *value = points[p].y * 65536;
            *point = p + 1;
        } else {
            *value += *slope;
        }
    }
    *output = *value >> 16;
    *tick += 1;
    channel->updateFlags |= flagBit;
}

// Adds the instrument's auto-vibrato to pitchDelta. The waveform value w runs from -64 to 64 at
// position q (0..255), is scaled by the depth, eased in by the sweep and shifted down by 6.
// Example: sine at q 64 gives 64; with depth 8 and sweep 0 that is 512 >> 6 = 8.
void AutoVibrato(Channel* channel, const Instrument* instrument) {
    int q = channel->autoVibratoPosition;
    int w;
    switch (instrument->vibratoType) {
    case AutoVibratoSine:
        w = (int)(64.0 * sin(2.0 * (double)3.141592f * q / 256.0));
        break;
    case AutoVibratoSquare:
        w = q > 127 ? -64 : 64;
        break;
    case AutoVibratoRampDown:
        w = (128 - ((q + 128) % 256)) >> 1;
        break;
    case AutoVibratoRampUp:
        w = (128 - ((384 - q) % 256)) >> 1;
        break;
    default:
        w = 0;
        break;
    }
    w *= instrument->vibratoDepth;
    // The sweep count starts at 0 on each note and climbs to vibratoSweep, so the depth grows
    // linearly. With sweep 4, the second tick plays at a quarter depth.
    if (instrument->vibratoSweep) w = w * channel->autoVibratoSweepCount / instrument->vibratoSweep;
    w >>= 6;
    channel->pitchDelta += w;
    channel->autoVibratoSweepCount += 1;
    if (channel->autoVibratoSweepCount > instrument->vibratoSweep)
        channel->autoVibratoSweepCount = instrument->vibratoSweep;
    channel->autoVibratoPosition += instrument->vibratoRate;
    if (channel->autoVibratoPosition > 255) channel->autoVibratoPosition -= 256;
    channel->updateFlags |= FlagFrequency;
}

// Panning 0 is fully left and 255 fully right, as every XM tracker writes it.
static void SetStereoVolumes(Voice* voice) {
    // Example: volume 127 at panning 128 gives left 127*127/255 = 63 and right 127*128/255 = 63.
    voice->leftVolume = (voice->volume * (255 - voice->panning)) / 255;
    voice->rightVolume = (voice->volume * voice->panning) / 255;
}

void UpdateVoiceVolume(Channel* channel, Song* song) {
    Voice* voice = channel->voice;
    if (!voice) return;
    // 255 / 2^35 scales full channel, envelope, fadeout and global volume to 127.
    double volume = (double)channel->envelopeVolume * (channel->volume + channel->volumeDelta) *
                    channel->fadeoutVolume * song->globalVolume * (double)7.4214767e-9f;
    voice->volume = (int32_t)volume;
    SetStereoVolumes(voice);
}

void UpdateVoice(Channel* channel, Sample* sample, Song* song) {
    Voice* voice = channel->voice;
    // A period of 0 would divide by zero in the Amiga formula below, so the frequency is left as
    // it was.
    if (channel->period + channel->pitchDelta == 0) channel->updateFlags &= ~FlagFrequency;

    if (channel->updateFlags & FlagTrigger) {
        // A channel with no voice yet starts from voice 0.
        int i = voice ? voice->index : 0;
        voice = &voices[i];
        if (voice->sample) {
            // The playing note keeps its voice and fades out there; the new one takes the pair voice.
            int g = i < ChannelCount ? i + ChannelCount : i - ChannelCount;
            voices[g] = *voice;
            voices[g].index = g;
            voice->volume = 0;
            voice->leftVolume = 0;
            voice->rightVolume = 0;
            channel->voice = &voices[g];
            voice = &voices[g];
        }
        // An offset past the end leaves the voice idle: the note is not heard.
        voice->sample =
            voice->startOffset < (uint64_t)sample->loopStart + sample->loopLength ? sample : nullptr;
        voice->position = voice->startOffset;
        voice->positionFraction = 0;
        voice->direction = DirectionForward;
        voice->startOffset = 0;
        voice->leftLevel = 0;
        voice->rightLevel = 0;
        voice->rampFramesLeft = 0;
    }
    // This is read again because a trigger may have moved the channel to its pair voice.
    voice = channel->voice;
    if (!voice) return;

    if (channel->updateFlags & FlagVolume) UpdateVoiceVolume(channel, song);
    if (channel->updateFlags & FlagPanning) {
        int32_t distance = channel->panning - 128;
        if (distance < 0) distance = -distance;
        // The envelope's swing is widest at the centre and shrinks toward the edges: (128 -
        // distance) / 32 is 4 at panning 128 and 0 at 0. Example: panning 128 with envelope 48
        // gives 128 + 16*4 = 192.
        int32_t pan = channel->panning + (channel->envelopePanning - 32) * ((128 - distance) / 32);
        voice->panning = pan < 0 ? 0 : pan > 255 ? 255 : pan;
        SetStereoVolumes(voice);
    }
    if (channel->updateFlags & FlagFrequency) {
        int64_t frequency;
        if (song->flags & LinearFrequencyTable) {
            // Period 4608 plays at 8363 Hz, and every 768 below it is an octave up; period 3840
            // gives 16726 Hz.
            double hz = 8363.0 * pow(2.0, (4608 - channel->period + channel->pitchDelta) / 768.0);
            // Far out-of-range periods are held to a frequency that still fits the step.
            frequency = hz < 2147483647.0 ? (int64_t)hz : 2147483647;
        } else {
            // Example: period 428 gives 14317056 / 428 = 33451 Hz.
            frequency = 14317056 / (channel->period + channel->pitchDelta);
        }
        if (frequency <= 99) frequency = 100;
        uint32_t rate = sampleRate;
        // The step is 32.32 fixed point in sample frames per output frame; 22050 Hz at 44100 gives
        // integer 0 and fraction 2^31.
        voice->stepInteger = (uint32_t)(frequency / rate);
        voice->stepFraction = (uint32_t)(((uint64_t)(frequency % rate) << 32) / rate);
    }
    // This restarts the sample from its first frame without a new trigger or voice.
    if (channel->updateFlags & FlagRestart) {
        voice->positionFraction = 0;
        voice->position = 0;
        voice->startOffset = 0;
    }
}
