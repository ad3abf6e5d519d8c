// The software mixer: pass sizing at sample ends and loops, ping-pong turns, volume ramps, PCM rounding.
#include "music/player.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test fills data, points sample at it, starts voice on sample and calls MixVoice, so all
// three must be set up in that order before mixing.
struct MixerFixture : ::testing::Test {
    std::vector<int16_t> data;
    Sample sample{};
    Voice voice{};

    void SetUp() override { InitMixer(44100); }

    // A sample of length values of one level, with a loop guard as the loader writes it.
    void MakeSample(uint32_t length, int16_t level, uint8_t mode, uint32_t loopStart, uint32_t loopLength) {
        // Eight extra zero slots let interpolation read one value past the last frame, and let the
        // guard write at loopStart + loopLength, stay inside the vector.
        data.assign(length + 8, 0);
        for (uint32_t i = 0; i < length; i++) data[i] = level;
        sample = Sample{};
        sample.data = data.data();
        sample.length = length;
        sample.loopMode = mode;
        sample.loopStart = mode == LoopNone ? 0 : loopStart;
        sample.loopLength = mode == LoopNone ? length : loopLength;
        // The value after a forward loop's end repeats the loop start, so a frame interpolating
        // across the wrap blends toward where playback continues.
        if (mode == LoopForward) data[loopStart + loopLength] = data[loopStart];
        // A ping-pong loop turns back at its end, so the guard repeats the loop's last value
        // instead.
        if (mode == LoopPingPong) data[loopStart + loopLength] = data[loopStart + loopLength - 1];
    }
    // Starts the voice on the sample at full steady volume (no ramp) with a 32.32 step.
    void StartVoice(uint64_t step, int volume = 255) {
        voice = Voice{};
        voice.sample = &sample;
        voice.direction = DirectionForward;
        // A step of 1 << 32 splits into stepInteger 1 and stepFraction 0, one source frame per
        // output frame.
        voice.stepInteger = (uint32_t)(step >> 32);
        voice.stepFraction = (uint32_t)step;
        voice.leftVolume = voice.rightVolume = volume;
        voice.lastLeftVolume = voice.lastRightVolume = volume;
        // Levels hold volume times 256, the value a finished ramp leaves, so with equal current
        // and last volumes no ramp runs.
        voice.leftLevel = voice.rightLevel = volume * 256;
    }
    void Place(uint32_t position, uint32_t fraction, int direction = DirectionForward) {
        voice.position = position;
        voice.positionFraction = fraction;
        voice.direction = direction;
    }
};

// 8,363 / 44,100 of 2^32, rounded, so each output frame advances about 0.1896 source frames.
const uint64_t step8363 = 814485521u; // 8,363 Hz at 44,100 Hz

TEST_F(MixerFixture, UnloopedSampleIsHeardForItsFramesAndStops) {
    MakeSample(2969, 1000, LoopNone, 0, 0);
    StartVoice(step8363);
    std::vector<float> out(20000 * 2, 0.0f);
    MixVoice(&voice, out.data(), 20000);
    int heard = 0;
    while (heard < 20000 && out[heard * 2] != 0.0f) heard++;
    // The voice is heard while frame × step stays below 2,969 × 2^32, that is frames 0 to 15,656
    // (2,969 × 44,100 / 8,363 ≈ 15,656.2), giving 15,657.
    EXPECT_EQ(heard, 15657);
    for (int f = heard; f < 20000; f++) ASSERT_EQ(out[f * 2], 0.0f) << f;
    // A voice that runs off an unlooped sample is detached and its position reset to 0.
    EXPECT_EQ(voice.sample, nullptr);
    EXPECT_EQ(voice.position, 0u);
}

TEST_F(MixerFixture, ForwardLoopWrapsKeepingTheFraction) {
    MakeSample(3000, 100, LoopForward, 222, 2589);
    StartVoice(0x80000000u);
    Place(2810, 0xE6666666u); // 2,810.9 + 0.5 = 2,811.4
    float out[2] = {};
    MixVoice(&voice, out, 1);
    // The loop ends at 2,811 (222 + 2,589), so 2,811.4 is 0.4 past it and wraps to 222.4;
    // 0x66666666 is that 0.4.
    EXPECT_EQ(voice.position, 222u);
    EXPECT_EQ(voice.positionFraction, 0x66666666u);
    EXPECT_EQ(voice.sample, &sample);
}

