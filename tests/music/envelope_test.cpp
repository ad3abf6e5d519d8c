// Envelopes, instrument auto-vibrato and the hand-over of channel state to the mixer voice.
#include "tests/music/song_fixture.h"

#include <gtest/gtest.h>

namespace {

// The EnvelopeStep arguments bundled for these tests: the points, the type flags, and the sustain,
// loop start and loop end point indices.
struct Envelope {
    std::vector<EnvelopePoint> points;
    uint8_t type;
    int sustain, loopStart, loopEnd;
};

// Outputs of ticks steps of an envelope, with a key off before tick keyOffTick.
std::vector<int> Outputs(const Envelope& e, int ticks, int keyOffTick = 1 << 30) {
    Channel channel{};
    // The caller owns the envelope's running state and passes it by pointer on each tick. Once
    // done is set, steps stop and the last output repeats.
    int32_t tick = 0, point = 0, value = 0, output = 0, slope = 0;
    uint8_t done = 0;
    std::vector<int> outputs;
    for (int t = 0; t < ticks; t++) {
        // keyOff turns on from tick keyOffTick; the default, 2^30, is never reached.
        channel.keyOff = t >= keyOffTick;
        if (!done)
            EnvelopeStep(&channel, e.points.data(), (int)e.points.size(), e.type, e.sustain, e.loopStart,
                         e.loopEnd, &tick, &point, &value, &output, &slope, &done, FlagVolume);
        outputs.push_back(output);
    }
    return outputs;
}

TEST(EnvelopeStep, InterpolatesBetweenPointsAndStopsAtTheLast) {
    Envelope fall{{{0, 64}, {10, 0}}, EnvelopeOn, 0, 0, 0};
    // Interpolation truncates: tick 1 is 64 x 9 / 10 = 57.6, which gives 57. Tick 10 reaches 0,
    // and the later ticks repeat it.
    std::vector<int> expected = {64, 57, 51, 44, 38, 32, 25, 19, 12, 6, 0, 0, 0};
    EXPECT_EQ(Outputs(fall, 13), expected);
}

TEST(EnvelopeStep, SustainHoldsUntilKeyOff) {
    Envelope fall{{{0, 64}, {10, 0}}, EnvelopeOn | EnvelopeSustain, 0, 0, 0};
    EXPECT_EQ(Outputs(fall, 5), std::vector<int>(5, 64));
    std::vector<int> released = {64, 64, 64, 57, 51};
    // With key off from tick 2, that tick still outputs 64 and the fall begins on tick 3.
    EXPECT_EQ(Outputs(fall, 5, 2), released);
}

TEST(EnvelopeStep, LoopsBetweenItsPointsEvenAfterKeyOff) {
    // The loop runs from point 0 to point 1, so the output rises by 16 a tick to 48 and returns to
    // 0 instead of reaching 64.
    Envelope saw{{{0, 0}, {4, 64}, {8, 32}}, EnvelopeOn | EnvelopeLoop, 0, 0, 1};
    std::vector<int> expected = {0, 16, 32, 48, 0, 16, 32, 48, 0};
    EXPECT_EQ(Outputs(saw, 9), expected);
    // A key off from tick 0 changes nothing, because without a sustain flag the loop keeps
    // running.
    EXPECT_EQ(Outputs(saw, 9, 0), expected);
}

TEST(AutoVibrato, SweepsInOverItsSweepTicks) {
    Instrument instrument{};
    instrument.vibratoType = AutoVibratoSquare; // +64 for the first half turn
    instrument.vibratoDepth = 8;
    instrument.vibratoSweep = 10;
    instrument.vibratoRate = 1;
    Channel channel{};
    for (int tick = 0; tick < 13; tick++) {
        channel.pitchDelta = 0;
        channel.updateFlags = 0;
        AutoVibrato(&channel, &instrument);
        // The depth scales in over ten ticks. Tick 5 gives 64 x 8 x 5 / 10 = 256, shifted right by
        // 6 to 4; from tick 10 the full 512 gives 8.
        EXPECT_EQ(channel.pitchDelta, (64 * 8 * (tick < 10 ? tick : 10) / 10) >> 6) << tick;
        EXPECT_EQ(channel.updateFlags, FlagFrequency);
    }
}

TEST(AutoVibrato, Waveforms) {
    struct Case {
        int type, position, delta;
    } cases[] = {
        {AutoVibratoSine, 64, 63},     {AutoVibratoSine, 192, -63}, {AutoVibratoSine, 0, 0},
        {AutoVibratoSquare, 128, -64}, {AutoVibratoRampDown, 0, 0}, {AutoVibratoRampDown, 64, -32},
        {AutoVibratoRampUp, 0, 0},     {AutoVibratoRampUp, 64, 32}, {4, 10, 0}, // no such waveform
    };
    // At depth 64, sine gives 63 and -63 on the quarter turns and square gives -64 in its second
    // half. The ramps give -32 and 32 a quarter turn in, and type 4 gives nothing.
    for (const Case& c : cases) {
        Instrument instrument{};
        instrument.vibratoType = (uint8_t)c.type;
        instrument.vibratoDepth = 64;
        Channel channel{};
        channel.autoVibratoPosition = c.position;
        AutoVibrato(&channel, &instrument);
        EXPECT_EQ(channel.pitchDelta, c.delta) << "type " << c.type << " at " << c.position;
    }
}

// Sets up a mixer at 44,100 Hz, a linear-table song at full global volume and an 8-frame silent
// sample without a loop. voices is a global array that the tests index directly.
struct VoiceFixture : ::testing::Test {
    Song song{};
    Sample sample{};
    int16_t data[16] = {};
    void SetUp() override {
        InitMixer(44100);
        song.flags = LinearFrequencyTable;
        song.globalVolume = 64;
        sample.data = data;
        sample.length = 8;
        sample.loopLength = 8;
        sample.loopMode = LoopNone;
    }
    // A channel at full volume with centred panning (128, envelope 32) and no fadeout, bound to
    // voices[index].
    Channel FreshChannel(int index) {
        Channel channel{};
        channel.voice = &voices[index];
        channel.volume = 64;
        channel.envelopeVolume = 64;
        channel.envelopePanning = 32;
        channel.fadeoutVolume = 65536;
        channel.panning = 128;
        return channel;
    }
};

TEST_F(VoiceFixture, FrequencyStepsInBothTables) {
    struct Case {
        int flags, period, pitchDelta;
        // The step is expected as an integer part and a 32-bit fraction of frames per output
        // frame: 8,363 / 44,100 x 2^32 is about 814,485,521.
        uint32_t integer, fraction;
    } cases[] = {
        {LinearFrequencyTable, 4608, 0, 0, 814485521u},         // 8,363 Hz
        {LinearFrequencyTable, 4608 - 768, 0, 0, 1628971042u},  // 16,726 Hz
        {LinearFrequencyTable, 4608, 768 * 3, 1, 2220916875u},  // 66,904 Hz
        {0, 1712, 0, 0, 814388129u},                            // 8,362 Hz: Amiga periods
        {LinearFrequencyTable, 4608 + 768 * 7, 0, 0, 9739154u}, // 65 Hz plays as 100 Hz
    };
    for (const Case& c : cases) {
        song.flags = (uint16_t)c.flags;
        Channel channel = FreshChannel(0);
        channel.period = c.period;
        channel.pitchDelta = c.pitchDelta;
        channel.updateFlags = FlagFrequency;
        UpdateVoice(&channel, &sample, &song);
        EXPECT_EQ(voices[0].stepInteger, c.integer) << c.period;
        EXPECT_EQ(voices[0].stepFraction, c.fraction) << c.period;
    }
    // A period of 100 with a pitchDelta of -100 sums to 0, and the step left by the last case must
    // stay.
    Channel zero = FreshChannel(0);
    zero.period = 100;
    zero.pitchDelta = -100;
    zero.updateFlags = FlagFrequency;
    UpdateVoice(&zero, &sample, &song);
    EXPECT_EQ(voices[0].stepFraction, 9739154u) << "a zero period leaves the step alone";
}

TEST_F(VoiceFixture, VolumeAndPanning) {
    struct Case {
        int volume, envelope, fadeout, global, panning, envelopePanning;
        int voiceVolume, left, right, voicePanning;
    } cases[] = {
        // Panning 0 is fully left, 255 fully right.
        {64, 64, 65536, 64, 128, 32, 127, 63, 63, 128}, {64, 64, 65536, 64, 128, 64, 127, 0, 127, 255},
        {64, 64, 65536, 64, 0, 64, 127, 127, 0, 0},     {64, 32, 65536, 64, 255, 32, 63, 0, 63, 255},
        {80, 64, 65536, 64, 64, 0, 159, 159, 0, 0},     {64, 64, 32768, 32, 128, 32, 31, 15, 15, 128},
    };
    // Volume 64 with full envelope, fadeout and global volume gives 127, and halving the fadeout
    // and global volume gives 31. Envelope panning 32 keeps the channel panning, 64 pushes the
    // centre to 255, and 0 pulls it to 0.
    for (const Case& c : cases) {
        Channel channel = FreshChannel(3);
        channel.volume = c.volume;
        channel.envelopeVolume = c.envelope;
        channel.fadeoutVolume = c.fadeout;
        song.globalVolume = c.global;
        channel.panning = c.panning;
        channel.envelopePanning = c.envelopePanning;
        channel.updateFlags = FlagVolume | FlagPanning;
        UpdateVoice(&channel, &sample, &song);
        EXPECT_EQ(voices[3].volume, c.voiceVolume);
        EXPECT_EQ(voices[3].panning, c.voicePanning);
        EXPECT_EQ(voices[3].leftVolume, c.left);
        EXPECT_EQ(voices[3].rightVolume, c.right);
    }
}

TEST_F(VoiceFixture, NewNotesAlternateBetweenTheVoicePair) {
    Channel channel = FreshChannel(5);
    channel.period = 4608;
    for (int note = 0; note < 3; note++) {
        channel.updateFlags = FlagTrigger | FlagFrequency | FlagVolume | FlagPanning;
        UpdateVoice(&channel, &sample, &song);
        // The channel uses voices index and index + 32, and each new note takes the other one: 5,
        // 37, 5.
        int expected = note % 2 == 0 ? 5 : 37;
        ASSERT_EQ(channel.voice, &voices[expected]) << note;
        EXPECT_EQ(channel.voice->sample, &sample);
        EXPECT_EQ(channel.voice->leftLevel, 0) << "a new note starts from silence";
        EXPECT_EQ(channel.voice->leftVolume, 63);
        if (note > 0) {
            Voice& old = voices[expected == 5 ? 37 : 5];
            EXPECT_EQ(old.sample, &sample) << "the old note plays on while it fades";
            // The old voice's target volumes drop to 0 while its index stays its own slot.
            EXPECT_EQ(old.leftVolume, 0);
            EXPECT_EQ(old.rightVolume, 0);
            EXPECT_EQ(old.index, expected == 5 ? 37 : 5);
        }
    }
}

TEST_F(VoiceFixture, StartOffsetsBeyondTheLoopLeaveTheVoiceIdle) {
    Channel channel = FreshChannel(1);
    // startOffset 6 is inside the 8-frame sample. Offset 8 is at its end, so the voice gets no
    // sample; the sample is set to null first so that a start would show.
    voices[1].startOffset = 6;
    channel.updateFlags = FlagTrigger;
    UpdateVoice(&channel, &sample, &song);
    EXPECT_EQ(voices[1].position, 6u);
    voices[1].sample = nullptr;
    voices[1].startOffset = 8;
    UpdateVoice(&channel, &sample, &song);
    EXPECT_EQ(voices[1].sample, nullptr);
}

} // namespace

