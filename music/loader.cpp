// The XM loader: header, order list, unpacked patterns, instruments with envelopes and auto-vibrato, and
// samples turned into 16-bit PCM with a guard value behind the loop. Inputs the player cannot play are
// rejected with a one-line reason; inputs it can play safely are clamped.
#include "music/device.h"
#include "music/player.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Where a module cut short first ran out, and what was filled in for the missing part.
struct CutReport {
    char where[64];    // empty while the file has not ended early
    int emptyPatterns; // patterns, in whole or in part, given empty rows
    int emptyInstruments;
    int64_t silentFrames; // sample frames whose data is missing and play as silence
};

__attribute__((format(printf, 2, 3))) static void NoteCut(CutReport* cut, const char* format, ...) {
    if (cut->where[0]) return; // only the first place counts: everything after it is missing too
    va_list args;
    va_start(args, format);
    vsnprintf(cut->where, sizeof cut->where, format, args);
    va_end(args);
}

static char loadNoticeText[200];
const char* songLoadNotice;

// Old modules (versions 1.02 and 1.03) store the instruments with their sample headers before the
// patterns, and all sample data after the patterns; version 1.02 also gives a pattern's row count as one
// byte holding rows - 1.
struct FileLayout {
    int oldLayout;
    int byteRowCount;
};

// The file writes a key off as note 97, one past the last playable note.
static const uint8_t fileKeyOff = 97;

