// The module source and XM loader: unpacking, sample conversion, loop guards, and what a damaged or
// out-of-range module turns into.
#include "music/song_data.h"
#include "tests/music/song_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads walk a 10-byte buffer. Reading 4 bytes leaves the position at 4. Asking for 16 then
// returns only the 6 that remain, so buffer[5] holds the last byte, 9. A further read returns 0
// rather than failing.
TEST(MemoryFile, ReadsClampAtTheEndAndSeeksStopThere) {
    static const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SetMemoryFileBytes(bytes, 10);
    void* file = MemoryFileOpen(nullptr);
    unsigned char buffer[16] = {};
    EXPECT_EQ(MemoryFileRead(buffer, 4, file), 4);
    EXPECT_EQ(MemoryFileTell(file), 4);
    EXPECT_EQ(MemoryFileRead(buffer, 16, file), 6);
    EXPECT_EQ(buffer[5], 9);
    EXPECT_EQ(MemoryFileRead(buffer, 1, file), 0);
    // Each seek starts where the previous one left off: 3 from the start gives 3, 2 from there
    // gives 5, and -4 from the end gives 6. Then 50 from the start stops at the end (10), the
    // unknown mode 9 leaves the position at 10, and 0 from the end is 10.
    struct Case {
        int32_t offset;
        uint8_t mode;
        int32_t expected;
    } cases[] = {{3, SeekFromStart, 3},   {2, SeekFromHere, 5}, {-4, SeekFromEnd, 6},
                 {50, SeekFromStart, 10}, {7, 9, 10},           {0, SeekFromEnd, 10}};
    for (const Case& c : cases) {
        MemoryFileSeek(file, c.offset, c.mode);
        EXPECT_EQ(MemoryFileTell(file), c.expected) << "offset " << c.offset << " mode " << (int)c.mode;
    }
    MemoryFileClose(file);
    // Drops the reference to this buffer so the memory source holds no bytes afterwards.
    SetMemoryFileBytes(nullptr, 0);
}

// Installing a source with one null operation (here the read) must leave none installed, with open
// null too. Each Reader wrapper must then answer with null or 0, and a close of null must be
// tolerated.
TEST(ModuleSource, AnyMissingOperationClearsAllFive) {
    UseMemoryFileSource();
    EXPECT_TRUE(ModuleSourceInstalled());
    SetModuleSource(MemoryFileOpen, MemoryFileClose, nullptr, MemoryFileSeek, MemoryFileTell);
    EXPECT_FALSE(ModuleSourceInstalled());
    EXPECT_EQ(moduleSource.open, nullptr);
    EXPECT_EQ(ReaderOpen(nullptr), nullptr);
    EXPECT_EQ(ReaderRead(nullptr, 4, nullptr), 0);
    EXPECT_EQ(ReaderTell(nullptr), 0);
    ReaderClose(nullptr);
    // Puts the memory source back for the tests that load after this one.
    UseMemoryFileSource();
}

// The same cells are written with each of the three packings and must load identically. With 3
// channels a cell sits at row * 3 + channel.
TEST(Loader, UnpacksPackedAndRawCells) {
    for (XmPacking packing : {XmPackEveryCell, XmRawCells, XmPackAsTracker}) {
        XmFile module = OneInstrumentModule(3, 4);
        module.packing = packing;
        CellAt(module, 0, 0, 0) = XmCell{49, 1, 0x40, EffectSetVolume, 0x20};
        CellAt(module, 0, 1, 1) = XmCell{XmKeyOff, 0, 0, 0, 0};
        CellAt(module, 0, 2, 2) = XmCell{0, 200, 0, 0, 0};              // no such instrument number
        CellAt(module, 0, 3, 0) = XmCell{0, 0, 0, EffectSpeedTempo, 3}; // effect only
        SongPtr song(LoadModule(module));
        ASSERT_TRUE(song) << songLoadError;
        const PatternCell* cells = song->patterns[0].cells;
        EXPECT_EQ(cells[0].note, 49);
        EXPECT_EQ(cells[0].instrument, 1);
        EXPECT_EQ(cells[0].volume, 0x40);
        EXPECT_EQ(cells[0].effect, EffectSetVolume);
        EXPECT_EQ(cells[0].parameter, 0x20);
        // Row 1, channel 1: the file's key-off value becomes NoteKeyOff.
        EXPECT_EQ(cells[1 * 3 + 1].note, NoteKeyOff);
        // Row 2, channel 2: instrument 200 does not exist in a one-instrument module, so it loads
        // as 0.
        EXPECT_EQ(cells[2 * 3 + 2].instrument, 0);
        EXPECT_EQ(cells[3 * 3 + 0].note, NoNote);
        EXPECT_EQ(cells[3 * 3 + 0].effect, EffectSpeedTempo);
        EXPECT_EQ(cells[3 * 3 + 0].parameter, 3);
        // Cells 1 and 2 of row 0 were never set and must load as five zero bytes each.
        for (int c : {1, 2}) EXPECT_EQ(std::memcmp(&cells[c], "\0\0\0\0\0", 5), 0);
    }
}