namespace {

TEST_F(VoiceFixture, ANewNoteRisesWhileTheOldOneFallsOverOneRamp) {
    // A constant level of 8000 looping over 64 frames, with eight spare values past the loop.
    std::vector<int16_t> level(64 + 8, 8000);
    sample.data = level.data();
    sample.length = 64;
    sample.loopLength = 64;
    sample.loopMode = LoopForward;
    Channel channel = FreshChannel(2);
    channel.period = 4608;
    channel.updateFlags = FlagTrigger | FlagFrequency | FlagVolume | FlagPanning;
    UpdateVoice(&channel, &sample, &song);
    std::vector<float> out(400 * 2, 0.0f);
    // Two hundred frames are longer than the ramp, so the first voice reaches its full level of 63
    // x 256.
    MixVoices(out.data(), 200);
    EXPECT_EQ(voices[2].leftLevel, 63 * 256);
    channel.updateFlags = FlagTrigger | FlagFrequency | FlagVolume | FlagPanning;
    UpdateVoice(&channel, &sample, &song);
    // The second note takes voice 2 + 32.
    ASSERT_EQ(channel.voice, &voices[34]);
    // After 127 frames both voices are between silence and full level. The 128th frame ends the
    // ramp, with the old voice at 0 and the new at 63 x 256.
    MixVoices(out.data() + 200 * 2, 127);
    EXPECT_GT(voices[2].leftLevel, 0) << "still falling one frame before the ramp ends";
    EXPECT_LT(voices[34].leftLevel, 63 * 256);
    MixVoices(out.data() + 327 * 2, 1);
    EXPECT_EQ(voices[2].leftLevel, 0);
    EXPECT_EQ(voices[34].leftLevel, 63 * 256);
    EXPECT_EQ(voices[2].sample, &sample) << "the old voice runs on silently";
}

} // namespace

