// Loads modules built in code with the XM writer through the player's in-memory module source.
#pragma once

#include "music/player.h"
#include "tools/xm_writer/xm_writer.h"

#include <memory>
#include <vector>

// Owns a loaded song and frees it with FreeSong.
struct SongDeleter {
    void operator()(Song* song) const { FreeSong(song); }
};
using SongPtr = std::unique_ptr<Song, SongDeleter>;

// Loads bytes as a module; the bytes must outlive nothing (the loader copies what it keeps).
inline Song* LoadModuleBytes(const std::vector<uint8_t>& bytes) {
    SetMemoryFileBytes(bytes.data(), (int32_t)bytes.size());
    UseMemoryFileSource();
    Song* song = LoadSong(nullptr);
    SetMemoryFileBytes(nullptr, 0);
    return song;
}

inline Song* LoadModule(const XmFile& module) {
    return LoadModuleBytes(WriteXmFile(module));
}

// A module of one pattern with one instrument: a looped 8-bit sample of 256 values.
inline XmFile OneInstrumentModule(int channels = 2, int rows = 16) {
    XmFile module;
    module.channels = channels;
    AddPattern(module, rows);
    XmFileSample sample;
    for (int i = 0; i < 256; i++) sample.values.push_back((i * 7) % 200 - 100);
    sample.loopType = XmForwardLoop;
    sample.loopStart = 0;
    sample.loopLength = 256;
    AddInstrument(module, sample);
    return module;
}

// Runs ticks of a loaded song from its start at 44,100 Hz.
inline void StartSong(Song* song) {
    InitMixer(44100);
    ResetSongPosition(song);
}

// Runs ticks of the song and returns the (order, row) seen at each row tick.
inline std::vector<std::pair<int, int>> RowsPlayed(Song* song, int rowTicks) {
    std::vector<std::pair<int, int>> rows;
    while ((int)rows.size() < rowTicks) {
        bool rowTick = song->tick == 0;
        SongTick(song);
        if (rowTick) rows.push_back({song->order, song->row});
    }
    return rows;
}
