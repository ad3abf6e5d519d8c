// The audio output: block sizes, the pre-fill, the position clock of the heard block, refills after the
// device moves, underruns, the facade's stopped state, and short real runs on the threaded devices.
#include "music/device.h"
#include "music/music.h"
#include "music/player.h"
#include "music/song_data.h"
#include "tools/xm_writer/xm_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A two-channel module with one 64-row pattern at speed 6 and the given BPM. With a note, instrument 1
// (a looped square wave) plays C-4 on channel 0 from row 0, so the mixed blocks are not silent.
std::vector<uint8_t> TestModule(int bpm, bool withNote) {
    XmFile module;
    module.channels = 2;
    module.bpm = bpm;
    AddPattern(module, 64);
    if (withNote) {
        XmFileSample square;
        for (int i = 0; i < 64; i++) square.values.push_back(i < 32 ? 40 : -40);
        square.loopType = XmForwardLoop;
        square.loopLength = 64;
        square.volume = 48;
        AddInstrument(module, square);
        CellAt(module, 0, 0, 0).note = 49;
        CellAt(module, 0, 0, 0).instrument = 1;
    }
    return WriteXmFile(module);
}

int NoTick(Song*) {
    return 0;
}

class OutputTest : public ::testing::Test {
  protected:
    std::vector<uint8_t> module;

    void Load(int bpm, bool withNote, int device = DeviceManual) {
        module = TestModule(bpm, withNote);
        SetMemoryFileBytes(module.data(), (int32_t)module.size());
        MusicSelectDevice(device);
        ASSERT_NE(MusicInit(), nullptr) << (songLoadError ? songLoadError : "");
    }

    void TearDown() override {
        MusicStop();
        MusicStartAt(0);
        CloseOutput();
        MusicSelectDevice(DeviceSdl);
        SetMemoryFileBytes(nullptr, 0);
    }

    std::vector<short> Heard(int frames) {
        std::vector<short> heard((size_t)frames * 2);
        MusicAdvance(frames, heard.data());
        return heard;
    }
};

struct RateCase {
    unsigned rate;
    int blockFrames;
    int bufferFrames;
    int rampFrames;
};

TEST_F(OutputTest, SizesFollowTheRate) {
    const RateCase cases[] = {
        {44100, 884, 88400, 128},
        {48000, 960, 96000, 139},
        {22050, 444, 44400, 64},
    };
    module = TestModule(132, false);
    SetMemoryFileBytes(module.data(), (int32_t)module.size());
    UseMemoryFileSource();
    MusicSelectDevice(DeviceManual);
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_EQ(OpenOutput(c.rate), 1);
        EXPECT_EQ(blockFrames, c.blockFrames);
        EXPECT_EQ(bufferFrames, c.bufferFrames);
        EXPECT_EQ(bufferFrames / blockFrames, 100);
        EXPECT_EQ(rampFrames, c.rampFrames);
        EXPECT_EQ(frameDuration, 1.0f / (float)c.rate);
    }
    SetModuleSource(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(OpenOutput(44100), 0);
}

TEST_F(OutputTest, ClockReadsTheHeardBlock) {
    Load(132, false);
    ASSERT_EQ(MusicPlay(), 1);
    // Each row is a tick of 835 frames (18 ms) cut by 884-frame blocks: 18 + 1, 17 + 2, 16 + 3.
    struct Step {
        int frames;
        double time;
    };
    const Step steps[] = {{0, 19}, {883, 19}, {1, 38}, {884, 57}, {442, 57}};
    for (const Step& s : steps) {
        MusicAdvance(s.frames, nullptr);
        EXPECT_EQ(MusicTime(), s.time) << "after " << s.frames << " more frames";
        EXPECT_EQ(MusicOrder(), 0);
        EXPECT_EQ(MusicRow(), 0);
    }
    EXPECT_EQ(MusicUnderruns(), 0u);
}

