// The playback engine: song position, tempo and the per-tick walk over the pattern channels.
#include "music/player.h"

#include <cmath>
#include <cstring>

Channel channels[ChannelCount];
int32_t rowStartVolume;
int32_t rowStartPeriod;
int32_t rowStartPanning;

void SetTempo(Song* song, int bpm) {
    song->bpm = bpm;
    // Extended precision is part of the result: 70 BPM gives 1,574 frames, not 1,575.
    long double beat = (long double)(bpm + bpm) / 5.0L;
    long double frames = ((1000.0L / beat) * (long double)sampleRate) / 1000.0L;
    song->samplesPerTick = (int32_t)frames;
}

int32_t AmigaPeriod(int note, int finetune) {
    auto period = [](int k) { return (int32_t)(13.375 * pow(2.0, (132 - k) / 12.0)); };
    if (finetune < 0 && note != 0)
        return period(note) - ((period(note) - period(note - 1)) * -finetune) / 128;
    return period(note) + ((period(note + 1) - period(note)) * finetune) / 128;
}

void ResetSongPosition(Song* song) {
    song->globalVolume = song->initialGlobalVolume;
    song->speed = song->defaultSpeed;
    song->row = 0;
    song->order = 0;
    song->nextRow = PositionNotSet;
    song->nextOrder = PositionNotSet;
    song->samplesLeftInTick = 0;
    song->tick = 0;
    song->patternDelayTicks = 0;
    song->elapsedMs = 0;
    SetTempo(song, song->defaultBpm);
    int count = song->channelCount < ChannelCount ? song->channelCount : ChannelCount;
    memset(channels, 0, sizeof(Channel) * (size_t)count);
    for (int i = 0; i < count; i++) channels[i].voice = &voices[i];
}

static Pattern* CurrentPattern(Song* song) {
    return &song->patterns[song->orderTable[song->order]];
}

// The instrument and sample a channel plays: its instrument number and its last note.
static void ResolveSample(Song* song, const Channel* channel, Instrument** instrument, Sample** sample) {
    if (channel->instrumentIndex >= song->instrumentCount) {
        *instrument = &emptyInstrument;
        *sample = &emptySample;
        return;
    }
    *instrument = &song->instruments[channel->instrumentIndex];
    uint8_t slot = (*instrument)->keymap[channel->note];
    *sample = slot <= 15 && (*instrument)->samples[slot] ? (*instrument)->samples[slot] : &emptySample;
}

void ResetChannelInstrument(Channel* channel, Sample* sample) {
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    channel->envelopeVolume = 64;
    channel->envelopePanning = 32;
    channel->volumeEnvelopeTick = channel->volumeEnvelopePoint = channel->volumeEnvelopeSlope = 0;
    channel->panningEnvelopeTick = channel->panningEnvelopePoint = channel->panningEnvelopeSlope = 0;
    channel->volumeEnvelopeDone = channel->panningEnvelopeDone = 0;
    channel->keyOff = 0;
    channel->fadeoutVolume = 65536;
    channel->autoVibratoPosition = 0;
    channel->autoVibratoSweepCount = 0;
    // Waveforms 4..7 keep their position running across notes.
    if ((channel->waveControl & 15) <= 3) channel->vibratoPosition = 0;
    if ((channel->waveControl >> 4) <= 3) channel->tremoloPosition = 0;
    channel->tremorCount = 0;
    channel->updateFlags |= FlagVolume | FlagPanning;
}

static void StepVolumeEnvelope(Channel* channel, const Instrument* instrument) {
    EnvelopeStep(channel, instrument->volumeEnvelope, instrument->volumePointCount, instrument->volumeType,
                 instrument->volumeSustainPoint, instrument->volumeLoopStart, instrument->volumeLoopEnd,
                 &channel->volumeEnvelopeTick, &channel->volumeEnvelopePoint, &channel->volumeEnvelopeValue,
                 &channel->envelopeVolume, &channel->volumeEnvelopeSlope, &channel->volumeEnvelopeDone,
                 FlagVolume);
}

static void StepPanningEnvelope(Channel* channel, const Instrument* instrument) {
    EnvelopeStep(channel, instrument->panningEnvelope, instrument->panningPointCount, instrument->panningType,
                 instrument->panningSustainPoint, instrument->panningLoopStart, instrument->panningLoopEnd,
                 &channel->panningEnvelopeTick, &channel->panningEnvelopePoint,
                 &channel->panningEnvelopeValue, &channel->envelopePanning, &channel->panningEnvelopeSlope,
                 &channel->panningEnvelopeDone, FlagPanning);
}

static void StepFadeout(Channel* channel, const Instrument* instrument) {
    if (!channel->keyOff) return;
    channel->fadeoutVolume -= instrument->fadeout;
    if (channel->fadeoutVolume < 0) channel->fadeoutVolume = 0;
    channel->updateFlags |= FlagVolume;
}