TEST_F(MixerFixture, PingPongTurnsAtBothEnds) {
    MakeSample(800, 100, LoopPingPong, 2, 736);
    StartVoice((uint64_t)1 << 32);
    // At 737.5 with step 1 the voice reaches 738.5, half a frame past the loop end at 738.
    Place(737, 0x80000000u);
    std::vector<float> out(2000 * 2);
    MixVoice(&voice, out.data(), 1);
    EXPECT_EQ(voice.direction, DirectionBackward);
    EXPECT_EQ(voice.position, 737u);
    // Each turn here mirrors the position about the loop bound, less one 2^-32 unit: 738.5 folds
    // to 737.5 − 2^-32, so the fraction reads 0x7FFFFFFF.
    EXPECT_EQ(voice.positionFraction, 0x7FFFFFFFu);
    MixVoice(&voice, out.data(), 735);
    EXPECT_EQ(voice.direction, DirectionBackward);
    EXPECT_EQ(voice.position, 2u);
    // 735 frames later the voice stands just under 2.5; this frame takes it half a frame below the
    // start at 2, and it folds back to 2.5.
    MixVoice(&voice, out.data(), 1);
    EXPECT_EQ(voice.direction, DirectionForward);
    EXPECT_EQ(voice.position, 2u);
    EXPECT_EQ(voice.positionFraction, 0x80000000u);
}

TEST_F(MixerFixture, BackwardTurnWaitsUntilTheLoopStartIsPassed) {
    MakeSample(64, 100, LoopPingPong, 2, 30);
    StartVoice((uint64_t)1 << 32);
    Place(10, 0, DirectionBackward);
    std::vector<float> out(64 * 2);
    MixVoice(&voice, out.data(), 8);
    EXPECT_EQ(voice.position, 2u) << "standing on the loop start is still inside";
    EXPECT_EQ(voice.direction, DirectionBackward);
    MixVoice(&voice, out.data(), 1);
    EXPECT_EQ(voice.direction, DirectionForward);
    EXPECT_EQ(voice.position, 2u);
    // From 2.0 one more backward frame lands a whole frame below the start, at 1.0, and folds to
    // just under 3.0.
    EXPECT_EQ(voice.positionFraction, 0xFFFFFFFFu);
}

TEST_F(MixerFixture, LargeStepsStayInsideShortLoops) {
    for (uint8_t mode : {LoopForward, LoopPingPong}) {
        MakeSample(40, 100, mode, 30, 3);
        // A step of over 37 frames on a 3-frame loop must fold through many turns or wraps within
        // a single frame.
        StartVoice((uint64_t)37 << 32 | 12345);
        std::vector<float> out(500 * 2);
        MixVoice(&voice, out.data(), 500);
        EXPECT_GE(voice.position, 30u);
        EXPECT_LT(voice.position, 33u);
    }
}

// Turns of a silent voice (no sample value is read) that lands far outside a ping-pong loop in one
// frame: several rounds at once, below frame zero, and a loop so long that twice its length in 32.32
// units no longer fits 64 bits.
TEST_F(MixerFixture, PingPongFoldsDistantPositionsIntoTheLoop) {
    // Positions and steps are 32.32 values; direction 1 moves up and 2 moves down, as the wanted
    // results show.
    struct Case {
        uint32_t loopStart, loopLength;
        int direction;
        uint64_t position, step;
        uint32_t wantPosition, wantFraction;
        int wantDirection;
    };
    const uint64_t one = (uint64_t)1 << 32;
    const Case cases[] = {
        {5, 3, 1, 6 * one + 0x40000000u, 10 * one, 5, 0xBFFFFFFFu, 2}, // 16.25: 8 past, one turn
        {5, 3, 1, 6 * one + 0x40000000u, 12 * one, 6, 0x40000000u, 1}, // 18.25: 10 past, two turns
        {0, 3, 2, 0x80000000u, one, 0, 0x7FFFFFFFu, 1},                // -0.5
        {5, 3, 2, 6 * one + 0x40000000u, 20 * one, 5, 0xBFFFFFFFu, 1}, // -13.75
        {5, 3, 2, 6 * one + 0x40000000u, 23 * one, 7, 0x40000000u, 2}, // -16.75
        {0x10000000u, 0x80000010u, 1, 0xFFFFFFF0ull * one + 0x12345678u, 0, 0x2000002Fu, 0xEDCBA987u, 2},
    };
    std::vector<float> out(2, 0.0f);
    // Every case's Sample points at these 16 zeros; the silent voices never read them, even where
    // the loop is far longer.
    data.assign(16, 0);
    for (const Case& c : cases) {
        sample = Sample{};
        sample.data = data.data();
        sample.length = c.loopStart + c.loopLength;
        sample.loopMode = LoopPingPong;
        sample.loopStart = c.loopStart;
        sample.loopLength = c.loopLength;
        StartVoice(c.step, 0);
        Place((uint32_t)(c.position >> 32), (uint32_t)c.position, c.direction);
        MixVoice(&voice, out.data(), 1);
        EXPECT_EQ(voice.position, c.wantPosition) << c.loopStart << " " << c.position << " " << c.step;
        EXPECT_EQ(voice.positionFraction, c.wantFraction) << c.loopStart << " " << c.position;
        EXPECT_EQ(voice.direction, c.wantDirection) << c.loopStart << " " << c.position;
        EXPECT_EQ(voice.sample, &sample);
    }
}

