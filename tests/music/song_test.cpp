// The embedded song: its structure read straight from the module bytes (not through the player's loader),
// its order clock as xmrender prints it, and its level once mixed.
#include "music/player.h"
#include "music/song_data.h"
#include "order_times.h"
#include "tests/music/song_fixture.h"
#include "tools/loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// Little-endian reads over the module bytes; reading past the end sets overrun and gives zeros.
struct ByteReader {
    const unsigned char* data;
    size_t size;
    size_t position;
    bool overrun;

    unsigned U8() {
        if (position >= size) {
            overrun = true;
            return 0;
        }
        return data[position++];
    }
    unsigned U16() {
        unsigned low = U8();
        return low | U8() << 8;
    }
    uint32_t U32() {
        uint32_t low = U16();
        return low | (uint32_t)U16() << 16;
    }
    std::string Text(size_t n) {
        std::string text;
        for (size_t i = 0; i < n; i++) text += (char)U8();
        return text;
    }
};

bool Blank(const std::string& name) {
    return name.find_first_not_of(std::string(" \0", 2)) == std::string::npos;
}

struct SampleHeader {
    uint32_t length, loopStart, loopLength;
    unsigned type;
};

// Everything the structure tests look at, gathered in one pass over the file.
struct Layout {
    std::string id, moduleName, trackerName;
    unsigned marker, version;
    uint32_t headerSize;
    unsigned songLength, restart, channels, patterns, instruments, flags, speed, bpm;
    std::vector<int> patternRows;
    std::vector<int> patternsUnpackingExactly; // 1 when the cells used exactly the packed size
    std::vector<unsigned> samplesPerInstrument;
    std::vector<SampleHeader> samples;
    size_t end;
    bool overrun;
};

Layout ReadLayout() {
    ByteReader in = {embeddedSong, embeddedSongSize, 0, false};
    Layout m = {};
    m.id = in.Text(17);
    m.moduleName = in.Text(20);
    m.marker = in.U8();
    m.trackerName = in.Text(20);
    m.version = in.U16();
    m.headerSize = in.U32();
    m.songLength = in.U16();
    m.restart = in.U16();
    m.channels = in.U16();
    m.patterns = in.U16();
    m.instruments = in.U16();
    m.flags = in.U16();
    m.speed = in.U16();
    m.bpm = in.U16();
    in.position = 60 + m.headerSize;
    for (unsigned p = 0; p < m.patterns; p++) {
        size_t start = in.position;
        uint32_t headerLength = in.U32();
        in.U8();
        m.patternRows.push_back(in.U16());
        unsigned packedSize = in.U16();
        in.position = start + headerLength;
        size_t dataStart = in.position;
        for (unsigned cell = 0; cell < m.patternRows.back() * m.channels; cell++) {
            unsigned b = in.U8();
            unsigned fields = b & 0x80 ? __builtin_popcount(b & 31) : 4;
            in.position += fields;
        }
        m.patternsUnpackingExactly.push_back(in.position - dataStart == packedSize);
        in.position = dataStart + packedSize;
    }
    for (unsigned i = 0; i < m.instruments; i++) {
        size_t start = in.position;
        uint32_t size = in.U32();
        in.Text(23);
        unsigned count = in.U16();
        m.samplesPerInstrument.push_back(count);
        in.position = start + size;
        std::vector<SampleHeader> own;
        for (unsigned s = 0; s < count; s++) {
            SampleHeader h;
            h.length = in.U32();
            h.loopStart = in.U32();
            h.loopLength = in.U32();
            in.U16();
            h.type = in.U8();
            in.Text(25);
            own.push_back(h);
        }
        for (const SampleHeader& h : own) {
            in.position += h.length;
            m.samples.push_back(h);
        }
    }
    m.end = in.position;
    m.overrun = in.overrun;
    return m;
}

