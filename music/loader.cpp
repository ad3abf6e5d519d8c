// The XM loader: header, order list, unpacked patterns, instruments with envelopes and auto-vibrato, and
// samples turned into 16-bit PCM with a guard value behind the loop. Inputs the player cannot play are
// rejected with a one-line reason; inputs it can play safely are clamped.
#include "music/device.h"
#include "music/player.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Sample emptySample;
Instrument emptyInstrument;
const char* songLoadError;

static char loadErrorText[160];

__attribute__((format(printf, 1, 2))) static int LoadFailed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(loadErrorText, sizeof loadErrorText, format, args);
    va_end(args);
    songLoadError = loadErrorText;
    return 0;
}

static uint16_t Le16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}
static uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// Reads count bytes into a zeroed destination; 1 when all of them arrived.
static int ReadAll(void* destination, int32_t count, ModuleReader* reader) {
    memset(destination, 0, (size_t)count);
    return ReaderRead(destination, count, reader) == count;
}

static int ReadPatterns(Song* song, ModuleReader* reader, int filePatterns) {
    int channelCount = song->channelCount;
    for (int p = 0; p < filePatterns; p++) {
        uint8_t header[9];
        if (!ReadAll(header, 9, reader))
            return LoadFailed("file is truncated in the header of pattern %d", p);
        Pattern* pattern = &song->patterns[p];
        pattern->rows = Le16(header + 5);
        int packedSize = Le16(header + 7);
        // Trackers write at most 256 rows (some 1,024); more would only cost memory for nothing playable.
        if (pattern->rows > 1024)
            return LoadFailed("pattern %d has %d rows; at most 1024 can be played", p, pattern->rows);
        if (pattern->rows == 0) {
            // No row to play: skip its data and give it the empty 64 rows of a missing pattern.
            ReaderSeek(reader, packedSize, 1);
            pattern->rows = 64;
        }
        int cellCount = pattern->rows * channelCount;
        pattern->cells = (PatternCell*)calloc((size_t)cellCount, sizeof(PatternCell));
        if (!pattern->cells) return LoadFailed("out of memory for pattern %d", p);
        if (packedSize == 0) continue;
        // The whole packed size is read at once; cells are unpacked by count, and a pattern whose packed
        // data runs short reads zeros for the rest.
        int32_t start = ReaderTell(reader);
        uint8_t* packed =
            (uint8_t*)calloc((size_t)cellCount * 6 + 8, 1); // a flag byte and five fields at most
        if (!packed) return LoadFailed("out of memory for pattern %d", p);
        int32_t available = ReaderRead(packed, cellCount * 6, reader);
        int32_t used = 0;
        for (int c = 0; c < cellCount; c++) {
            PatternCell* cell = &pattern->cells[c];
            uint8_t b = packed[used++];
            if (b & 0x80) {
                if (b & 1) cell->note = packed[used++];
                if (b & 2) cell->instrument = packed[used++];
                if (b & 4) cell->volume = packed[used++];
                if (b & 8) cell->effect = packed[used++];
                if (b & 16) cell->parameter = packed[used++];
            } else {
                if (b) cell->note = b;
                cell->instrument = packed[used];
                cell->volume = packed[used + 1];
                cell->effect = packed[used + 2];
                cell->parameter = packed[used + 3];
                used += 4;
            }
            if (cell->note == 97)
                cell->note = 255;
            else if (cell->note > 97)
                cell->note = 0; // no such note: the keymap has 96 entries
            if (cell->instrument > 128) cell->instrument = 0;
        }
        free(packed);
        if (used > available) return LoadFailed("file is truncated in the data of pattern %d", p);
        ReaderSeek(reader, start + used, 0);
    }
    for (int p = filePatterns; p < song->patternCount; p++) {
        song->patterns[p].rows = 64;
        song->patterns[p].cells = (PatternCell*)calloc((size_t)64 * channelCount, sizeof(PatternCell));
        if (!song->patterns[p].cells) return LoadFailed("out of memory for pattern %d", p);
    }
    return 1;
}