TEST_F(OutputTest, EachPieceIsCreditedItsTruncatedMilliseconds) {
    // The block's first piece is what is left of the tick, then whole ticks until the block is full.
    struct PieceCase {
        int left;
        int perTick;
        unsigned credit;
    };
    const PieceCase cases[] = {
        {0, 884, 20},  // one piece of 884 frames
        {835, 44, 18}, // 835 frames 18 ms, then 44 and 5 frames 0 ms
        {98, 98, 18},  // nine pieces of 98 frames, 2 ms each, and 2 frames
        {44, 44, 0},   // twenty pieces of 44 frames and one of 4: nothing
    };
    Load(132, false);
    ASSERT_EQ(MusicPlay(), 1);
    Song* song = currentSong;
    song->tickHandler = NoTick;
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.left);
        song->samplesLeftInTick = c.left;
        song->samplesPerTick = c.perTick;
        unsigned before = (unsigned)song->elapsedMs;
        int block = writeBlock;
        MixBlock();
        EXPECT_EQ(positionRing[block].load().timeMs - before, c.credit);
        EXPECT_EQ(positionRing[block].load().timeMs, (unsigned)song->elapsedMs);
    }
}

TEST_F(OutputTest, JumpIsRefilledBlockByBlock) {
    Load(132, false);
    ASSERT_EQ(MusicPlay(), 1);
    std::vector<unsigned> prefilled;
    for (int i = 0; i < 100; i++) prefilled.push_back(positionRing[i].load().timeMs);
    MusicAdvance(3 * 884 + 100, nullptr);
    EXPECT_EQ(playBlock.load(), 3);
    EXPECT_EQ(writeBlock, 3);
    EXPECT_EQ(MusicTime(), (double)prefilled[3]);
    // Blocks 0..2 now hold the audio of blocks 100..102, mixed in order after block 99.
    unsigned previous = prefilled[99];
    for (int i = 0; i < 3; i++) {
        unsigned time = positionRing[i].load().timeMs;
        EXPECT_GE(time - previous, 18u);
        EXPECT_LE(time - previous, 20u);
        previous = time;
    }
    for (int i = 3; i < 100; i++) EXPECT_EQ(positionRing[i].load().timeMs, prefilled[i]);
    EXPECT_EQ(MusicUnderruns(), 0u);
}

TEST_F(OutputTest, BlocksReachedBeforeTheirRefillAreUnderruns) {
    struct JumpCase {
        int blocks;
        unsigned underruns;
    };
    const JumpCase cases[] = {{99, 0}, {100, 1}, {102, 3}};
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.blocks);
        Load(132, false);
        ASSERT_EQ(MusicPlay(), 1);
        MusicAdvance(c.blocks * 884, nullptr);
        EXPECT_EQ(MusicUnderruns(), c.underruns);
        // The ring stays aligned with the device: the heard block is the device's block.
        EXPECT_EQ(playBlock.load(), c.blocks % 100);
        EXPECT_EQ(writeBlock, c.blocks % 100);
        MusicStop();
    }
}

TEST_F(OutputTest, HeardAudioIsTheOfflineRendering) {
    const int blocks = 4;
    Load(132, true);
    ASSERT_EQ(MusicPlay(), 1);
    std::vector<short> heard = Heard(blocks * 884);
    MusicStop();
    int loud = 0;
    for (short v : heard) loud += v != 0;
    EXPECT_GT(loud, 1000);

    // Reloading reopens the output, so the offline rendering starts from idle voices as well.
    Load(132, true);
    std::vector<short> offline((size_t)blocks * 884 * 2);
    StartOfflineRender(currentSong, 44100);
    for (int i = 0; i < blocks; i++) RenderBlock(currentSong, offline.data() + (size_t)i * 884 * 2);
    EXPECT_EQ(heard, offline);
}

