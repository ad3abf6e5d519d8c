// Pattern effects: the volume column and the effect column, each with a first-tick and an other-tick half.
#include "music/player.h"

#include <cmath>

static const float sinePi = 3.141592f;

static int32_t VolumeDown(int32_t volume, int amount) {
    return volume - amount < 0 ? 0 : volume - amount;
}
static int32_t VolumeUp(int32_t volume, int amount) {
    return volume + amount > 64 ? 64 : volume + amount;
}

// |sin| of a -32..31 waveform position on the 0..256 scale.
static int SineAmplitude(int position) {
    return (int)(fabs(sin(2.0 * (double)sinePi * position / 64.0)) * 256.0);
}

static int RampAmplitude(int position) {
    int a = (position & 31) * 8;
    return position < 0 ? 255 - a : a;
}

void VolumeColumnRow(Channel* channel, uint8_t volume) {
    int y = volume & 15;
    if (volume >= 0x10 && volume <= 0x50) {
        channel->volume = volume - 16;
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0x60 && volume <= 0x6F) {
        channel->volume = VolumeDown(channel->volume, y);
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0x70 && volume <= 0x7F) {
        channel->volume = VolumeUp(channel->volume, y);
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0x80 && volume <= 0x8F) {
        channel->volume = VolumeDown(channel->volume, y);
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0x90 && volume <= 0x9F) {
        channel->volume = VolumeUp(channel->volume, y);
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0xA0 && volume <= 0xAF) {
        channel->vibratoSpeed = (uint8_t)y;
    } else if (volume >= 0xB0 && volume <= 0xBF) {
        channel->vibratoDepth = (uint8_t)y;
    } else if (volume >= 0xC0 && volume <= 0xCF) {
        channel->panning = y * 16;
        channel->updateFlags |= FlagPanning;
    } else if (volume >= 0xD0 && volume <= 0xDF) {
        channel->panning -= y; // stored unclamped; only the voice's final panning is clamped
        channel->updateFlags |= FlagPanning;
    } else if (volume >= 0xE0 && volume <= 0xEF) {
        channel->panning += y;
        channel->updateFlags |= FlagPanning;
    } else if (volume >= 0xF0) {
        if (y) channel->portaSpeed = (uint8_t)(y * 16);
        channel->portaTarget = channel->notePeriod;
        channel->updateFlags &= ~FlagTrigger;
    }
}

static void AdvanceVibrato(Channel* channel) {
    int position = channel->vibratoPosition + channel->vibratoSpeed;
    if (position > 31) position -= 64;
    channel->vibratoPosition = (int8_t)position;
}

void VolumeColumnTick(Channel* channel, uint8_t volume) {
    int y = volume & 15;
    if ((volume >= 0x60 && volume <= 0x6F) || (volume >= 0x70 && volume <= 0x7F) ||
        (volume >= 0xD0 && volume <= 0xEF)) {
        VolumeColumnRow(channel, volume);
    } else if (volume >= 0xB0 && volume <= 0xBF) {
        channel->vibratoDepth = (uint8_t)y;
        VibratoStep(channel);
        AdvanceVibrato(channel);
    } else if (volume >= 0xF0) {
        TonePortamentoStep(channel);
    }
}

void TonePortamentoStep(Channel* channel) {
    int step = channel->portaSpeed * 4;
    if (channel->period < channel->portaTarget) {
        channel->period += step;
        if (channel->period > channel->portaTarget) channel->period = channel->portaTarget;
    } else if (channel->period > channel->portaTarget) {
        channel->period -= step;
        if (channel->period < channel->portaTarget) channel->period = channel->portaTarget;
    }
    channel->updateFlags |= FlagFrequency;
}

void VibratoStep(Channel* channel) {
    int position = channel->vibratoPosition;
    int wave = channel->waveControl & 3;
    int a = wave == 0 ? SineAmplitude(position) : wave == 1 ? RampAmplitude(position) : 255;
    int delta = ((a * channel->vibratoDepth) >> 7) * 4;
    channel->pitchDelta = position >= 0 ? -delta : delta;
    channel->updateFlags |= FlagFrequency;
}

void TremoloStep(Channel* channel) {
    int position = channel->tremoloPosition;
    int wave = (channel->waveControl >> 4) & 3;
    // Waveform 3 is a sine here, although it is a square for the vibrato.
    int a = wave == 1 ? RampAmplitude(position) : wave == 2 ? 255 : SineAmplitude(position);
    a = (a * channel->tremoloDepth) >> 6;
    if (position >= 0) {
        channel->volumeDelta = channel->volume + a > 64 ? 64 - channel->volume : a;
    } else {
        channel->volumeDelta = -(a < channel->volume ? a : channel->volume);
    }
    position += channel->tremoloSpeed;
    if (position > 31) position -= 64;
    channel->tremoloPosition = (int8_t)position;
    channel->updateFlags |= FlagVolume;
}