// Keeps an envelope inside its 12 points, its loop inside its points, its ticks rising and its values
// inside 0..64, so that stepping it never reads outside the table or overflows its 16.16 value.
static void ClampEnvelope(EnvelopePoint* points, uint8_t* count, uint8_t* type, uint8_t loopStart,
                          uint8_t loopEnd) {
    if (*count > 12) *count = 12;
    if (loopStart >= *count || loopEnd >= *count) *type &= ~4;
    for (int i = 0; i < 12; i++) {
        if (points[i].y > 64) points[i].y = 64;
        if (i > 0 && i < *count && points[i].x < points[i - 1].x) points[i].x = points[i - 1].x;
    }
}

static int ReadInstrument(Song* song, ModuleReader* reader, int index, int32_t fileSize) {
    Instrument* instrument = &song->instruments[index];
    int32_t start = ReaderTell(reader);
    uint8_t head[29];
    if (!ReadAll(head, 29, reader))
        return LoadFailed("file is truncated in the header of instrument %d", index + 1);
    int64_t headerSize = Le32(head);
    int sampleCount = Le16(head + 27);
    if (sampleCount > 16)
        return LoadFailed("instrument %d has %d samples; an instrument holds at most 16", index + 1,
                          sampleCount);
    instrument->sampleCount = sampleCount;
    if (start + headerSize > fileSize)
        return LoadFailed("file is truncated in the header of instrument %d", index + 1);
    if (sampleCount == 0) {
        for (int s = 0; s < 16; s++) instrument->samples[s] = &emptySample;
        ReaderSeek(reader, (int32_t)(start + headerSize), 0);
        return 1;
    }

    uint8_t body[4 + 96 + 48 + 48 + 16];
    if (!ReadAll(body, sizeof body, reader))
        return LoadFailed("file is truncated in the header of instrument %d", index + 1);
    memcpy(instrument->keymap, body + 4, 96);
    for (int i = 0; i < 12; i++) {
        instrument->volumeEnvelope[i] = EnvelopePoint{Le16(body + 100 + i * 4), Le16(body + 102 + i * 4)};
        instrument->panningEnvelope[i] = EnvelopePoint{Le16(body + 148 + i * 4), Le16(body + 150 + i * 4)};
    }
    const uint8_t* f = body + 196;
    instrument->volumePointCount = f[0];
    instrument->panningPointCount = f[1];
    instrument->volumeSustainPoint = f[2];
    instrument->volumeLoopStart = f[3];
    instrument->volumeLoopEnd = f[4];
    instrument->panningSustainPoint = f[5];
    instrument->panningLoopStart = f[6];
    instrument->panningLoopEnd = f[7];
    instrument->volumeType = f[8];
    instrument->panningType = f[9];
    instrument->vibratoType = f[10];
    instrument->vibratoSweep = f[11];
    instrument->vibratoDepth = f[12];
    instrument->vibratoRate = f[13];
    instrument->fadeout = (uint16_t)(Le16(f + 14) * 2);
    if (instrument->volumePointCount < 2) instrument->volumeType = 0;
    if (instrument->panningPointCount < 2) instrument->panningType = 0;
    ClampEnvelope(instrument->volumeEnvelope, &instrument->volumePointCount, &instrument->volumeType,
                  instrument->volumeLoopStart, instrument->volumeLoopEnd);
    ClampEnvelope(instrument->panningEnvelope, &instrument->panningPointCount, &instrument->panningType,
                  instrument->panningLoopStart, instrument->panningLoopEnd);
    ReaderSeek(reader, (int32_t)(start + headerSize), 0);

    uint8_t oddByte[16] = {};
    for (int s = 0; s < sampleCount; s++) {
        Sample* sample = (Sample*)calloc(1, sizeof(Sample));
        if (!sample) return LoadFailed("out of memory for instrument %d", index + 1);
        instrument->samples[s] = sample;
        uint8_t h[40];
        if (!ReadAll(h, 40, reader))
            return LoadFailed("file is truncated in the sample headers of instrument %d", index + 1);
        sample->length = Le32(h);
        sample->loopStart = Le32(h + 4);
        sample->loopLength = Le32(h + 8);
        sample->volume = h[12];
        sample->finetune = (int8_t)h[13];
        uint8_t type = h[14];
        sample->panning = h[15];
        sample->relativeNote = (int8_t)h[16];
        sample->loopMode = 1;
        if (type & 1) sample->loopMode = 2;
        if (type & 2) sample->loopMode = 4;
        sample->bits = (type & 16) ? 16 : 8;
        if (sample->loopMode == 1) {
            sample->loopStart = 0;
            sample->loopLength = sample->length;
        }
        if (sample->bits == 16) {
            oddByte[s] = sample->length & 1; // skipped after the data so the next sample stays aligned
            sample->length /= 2;
            sample->loopStart /= 2;
            sample->loopLength /= 2;
        }
        if (sample->loopLength == 0) {
            sample->loopStart = 0;
            sample->loopLength = sample->length;
            sample->loopMode = 1;
        }
    }
    for (int s = sampleCount; s < 16; s++) instrument->samples[s] = &emptySample;

    // A sample cannot hold more data than the file has left; a cut-off file keeps what it has.
    int64_t budget = fileSize - ReaderTell(reader);
    for (int s = 0; s < sampleCount; s++) {
        Sample* sample = instrument->samples[s];
        int64_t bytes = (int64_t)sample->length * (sample->bits / 8);
        if (bytes > budget) {
            sample->length = (uint32_t)(budget / (sample->bits / 8));
            oddByte[s] = 0;
            bytes = (int64_t)sample->length * (sample->bits / 8);
        }
        budget -= bytes + oddByte[s];
        if (budget < 0) budget = 0;
        // A loop must end inside the sample: the mixer reads one value behind the loop end at most.
        if (sample->loopMode != 1) {
            if (sample->loopStart >= sample->length) {
                sample->loopMode = 1;
                sample->loopStart = 0;
                sample->loopLength = sample->length;
            } else if ((uint64_t)sample->loopStart + sample->loopLength > sample->length) {
                sample->loopLength = sample->length - sample->loopStart;
            }
        } else {
            sample->loopStart = 0;
            sample->loopLength = sample->length;
        }
        if (sample->length) {
            sample->data = (int16_t*)calloc((size_t)sample->length + 8, sizeof(int16_t));
            if (!sample->data) return LoadFailed("out of memory for the samples of instrument %d", index + 1);
        }
    }

    for (int s = 0; s < sampleCount; s++) {
        Sample* sample = instrument->samples[s];
        if (!sample->length) {
            if (oddByte[s]) ReaderSeek(reader, 1, 1);
            continue;
        }
        if (sample->bits == 8) {
            int8_t* scratch = (int8_t*)calloc((size_t)sample->length + 8, 1);
            if (!scratch) return LoadFailed("out of memory for the samples of instrument %d", index + 1);
            ReaderRead(scratch, (int32_t)sample->length, reader);
            for (uint32_t i = 0; i < sample->length; i++) sample->data[i] = (int16_t)(scratch[i] * 256);
            free(scratch);
            sample->bits = 16;
        } else {
            uint8_t* bytes = (uint8_t*)sample->data;
            ReaderRead(bytes, (int32_t)(sample->length * 2), reader);
            for (uint32_t i = 0; i < sample->length; i++)
                sample->data[i] = (int16_t)(bytes[i * 2] | bytes[i * 2 + 1] << 8);
            if (oddByte[s]) ReaderSeek(reader, 1, 1);
        }
        uint16_t sum = 0;
        for (uint32_t i = 0; i < sample->length; i++) {
            sum = (uint16_t)(sum + (uint16_t)sample->data[i]);
            sample->data[i] = (int16_t)sum;
        }
        uint32_t loopEnd = sample->loopStart + sample->loopLength;
        if (sample->loopMode == 4)
            sample->data[loopEnd] = sample->data[loopEnd - 1];
        else if (sample->loopMode == 2)
            sample->data[loopEnd] = sample->data[sample->loopStart];
    }
    return 1;
}