void ProcessRow(Song* song) {
    song->nextOrder = PositionNotSet;
    song->nextRow = PositionNotSet;
    Pattern* pattern = CurrentPattern(song);
    if (!pattern->cells) return;
    const PatternCell* cells = pattern->cells + (size_t)song->row * song->channelCount;
    int linear = song->flags & LinearFrequencyTable;
    for (int c = 0; c < song->channelCount; c++) {
        Channel* channel = &channels[c];
        const PatternCell* cell = &cells[c];
        // The volume column's tone portamento (Fx) makes the note a slide target just as 3xx and 5xy do.
        int isPorta = cell->effect == EffectTonePorta || cell->effect == EffectTonePortaVolumeSlide ||
                      cell->volume >= 0xF0;
        int hasNote = cell->note != NoNote && cell->note != NoteKeyOff;
        if (cell->instrument && !isPorta) channel->instrumentIndex = (uint8_t)(cell->instrument - 1);
        if (hasNote && !isPorta) channel->note = (uint8_t)(cell->note - 1);
        Instrument* instrument;
        Sample* sample;
        ResolveSample(song, channel, &instrument, &sample);
        if (!isPorta) channel->sample = sample;

        rowStartVolume = channel->volume;
        rowStartPeriod = channel->period;
        rowStartPanning = channel->panning;
        // The last tremolo offset stays when the tremolo ends.
        if (channel->lastEffect == EffectTremolo && cell->effect != EffectTremolo)
            channel->volume = rowStartVolume + channel->volumeDelta;
        channel->lastEffect = cell->effect;
        channel->volumeDelta = 0;
        channel->updateFlags = 0;

        if (hasNote) {
            channel->realNote = (uint8_t)(cell->note + sample->relativeNote - 1);
            channel->notePeriod = linear ? 7680 - sample->finetune / 2 - channel->realNote * 64
                                         : AmigaPeriod(channel->realNote, sample->finetune);
            if (!isPorta) channel->period = channel->notePeriod;
            channel->updateFlags = FlagTrigger;
        }
        channel->pitchDelta = 0;
        channel->updateFlags |= FlagFrequency | FlagVolume;
        if (cell->instrument) ResetChannelInstrument(channel, sample);
        if (cell->volume) VolumeColumnRow(channel, cell->volume);
        if (cell->note == NoteKeyOff || cell->effect == EffectKeyOff) channel->keyOff = 1;
        if (instrument->volumeType & EnvelopeOn) {
            if (!channel->volumeEnvelopeDone) StepVolumeEnvelope(channel, instrument);
        } else if (channel->keyOff) {
            channel->envelopeVolume = 0; // a key off cuts an instrument without volume envelope at once
        }
        if ((instrument->panningType & EnvelopeOn) && !channel->panningEnvelopeDone)
            StepPanningEnvelope(channel, instrument);
        StepFadeout(channel, instrument);
        RowEffect(song, channel, cell, sample, instrument);
        AutoVibrato(channel, instrument);
        UpdateVoice(channel, sample, song);
    }
}

void ProcessTick(Song* song) {
    Pattern* pattern = CurrentPattern(song);
    if (!pattern->cells) return;
    const PatternCell* cells = pattern->cells + (size_t)song->row * song->channelCount;
    for (int c = 0; c < song->channelCount; c++) {
        Channel* channel = &channels[c];
        const PatternCell* cell = &cells[c];
        Instrument* instrument;
        Sample* sample;
        ResolveSample(song, channel, &instrument, &sample);
        channel->volumeDelta = 0;
        channel->pitchDelta = 0;
        channel->updateFlags = 0;
        if ((instrument->volumeType & EnvelopeOn) && !channel->volumeEnvelopeDone)
            StepVolumeEnvelope(channel, instrument);
        if ((instrument->panningType & EnvelopeOn) && !channel->panningEnvelopeDone)
            StepPanningEnvelope(channel, instrument);
        StepFadeout(channel, instrument);
        VolumeColumnTick(channel, cell->volume);
        TickEffect(song, channel, cell, sample, instrument);
        AutoVibrato(channel, instrument);
        UpdateVoice(channel, sample, song);
    }
}

int SongTick(Song* song) {
    if (song->tick != 0) {
        ProcessTick(song);
    } else {
        if (song->nextOrder >= 0) song->order = song->nextOrder;
        if (song->nextRow >= 0) song->row = song->nextRow;
        // A break or loop row beyond a shorter pattern starts that pattern from its top.
        if (song->row >= CurrentPattern(song)->rows) song->row = 0;
        ProcessRow(song);
        if (song->nextRow == PositionNotSet) {
            song->nextRow = song->row + 1;
            if (song->nextRow >= CurrentPattern(song)->rows) {
                song->nextOrder = song->order + 1;
                if (song->nextOrder >= song->songLength) song->nextOrder = song->restartPosition;
                song->nextRow = 0;
            }
        }
    }
    int ticks = song->speed + song->patternDelayTicks;
    song->tick += 1;
    if (song->tick >= ticks) {
        song->tick = 0;
        song->patternDelayTicks = 0;
    }
    return ticks;
}
