// The inputs the fuzzer kept (tests/fuzz/corpus), each one load and a few blocks of playback: under the
// sanitizers this replays the campaign's corpus on every run of the suite.
#include "tests/music/song_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(FuzzCorpus, EveryKeptInputLoadsSafelyOrFailsWithAReason) {
    int inputs = 0, loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TLV_SOURCE_DIR "/tests/fuzz/corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        inputs++;
        // No bytes at all would stand for the embedded song.
        if (bytes.empty()) continue;
        Song* song = LoadModuleBytes(bytes);
        if (!song) {
            EXPECT_NE(songLoadError, nullptr) << entry.path();
            continue;
        }
        loaded++;
        for (int i = 0; i < song->instrumentCount; i++) {
            const Instrument& instrument = song->instruments[i];
            for (int s = 0; s < instrument.sampleCount; s++) {
                const Sample* sample = instrument.samples[s];
                EXPECT_LE((uint64_t)sample->loopStart + sample->loopLength, sample->length) << entry.path();
            }
        }
        StartOfflineRender(song, 44100);
        std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
        for (int block = 0; block < 10; block++) RenderBlock(song, pcm.data());
        FreeSong(song);
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(loaded, 0);
}

} // namespace