void TremorStep(Channel* channel) {
    if (channel->tremorCount >= channel->tremorOnTicks) channel->volumeDelta = -channel->volume;
    channel->tremorCount += 1;
    if (channel->tremorCount == channel->tremorOnTicks + channel->tremorOffTicks) channel->tremorCount = 0;
    channel->updateFlags |= FlagVolume;
}

static void VolumeSlide(Channel* channel) {
    int x = channel->volumeSlideMemory >> 4;
    int y = channel->volumeSlideMemory & 15;
    if (x)
        channel->volume = VolumeUp(channel->volume, x);
    else if (y)
        channel->volume = VolumeDown(channel->volume, y);
    channel->updateFlags |= FlagVolume;
}

static void Remember(uint8_t* memory, int parameter) {
    if (parameter) *memory = (uint8_t)parameter;
}

// Lxx: moves the volume envelope to tick xx as if it had run there.
static void SetEnvelopePosition(Channel* channel, const Instrument* instrument, int xx) {
    const EnvelopePoint* points = instrument->volumeEnvelope;
    int n = instrument->volumePointCount;
    int k = 0;
    if (xx > points[1].x) {
        // The point behind the last one is only consulted while it lies inside the table.
        for (k = 1; k < n; k++)
            if (k + 1 < 12 && xx <= points[k + 1].x) break;
    }
    channel->volumeEnvelopePoint = k;
    if (k >= n - 1) {
        channel->envelopeVolume = points[n - 1].y;
        channel->volumeEnvelopeDone = 1;
        return;
    }
    channel->volumeEnvelopeDone = 0;
    channel->volumeEnvelopeTick = xx;
    int dx = points[k + 1].x - points[k].x;
    int32_t slope = dx == 0 ? 0 : ((points[k + 1].y - points[k].y) * 65536) / dx;
    channel->volumeEnvelopeSlope = slope;
    channel->volumeEnvelopeValue = (xx - points[k].x) * slope + points[k].y * 65536;
    channel->envelopeVolume = channel->volumeEnvelopeValue >> 16;
    channel->volumeEnvelopePoint = k + 1;
}

static void RowExtendedEffect(Song* song, Channel* channel, Sample* sample, int x, int y) {
    switch (x) {
    case ExtendedFinePortaUp:
        Remember(&channel->finePortaUpMemory, y);
        channel->period -= channel->finePortaUpMemory * 4;
        break;
    case ExtendedFinePortaDown:
        Remember(&channel->finePortaDownMemory, y);
        channel->period += channel->finePortaDownMemory * 4;
        break;
    case ExtendedVibratoWave:
        channel->waveControl = (uint8_t)((channel->waveControl & 0xF0) | y);
        break;
    case ExtendedFinetune:
        // Permanent for the sample on every channel; the shared empty sample stays untouched.
        if (sample != &emptySample) sample->finetune = (int8_t)y;
        break;
    case ExtendedPatternLoop:
        if (y == 0) {
            channel->patternLoopRow = song->row;
        } else {
            if (channel->patternLoopCount == 0)
                channel->patternLoopCount = y;
            else
                channel->patternLoopCount -= 1;
            if (channel->patternLoopCount != 0 && song->nextRow == -1)
                song->nextRow = channel->patternLoopRow;
        }
        break;
    case ExtendedTremoloWave:
        channel->waveControl = (uint8_t)((channel->waveControl & 0x0F) | y << 4);
        break;
    case ExtendedSetPanning:
        channel->panning = y * 16;
        channel->updateFlags |= FlagPanning;
        break;
    case ExtendedFineVolumeUp:
        Remember(&channel->fineVolumeSlideMemory, y);
        channel->volume = VolumeUp(channel->volume, channel->fineVolumeSlideMemory);
        channel->updateFlags |= FlagVolume;
        break;
    case ExtendedFineVolumeDown:
        Remember(&channel->fineVolumeSlideMemory, y);
        channel->volume = VolumeDown(channel->volume, channel->fineVolumeSlideMemory);
        channel->updateFlags |= FlagVolume;
        break;
    case ExtendedNoteDelay:
        // The note waits for its tick: the row's changes are undone and nothing reaches the voice.
        channel->volume = rowStartVolume;
        channel->period = rowStartPeriod;
        channel->panning = rowStartPanning;
        channel->updateFlags &= ~(FlagFrequency | FlagVolume | FlagPanning | FlagTrigger);
        break;
    case ExtendedPatternDelay:
        song->patternDelayTicks = y * song->speed;
        break;
    default:
        break;
    }
}