// One channel and two raw rows, so each cell takes five bytes and the pattern's packed data is ten
// bytes.
TEST(Loader, PackedFlagByteAloneIsAnEmptyCellAndOutOfRangeNotesAreDropped) {
    XmFile module = OneInstrumentModule(1, 2);
    module.packing = XmRawCells;
    CellAt(module, 0, 0, 0) = XmCell{120, 1, 0, 0, 0}; // no note 120 exists
    std::vector<uint8_t> bytes = WriteXmFile(module);
    // Rewrite the second cell as the single packed byte 0x80 followed by padding the pattern does not read.
    size_t pattern = 60 + 276;
    // The packed size sits 7 bytes into the 9-byte pattern header. 2 cells × 5 bytes = 10 confirms
    // the layout before the bytes are patched.
    ASSERT_EQ(bytes[pattern + 7], 10);
    // Offset 9 skips the header and 5 more skips the first cell, landing on the second cell's
    // first byte.
    bytes[pattern + 9 + 5] = 0x80;
    SongPtr song(LoadModuleBytes(bytes));
    ASSERT_TRUE(song) << songLoadError;
    // Note 120 is dropped to 0 while the instrument of the same cell is kept.
    EXPECT_EQ(song->patterns[0].cells[0].note, 0);
    EXPECT_EQ(song->patterns[0].cells[0].instrument, 1);
    EXPECT_EQ(std::memcmp(&song->patterns[0].cells[1], "\0\0\0\0\0", 5), 0);
}

// Patterns 0 to 21 exist in the file, but the order list names 30, so patterns 22 through 30 must
// be created.
TEST(Loader, OrdersNamingMissingPatternsGetEmpty64RowPatterns) {
    XmFile module = OneInstrumentModule(2, 10);
    for (int i = 1; i < 22; i++) AddPattern(module, 8);
    module.orders = {0, 30, 21};
    SongPtr song(LoadModule(module));
    ASSERT_TRUE(song) << songLoadError;
    // Both counts become 31, one past the highest pattern number the orders name.
    EXPECT_EQ(song->usedPatternCount, 31);
    EXPECT_EQ(song->patternCount, 31);
    EXPECT_EQ(song->patterns[21].rows, 8);
    for (int p = 22; p <= 30; p++) {
        EXPECT_EQ(song->patterns[p].rows, 64);
        ASSERT_NE(song->patterns[p].cells, nullptr);
        // Index 127 is the last cell of a 64-row, 2-channel pattern, so the whole made-up pattern
        // must be allocated and empty.
        EXPECT_EQ(song->patterns[p].cells[64 * 2 - 1].note, 0);
    }
}

TEST(Loader, SampleTypesLengthsAndLoops) {
    struct Case {
        const char* what;
        int bits, loopType;
        uint32_t values, loopStart, loopLength;
        uint8_t mode;
        uint32_t length, start, loop;
    } cases[] = {
        {"no loop", 8, XmNoLoop, 100, 10, 20, LoopNone, 100, 0, 100},
        {"forward", 8, XmForwardLoop, 100, 10, 20, LoopForward, 100, 10, 20},
        {"ping-pong", 8, XmPingPongLoop, 100, 10, 20, LoopPingPong, 100, 10, 20},
        {"both type bits are ping-pong", 8, XmForwardLoop | XmPingPongLoop, 100, 10, 20, LoopPingPong, 100,
         10, 20},
        {"zero loop length plays unlooped", 8, XmForwardLoop, 100, 10, 0, LoopNone, 100, 0, 100},
        {"16-bit counts frames", 16, XmForwardLoop, 500, 100, 50, LoopForward, 500, 100, 50},
        {"loop past the end is cut at the end", 8, XmForwardLoop, 100, 90, 40, LoopForward, 100, 90, 10},
        {"loop starting past the end is dropped", 8, XmPingPongLoop, 100, 150, 10, LoopNone, 100, 0, 100},
    };
    // An unlooped sample reports loop start 0 and loop length equal to its length. A loop of 90 +
    // 40 = 130 runs past 100 frames, so its length is cut to 10. A start of 150 lies beyond the
    // sample, so the loop is dropped. 16-bit counts are in frames: 500 values give 500 frames.
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(1, 1);
        XmFileSample& sample = module.instruments[0].samples[0];
        sample = FlatSample((int)c.values, 5, c.bits);
        sample.loopType = c.loopType;
        sample.loopStart = c.loopStart;
        sample.loopLength = c.loopLength;
        SongPtr song(LoadModule(module));
        ASSERT_TRUE(song) << c.what << ": " << songLoadError;
        const Sample* loaded = song->instruments[0].samples[0];
        EXPECT_EQ(loaded->loopMode, c.mode) << c.what;
        EXPECT_EQ(loaded->length, c.length) << c.what;
        EXPECT_EQ(loaded->loopStart, c.start) << c.what;
        EXPECT_EQ(loaded->loopLength, c.loop) << c.what;
        // Both 8-bit and 16-bit input come out as 16-bit data.
        EXPECT_EQ(loaded->bits, 16) << c.what;
    }
}

