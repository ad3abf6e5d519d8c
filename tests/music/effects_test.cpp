// Pattern effects on their first and other ticks, and the position commands' interplay.
#include "tests/music/song_fixture.h"

#include <gtest/gtest.h>

namespace {

// A one-channel song playing C-4 on row 0 with the given effect, and later cells as given.
struct EffectRun {
    SongPtr song;
    // Builds a 64-row module with cells on channel 0 only and starts it. Speed defaults to 6, so
    // each row takes six calls to Tick.
    explicit EffectRun(std::vector<std::pair<int, XmCell>> cells, int speed = 6, int channelCount = 1) {
        XmFile module = OneInstrumentModule(channelCount, 64);
        module.speed = speed;
        for (auto& [row, cell] : cells) CellAt(module, 0, row, 0) = cell;
        song.reset(LoadModule(module));
        StartSong(song.get());
    }
    // channels is a global array indexed by channel number, not a member of the song; the runs
    // read channel 0.
    Channel& channel() { return channels[0]; }
    void Tick() { SongTick(song.get()); }
};

// Note 49 with instrument 1; its linear period is 7680 - 48 x 64 = 4608 in the tests below.
XmCell Note(int effect, int parameter, int volume = 0) {
    return XmCell{49, 1, (uint8_t)volume, (uint8_t)effect, (uint8_t)parameter};
}
// A cell with no note, instrument or volume, so only the effect acts.
XmCell Effect(int effect, int parameter) {
    return XmCell{0, 0, 0, (uint8_t)effect, (uint8_t)parameter};
}

TEST(Effects, ArpeggioFollowsTheTicksLeftInTheRow) {
    EffectRun run({{0, Note(EffectArpeggio, 0x37)}});
    // At speed 6 the offsets cycle through base, high nibble and low nibble. One semitone is 64
    // units of pitchDelta, so tick 1 of 0x37 expects 448.
    const int semitones[] = {0, 7, 3, 0, 7, 3};
    for (int tick = 0; tick < 6; tick++) {
        run.Tick();
        EXPECT_EQ(run.channel().pitchDelta, semitones[tick] * 64) << "tick " << tick;
    }
}

TEST(Effects, PortamentoUpStopsAt56AndDownHasNoLimit) {
    XmCell high{96, 1, 0, EffectPortaUp, 0xFF}; // period 7680 - 95 x 64 = 1,600
    EffectRun up({{0, high}});
    // FF slides 255 x 4 = 1,020 period units a tick. Tick 0 holds 1,600 and tick 1 gives 580. Tick
    // 2 would give -440, so the period stops at 56 instead.
    const int periods[] = {1600, 580, 56, 56};
    for (int period : periods) {
        up.Tick();
        EXPECT_EQ(up.channel().period, period);
    }
    EffectRun down({{0, Note(EffectPortaDown, 0xFF)}});
    for (int tick = 0; tick < 6; tick++) down.Tick();
    // Five slide ticks follow the row's first: 4,608 + 5 x 1,020 = 9,708, with no upper bound.
    EXPECT_EQ(down.channel().period, 4608 + 5 * 1020);
}

TEST(Effects, PortamentoZeroReusesTheLastSpeed) {
    // At speed 2 each row has one slide tick. 0x05 slides 20 units, and the 00 on row 1 repeats
    // those 20.
    EffectRun run({{0, Note(EffectPortaUp, 0x05)}, {1, Effect(EffectPortaUp, 0x00)}}, 2);
    run.Tick();
    run.Tick();
    EXPECT_EQ(run.channel().period, 4608 - 20);
    run.Tick();
    run.Tick();
    EXPECT_EQ(run.channel().period, 4608 - 40);
}

TEST(Effects, PositionJumpAndBreakInterplay) {
    struct Case {
        const char* what;
        XmCell first, second;
        int order, row;
    } cases[] = {
        {"D40 then B05", Effect(EffectPatternBreak, 0x40), Effect(EffectPositionJump, 0x05), 5, 0},
        {"B05 then D40", Effect(EffectPositionJump, 0x05), Effect(EffectPatternBreak, 0x40), 5, 40},
        {"jump past the song", Effect(EffectPositionJump, 0x60), XmCell{}, 0, 0},
        {"break above 63", Effect(EffectPatternBreak, 0x64), XmCell{}, 1, 0},
    };
    // Channel 0 holds first and channel 1 holds second on row 0 of a seven-order song at speed 1,
    // so rows[1] is where the song goes after row 0. The expectations read a break parameter as
    // two decimal digits (0x40 is row 40). The later channel decides the row: D40 then B05 lands
    // on row 0. A jump past the last order goes to order 0, and a break row above 63 goes to row 0
    // of the next order.
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(2, 64);
        module.orders = {0, 0, 0, 0, 0, 0, 0};
        module.speed = 1;
        CellAt(module, 0, 0, 0) = c.first;
        CellAt(module, 0, 0, 1) = c.second;
        SongPtr song(LoadModule(module));
        StartSong(song.get());
        auto rows = RowsPlayed(song.get(), 2);
        EXPECT_EQ(rows[1], std::make_pair(c.order, c.row)) << c.what;
    }
}