// No finding: each one is listed on a line of its own, under how many there are and what they are.
void ExpectNone(const std::vector<std::string>& found, const char* what) {
    std::string list;
    for (const std::string& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << found.size() << " " << what << ":" << list;
}

// The embedded song through the player's own loader.
Song* LoadEmbeddedSong() {
    SetMemoryFileBytes(nullptr, 0);
    UseMemoryFileSource();
    return LoadSong(nullptr);
}

#define SKIP_WITHOUT_SONG()                                                                                  \
    if (embeddedSongSize == 0) GTEST_SKIP() << "built without the composer: no embedded song"

TEST(EmbeddedSong, HeaderHoldsTheValuesTheScenesAreTimedTo) {
    SKIP_WITHOUT_SONG();
    Layout m = ReadLayout();
    EXPECT_EQ(m.id, "Extended Module: ");
    EXPECT_TRUE(Blank(m.moduleName));
    EXPECT_TRUE(Blank(m.trackerName));
    EXPECT_EQ(m.marker, 0x1Au);
    EXPECT_EQ(m.version, 0x0104u);
    struct Field {
        const char* name;
        unsigned value, expected;
    } fields[] = {{"song length", m.songLength, 51},
                  {"restart", m.restart, 0},
                  {"channels", m.channels, 12},
                  {"patterns", m.patterns, 22},
                  {"instruments", m.instruments, 28},
                  {"linear", m.flags & 1, 1},
                  {"speed", m.speed, 6},
                  {"bpm", m.bpm, 132}};
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

TEST(EmbeddedSong, PatternsInstrumentsAndSamplesFillTheFileExactly) {
    SKIP_WITHOUT_SONG();
    Layout m = ReadLayout();
    const std::vector<int> rows = {32, 96, 48, 52, 52, 64, 52,  52,  52, 56, 52,
                                   64, 52, 49, 12, 64, 64, 116, 112, 66, 52, 64};
    EXPECT_EQ(m.patternRows, rows);
    EXPECT_EQ(m.patternsUnpackingExactly, std::vector<int>(22, 1));
    EXPECT_EQ(m.samplesPerInstrument, std::vector<unsigned>(28, 1));
    int looped = 0;
    for (size_t i = 0; i < m.samples.size(); i++) {
        const SampleHeader& s = m.samples[i];
        EXPECT_EQ(s.type & 0x10, 0u) << "sample " << i << " must be 8-bit";
        EXPECT_GT(s.length, 0u) << "sample " << i;
        if (s.type & 3) {
            looped++;
            EXPECT_GT(s.loopLength, 0u) << "sample " << i;
            EXPECT_LE(s.loopStart + s.loopLength, s.length) << "sample " << i;
            // A ping-pong loop turning at frame 0 would step before the sample's data.
            if (s.type & 2) {
                EXPECT_GT(s.loopStart, 0u) << "sample " << i;
            }
        }
    }
    EXPECT_EQ(looped, 21);
    EXPECT_FALSE(m.overrun);
    EXPECT_EQ(m.end, (size_t)embeddedSongSize) << "the last sample's data end the file";
    EXPECT_LE(embeddedSongSize, 128u * 1024u);
}

// First song time at which each order is heard: exact up to order 37, where the scenes change; the fills
// and the ring-out after it only need to be near.
TEST(EmbeddedSong, XmrenderClockMatchesTheScheduleLineByLine) {
    SKIP_WITHOUT_SONG();
    std::string command = std::string(TLV_BUILD_DIR) + "/xmrender --clock";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<long> heard(256, -1);
    int order, row;
    long ms;
    char line[256];
    int lines = 0;
    while (fgets(line, sizeof line, pipe)) {
        ASSERT_EQ(std::sscanf(line, "order %d row %d ms %ld", &order, &row, &ms), 3) << line;
        ASSERT_TRUE(order >= 0 && order < 256);
        if (heard[order] < 0) heard[order] = ms;
        lines++;
    }
    int status = pclose(pipe);
    if (lines == 0) GTEST_SKIP() << "no xmrender in " << TLV_BUILD_DIR << " (status " << status << ")";
    struct Case {
        int order;
        long ms, tolerance;
    } cases[] = {
        {1, 3457, 0},     {2, 6893, 0},     {3, 17226, 0},   {7, 39179, 0},   {9, 51676, 0},
        {10, 58570, 0},   {14, 82233, 0},   {16, 95167, 0},  {17, 100749, 0}, {20, 120122, 0},
        {21, 125724, 0},  {24, 144678, 0},  {25, 157155, 0}, {26, 164258, 0}, {27, 176319, 0},
        {28, 183194, 0},  {30, 196981, 0},  {32, 210749, 0}, {35, 227975, 0}, {37, 239180, 0},
        {38, 250233, 20}, {43, 254545, 20},
    };
    for (const Case& c : cases) EXPECT_NEAR(heard[c.order], c.ms, c.tolerance) << "order " << c.order;
    // The composer's table, which times the scene tests, is the player's clock wherever the scenes change.
    ASSERT_GE(orderStartCount, 38);
    for (int o = 0; o <= 37; o++) EXPECT_EQ(heard[o], (long)orderStartMs[o]) << "order " << o;
    for (int o = 1; o <= 43; o++)
        EXPECT_GT(heard[o], heard[o - 1]) << "orders are heard in turn, order " << o;
}

// The whole run as the demo plays it, mixed offline: nothing reaches the 16-bit limits, the loudest
// moment keeps headroom, no second is silent, and both channels carry the music.
TEST(EmbeddedSong, FullRenderKeepsHeadroomAndNeverFallsSilent) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    StartOfflineRender(song, 44100);
    const int blockFrames = BlockFramesForRate(44100);
    std::vector<short> pcm((size_t)blockFrames * 2);
    int peak = 0, limitHits = 0, silentSeconds = 0, seconds = 0;
    double energy[2] = {0, 0}, second = 0;
    long frames = 0, framesInSecond = 0;
    PositionRecord record = {};
    while (record.timeMs <= 267000 && frames < 300L * 44100) {
        record = RenderBlock(song, pcm.data());
        for (int i = 0; i < blockFrames * 2; i++) {
            int v = pcm[i];
            limitHits += v == 32767 || v == -32768;
            peak = std::max(peak, std::abs(v));
            energy[i & 1] += (double)v * v;
            second += (double)v * v;
        }
        frames += blockFrames;
        framesInSecond += blockFrames;
        if (framesInSecond >= 44100) {
            silentSeconds += std::sqrt(second / (2.0 * framesInSecond)) < 100.0; // -50 dBFS
            seconds++;
            second = 0;
            framesInSecond = 0;
        }
    }
    FreeSong(song);
    EXPECT_EQ(record.order, 43) << "the song clock passes 267,000 ms in the ring-out";
    EXPECT_EQ(record.row, 22);
    EXPECT_EQ(limitHits, 0);
    EXPECT_LT(peak, 26000) << "about 2 dB of headroom at the loudest moment";
    EXPECT_EQ(silentSeconds, 0) << "of " << seconds << " seconds";
    double left = std::sqrt(energy[0] / frames), right = std::sqrt(energy[1] / frames);
    EXPECT_GT(std::min(left, right), 1000.0);
    EXPECT_LT(std::fabs(20.0 * std::log10(left / right)), 3.0) << "left and right within 3 dB";
}

// Simulated row by row as the demo plays it: when a new order starts and its pattern does not start a
// note on a channel at row 0 (the cell is empty or only keys the note off; a volume or effect there ties
// the old note on on purpose), the note still sounding there must be gone within 16 rows, unless the
// pattern strikes a new note on that channel first.
// A pattern follows different patterns in different orders, so a held note would hang over chords it was
// never written for.
TEST(EmbeddedSong, NoNoteRingsOnIntoAnOrderThatLeavesItsChannelEmpty) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    StartOfflineRender(song, 44100);
    const int blockFrames = BlockFramesForRate(44100);
    const int channelCount = song->channelCount;
    std::vector<short> pcm((size_t)blockFrames * 2);
    struct Watch {
        bool on;
        int note;
    };
    std::vector<Watch> watch(channelCount, Watch{false, 0});
    auto audible = [](int c) {
        const Voice* voice = channels[c].voice;
        return voice && voice->sample && voice->volume >= 2; // of 127: about 36 dB under a full note
    };
    int order = -1, row = 0;
    std::vector<std::string> rings;
    PositionRecord record = {};
    while (record.timeMs <= 267000 && order < song->songLength) {
        record = RenderBlock(song, pcm.data());
        const Pattern& pattern = song->patterns[song->orderTable[record.order]];
        if (record.order != order) {
            order = record.order;
            row = record.row;
            for (int c = 0; c < channelCount; c++) {
                const PatternCell& cell = pattern.cells[c];
                bool keyOffOrNothing = !cell.note || cell.note == 255;
                bool empty =
                    keyOffOrNothing && !cell.instrument && !cell.volume && !cell.effect && !cell.parameter;
                watch[c] = Watch{empty && audible(c), channels[c].note + 1};
            }
            continue;
        }
        for (int r = row + 1; r <= record.row && r < pattern.rows; r++)
            for (int c = 0; c < channelCount; c++)
                if (pattern.cells[r * channelCount + c].note) watch[c].on = false;
        row = record.row;
        for (int c = 0; c < channelCount; c++) {
            if (!watch[c].on) continue;
            if (!audible(c)) {
                watch[c].on = false;
            } else if (row >= 16) {
                rings.push_back("order " + std::to_string(order) + " channel " + std::to_string(c) +
                                " note " + std::to_string(watch[c].note));
                watch[c].on = false;
            }
        }
    }
    FreeSong(song);
    ExpectNone(rings, "notes ring on 16 rows into an order");
}