// Four samples in one instrument cover 8-bit deltas, the guard value after a forward loop and
// after a ping-pong loop, and 16-bit values at the ends of their range.
TEST(Loader, DeltaDecodingAndLoopGuards) {
    XmFile module = OneInstrumentModule(1, 1);
    XmFileSample eight;
    eight.rawData = {10, 246, 20, 5}; // deltas: 10, -10, +20, +5
    XmFileSample forward;
    forward.values = {1, 2, 3, 4, 5, 6};
    forward.loopType = XmForwardLoop;
    forward.loopStart = 2;
    forward.loopLength = 3;
    XmFileSample pingPong = forward;
    pingPong.loopType = XmPingPongLoop;
    XmFileSample wide;
    wide.bits = 16;
    wide.values = {-32768, 32767, 0, 1000};
    XmFileInstrument instrument;
    instrument.samples = {eight, forward, pingPong, wide};
    // Spreads the 96 notes over the four samples.
    for (int n = 0; n < 96; n++) instrument.keymap[n] = (uint8_t)(n % 4);
    module.instruments = {instrument};
    SongPtr song(LoadModule(module));
    ASSERT_TRUE(song) << songLoadError;
    Sample** samples = song->instruments[0].samples;
    // The deltas accumulate to 10, 0, 20, 25, and times 256 they give 2560, 0, 5120, 6400. Entry
    // 4, one past the end of the unlooped sample, is 0.
    const int16_t expectEight[] = {2560, 0, 5120, 6400, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(samples[0]->data[i], expectEight[i]) << i;
    // The forward loop spans frames 2 to 4 (values 3, 4, 5), so frame 5, just past the loop, must
    // hold the loop's first value rather than the stored 6.
    EXPECT_EQ(samples[1]->data[5], 3 * 256) << "forward guard copies the loop's first value";
    EXPECT_EQ(samples[2]->data[5], 5 * 256) << "ping-pong guard copies the loop's last value";
    // 16-bit values are kept unscaled, extremes included, with a 0 after the last frame.
    const int16_t expectWide[] = {-32768, 32767, 0, 1000, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(samples[3]->data[i], expectWide[i]) << i;
    EXPECT_EQ(song->instruments[0].sampleCount, 4);
    // The twelve unused slots point at the shared emptySample rather than at null.
    for (int s = 4; s < 16; s++) EXPECT_EQ(samples[s], &emptySample);
}

// A 16-bit sample stored in an odd number of bytes loses the stray byte, and the next sample's
// data must still start right after it.
TEST(Loader, OddSixteenBitLengthKeepsTheNextSampleAligned) {
    XmFile module = OneInstrumentModule(1, 1);
    XmFileSample odd;
    odd.bits = 16;
    odd.rawData = {0x00, 0x01, 0x00, 0x01, 0x7F}; // two frames of 256 and one stray byte
    XmFileSample next;
    next.values = {3, 3};
    XmFileInstrument instrument;
    instrument.samples = {odd, next};
    module.instruments = {instrument};
    SongPtr song(LoadModule(module));
    ASSERT_TRUE(song) << songLoadError;
    const Sample* first = song->instruments[0].samples[0];
    const Sample* second = song->instruments[0].samples[1];
    EXPECT_EQ(first->length, 2u);
    // The little-endian byte pairs 0x00 0x01 are each a delta of 256, so the frames accumulate to
    // 256 and 512.
    EXPECT_EQ(first->data[1], 512);
    // Reading 3s here shows the stray 0x7F byte was stepped over, not taken as the start of the
    // next sample.
    EXPECT_EQ(second->data[0], 3 * 256);
    EXPECT_EQ(second->data[1], 3 * 256);
}

// Three instruments are loaded: one with envelopes to be cleaned up, one with no samples and a
// long header, and one whose volume envelope claims 14 points.
TEST(Loader, InstrumentHeadersEnvelopesAndEmptyInstruments) {
    XmFile module = OneInstrumentModule(1, 1);
    XmFileInstrument& first = module.instruments[0];
    first.volumeEnvelope = {{{0, 64}}, EnvelopeOn, 0, 0, 0, -1}; // one point: switched off
    // The loop ends beyond the points.
    first.panningEnvelope = {{{0, 10}, {5, 90}, {3, 40}}, EnvelopeOn | EnvelopeLoop, 0, 1, 7, -1};
    first.fadeout = 300;
    first.vibratoDepth = 9;
    XmFileInstrument empty;
    empty.headerSize = 40; // longer than the 29 bytes read: the rest must be skipped
    module.instruments.push_back(empty);
    XmFileInstrument last;
    last.samples.push_back(FlatSample(4, 7));
    last.volumeEnvelope.points.assign(14, {1, 64});
    last.volumeEnvelope.countOverride = 14;
    last.volumeEnvelope.type = EnvelopeOn;
    module.instruments.push_back(last);
    SongPtr song(LoadModule(module));
    ASSERT_TRUE(song) << songLoadError;
    const Instrument* instruments = song->instruments;
    // A volume envelope of a single point is switched off entirely.
    EXPECT_EQ(instruments[0].volumeType, 0);
    // The stored fadeout of 300 loads doubled, as 600.
    EXPECT_EQ(instruments[0].fadeout, 600);
    EXPECT_EQ(instruments[0].vibratoDepth, 9);
    EXPECT_EQ(instruments[0].panningType, EnvelopeOn) << "a loop outside the points is switched off";
    // Point 1 was stored as 90, above the limit.
    EXPECT_EQ(instruments[0].panningEnvelope[1].y, 64) << "values are held to 0..64";
    // Point 2 was stored at tick 3, behind point 1 at tick 5, so it is raised to 5.
    EXPECT_EQ(instruments[0].panningEnvelope[2].x, 5) << "ticks never run backwards";
    // The header-only instrument has no samples, and all 16 of its slots point at emptySample.
    EXPECT_EQ(instruments[1].sampleCount, 0);
    for (int s = 0; s < 16; s++) EXPECT_EQ(instruments[1].samples[s], &emptySample);
    EXPECT_EQ(instruments[2].sampleCount, 1);
    EXPECT_EQ(instruments[2].samples[0]->data[3], 7 * 256);
    // A count of 14 points is held to 12.
    EXPECT_EQ(instruments[2].volumePointCount, 12);
}

// Header values out of range: restart 9 lies past the 2 orders and becomes 0, and BPM 7 is raised
// to 32. Speed 3 is kept, and flags 0 stay 0.
TEST(Loader, HeaderValuesAreClampedIntoWhatPlays) {
    XmFile module = OneInstrumentModule(2, 4);
    module.orders = {0, 0};
    module.restart = 9;
    module.bpm = 7;
    module.speed = 3;
    module.flags = 0;
    SongPtr song(LoadModule(module));
    ASSERT_TRUE(song) << songLoadError;
    EXPECT_EQ(song->restartPosition, 0);
    EXPECT_EQ(song->defaultBpm, 32);
    EXPECT_EQ(song->defaultSpeed, 3);
    EXPECT_EQ(song->songLength, 2);
    EXPECT_EQ(song->flags, 0);
    EXPECT_EQ(song->initialGlobalVolume, 64);
    // The loaded song is wired to SongTick as its tick handler.
    EXPECT_EQ(song->tickHandler, &SongTick);
}

// Each case breaks one header field. The load must return null, leave songLoadError set, and name
// the problem with the given text.
TEST(Loader, RejectsWhatCannotBePlayed) {
    struct Case {
        const char* what;
        void (*change)(XmFile&);
        const char* message;
    } cases[] = {
        {"no channels", [](XmFile& m) { m.channelCountOverride = 0; }, "channels"},
        {"33 channels", [](XmFile& m) { m.channelCountOverride = 33; }, "channels"},
        {"33 samples", [](XmFile& m) { m.instruments[0].sampleCountOverride = 33; }, "33 samples"},
        {"empty order list", [](XmFile& m) { m.songLengthOverride = 0; }, "order"},
        {"300 patterns", [](XmFile& m) { m.patternCountOverride = 300; }, "patterns"},
        {"2000 rows",
         [](XmFile& m) {
             // 2000 rows of 2 channels need 4000 cells, so only the row count is out of range.
             m.patterns[0] = XmPattern{2000, std::vector<XmCell>(4000)};
         },
         "2000 rows"},
    };
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(2, 4);
        c.change(module);
        EXPECT_EQ(LoadModule(module), nullptr) << c.what;
        ASSERT_NE(songLoadError, nullptr) << c.what;
        EXPECT_NE(std::string(songLoadError).find(c.message), std::string::npos) << songLoadError;
    }
    // Changing the first byte of the file's identifying text must be rejected with a message
    // naming the format.
    std::vector<uint8_t> notXm = WriteXmFile(OneInstrumentModule());
    notXm[0] = 'e';
    EXPECT_EQ(LoadModuleBytes(notXm), nullptr);
    EXPECT_NE(std::string(songLoadError).find("Extended Module"), std::string::npos);
}

// Cuts a full module at every length and loads each prefix. Each prefix must either fail with an
// error or load a song whose loops stay inside their samples and which can be rendered.
TEST(Loader, EveryTruncationLoadsSafelyOrFailsWithAReason) {
    XmFile module = OneInstrumentModule(4, 8);
    AddPattern(module, 8);
    module.orders = {0, 1};
    CellAt(module, 0, 0, 0) = XmCell{49, 1, 0x40, EffectVolumeSlide, 0x0F};
    CellAt(module, 1, 3, 2) = XmCell{50, 2, 0, 0, 0};
    XmFileSample wide = FlatSample(300, -1200, 16);
    wide.loopType = XmPingPongLoop;
    wide.loopStart = 100;
    wide.loopLength = 150;
    AddInstrument(module, wide);
    std::vector<uint8_t> whole = WriteXmFile(module);
    // Where the instruments begin: a file that ends there has merely left out the instruments after it.
    std::vector<size_t> instrumentStarts;
    // For count 0 to n - 1, the file written with only the first count instruments ends exactly
    // where 0-based instrument count begins in the full file.
    for (size_t count = 0; count < module.instruments.size(); count++) {
        XmFile fewer = module;
        fewer.instruments.resize(count);
        instrumentStarts.push_back(WriteXmFile(fewer).size());
    }
    int loaded = 0;
    // From one byte on: no bytes at all would give the memory source no data, which means the embedded song.
    for (size_t cut = 1; cut < whole.size(); cut++) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + (long)cut);
        Song* song = LoadModuleBytes(bytes);
        if (!song) {
            ASSERT_NE(songLoadError, nullptr) << cut;
            continue;
        }
        // Anything after the module header may be cut short; what is missing is filled in, and said so.
        loaded++;
        // A cut at an instrument start is a file that simply has fewer instruments, so it must
        // load with no notice. Every other cut that loads must carry a notice.
        bool leftOut =
            std::find(instrumentStarts.begin(), instrumentStarts.end(), cut) != instrumentStarts.end();
        EXPECT_EQ(songLoadNotice == nullptr, leftOut) << cut;
        for (int i = 0; i < song->instrumentCount; i++) {
            const Instrument& instrument = song->instruments[i];
            for (int s = 0; s < instrument.sampleCount; s++) {
                const Sample* sample = instrument.samples[s];
                // Widened to 64 bits so the sum cannot wrap before the comparison.
                EXPECT_LE((uint64_t)sample->loopStart + sample->loopLength, sample->length) << cut;
            }
        }
        StartOfflineRender(song, 44100);
        std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
        // Renders 20 blocks to run playback over whatever the loader produced from the damaged
        // bytes.
        for (int block = 0; block < 20; block++) RenderBlock(song, pcm.data());
        FreeSong(song);
    }
    // Cuts 336 through size - 1 number size - 336, so this count is met when every cut past the
    // module header loads.
    EXPECT_EQ(loaded, (int)(whole.size() - (60 + 276))) << "every cut after the module header loads";
}

