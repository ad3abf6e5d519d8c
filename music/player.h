// The XM player: module source and loader, playback engine, effects, envelopes and voice update, the
// software mixer, and the block mixing that both the audio output and the offline renderer run.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Module source and loader (source.cpp, loader.cpp)
// ---------------------------------------------------------------------------------------------------

typedef void* (*ModuleOpenFn)(const char* name);
typedef void (*ModuleCloseFn)(void* handle);
typedef int32_t (*ModuleReadFn)(void* destination, int32_t count, void* handle);
// Where a seek counts its offset from.
enum SeekMode { SeekFromStart = 0, SeekFromHere = 1, SeekFromEnd = 2 };

typedef int32_t (*ModuleSeekFn)(void* handle, int32_t offset, uint8_t mode); // mode: SeekMode
typedef int32_t (*ModuleTellFn)(void* handle);

// The five stream operations through which the loader reads a module.
struct ModuleSource {
    ModuleOpenFn open;
    ModuleCloseFn close;
    ModuleReadFn read;
    ModuleSeekFn seek;
    ModuleTellFn tell;
};

// The stream handle of the in-memory module source.
struct MemoryFile {
    int32_t length;
    int32_t position;
    const unsigned char* data;
};

// The loader's handle on an open module stream.
struct ModuleReader {
    void* handle;
};

// Bits of Song::flags.
enum SongFlag { LinearFrequencyTable = 1 }; // clear: Amiga periods

// Sample::loopMode.
enum LoopMode { LoopNone = 1, LoopForward = 2, LoopPingPong = 4 };

// Bits of Instrument::volumeType and panningType.
enum EnvelopeType { EnvelopeOn = 1, EnvelopeSustain = 2, EnvelopeLoop = 4 };

// Instrument::vibratoType: the waveform of the automatic vibrato; other values give none.
enum AutoVibratoType {
    AutoVibratoSine = 0,
    AutoVibratoSquare = 1,
    AutoVibratoRampDown = 2,
    AutoVibratoRampUp = 3
};

// The note values of a cell besides 1..96.
enum CellNote { NoNote = 0, NoteKeyOff = 255 };

// PatternCell::effect, with the letter trackers show; the other numbers up to 35 do nothing.
enum EffectNumber {
    EffectArpeggio = 0,             // 0xy
    EffectPortaUp = 1,              // 1xx
    EffectPortaDown = 2,            // 2xx
    EffectTonePorta = 3,            // 3xx
    EffectVibrato = 4,              // 4xy
    EffectTonePortaVolumeSlide = 5, // 5xy
    EffectVibratoVolumeSlide = 6,   // 6xy
    EffectTremolo = 7,              // 7xy
    EffectSetPanning = 8,           // 8xx
    EffectSampleOffset = 9,         // 9xx
    EffectVolumeSlide = 10,         // Axy
    EffectPositionJump = 11,        // Bxx
    EffectSetVolume = 12,           // Cxx
    EffectPatternBreak = 13,        // Dxy
    EffectExtended = 14,            // Exy: x picks one of ExtendedEffect
    EffectSpeedTempo = 15,          // Fxx
    EffectGlobalVolume = 16,        // Gxx
    EffectGlobalVolumeSlide = 17,   // Hxy
    EffectKeyOff = 20,              // Kxx
    EffectEnvelopePosition = 21,    // Lxx
    EffectPanningSlide = 25,        // Pxy
    EffectMultiRetrig = 27,         // Rxy
    EffectTremor = 29,              // Txy
    EffectExtraFinePorta = 33,      // X1y up, X2y down
};

// The high nibble x of an Exy effect; the other values do nothing.
enum ExtendedEffect {
    ExtendedFinePortaUp = 1,
    ExtendedFinePortaDown = 2,
    ExtendedVibratoWave = 4,
    ExtendedFinetune = 5,
    ExtendedPatternLoop = 6,
    ExtendedTremoloWave = 7,
    ExtendedSetPanning = 8,
    ExtendedRetrig = 9,
    ExtendedFineVolumeUp = 10,
    ExtendedFineVolumeDown = 11,
    ExtendedNoteCut = 12,
    ExtendedNoteDelay = 13,
    ExtendedPatternDelay = 14,
};