static int ReadPatterns(Song* song, ModuleReader* reader, int filePatterns, FileLayout layout,
                        CutReport* cut) {
    int channelCount = song->channelCount;
    int headerBytes = layout.byteRowCount ? 8 : 9;
    for (int p = 0; p < filePatterns; p++) {
        uint8_t header[9];
        Pattern* pattern = &song->patterns[p];
        if (!ReadAll(header, headerBytes, reader)) {
            // The patterns after the end of the file are empty, as patterns the file never had.
            NoteCut(cut, "the header of pattern %d", p);
            cut->emptyPatterns += filePatterns - p;
            filePatterns = p;
            break;
        }
        // A header longer than its fields carries bytes to skip; the data follows it. (Version 1.02 files
        // are read by their fixed layout.)
        int64_t headerLength = Le32(header);
        if (!layout.byteRowCount && headerLength > headerBytes) {
            int64_t dataStart = ReaderTell(reader) + headerLength - headerBytes;
            ReaderSeek(reader, (int32_t)(dataStart < 0x7fffffff ? dataStart : 0x7fffffff), SeekFromStart);
        }
        int packedSize;
        if (layout.byteRowCount) {
            pattern->rows = header[5] + 1;
            packedSize = Le16(header + 6);
        } else {
            pattern->rows = Le16(header + 5);
            packedSize = Le16(header + 7);
        }
        // Trackers write at most 256 rows (some 1,024); more would only cost memory for nothing playable.
        if (pattern->rows > 1024)
            return LoadFailed("pattern %d has %d rows; at most 1024 can be played", p, pattern->rows);
        if (pattern->rows == 0) {
            // No row to play: skip its data and give it the empty 64 rows of a missing pattern.
            ReaderSeek(reader, packedSize, SeekFromHere);
            pattern->rows = 64;
        }
        int cellCount = pattern->rows * channelCount;
        pattern->cells = (PatternCell*)calloc((size_t)cellCount, sizeof(PatternCell));
        if (!pattern->cells) return LoadFailed("out of memory for pattern %d", p);
        if (packedSize == 0) continue;
        // The packed size is read at once; the cells it leaves out stay empty.
        int32_t start = ReaderTell(reader);
        uint8_t* packed = (uint8_t*)calloc((size_t)packedSize + 8, 1); // a cell may read 5 bytes past the end
        if (!packed) return LoadFailed("out of memory for pattern %d", p);
        int32_t available = ReaderRead(packed, packedSize, reader);
        int32_t used = 0;
        for (int c = 0; c < cellCount && used < packedSize; c++) {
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
            if (used > packedSize && available == packedSize) {
                // The packed data ends inside this cell: it and the cells after it stay empty.
                memset(cell, 0, sizeof(PatternCell) * (size_t)(cellCount - c));
                break;
            }
            if (used > available) {
                // The file ends inside this cell: it and the cells after it stay empty.
                memset(cell, 0, sizeof(PatternCell) * (size_t)(cellCount - c));
                used = available;
                NoteCut(cut, "the data of pattern %d", p);
                cut->emptyPatterns += 1;
                break;
            }
            if (cell->note == fileKeyOff)
                cell->note = NoteKeyOff;
            else if (cell->note > fileKeyOff)
                cell->note = 0; // no such note: the keymap has 96 entries
            if (cell->instrument > 128) cell->instrument = 0;
        }
        free(packed);
        ReaderSeek(reader, start + (available < packedSize ? used : packedSize), SeekFromStart);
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
    if (loopStart >= *count || loopEnd >= *count) *type &= ~EnvelopeLoop;
    for (int i = 0; i < 12; i++) {
        if (points[i].y > 64) points[i].y = 64;
        if (i > 0 && i < *count && points[i].x < points[i - 1].x) points[i].x = points[i - 1].x;
    }
}

// Frees an instrument's samples and leaves it without any, as an instrument the file never had.
static void EmptyInstrument(Instrument* instrument) {
    for (int s = 0; s < instrument->sampleCount && s < MaxInstrumentSamples; s++) {
        Sample* sample = instrument->samples[s];
        if (sample && sample != &emptySample) {
            free(sample->data);
            free(sample);
        }
    }
    memset(instrument, 0, sizeof(Instrument));
    for (int s = 0; s < MaxInstrumentSamples; s++) instrument->samples[s] = &emptySample;
}

// How a sample's data is stored in the file, between reading its header and reading its data.
enum { StoredDelta8 = 8, StoredDelta16 = 16, StoredAdpcm = 4 };
// ModPlug marks a sample packed as 4-bit ADPCM with this value in the reserved header byte.
static const uint8_t adpcmMarker = 0xAD;

// The bytes a sample of length frames takes in the file.
static int64_t StoredBytes(const Sample* sample, uint32_t length) {
    if (sample->bits == StoredAdpcm) return length ? 16 + ((int64_t)length + 1) / 2 : 0;
    return (int64_t)length * (sample->bits / 8);
}

// Sets an instrument's keymap, envelopes, auto-vibrato and fadeout from the header bytes that follow its
// sample count, and keeps its envelopes playable.
static void SetInstrumentFields(Instrument* instrument, const uint8_t* body) {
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
}

// Sets a sample's fields from its 40-byte header: the loop mode from the type bits, how the data is
// stored, and lengths in frames. oddByte marks 16-bit data with a stray last byte.
static void SetSampleFields(Sample* sample, const uint8_t* h, uint8_t* oddByte) {
    sample->length = Le32(h);
    sample->loopStart = Le32(h + 4);
    sample->loopLength = Le32(h + 8);
    sample->volume = h[12];
    sample->finetune = (int8_t)h[13];
    uint8_t type = h[14];
    sample->panning = h[15];
    sample->relativeNote = (int8_t)h[16];
    sample->loopMode = LoopNone;
    if (type & 1) sample->loopMode = LoopForward;
    if (type & 2) sample->loopMode = LoopPingPong;
    sample->bits = (type & 16) ? StoredDelta16 : h[17] == adpcmMarker ? StoredAdpcm : StoredDelta8;
    if (sample->loopMode == LoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
    }
    if (sample->bits == StoredDelta16) {
        *oddByte = sample->length & 1; // skipped after the data so the next sample stays aligned
        sample->length /= 2;
        sample->loopStart /= 2;
        sample->loopLength /= 2;
    }
    if (sample->loopLength == 0) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
        sample->loopMode = LoopNone;
    }
}

// Reads the headers of an instrument's samples, which follow its header; 0 when out of memory. When the
// file ends in them, the instrument is left empty.
static int ReadSampleHeaders(Instrument* instrument, ModuleReader* reader, int index, int sampleCount,
                             uint8_t oddByte[MaxInstrumentSamples], CutReport* cut) {
    instrument->sampleCount = sampleCount;
    for (int s = 0; s < sampleCount; s++) {
        Sample* sample = (Sample*)calloc(1, sizeof(Sample));
        if (!sample) return LoadFailed("out of memory for instrument %d", index + 1);
        instrument->samples[s] = sample;
        uint8_t h[40];
        if (!ReadAll(h, 40, reader)) {
            // No sample of this instrument has any data yet: it is as empty as those after it.
            EmptyInstrument(instrument);
            NoteCut(cut, "the sample headers of instrument %d", index + 1);
            cut->emptyInstruments++;
            return 1;
        }
        SetSampleFields(sample, h, &oddByte[s]);
    }
    return 1;
}

