// Writes the fuzzer's seed corpus: a few small modules, each reaching a different part of the player
// (loops, envelopes, 16-bit samples, pattern flow and the per-tick effects), so mutations start close to
// every branch of the loader and the engine.
#include "tests/support/xm_writer.h"

#include <cmath>
#include <cstdio>
#include <string>

static XmSample Sine(int frames, int bits, int loopType) {
    XmSample sample;
    sample.bits = bits;
    int peak = bits == 16 ? 20000 : 100;
    for (int i = 0; i < frames; i++) sample.values.push_back((int)(peak * std::sin(i * 0.3)));
    sample.loopType = loopType;
    if (loopType != 0) {
        sample.loopStart = (uint32_t)frames / 4;
        sample.loopLength = (uint32_t)frames / 2;
    }
    return sample;
}

// Notes on two channels with one effect per row taken from the list.
static XmModule EffectModule(const std::vector<std::pair<int, int>>& effects, int volumeByte) {
    XmModule module;
    module.channels = 2;
    AddPattern(module, 16);
    AddInstrument(module, Sine(64, 8, 1));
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

static XmModule EnvelopeModule() {
    XmModule module;
    module.channels = 2;
    AddPattern(module, 8);
    XmInstrument instrument;
    instrument.samples.push_back(Sine(200, 16, 2));
    instrument.volumeEnvelope.points = {{0, 0}, {4, 64}, {10, 32}, {20, 48}};
    instrument.volumeEnvelope.type = 7;
    instrument.volumeEnvelope.sustain = 2;
    instrument.volumeEnvelope.loopStart = 1;
    instrument.volumeEnvelope.loopEnd = 3;
    instrument.panningEnvelope.points = {{0, 0}, {8, 64}};
    instrument.panningEnvelope.type = 1;
    instrument.vibratoType = 1;
    instrument.vibratoSweep = 4;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 20;
    instrument.fadeout = 512;
    module.instruments.push_back(instrument);
    CellAt(module, 0, 0, 0) = {49, 1, 0, 0, 0};
    CellAt(module, 0, 4, 0) = {97, 0, 0, 0, 0};
    CellAt(module, 0, 2, 1) = {61, 1, 0x40, 0, 0};
    return module;
}

static XmModule FlowModule() {
    XmModule module;
    module.channels = 3;
    module.orders = {0, 1, 0};
    module.restart = 1;
    module.flags = 0; // Amiga frequency table
    AddPattern(module, 4);
    AddPattern(module, 6);
    AddInstrument(module, Sine(32, 8, 0));
    AddInstrument(module, Sine(48, 16, 3));
    CellAt(module, 0, 0, 0) = {37, 1, 0, 0x0F, 3};
    CellAt(module, 0, 1, 1) = {50, 2, 0, 0x0E, 0x62};
    CellAt(module, 0, 3, 2) = {0, 0, 0, 0x0D, 2};
    CellAt(module, 1, 0, 0) = {40, 2, 0, 0x0E, 0x60};
    CellAt(module, 1, 2, 1) = {0, 0, 0, 0x0B, 2};
    CellAt(module, 1, 5, 2) = {0, 0, 0, 0x0F, 0xFF};
    module.packed = false;
    return module;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    std::vector<XmModule> modules;
    XmModule empty;
    AddPattern(empty, 1);
    modules.push_back(empty);
    // Portamentos, vibrato, arpeggio, offsets and the extended E commands.
    modules.push_back(EffectModule({{0, 0x37},
                                    {1, 0x10},
                                    {2, 0x08},
                                    {3, 0x20},
                                    {4, 0x48},
                                    {5, 0x21},
                                    {6, 0x12},
                                    {7, 0x44},
                                    {9, 0x02},
                                    {0x0E, 0x13},
                                    {0x0E, 0x92},
                                    {0x0E, 0xC2}},
                                   0));
    // Volume, panning, global volume, retrigger, tremor and the volume column.
    modules.push_back(EffectModule({{0x0A, 0x0F},
                                    {0x08, 0x40},
                                    {0x10, 0x20},
                                    {0x11, 0x04},
                                    {0x19, 0x31},
                                    {0x1B, 0x83},
                                    {0x1D, 0x22},
                                    {0x14, 4},
                                    {0x15, 8},
                                    {0x21, 0x14}},
                                   0x62));
    modules.push_back(
        EffectModule({{0x0C, 0x30}, {0x0E, 0xA3}, {0x0E, 0xB2}, {0x0E, 0xD1}, {0x0E, 0x41}}, 0xB3));
    modules.push_back(EnvelopeModule());
    modules.push_back(FlowModule());
    // The old layout of versions 1.02 and 1.03, and ModPlug ADPCM sample data.
    for (int version : {0x0102, 0x0103}) {
        XmModule old = FlowModule();
        old.version = version;
        modules.push_back(old);
    }
    XmModule adpcm = EffectModule({{0x03, 0x10}}, 0xF2);
    XmSample& packed = adpcm.instruments[0].samples[0];
    for (size_t i = 0; i < packed.values.size(); i++)
        packed.values[i] = i % 16 < 8 ? (int)(i % 8) : 8 - (int)(i % 8);
    packed.adpcm = true;
    modules.push_back(adpcm);
    for (size_t i = 0; i < modules.size(); i++) {
        std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i) + ".xm";
        std::vector<uint8_t> bytes = WriteXm(modules[i]);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