// Loads bytes and renders a second from the start; the peak sample value heard, or -1 if it does not load.
int PeakOf(const std::vector<uint8_t>& bytes) {
    // Returns -1 on failure so that a peak of 0, meaning silence, stays distinguishable.
    Song* song = LoadModuleBytes(bytes);
    if (!song) return -1;
    StartOfflineRender(song, 44100);
    // Two shorts per frame of a block at this rate.
    std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
    int peak = 0;
    for (int block = 0; block < 50; block++) {
        RenderBlock(song, pcm.data());
        // The peak is taken over absolute values across all 50 blocks, so the loudest moment
        // anywhere in the render counts.
        for (short v : pcm) peak = std::max(peak, std::abs((int)v));
    }
    FreeSong(song);
    return peak;
}

// Four instruments of one sample each; channel i plays instrument i + 1 on row 0.
XmFile FourInstrumentModule() {
    // Four channels of eight rows. Instruments 2 to 4 are flat samples of 200 frames with values
    // 21, 22 and 23.
    XmFile module = OneInstrumentModule(4, 8);
    for (int i = 1; i < 4; i++) AddInstrument(module, FlatSample(200, 20 + i));
    // Note 49 on row 0 in every channel, with channel c using instrument c + 1.
    for (int c = 0; c < 4; c++) CellAt(module, 0, 0, c) = XmCell{49, (uint8_t)(c + 1), 0, 0, 0};
    return module;
}

