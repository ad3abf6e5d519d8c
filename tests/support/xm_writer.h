// A small XM writer for tests: describe a module in code, get its bytes, load them with the player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmCell {
    uint8_t note = 0; // 1..96, 97 key off
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells; // rows x channels, filled with empty cells by AddPattern
};

struct XmSample {
    std::vector<int> values; // sample values: -128..127 for 8-bit, -32768..32767 for 16-bit
    int bits = 8;            // 8 or 16
    int loopType = 0;        // 0 none, 1 forward, 2 ping-pong, 3 both bits set
    uint32_t loopStart = 0;  // frames
    uint32_t loopLength = 0; // frames
    int volume = 64;
    int finetune = 0;
    int panning = 128;
    int relativeNote = 0;
    std::vector<uint8_t> rawData; // when set, written instead of the delta-coded values
    bool adpcm = false;           // 8-bit values packed as ModPlug 4-bit ADPCM with the signed-nibble
                                  // table: steps between values must lie in -8..7
    int64_t lengthBytes = -1;     // when >= 0, the header's length field instead of the data size
};

struct XmEnvelope {
    std::vector<std::pair<int, int>> points; // (tick, value)
    int type = 0;                            // bit 0 on, bit 1 sustain, bit 2 loop
    int sustain = 0;
    int loopStart = 0;
    int loopEnd = 0;
    int countOverride = -1; // when >= 0, the point count written to the header
};

struct XmInstrument {
    std::vector<XmSample> samples;
    uint8_t keymap[96] = {};
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    int fadeout = 0;              // the file's value (the player doubles it)
    int64_t headerSize = -1;      // when >= 0, written instead of the natural header size
    int sampleCountOverride = -1; // when >= 0, the sample count written to the header
};

struct XmModule {
    int channels = 4;
    int restart = 0;
    int flags = 1; // bit 0 linear frequency table
    int speed = 6;
    int bpm = 125;
    std::vector<int> orders = {0};
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    int songLengthOverride = -1;   // when >= 0, written instead of orders.size()
    int patternCountOverride = -1; // when >= 0, the header's pattern count
    int channelCountOverride = -1; // when >= 0, the header's channel count
    bool packed = true;            // pack cells with the bit-7 flags, else 5 raw bytes per cell
    int version = 0x0104;          // 0x0102 and 0x0103 write the old layout: instruments, patterns,
                                   // then all sample data; 0x0102 also stores rows - 1 in one byte
};

// Adds an empty pattern of rows x channels cells and returns its index.
int AddPattern(XmModule& module, int rows);
// The cell at row and channel of a pattern.
XmCell& CellAt(XmModule& module, int pattern, int row, int channel);
// Adds an instrument with one sample mapped to every note and returns its 1-based number.
int AddInstrument(XmModule& module, const XmSample& sample);
// The module's bytes in the XM format.
std::vector<uint8_t> WriteXm(const XmModule& module);
// A sample of count values of one level (8-bit scale unless bits is 16).
XmSample FlatSample(int count, int value, int bits = 8);