namespace {

// Left and right energy of the first half second of a one-channel module playing C-4 from row 0.
std::pair<double, double> StereoEnergy(const XmFile& module) {
    // Renders 25 blocks of 884 frames, which is 22,100 frames or half a second at 44,100 Hz. It
    // sums the squared samples at even (left) and odd (right) indices; a failed load returns -1
    // for both.
    Song* song = LoadModule(module);
    if (!song) return {-1.0, -1.0};
    StartOfflineRender(song, 44100);
    std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
    double energy[2] = {0.0, 0.0};
    for (int block = 0; block < 25; block++) {
        RenderBlock(song, pcm.data());
        for (size_t i = 0; i < pcm.size(); i++) energy[i & 1] += (double)pcm[i] * pcm[i];
    }
    FreeSong(song);
    return {energy[0], energy[1]};
}

TEST(Stereo, PanningZeroIsFullLeftAnd255FullRight) {
    struct Case {
        const char* what;
        int samplePanning;
        XmCell cell;
        bool envelopeRight; // a panning envelope held at its top
        int side;           // 0 left only, 1 right only
    } cases[] = {
        {"sample panning 0", 0, XmCell{49, 1, 0, 0, 0}, false, 0},
        {"sample panning 255", 255, XmCell{49, 1, 0, 0, 0}, false, 1},
        {"effect 800", 128, XmCell{49, 1, 0, EffectSetPanning, 0x00}, false, 0},
        {"effect 8FF", 128, XmCell{49, 1, 0, EffectSetPanning, 0xFF}, false, 1},
        {"volume column C0", 128, XmCell{49, 1, 0xC0, 0, 0}, false, 0},
        {"panning envelope at 64", 128, XmCell{49, 1, 0, 0, 0}, true, 1},
    };
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(1, 16);
        module.instruments[0].samples[0].panning = c.samplePanning;
        if (c.envelopeRight)
            module.instruments[0].panningEnvelope = {{{0, 64}, {10, 64}}, EnvelopeOn, 0, 0, 0, -1};
        CellAt(module, 0, 0, 0) = c.cell;
        auto [left, right] = StereoEnergy(module);
        // The heard side must carry clear energy, and the other side none at all.
        double heard = c.side == 0 ? left : right, other = c.side == 0 ? right : left;
        EXPECT_GT(heard, 1e9) << c.what;
        EXPECT_EQ(other, 0.0) << c.what;
    }
}

} // namespace
