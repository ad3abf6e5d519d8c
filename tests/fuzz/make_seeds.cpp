// Writes the fuzzer's seed corpus: a few small modules, each reaching a different part of the player
// (loops, envelopes, 16-bit samples, pattern flow and the per-tick effects), and the loader's rarer
// paths (the old layouts, ADPCM, files cut short, pattern headers of other lengths and packed sizes that
// disagree with the cells), so mutations start close to every branch of the loader and the engine.
#include "music/player.h"
#include "tools/xm_writer/xm_writer.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

static XmFileSample Sine(int frames, int bits, int loopType) {
    XmFileSample sample;
    sample.bits = bits;
    int peak = bits == 16 ? 20000 : 100;
    for (int i = 0; i < frames; i++) sample.values.push_back((int)(peak * std::sin(i * 0.3)));
    sample.loopType = loopType;
    if (loopType != XmNoLoop) {
        sample.loopStart = (uint32_t)frames / 4;
        sample.loopLength = (uint32_t)frames / 2;
    }
    return sample;
}

// Notes on two channels with one effect per row taken from the list.
static XmFile EffectModule(const std::vector<std::pair<int, int>>& effects, int volumeByte) {
    XmFile module;
    module.channels = 2;
    AddPattern(module, 16);
    AddInstrument(module, Sine(64, 8, XmForwardLoop));
    for (int row = 0; row < 16; row++) {
        XmCell& cell = CellAt(module, 0, row, row % 2);
        if (row % 4 == 0) {
            cell.note = (uint8_t)(49 + row);
            cell.instrument = 1;
        }
        cell.volume = (uint8_t)volumeByte;
        const auto& effect = effects[(size_t)row % effects.size()];
        cell.effect = (uint8_t)effect.first;
        cell.parameter = (uint8_t)effect.second;
    }
    return module;
}

static XmFile EnvelopeModule() {
    XmFile module;
    module.channels = 2;
    AddPattern(module, 8);
    XmFileInstrument instrument;
    instrument.samples.push_back(Sine(200, 16, XmPingPongLoop));
    instrument.volumeEnvelope.points = {{0, 0}, {4, 64}, {10, 32}, {20, 48}};
    instrument.volumeEnvelope.type = EnvelopeOn | EnvelopeSustain | EnvelopeLoop;
    instrument.volumeEnvelope.sustain = 2;
    instrument.volumeEnvelope.loopStart = 1;
    instrument.volumeEnvelope.loopEnd = 3;
    instrument.panningEnvelope.points = {{0, 0}, {8, 64}};
    instrument.panningEnvelope.type = EnvelopeOn;
    instrument.vibratoType = AutoVibratoSquare;
    instrument.vibratoSweep = 4;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 20;
    instrument.fadeout = 512;
    module.instruments.push_back(instrument);
    CellAt(module, 0, 0, 0) = {49, 1, 0, 0, 0};
    CellAt(module, 0, 4, 0) = {XmKeyOff, 0, 0, 0, 0};
    CellAt(module, 0, 2, 1) = {61, 1, 0x40, 0, 0};
    return module;
}

static XmFile FlowModule() {
    XmFile module;
    module.channels = 3;
    module.orders = {0, 1, 0};
    module.restart = 1;
    module.flags = 0; // Amiga frequency table
    AddPattern(module, 4);
    AddPattern(module, 6);
    AddInstrument(module, Sine(32, 8, XmNoLoop));
    AddInstrument(module, Sine(48, 16, XmForwardLoop | XmPingPongLoop));
    CellAt(module, 0, 0, 0) = {37, 1, 0, EffectSpeedTempo, 3};
    CellAt(module, 0, 1, 1) = {50, 2, 0, EffectExtended, ExtendedPatternLoop << 4 | 2};
    CellAt(module, 0, 3, 2) = {0, 0, 0, EffectPatternBreak, 2};
    CellAt(module, 1, 0, 0) = {40, 2, 0, EffectExtended, ExtendedPatternLoop << 4 | 0};
    CellAt(module, 1, 2, 1) = {0, 0, 0, EffectPositionJump, 2};
    CellAt(module, 1, 5, 2) = {0, 0, 0, EffectSpeedTempo, 0xFF};
    module.packing = XmRawCells;
    return module;
}

// One module with every kind of sample the loader decodes: 8-bit, 16-bit with a stray last byte, ADPCM
// of odd length, an instrument without samples and one with two; patterns packed as a tracker packs them.
static XmFile MixedModule(int version) {
    XmFile module = FlowModule();
    module.version = version;
    module.packing = XmPackAsTracker;
    CellAt(module, 0, 2, 0) = {49, 1, 0x30, EffectVibrato, 0x44};
    XmFileSample odd = Sine(21, 16, XmForwardLoop);
    odd.lengthBytes = 43; // one byte past the last frame
    XmFileInstrument two;
    two.samples = {Sine(40, 8, XmPingPongLoop), odd};
    for (int n = 48; n < 96; n++) two.keymap[n] = 1;
    module.instruments.push_back(two);
    module.instruments.push_back(XmFileInstrument{}); // no samples: the short header
    XmFileSample adpcm;
    for (int i = 0; i < 37; i++) adpcm.values.push_back(i % 16 < 8 ? i % 8 : 8 - i % 8);
    adpcm.adpcm = true;
    adpcm.loopType = XmForwardLoop;
    adpcm.loopStart = 5;
    adpcm.loopLength = 30;
    AddInstrument(module, adpcm);
    CellAt(module, 1, 1, 0) = {61, 3, 0, 0, 0};
    CellAt(module, 1, 3, 1) = {62, 5, 0, 0, 0};
    return module;
}

static uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24;
}

// Where the first pattern header starts in a module of the current layout without instruments before it.
static size_t FirstPatternAt(const std::vector<uint8_t>& bytes) {
    return 60 + Le32At(bytes, 60);
}

// The first pattern's header grown by extra bytes after its nine, with its length field saying so.
static std::vector<uint8_t> LongerPatternHeader(std::vector<uint8_t> bytes, int extra) {
    size_t at = FirstPatternAt(bytes);
    uint32_t length = Le32At(bytes, at) + (uint32_t)extra;
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(length >> (8 * i));
    bytes.insert(bytes.begin() + (std::ptrdiff_t)(at + 9), (size_t)extra, (uint8_t)0x55);
    return bytes;
}

// The first pattern's packed size moved by delta, with bytes that belong to no cell added behind its data
// when it grows.
static std::vector<uint8_t> OtherPackedSize(std::vector<uint8_t> bytes, int delta) {
    size_t at = FirstPatternAt(bytes);
    int size = bytes[at + 7] | bytes[at + 8] << 8;
    size_t dataEnd = at + 9 + (size_t)size;
    size += delta;
    bytes[at + 7] = (uint8_t)size;
    bytes[at + 8] = (uint8_t)(size >> 8);
    if (delta > 0) bytes.insert(bytes.begin() + (std::ptrdiff_t)dataEnd, (size_t)delta, (uint8_t)0x81);
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    std::vector<XmFile> modules;
    XmFile empty;
    AddPattern(empty, 1);
    modules.push_back(empty);
    // Portamentos, vibrato, arpeggio, offsets and the extended E commands.
    modules.push_back(EffectModule({{EffectArpeggio, 0x37},
                                    {EffectPortaUp, 0x10},
                                    {EffectPortaDown, 0x08},
                                    {EffectTonePorta, 0x20},
                                    {EffectVibrato, 0x48},
                                    {EffectTonePortaVolumeSlide, 0x21},
                                    {EffectVibratoVolumeSlide, 0x12},
                                    {EffectTremolo, 0x44},
                                    {EffectSampleOffset, 0x02},
                                    {EffectExtended, ExtendedFinePortaUp << 4 | 3},
                                    {EffectExtended, ExtendedRetrig << 4 | 2},
                                    {EffectExtended, ExtendedNoteCut << 4 | 2}},
                                   0));
    // Volume, panning, global volume, retrigger, tremor and the volume column.
    modules.push_back(EffectModule({{EffectVolumeSlide, 0x0F},
                                    {EffectSetPanning, 0x40},
                                    {EffectGlobalVolume, 0x20},
                                    {EffectGlobalVolumeSlide, 0x04},
                                    {EffectPanningSlide, 0x31},
                                    {EffectMultiRetrig, 0x83},
                                    {EffectTremor, 0x22},
                                    {EffectKeyOff, 4},
                                    {EffectEnvelopePosition, 8},
                                    {EffectExtraFinePorta, 0x14}},
                                   0x62));
    modules.push_back(EffectModule({{EffectSetVolume, 0x30},
                                    {EffectExtended, ExtendedFineVolumeUp << 4 | 3},
                                    {EffectExtended, ExtendedFineVolumeDown << 4 | 2},
                                    {EffectExtended, ExtendedNoteDelay << 4 | 1},
                                    {EffectExtended, ExtendedVibratoWave << 4 | 1}},
                                   0xB3));
    modules.push_back(EnvelopeModule());
    modules.push_back(FlowModule());
    // The old layout of versions 1.02 and 1.03, and ModPlug ADPCM sample data.
    for (int version : {0x0102, 0x0103}) {
        XmFile old = FlowModule();
        old.version = version;
        modules.push_back(old);
    }
    XmFile adpcm = EffectModule({{EffectTonePorta, 0x10}}, 0xF2);
    XmFileSample& packed = adpcm.instruments[0].samples[0];
    for (size_t i = 0; i < packed.values.size(); i++)
        packed.values[i] = i % 16 < 8 ? (int)(i % 8) : 8 - (int)(i % 8);
    packed.adpcm = true;
    modules.push_back(adpcm);
    std::vector<std::vector<uint8_t>> seeds;
    for (const XmFile& module : modules) seeds.push_back(WriteXmFile(module));
    // Every layout cut short at a spread of places, so each part of the file is the one the end falls in
    // for some seed: headers, pattern data, sample headers, 8-bit, 16-bit and ADPCM data.
    for (int version : {0x0104, 0x0103, 0x0102}) {
        std::vector<uint8_t> whole = WriteXmFile(MixedModule(version));
        seeds.push_back(whole);
        const int cuts = 24;
        const size_t headerEnd = 60 + 276; // a cut inside the module header only fails
        for (int k = 1; k < cuts; k++) {
            size_t size = headerEnd + (whole.size() - headerEnd) * (size_t)k / cuts;
            seeds.emplace_back(whole.begin(), whole.begin() + (std::ptrdiff_t)size);
        }
    }
    std::vector<uint8_t> current = WriteXmFile(MixedModule(0x0104));
    for (int extra : {1, 4, 23}) seeds.push_back(LongerPatternHeader(current, extra));
    for (int delta : {-3, 5, 40}) seeds.push_back(OtherPackedSize(current, delta));
    for (size_t i = 0; i < seeds.size(); i++) {
        std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i) + ".xm";
        const std::vector<uint8_t>& bytes = seeds[i];
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