// The dynamics as xmrender measures them: the breakdown (orders 30-31) well under the hall and the walker
// (24-29), the credits (32-34) at the height of the piece, above the theme's first statement (4-6) and the
// grooves, and the ending faded out: the last 1.5 s at least 12 dB under the finale (35-37).
TEST(EmbeddedSong, BreakdownDropsCreditsClimbAndTheEndingFades) {
    SKIP_WITHOUT_SONG();
    std::string command = std::string(TLV_BUILD_DIR) + "/xmrender --levels";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<double> power(64, 0.0), weight(64, 0.0);
    double tail = 1.0;
    int lastOrder = -1;
    long lastMs = 0;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        int order, pattern;
        long ms;
        double level;
        if (std::sscanf(line, "last 1.5 s level %lf dB", &level) == 1) {
            tail = level;
            continue;
        }
        if (std::strncmp(line, "whole loudness", 14) == 0) continue;
        ASSERT_EQ(std::sscanf(line, "order %d pattern %d ms %ld level %lf dB", &order, &pattern, &ms, &level),
                  4)
            << line;
        ASSERT_TRUE(order >= 0 && order < 64);
        if (lastOrder >= 0) weight[lastOrder] = (double)(ms - lastMs);
        power[order] = std::pow(10.0, level / 10.0);
        lastOrder = order;
        lastMs = ms;
    }
    int status = pclose(pipe);
    if (lastOrder < 0) GTEST_SKIP() << "no xmrender in " << TLV_BUILD_DIR << " (status " << status << ")";
    ASSERT_EQ(lastOrder, 43);
    ASSERT_LT(tail, 0.0) << "no last 1.5 s line";
    // Level of orders first..last together, each weighted by how long it plays.
    auto span = [&](int first, int last) {
        double sum = 0, time = 0;
        for (int o = first; o <= last; o++) sum += power[o] * weight[o], time += weight[o];
        return 10.0 * std::log10(sum / time);
    };
    double theme = span(4, 6), grooves = span(24, 29), breakdown = span(30, 31), credits = span(32, 34),
           finale = span(35, 37);
    EXPECT_LT(breakdown, grooves - 4.0);
    EXPECT_GT(credits, grooves + 1.0);
    EXPECT_GT(credits, theme + 0.5) << "the same patterns, lifted by the breakdown's swell";
    EXPECT_LT(tail, finale - 12.0);
}

// Read from the patterns: whenever the bass or a voice above it strikes, the voice does not sit a semitone
// (in any octave) above the bass, the minor ninth that a bass step off the chord puts under a held tune;
// and no two chord voices struck together are a semitone apart, the cluster a major seventh chord makes
// with its root on top of the seventh. Tuned instruments only: those the module plays at more than four
// different notes (a drum or a noise sits on one or two).
TEST(EmbeddedSong, NoMinorNinthOverTheBassAndNoSemitoneInAChord) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int channelCount = song->channelCount, bassChannel = 4, firstChordVoice = 5, lastChordVoice = 7;
    std::vector<std::vector<bool>> seen(256, std::vector<bool>(97, false));
    std::vector<int> notes(256, 0);
    for (int p = 0; p < song->patternCount; p++)
        for (int i = 0; i < song->patterns[p].rows * channelCount; i++) {
            const PatternCell& cell = song->patterns[p].cells[i];
            if (cell.note >= 1 && cell.note <= 96 && !seen[cell.instrument][cell.note]) {
                seen[cell.instrument][cell.note] = true;
                notes[cell.instrument]++;
            }
        }
    std::vector<std::string> clashes;
    for (int p = 0; p < song->patternCount; p++) {
        const Pattern& pattern = song->patterns[p];
        std::vector<int> held(channelCount, 0); // the note each channel holds; 0 after a key off
        for (int r = 0; r < pattern.rows; r++) {
            for (int c = bassChannel; c < channelCount; c++) {
                const PatternCell& cell = pattern.cells[r * channelCount + c];
                if (cell.note == 255) held[c] = 0;
                if (cell.note >= 1 && cell.note <= 96) held[c] = notes[cell.instrument] > 4 ? cell.note : 0;
            }
            bool bassStrikes = pattern.cells[r * channelCount + bassChannel].note != 0;
            for (int c = bassChannel + 1; c < channelCount; c++) {
                bool strikes = pattern.cells[r * channelCount + c].note != 0;
                if (!held[bassChannel] || !held[c] || !(bassStrikes || strikes)) continue;
                if ((held[c] - held[bassChannel] + 120) % 12 == 1)
                    clashes.push_back("pattern " + std::to_string(p) + " row " + std::to_string(r) +
                                      " channel " + std::to_string(c) + " over the bass");
            }
            for (int a = firstChordVoice; a <= lastChordVoice; a++)
                for (int b = a + 1; b <= lastChordVoice; b++) {
                    int x = pattern.cells[r * channelCount + a].note,
                        y = pattern.cells[r * channelCount + b].note;
                    if (x >= 1 && x <= 96 && y >= 1 && y <= 96 && std::abs(x - y) == 1)
                        clashes.push_back("pattern " + std::to_string(p) + " row " + std::to_string(r) +
                                          " channels " + std::to_string(a) + " and " + std::to_string(b));
                }
        }
    }
    FreeSong(song);
    ExpectNone(clashes, "wrong notes");
}