TEST(Effects, BreakOnTheLastOrderGoesToOrderZeroNotTheRestart) {
    XmFile module = OneInstrumentModule(1, 2);
    module.orders = {0, 0, 0};
    module.restart = 2;
    module.speed = 1;
    CellAt(module, 0, 1, 0) = Effect(EffectPatternBreak, 0x01);
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    // A break to row 1 on each order's row 1 walks through orders 0, 1 and 2, then wraps to order
    // 0 even though restart is 2.
    std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 1}};
    EXPECT_EQ(RowsPlayed(song.get(), 5), expected);
}

TEST(Effects, PatternLoopRepeatsItsRows) {
    XmFile module = OneInstrumentModule(1, 12);
    module.speed = 1;
    // E60 on row 4 marks the loop start. E62 on row 7 jumps back twice, so rows 4 to 7 play three
    // times before row 8.
    CellAt(module, 0, 4, 0) = Effect(EffectExtended, ExtendedPatternLoop << 4 | 0);
    CellAt(module, 0, 7, 0) = Effect(EffectExtended, ExtendedPatternLoop << 4 | 2);
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    std::vector<int> rows;
    for (auto& [order, row] : RowsPlayed(song.get(), 17)) rows.push_back(row);
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 8};
    EXPECT_EQ(rows, expected);
}

TEST(Effects, SpeedTempoAndVolumeSettings) {
    EffectRun speed({{0, Note(EffectSpeedTempo, 0x1F)}});
    speed.Tick();
    // 0x1F is below 0x20 and sets speed 31; 0x20 and above set the BPM, here 32.
    EXPECT_EQ(speed.song->speed, 31);
    EffectRun tempo({{0, Note(EffectSpeedTempo, 0x20)}});
    tempo.Tick();
    EXPECT_EQ(tempo.song->bpm, 32);
    EXPECT_EQ(tempo.song->samplesPerTick, 3445);
    EffectRun loud({{0, Note(EffectSetVolume, 0x50)}});
    loud.Tick();
    EXPECT_EQ(loud.channel().volume, 64) << "C50 is full volume, no louder";
    EffectRun global({{0, Note(EffectGlobalVolume, 0x70)}});
    global.Tick();
    // G70 asks for 112 and is held to 64.
    EXPECT_EQ(global.song->globalVolume, 64);
}

TEST(Effects, NoteCutOnItsTick) {
    // ECy cuts to volume 0 on tick y and every tick after it; EC0 cuts on the row's first tick.
    for (int y : {0, 2, 7}) {
        EffectRun run({{0, Note(EffectExtended, ExtendedNoteCut << 4 | y)}});
        for (int tick = 0; tick < 6; tick++) {
            run.Tick();
            EXPECT_EQ(run.channel().volume, tick < y ? 64 : 0) << "EC" << y << " tick " << tick;
        }
    }
}