// Cuts the four-instrument file at points around the third instrument. The first two must load
// intact, and the last must be empty either way.
TEST(Loader, AnInstrumentListCutShortLoadsTheMissingInstrumentsEmpty) {
    XmFile module = FourInstrumentModule();
    std::vector<uint8_t> whole = WriteXmFile(module);
    XmFile firstTwo = module;
    firstTwo.instruments.resize(2);
    // A file holding only two instruments is as long as the offset of the third instrument's
    // header in the full file.
    size_t third = WriteXmFile(firstTwo).size(); // where the third instrument's header begins
    // The cases place cuts 100 bytes into the third instrument's header, 20 bytes into the sample
    // header that starts 263 bytes in, and 40 bytes after that, just before its data.
    struct Case {
        const char* what;
        size_t cut;
        bool said; // a file that ends where an instrument would begin only left out the rest
    } cases[] = {
        {"before the third header", third, false},
        {"inside the third header", third + 100, true},
        {"inside its sample header", third + 263 + 20, true},
        {"before its sample data", third + 263 + 40, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + (long)c.cut);
        SongPtr song(LoadModuleBytes(bytes));
        ASSERT_TRUE(song) << c.what << ": " << songLoadError;
        EXPECT_EQ(song->instrumentCount, 4) << c.what;
        EXPECT_EQ(song->instruments[1].sampleCount, 1) << c.what;
        // Frame 199 is the last of instrument 2's 200 frames: its value 21, scaled by 256.
        EXPECT_EQ(song->instruments[1].samples[0]->data[199], 21 * 256) << c.what;
        EXPECT_EQ(song->instruments[3].sampleCount, 0) << c.what;
        for (int s = 0; s < 16; s++) EXPECT_EQ(song->instruments[3].samples[s], &emptySample) << c.what;
        if (!c.said) {
            EXPECT_EQ(songLoadNotice, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(songLoadNotice, nullptr) << c.what;
        // The notice numbers instruments from 1, so "instrument 3" is the one at index 2.
        EXPECT_NE(std::string(songLoadNotice).find("instrument 3"), std::string::npos) << songLoadNotice;
    }
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + (long)third + 100);
    SongPtr song(LoadModuleBytes(cut));
    ASSERT_TRUE(song);
    // Instruments 3 and 4 are the two that are filled in.
    EXPECT_STREQ(songLoadNotice,
                 "file ends early, in the header of instrument 3; filled in: 2 empty instruments");
    // PeakOf loads the bytes again and renders them, and the two instruments that are present must
    // make sound.
    EXPECT_GT(PeakOf(cut), 0) << "the instruments that are there play";
    SongPtr complete(LoadModuleBytes(whole));
    // Loading a whole file right after a cut one leaves the notice null, so a notice does not
    // carry over between loads.
    EXPECT_EQ(songLoadNotice, nullptr) << "a whole file needs nothing filled in";
}

// The pattern header's length says where the packed data begins, and the packed size where it ends: a
// longer header is skipped, cells beyond the packed size are empty, and the next pattern is found.
TEST(Loader, PatternHeaderLengthAndPackedSizeAreHonoured) {
    // The first pattern has notes on rows 0 and 1 and the second on row 2, so each case can see
    // which cells and which pattern were found.
    struct Case {
        const char* what;
        int headerLength, packedBytes;
        bool secondCell; // the cell of row 1 is read
    } cases[] = {
        {"a 13-byte header", 13, -1, true},
        {"packed data ending after the first cell", -1, 7, false},
        {"a header longer than the file", 0x7ffffff0, -1, false},
    };
    const size_t firstPatternHeader = 60 + 276; // behind the module header
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(1, 4);
        AddPattern(module, 4);
        module.orders = {0, 1};
        CellAt(module, 0, 0, 0) = XmCell{49, 1, 0x40, 0, 0};
        CellAt(module, 0, 1, 0) = XmCell{50, 1, 0x30, 0, 0};
        CellAt(module, 1, 2, 0) = XmCell{51, 1, 0x20, 0, 0};
        module.patterns[0].packedBytes = c.packedBytes;
        std::vector<uint8_t> bytes = WriteXmFile(module);
        // Lengths above 0x10000 are patched straight into the four little-endian length bytes of
        // the first pattern header.
        if (c.headerLength > 0x10000) {
            // Written into the bytes: the writer would pad the header to its length.
            for (int i = 0; i < 4; i++) bytes[firstPatternHeader + i] = (uint8_t)(c.headerLength >> 8 * i);
        } else {
            module.patterns[0].headerLength = c.headerLength;
            bytes = WriteXmFile(module);
        }
        SongPtr song(LoadModuleBytes(bytes));
        ASSERT_TRUE(song) << c.what << ": " << songLoadError;
        const PatternCell* first = song->patterns[0].cells;
        // The 13-byte header is skipped and row 1 is still read. A packed size of 7 ends before
        // row 1. A header length beyond the file leaves row 1 empty.
        EXPECT_EQ(first[1].note, c.secondCell ? 50 : 0) << c.what;
        // Only the two ordinary cases also check row 0 and that the second pattern is found after
        // the first.
        if (c.headerLength < 0x10000) {
            EXPECT_EQ(first[0].note, 49) << c.what;
            EXPECT_EQ(song->patterns[1].cells[2].note, 51) << c.what << ": the next pattern follows";
        }
    }
}