void RowEffect(Song* song, Channel* channel, const PatternCell* cell, Sample* sample,
               Instrument* instrument) {
    int xy = cell->parameter;
    int x = xy >> 4;
    int y = xy & 15;
    switch (cell->effect) {
    case EffectPortaUp:
        Remember(&channel->portaUpMemory, xy);
        break;
    case EffectPortaDown:
        Remember(&channel->portaDownMemory, xy);
        break;
    case EffectTonePorta:
        if (xy) channel->portaSpeed = (uint8_t)xy;
        channel->portaTarget = channel->notePeriod;
        channel->updateFlags &= ~(FlagFrequency | FlagTrigger);
        break;
    case EffectVibrato:
        if (x) channel->vibratoSpeed = (uint8_t)x;
        if (y) channel->vibratoDepth = (uint8_t)y;
        VibratoStep(channel);
        break;
    case EffectTonePortaVolumeSlide:
        channel->portaTarget = channel->notePeriod;
        Remember(&channel->volumeSlideMemory, xy);
        channel->updateFlags &= ~(FlagFrequency | FlagTrigger);
        break;
    case EffectVibratoVolumeSlide:
        Remember(&channel->volumeSlideMemory, xy);
        VibratoStep(channel);
        break;
    case EffectTremolo:
        if (x) channel->tremoloSpeed = (uint8_t)x;
        if (y) channel->tremoloDepth = (uint8_t)y;
        break;
    case EffectSetPanning:
        channel->panning = xy;
        channel->updateFlags |= FlagPanning;
        break;
    case EffectSampleOffset:
        if (xy) channel->sampleOffsetMemory = xy;
        if (channel->voice) {
            uint32_t offset = (uint32_t)channel->sampleOffsetMemory * 256;
            if (offset >= (uint64_t)sample->loopStart + sample->loopLength) {
                channel->updateFlags &= ~FlagTrigger;
                channel->updateFlags |= FlagRestart;
            } else {
                channel->voice->startOffset = offset;
            }
        }
        break;
    case EffectVolumeSlide:
        Remember(&channel->volumeSlideMemory, xy);
        break;
    case EffectPositionJump:
        song->nextOrder = xy < song->songLength ? xy : 0;
        song->nextRow = 0;
        break;
    case EffectSetVolume:
        channel->volume = xy;
        channel->updateFlags |= FlagVolume;
        break;
    case EffectPatternBreak:
        song->nextRow = x * 10 + y;
        if (song->nextRow > 63) song->nextRow = 0;
        // Only a position jump sets the next order before a break does, so a set order means "jumped".
        if (song->nextOrder == -1) song->nextOrder = song->order + 1;
        if (song->nextOrder >= song->songLength) song->nextOrder = 0;
        break;
    case EffectExtended:
        RowExtendedEffect(song, channel, sample, x, y);
        break;
    case EffectSpeedTempo:
        if (xy <= 31)
            song->speed = xy;
        else
            SetTempo(song, xy);
        break;
    case EffectGlobalVolume:
        song->globalVolume = xy > 64 ? 64 : xy;
        channel->updateFlags |= FlagVolume;
        break;
    case EffectGlobalVolumeSlide:
        Remember(&song->globalVolumeSlideMemory, xy);
        break;
    case EffectEnvelopePosition:
        if (instrument->volumeType & EnvelopeOn) SetEnvelopePosition(channel, instrument, xy);
        break;
    case EffectPanningSlide:
        Remember(&channel->panningSlideMemory, xy);
        if (xy) channel->updateFlags |= FlagPanning;
        break;
    case EffectMultiRetrig:
        if (xy) {
            channel->retrigVolumeCode = (uint8_t)x;
            channel->retrigInterval = (uint8_t)y;
        }
        break;
    case EffectTremor:
        if (xy) {
            channel->tremorOnTicks = (uint8_t)(x + 1);
            channel->tremorOffTicks = (uint8_t)(y + 1);
        }
        TremorStep(channel);
        break;
    case EffectExtraFinePorta:
        if (x == 1) {
            Remember(&channel->extraFinePortaUpMemory, y);
            channel->period -= channel->extraFinePortaUpMemory;
        } else if (x == 2) {
            Remember(&channel->extraFinePortaDownMemory, y);
            channel->period += channel->extraFinePortaDownMemory;
        }
        break;
    default:
        break;
    }
}