TEST(Effects, NoteDelayStartsTheNoteOnItsTick) {
    // ED3 with volume column 0x30, which sets volume 0x30 - 0x10 = 32.
    EffectRun run({{0, Note(EffectExtended, ExtendedNoteDelay << 4 | 3, 0x30)}});
    for (int tick = 0; tick < 6; tick++) {
        run.Tick();
        if (tick == 3) {
            // On the delay tick the note triggers with all four update flags set.
            const int all = FlagTrigger | FlagFrequency | FlagVolume | FlagPanning;
            EXPECT_EQ(run.channel().updateFlags & all, all);
            EXPECT_EQ(run.channel().volume, 0x20) << "the volume column applies on the delay tick";
            EXPECT_NE(run.channel().voice->sample, nullptr);
        } else if (tick < 3) {
            EXPECT_EQ(run.channel().updateFlags & FlagTrigger, 0) << tick;
            EXPECT_EQ(run.channel().period, 0) << "the note is not given yet on tick " << tick;
            EXPECT_EQ(run.channel().voice->sample, nullptr) << tick;
        } else {
            EXPECT_EQ(run.channel().updateFlags & FlagTrigger, 0) << "one start only, tick " << tick;
        }
    }
}

// What a delayed cell starts, it starts on its tick only: a delay past the row's ticks starts nothing, ED0
// starts at once, a delayed note without an instrument keeps the channel's volume, and a delayed key off
// silences an instrument without a volume envelope but restarts the envelopes of one with.
TEST(Effects, NoteDelayCases) {
    struct Case {
        const char* what;
        XmCell first, second;
        int tick;     // of row 1, after which to look
        int volume;   // expected channel volume
        bool started; // the second row's note has started
        int keyOff;   // expected keyOff
    } cases[] = {
        {"ED0", XmCell{49, 1, 0x30, 0, 0}, XmCell{54, 1, 0, EffectExtended, 0xD0}, 0, 64, true, 0},
        {"ED8 at speed 6", XmCell{49, 1, 0x30, 0, 0}, XmCell{54, 1, 0x20, EffectExtended, 0xD8}, 5, 32, false,
         0},
        {"no instrument", XmCell{49, 1, 0x30, 0, 0}, XmCell{54, 0, 0, EffectExtended, 0xD2}, 2, 32, true, 0},
        {"key off", XmCell{49, 1, 0, 0, 0}, XmCell{XmKeyOff, 0, 0, EffectExtended, 0xD2}, 2, 0, false, 0},
    };
    for (const Case& c : cases) {
        EffectRun run({{0, c.first}, {1, c.second}});
        // Runs six ticks for row 0, then row 1's ticks 0 to c.tick inclusive. Note 54 is stored as
        // 53, so note == 53 means the second note started. Volume 32 comes from row 0's column
        // 0x30; in the ED8 case row 1's 0x20, which would give 16, is not applied either.
        for (int tick = 0; tick < 6 + c.tick + 1; tick++) run.Tick();
        EXPECT_EQ(run.channel().volume, c.volume) << c.what;
        EXPECT_EQ(run.channel().note == 53, c.started) << c.what;
        EXPECT_EQ(run.channel().keyOff, c.keyOff) << c.what;
    }
    XmFile module = OneInstrumentModule(1, 4);
    // A two-point volume envelope falling from 64 to 0 over ten ticks, with no sustain or loop
    // flag.
    module.instruments[0].volumeEnvelope = {{{0, 64}, {10, 0}}, EnvelopeOn, 0, 0, 0, -1};
    CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, 0, 0};
    CellAt(module, 0, 1, 0) = XmCell{XmKeyOff, 0, 0, EffectExtended, 0xD2};
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    // Nine ticks reach tick 2 of row 1, where the delayed key off acts.
    for (int tick = 0; tick < 9; tick++) SongTick(song.get());
    EXPECT_EQ(channels[0].keyOff, 0) << "the envelope starts again, not released";
    EXPECT_EQ(channels[0].volume, 64);
    EXPECT_EQ(channels[0].envelopeVolume, 64);
}