struct EnvelopePoint {
    uint16_t x; // tick
    uint16_t y; // value 0..64
};

// One cell of an unpacked pattern; exactly 5 bytes.
struct PatternCell {
    uint8_t note;       // NoNote, 1..96 (1 = C-0), NoteKeyOff
    uint8_t instrument; // 0 none, 1..128
    uint8_t volume;     // volume-column byte
    uint8_t effect;     // EffectNumber, 0..35
    uint8_t parameter;
};

struct Pattern {
    int32_t rows;
    PatternCell* cells; // rows x channelCount, row after row
};

struct Sample {
    int16_t* data;       // length + 8 values; a loop guard behind the loop, zeros behind an unlooped end
    uint32_t length;     // frames
    uint32_t loopStart;  // frames
    uint32_t loopLength; // frames; loopStart + loopLength never exceeds length
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;     // while loading 8, 16 or 4 (ADPCM) as stored; always 16 after loading
    uint8_t loopMode; // LoopMode
    int8_t relativeNote;
};

// Samples an instrument can hold: FastTracker 2 writes at most 16, other trackers more.
constexpr int MaxInstrumentSamples = 32;

struct Instrument {
    int32_t sampleCount;
    Sample* samples[MaxInstrumentSamples]; // slots from sampleCount on point at emptySample
    uint8_t keymap[96];
    EnvelopePoint volumeEnvelope[12];
    EnvelopePoint panningEnvelope[12];
    uint8_t volumePointCount;
    uint8_t panningPointCount;
    uint8_t volumeSustainPoint;
    uint8_t volumeLoopStart;
    uint8_t volumeLoopEnd;
    uint8_t panningSustainPoint;
    uint8_t panningLoopStart;
    uint8_t panningLoopEnd;
    uint8_t volumeType; // EnvelopeType bits
    uint8_t panningType;
    uint8_t vibratoType; // AutoVibratoType
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeout; // twice the file's value
};

struct Song;
typedef int (*TickHandler)(Song* song);

// Song::nextRow and nextOrder before a row or its commands have chosen where to go next.
constexpr int32_t PositionNotSet = -1;

struct Song {
    Pattern* patterns;
    Instrument* instruments;
    int32_t samplesLeftInTick; // frames still to mix before the next tick
    int32_t samplesPerTick;
    int16_t songLength;
    int16_t restartPosition;
    int16_t channelCount;
    int32_t usedPatternCount;
    int32_t patternCount;
    int16_t instrumentCount;
    uint16_t flags; // SongFlag bits
    int16_t defaultSpeed;
    int16_t defaultBpm;
    uint8_t orderTable[256];
    uint8_t initialGlobalVolume;
    int32_t globalVolume;
    uint8_t globalVolumeSlideMemory;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t order;
    int32_t patternDelayTicks;
    int32_t delayRepeat;  // which repeat of a pattern delay is playing: 0 for the row itself
    int32_t loopBreakRow; // where the next pattern starts: a pattern loop's row once it jumped back, else 0
    int32_t nextRow;      // PositionNotSet until this row sets it
    int32_t nextOrder;    // PositionNotSet until this row sets it
    int32_t elapsedMs;    // song clock: truncated milliseconds credited per mixed piece
    TickHandler tickHandler;
};

extern ModuleSource moduleSource;
extern Sample emptySample;
extern Instrument emptyInstrument;
extern const char* songLoadError; // why the last LoadSong failed, one line; null after a success
// What the last successful load filled in for a file cut short, one line; null when nothing was missing.
extern const char* songLoadNotice;

// Installs the five stream operations; any null one clears all five.
void SetModuleSource(ModuleOpenFn open, ModuleCloseFn close, ModuleReadFn read, ModuleSeekFn seek,
                     ModuleTellFn tell);
// 1 when all five stream operations are installed.
int ModuleSourceInstalled();
// Opens a memory stream over the module bytes (the embedded song unless others were set); name ignored.
void* MemoryFileOpen(const char* name);
// Frees a memory stream.
void MemoryFileClose(void* handle);
// Copies up to count bytes from the stream; returns the number delivered.
int32_t MemoryFileRead(void* destination, int32_t count, void* handle);
// Moves the stream position by a SeekMode, never beyond the end.
int32_t MemoryFileSeek(void* handle, int32_t offset, uint8_t mode);
// The stream position in bytes.
int32_t MemoryFileTell(void* handle);
// Makes later MemoryFileOpen calls read these bytes instead of the embedded song (null restores it).
void SetMemoryFileBytes(const unsigned char* data, int32_t length);
// Installs the five MemoryFile operations as the module source.
void UseMemoryFileSource();

