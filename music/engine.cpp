// The playback engine: song position, tempo and the per-tick walk over the pattern channels.
#include "music/player.h"

#include <cmath>
#include <cstring>

Channel channels[ChannelCount];
// What a channel without an instrument plays, and what an instrument's unused slots point at: silence.
Sample emptySample;
Instrument emptyInstrument;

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
    song->delayRepeat = 0;
    song->loopBreakRow = 0;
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
    *sample = slot < MaxInstrumentSamples && (*instrument)->samples[slot] ? (*instrument)->samples[slot]
                                                                          : &emptySample;
}

void ResetChannelInstrument(Channel* channel, Sample* sample) {
    channel->volume = sample->volume;
    channel->panning = sample->panning;
    StartEnvelopes(channel);
}

void StartEnvelopes(Channel* channel) {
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
    channel->tremorSilent = 0;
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

void KeyOff(Channel* channel, const Instrument* instrument) {
    channel->keyOff = 1;
    // Without a volume envelope the note falls silent once; a later volume command is heard again.
    if (!(instrument->volumeType & EnvelopeOn)) {
        channel->volume = 0;
        channel->updateFlags |= FlagVolume;
    }
}

// What a cell's note, instrument number and volume column start, on the row's first tick or on the tick
// its note delay names, shaped as its effects ask; sets the instrument and sample the channel then plays.
static void StartCell(Song* song, Channel* channel, const PatternCell* cell, Instrument** instrument,
                      Sample** sample) {
    NoteStart start = CellNoteStart(cell);
    // Beside K00 a note is not played: the row keys off as a key-off note does.
    int note = start.keyOff && cell->note != NoNote ? (int)NoteKeyOff : (int)cell->note;
    int hasNote = note != NoNote && note != NoteKeyOff;
    if (cell->instrument && !start.slideTarget) channel->instrumentIndex = (uint8_t)(cell->instrument - 1);
    if (hasNote && !start.slideTarget) channel->note = (uint8_t)(cell->note - 1);
    ResolveSample(song, channel, instrument, sample);
    if (hasNote && !start.slideTarget) channel->sample = *sample;
    if (hasNote) {
        int finetune = start.ownFinetune ? start.finetune : (*sample)->finetune;
        channel->finetune = (int8_t)finetune;
        channel->realNote = (uint8_t)(cell->note + (*sample)->relativeNote - 1);
        channel->notePeriod = song->flags & LinearFrequencyTable
                                  ? 7680 - finetune / 2 - channel->realNote * 64
                                  : AmigaPeriod(channel->realNote, finetune);
        // Only a note given to slide to moves the target: a note played since leaves it where it was, and
        // so does one given while no sample plays (an instrument without samples).
        if (!start.slideTarget)
            channel->period = channel->notePeriod;
        else if (*sample != &emptySample)
            channel->portaTarget = channel->notePeriod;
        channel->updateFlags |= FlagTrigger;
    }
    // A key off comes before the instrument's volume and the volume column's, which are then heard.
    if (start.keyOff) KeyOff(channel, *instrument);
    if (cell->instrument && note == NoteKeyOff) {
        // A key off with an instrument number takes the sample's volume and panning, but its envelopes
        // run on toward their release instead of starting again.
        channel->volume = (*sample)->volume;
        channel->panning = (*sample)->panning;
        channel->updateFlags |= FlagVolume | FlagPanning;
    } else if (cell->instrument) {
        // Without a note, the sample still playing gives the volume and panning, whatever instrument the
        // number names (one without samples too).
        ResetChannelInstrument(channel, hasNote || !channel->sample ? *sample : channel->sample);
    }
    if (cell->volume) VolumeColumnRow(channel, cell->volume);
    if (start.restartEnvelopes) StartEnvelopes(channel);
}

// A global volume set or slid by a channel is heard on the same tick in the channels before it too.
static void FollowGlobalVolume(Song* song, int32_t before) {
    if (song->globalVolume == before) return;
    for (int c = 0; c < song->channelCount; c++) UpdateVoiceVolume(&channels[c], song);
}

void ProcessRow(Song* song) {
    song->nextOrder = PositionNotSet;
    song->nextRow = PositionNotSet;
    Pattern* pattern = CurrentPattern(song);
    if (!pattern->cells) return;
    int32_t globalVolume = song->globalVolume;
    const PatternCell* cells = pattern->cells + (size_t)song->row * song->channelCount;
    for (int c = 0; c < song->channelCount; c++) {
        Channel* channel = &channels[c];
        const PatternCell* cell = &cells[c];
        channel->volumeDelta = 0;
        channel->pitchDelta = 0;
        channel->updateFlags = 0;
        Instrument* instrument;
        Sample* sample;
        if (NoteDelayTick(cell))
            ResolveSample(song, channel, &instrument, &sample);
        else
            StartCell(song, channel, cell, &instrument, &sample);
        channel->updateFlags |= FlagFrequency | FlagVolume;
        if ((instrument->volumeType & EnvelopeOn) && !channel->volumeEnvelopeDone)
            StepVolumeEnvelope(channel, instrument);
        if ((instrument->panningType & EnvelopeOn) && !channel->panningEnvelopeDone)
            StepPanningEnvelope(channel, instrument);
        StepFadeout(channel, instrument);
        RowEffect(song, channel, cell, instrument);
        HoldTremorSilence(channel, cell);
        AutoVibrato(channel, instrument);
        UpdateVoice(channel, sample, song);
    }
    FollowGlobalVolume(song, globalVolume);
}

void ProcessTick(Song* song) {
    Pattern* pattern = CurrentPattern(song);
    if (!pattern->cells) return;
    int32_t globalVolume = song->globalVolume;
    const PatternCell* cells = pattern->cells + (size_t)song->row * song->channelCount;
    for (int c = 0; c < song->channelCount; c++) {
        Channel* channel = &channels[c];
        const PatternCell* cell = &cells[c];
        Instrument* instrument;
        Sample* sample;
        channel->volumeDelta = 0;
        channel->pitchDelta = 0;
        channel->updateFlags = 0;
        // A delayed note starts as on a row's first tick, once in the row (not in a pattern delay's repeats).
        if (NoteDelayTick(cell) == song->tick && song->delayRepeat == 0) {
            StartCell(song, channel, cell, &instrument, &sample);
            channel->updateFlags |= FlagFrequency | FlagVolume;
        } else {
            ResolveSample(song, channel, &instrument, &sample);
        }
        if ((instrument->volumeType & EnvelopeOn) && !channel->volumeEnvelopeDone)
            StepVolumeEnvelope(channel, instrument);
        if ((instrument->panningType & EnvelopeOn) && !channel->panningEnvelopeDone)
            StepPanningEnvelope(channel, instrument);
        StepFadeout(channel, instrument);
        VolumeColumnTick(channel, cell->volume);
        TickEffect(song, channel, cell, instrument);
        HoldTremorSilence(channel, cell);
        AutoVibrato(channel, instrument);
        UpdateVoice(channel, sample, song);
    }
    FollowGlobalVolume(song, globalVolume);
}

void NextRowPosition(const Song* song, int32_t* order, int32_t* row) {
    *order = song->nextOrder >= 0 ? song->nextOrder : song->order;
    *row = song->nextRow >= 0 ? song->nextRow : song->row;
    // A break or loop row beyond a shorter pattern starts that pattern from its top.
    if (*row >= song->patterns[song->orderTable[*order]].rows) *row = 0;
}

int SongTick(Song* song) {
    // A pattern delay repeats the row without its notes: the repeats' first ticks are other ticks.
    if (song->tick != 0 || song->delayRepeat != 0) {
        ProcessTick(song);
    } else {
        if (song->nextOrder >= 0) song->loopBreakRow = 0;
        NextRowPosition(song, &song->order, &song->row);
        ProcessRow(song);
        if (song->nextRow == PositionNotSet) {
            song->nextRow = song->row + 1;
            if (song->nextRow >= CurrentPattern(song)->rows) {
                song->nextOrder = song->order + 1;
                if (song->nextOrder >= song->songLength) song->nextOrder = song->restartPosition;
                song->nextRow = song->loopBreakRow;
            }
        }
    }
    int ticks = song->speed + song->patternDelayTicks;
    // Each repeat of a pattern delay counts its ticks from 0 again, as the row did.
    song->tick += 1;
    if (song->tick >= song->speed) {
        song->tick = 0;
        if (song->patternDelayTicks > 0 && song->delayRepeat * song->speed < song->patternDelayTicks) {
            song->delayRepeat += 1;
        } else {
            song->delayRepeat = 0;
            song->patternDelayTicks = 0;
        }
    }
    return ticks;
}