// Read from the patterns: while the bass holds a note, no other tuned channel holds one under 150 Hz (D3)
// a semitone from it in any octave, whose partials would beat against the bass's where the groove's
// weight is (an A2 drone over a Bb1 bass beats at 6.5 Hz).
TEST(EmbeddedSong, NothingLowBeatsAgainstTheBass) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int channelCount = song->channelCount, bassChannel = 4, highestLowNote = 39; // D-3
    std::vector<std::string> beats;
    for (int p = 0; p < song->patternCount; p++) {
        const Pattern& pattern = song->patterns[p];
        std::vector<int> held(channelCount, 0);
        for (int r = 0; r < pattern.rows; r++) {
            for (int c = bassChannel; c < channelCount; c++) {
                const PatternCell& cell = pattern.cells[r * channelCount + c];
                if (cell.note == 255) held[c] = 0;
                if (cell.note >= 1 && cell.note <= 96) held[c] = cell.note;
            }
            for (int c = bassChannel + 1; c < channelCount; c++) {
                if (!held[bassChannel] || !held[c] || held[c] > highestLowNote) continue;
                int apart = (held[c] - held[bassChannel] + 120) % 12;
                if (apart == 1 || apart == 11)
                    beats.push_back("pattern " + std::to_string(p) + " row " + std::to_string(r) +
                                    " channel " + std::to_string(c));
            }
        }
    }
    FreeSong(song);
    ExpectNone(beats, "rows beat");
}

// Read from the patterns: the chord voices move as singers would, each to a near tone of the next chord
// rather than all in parallel. Wherever two or more chord voices (channels 5-7) strike together, each
// one's step from the note it struck last in the pattern is at most 4 semitones.
TEST(EmbeddedSong, ChordVoicesMoveToTheNearestTone) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int channelCount = song->channelCount, firstVoice = 5, lastVoice = 7;
    std::vector<std::string> leaps;
    for (int p = 0; p < song->patternCount; p++) {
        const Pattern& pattern = song->patterns[p];
        std::vector<int> last(channelCount, 0);
        for (int r = 0; r < pattern.rows; r++) {
            const PatternCell* row = &pattern.cells[r * channelCount];
            int striking = 0;
            for (int c = firstVoice; c <= lastVoice; c++) striking += row[c].note >= 1 && row[c].note <= 96;
            if (striking < 2) continue; // one voice alone plays a line, not a chord
            for (int c = firstVoice; c <= lastVoice; c++) {
                int note = row[c].note;
                if (note < 1 || note > 96) continue;
                if (last[c] && std::abs(note - last[c]) > 4)
                    leaps.push_back("pattern " + std::to_string(p) + " row " + std::to_string(r) +
                                    " channel " + std::to_string(c) + ": " +
                                    std::to_string(std::abs(note - last[c])));
                last[c] = note;
            }
        }
    }
    FreeSong(song);
    ExpectNone(leaps, "leaps");
}

// ---------------------------------------------------------------------------------------------------
// Loudness through time: the song rendered as the demo plays it, each block's K-weighted energy kept
// with the order it ends in, so that any stretch (an order, a range of orders, the loudest few seconds
// of a range) can be measured afterwards; and, millisecond by millisecond, its energy in all and in the
// band where the ear hears a drum's crack (1-5 kHz), with the frame at which each row starts.
// ---------------------------------------------------------------------------------------------------

// The octave bands the low end is weighed in, by centre frequency.
const double OctaveCentres[3] = {63.0, 125.0, 500.0};

struct LoudnessBlock {
    int order, row;
    double weighted; // K-weighted squares of both sides
    int frames;
    double leftLeft, rightRight, leftRight; // for the stereo correlation
    double octave[3];                       // squares of both sides in each of OctaveCentres' bands
};

struct RowStart {
    int order, row;
    int64_t frame;
    int held[12]; // the note (1-based) each channel last struck as the row begins
};

struct SongRender {
    std::vector<LoudnessBlock> blocks;
    std::vector<double> crack; // 1-5 kHz squares of both sides, per BinFrames frames
    std::vector<double> level; // squares of both sides, per BinFrames frames
    std::vector<RowStart> rows;
};
const int BinFrames = 44;

// Where the ticks fall in the rendered frames, kept by the tick handler.
struct TickLog {
    int64_t tickStart;
    int lastTickFrames;
    std::vector<RowStart>* rows;
} tickLog;

int LogRowTicks(Song* song) {
    tickLog.tickStart += tickLog.lastTickFrames;
    bool rowTick = song->tick == 0;
    RowStart start = {0, 0, tickLog.tickStart, {}};
    for (int c = 0; c < 12; c++) start.held[c] = channels[c].note + 1;
    int ticks = SongTick(song);
    start.order = song->order, start.row = song->row;
    if (rowTick) tickLog.rows->push_back(start);
    tickLog.lastTickFrames = song->samplesPerTick > 0 ? song->samplesPerTick : 1;
    return ticks;
}

// Second-order high and low passes (Butterworth, bilinear transform) at a corner frequency.
Biquad Pass(double hz, bool high) {
    const double pi = 3.14159265358979323846;
    double w = 2.0 * pi * hz / 44100.0, alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w);
    double a0 = 1.0 + alpha, side = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    return Biquad{side / a0, (high ? -2.0 : 2.0) * side / a0, side / a0, -2.0 * c / a0, (1.0 - alpha) / a0, 0,
                  0};
}