int LoadXm(Song* song, ModuleReader* reader) {
    songLoadError = nullptr;
    ReaderSeek(reader, 0, 2);
    int32_t fileSize = ReaderTell(reader);
    ReaderSeek(reader, 0, 0);
    char id[17];
    if (!ReadAll(id, 17, reader) || memcmp(id, "Extended Module: ", 17) != 0)
        return LoadFailed("not an XM module: it does not begin with \"Extended Module: \"");
    song->tickHandler = SongTick;
    song->initialGlobalVolume = 64;

    ReaderSeek(reader, 60, 0);
    uint8_t header[4 + 6 + 2 + 264];
    if (!ReadAll(header, sizeof header, reader)) return LoadFailed("file is truncated in the module header");
    int64_t headerSize = Le32(header);
    int songLength = Le16(header + 4);
    int restart = Le16(header + 6);
    int channelCount = Le16(header + 8);
    int filePatterns = Le16(header + 10);
    int instrumentCount = Le16(header + 12);
    song->flags = Le16(header + 14);
    int speed = Le16(header + 16);
    int bpm = Le16(header + 18);
    memcpy(song->orderTable, header + 20, 256);

    if (channelCount < 1 || channelCount > ChannelCount)
        return LoadFailed("module has %d channels; the player plays 1 to 32", channelCount);
    if (songLength == 0) return LoadFailed("module has an empty order list");
    if (filePatterns > 256)
        return LoadFailed("module has %d patterns; at most 256 can be played", filePatterns);
    if (songLength > 256) songLength = 256;
    if (restart >= songLength) restart = 0;
    // Cells name instruments 1..128 only; later instruments could never play.
    if (instrumentCount > 128) instrumentCount = 128;
    if (speed > 255) speed = 255;
    if (bpm < 32) bpm = 32;
    if (bpm > 255) bpm = 255;
    song->songLength = (int16_t)songLength;
    song->restartPosition = (int16_t)restart;
    song->channelCount = (int16_t)channelCount;
    song->instrumentCount = (int16_t)instrumentCount;
    song->defaultSpeed = (int16_t)speed;
    song->defaultBpm = (int16_t)bpm;
    if (60 + headerSize > fileSize) return LoadFailed("file is truncated in the module header");
    ReaderSeek(reader, (int32_t)(60 + headerSize), 0);

    song->usedPatternCount = 0;
    for (int i = 0; i < songLength; i++)
        if (song->orderTable[i] + 1 > song->usedPatternCount)
            song->usedPatternCount = song->orderTable[i] + 1;
    song->patternCount = filePatterns > song->usedPatternCount ? filePatterns : song->usedPatternCount;
    song->patterns = (Pattern*)calloc((size_t)song->patternCount + 1, sizeof(Pattern));
    if (!song->patterns) return LoadFailed("out of memory for the patterns");
    if (!ReadPatterns(song, reader, filePatterns)) return 0;

    song->instruments = (Instrument*)calloc((size_t)instrumentCount + 1, sizeof(Instrument));
    if (!song->instruments) return LoadFailed("out of memory for the instruments");
    for (int i = 0; i < instrumentCount; i++) {
        if (!ReadInstrument(song, reader, i, fileSize)) {
            // Only the instruments read so far own samples.
            song->instrumentCount = (int16_t)(i + 1);
            return 0;
        }
    }
    return 1;
}