TEST_F(OutputTest, StartAtSkipsWholeBlocksInSilence) {
    // One second is 49 whole blocks of 884 frames.
    Load(132, true);
    ASSERT_EQ(MusicPlay(), 1);
    MusicAdvance(49 * 884, nullptr);
    double played = MusicTime();
    std::vector<short> playedNext = Heard(884);
    MusicStop();

    Load(132, true);
    MusicStartAt(1.0);
    ASSERT_EQ(MusicPlay(), 1);
    EXPECT_EQ(MusicTime(), played);
    EXPECT_EQ(Heard(884), playedNext);
}

TEST_F(OutputTest, EveryCallIsHarmlessOutsidePlayback) {
    Load(132, false);
    Song* loaded = currentSong;
    EXPECT_EQ(MusicInit(), loaded) << "a second MusicInit keeps the loaded song";
    EXPECT_EQ(MusicTime(), 0.0);
    EXPECT_EQ(MusicOrder(), 0);
    EXPECT_EQ(MusicRow(), 0);

    ASSERT_EQ(MusicPlay(), 1);
    MusicStop();
    MusicStop();
    EXPECT_EQ(currentSong, nullptr);
    EXPECT_EQ(positionRing, nullptr);
    EXPECT_EQ(pcmBuffer, nullptr);
    EXPECT_EQ(MusicPlay(), 0);
    EXPECT_EQ(MusicTime(), 0.0);
    EXPECT_EQ(MusicOrder(), 0);
    EXPECT_EQ(MusicRow(), 0);
    std::vector<short> heard = Heard(100);
    EXPECT_EQ(heard, std::vector<short>(200, 0));
}

// The embedded song through the live path: the first song time at which each order is heard, and the
// frame where the program's end test (song time above 267,000 ms) fires.
TEST_F(OutputTest, EmbeddedSongClockThroughTheOutput) {
    if (embeddedSongSize == 0) GTEST_SKIP() << "built without the composer: no embedded song";
    struct OrderCase {
        int order;
        double firstHeard;
        double tolerance;
    };
    const OrderCase cases[] = {
        {1, 3457, 0},     {2, 6893, 0},     {3, 17226, 0},   {7, 39179, 0},   {9, 51676, 0},
        {10, 58570, 0},   {14, 82233, 0},   {16, 95167, 0},  {17, 100749, 0}, {20, 120122, 0},
        {21, 125724, 0},  {24, 144678, 0},  {25, 157155, 0}, {26, 164258, 0}, {27, 176319, 0},
        {28, 183194, 0},  {30, 196981, 0},  {32, 210749, 0}, {35, 227975, 0}, {37, 239180, 0},
        {38, 250233, 20}, {43, 254545, 20},
    };
    SetMemoryFileBytes(nullptr, 0);
    MusicSelectDevice(DeviceManual);
    ASSERT_NE(MusicInit(), nullptr);
    ASSERT_EQ(MusicPlay(), 1);
    std::vector<double> firstHeard(256, -1.0);
    long long frames = 0;
    while (MusicTime() <= musicEndMs && frames < 300LL * 44100) {
        if (firstHeard[MusicOrder()] < 0) firstHeard[MusicOrder()] = MusicTime();
        MusicAdvance(884, nullptr);
        frames += 884;
    }
    for (const OrderCase& c : cases) {
        EXPECT_NEAR(firstHeard[c.order], c.firstHeard, c.tolerance) << "order " << c.order;
    }
    EXPECT_EQ(MusicOrder(), 43);
    EXPECT_EQ(MusicRow(), 22);
    EXPECT_NEAR(frames / 44100.0, 281.8, 0.5);
    EXPECT_EQ(MusicUnderruns(), 0u);
}

