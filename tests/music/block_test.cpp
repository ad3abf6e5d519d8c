// Block mixing: the tick hand-off inside a block and the song clock's per-piece millisecond credit.
#include "tests/music/song_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(BlockFrames, FollowTheRate) {
    // The expected counts are the rate divided by 50, rounded up to a multiple of four: 44100 / 50
    // = 882 gives 884, 22050 / 50 = 441 gives 444, and 48000 / 50 = 960 stays as it is.
    const unsigned cases[][2] = {{44100, 884}, {48000, 960}, {22050, 444}};
    for (const auto& c : cases) EXPECT_EQ(BlockFramesForRate(c[0]), (int)c[1]) << c[0];
}

TEST(MixSongBlock, EachPieceIsCreditedItsTruncatedMilliseconds) {
    InitMixer(44100);
    // Each pair is frames and expected milliseconds, truncated rather than rounded: 884 frames are
    // 20.04 ms and give 20, 44 frames are 0.998 ms and give 0, and 45 frames are 1.02 ms and give
    // 1.
    const int cases[][2] = {{835, 18}, {884, 20}, {98, 2}, {44, 0}, {45, 1}};
    for (const auto& c : cases) {
        Song song{};
        song.tickHandler = SongTick;
        song.samplesLeftInTick = 100000; // no tick inside the piece
        std::vector<float> mix((size_t)c[0] * 2);
        std::vector<short> pcm((size_t)c[0] * 2);
        MixSongBlock(&song, mix.data(), pcm.data(), c[0]);
        EXPECT_EQ(song.elapsedMs, c[1]) << c[0] << " frames";
        // The piece's frames also come off the tick countdown, which shows that no tick fired
        // inside it.
        EXPECT_EQ(song.samplesLeftInTick, 100000 - c[0]);
    }
}

TEST(MixSongBlock, FirstBlocksAtBpm132) {
    XmFile module = OneInstrumentModule(2, 16);
    module.bpm = 132;
    CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
    SongPtr song(LoadModule(module));
    StartOfflineRender(song.get(), 44100);
    std::vector<short> pcm(884 * 2);
    // At BPM 132 a tick is 835 frames. Block 0 is credited as two pieces, 835 frames (18 ms) and
    // 49 frames (1 ms), and block 1 as 786 (17 ms) and 98 (2 ms). Each block adds 19 ms rather
    // than 20.04 because each piece is truncated on its own.
    const uint32_t times[] = {19, 38, 57, 76};
    for (uint32_t time : times) {
        PositionRecord record = RenderBlock(song.get(), pcm.data());
        EXPECT_EQ(record.timeMs, time);
        EXPECT_EQ(record.order, 0);
        EXPECT_EQ(record.row, 0);
    }
}

TEST(MixSongBlock, TempoChangeCountsFromItsOwnTick) {
    XmFile module = OneInstrumentModule(1, 4);
    // F20 sets BPM 32, which is 3,445 frames a tick, on the row's first tick.
    CellAt(module, 0, 0, 0) = XmCell{0, 0, 0, EffectSpeedTempo, 0x20};
    SongPtr song(LoadModule(module));
    StartOfflineRender(song.get(), 44100);
    std::vector<short> pcm(884 * 2);
    RenderBlock(song.get(), pcm.data());
    // The tick that ran at frame 0 already counts down from the new tempo's length, not from the
    // starting tempo's.
    EXPECT_EQ(song->samplesLeftInTick, 3445 - 884);
}

TEST(RenderBlock, SameSongSameSamples) {
    XmFile module = OneInstrumentModule(4, 16);
    for (int row = 0; row < 16; row += 2)
        for (int c = 0; c < 4; c++)
            CellAt(module, 0, row, c) = XmCell{(uint8_t)(37 + row + c * 5), 1, 0, 0, 0};
    CellAt(module, 0, 3, 1) = XmCell{0, 0, 0, EffectVibrato, 0x48};
    std::vector<short> first, second;
    // The same module is loaded and rendered twice from scratch, and the 60 blocks of both runs
    // must match sample for sample.
    for (std::vector<short>* out : {&first, &second}) {
        SongPtr song(LoadModule(module));
        StartOfflineRender(song.get(), 44100);
        std::vector<short> pcm(884 * 2);
        for (int block = 0; block < 60; block++) {
            RenderBlock(song.get(), pcm.data());
            out->insert(out->end(), pcm.begin(), pcm.end());
        }
    }
    EXPECT_EQ(first, second);
    // The sum of absolute values keeps two runs from passing just because both are silent.
    long energy = 0;
    for (short v : first) energy += v < 0 ? -v : v;
    EXPECT_GT(energy, 0);
}

} // namespace
