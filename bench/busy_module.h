// The busy 12-channel stand-in module that the player benchmarks render when the build has no song.
#pragma once

#include "music/player.h"
#include "tools/xm_writer/xm_writer.h"

#include <cmath>
#include <vector>

// Twelve channels of looped notes, retriggered every other row, with vibrato, slides and envelopes: every
// channel's voice (and its fading pair) stays busy.
inline std::vector<uint8_t> BusyModule() {
    XmFile module;
    module.channels = 12;
    module.bpm = 132;
    AddPattern(module, 64);
    for (int i = 0; i < 4; i++) {
        XmFileSample sample;
        for (int k = 0; k < 4000; k++)
            sample.values.push_back((int)(100 * sin(k * (0.05 + 0.03 * i)) + 20 * sin(k * 0.31)));
        sample.loopType = i % 2 ? XmPingPongLoop : XmForwardLoop;
        sample.loopStart = 1000;
        sample.loopLength = 2500;
        XmFileInstrument instrument;
        instrument.samples.push_back(sample);
        instrument.volumeEnvelope = {
            {{0, 64}, {20, 40}, {60, 48}}, EnvelopeOn | EnvelopeSustain, 2, 0, 0, -1};
        instrument.fadeout = 200;
        module.instruments.push_back(instrument);
    }
    for (int row = 0; row < 64; row++)
        for (int c = 0; c < 12; c++) {
            XmCell& cell = CellAt(module, 0, row, c);
            if ((row + c) % 2 == 0) {
                cell.note = (uint8_t)(25 + (row * 7 + c * 5) % 48);
                cell.instrument = (uint8_t)(1 + c % 4);
                cell.volume = (uint8_t)(0x10 + 20 + c * 2);
            }
            if (c % 3 == 1) cell.effect = EffectVibrato, cell.parameter = 0x46;
            if (c % 3 == 2) cell.effect = EffectVolumeSlide, cell.parameter = 0x01;
        }
    module.orders = {0, 0, 0, 0};
    return WriteXmFile(module);
}