// One channel of raw cells, with rows 0 to 7 holding notes 49 to 56, is cut partway into pattern
// 0's data.
TEST(Loader, AFileCutInPatternDataKeepsTheCellsBeforeTheCut) {
    XmFile module = OneInstrumentModule(1, 8);
    module.packing = XmRawCells; // five bytes a cell
    AddPattern(module, 8);
    module.orders = {0, 1};
    for (int row = 0; row < 8; row++) CellAt(module, 0, row, 0) = XmCell{(uint8_t)(49 + row), 1, 0, 0, 0};
    CellAt(module, 1, 0, 0) = XmCell{60, 1, 0, 0, 0};
    std::vector<uint8_t> whole = WriteXmFile(module);
    // The module header plus the 9-byte pattern header.
    size_t data = 60 + 276 + 9;
    // 5 × 3 + 2 = 17 bytes: three whole cells and two bytes of the fourth.
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + (long)(data + 5 * 3 + 2)); // inside row 3
    SongPtr song(LoadModuleBytes(bytes));
    ASSERT_TRUE(song) << songLoadError;
    EXPECT_EQ(song->patterns[0].rows, 8);
    for (int row = 0; row < 8; row++)
        EXPECT_EQ(song->patterns[0].cells[row].note, row < 3 ? 49 + row : 0) << "row " << row;
    // The fourth cell's note and instrument bytes were both read, yet it loads with instrument 0.
    EXPECT_EQ(song->patterns[0].cells[3].instrument, 0) << "a half-read cell is dropped whole";
    // Pattern 1 lies wholly after the cut, so it becomes an empty 64-row pattern, and the only
    // instrument ends up with no samples.
    EXPECT_EQ(song->patterns[1].rows, 64);
    EXPECT_EQ(song->patterns[1].cells[0].note, 0);
    EXPECT_EQ(song->instruments[0].sampleCount, 0);
    EXPECT_STREQ(
        songLoadNotice,
        "file ends early, in the data of pattern 0; filled in: 2 empty patterns, 1 empty instrument");
}