TEST_F(MixerFixture, VolumeChangesRampOver128Frames) {
    MakeSample(16, 10000, LoopForward, 0, 16);
    // Step 0 holds the voice on frame 0, and starting at volume 0 before raising the targets to
    // 200 forces a ramp from silence.
    StartVoice(0, 0);
    voice.leftVolume = voice.rightVolume = 200;
    std::vector<float> out(300 * 2, 0.0f);
    MixVoice(&voice, out.data(), 300);
    const float steady = 10000.0f * (200.0f * (1.0f / 255.0f));
    EXPECT_EQ(out[0], 0.0f);
    // Over the 128 ramp frames each output must rise strictly, and the last one still falls short
    // of the steady level.
    for (int f = 1; f < 128; f++) ASSERT_GT(out[f * 2], out[(f - 1) * 2]) << f;
    EXPECT_LT(out[127 * 2], steady);
    for (int f = 128; f < 300; f++) ASSERT_EQ(out[f * 2], steady) << f;
    EXPECT_EQ(voice.rampFramesLeft, 0);
    EXPECT_EQ(voice.leftLevel, 200 * 256);

    // A new target half way restarts the ramp from the level reached.
    StartVoice(0, 0);
    voice.leftVolume = voice.rightVolume = 200;
    std::fill(out.begin(), out.end(), 0.0f);
    MixVoice(&voice, out.data(), 64);
    int reached = voice.leftLevel;
    // After 64 of 128 ramp frames the level is about half of 200 × 256.
    EXPECT_NEAR(reached, 100 * 256, 256);
    voice.leftVolume = voice.rightVolume = 50;
    MixVoice(&voice, out.data() + 64 * 2, 236);
    // The second call's first frame is frame 64, so the fall toward 50 is checked from frame 65
    // over the new ramp's 128 frames.
    for (int f = 65; f < 64 + 128; f++) ASSERT_LT(out[f * 2], out[(f - 1) * 2]) << f;
    const float low = 10000.0f * (50.0f * (1.0f / 255.0f));
    for (int f = 64 + 128; f < 300; f++) ASSERT_EQ(out[f * 2], low) << f;
}

TEST_F(MixerFixture, EmptySampleStopsWithoutReadingData) {
    voice = Voice{};
    voice.sample = &emptySample;
    voice.direction = DirectionForward;
    voice.leftVolume = 255;
    float out[16] = {};
    MixVoice(&voice, out, 8);
    EXPECT_EQ(voice.sample, nullptr);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST_F(MixerFixture, SilentVoicesMoveLikeAudibleOnes) {
    MakeSample(500, 300, LoopPingPong, 100, 377);
    std::vector<float> out(5000 * 2);
    StartVoice(step8363 * 3 + 17);
    MixVoice(&voice, out.data(), 5000);
    // The audible run's final state is copied before StartVoice overwrites voice for the silent
    // run.
    Voice audible = voice;
    StartVoice(step8363 * 3 + 17, 0);
    std::vector<float> silent(5000 * 2, 0.0f);
    MixVoice(&voice, silent.data(), 5000);
    EXPECT_EQ(voice.position, audible.position);
    EXPECT_EQ(voice.positionFraction, audible.positionFraction);
    EXPECT_EQ(voice.direction, audible.direction);
    // The silent voice must reach the same position, fraction and direction through the ping-pong
    // turns while writing nothing.
    for (float v : silent) ASSERT_EQ(v, 0.0f);
}

TEST(ConvertToPcm16, RoundsTiesToEvenAndClamps) {
    const float in[] = {32767.4f, 40000.0f, -40000.0f, 2.5f, 3.5f, -2.5f, -0.5f, 1.5f, -32768.6f, 0.49f};
    const short expected[] = {32767, 32767, -32768, 2, 4, -2, 0, 2, -32768, 0};
    short out[10] = {};
    // Five stereo frames are ten values; 2.5 → 2, 3.5 → 4 and −2.5 → −2 round ties to even, and
    // 40,000 clamps to 32,767.
    ConvertToPcm16(out, in, 5);
    for (int i = 0; i < 10; i++) EXPECT_EQ(out[i], expected[i]) << in[i];
    short untouched[2] = {7, 7};
    ConvertToPcm16(untouched, in, 0);
    // A zero count leaves the destination as it was, and a null destination with a nonzero count
    // must return without writing.
    ConvertToPcm16(nullptr, in, 1);
    EXPECT_EQ(untouched[0], 7);
}

} // namespace

