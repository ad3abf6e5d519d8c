// The XM writer: describe a module in code, get its bytes in FastTracker 2's Extended Module layout. The
// composer writes the song with it; the tests build their modules with it, damaged ones included, which is
// what the fields marked "override" are for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Note values of a cell in the file: 1..96 play a note (1 = C-0).
enum XmNote { XmNoNote = 0, XmKeyOff = 97 };

// A sample's loop as the file's type byte gives it; ping-pong wins when both bits are set.
enum XmLoopType { XmNoLoop = 0, XmForwardLoop = 1, XmPingPongLoop = 2 };

// How the pattern cells are stored.
enum XmPacking {
    XmPackEveryCell, // a flag byte (bit 7 set) and the fields it names, for every cell
    XmRawCells,      // the five bytes of every cell
    XmPackAsTracker, // as FastTracker 2 saves: a cell with all five fields raw, any other packed
};

struct XmCell {
    uint8_t note = 0; // XmNoNote, 1..96, XmKeyOff
    uint8_t instrument = 0;
    uint8_t volume = 0; // volume-column byte; 0x10 + v sets volume v
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells; // rows x channels, row after row
    int headerLength = -1;     // override when >= 0: the header's length field, padded with zeros beyond 9
    int packedBytes = -1; // override when >= 0: only this much of the packed data is written and declared
};

struct XmFileSample {
    std::string name;
    std::vector<int> values; // sample values: -128..127 for 8-bit, -32768..32767 for 16-bit
    int bits = 8;            // 8 or 16
    int loopType = XmNoLoop; // XmLoopType; 3 sets both bits
    uint32_t loopStart = 0;  // frames
    uint32_t loopLength = 0; // frames
    int volume = 64;
    int finetune = 0;
    int panning = 128;
    int relativeNote = 0;
    std::vector<uint8_t> rawData; // when set, written instead of the delta-coded values
    bool adpcm = false;           // 8-bit values packed as ModPlug 4-bit ADPCM with the signed-nibble
                                  // table: steps between values must lie in -8..7
    int64_t lengthBytes = -1;     // override when >= 0: the header's length field instead of the data size
};

struct XmFileEnvelope {
    std::vector<std::pair<int, int>> points; // (tick, value); the file holds 12
    int type = 0;                            // bit 0 on, bit 1 sustain, bit 2 loop
    int sustain = 0;
    int loopStart = 0;
    int loopEnd = 0;
    int countOverride = -1; // override when >= 0: the point count written to the header
};

struct XmFileInstrument {
    std::string name;
    std::vector<XmFileSample> samples;
    uint8_t keymap[96] = {}; // sample slot of each note
    XmFileEnvelope volumeEnvelope;
    XmFileEnvelope panningEnvelope;
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    int fadeout = 0;              // the file's value (the player doubles it)
    int64_t headerSize = -1;      // override when >= 0: written instead of the natural header size
    int sampleCountOverride = -1; // override when >= 0: the sample count written to the header
};

struct XmFile {
    int channels = 4;
    int restart = 0;
    int flags = 1; // bit 0 linear frequency table
    int speed = 6;
    int bpm = 125;
    std::vector<int> orders = {0};
    std::vector<XmPattern> patterns;
    std::vector<XmFileInstrument> instruments;
    XmPacking packing = XmPackEveryCell;
    int songLengthOverride = -1;   // override when >= 0: written instead of orders.size()
    int patternCountOverride = -1; // override when >= 0: the header's pattern count
    int channelCountOverride = -1; // override when >= 0: the header's channel count
    int version = 0x0104;          // 0x0102 and 0x0103 write the old layout: instruments, patterns,
                                   // then all sample data; 0x0102 also stores rows - 1 in one byte
};

// The module's bytes in the XM format.
std::vector<uint8_t> WriteXmFile(const XmFile& module);

// Adds an empty pattern of rows x channels cells and returns its index.
int AddPattern(XmFile& module, int rows);
// The cell at row and channel of a pattern.
XmCell& CellAt(XmFile& module, int pattern, int row, int channel);
// Adds an instrument with one sample mapped to every note and returns its 1-based number.
int AddInstrument(XmFile& module, const XmFileSample& sample);
// A sample of count values of one level (8-bit scale unless bits is 16).
XmFileSample FlatSample(int count, int value, int bits = 8);