// A 1000-frame looped sample, with values cycling from -4 to 3, is cut after keptBytes of its
// data. The 600 kept frames must load, the remaining 400 must play as zeros, and the length and
// loop must stay as stored.
TEST(Loader, SampleDataCutShortPlaysItsMissingPartAsSilence) {
    struct Case {
        const char* what;
        int bits;
        bool adpcm;
        size_t keptBytes; // of the sample data
        uint32_t keptFrames;
    } cases[] = {
        {"8-bit", 8, false, 600, 600},
        {"16-bit", 16, false, 1201, 600},
        {"ADPCM", 8, true, 16 + 300, 600},
    };
    for (const Case& c : cases) {
        XmFile module = OneInstrumentModule(1, 8);
        XmFileSample& sample = module.instruments[0].samples[0];
        sample = FlatSample(1000, 0, c.bits);
        for (int i = 0; i < 1000; i++) sample.values[i] = (i % 8) - 4;
        sample.adpcm = c.adpcm;
        sample.loopType = XmForwardLoop;
        sample.loopStart = 100;
        sample.loopLength = 800;
        std::vector<uint8_t> whole = WriteXmFile(module);
        // ADPCM data takes 16 bytes plus one byte per two frames, so 1000 frames take 16 + 500.
        // Plain data takes one or two bytes a frame. So 1201 16-bit bytes hold 600 frames and one
        // stray byte, and 300 ADPCM bytes hold 600 frames.
        size_t stored = c.adpcm ? 16 + 500 : 1000 * (size_t)c.bits / 8;
        // The sample data is the last thing in the file, so dropping stored - keptBytes from the
        // end cuts only inside it.
        std::vector<uint8_t> bytes(whole.begin(), whole.end() - (long)(stored - c.keptBytes));
        SongPtr song(LoadModuleBytes(bytes));
        ASSERT_TRUE(song) << c.what << ": " << songLoadError;
        const Sample* loaded = song->instruments[0].samples[0];
        EXPECT_EQ(loaded->length, 1000u) << c.what;
        EXPECT_EQ(loaded->loopStart, 100u) << c.what;
        EXPECT_EQ(loaded->loopLength, 800u) << c.what;
        // 8-bit values are scaled by 256 up to 16 bits; 16-bit values are not.
        int scale = c.bits == 16 ? 1 : 256;
        for (uint32_t i = 0; i < 1000; i++) {
            int expected = i < c.keptFrames ? (int)((i % 8) - 4) * scale : 0;
            ASSERT_EQ(loaded->data[i], expected) << c.what << " frame " << i;
        }
        ASSERT_NE(songLoadNotice, nullptr) << c.what;
        // 1000 - 600 = 400 frames are filled in.
        EXPECT_NE(std::string(songLoadNotice).find("400 sample frames of silence"), std::string::npos)
            << songLoadNotice;
    }
}

// A 301-frame ADPCM sample is followed by a plain sample and by another instrument. The odd frame
// count leaves half a byte unused, and the data after it must still be found.
TEST(Loader, ModPlugAdpcmSamplesAreUnpacked) {
    XmFile module = OneInstrumentModule(2, 8);
    XmFileSample packed;
    int value = 0;
    // Each step is (i * 7) % 15 - 7, which lies between -7 and 7, added to a running value.
    for (int i = 0; i < 301; i++) packed.values.push_back(value += (i * 7) % 15 - 7); // odd length
    packed.adpcm = true;
    packed.loopType = XmForwardLoop;
    packed.loopStart = 10;
    packed.loopLength = 200;
    XmFileInstrument instrument;
    instrument.samples = {packed, FlatSample(5, 9)}; // the next sample's data must follow right after
    module.instruments = {instrument};
    AddInstrument(module, FlatSample(7, -3));
    SongPtr song(LoadModule(module));
    ASSERT_TRUE(song) << songLoadError;
    const Sample* first = song->instruments[0].samples[0];
    ASSERT_EQ(first->length, 301u);
    // Behind the loop's end only the guard is kept.
    for (uint32_t i = 0; i < 210; i++) ASSERT_EQ(first->data[i], packed.values[i] * 256) << i;
    // The loop runs from frame 10 to 209, so frame 210 is the forward guard, a copy of frame 10.
    EXPECT_EQ(first->data[210], first->data[10]) << "the loop guard";
    EXPECT_EQ(song->instruments[0].samples[1]->data[4], 9 * 256);
    EXPECT_EQ(song->instruments[1].samples[0]->data[6], -3 * 256);
    // An ADPCM sample on its own gives no notice.
    EXPECT_EQ(songLoadNotice, nullptr);
}