TEST(Effects, MultiRetrigRestartsAndChangesTheVolume) {
    // The interval counts every tick from the note's, the row's first tick included, and runs on into
    // the next row: R83 restarts on ticks 2 and 5, then on tick 2 of the next row.
    for (int code : {8, 1}) {
        EffectRun run({{0, Note(EffectMultiRetrig, code << 4 | 3)}, {1, Effect(EffectMultiRetrig, 0)}});
        int volume = 64;
        for (int tick = 0; tick < 12; tick++) {
            run.Tick();
            bool restart = tick == 0 || tick % 3 == 2;
            // Code 8 leaves the volume alone; code 1 takes one off at each restart after the
            // note's own.
            if (restart && tick > 0 && code == 1) volume--;
            EXPECT_EQ((run.channel().updateFlags & FlagTrigger) != 0, restart) << tick;
            EXPECT_EQ(run.channel().volume, volume) << tick;
        }
    }
    // The volume after one retrigger from the sample's 32, per code. Codes 1 to 5 subtract 1, 2,
    // 4, 8 and 16. Codes 6 and 7 take two thirds and half. Codes 9 to D add 1, 2, 4, 8 and 16.
    // Codes E and F take one and a half times and double.
    const int table[16] = {32, 31, 30, 28, 24, 16, 21, 16, 32, 33, 34, 36, 40, 48, 48, 64};
    for (int code = 1; code < 16; code++) {
        XmFile module = OneInstrumentModule(1, 4);
        module.instruments[0].samples[0].volume = 32;
        module.speed = 3;
        // At speed 3 with interval 1, the second tick is the first retrigger, so the volume
        // changes exactly once.
        CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, EffectMultiRetrig, (uint8_t)(code << 4 | 1)};
        SongPtr song(LoadModule(module));
        StartSong(song.get());
        SongTick(song.get());
        SongTick(song.get());
        EXPECT_EQ(channels[0].volume, table[code]) << "code " << code;
    }
}

TEST(Effects, TremorSilencesItsOffTicks) {
    // T21: three ticks on, two off, counted on the ticks after each row's first; that first tick keeps
    // the state of the tick before it.
    EffectRun run({{0, Note(EffectTremor, 0x21)}, {1, Effect(EffectTremor, 0x21)}});
    // Ticks 1 to 3 are on and ticks 4 and 5 are off. Tick 6, row 1's first, stays off. Ticks 7 to
    // 9 are on and ticks 10 and 11 are off. Tick 0 is the note's own start.
    const bool audible[] = {true, true, true, true, false, false, false, true, true, true, false, false};
    for (int tick = 0; tick < 12; tick++) {
        run.Tick();
        EXPECT_EQ(run.channel().volumeDelta == 0, audible[tick]) << tick;
    }
}

TEST(Effects, TremoloHoldsOnARowsFirstTickAndLeavesNoOffset) {
    // Tremolo speed 15, depth 8. The volume column 0x30 sets 32, the volume the later row must
    // return to.
    EffectRun run({{0, Note(EffectTremolo, 0xF8, 0x30)},
                   {1, Effect(EffectTremolo, 0)},
                   {2, Effect(EffectVolumeSlide, 0)}},
                  6);
    for (int tick = 0; tick < 6; tick++) run.Tick();
    // Records the wave position after row 0, so the next row's first tick can be shown not to move
    // it.
    int8_t position = run.channel().tremoloPosition;
    run.Tick();
    EXPECT_NE(run.channel().volumeDelta, 0)
        << "the first tick of a tremolo row hears the wave where it stands";
    EXPECT_EQ(run.channel().tremoloPosition, position) << "and does not advance it";
    // Row 2's A00 replaces the tremolo, so its ticks leave volumeDelta at 0.
    for (int tick = 0; tick < 6; tick++) run.Tick();
    EXPECT_EQ(run.channel().volumeDelta, 0);
    EXPECT_EQ(run.channel().volume, 32) << "the row after a tremolo is back at the volume it left";
}

TEST(Effects, EnvelopePositionMovesTheVolumeEnvelope) {
    XmFile module = OneInstrumentModule(1, 4);
    // The envelope has points 64 at tick 0, 32 at tick 4 and 0 at tick 8.
    module.instruments[0].volumeEnvelope = {{{0, 64}, {4, 32}, {8, 0}}, EnvelopeOn, 0, 0, 0, -1};
    CellAt(module, 0, 0, 0) = XmCell{49, 1, 0, EffectEnvelopePosition, 0x06};
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    SongTick(song.get());
    // L06 lands between ticks 4 and 8, where the slope is (0 - 32) / 4 = -8 a tick, or -8 x 65536
    // as a 16.16 value. The output is 32 - 2 x 8 = 16.
    EXPECT_EQ(channels[0].volumeEnvelopeSlope, -524288);
    EXPECT_EQ(channels[0].envelopeVolume, 16);
    SongTick(song.get());
    EXPECT_EQ(channels[0].envelopeVolume, 8);
    SongTick(song.get());
    SongTick(song.get());
    // Two more ticks reach the point at tick 8 and mark the envelope done.
    EXPECT_EQ(channels[0].envelopeVolume, 0);
    EXPECT_EQ(channels[0].volumeEnvelopeDone, 1);
}

