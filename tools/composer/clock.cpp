// The order timing of the module as the program's block clock reports it: the player's own engine runs
// the patterns, ticks only, since the song's position and clock never depend on its voices.
#include "music/player.h"
#include "tools/composer/composer.h"

namespace {

const unsigned OutputRate = 44100;

} // namespace

std::vector<ClockEntry> SongClock(const XmModule& module, uint32_t limitMs) {
    // The patterns as the loader leaves them; without instruments every note plays silence.
    std::vector<std::vector<PatternCell>> cells(module.patterns.size());
    std::vector<Pattern> patterns(module.patterns.size());
    for (size_t p = 0; p < module.patterns.size(); p++) {
        for (const XmCell& c : module.patterns[p].cells) {
            uint8_t note = c.note == XmKeyOff ? (uint8_t)NoteKeyOff : c.note;
            cells[p].push_back({note, c.instrument, c.volume, c.effect, c.parameter});
        }
        patterns[p] = {module.patterns[p].rows, cells[p].data()};
    }
    Song song = {};
    song.patterns = patterns.data();
    song.songLength = (int16_t)module.orders.size();
    song.restartPosition = (int16_t)module.restartPosition;
    song.channelCount = (int16_t)module.channelCount;
    song.patternCount = song.usedPatternCount = (int32_t)module.patterns.size();
    song.flags = LinearFrequencyTable;
    song.defaultSpeed = (int16_t)module.defaultSpeed;
    song.defaultBpm = (int16_t)module.defaultBpm;
    for (size_t i = 0; i < module.orders.size(); i++) song.orderTable[i] = module.orders[i];
    song.initialGlobalVolume = 64;
    song.tickHandler = SongTick;

    std::vector<ClockEntry> entries;
    StartOfflineRender(&song, OutputRate);
    int blockFrames = BlockFramesForRate(OutputRate);
    for (uint32_t elapsed = 0; elapsed <= limitMs;) {
        elapsed = MixSongBlock(&song, nullptr, nullptr, blockFrames).timeMs;
        if (entries.empty() || entries.back().order != song.order || entries.back().row != song.row)
            entries.push_back({song.order, song.row, elapsed});
    }
    return entries;
}
