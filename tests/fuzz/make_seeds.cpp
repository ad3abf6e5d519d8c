// Writes the fuzzer's seed corpus: a few small modules, each reaching a different part of the player
// (loops, envelopes, 16-bit samples, pattern flow and the per-tick effects), so mutations start close to
// every branch of the loader and the engine.
#include "music/player.h"
#include "tools/xm_writer/xm_writer.h"

#include <cmath>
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
    for (size_t i = 0; i < modules.size(); i++) {
        std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i) + ".xm";
        std::vector<uint8_t> bytes = WriteXmFile(modules[i]);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