namespace {

// The scalar value of one frame, as the mixer defines it.
float ReferenceFrame(const int16_t* data, uint64_t position) {
    uint32_t index = (uint32_t)(position >> 32);
    float d0 = data[index];
    float d1 = data[index + 1];
    // The tests compare against this result with exact equality, so each float operation here and
    // its order must stay as written.
    float t = (float)((uint32_t)position >> 1) * 4.65612e-10f;
    return d0 + t * (d1 - d0);
}

TEST_F(MixerFixture, WideSpansMatchFrameByFrameMixing) {
    for (uint8_t mode : {LoopNone, LoopForward, LoopPingPong}) {
        MakeSample(700, 0, mode, 123, 401);
        // This fills the whole 16-bit range with varied values, so any rounding difference between
        // mixing paths shows.
        for (uint32_t i = 0; i < 700; i++) data[i] = (int16_t)((i * 7919) % 65536 - 32768);
        // MakeSample wrote the guards from the zero level, so they are rewritten after the fill;
        // 524 is 123 + 401.
        if (mode == LoopForward) data[524] = data[123];
        if (mode == LoopPingPong) data[524] = data[523];
        std::vector<float> wide(3001 * 2, 0.0f), single(3001 * 2, 0.0f);
        StartVoice(step8363 * 5 + 12345, 173);
        voice.rightVolume = voice.lastRightVolume = 40;
        voice.rightLevel = 40 * 256;
        Voice start = voice;
        MixVoice(&voice, wide.data(), 3001);
        Voice afterWide = voice;
        voice = start;
        // Mixing one frame per call must give the same floats and position as one wide call, which
        // splits its span at loop ends and turns.
        for (int f = 0; f < 3001; f++) MixVoice(&voice, single.data() + f * 2, 1);
        EXPECT_EQ(voice.position, afterWide.position) << (int)mode;
        EXPECT_EQ(voice.positionFraction, afterWide.positionFraction) << (int)mode;
        for (int i = 0; i < 3001 * 2; i++)
            ASSERT_EQ(wide[i], single[i]) << "mode " << (int)mode << " value " << i;
    }
}

TEST_F(MixerFixture, RampGainsGrowFrameByFrame) {
    MakeSample(400, 0, LoopForward, 0, 400);
    for (uint32_t i = 0; i < 400; i++) data[i] = (int16_t)(i * 151 % 20000 - 10000);
    data[400] = data[0];
    // A step of 1.5 frames with targets 255 and 17 from volume 0 ramps both sides at different
    // rates.
    StartVoice((uint64_t)3 << 31, 0);
    voice.leftVolume = 255;
    voice.rightVolume = 17;
    std::vector<float> out(200 * 2, 0.0f);
    MixVoice(&voice, out.data(), 200);
    float left = 0.0f, right = 0.0f;
    const float leftStep = 255.0f * (1.0f / 255.0f) * (1.0f / 128.0f);
    const float rightStep = 17.0f * (1.0f / 255.0f) * (1.0f / 128.0f);
    uint64_t position = 0;
    for (int f = 0; f < 128; f++) {
        float s = ReferenceFrame(data.data(), position);
        ASSERT_EQ(out[f * 2], s * left) << f;
        ASSERT_EQ(out[f * 2 + 1], s * right) << f;
        // The gain is accumulated in float frame by frame; multiplying the frame number by the
        // step would round differently and break exact equality.
        left += leftStep;
        right += rightStep;
        position += (uint64_t)3 << 31;
    }
    // Frame 150 is 22 frames past the ramp, at full gain, and its position is 128 + 22 steps of
    // 1.5.
    EXPECT_EQ(out[150 * 2],
              ReferenceFrame(data.data(), position + 22 * ((uint64_t)3 << 31)) * (255.0f * (1.0f / 255.0f)));
}

} // namespace