// The whole run with only the channels of heard (a bit per channel; all when 0), rendered once per set.
const SongRender& RenderSong(uint32_t heard = 0) {
    static std::list<std::pair<uint32_t, SongRender>> renders; // references stay valid
    for (const auto& r : renders)
        if (r.first == heard) return r.second;
    renders.push_back({heard, SongRender{}});
    SongRender& render = renders.back().second;
    Song* song = LoadEmbeddedSong();
    if (!song) {
        ADD_FAILURE() << songLoadError;
        return render;
    }
    StartOfflineRender(song, 44100);
    mutedChannels = heard ? ~heard : 0;
    tickLog = TickLog{0, 0, &render.rows};
    song->tickHandler = LogRowTicks;
    const int blockFrames = BlockFramesForRate(44100);
    std::vector<short> pcm((size_t)blockFrames * 2);
    Biquad shelf[2], highPass[2], bandLow[2], bandHigh[2], octave[2][3][4];
    for (int side = 0; side < 2; side++) {
        KWeighting(44100, &shelf[side], &highPass[side]);
        bandLow[side] = Pass(1000.0, true);
        bandHigh[side] = Pass(5000.0, false);
        // An octave band: fourth-order edges half an octave either side of the centre.
        for (int o = 0; o < 3; o++)
            for (int k = 0; k < 4; k++)
                octave[side][o][k] =
                    Pass(OctaveCentres[o] * (k < 2 ? std::sqrt(0.5) : std::sqrt(2.0)), k < 2);
    }
    PositionRecord record = {};
    int64_t frame = 0;
    double crack = 0, level = 0;
    while (record.timeMs <= 267000 && frame < 300 * 44100) {
        record = RenderBlock(song, pcm.data());
        LoudnessBlock block = {record.order, record.row, 0, blockFrames, 0, 0, 0, {0, 0, 0}};
        for (int i = 0; i < blockFrames * 2; i++) {
            double k = Filter(&highPass[i & 1], Filter(&shelf[i & 1], pcm[i]));
            block.weighted += k * k;
            if (i & 1) {
                block.leftLeft += (double)pcm[i - 1] * pcm[i - 1];
                block.rightRight += (double)pcm[i] * pcm[i];
                block.leftRight += (double)pcm[i - 1] * pcm[i];
            }
            // The bands only for the whole mix: no test weighs one channel's.
            for (int o = 0; o < 3 && !heard; o++) {
                double y = pcm[i];
                for (Biquad& f : octave[i & 1][o]) y = Filter(&f, y);
                block.octave[o] += y * y;
            }
            double b = Filter(&bandHigh[i & 1], Filter(&bandLow[i & 1], pcm[i]));
            crack += b * b;
            level += (double)pcm[i] * pcm[i];
            if ((i & 1) && (frame + i / 2 + 1) % BinFrames == 0) {
                render.crack.push_back(crack), render.level.push_back(level);
                crack = level = 0;
            }
        }
        frame += blockFrames;
        render.blocks.push_back(block);
    }
    mutedChannels = 0;
    FreeSong(song);
    return render;
}

const std::vector<LoudnessBlock>& RenderLoudness(uint32_t heard = 0) {
    return RenderSong(heard).blocks;
}

// Loudness of the blocks from first up to (not including) end.
double BlocksLufs(const std::vector<LoudnessBlock>& blocks, size_t first, size_t end) {
    double weighted = 0, frames = 0;
    for (size_t b = first; b < end && b < blocks.size(); b++)
        weighted += blocks[b].weighted, frames += blocks[b].frames;
    return Lufs(weighted, frames);
}

// The first block of an order and the block after the last one of a later order (the range [first, last]).
std::pair<size_t, size_t> OrderBlocks(const std::vector<LoudnessBlock>& blocks, int first, int last) {
    size_t begin = 0;
    while (begin < blocks.size() && blocks[begin].order < first) begin++;
    size_t end = begin;
    while (end < blocks.size() && blocks[end].order >= first && blocks[end].order <= last) end++;
    return {begin, end};
}

double OrdersLufs(const std::vector<LoudnessBlock>& blocks, int first, int last) {
    auto range = OrderBlocks(blocks, first, last);
    return BlocksLufs(blocks, range.first, range.second);
}

// The loudest stretch of seconds wholly inside orders first..last (the whole range when it is shorter).
double LoudestLufs(const std::vector<LoudnessBlock>& blocks, int first, int last, double seconds) {
    auto range = OrderBlocks(blocks, first, last);
    size_t length = (size_t)std::lround(seconds * 44100 / BlockFramesForRate(44100));
    if (range.second - range.first <= length) return BlocksLufs(blocks, range.first, range.second);
    double loudest = -200;
    for (size_t b = range.first; b + length <= range.second; b++)
        loudest = std::max(loudest, BlocksLufs(blocks, b, b + length));
    return loudest;
}

// The end is the peak of the piece: the loudest 3 s of the credits and the finale (orders 32-37) stand at
// least 1 LU above the loudest 3 s before them (the swells of orders 8 and 20 among them); the finale's
// grooves (35-36) carry the credits' level, 1 LU over the same patterns at orders 10-11; and its last
// phrase (order 37), heard nowhere else, is the fullest pattern of the song, every channel playing, and
// the loudest order up to there.
TEST(EmbeddedSong, TheEndIsThePeakOfThePiece) {
    SKIP_WITHOUT_SONG();
    const std::vector<LoudnessBlock>& mix = RenderLoudness();
    double before = LoudestLufs(mix, 0, 31, 3.0), end = LoudestLufs(mix, 32, 37, 3.0);
    EXPECT_GT(end, before + 1.0) << "loudest 3 s: " << before << " LUFS before order 32, " << end << " after";
    EXPECT_GT(OrdersLufs(mix, 35, 36), OrdersLufs(mix, 10, 11) + 1.0);
    double last = OrdersLufs(mix, 37, 37);
    for (int o = 0; o < 37; o++) EXPECT_GT(last, OrdersLufs(mix, o, o)) << "order " << o;
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const Pattern& pattern = song->patterns[song->orderTable[37]];
    int playing = 0;
    for (int c = 0; c < song->channelCount; c++) {
        bool strikes = false;
        for (int r = 0; r < pattern.rows; r++) {
            int note = pattern.cells[r * song->channelCount + c].note;
            strikes |= note >= 1 && note <= 96;
        }
        playing += strikes;
    }
    FreeSong(song);
    EXPECT_EQ(playing, 12) << "channels playing in order 37";
}