// Opens a reader on the installed source; null when the source cannot open the name.
ModuleReader* ReaderOpen(const char* name);
// Closes the stream and frees the reader; a null reader is ignored.
void ReaderClose(ModuleReader* reader);
// Reads count bytes through the source; 0 for a null reader.
int32_t ReaderRead(void* destination, int32_t count, ModuleReader* reader);
// Seeks through the source; a null reader does nothing.
void ReaderSeek(ModuleReader* reader, int32_t offset, uint8_t mode);
// The stream position; 0 for a null reader.
int32_t ReaderTell(ModuleReader* reader);

// Opens, allocates and loads a module; null (with songLoadError set) when it cannot be played.
Song* LoadSong(const char* name);
// Turns the XM byte stream into song; 1 on success, 0 on failure.
int LoadXm(Song* song, ModuleReader* reader);
// Stops playback of the song and frees it with everything it owns; 0 for a null song.
int FreeSong(Song* song);

// ---------------------------------------------------------------------------------------------------
// Mixer voices and pattern channels
// ---------------------------------------------------------------------------------------------------

// Voice::direction through a ping-pong loop.
enum VoiceDirection { DirectionForward = 1, DirectionBackward = 2 };

// One mixer voice: a sample played at a 32.32 fixed-point step with ramped stereo gains.
struct Voice {
    int32_t index;   // own slot number 0..63
    int32_t volume;  // 0..255 scale
    int32_t panning; // 0..255, 0 fully left, 255 fully right
    uint32_t startOffset;
    Sample* sample; // null when idle
    int32_t leftVolume;
    int32_t rightVolume;
    uint32_t position;
    uint32_t positionFraction; // units of 2^-32 frame
    uint32_t stepFraction;
    uint32_t stepInteger;
    int32_t direction; // VoiceDirection
    int32_t lastLeftVolume;
    int32_t lastRightVolume;
    int32_t leftLevel; // 24.8 fixed point of the 0..255 scale
    int32_t rightLevel;
    float leftRampStep;
    float rightRampStep;
    int32_t rampFramesLeft;
};

// Bits of Channel::updateFlags: what UpdateVoice hands to the voice this tick.
enum UpdateFlag {
    FlagFrequency = 1,
    FlagVolume = 2,
    FlagPanning = 4,
    FlagTrigger = 8,  // start the note
    FlagRestart = 32, // restart the voice at position 0
};

// The state of one pattern channel; memories keep the last non-zero parameter of their effect.
struct Channel {
    uint8_t note;        // 0-based
    uint8_t updateFlags; // UpdateFlag bits
    Voice* voice;
    Sample* sample; // the sample of the last note started; null before the first
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volumeDelta; // this tick only
    int32_t pitchDelta;  // this tick only; linear: 64 per semitone, up is positive
    int32_t volumeEnvelopeTick;
    int32_t volumeEnvelopePoint;
    int32_t volumeEnvelopeValue; // 16.16
    int32_t envelopeVolume;      // 0..64
    int32_t volumeEnvelopeSlope; // 16.16 per tick
    uint8_t volumeEnvelopeDone;
    int32_t panningEnvelopeTick;
    int32_t panningEnvelopePoint;
    int32_t panningEnvelopeValue;
    int32_t envelopePanning; // 0..64, 32 centre
    int32_t panningEnvelopeSlope;
    uint8_t panningEnvelopeDone;
    int32_t fadeoutVolume; // 65,536 at instrument start
    int32_t autoVibratoPosition;
    int32_t autoVibratoSweepCount;
    uint8_t keyOff;
    uint8_t instrumentIndex; // 0-based
    uint8_t realNote;        // note + relative note, modulo 256
    int32_t notePeriod;
    int8_t finetune; // of the last note given: its sample's, or E5x's
    int32_t sampleOffsetMemory;
    uint8_t portaDownMemory;
    uint8_t portaUpMemory;
    uint8_t extraFinePortaDownMemory;
    uint8_t extraFinePortaUpMemory;
    uint8_t volumeSlideMemory;
    uint8_t panningSlideMemory;
    uint8_t retrigVolumeCode;
    uint8_t retrigInterval;
    uint8_t retrigCount;    // ticks since the multi-retrig last restarted the note
    int32_t portaTarget;    // the period of the last note given to slide to; 0 before the first
    uint16_t portaSpeed;    // up to 480: the volume column's Fx doubled by a 3xx beside it
    int8_t vibratoPosition; // -32..31
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPosition; // -32..31
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremorCount;
    uint8_t tremorOnTicks;
    uint8_t tremorOffTicks;
    uint8_t tremorSilent; // the last tremor tick was in the off phase
    int32_t patternLoopRow;
    int32_t patternLoopCount;
    uint8_t waveControl; // low nibble vibrato waveform, high nibble tremolo waveform
    uint8_t fineVolumeUpMemory;
    uint8_t fineVolumeDownMemory;
    uint8_t finePortaUpMemory;
    uint8_t finePortaDownMemory;
};