// Reads an instrument's header and sample headers; 0 for a module that cannot be played, 1 otherwise.
// An instrument that the file ends in is left empty, like those after it. oddByte marks 16-bit
// samples whose data has a stray last byte.
static int ReadInstrumentHeaders(Song* song, ModuleReader* reader, int index, int32_t fileSize,
                                 uint8_t oddByte[MaxInstrumentSamples], CutReport* cut) {
    Instrument* instrument = &song->instruments[index];
    for (int s = 0; s < MaxInstrumentSamples; s++) instrument->samples[s] = &emptySample;
    if (cut->where[0]) {
        cut->emptyInstruments++;
        return 1;
    }
    int32_t start = ReaderTell(reader);
    // Trackers may leave out the empty instruments at the end of the list: a file that ends where an
    // instrument would begin is complete.
    if (start >= fileSize) return 1;
    uint8_t head[29];
    int complete = ReadAll(head, 29, reader);
    int64_t headerSize = Le32(head);
    int sampleCount = Le16(head + 27);
    if (complete && sampleCount > MaxInstrumentSamples)
        return LoadFailed("instrument %d has %d samples; an instrument holds at most %d", index + 1,
                          sampleCount, MaxInstrumentSamples);
    if (!complete || start + headerSize > fileSize) {
        NoteCut(cut, "the header of instrument %d", index + 1);
        cut->emptyInstruments++;
        return 1;
    }
    if (sampleCount == 0) {
        ReaderSeek(reader, (int32_t)(start + headerSize), SeekFromStart);
        return 1;
    }
    uint8_t body[4 + 96 + 48 + 48 + 16];
    ReadAll(body, sizeof body, reader); // inside the header size, which lies inside the file
    SetInstrumentFields(instrument, body);
    ReaderSeek(reader, (int32_t)(start + headerSize), SeekFromStart);
    return ReadSampleHeaders(instrument, reader, index, sampleCount, oddByte, cut);
}

// At most this many frames of silence are filled in for sample data missing from a cut file, so that a
// bogus length in a damaged header cannot claim memory the module never had.
static const int64_t maxSilentFrames = (int64_t)1 << 22;

// Decodes a 4-bit ADPCM sample: a table of 16 signed deltas, then two deltas a byte, low nibble first,
// summed into 8-bit values. bytes holds the table and (length + 1) / 2 packed bytes.
static void DecodeAdpcm(int16_t* out, const uint8_t* bytes, uint32_t length) {
    const int8_t* table = (const int8_t*)bytes;
    const uint8_t* packed = bytes + 16;
    int8_t value = 0;
    for (uint32_t i = 0; i < length; i++) {
        uint8_t b = packed[i / 2];
        value = (int8_t)(value + table[(i & 1) ? b >> 4 : b & 15]);
        out[i] = (int16_t)(value * 256);
    }
}

// The frames of a sample whose bytes lie inside budget, the bytes left in the file. Frames missing from a
// cut file are counted as silence, and the sample is shortened where they would pass maxSilentFrames.
static uint32_t FramesPresent(Sample* sample, int64_t bytes, int64_t budget, int index, CutReport* cut) {
    if (bytes <= budget) return sample->length;
    // The frames whose data is all in the file; ADPCM needs its table first.
    int64_t frames =
        sample->bits == StoredAdpcm ? (budget >= 16 ? (budget - 16) * 2 : 0) : budget / (sample->bits / 8);
    uint32_t present = (uint32_t)(frames < sample->length ? frames : sample->length);
    NoteCut(cut, "the sample data of instrument %d", index + 1);
    int64_t missing = (int64_t)sample->length - present;
    if (cut->silentFrames + missing > maxSilentFrames) {
        sample->length = (uint32_t)(present + (maxSilentFrames - cut->silentFrames));
        missing = sample->length - present;
    }
    cut->silentFrames += missing;
    return present;
}