// The fills (orders 38-42) are one pattern played five times, and each time it is heard at least 0.5 LU
// louder than the time before: the pattern sets no global volume at its start but slides it up, so the
// level it ends on carries into its next repeat.
TEST(EmbeddedSong, EachRepeatOfTheFillBuildsOnTheOneBefore) {
    SKIP_WITHOUT_SONG();
    const std::vector<LoudnessBlock>& mix = RenderLoudness();
    for (int o = 39; o <= 42; o++)
        EXPECT_GT(OrdersLufs(mix, o, o), OrdersLufs(mix, o - 1, o - 1) + 0.5) << "order " << o;
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const Pattern& fill = song->patterns[song->orderTable[38]];
    bool resets = false, rises = false;
    for (int i = 0; i < fill.rows * song->channelCount; i++) {
        const PatternCell& cell = fill.cells[i];
        resets |= i < song->channelCount && cell.effect == 0x10;
        rises |= cell.effect == 0x11 && cell.parameter >= 0x10;
    }
    for (int o = 39; o <= 42; o++) EXPECT_EQ(song->orderTable[o], song->orderTable[38]) << "order " << o;
    FreeSong(song);
    EXPECT_FALSE(resets) << "a global volume at row 0 would start every repeat at one level";
    EXPECT_TRUE(rises);
}

// The opening is a quiet statement, at least 4 LU under the main theme (orders 4-6); when the drums come
// in at order 2 the music lifts: no second of it up to 15 s is quieter than the opening.
TEST(EmbeddedSong, TheOpeningIsQuietAndTheDrumsLiftIt) {
    SKIP_WITHOUT_SONG();
    const std::vector<LoudnessBlock>& mix = RenderLoudness();
    double opening = OrdersLufs(mix, 0, 1);
    EXPECT_LT(opening, OrdersLufs(mix, 4, 6) - 4.0);
    const double blockSeconds = BlockFramesForRate(44100) / 44100.0;
    size_t second = (size_t)std::lround(1.0 / blockSeconds), until = (size_t)(15.0 / blockSeconds);
    double quietest = 0;
    size_t at = 0;
    for (size_t b = OrderBlocks(mix, 2, 2).first; b + second <= until; b++)
        if (BlocksLufs(mix, b, b + second) < quietest) quietest = BlocksLufs(mix, b, b + second), at = b;
    EXPECT_GE(quietest, opening) << "the second from " << at * blockSeconds << " s";
}

// The orders where kick, bass and lead all play: the kick's instrument on channel 0, notes on the bass
// (channel 4) and on the lead (channel 9).
std::vector<int> FullBandOrders(const Song* song) {
    std::vector<int> orders;
    for (int o = 0; o < song->songLength && o <= 43; o++) {
        const Pattern& pattern = song->patterns[song->orderTable[o]];
        bool kick = false, bass = false, lead = false;
        for (int r = 0; r < pattern.rows; r++) {
            const PatternCell* row = &pattern.cells[r * song->channelCount];
            kick |= row[0].note >= 1 && row[0].note <= 96 && row[0].instrument == 1;
            bass |= row[4].note >= 1 && row[4].note <= 96;
            lead |= row[9].note >= 1 && row[9].note <= 96;
        }
        if (kick && bass && lead) orders.push_back(o);
    }
    return orders;
}

// The lead sits in the band, not on top of it: in every order where kick, bass and lead all play, the
// lead alone (channel 9, with every channel's commands still running) measures at least 6 LU under the
// whole mix.
TEST(EmbeddedSong, TheLeadSitsInTheBand) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    std::vector<int> orders = FullBandOrders(song);
    FreeSong(song);
    EXPECT_GE(orders.size(), 20u);
    const std::vector<LoudnessBlock>& mix = RenderLoudness();
    const std::vector<LoudnessBlock>& lead = RenderLoudness(1u << 9);
    for (int o : orders) {
        double against = OrdersLufs(lead, o, o) - OrdersLufs(mix, o, o);
        EXPECT_LE(against, -6.0) << "order " << o;
    }
}
// The band is wide around its centre: in every order where kick, bass and lead all play, the two sides
// of the mix, sample by sample, correlate at most 0.85 (1 is mono), the chords, arpeggios and echoes
// spread to both sides around the kick, snare, bass and lead.
TEST(EmbeddedSong, TheFullBandIsWide) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    std::vector<int> orders = FullBandOrders(song);
    FreeSong(song);
    const std::vector<LoudnessBlock>& mix = RenderLoudness();
    for (int o : orders) {
        auto range = OrderBlocks(mix, o, o);
        double leftLeft = 0, rightRight = 0, leftRight = 0;
        for (size_t b = range.first; b < range.second; b++)
            leftLeft += mix[b].leftLeft, rightRight += mix[b].rightRight, leftRight += mix[b].leftRight;
        double correlation = leftRight / std::sqrt(leftLeft * rightRight + 1e-9);
        EXPECT_LE(correlation, 0.85) << "order " << o;
    }
}

// The low end carries the groove: over the run, the 63 Hz and the 125 Hz octave bands, where the kick and
// the bass sit, are each no more than 1.5 dB under the 500 Hz band, where the chords and the tunes' lower
// notes sit. The bass is in the middle, so it cannot rise further without narrowing the grooves past the
// width above.
TEST(EmbeddedSong, TheBassBandsStandCloseToTheMids) {
    SKIP_WITHOUT_SONG();
    const std::vector<LoudnessBlock>& mix = RenderLoudness();
    double squares[3] = {0, 0, 0}, frames = 0;
    for (const LoudnessBlock& b : mix) {
        for (int o = 0; o < 3; o++) squares[o] += b.octave[o];
        frames += b.frames;
    }
    double dbfs[3];
    for (int o = 0; o < 3; o++)
        dbfs[o] = 10.0 * std::log10(squares[o] / (2.0 * frames) / (32768.0 * 32768.0));
    EXPECT_GE(dbfs[0], dbfs[2] - 1.5) << "63 Hz against 500 Hz";
    EXPECT_GE(dbfs[1], dbfs[2] - 1.5) << "125 Hz against 500 Hz";
}