TEST(Effects, VibratoSineAtQuarterTurns) {
    struct Case {
        int position, wave, delta;
    } cases[] = {{16, 0, -60}, {-16, 0, 60}, {0, 0, 0}, {8, 1, -16}, {-8, 1, 12}, {5, 2, -60}, {-5, 3, 60}};
    // Each case is a position, a waveControl value and the pitchDelta expected at depth 8. On wave
    // 0, positions 16 and -16 give -60 and 60.
    for (const Case& c : cases) {
        Channel channel{};
        channel.vibratoPosition = (int8_t)c.position;
        channel.vibratoDepth = 8;
        channel.waveControl = (uint8_t)c.wave;
        VibratoStep(&channel);
        EXPECT_EQ(channel.pitchDelta, c.delta) << c.position << " wave " << c.wave;
        // A single step marks only the frequency for update.
        EXPECT_EQ(channel.updateFlags, FlagFrequency);
    }
}

TEST(Effects, VolumeColumn) {
    // The slides 6y, 7y, Dy and Ey act on the ticks after the row's first; the rest on the first only.
    struct Case {
        // The fields are the volume column byte, the volume and panning before and after, the
        // expected flags, and whether the command acts on the later ticks instead of the first.
        uint8_t volume;
        int before, after, panningBefore, panningAfter, flags;
        bool slide;
    } cases[] = {
        {0x10, 30, 0, 0, 0, FlagVolume, false},   {0x50, 30, 64, 0, 0, FlagVolume, false},
        {0x51, 30, 30, 0, 0, 0, false},           {0x65, 3, 0, 0, 0, FlagVolume, true},
        {0x7F, 60, 64, 0, 0, FlagVolume, true},   {0x83, 10, 7, 0, 0, FlagVolume, false},
        {0x94, 10, 14, 0, 0, FlagVolume, false},  {0xC8, 10, 10, 0, 128, FlagPanning, false},
        {0xD5, 10, 10, 2, -3, FlagPanning, true}, {0xEF, 10, 10, 250, 265, FlagPanning, true},
    };
    // Each case runs through the row handler and the tick handler on fresh channels; a slide must
    // change nothing on the row, and a non-slide nothing on the tick. 0x10 sets 0, 0x50 sets 64
    // and 0x51 does nothing. 0x65 slides 3 down by 5 to a floor of 0, and 0x7F slides 60 up to 64.
    // 0x83 and 0x94 fine-slide by 3 and 4. 0xC8 sets panning 8 x 16 = 128, and 0xD5 and 0xEF move
    // panning 5 down and 15 up.
    for (const Case& c : cases) {
        Channel row{};
        row.volume = c.before;
        row.panning = c.panningBefore;
        VolumeColumnRow(&row, c.volume);
        EXPECT_EQ(row.volume, c.slide ? c.before : c.after) << std::hex << (int)c.volume;
        EXPECT_EQ(row.panning, c.slide ? c.panningBefore : c.panningAfter) << std::hex << (int)c.volume;
        EXPECT_EQ(row.updateFlags, c.slide ? 0 : c.flags) << std::hex << (int)c.volume;
        Channel tick{};
        tick.volume = c.before;
        tick.panning = c.panningBefore;
        VolumeColumnTick(&tick, c.volume);
        EXPECT_EQ(tick.volume, c.slide ? c.after : c.before) << std::hex << (int)c.volume;
        EXPECT_EQ(tick.panning, c.slide ? c.panningAfter : c.panningBefore) << std::hex << (int)c.volume;
    }
    Channel porta{};
    porta.notePeriod = 1234;
    porta.portaTarget = 999;
    porta.updateFlags = FlagTrigger;
    // F3 sets portaSpeed 3 x 16 = 48 and clears the trigger, so the note on this row is not
    // restarted.
    VolumeColumnRow(&porta, 0xF3);
    EXPECT_EQ(porta.portaSpeed, 48);
    EXPECT_EQ(porta.portaTarget, 999) << "only a note given with it moves the target";
    EXPECT_EQ(porta.updateFlags, 0);
}