Song* LoadSong(const char* name) {
    ModuleReader* reader = ReaderOpen(name);
    if (!reader) {
        LoadFailed("cannot open the module");
        return nullptr;
    }
    Song* song = (Song*)calloc(1, sizeof(Song));
    if (!song) {
        ReaderClose(reader);
        LoadFailed("out of memory for the song");
        return nullptr;
    }
    int loaded = LoadXm(song, reader);
    ReaderClose(reader);
    if (loaded) return song;
    const char* reason = songLoadError;
    FreeSong(song);
    songLoadError = reason;
    return nullptr;
}

int FreeSong(Song* song) {
    if (!song) return 0;
    StopPlayback(song); // waits for a block being mixed, then ends the mixer thread
    if (song->instruments) {
        for (int i = 0; i < song->instrumentCount; i++) {
            Instrument* instrument = &song->instruments[i];
            for (int s = 0; s < instrument->sampleCount && s < 16; s++) {
                Sample* sample = instrument->samples[s];
                if (!sample || sample == &emptySample) continue;
                free(sample->data);
                free(sample);
            }
        }
        free(song->instruments);
    }
    if (song->patterns) {
        for (int p = 0; p < song->patternCount; p++) free(song->patterns[p].cells);
        free(song->patterns);
    }
    free(song);
    return 1;
}