// The lead is phrased: of its notes that last two rows or more in the full-band orders' patterns, at least a
// quarter slide into their pitch (tone portamento), sway (vibrato) or stand out (a volume above the line's
// usual one in that pattern), and each of the three is used.
TEST(EmbeddedSong, TheLeadSlidesSwaysAndAccents) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int channelCount = song->channelCount, lead = 9;
    std::vector<bool> counted(song->patternCount, false);
    int notes = 0, shaped = 0, slides = 0, sways = 0, accents = 0;
    for (int o : FullBandOrders(song)) {
        int p = song->orderTable[o];
        if (counted[p]) continue;
        counted[p] = true;
        const Pattern& pattern = song->patterns[p];
        auto cell = [&](int r) { return pattern.cells[r * channelCount + lead]; };
        std::vector<int> volumes(0x51, 0);
        for (int r = 0; r < pattern.rows; r++)
            if (cell(r).note >= 1 && cell(r).note <= 96 && cell(r).volume >= 0x10 && cell(r).volume <= 0x50)
                volumes[cell(r).volume]++;
        int usual = (int)(std::max_element(volumes.begin(), volumes.end()) - volumes.begin());
        for (int r = 0; r < pattern.rows; r++) {
            PatternCell c = cell(r);
            if (c.note < 1 || c.note > 96) continue;
            int end = r + 1;
            while (end < pattern.rows && !cell(end).note) end++;
            if (end - r < 2) continue;
            bool slide = c.effect == 3 || c.effect == 5 || (c.volume & 0xF0) == 0xF0;
            bool sway = false;
            for (int v = r; v < end; v++)
                sway |= cell(v).effect == 4 || cell(v).effect == 6 || (cell(v).volume & 0xF0) == 0xB0;
            bool accent = c.volume >= 0x10 && c.volume <= 0x50 && c.volume > usual;
            notes++;
            shaped += slide || sway || accent;
            slides += slide, sways += sway, accents += accent;
        }
    }
    FreeSong(song);
    EXPECT_GE(shaped * 4, notes) << shaped << " of " << notes << " notes";
    EXPECT_GT(slides, 0);
    EXPECT_GT(sways, 0);
    EXPECT_GT(accents, 0);
}
// The backbeat cuts through: where a clap or a snare is struck at full volume on a beat after the bar's
// first (rows 4, 8 and 12 of a bar: up to order 36 the rows are sixteenths), its first 60 ms in 1-5 kHz carry
// at least as much energy as the rest of the mix there, at the median of each drum's hits.
TEST(EmbeddedSong, ClapAndSnareCutThroughOnTheBackbeat) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int snareChannel = 1;
    const SongRender& drums = RenderSong(1u << snareChannel);
    const SongRender& rest = RenderSong(0xFFFu & ~(1u << snareChannel));
    const size_t bins = (size_t)std::lround(0.060 * 44100 / BinFrames);
    std::vector<double> against[2]; // dB of the drum over the rest: snare, clap
    for (const RowStart& start : drums.rows) {
        if (start.order > 36 || start.row % 4 != 0 || start.row % 16 == 0) continue;
        const Pattern& pattern = song->patterns[song->orderTable[start.order]];
        const PatternCell& cell = pattern.cells[start.row * song->channelCount + snareChannel];
        bool full = cell.volume == 0 || cell.volume == 0x50;
        if (cell.note < 1 || cell.note > 96 || (cell.instrument != 2 && cell.instrument != 3) || !full)
            continue;
        double drum = 0, others = 0;
        for (size_t b = (size_t)(start.frame / BinFrames); b < start.frame / BinFrames + bins; b++)
            if (b < drums.crack.size() && b < rest.crack.size())
                drum += drums.crack[b], others += rest.crack[b];
        against[cell.instrument - 2].push_back(10.0 * std::log10((drum + 1e-9) / (others + 1e-9)));
    }
    FreeSong(song);
    const char* names[2] = {"snare", "clap"};
    for (int d = 0; d < 2; d++) {
        ASSERT_GE(against[d].size(), 10u) << names[d];
        std::sort(against[d].begin(), against[d].end());
        double median = against[d][against[d].size() / 2];
        EXPECT_GE(median, 0.0) << names[d] << " over the rest of the mix, median of " << against[d].size();
    }
}
// A chord change leaves nothing a semitone off ringing: when an order starts a note at row 0 and a channel
// of the band (bass and up) that strikes nothing up to row 2 still holds a note a semitone from it in any
// octave, that leftover is under -45 dBFS by the new order's row 2, heard alone.
TEST(EmbeddedSong, NoReleaseTailRubsASemitoneAgainstTheNextChord) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int channelCount = song->channelCount, firstTuned = 4;
    const std::vector<RowStart>& rows = RenderSong().rows;
    std::vector<std::string> rubs;
    for (size_t i = 0; i + 3 < rows.size(); i++) {
        if (rows[i].row != 0 || (i > 0 && rows[i - 1].order == rows[i].order)) continue;
        if (rows[i + 2].order != rows[i].order || rows[i + 3].order != rows[i].order) continue;
        const Pattern& pattern = song->patterns[song->orderTable[rows[i].order]];
        std::vector<int> struck;
        for (int c = firstTuned; c < channelCount; c++)
            if (pattern.cells[c].note >= 1 && pattern.cells[c].note <= 96)
                struck.push_back(pattern.cells[c].note);
        for (int c = firstTuned; c < channelCount; c++) {
            int held = rows[i].held[c];
            bool strikes = false; // a note of its own by row 2 is what the row is heard with
            for (int r = 0; r <= 2; r++) {
                int note = pattern.cells[r * channelCount + c].note;
                strikes |= note >= 1 && note <= 96;
            }
            if (strikes || held < 1 || held > 96) continue;
            bool semitone = false;
            for (int n : struck) semitone |= (n - held + 120) % 12 == 1 || (held - n + 120) % 12 == 1;
            if (!semitone) continue;
            const SongRender& alone = RenderSong(1u << c);
            double squares = 0;
            int64_t from = rows[i + 2].frame, to = rows[i + 3].frame;
            // The level of the row, from the millisecond energy of the channel alone in every band.
            for (int64_t b = from / BinFrames; b < to / BinFrames && b < (int64_t)alone.level.size(); b++)
                squares += alone.level[b];
            double dbfs = 10.0 * std::log10(squares / (2.0 * (to - from)) / (32768.0 * 32768.0) + 1e-30);
            if (dbfs >= -45.0)
                rubs.push_back("order " + std::to_string(rows[i].order) + " channel " + std::to_string(c) +
                               " note " + std::to_string(held) + " at " + std::to_string((int)dbfs) +
                               " dBFS");
        }
    }
    FreeSong(song);
    ExpectNone(rubs, "tails a semitone off");
}
// A key off at an order's start fades the cymbals-and-effects channel (3), it does not cut it: heard
// alone, the 5 ms from 5 ms after the row begins are at most 10 dB under the 5 ms before it, wherever it
// was sounding (above -60 dBFS) and the new order strikes nothing there.
TEST(EmbeddedSong, AKeyOffAtAnOrderFadesThePercussionTail) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int channel = 3;
    const SongRender& alone = RenderSong(1u << channel);
    auto dbfs = [&](int64_t bin, int bins) {
        double squares = 0;
        for (int64_t b = bin; b < bin + bins && b < (int64_t)alone.level.size(); b++)
            squares += alone.level[b];
        return 10.0 * std::log10(squares / (2.0 * bins * BinFrames) / (32768.0 * 32768.0) + 1e-30);
    };
    std::vector<std::string> cuts;
    for (size_t i = 1; i < alone.rows.size(); i++) {
        const RowStart& start = alone.rows[i];
        if (start.row != 0 || alone.rows[i - 1].order == start.order) continue;
        int note = song->patterns[song->orderTable[start.order]].cells[channel].note;
        if (note >= 1 && note <= 96) continue;
        int64_t bin = start.frame / BinFrames;
        double before = dbfs(bin - 5, 5), after = dbfs(bin + 5, 5);
        if (before > -60.0 && after < before - 10.0)
            cuts.push_back("order " + std::to_string(start.order) + ": " + std::to_string((int)before) +
                           " to " + std::to_string((int)after) + " dBFS");
    }
    FreeSong(song);
    ExpectNone(cuts, "tails cut");
}

