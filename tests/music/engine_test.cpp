// The playback engine: tempo, periods, the song position and the row walk over channels.
#include "tests/music/song_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(SetTempo, FramesPerTickAt44100) {
    InitMixer(44100);
    Song song{};
    // Each pair pins the frames per tick for one BPM; 132 and 32 are the tempos the block and
    // effect tests rely on.
    const int cases[][2] = {{132, 835}, {125, 882}, {70, 1574}, {42, 2625},
                            {35, 3149}, {32, 3445}, {255, 432}};
    for (const auto& c : cases) {
        SetTempo(&song, c[0]);
        EXPECT_EQ(song.bpm, c[0]);
        EXPECT_EQ(song.samplesPerTick, c[1]) << "BPM " << c[0];
    }
}

TEST(AmigaPeriod, TableAndFinetune) {
    // Note 48 with finetune 0 is 1,712. Note 0 is four octaves lower: 1,712 x 16 = 27,392.
    const int cases[][3] = {{0, 0, 27392},
                            {48, 0, 1712},
                            {48, 127, 1616},
                            {48, -128, 1813},
                            {0, -128, 28930} /* note 0 extrapolates from note 1 */};
    for (const auto& c : cases) EXPECT_EQ(AmigaPeriod(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(ProcessRow, LinearPeriodsOfNotes) {
    struct Case {
        int note, finetune, relative, period;
    } cases[] = {{49, 0, 0, 4608},        {49, -1, 0, 4608}, {49, -3, 0, 4609},
                 {49, 127, 0, 4608 - 63}, {37, 0, 12, 4608}, {1, 0, 0, 7680}};
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(1, 4);
        module.instruments[0].samples[0].finetune = c.finetune;
        module.instruments[0].samples[0].relativeNote = c.relative;
        CellAt(module, 0, 0, 0) = XmCell{(uint8_t)c.note, 1, 0, 0, 0};
        SongPtr song(LoadModule(module));
        ASSERT_TRUE(song);
        StartSong(song.get());
        SongTick(song.get());
        EXPECT_EQ(channels[0].period, c.period) << "note " << c.note << " finetune " << c.finetune;
        EXPECT_EQ(channels[0].notePeriod, c.period);
    }
}

TEST(SongTick, RowsLastSpeedTimesTickFrames) {
    XmFile module = OneInstrumentModule(1, 4);
    module.bpm = 132;
    SongPtr song(LoadModule(module));
    StartOfflineRender(song.get(), 44100);
    std::vector<short> pcm(884 * 2);
    // Row 1 starts at frame 6 x 835 = 5,010, inside block 5 (frames 4,420..5,303).
    for (int block = 0; block < 6; block++) {
        PositionRecord record = RenderBlock(song.get(), pcm.data());
        EXPECT_EQ(record.row, block < 5 ? 0 : 1) << "block " << block;
        if (block == 0) {
            // By the end of block 0 a second tick has started at frame 835, so 2 x 835 - 884 = 786
            // frames remain.
            EXPECT_EQ(song->samplesLeftInTick, 2 * 835 - 884);
        }
    }
}

TEST(SongTick, RunsOffTheEndToTheRestartPosition) {
    XmFile module = OneInstrumentModule(1, 2);
    AddPattern(module, 3);
    // Pattern 0 has two rows and pattern 1 has three. After order 2 ends, the song resumes at
    // order 1, not at order 0.
    module.orders = {0, 1, 0};
    module.restart = 1;
    module.speed = 1;
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
                                                 {2, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    EXPECT_EQ(RowsPlayed(song.get(), (int)expected.size()), expected);
}

TEST(SongTick, SpeedZeroMakesEveryTickARowTick) {
    XmFile module = OneInstrumentModule(1, 8);
    CellAt(module, 0, 0, 0) = XmCell{0, 0, 0, EffectSpeedTempo, 0x00};
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    // F00 sets speed 0 on the first tick. From then on each call runs a new row, so tick stays 0
    // while the row advances.
    EXPECT_EQ(SongTick(song.get()), 0);
    for (int row = 1; row < 6; row++) {
        EXPECT_EQ(song->tick, 0);
        SongTick(song.get());
        EXPECT_EQ(song->row, row);
    }
}

TEST(SongTick, BreakRowsBeyondTheTargetPatternStartAtItsTop) {
    XmFile module = OneInstrumentModule(1, 4);
    AddPattern(module, 8);
    module.orders = {0, 1};
    module.speed = 1;
    CellAt(module, 0, 1, 0) = XmCell{0, 0, 0, EffectPatternBreak, 0x50}; // row 50 of an 8-row pattern
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // The break lands on row 0 of pattern 1.
    EXPECT_EQ(RowsPlayed(song.get(), 4), expected);
}

TEST(ProcessRow, InstrumentBeyondTheCountIsSilent) {
    XmFile module = OneInstrumentModule(1, 4);
    // Instrument 7, while the module has only one.
    CellAt(module, 0, 0, 0) = XmCell{49, 7, 0, 0, 0};
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    SongTick(song.get());
    float mix[64] = {};
    // Mixing 32 frames into a zeroed buffer must leave all of it zero.
    MixVoices(mix, 32);
    EXPECT_EQ(channels[0].voice->sample, nullptr);
    for (float v : mix) EXPECT_EQ(v, 0.0f);
}

TEST(ProcessRow, TonePortamentoWithInstrumentKeepsTheNoteButResetsTheInstrument) {
    XmFile module = OneInstrumentModule(1, 4);
    module.instruments[0].samples[0].volume = 50;
    XmFileSample other = FlatSample(64, 20);
    other.volume = 10;
    other.relativeNote = 5;
    AddInstrument(module, other);
    CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, EffectSetVolume, 0x20};
    // Row 1 gives note 61 and instrument 2 with a tone portamento. At speed 2 the third tick is
    // row 1's first.
    CellAt(module, 0, 1, 0) = XmCell{61, 2, 0, EffectTonePorta, 0x10};
    module.speed = 2;
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    SongTick(song.get());
    EXPECT_EQ(channels[0].volume, 0x20);
    Sample* first = channels[0].sample;
    SongTick(song.get());
    SongTick(song.get());
    // Note 49 is stored as 48 and stays. The channel keeps instrument index 0 and its sample.
    EXPECT_EQ(channels[0].note, 48);
    EXPECT_EQ(channels[0].instrumentIndex, 0);
    EXPECT_EQ(channels[0].sample, first);
    EXPECT_EQ(channels[0].volume, 50) << "the instrument number resets the volume from the kept sample";
    // 7680 - 60 x 64 = 3840 is note 61's period without instrument 2's relative note 5.
    EXPECT_EQ(channels[0].portaTarget, 7680 - 60 * 64);
    EXPECT_EQ(channels[0].period, 4608) << "no slide on the row's first tick";
    EXPECT_EQ(channels[0].voice->sample, first) << "the note does not restart";
}

TEST(ProcessRow, KeyOffWithoutVolumeEnvelopeSetsTheVolumeToZeroOnce) {
    XmFile module = OneInstrumentModule(1, 4);
    module.instruments[0].fadeout = 1000;
    CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
    CellAt(module, 0, 1, 0) = XmCell{XmKeyOff, 0, 0, 0, 0};
    module.speed = 2;
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    SongTick(song.get());
    SongTick(song.get());
    // With no volume envelope, envelopeVolume sits at 64.
    EXPECT_EQ(channels[0].envelopeVolume, 64);
    SongTick(song.get());
    EXPECT_EQ(channels[0].keyOff, 1);
    EXPECT_EQ(channels[0].volume, 0);
    EXPECT_EQ(channels[0].envelopeVolume, 64);
    // Fadeout 1000 takes 2,000 off fadeoutVolume on each tick from the key-off tick on.
    EXPECT_EQ(channels[0].fadeoutVolume, 65536 - 2000);
    EXPECT_EQ(channels[0].voice->volume, 0);
    SongTick(song.get());
    EXPECT_EQ(channels[0].fadeoutVolume, 65536 - 4000);
}

} // namespace
