// Pattern effects: the volume column and the effect column, each with a first-tick and an other-tick half,
// and what they change in how a cell's note starts.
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
    } else if (volume >= 0xF0) {
        if (y) channel->portaSpeed = (uint16_t)(y * 16);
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
    // The slides act on every tick but the row's first.
    if (volume >= 0x60 && volume <= 0x6F) {
        channel->volume = VolumeDown(channel->volume, y);
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0x70 && volume <= 0x7F) {
        channel->volume = VolumeUp(channel->volume, y);
        channel->updateFlags |= FlagVolume;
    } else if (volume >= 0xD0 && volume <= 0xDF) {
        channel->panning -= y; // stored unclamped; only the voice's final panning is clamped
        channel->updateFlags |= FlagPanning;
    } else if (volume >= 0xE0 && volume <= 0xEF) {
        channel->panning += y;
        channel->updateFlags |= FlagPanning;
    } else if (volume >= 0xB0 && volume <= 0xBF) {
        channel->vibratoDepth = (uint8_t)y;
        VibratoStep(channel);
        AdvanceVibrato(channel);
    } else if (volume >= 0xF0) {
        TonePortamentoStep(channel);
    }
}

void TonePortamentoStep(Channel* channel) {
    // Until a note has been given to slide to, there is nowhere to slide.
    if (channel->portaTarget == 0) return;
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

// Sets volumeDelta from the tremolo position without advancing it.
static void TremoloVolume(Channel* channel) {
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
    channel->updateFlags |= FlagVolume;
}

void TremoloStep(Channel* channel) {
    TremoloVolume(channel);
    int position = channel->tremoloPosition + channel->tremoloSpeed;
    if (position > 31) position -= 64;
    channel->tremoloPosition = (int8_t)position;
}

void TremorStep(Channel* channel) {
    channel->tremorSilent = channel->tremorCount >= channel->tremorOnTicks;
    if (channel->tremorSilent) channel->volumeDelta = -channel->volume;
    channel->tremorCount += 1;
    if (channel->tremorCount == channel->tremorOnTicks + channel->tremorOffTicks) channel->tremorCount = 0;
    channel->updateFlags |= FlagVolume;
}

void HoldTremorSilence(Channel* channel, const PatternCell* cell) {
    if (!channel->tremorSilent || cell->effect == EffectTremor) return;
    if ((cell->volume >= 0x10 && cell->volume <= 0x50) || cell->effect == EffectSetVolume) {
        channel->tremorSilent = 0;
    } else {
        channel->volumeDelta = -channel->volume;
        channel->updateFlags |= FlagVolume;
    }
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

// Lxx: moves an envelope to tick xx as if it had run there, xx heard now and the next tick's step going on
// from it; the state pointers are one envelope's fields.
static void SetEnvelopePosition(const EnvelopePoint* points, int n, int xx, int32_t* tick, int32_t* point,
                                int32_t* value, int32_t* output, int32_t* slope, uint8_t* done) {
    int k = 0;
    if (xx >= points[1].x) {
        // The point behind the last one is only consulted while it lies inside the table.
        for (k = 1; k < n; k++)
            if (k + 1 < 12 && xx < points[k + 1].x) break;
    }
    *point = k;
    if (k >= n - 1) {
        *output = points[n - 1].y;
        *done = 1;
        return;
    }
    *done = 0;
    *tick = xx + 1;
    if (xx < points[k].x) {
        // Before an envelope's first point (a file whose first point lies past tick 0): its value is held
        // until the point, where stepping starts toward the next.
        *value = points[k].y * 65536;
        *slope = 0;
        *output = points[k].y;
        return;
    }
    int dx = points[k + 1].x - points[k].x;
    *slope = dx == 0 ? 0 : ((points[k + 1].y - points[k].y) * 65536) / dx;
    *value = (xx - points[k].x) * *slope + points[k].y * 65536;
    *output = *value >> 16;
    *point = k + 1;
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

int NoteDelayTick(const PatternCell* cell) {
    if (cell->effect != EffectExtended || cell->parameter >> 4 != ExtendedNoteDelay) return 0;
    return cell->parameter & 15;
}

NoteStart CellNoteStart(const PatternCell* cell) {
    NoteStart start = {};
    // The volume column's tone portamento (Fx) makes the note a slide target just as 3xx and 5xy do.
    start.slideTarget = cell->volume >= 0xF0;
    start.keyOff = cell->note == NoteKeyOff;
    switch (cell->effect) {
    case EffectTonePorta:
    case EffectTonePortaVolumeSlide:
        start.slideTarget = 1;
        break;
    case EffectExtended:
        // E5x gives this note its own finetune, leaving the sample's for later notes.
        if (cell->parameter >> 4 == ExtendedFinetune) {
            start.ownFinetune = 1;
            start.finetune = (int8_t)(((cell->parameter & 15) << 4) - 128);
        }
        // A key off that a note delay held back starts the envelopes again after it: only an instrument
        // without a volume envelope is silenced.
        start.restartEnvelopes = start.keyOff && NoteDelayTick(cell) != 0;
        break;
    case EffectKeyOff:
        // K00 keys off as the row starts; a later tick's Kxx is an other-tick effect.
        if (cell->parameter == 0) start.keyOff = 1;
        break;
    default:
        break;
    }
    return start;
}

// An Exy effect, x picking the command: on the first tick of the row when firstTick is set, else on one
// of the other ticks.
static void RunExtendedEffect(Song* song, Channel* channel, const PatternCell* cell, int x, int y,
                              int firstTick) {
    switch (x) {
    case ExtendedFinePortaUp:
        if (firstTick) {
            Remember(&channel->finePortaUpMemory, y);
            channel->period -= channel->finePortaUpMemory * 4;
        }
        break;
    case ExtendedFinePortaDown:
        if (firstTick) {
            Remember(&channel->finePortaDownMemory, y);
            channel->period += channel->finePortaDownMemory * 4;
        }
        break;
    case ExtendedVibratoWave:
        if (firstTick) channel->waveControl = (uint8_t)((channel->waveControl & 0xF0) | y);
        break;
    case ExtendedPatternLoop:
        if (!firstTick) break;
        if (y == 0) {
            channel->patternLoopRow = song->row;
        } else {
            if (channel->patternLoopCount == 0)
                channel->patternLoopCount = y;
            else
                channel->patternLoopCount -= 1;
            if (channel->patternLoopCount != 0 && song->nextRow == PositionNotSet) {
                song->nextRow = channel->patternLoopRow;
                // The pattern after this one then starts at the loop's row too.
                song->loopBreakRow = channel->patternLoopRow;
            }
        }
        break;
    case ExtendedTremoloWave:
        if (firstTick) channel->waveControl = (uint8_t)((channel->waveControl & 0x0F) | y << 4);
        break;
    case ExtendedSetPanning:
        if (firstTick) {
            channel->panning = y * 16;
            channel->updateFlags |= FlagPanning;
        }
        break;
    case ExtendedRetrig:
        // E90 restarts the note on the row's first tick even when the row gives none.
        if (firstTick ? y == 0 && cell->note == NoNote : y && song->tick % y == 0)
            channel->updateFlags |= FlagTrigger | FlagFrequency | FlagVolume;
        break;
    case ExtendedFineVolumeUp:
        if (firstTick) {
            Remember(&channel->fineVolumeUpMemory, y);
            channel->volume = VolumeUp(channel->volume, channel->fineVolumeUpMemory);
            channel->updateFlags |= FlagVolume;
        }
        break;
    case ExtendedFineVolumeDown:
        if (firstTick) {
            Remember(&channel->fineVolumeDownMemory, y);
            channel->volume = VolumeDown(channel->volume, channel->fineVolumeDownMemory);
            channel->updateFlags |= FlagVolume;
        }
        break;
    case ExtendedNoteCut:
        // EC0 cuts the note as the row starts.
        if (firstTick ? y == 0 : song->tick == y) {
            channel->volume = 0;
            channel->updateFlags |= FlagVolume;
        }
        break;
    case ExtendedPatternDelay:
        if (firstTick) song->patternDelayTicks = y * song->speed;
        break;
    default:
        break;
    }
}

// The effect column, one case per effect number: the first tick of the row when firstTick is set, else
// one of the other ticks.
static void RunEffect(Song* song, Channel* channel, const PatternCell* cell, Instrument* instrument,
                      int firstTick) {
    int xy = cell->parameter;
    int x = xy >> 4;
    int y = xy & 15;
    switch (cell->effect) {
    case EffectArpeggio:
        if (!firstTick && xy) {
            // The offsets follow the ticks left in the row: 0, y, x, 0, y, x at speed 6.
            int phase = (song->speed - song->tick) % 3;
            if (phase < 0) phase += 3;
            int semitones = phase == 1 ? x : phase == 2 ? y : 0;
            if (song->flags & LinearFrequencyTable)
                channel->pitchDelta = semitones * 64;
            else
                channel->pitchDelta = AmigaPeriod(channel->realNote + semitones, channel->finetune) -
                                      AmigaPeriod(channel->realNote, channel->finetune);
            channel->updateFlags |= FlagFrequency;
        }
        break;
    case EffectPortaUp:
        if (firstTick) {
            Remember(&channel->portaUpMemory, xy);
        } else {
            channel->pitchDelta = 0;
            channel->period -= channel->portaUpMemory * 4;
            if (channel->period <= 55) channel->period = 56;
            channel->updateFlags |= FlagFrequency;
        }
        break;
    case EffectPortaDown:
        if (firstTick) {
            Remember(&channel->portaDownMemory, xy);
        } else {
            channel->pitchDelta = 0;
            channel->period += channel->portaDownMemory * 4;
            channel->updateFlags |= FlagFrequency;
        }
        break;
    case EffectTonePorta:
        // Beside the volume column's tone portamento, 3xx gives no speed and takes no step of its own: it
        // doubles the column's speed instead, which is then remembered.
        if (firstTick) {
            if (cell->volume >= 0xF0 && (cell->volume & 15))
                channel->portaSpeed = (uint16_t)((cell->volume & 15) * 32);
            else if (cell->volume < 0xF0 && xy)
                channel->portaSpeed = (uint16_t)xy;
            channel->updateFlags &= ~(FlagFrequency | FlagTrigger);
        } else if (cell->volume < 0xF0) {
            channel->pitchDelta = 0;
            TonePortamentoStep(channel);
        }
        break;
    case EffectVibrato:
        if (firstTick) {
            if (x) channel->vibratoSpeed = (uint8_t)x;
            if (y) channel->vibratoDepth = (uint8_t)y;
            VibratoStep(channel);
        } else {
            VibratoStep(channel);
            AdvanceVibrato(channel);
        }
        break;
    case EffectTonePortaVolumeSlide:
        if (firstTick) {
            Remember(&channel->volumeSlideMemory, xy);
            channel->updateFlags &= ~(FlagFrequency | FlagTrigger);
        } else {
            channel->pitchDelta = 0;
            TonePortamentoStep(channel);
            VolumeSlide(channel);
        }
        break;
    case EffectVibratoVolumeSlide:
        if (firstTick) {
            Remember(&channel->volumeSlideMemory, xy);
            VibratoStep(channel);
        } else {
            VibratoStep(channel);
            AdvanceVibrato(channel);
            VolumeSlide(channel);
        }
        break;
    case EffectTremolo:
        if (firstTick) {
            if (x) channel->tremoloSpeed = (uint8_t)x;
            if (y) channel->tremoloDepth = (uint8_t)y;
            // The row's first tick hears the tremolo where it stands; the row after it, none.
            TremoloVolume(channel);
        } else {
            TremoloStep(channel);
        }
        break;
    case EffectSetPanning:
        if (firstTick) {
            channel->panning = xy;
            channel->updateFlags |= FlagPanning;
        }
        break;
    case EffectSampleOffset:
        if (firstTick) {
            if (xy) channel->sampleOffsetMemory = xy;
            // Only a note that starts here takes the offset: not one a tone portamento slides to. An offset
            // past the sample's end silences the note (the voice stops at once).
            if (channel->voice && (channel->updateFlags & FlagTrigger))
                channel->voice->startOffset = (uint32_t)channel->sampleOffsetMemory * 256;
        }
        break;
    case EffectVolumeSlide:
        if (firstTick)
            Remember(&channel->volumeSlideMemory, xy);
        else
            VolumeSlide(channel);
        break;
    case EffectPositionJump:
        if (firstTick) {
            song->nextOrder = xy < song->songLength ? xy : 0;
            song->nextRow = 0;
        }
        break;
    case EffectSetVolume:
        if (firstTick) {
            channel->volume = xy > 64 ? 64 : xy;
            channel->updateFlags |= FlagVolume;
        }
        break;
    case EffectPatternBreak:
        if (firstTick) {
            song->nextRow = x * 10 + y;
            if (song->nextRow > 63) song->nextRow = 0;
            // Only a position jump sets the next order before a break does, so a set order means "jumped".
            if (song->nextOrder == PositionNotSet) song->nextOrder = song->order + 1;
            if (song->nextOrder >= song->songLength) song->nextOrder = 0;
        }
        break;
    case EffectExtended:
        RunExtendedEffect(song, channel, cell, x, y, firstTick);
        break;
    case EffectSpeedTempo:
        if (firstTick) {
            if (xy <= 31)
                song->speed = xy;
            else
                SetTempo(song, xy);
        }
        break;
    case EffectGlobalVolume:
        if (firstTick) {
            song->globalVolume = xy > 64 ? 64 : xy;
            channel->updateFlags |= FlagVolume;
        }
        break;
    case EffectGlobalVolumeSlide:
        if (firstTick) {
            Remember(&song->globalVolumeSlideMemory, xy);
        } else {
            int up = song->globalVolumeSlideMemory >> 4;
            int down = song->globalVolumeSlideMemory & 15;
            if (up)
                song->globalVolume = song->globalVolume + up > 64 ? 64 : song->globalVolume + up;
            else if (down)
                song->globalVolume = song->globalVolume - down < 0 ? 0 : song->globalVolume - down;
        }
        break;
    case EffectEnvelopePosition:
        if (!firstTick) break;
        if (instrument->volumeType & EnvelopeOn)
            SetEnvelopePosition(instrument->volumeEnvelope, instrument->volumePointCount, xy,
                                &channel->volumeEnvelopeTick, &channel->volumeEnvelopePoint,
                                &channel->volumeEnvelopeValue, &channel->envelopeVolume,
                                &channel->volumeEnvelopeSlope, &channel->volumeEnvelopeDone);
        // The panning envelope moves along only when the volume envelope has a sustain point, as in the
        // tracker that defined the format.
        if ((instrument->panningType & EnvelopeOn) && (instrument->volumeType & EnvelopeSustain))
            SetEnvelopePosition(instrument->panningEnvelope, instrument->panningPointCount, xy,
                                &channel->panningEnvelopeTick, &channel->panningEnvelopePoint,
                                &channel->panningEnvelopeValue, &channel->envelopePanning,
                                &channel->panningEnvelopeSlope, &channel->panningEnvelopeDone);
        break;
    case EffectPanningSlide:
        if (firstTick) {
            Remember(&channel->panningSlideMemory, xy);
            if (xy) channel->updateFlags |= FlagPanning;
        } else {
            int right = channel->panningSlideMemory >> 4;
            int left = channel->panningSlideMemory & 15;
            if (right)
                channel->panning = channel->panning + right > 255 ? 255 : channel->panning + right;
            else if (left)
                channel->panning = channel->panning - left < 0 ? 0 : channel->panning - left;
            channel->updateFlags |= FlagPanning;
        }
        break;
    case EffectMultiRetrig:
        if (firstTick) {
            if (xy) {
                channel->retrigVolumeCode = (uint8_t)x;
                channel->retrigInterval = (uint8_t)y;
            }
            // The interval counts every tick of the rows, the first included, from the last restart; a
            // note on the row starts the count.
            if (cell->note) channel->retrigCount = 0;
        }
        if (channel->retrigInterval && ++channel->retrigCount >= channel->retrigInterval &&
            !(firstTick && cell->note)) {
            channel->retrigCount = 0;
            if (channel->retrigVolumeCode) {
                int32_t volume = RetrigVolume(channel->retrigVolumeCode, channel->volume);
                channel->volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
                channel->updateFlags |= FlagVolume;
            }
            channel->updateFlags |= FlagTrigger;
        }
        break;
    case EffectTremor:
        if (firstTick) {
            if (xy) {
                channel->tremorOnTicks = (uint8_t)(x + 1);
                channel->tremorOffTicks = (uint8_t)(y + 1);
            }
            // The row's first tick keeps the previous tick's silence.
            if (channel->tremorSilent) channel->volumeDelta = -channel->volume;
        } else {
            TremorStep(channel);
        }
        break;
    case EffectKeyOff:
        if (!firstTick && song->tick == xy) KeyOff(channel, instrument);
        break;
    case EffectExtraFinePorta:
        if (firstTick && x == 1) {
            Remember(&channel->extraFinePortaUpMemory, y);
            channel->period -= channel->extraFinePortaUpMemory;
        } else if (firstTick && x == 2) {
            Remember(&channel->extraFinePortaDownMemory, y);
            channel->period += channel->extraFinePortaDownMemory;
        }
        break;
    default:
        break;
    }
}

void RowEffect(Song* song, Channel* channel, const PatternCell* cell, Instrument* instrument) {
    RunEffect(song, channel, cell, instrument, 1);
}

void TickEffect(Song* song, Channel* channel, const PatternCell* cell, Instrument* instrument) {
    RunEffect(song, channel, cell, instrument, 0);
}