// Seeking walks the song without mixing it: the order and clock at every frame a live run draws at 60 a
// second are those a play to there gives, from the start to past the end test.
TEST_F(OutputTest, WalkedPositionsAreThoseHeard) {
    if (embeddedSongSize == 0) GTEST_SKIP() << "built without the composer: no embedded song";
    SetMemoryFileBytes(nullptr, 0);
    struct Heard {
        std::vector<int> orders;
        std::vector<double> times;
    } walked;
    auto visit = [](int order, double time, void* data) {
        static_cast<Heard*>(data)->orders.push_back(order);
        static_cast<Heard*>(data)->times.push_back(time);
    };
    const long long end = 282LL * 44100;
    ASSERT_EQ(MusicWalkPositions(735, end, visit, &walked), 1);
    ASSERT_EQ(walked.orders.size(), (size_t)(end / 735));

    MusicSelectDevice(DeviceManual);
    ASSERT_NE(MusicInit(), nullptr);
    ASSERT_EQ(MusicPlay(), 1);
    EXPECT_EQ(MusicWalkPositions(735, end, visit, &walked), 0) << "the mixer's channels are in use";
    int mismatches = 0;
    for (size_t k = 0; k < walked.orders.size(); k++) {
        if (k > 0) MusicAdvance(735, nullptr);
        if (walked.orders[k] != MusicOrder() || walked.times[k] != MusicTime()) mismatches++;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(walked.orders.back(), 43);
}

// The walk runs the ticks on the player's channels and voices and puts them back: a play started after
// it sounds as one started without it.
TEST_F(OutputTest, WalkLeavesThePlayerAsItWas) {
    Load(132, true);
    ASSERT_EQ(MusicPlay(), 1);
    std::vector<short> unwalked = Heard(4 * 884);
    MusicStop();

    Load(132, true);
    auto ignore = [](int, double, void*) {};
    ASSERT_EQ(MusicWalkPositions(884, 50 * 884, ignore, nullptr), 1);
    ASSERT_EQ(MusicPlay(), 1);
    EXPECT_EQ(Heard(4 * 884), unwalked);
}

struct DeviceCase {
    const char* label;
    int requested;
    const char* driver; // SDL_AUDIODRIVER while the output opens
    const char* opened; // null: the sound card or, without one, the clock
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.label;
}

class ThreadedOutputTest : public OutputTest, public ::testing::WithParamInterface<DeviceCase> {};

// The thread and the device run for real; the clock must move within a generous bound, and a restart
// while playing and a stop must leave no thread behind. A sound card that cannot open gives the clock.
TEST_P(ThreadedOutputTest, ClockAdvancesAndStopsCleanly) {
    const DeviceCase& c = GetParam();
#ifdef _WIN32
    Load(132, false, c.requested);
#else
    const char* saved = getenv("SDL_AUDIODRIVER");
    std::string savedDriver = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    Load(132, false, c.requested);
    if (saved) {
        setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
#endif
    if (c.opened)
        EXPECT_STREQ(MusicDeviceName(), c.opened);
    else
        EXPECT_TRUE(!strcmp(MusicDeviceName(), "waveout") || !strcmp(MusicDeviceName(), "clock"));

    ASSERT_EQ(MusicPlay(), 1);
    ASSERT_EQ(MusicPlay(), 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (MusicTime() < 57.0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(MusicTime(), 57.0);
    MusicStop();
    EXPECT_FALSE(mixerThread.joinable());
    EXPECT_EQ(threadDone.load(), 1);
    EXPECT_EQ(MusicTime(), 0.0);
}

#ifdef _WIN32
// The Windows build's sound card is waveOut; a machine without one (Wine here) gets the clock.
const DeviceCase deviceCases[] = {
    {"SoundCardOrClock", DeviceSdl, nullptr, nullptr},
    {"Clock", DeviceClock, nullptr, "clock"},
};
#else
const DeviceCase deviceCases[] = {
    {"SoundCard", DeviceSdl, "dummy", "sdl"},
    {"NoSoundCard", DeviceSdl, "nosuchdriver", "clock"},
    {"Clock", DeviceClock, "dummy", "clock"},
};
#endif

INSTANTIATE_TEST_SUITE_P(Devices, ThreadedOutputTest, ::testing::ValuesIn(deviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