// A held note of each looped tonal instrument (the cymbals and wind are noise), at the lowest, middle
// and highest note the song gives it, played alone from its sample with no envelope: its energy above
// the sample's own band (a high pass at 8 kHz or more, past the sample's Nyquist at that pitch), in
// windows of 2 ms (or one period of a low note), peaks at most 8 dB over its median. A loop that turns
// or jumps mid-cycle clicks there at every pass.
TEST(EmbeddedSong, LoopedInstrumentsHoldWithoutTicksAtTheLoop) {
    SKIP_WITHOUT_SONG();
    Song* song = LoadEmbeddedSong();
    ASSERT_NE(song, nullptr) << songLoadError;
    const int firstTonal = 11, renderFrames = 3 * 44100;
    std::vector<std::vector<int>> used(song->instrumentCount + 1);
    for (int p = 0; p < song->patternCount; p++)
        for (int i = 0; i < song->patterns[p].rows * song->channelCount; i++) {
            const PatternCell& cell = song->patterns[p].cells[i];
            if (cell.note >= 1 && cell.note <= 96 && cell.instrument >= 1 &&
                cell.instrument <= song->instrumentCount)
                used[cell.instrument].push_back(cell.note);
        }
    std::vector<std::string> ticks;
    for (int ins = firstTonal; ins <= song->instrumentCount; ins++) {
        const Sample& sample = *song->instruments[ins - 1].samples[0];
        std::vector<int>& notes = used[ins];
        if (sample.loopMode == LoopNone || notes.empty()) continue;
        std::sort(notes.begin(), notes.end());
        notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
        XmFileSample alone;
        alone.bits = 16;
        alone.values.assign(sample.data, sample.data + sample.length);
        alone.loopType = sample.loopMode == LoopPingPong ? XmPingPongLoop : XmForwardLoop;
        alone.loopStart = sample.loopStart, alone.loopLength = sample.loopLength;
        alone.relativeNote = sample.relativeNote, alone.finetune = sample.finetune;
        std::vector<int> heard = {notes.front(), notes[notes.size() / 2], notes.back()};
        heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
        for (int note : heard) {
            XmFile module;
            module.channels = 1;
            AddPattern(module, 64);
            AddInstrument(module, alone);
            CellAt(module, 0, 0, 0) = XmCell{(uint8_t)note, 1, 0, 0, 0};
            Song* one = LoadModule(module);
            ASSERT_NE(one, nullptr) << songLoadError;
            StartOfflineRender(one, 44100);
            double rate =
                8363.0 * std::pow(2.0, (note - 49 + sample.relativeNote + sample.finetune / 128.0) / 12.0);
            double cutoff = std::min(std::max(0.75 * rate, 8000.0), 16000.0);
            Biquad high[2] = {Pass(cutoff, true), Pass(cutoff, true)};
            // Measured from 100 ms into the loop: what comes before it is the attack. A window under one
            // period would see the wave's own corners come and go (C-4 sounds C4 on every instrument).
            const int windowFrames =
                std::max(88, (int)(44100.0 / (261.63 * std::pow(2.0, (note - 49) / 12.0))) + 1);
            const int skipFrames = (int)(44100.0 * (sample.loopStart / rate + 0.1));
            std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
            std::vector<double> windows;
            double energy = 0;
            for (int frame = 0; frame < renderFrames;) {
                RenderBlock(one, pcm.data());
                for (size_t i = 0; i < pcm.size(); i += 2, frame++) {
                    double y = Filter(&high[1], Filter(&high[0], pcm[i] + pcm[i + 1]));
                    if (frame < skipFrames) continue;
                    energy += y * y;
                    if ((frame - skipFrames) % windowFrames == windowFrames - 1)
                        windows.push_back(energy), energy = 0;
                }
            }
            FreeSong(one);
            std::vector<double> sorted = windows;
            std::sort(sorted.begin(), sorted.end());
            double rise = 10.0 * std::log10((sorted.back() + 1e-9) / (sorted[sorted.size() / 2] + 1e-9));
            if (rise > 8.0)
                ticks.push_back("instrument " + std::to_string(ins) + " note " + std::to_string(note) +
                                ": +" + std::to_string((int)rise) + " dB");
        }
    }
    FreeSong(song);
    ExpectNone(ticks, "loops tick");
}
} // namespace