constexpr int ChannelCount = 32;
constexpr int VoiceCount = 64;

extern Channel channels[ChannelCount]; // pattern channel i starts on voice i, its pair is voice i + 32
extern Voice voices[VoiceCount];
extern int rampFrames;      // volume ramp length: rate x 128 / 44,100
extern float frameDuration; // 1 / output rate, seconds
extern unsigned sampleRate; // output rate in frames per second, set by InitMixer and the output

// ---------------------------------------------------------------------------------------------------
// Playback engine (engine.cpp)
// ---------------------------------------------------------------------------------------------------

// Stores bpm and recomputes samplesPerTick (80-bit arithmetic, truncated).
void SetTempo(Song* song, int bpm);
// Runs one tick of the song; returns speed + pattern delay as they were before the tick advanced.
int SongTick(Song* song);
// The order and row the next row tick plays, from where the current row's commands point.
void NextRowPosition(const Song* song, int32_t* order, int32_t* row);
// The first tick of a row: reads the cells, starts notes, runs first-tick effects.
void ProcessRow(Song* song);
// Any other tick of a row: envelopes, fadeout and per-tick effects.
void ProcessTick(Song* song);
// Restarts a channel's instrument state (volume, panning, envelopes, fadeout, vibrato) from sample.
void ResetChannelInstrument(Channel* channel, Sample* sample);
// Starts the envelopes, fadeout, auto-vibrato and tremor of a note from the beginning.
void StartEnvelopes(Channel* channel);
// Amiga period of a 0-based note with a signed finetune.
int32_t AmigaPeriod(int note, int finetune);
// Keys the note off: envelopes leave their sustain, the fadeout starts, and an instrument without a volume
// envelope falls silent.
void KeyOff(Channel* channel, const Instrument* instrument);

// Puts the song at order 0, row 0 with its default speed, tempo and volume; zeroes its channels and
// points channel i at voice i.
void ResetSongPosition(Song* song);

// ---------------------------------------------------------------------------------------------------
// Effects (effects.cpp)
// ---------------------------------------------------------------------------------------------------

// How a cell's commands shape the note start of its note, instrument number and volume column.
struct NoteStart {
    uint8_t slideTarget; // 3xx, 5xy, volume column Fx: the note becomes the tone portamento's target; the
                         // channel keeps its note, instrument number, sample and period
    uint8_t keyOff;      // a key-off note or K00: the start keys the note off, after the volume column
    uint8_t restartEnvelopes; // a key-off note held back by EDy: its envelopes start again after the key off
    uint8_t ownFinetune;      // E5x: the note takes finetune instead of its sample's
    int8_t finetune;
};