TEST(Effects, VolumeColumnPortamentoWithANoteSlidesLikeEffect3) {
    // Row 1 gives C-5 (period 3840) as a slide target at speed 16: 64 period units a tick.
    struct Case {
        const char* what;
        XmCell slide;
    } cases[] = {
        {"effect 3", XmCell{61, 1, 0, EffectTonePorta, 0x10}},
        {"volume column F1", XmCell{61, 1, 0xF1, 0, 0}},
        {"volume column F1 beside another effect", XmCell{61, 1, 0xF1, EffectVolumeSlide, 0x00}},
    };
    for (const Case& c : cases) {
        // Row 0 plays C-4 with a zero arpeggio, so the period starts at 4608.
        EffectRun run({{0, Note(EffectArpeggio, 0)}, {1, c.slide}});
        for (int tick = 0; tick < 6; tick++) run.Tick();
        Voice* voice = run.channel().voice;
        // Row 1's first tick sets the target but neither moves the period nor restarts the voice.
        run.Tick();
        EXPECT_EQ(run.channel().period, 4608) << c.what << ": the note does not jump";
        EXPECT_EQ(run.channel().portaTarget, 3840) << c.what;
        EXPECT_EQ(run.channel().voice, voice) << c.what << ": the note is not restarted";
        for (int tick = 1; tick < 6; tick++) {
            run.Tick();
            EXPECT_EQ(run.channel().period, 4608 - tick * 64) << c.what << " tick " << tick;
        }
    }
}

TEST(Effects, SampleOffsetPastTheEndSilencesAndOnlyANewNoteTakesIt) {
    // O01 asks for offset 256, which is the sample's full length.
    EffectRun past({{0, Note(EffectSampleOffset, 0x01)}});
    past.Tick();
    EXPECT_EQ(past.channel().voice->sample, nullptr) << "256 is the end of the 256-frame sample";
    // Without a note, or with a tone portamento, the offset is not kept for a later note.
    EffectRun porta({{0, XmCell{49, 1, 0, 0, 0}},
                     {1, XmCell{50, 1, 0xF8, EffectSampleOffset, 0x01}},
                     {2, XmCell{49, 1, 0, 0, 0}}});
    // Thirteen ticks end on row 2's first tick, whose plain note must start the sample again.
    for (int tick = 0; tick < 13; tick++) porta.Tick();
    EXPECT_NE(porta.channel().voice->sample, nullptr);
    XmFile module = OneInstrumentModule(1, 4);
    module.instruments[0].samples[0].values.resize(1000, 3);
    module.instruments[0].samples[0].loopLength = 1000;
    CellAt(module, 0, 0, 0) = Note(EffectSampleOffset, 0x02);
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    SongTick(song.get());
    // O02 starts the 1000-frame sample at 2 x 256 = 512.
    EXPECT_EQ(channels[0].voice->position, 512u);
}

TEST(Effects, GlobalVolumeAndPanningSlides) {
    EffectRun global({{0, Note(EffectGlobalVolumeSlide, 0x03)}});
    for (int tick = 0; tick < 6; tick++) global.Tick();
    // The slide lowers the global volume by 3 on each of the five ticks after the row's first.
    EXPECT_EQ(global.song->globalVolume, 64 - 15);
    EffectRun panning({{0, Note(EffectPanningSlide, 0x40)}});
    for (int tick = 0; tick < 6; tick++) panning.Tick();
    // The panning slide raises panning by 4 on each of five ticks: 128 + 20.
    EXPECT_EQ(panning.channel().panning, 128 + 20);
}

TEST(Effects, FinetuneTunesItsOwnNoteOnly) {
    // E5F: finetune 15 x 16 - 128 = 112 for the note beside it; E58 is finetune 0.
    EffectRun run({{0, Note(EffectExtended, ExtendedFinetune << 4 | 0xF)}, {1, XmCell{49, 1, 0, 0, 0}}}, 1);
    run.Tick();
    // The linear period subtracts half the finetune: 112 / 2 = 56.
    EXPECT_EQ(run.channel().period, 4608 - 56);
    run.Tick();
    EXPECT_EQ(run.channel().period, 4608);
    // E5F changes the channel's finetune only. The sample keeps 0, so row 1's plain note is back
    // at 4608.
    EXPECT_EQ(run.channel().sample->finetune, 0);
}

