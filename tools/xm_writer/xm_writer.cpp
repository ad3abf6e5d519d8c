// The XM writer: header, patterns, instruments with their sample headers, and delta-coded sample data.
#include "tools/xm_writer/xm_writer.h"

// The module header from its version field on: version, header size, eight counts and values, 256 orders.
static const int moduleHeaderSize = 276;
// An instrument header as FastTracker 2 writes it: its fields and reserved bytes; without samples it ends
// after the sample count.
static const int instrumentHeaderSize = 263;
// 29 bytes is the size field (4), the 22-byte name, the type byte and the 16-bit sample count.
static const int bareInstrumentHeaderSize = 29;
// 40 bytes is three 32-bit fields (length, loop start, loop length), six single bytes and the
// 22-byte name.
static const int sampleHeaderSize = 40;
// ModPlug marks a sample packed as 4-bit ADPCM with this value in the reserved header byte.
static const uint8_t adpcmMarker = 0xAD;

// Only the low byte is kept, so a negative value wraps: -3 is written as 0xFD.
static void Put8(std::vector<uint8_t>& out, int value) {
    out.push_back((uint8_t)value);
}
// Little-endian, low byte first: 0x0104 is written as 04 01.
static void Put16(std::vector<uint8_t>& out, int value) {
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}
// Takes a 64-bit value so that override fields above the int range still reach the file as their
// low 32 bits.
static void Put32(std::vector<uint8_t>& out, int64_t value) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(value >> (8 * i)));
}
// A fixed-width text field, padded with zero bytes.
static void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; i++) out.push_back(i < text.size() ? (uint8_t)text[i] : 0);
}

// The cell count uses module.channels as it is now, so channels must be set before patterns are
// added; CellAt indexes with the same value.
int AddPattern(XmFile& module, int rows) {
    XmPattern pattern;
    pattern.rows = rows;
    pattern.cells.resize((size_t)rows * module.channels);
    module.patterns.push_back(pattern);
    return (int)module.patterns.size() - 1;
}

// Row-major: with 4 channels, row 2 channel 1 is cell 2 * 4 + 1 = 9.
XmCell& CellAt(XmFile& module, int pattern, int row, int channel) {
    return module.patterns[pattern].cells[(size_t)row * module.channels + channel];
}

// The count after the push is the new instrument's 1-based number; the zeroed keymap sends every
// note to sample slot 0.
int AddInstrument(XmFile& module, const XmFileSample& sample) {
    XmFileInstrument instrument;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    return (int)module.instruments.size();
}

XmFileSample FlatSample(int count, int value, int bits) {
    XmFileSample sample;
    sample.bits = bits;
    sample.values.assign((size_t)count, value);
    return sample;
}

// ModPlug ADPCM with the table 0..7, -8..-1: each nibble is the step to the next value.
static std::vector<uint8_t> AdpcmBytes(const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    // The 16-byte table comes first: bytes 0..7, then -8..-1 written as 0xF8..0xFF.
    for (int i = 0; i < 16; i++) Put8(bytes, i < 8 ? i : i - 16);
    int previous = 0;
    // Steps are taken from 0 for the first value; step & 15 keeps a negative step as its
    // two's-complement nibble (-3 becomes 13).
    for (size_t i = 0; i < values.size(); i++) {
        int step = values[i] - previous;
        previous = values[i];
        // Even indices start a new byte in the low nibble, and odd ones fill its high nibble; an
        // odd count leaves the last high nibble zero.
        if (i % 2 == 0)
            Put8(bytes, step & 15);
        else
            bytes.back() = (uint8_t)(bytes.back() | (step & 15) << 4);
    }
    return bytes;
}

static std::vector<uint8_t> SampleBytes(const XmFileSample& sample) {
    // Raw data takes precedence over both ADPCM and the values.
    if (!sample.rawData.empty()) return sample.rawData;
    if (sample.adpcm) return AdpcmBytes(sample.values);
    std::vector<uint8_t> bytes;
    int previous = 0;
    for (int value : sample.values) {
        // Delta coding from an implicit 0: values 10, 12, 9 are stored as 10, 2, -3.
        int delta = value - previous;
        previous = value;
        if (sample.bits == 16)
            Put16(bytes, delta);
        else
            Put8(bytes, delta);
    }
    return bytes;
}