// Writes the same module in the current layout and in two older versions, and requires identical
// patterns, sample data and rendered peak.
TEST(Loader, OldLayoutsLoadAndPlayLikeTheCurrentOne) {
    XmFile module = FourInstrumentModule();
    AddPattern(module, 12);
    module.orders = {0, 1, 0};
    // A volume slide in pattern 1, and a 16-bit second sample for instrument 2 mapped at note 60,
    // give the older layouts more to get right.
    CellAt(module, 1, 5, 2) = XmCell{61, 3, 0x30, EffectVolumeSlide, 0x02};
    module.instruments[1].samples.push_back(FlatSample(33, -5, 16));
    module.instruments[1].keymap[60] = 1;
    std::vector<uint8_t> current = WriteXmFile(module);
    SongPtr reference(LoadModuleBytes(current));
    ASSERT_TRUE(reference) << songLoadError;
    for (int version : {0x0102, 0x0103}) {
        module.version = version;
        std::vector<uint8_t> old = WriteXmFile(module);
        // The 0x0102 layout comes out two bytes shorter; the 0x0103 layout is the same size.
        ASSERT_EQ(old.size(), current.size() - (version == 0x0102 ? 2 : 0));
        SongPtr song(LoadModuleBytes(old));
        ASSERT_TRUE(song) << version << ": " << songLoadError;
        EXPECT_EQ(songLoadNotice, nullptr) << version;
        ASSERT_EQ(song->patternCount, 2);
        for (int p = 0; p < 2; p++) {
            ASSERT_EQ(song->patterns[p].rows, reference->patterns[p].rows) << version;
            EXPECT_EQ(std::memcmp(song->patterns[p].cells, reference->patterns[p].cells,
                                  sizeof(PatternCell) * (size_t)song->patterns[p].rows * 4),
                      0)
                << version << " pattern " << p;
        }
        for (int i = 0; i < 4; i++) {
            const Instrument& a = song->instruments[i];
            const Instrument& b = reference->instruments[i];
            ASSERT_EQ(a.sampleCount, b.sampleCount) << version;
            for (int s = 0; s < a.sampleCount; s++) {
                ASSERT_EQ(a.samples[s]->length, b.samples[s]->length) << version;
                // Compares length + 1 entries, so the guard value after the last frame is compared
                // too.
                EXPECT_EQ(std::memcmp(a.samples[s]->data, b.samples[s]->data, 2 * (a.samples[s]->length + 1)),
                          0)
                    << version << " instrument " << i << " sample " << s;
            }
        }
        // Both files are loaded and rendered for a second and must reach the same peak.
        EXPECT_EQ(PeakOf(old), PeakOf(current)) << version;
    }
}

// Loads the embedded song directly through the reader and LoadXm, then checks its shape.
TEST(Loader, EmbeddedSongLoadsCompletely) {
    if (embeddedSongSize == 0) GTEST_SKIP() << "this build has no embedded song";
    // With no bytes set, the memory source serves the embedded song.
    SetMemoryFileBytes(nullptr, 0);
    UseMemoryFileSource();
    ModuleReader* reader = ReaderOpen(nullptr);
    ASSERT_NE(reader, nullptr);
    // LoadXm fills the zeroed Song it is given and returns 1 on success.
    Song* raw = (Song*)calloc(1, sizeof(Song));
    ASSERT_EQ(LoadXm(raw, reader), 1) << songLoadError;
    // The reader's position must equal the embedded song's size, so no trailing bytes are left
    // unread.
    EXPECT_EQ(ReaderTell(reader), (int32_t)embeddedSongSize)
        << "the loader reads the module to its last byte";
    ReaderClose(reader);
    // From here on the SongPtr holds the song.
    SongPtr song(raw);
    EXPECT_EQ(song->channelCount, 12);
    EXPECT_EQ(song->patternCount, 22);
    EXPECT_EQ(song->instrumentCount, 28);
    EXPECT_EQ(song->songLength, 51);
    EXPECT_EQ(song->restartPosition, 0);
    EXPECT_EQ(song->flags & LinearFrequencyTable, LinearFrequencyTable);
    EXPECT_EQ(song->defaultSpeed, 6);
    EXPECT_EQ(song->defaultBpm, 132);
    const int rows[22] = {32, 96, 48, 52, 52, 64, 52,  52,  52, 56, 52,
                          64, 52, 49, 12, 64, 64, 116, 112, 66, 52, 64};
    for (int p = 0; p < 22; p++) EXPECT_EQ(song->patterns[p].rows, rows[p]) << "pattern " << p;
    int looped = 0;
    for (int i = 0; i < 28; i++) {
        EXPECT_EQ(song->instruments[i].sampleCount, 1);
        // Counts the instruments whose only sample loops.
        looped += song->instruments[i].samples[0]->loopMode != LoopNone;
    }
    EXPECT_EQ(looped, 21);
}

} // namespace