// Holds the loop inside the sample: the mixer reads one value behind the loop end at most.
static void FitLoop(Sample* sample) {
    if (sample->loopMode != LoopNone && sample->loopStart >= sample->length) sample->loopMode = LoopNone;
    if (sample->loopMode == LoopNone) {
        sample->loopStart = 0;
        sample->loopLength = sample->length;
    } else if ((uint64_t)sample->loopStart + sample->loopLength > sample->length) {
        sample->loopLength = sample->length - sample->loopStart;
    }
}

// Reads the first present frames of a sample's stored data into its 16-bit values: ADPCM decoded, deltas
// summed. 0 when out of memory.
static int DecodeSampleData(Sample* sample, ModuleReader* reader, uint32_t present, uint8_t oddByte,
                            int index) {
    if (sample->bits == StoredAdpcm) {
        int64_t stored = StoredBytes(sample, present);
        uint8_t* scratch = (uint8_t*)calloc((size_t)stored + 1, 1);
        if (!scratch) return LoadFailed("out of memory for the samples of instrument %d", index + 1);
        ReaderRead(scratch, (int32_t)stored, reader);
        DecodeAdpcm(sample->data, scratch, present);
        free(scratch);
        return 1;
    }
    if (sample->bits == StoredDelta8) {
        int8_t* scratch = (int8_t*)calloc((size_t)present, 1);
        if (!scratch) return LoadFailed("out of memory for the samples of instrument %d", index + 1);
        ReaderRead(scratch, (int32_t)present, reader);
        for (uint32_t i = 0; i < present; i++) sample->data[i] = (int16_t)(scratch[i] * 256);
        free(scratch);
    } else {
        uint8_t* raw = (uint8_t*)sample->data;
        ReaderRead(raw, (int32_t)(present * 2), reader);
        for (uint32_t i = 0; i < present; i++) sample->data[i] = (int16_t)(raw[i * 2] | raw[i * 2 + 1] << 8);
        if (oddByte) ReaderSeek(reader, 1, SeekFromHere);
    }
    uint16_t sum = 0;
    for (uint32_t i = 0; i < present; i++) {
        sum = (uint16_t)(sum + (uint16_t)sample->data[i]);
        sample->data[i] = (int16_t)sum;
    }
    return 1;
}

// The guard value behind the loop end, which the mixer's interpolation reads: the loop's first value, or
// for a ping-pong loop its last.
static void WriteLoopGuard(Sample* sample) {
    uint32_t loopEnd = sample->loopStart + sample->loopLength;
    if (sample->loopMode == LoopPingPong)
        sample->data[loopEnd] = sample->data[loopEnd - 1];
    else if (sample->loopMode == LoopForward)
        sample->data[loopEnd] = sample->data[sample->loopStart];
}

// Reads the data of an instrument's samples, which follow one another in slot order. Data the file
// ends in plays as silence (within maxSilentFrames); the loops are then held inside each sample.
static int ReadSampleData(Song* song, ModuleReader* reader, int index, int32_t fileSize,
                          const uint8_t oddByte[MaxInstrumentSamples], CutReport* cut) {
    Instrument* instrument = &song->instruments[index];
    int64_t budget = fileSize - ReaderTell(reader);
    if (budget < 0) budget = 0;
    for (int s = 0; s < instrument->sampleCount; s++) {
        Sample* sample = instrument->samples[s];
        int64_t bytes = StoredBytes(sample, sample->length);
        uint32_t present = FramesPresent(sample, bytes, budget, index, cut);
        budget -= bytes + oddByte[s];
        if (budget < 0) budget = 0;
        FitLoop(sample);
        if (!sample->length) {
            if (oddByte[s]) ReaderSeek(reader, 1, SeekFromHere);
            sample->bits = 16;
            continue;
        }
        sample->data = (int16_t*)calloc((size_t)sample->length + 8, sizeof(int16_t));
        if (!sample->data) return LoadFailed("out of memory for the samples of instrument %d", index + 1);
        if (present) {
            if (!DecodeSampleData(sample, reader, present, oddByte[s], index)) return 0;
            WriteLoopGuard(sample);
        }
        sample->bits = 16;
    }
    return 1;
}