static void PutEnvelope(std::vector<uint8_t>& out, const XmFileEnvelope& envelope) {
    // Always 12 points (48 bytes): points past the twelfth are dropped and missing ones written as
    // zero.
    for (int i = 0; i < 12; i++) {
        int x = i < (int)envelope.points.size() ? envelope.points[i].first : 0;
        int y = i < (int)envelope.points.size() ? envelope.points[i].second : 0;
        Put16(out, x);
        Put16(out, y);
    }
}

static int PointCount(const XmFileEnvelope& envelope) {
    return envelope.countOverride >= 0 ? envelope.countOverride : (int)envelope.points.size();
}

// A cell as a flag byte (bit 7 set) and the fields whose bits 0..4 are set.
static void PutPackedCell(std::vector<uint8_t>& out, const uint8_t fields[5]) {
    // Bit 7 marks a packed cell; bit i says field i follows.
    int flags = 0x80;
    for (int i = 0; i < 5; i++)
        if (fields[i]) flags |= 1 << i;
    Put8(out, flags);
    for (int i = 0; i < 5; i++)
        if (fields[i]) Put8(out, fields[i]);
}

static void PutCell(std::vector<uint8_t>& out, const XmCell& cell, XmPacking packing) {
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
    // A cell with all five fields set would take six bytes packed but five raw, so XmPackAsTracker
    // writes it raw.
    bool full = fields[0] && fields[1] && fields[2] && fields[3] && fields[4];
    if (packing == XmPackEveryCell || (packing == XmPackAsTracker && !full)) {
        PutPackedCell(out, fields);
        return;
    }
    for (uint8_t field : fields) Put8(out, field);
}

static bool IsEmpty(const XmPattern& pattern) {
    for (const XmCell& cell : pattern.cells)
        if (cell.note || cell.instrument || cell.volume || cell.effect || cell.parameter) return false;
    return true;
}

static void PutPatterns(std::vector<uint8_t>& out, const XmFile& module) {
    for (const XmPattern& pattern : module.patterns) {
        // A pattern without a note or command is stored without data.
        std::vector<uint8_t> data;
        // An empty pattern keeps its header but declares 0 data bytes.
        if (!IsEmpty(pattern))
            for (const XmCell& cell : pattern.cells) PutCell(data, cell, module.packing);
        // The cut applies only when the override is shorter than the data; a larger value leaves
        // the data whole.
        if (pattern.packedBytes >= 0 && pattern.packedBytes < (int)data.size())
            data.resize(pattern.packedBytes);
        // The natural header is 4 length bytes, the packing byte, the row count (1 byte for
        // 0x0102, else 2) and the 2-byte data size: 8 or 9.
        int natural = module.version == 0x0102 ? 8 : 9;
        int headerLength = pattern.headerLength >= 0 ? pattern.headerLength : natural;
        Put32(out, headerLength);
        Put8(out, 0);
        if (module.version == 0x0102)
            Put8(out, pattern.rows - 1);
        else
            Put16(out, pattern.rows);
        Put16(out, (int)data.size());
        // Zero bytes fill out a longer declared header; a shorter one gets no padding, only its
        // smaller length field.
        for (int i = natural; i < headerLength; i++) Put8(out, 0);
        out.insert(out.end(), data.begin(), data.end());
    }
}