// The tick of a note delay EDy (y > 0) that holds back what the cell starts; 0 for any other cell.
int NoteDelayTick(const PatternCell* cell);
// What the cell's effect and volume column change in how its note starts.
NoteStart CellNoteStart(const PatternCell* cell);
// Volume-column command on the first tick of a row.
void VolumeColumnRow(Channel* channel, uint8_t volume);
// Volume-column command on the other ticks of a row.
void VolumeColumnTick(Channel* channel, uint8_t volume);
// Effect command on the first tick of a row.
void RowEffect(Song* song, Channel* channel, const PatternCell* cell, Instrument* instrument);
// Effect command on the other ticks of a row.
void TickEffect(Song* song, Channel* channel, const PatternCell* cell, Instrument* instrument);
// Slides period toward portaTarget by portaSpeed x 4.
void TonePortamentoStep(Channel* channel);
// Sets pitchDelta from the vibrato position without advancing it.
void VibratoStep(Channel* channel);
// Sets volumeDelta from the tremolo position and advances it.
void TremoloStep(Channel* channel);
// Silences the channel during the off ticks of the tremor cycle.
void TremorStep(Channel* channel);
// After its row, a tremor that ended in its off ticks keeps the note silent, slides and all, until an
// instrument number, the volume column or Cxx sets the volume; run after the cell's commands.
void HoldTremorSilence(Channel* channel, const PatternCell* cell);

// ---------------------------------------------------------------------------------------------------
// Envelopes, auto-vibrato and voice update (envelope.cpp)
// ---------------------------------------------------------------------------------------------------

// Advances one envelope by a tick; the state pointers are one envelope's fields of the channel.
void EnvelopeStep(Channel* channel, const EnvelopePoint* points, int pointCount, uint8_t type,
                  int sustainPoint, int loopStart, int loopEnd, int32_t* tick, int32_t* point, int32_t* value,
                  int32_t* output, int32_t* slope, uint8_t* done, uint8_t flagBit);
// Adds the instrument's automatic vibrato to pitchDelta and advances it.
void AutoVibrato(Channel* channel, const Instrument* instrument);
// Hands the channel's pitch, volume, panning and note start to its voice.
void UpdateVoice(Channel* channel, Sample* sample, Song* song);
// Hands the channel's volume to its voice again, as the global volume now gives it.
void UpdateVoiceVolume(Channel* channel, Song* song);

// ---------------------------------------------------------------------------------------------------
// Software mixer (mixer.cpp)
// ---------------------------------------------------------------------------------------------------

// Sets the output rate, ramp length and frame duration, and zeroes the voice table.
void InitMixer(unsigned rate);
// Bit c set: pattern channel c's two voices (c and c + 32) are left out of MixVoices and stand still, so one
// channel can be heard alone while every channel's commands still run (the song's timing and global volume
// never depend on the voices). 0, the default, mixes them all.
extern uint32_t mutedChannels;
// Adds all 64 voices not muted, in slot order, into frames stereo float frames of destination (already
// cleared).
void MixVoices(float* destination, int frames);
// Adds one voice into destination; an idle voice adds nothing.
void MixVoice(Voice* voice, float* destination, int frames);
// Rounds (ties to even) and clamps 2 x frames floats into 16-bit PCM.
void ConvertToPcm16(short* destination, const float* source, int frames);

// ---------------------------------------------------------------------------------------------------
// Block mixing (block.cpp): shared by the live output and the offline renderer
// ---------------------------------------------------------------------------------------------------

// The song position when a block's mixing finished. Aligned to its size so that clang, like gcc, turns
// the atomic loads and stores of a record into single instructions instead of libatomic calls.
struct alignas(8) PositionRecord {
    uint8_t order;   // low byte of the song's order
    uint8_t row;     // low byte of the song's row
    uint32_t timeMs; // the song's elapsedMs
};

// Mixes one block: clears mix, runs ticks as their frames run out, mixes the pieces between them,
// credits each piece's truncated milliseconds to elapsedMs, converts to pcm and returns the position.
// With a null mix only the song moves on (ticks and clock, no voice is mixed): its position and clock
// never depend on the voices, so they come out the same, many times faster.
PositionRecord MixSongBlock(Song* song, float* mix, short* pcm, int frames);
// Frames per output block at rate: (rate / 50 + 3) with the two low bits cleared.
int BlockFramesForRate(unsigned rate);

// Prepares an offline rendering at rate: mixer reset and song at its start, as the live output does.
void StartOfflineRender(Song* song, unsigned rate);
// Renders the next block (BlockFramesForRate frames) into pcm (2 values a frame); returns its record.
PositionRecord RenderBlock(Song* song, short* pcm);