// One line on what a cut file was given in place of its missing part; null when nothing was missing.
static const char* CutNotice(const CutReport* cut) {
    if (!cut->where[0]) return nullptr;
    char* text = loadNoticeText;
    size_t room = sizeof loadNoticeText;
    int at = snprintf(text, room, "file ends early, in %s; filled in:", cut->where);
    int parts = 0;
    if (cut->emptyPatterns)
        at += snprintf(text + at, room - (size_t)at, "%s %d empty pattern%s", parts++ ? "," : "",
                       cut->emptyPatterns, cut->emptyPatterns == 1 ? "" : "s");
    if (cut->emptyInstruments)
        at += snprintf(text + at, room - (size_t)at, "%s %d empty instrument%s", parts++ ? "," : "",
                       cut->emptyInstruments, cut->emptyInstruments == 1 ? "" : "s");
    // Silence is named whenever there is some, and when nothing else was filled in (cut to fit the cap).
    if (cut->silentFrames || !parts)
        snprintf(text + at, room - (size_t)at, "%s %lld sample frames of silence", parts ? "," : "",
                 (long long)cut->silentFrames);
    return text;
}

int LoadXm(Song* song, ModuleReader* reader) {
    songLoadError = nullptr;
    songLoadNotice = nullptr;
    ReaderSeek(reader, 0, SeekFromEnd);
    int32_t fileSize = ReaderTell(reader);
    ReaderSeek(reader, 0, SeekFromStart);
    char id[17];
    if (!ReadAll(id, 17, reader) || memcmp(id, "Extended Module: ", 17) != 0)
        return LoadFailed("not an XM module: it does not begin with \"Extended Module: \"");
    song->tickHandler = SongTick;
    song->initialGlobalVolume = 64;

    ReaderSeek(reader, 58, SeekFromStart);
    uint8_t header[2 + 4 + 6 + 2 + 264];
    if (!ReadAll(header, sizeof header, reader)) return LoadFailed("file is truncated in the module header");
    int version = Le16(header);
    FileLayout layout = {version == 0x0102 || version == 0x0103, version == 0x0102};
    int64_t headerSize = Le32(header + 2);
    int songLength = Le16(header + 6);
    int restart = Le16(header + 8);
    int channelCount = Le16(header + 10);
    int filePatterns = Le16(header + 12);
    int instrumentCount = Le16(header + 14);
    song->flags = Le16(header + 16);
    int speed = Le16(header + 18);
    int bpm = Le16(header + 20);
    memcpy(song->orderTable, header + 22, 256);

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
    ReaderSeek(reader, (int32_t)(60 + headerSize), SeekFromStart);

    song->usedPatternCount = 0;
    for (int i = 0; i < songLength; i++)
        if (song->orderTable[i] + 1 > song->usedPatternCount)
            song->usedPatternCount = song->orderTable[i] + 1;
    song->patternCount = filePatterns > song->usedPatternCount ? filePatterns : song->usedPatternCount;
    song->patterns = (Pattern*)calloc((size_t)song->patternCount + 1, sizeof(Pattern));
    song->instruments = (Instrument*)calloc((size_t)instrumentCount + 1, sizeof(Instrument));
    uint8_t(*oddBytes)[MaxInstrumentSamples] =
        (uint8_t(*)[MaxInstrumentSamples])calloc((size_t)instrumentCount + 1, MaxInstrumentSamples);
    if (!song->patterns || !song->instruments || !oddBytes) {
        free(oddBytes);
        return LoadFailed("out of memory for the patterns and instruments");
    }
    CutReport cut = {};
    int ok = 1;
    if (!layout.oldLayout) ok = ReadPatterns(song, reader, filePatterns, layout, &cut);
    for (int i = 0; ok && i < instrumentCount; i++) {
        ok = ReadInstrumentHeaders(song, reader, i, fileSize, oddBytes[i], &cut);
        if (ok && !layout.oldLayout) ok = ReadSampleData(song, reader, i, fileSize, oddBytes[i], &cut);
    }
    if (ok && layout.oldLayout) {
        ok = ReadPatterns(song, reader, filePatterns, layout, &cut);
        for (int i = 0; ok && i < instrumentCount; i++)
            ok = ReadSampleData(song, reader, i, fileSize, oddBytes[i], &cut);
    }
    free(oddBytes);
    if (!ok) return 0;
    songLoadNotice = CutNotice(&cut);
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
            for (int s = 0; s < instrument->sampleCount && s < MaxInstrumentSamples; s++) {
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