TEST(Effects, KeyOffOnItsTick) {
    // An instrument without a volume envelope is silenced by its key off; K00 keys off at once, K03 on
    // tick 3, K09 at speed 6 never.
    for (int xx : {0, 3, 9}) {
        EffectRun run(
            {{0, XmCell{49, 1, 0, 0, 0}}, {1, Effect(EffectKeyOff, xx)}, {2, XmCell{0, 0, 0x50, 0, 0}}});
        for (int tick = 0; tick < 12; tick++) {
            run.Tick();
            // Kxx acts on tick xx of row 1, which is overall tick 6 + xx; K09 would need tick 15,
            // which never comes.
            bool off = tick >= 6 + xx;
            EXPECT_EQ(run.channel().keyOff, off) << "K0" << xx << " tick " << tick;
            EXPECT_EQ(run.channel().volume, off ? 0 : 64) << "K0" << xx << " tick " << tick;
        }
        // The thirteenth tick is row 2's first, whose volume column 0x50 sets 64.
        run.Tick();
        EXPECT_EQ(run.channel().volume, 64) << "a later volume command is heard";
    }
}

TEST(Effects, FineVolumeSlidesRememberUpAndDownApart) {
    EffectRun run({{0, Note(EffectExtended, 0xA4, 0x30)},
                   {1, Effect(EffectExtended, 0xB8)},
                   {2, Effect(EffectExtended, 0xA0)},
                   {3, Effect(EffectExtended, 0xB0)}},
                  1);
    // At speed 1 each row is one tick: 32 + 4 = 36, then 36 - 8 = 28. EA0 and EB0 then repeat +4
    // and -8, each from its own memory.
    const int volumes[] = {36, 28, 32, 24};
    for (int volume : volumes) {
        run.Tick();
        EXPECT_EQ(run.channel().volume, volume);
    }
}

TEST(Effects, PatternDelayCountsEachRepeatsTicksAgain) {
    // EE1 at speed 3: the row plays twice over, its arpeggio 0, 7, 3 each time.
    XmFile module = OneInstrumentModule(2, 4);
    module.speed = 3;
    CellAt(module, 0, 0, 0) = Note(EffectArpeggio, 0x37);
    CellAt(module, 0, 0, 1) = Effect(EffectExtended, 0xE1);
    SongPtr song(LoadModule(module));
    StartSong(song.get());
    // The arpeggio restarts its cycle on the repeat's first tick, because the repeat counts its
    // ticks from 0 again.
    const int semitones[] = {0, 7, 3, 0, 7, 3};
    for (int tick = 0; tick < 6; tick++) {
        SongTick(song.get());
        EXPECT_EQ(song->row, 0) << tick;
        EXPECT_EQ(channels[0].pitchDelta, semitones[tick] * 64) << tick;
    }
    SongTick(song.get());
    EXPECT_EQ(song->row, 1);
}

TEST(AmigaTable, ArpeggioMovesThePeriodAndPositiveOffsetsLowerThePitch) {
    Song song{};
    song.flags = 0; // Amiga periods
    song.speed = 6;
    song.tick = 1; // five ticks left in the row: the low nibble
    Channel channel{};
    channel.finetune = 16; // the note's, from its sample or E5x
    channel.realNote = 48;
    PatternCell cell{0, 0, 0, EffectArpeggio, 0x0C};
    // With song.tick 1 at speed 6 the low nibble C is chosen, which is twelve semitones.
    TickEffect(&song, &channel, &cell, &emptyInstrument);
    // With Amiga periods the delta is a difference of periods, not semitones x 64.
    EXPECT_EQ(channel.pitchDelta, AmigaPeriod(60, 16) - AmigaPeriod(48, 16));
    EXPECT_LT(channel.pitchDelta, 0) << "an octave up halves the period";
    EXPECT_NEAR(AmigaPeriod(60, 16) * 2, AmigaPeriod(48, 16), 2);
}

} // namespace