// An instrument's header and sample headers.
static void PutInstrumentHeaders(std::vector<uint8_t>& out, const XmFileInstrument& instrument) {
    // The header's start, kept so the header can be padded or cut to headerSize after its fields.
    size_t start = out.size();
    int count =
        instrument.sampleCountOverride >= 0 ? instrument.sampleCountOverride : (int)instrument.samples.size();
    // Order of choice: the override, then 263 when a sample count is written, else 29.
    int64_t headerSize = instrument.headerSize >= 0 ? instrument.headerSize
                         : count                    ? instrumentHeaderSize
                                                    : bareInstrumentHeaderSize;
    Put32(out, headerSize);
    PutText(out, instrument.name, 22);
    Put8(out, 0);
    Put16(out, count);
    // With a zero count, the keymap, envelopes, vibrato and fadeout are all left out.
    if (count) {
        Put32(out, sampleHeaderSize);
        for (int i = 0; i < 96; i++) Put8(out, instrument.keymap[i]);
        PutEnvelope(out, instrument.volumeEnvelope);
        PutEnvelope(out, instrument.panningEnvelope);
        Put8(out, PointCount(instrument.volumeEnvelope));
        Put8(out, PointCount(instrument.panningEnvelope));
        Put8(out, instrument.volumeEnvelope.sustain);
        Put8(out, instrument.volumeEnvelope.loopStart);
        Put8(out, instrument.volumeEnvelope.loopEnd);
        Put8(out, instrument.panningEnvelope.sustain);
        Put8(out, instrument.panningEnvelope.loopStart);
        Put8(out, instrument.panningEnvelope.loopEnd);
        Put8(out, instrument.volumeEnvelope.type);
        Put8(out, instrument.panningEnvelope.type);
        Put8(out, instrument.vibratoType);
        Put8(out, instrument.vibratoSweep);
        Put8(out, instrument.vibratoDepth);
        Put8(out, instrument.vibratoRate);
        Put16(out, instrument.fadeout);
    }
    // Pad (or cut) the header to its declared size, as a tracker's reserved bytes would.
    out.resize(start + (size_t)headerSize, 0);
    for (const XmFileSample& sample : instrument.samples) {
        // Loop start and length are held in frames, but the file wants bytes: a 16-bit loop start
        // of 100 is written as 200.
        int scale = sample.bits == 16 ? 2 : 1;
        // For ADPCM, the length is the number of values, not the packed bytes (16 + half the
        // values, rounded up); otherwise it is the encoded byte count.
        int64_t length = sample.adpcm ? (int64_t)sample.values.size() : (int64_t)SampleBytes(sample).size();
        Put32(out, sample.lengthBytes >= 0 ? sample.lengthBytes : length);
        Put32(out, (int64_t)sample.loopStart * scale);
        Put32(out, (int64_t)sample.loopLength * scale);
        Put8(out, sample.volume);
        Put8(out, sample.finetune);
        // Loop type in bits 0..1 and bit 4 for 16-bit, so a ping-pong 16-bit sample writes 18.
        Put8(out, (sample.loopType & 3) | (sample.bits == 16 ? 16 : 0));
        Put8(out, sample.panning);
        Put8(out, sample.relativeNote);
        // The reserved byte is 0 unless the sample is ADPCM.
        Put8(out, sample.adpcm ? adpcmMarker : 0);
        PutText(out, sample.name, 22);
    }
}

static void PutSampleData(std::vector<uint8_t>& out, const XmFileInstrument& instrument) {
    for (const XmFileSample& sample : instrument.samples) {
        // This is encoded by the same SampleBytes call whose size the header already declared, so
        // header and data agree.
        std::vector<uint8_t> bytes = SampleBytes(sample);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
}

std::vector<uint8_t> WriteXmFile(const XmFile& module) {
    std::vector<uint8_t> out;
    // The 17-byte ID text, the 20-byte module name, 0x1A and the 20-byte tracker name precede the
    // version.
    PutText(out, "Extended Module: ", 17);
    PutText(out, "", 20);
    Put8(out, 0x1A);
    PutText(out, "", 20); // the tracker's name
    Put16(out, module.version);
    Put32(out, moduleHeaderSize);
    // The count fields take their overrides here; the instrument count has none and always matches
    // the instruments written.
    Put16(out, module.songLengthOverride >= 0 ? module.songLengthOverride : (int)module.orders.size());
    Put16(out, module.restart);
    Put16(out, module.channelCountOverride >= 0 ? module.channelCountOverride : module.channels);
    Put16(out, module.patternCountOverride >= 0 ? module.patternCountOverride : (int)module.patterns.size());
    Put16(out, (int)module.instruments.size());
    Put16(out, module.flags);
    Put16(out, module.speed);
    Put16(out, module.bpm);
    // Only the first 256 orders fit; unused order slots are zero.
    for (int i = 0; i < 256; i++) Put8(out, i < (int)module.orders.size() ? module.orders[i] : 0);

    // From 0x0104, each instrument's sample data follows its own headers after all patterns; older
    // versions write all instrument headers, then the patterns, then all sample data.
    if (module.version >= 0x0104) {
        PutPatterns(out, module);
        for (const XmFileInstrument& instrument : module.instruments) {
            PutInstrumentHeaders(out, instrument);
            PutSampleData(out, instrument);
        }
    } else {
        for (const XmFileInstrument& instrument : module.instruments) PutInstrumentHeaders(out, instrument);
        PutPatterns(out, module);
        for (const XmFileInstrument& instrument : module.instruments) PutSampleData(out, instrument);
    }
    return out;
}