static int32_t RetrigVolume(int code, int32_t volume) {
    switch (code) {
    case 1:
        return volume - 1;
    case 2:
        return volume - 2;
    case 3:
        return volume - 4;
    case 4:
        return volume - 8;
    case 5:
        return volume - 16;
    case 6:
        return (2 * volume) / 3;
    case 7:
        return volume >> 1;
    case 9:
        return volume + 1;
    case 10:
        return volume + 2;
    case 11:
        return volume + 4;
    case 12:
        return volume + 8;
    case 13:
        return volume + 16;
    case 14:
        return (3 * volume) / 2;
    case 15:
        return volume * 2;
    default:
        return volume;
    }
}

static void TickExtendedEffect(Song* song, Channel* channel, const PatternCell* cell, Sample* sample, int x,
                               int y) {
    switch (x) {
    case ExtendedRetrig:
        if (y && song->tick % y == 0) channel->updateFlags |= FlagTrigger | FlagFrequency | FlagVolume;
        break;
    case ExtendedNoteCut:
        if (song->tick == y) {
            channel->volume = 0;
            channel->updateFlags |= FlagVolume;
        }
        break;
    case ExtendedNoteDelay:
        if (song->tick == y) {
            ResetChannelInstrument(channel, sample);
            channel->period = channel->notePeriod;
            channel->updateFlags |= FlagFrequency;
            if (cell->volume) VolumeColumnRow(channel, cell->volume);
            channel->updateFlags |= FlagTrigger;
        } else {
            channel->updateFlags &= ~(FlagFrequency | FlagVolume | FlagPanning | FlagTrigger);
        }
        break;
    default:
        break;
    }
}

void TickEffect(Song* song, Channel* channel, const PatternCell* cell, Sample* sample, Instrument*) {
    int xy = cell->parameter;
    switch (cell->effect) {
    case EffectArpeggio:
        if (xy) {
            int phase = song->tick % 3;
            int semitones = phase == 1 ? xy >> 4 : phase == 2 ? xy & 15 : 0;
            if (song->flags & LinearFrequencyTable)
                channel->pitchDelta = semitones * 64;
            else
                channel->pitchDelta = AmigaPeriod(channel->realNote + semitones, sample->finetune) -
                                      AmigaPeriod(channel->realNote, sample->finetune);
            channel->updateFlags |= FlagFrequency;
        }
        break;
    case EffectPortaUp:
        channel->pitchDelta = 0;
        channel->period -= channel->portaUpMemory * 4;
        if (channel->period <= 55) channel->period = 56;
        channel->updateFlags |= FlagFrequency;
        break;
    case EffectPortaDown:
        channel->pitchDelta = 0;
        channel->period += channel->portaDownMemory * 4;
        channel->updateFlags |= FlagFrequency;
        break;
    case EffectTonePorta:
        channel->pitchDelta = 0;
        TonePortamentoStep(channel);
        break;
    case EffectVibrato:
        VibratoStep(channel);
        AdvanceVibrato(channel);
        break;
    case EffectTonePortaVolumeSlide:
        channel->pitchDelta = 0;
        TonePortamentoStep(channel);
        VolumeSlide(channel);
        break;
    case EffectVibratoVolumeSlide:
        VibratoStep(channel);
        AdvanceVibrato(channel);
        VolumeSlide(channel);
        break;
    case EffectTremolo:
        TremoloStep(channel);
        break;
    case EffectVolumeSlide:
        VolumeSlide(channel);
        break;
    case EffectExtended:
        TickExtendedEffect(song, channel, cell, sample, xy >> 4, xy & 15);
        break;
    case EffectGlobalVolumeSlide: {
        int x = song->globalVolumeSlideMemory >> 4;
        int y = song->globalVolumeSlideMemory & 15;
        if (x)
            song->globalVolume = song->globalVolume + x > 64 ? 64 : song->globalVolume + x;
        else if (y)
            song->globalVolume = song->globalVolume - y < 0 ? 0 : song->globalVolume - y;
        break;
    }
    case EffectPanningSlide: {
        int x = channel->panningSlideMemory >> 4;
        int y = channel->panningSlideMemory & 15;
        if (x)
            channel->panning = channel->panning + x > 255 ? 255 : channel->panning + x;
        else if (y)
            channel->panning = channel->panning - y < 0 ? 0 : channel->panning - y;
        channel->updateFlags |= FlagPanning;
        break;
    }
    case EffectMultiRetrig:
        if (channel->retrigInterval && song->tick % channel->retrigInterval == 0) {
            if (channel->retrigVolumeCode) {
                int32_t volume = RetrigVolume(channel->retrigVolumeCode, channel->volume);
                channel->volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
                channel->updateFlags |= FlagVolume;
            }
            channel->updateFlags |= FlagTrigger;
        }
        break;
    case EffectTremor:
        TremorStep(channel);
        break;
    default:
        break;
    }
}
