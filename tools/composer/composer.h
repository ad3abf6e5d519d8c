// The composer: writes the demo's song, an XM module, from the musical source in song.cpp. Samples are
// synthesised here, patterns are written from keys, chords, grooves and melodies, and the same bytes come
// out on every run.
#pragma once

#include "tools/xm_writer/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------
// The module as composed (xm_writer.cpp hands it to the XM writer); cells and patterns are the writer's
// ---------------------------------------------------------------------------------------------------

struct XmEnvelope {
    int pointCount;
    uint16_t x[12]; // ticks
    uint16_t y[12]; // 0..64
    int sustainPoint;
    int loopStart;
    int loopEnd;
    uint8_t type; // bit 0 on, bit 1 sustain, bit 2 loop
};

// One instrument with its single sample, stored as signed 8-bit values before delta coding.
struct XmInstrument {
    std::string name;
    std::vector<int8_t> data;
    uint32_t loopStart;
    uint32_t loopLength;
    uint8_t loopType; // XmLoopType
    uint8_t volume;   // 0..64
    int8_t finetune;
    uint8_t panning;
    int8_t relativeNote;
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    uint8_t vibratoType;
    uint8_t vibratoSweep;
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint16_t fadeout; // the file's value, 0..0xFFF
};

struct XmModule {
    int channelCount;
    int restartPosition;
    int defaultSpeed;
    int defaultBpm;
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The module as FastTracker 2 stores it: header, packed patterns, instruments, delta-coded samples.
std::vector<uint8_t> WriteXm(const XmModule& module);
// The same bytes as a C++ source defining embeddedSong and embeddedSongSize.
std::string WriteCppArray(const std::vector<uint8_t>& bytes);

// ---------------------------------------------------------------------------------------------------
// Sound synthesis (synth.cpp)
// ---------------------------------------------------------------------------------------------------

// Instrument numbers as they appear in the patterns (1-based, in module order).
enum InstrumentNumber {
    InsKick = 1,
    InsSnare,
    InsClap,
    InsClosedHat,
    InsOpenHat,
    InsTom,
    InsRim,
    InsCrash,
    InsRide,
    InsWind,
    InsSubBass,
    InsSawBass,
    InsAcidBass,
    InsWarmPad,
    InsStrings,
    InsChoir,
    InsSawLead,
    InsPulseLead,
    InsPluck,
    InsBell,
    InsElectricPiano,
    InsArp,
    InsOrgan,
    InsFlute,
    InsBrass,
    InsMarimba,
    InsBubble,
    InsDrone,
    InstrumentTotal = InsDrone
};

// Sine of phase given in whole turns, from a fixed polynomial so that every build gives the same bits.
double SineTurns(double turns);
// The 28 instruments with their synthesised samples, in InstrumentNumber order.
std::vector<XmInstrument> MakeInstruments();

// ---------------------------------------------------------------------------------------------------
// Score notation (score.cpp)
// ---------------------------------------------------------------------------------------------------

// A chord as pitch classes above its root: root (0..11, C = 0) and up to five intervals in semitones.
struct Chord {
    int root;
    int intervals[5];
    int count;
};

// A chord lasting a number of rows, as written in a progression "Am:16 F:8 G7:8".
struct ChordSpan {
    Chord chord;
    int rows;
};

// Note name ("C4", "F#3", "Bb5") to the file's note number (C-4 = 49); 0 when not a note.
int ParseNote(const std::string& name);
// Chord name ("Am", "Fmaj7", "G7", "Dm9", "Esus4"; no slash chords) to its pitch classes.
Chord ParseChord(const std::string& name);
// Progression "Am:16 F:16" to spans; durations carry over when omitted.
std::vector<ChordSpan> ParseProgression(const std::string& text);
// The chord sounding at row, or the last chord past the end.
Chord ChordAt(const std::vector<ChordSpan>& progression, int row);

// Writes into one channel of a pattern, starting at a row.
struct Track {
    XmPattern* pattern;
    int channel;
    int channelCount;
};

// The cell of a track at row (rows outside the pattern are ignored and give a scratch cell).
XmCell* CellAt(const Track& track, int row);
// Melody line: "A4:4/40 C5:2 . r:2 E5!337~4A1" (note, :rows, /volume, !effect on the first row, ~effect
// on every row, r = key off, . = hold); returns the row after the line. Instrument set on each note; a
// length or a volume holds for the tokens after it until another is written.
int WriteLine(const Track& track, int row, int instrument, const std::string& text);
// Drum line, one character per row from a kit of (character, instrument, note, volume); '.' rests and
// '|' is a bar line that takes no row. Returns the row after the line.
struct KitPiece {
    char symbol;
    int instrument;
    int note;
    int volume; // 0 keeps the sample's volume
    uint8_t effect;
    uint8_t parameter;
};
int WriteHits(const Track& track, int row, const std::vector<KitPiece>& kit, const std::string& text);
// Bass figure over a progression: the figure "R..R ..5. 8..b" repeats through every chord span from the
// span's start, one character a row: R root, 3 third, 5 fifth, 7 seventh, 8 octave, 6 sixth, 4 fourth,
// 2 ninth, b flat seventh, a and A a semitone below and above the next root, ^ key off, . nothing.
// Roots are the lowest at or above lowNote.
void WriteBass(const Track& track, int row, int instrument, const std::vector<ChordSpan>& progression,
               int lowNote, const std::string& figure, int volume);
// Chord voices over channels: the first chord closely voiced near the centre note, each after it led voice
// by voice to the nearest tones, the last with its root on top where the voices reach it; every span
// starts a note on each channel with the volume given (0 keeps the sample's volume).
void WriteChords(const std::vector<Track>& tracks, int row, int instrument,
                 const std::vector<ChordSpan>& progression, int centreNote, int volume);
// Close voicing of a chord around the centre note, lowest first: with fewer voices than tones the root
// goes first (the bass plays it), then the fifth, since the colour tones carry the harmony.
std::vector<int> VoiceChord(const Chord& chord, int centreNote, int voices);
// Chord hits in rhythm, one character per row: x strikes the chord (led from the one before, as
// WriteChords leads them), ^ releases it, . holds.
void WriteChordHits(const std::vector<Track>& tracks, int row, int instrument,
                    const std::vector<ChordSpan>& progression, int centreNote, const std::string& rhythm,
                    int volume);
// Arpeggio over the progression: every step rows, the next chord tone by the order "0 1 2 1" (indexes
// into the chord tones spread upward from low note; 3 and above climb octaves).
void WriteArpeggio(const Track& track, int row, int rows, int instrument,
                   const std::vector<ChordSpan>& progression, int lowNote, const std::string& order, int step,
                   int volume);
// Puts an effect on a cell without touching its note.
void SetEffect(const Track& track, int row, int effect, int parameter);
// Puts a volume-column byte on a cell.
void SetVolumeColumn(const Track& track, int row, int volume);

// ---------------------------------------------------------------------------------------------------
// The song (song.cpp)
// ---------------------------------------------------------------------------------------------------

// The whole composition: 12 channels, 22 patterns, 28 instruments, 51 orders.
XmModule ComposeSong();

// ---------------------------------------------------------------------------------------------------
// Timing (clock.cpp)
// ---------------------------------------------------------------------------------------------------

// A position as the program's block clock reports it: 884-frame blocks at 44,100 Hz, each piece between
// tick boundaries credited its truncated milliseconds, a block recording the order and row reached at its
// end. The player's engine plays the patterns, so every command that moves the position counts.
struct ClockEntry {
    int order;
    int row;
    uint32_t timeMs;
};
// Every (order, row) change in block records, until the song time passes limitMs.
std::vector<ClockEntry> SongClock(const XmModule& module, uint32_t limitMs);
