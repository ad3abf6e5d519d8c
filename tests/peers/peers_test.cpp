// Our player beside the established ones, openmpt123 and xmp: small modules that each show one replay
// rule, a pure tone on few channels, rendered by all three at 44,100 Hz with linear interpolation. Each
// tick's pitch and its left and right level must be openmpt123's; xmp's agreement is reported, and
// PEERS_TABLES=1 in the environment prints every module's table of ticks, PEERS_CASE=words runs only the
// cases whose rule holds those words.
#include "music/player.h"
#include "tests/peers/peer_players.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test a fresh folder under /tmp and shares one calibration across the whole run. The
// scales are static, so CalibratePeers runs in the first test that gets past the peer check, and
// every later test reuses its result.
struct PeersTest : ::testing::Test {
    std::string dir;
    // The level each player gives the centred full-volume tone, divided out of every comparison.
    static PeerScales scales;
    // Set only after calibration succeeds, so a failed calibration is tried again by the next
    // test.
    static bool calibrated;

    void SetUp() override {
        // Without both peers installed nothing can be compared, so the test is skipped rather than
        // failed. dir stays empty, which TearDown checks.
        if (!HavePeers())
            GTEST_SKIP() << "openmpt123 and xmp are not installed (tools/install-deps.sh installs them)";
        // mkdtemp replaces the X's in place with a unique name and creates the folder.
        char pattern[] = "/tmp/peers_test_XXXXXX";
        // A failure stops SetUp here; dir stays empty, so TearDown removes nothing.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Calibration writes its module into this test's folder, which TearDown removes once the
        // scales have been read.
        if (!calibrated) {
            std::string why;
            // why names the first player that played no tone.
            ASSERT_TRUE(CalibratePeers(dir, &scales, &why)) << why;
            calibrated = true;
        }
    }
    void TearDown() override {
        // Removes the folder and everything the cases wrote in it, through the shell, with the
        // name quoted as one word.
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

// Definitions of the shared statics. The scales start at PeerScales' 1 until calibration replaces
// them.
PeerScales PeersTest::scales;
bool PeersTest::calibrated = false;

// A cell placed in a case's first pattern.
struct Placed {
    int row, channel;
    XmCell cell;
};

// One case. rule describes the behaviour shown and is what PEERS_CASE matches. channels and rows
// size the first pattern, cells go into it, and adjust, when set, runs last on the built module.
struct PeerCase {
    const char* rule;
    int channels, rows;
    std::vector<Placed> cells;
    std::function<void(XmFile&)> adjust; // more patterns, instruments or header settings the rule needs
};

// Instrument 2: the tone without a loop, 640 values (about two ticks at C-5), so a restart is heard.
// Instrument 3: the looped tone with a volume envelope that holds at 64 until a key off, then falls.
XmFile CaseModule(const PeerCase& c) {
    // The tone module already holds instrument 1, so the two added here become instruments 2 and
    // 3.
    XmFile module = ToneModule(c.channels, c.rows);
    XmFileSample once = ToneSample();
    // Growing the 256-value tone to 640 and filling from index 256 with i % 256 repeats the sine.
    // Since 256 is eight whole cycles, index 300 copies index 44 and the wave runs on without a
    // break until the sample ends.
    once.values.resize(640);
    for (int i = 256; i < 640; i++) once.values[i] = once.values[i % 256];
    once.loopType = XmNoLoop;
    once.loopLength = 0;
    AddInstrument(module, once);
    AddInstrument(module, ToneSample());
    // Zero-based index 2 is instrument 3. Its envelope stays at 64 from point 0 to 10, then after
    // a key off falls to 0 over the 30 ticks to point 40.
    module.instruments[2].volumeEnvelope = {
        {{0, 64}, {10, 64}, {40, 0}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1};
    // Cells are placed before adjust runs, so an adjust may overwrite them or add patterns that
    // follow pattern 0.
    for (const Placed& p : c.cells) CellAt(module, 0, p.row, p.channel) = p.cell;
    // Runs after three instruments exist, so an instrument that adjust appends is instrument 4,
    // the number the cases use.
    if (c.adjust) c.adjust(module);
    return module;
}

// Short names for the case table: N is the tone's note and Off the key-off note value.
const uint8_t N = toneNote;
const uint8_t Off = XmKeyOff;
// A cell with only an effect and parameter, and no note, instrument or volume column.
XmCell Cmd(int effect, int parameter) {
    return XmCell{0, 0, 0, (uint8_t)effect, (uint8_t)parameter};
}
// Sets only the volume column byte. In XM, 0x10 to 0x50 set volume 0 to 64, so Vol(0x30) sets 32;
// higher ranges select slides, panning and tone portamento, as the case names say.
XmCell Vol(int volume) {
    return XmCell{0, 0, (uint8_t)volume, 0, 0};
}
// In extended effect E, the parameter's high nibble picks the command and the low nibble its
// value. Cmd(E, 0xE1) is a pattern delay of one row, and E with 0xD3 delays its row's note by
// three ticks.
const int E = EffectExtended;

// A second pattern, played after the first, whose rows rise a semitone each: where it starts is heard.
void RisingSecondPattern(XmFile& module) {
    // AddPattern returns the new pattern's index. The order list below plays pattern 0 and then
    // this one, as pattern 1.
    int p = AddPattern(module, 4);
    // Row r plays N + 2r with instrument 1: N, N+2, N+4, N+6, each two semitones above the last,
    // so the pitch tells which row is playing.
    for (int row = 0; row < 4; row++) CellAt(module, p, row, 0) = XmCell{(uint8_t)(N + 2 * row), 1, 0, 0, 0};
    module.orders = {0, 1};
}

// Instrument 4: the looped tone with the envelopes given.
std::function<void(XmFile&)> EnvelopeInstrument(XmFileEnvelope volume, XmFileEnvelope panning) {
    // Captures both envelopes by value, so the returned adjust outlives its arguments. It relies
    // on CaseModule having added three instruments, so the new one sits at index 3, instrument 4.
    return [volume, panning](XmFile& m) {
        AddInstrument(m, ToneSample());
        m.instruments[3].volumeEnvelope = volume;
        m.instruments[3].panningEnvelope = panning;
    };
}
// A volume envelope that holds 64 for two ticks, then falls 8 a tick to 0, and a panning envelope that
// swings between left and right of the centre in four ticks: one tick's step is heard.
const XmFileEnvelope fallingVolume = {{{0, 64}, {2, 64}, {10, 0}}, EnvelopeOn, 0, 0, 0, -1};
// Panning 16 and 48 lie equally either side of 32; going from one to the other over 4 ticks is a
// step of 8 per tick.
const XmFileEnvelope swingingPanning = {{{0, 16}, {4, 48}, {8, 16}}, EnvelopeOn, 0, 0, 0, -1};
const XmFileEnvelope noEnvelope = {};

// A function-local static, built on the first call and shared by later ones.
const std::vector<PeerCase>& Cases() {
    // Each entry reads rule, channels, rows, cells, then adjust. Each cell is {row, channel,
    // cell}, with the cell as {note, instrument, volume column, effect, parameter}. At speed 6, a
    // case of 3 rows runs 18 ticks, and each tick is compared with openmpt123.
    static const std::vector<PeerCase> cases = {
        {"a note, then the volume column and Cxx",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, Vol(0x30)}, {2, 0, Cmd(EffectSetVolume, 0x10)}},
         nullptr},
        {"panning 8xx and the volume column's Cx",
         1,
         3,
         {{0, 0, {N, 1, 0, 8, 0x00}}, {1, 0, Vol(0xCF)}, {2, 0, Cmd(8, 0x80)}},
         nullptr},
        {"the volume column's slides skip the row's first tick",
         1,
         4,
         {{0, 0, {N, 1, 0x30, 0, 0}}, {1, 0, Vol(0x64)}, {2, 0, Vol(0x78)}},
         nullptr},
        {"the volume column's panning slides skip the row's first tick",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, Vol(0xDF)}, {2, 0, Vol(0xEF)}},
         nullptr},
        {"tone portamento before any note to slide to",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, Cmd(EffectTonePorta, 0x10)}, {2, 0, Vol(0xF4)}},
         nullptr},
        {"global volume from a channel to the right is heard at once",
         2,
         4,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 1, Cmd(EffectGlobalVolume, 0x10)},
          {2, 1, Cmd(EffectGlobalVolumeSlide, 0x40)}},
         nullptr},
        {"the row after a tremolo is back at the volume it left",
         1,
         3,
         {{0, 0, {N, 1, 0x30, EffectTremolo, 0x97}}, {1, 0, Cmd(EffectTremolo, 0x97)}},
         nullptr},
        {"the row after a tremolo with a note", 1, 3, {{0, 0, {N, 1, 0x30, EffectTremolo, 0x97}}}, nullptr},
        {"a volume slide after a tremolo",
         1,
         3,
         {{0, 0, {N, 1, 0x30, EffectTremolo, 0x97}},
          {1, 0, Cmd(EffectVolumeSlide, 0x00)},
          {2, 0, Cmd(EffectVolumeSlide, 0x01)}},
         nullptr},
        {"a tremor that ends in its off ticks keeps the next row silent",
         1,
         3,
         {{0, 0, {N, 1, 0x30, EffectTremor, 0x13}}, {1, 0, {N + 2, 0, 0, 0, 0}}},
         nullptr},
        {"a tremor that ends in its off ticks, then a volume slide",
         1,
         3,
         {{0, 0, {N, 1, 0x30, EffectTremor, 0x13}}, {1, 0, Cmd(EffectVolumeSlide, 0x20)}},
         nullptr},
        {"a tremor that ends in its on ticks", 1, 3, {{0, 0, {N, 1, 0x30, EffectTremor, 0x31}}}, nullptr},
        {"arpeggio counts the ticks down", 1, 2, {{0, 0, {N, 1, 0, 0, 0x47}}, {1, 0, Cmd(0, 0x47)}}, nullptr},
        {"Cxx above 64 is full volume",
         1,
         2,
         {{0, 0, {N, 1, 0x20, 0, 0}}, {1, 0, Cmd(EffectSetVolume, 0x50)}},
         nullptr},
        {"key off without a volume envelope silences once",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {Off, 0, 0, 0, 0}}, {2, 0, Vol(0x50)}},
         nullptr},
        {"key off without a volume envelope beside the volume column's volume",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {Off, 0, 0x30, 0, 0}}},
         nullptr},
        {"K00 on a note's row, no volume envelope",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 4, 1, 0, EffectKeyOff, 0}}},
         [](XmFile& m) { m.instruments[0].fadeout = 0x800; }},
        {"K00 on a note's row, with a volume envelope",
         1,
         3,
         {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, {N + 4, 3, 0, EffectKeyOff, 0}}},
         nullptr},
        {"key off without a volume envelope, with a fadeout",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {Off, 0, 0, 0, 0}}, {2, 0, Vol(0x50)}},
         [](XmFile& m) { m.instruments[0].fadeout = 0x800; }},
        {"Kxx keys off on tick xx", 1, 3, {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, Cmd(EffectKeyOff, 3)}}, nullptr},
        {"K00 keys off at once", 1, 3, {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, Cmd(EffectKeyOff, 0)}}, nullptr},
        {"Kxx past the row's ticks", 1, 3, {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, Cmd(EffectKeyOff, 9)}}, nullptr},
        {"a key-off note under a note delay is not heard",
         1,
         6,
         {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, {Off, 0, 0, E, 0xD3}}},
         nullptr},
        {"a key-off note under a note delay, no volume envelope",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {Off, 0, 0, E, 0xD3}}},
         nullptr},
        {"a delayed note without an instrument keeps volume and panning",
         1,
         3,
         {{0, 0, {N, 1, 0x30, 8, 0x20}}, {1, 0, {N + 7, 0, 0, E, 0xD2}}},
         nullptr},
        {"ED0 plays its note at once",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 5, 1, 0, E, 0xD0}}},
         nullptr},
        {"a note delay past the row's ticks",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 5, 1, 0x20, E, 0xD8}}},
         nullptr},
        {"tremor does not step on the row's first tick",
         1,
         3,
         {{0, 0, {N, 1, 0, EffectTremor, 0x21}},
          {1, 0, Cmd(EffectTremor, 0x21)},
          {2, 0, Cmd(EffectTremor, 0x21)}},
         nullptr},
        {"sample offset past the end silences the note",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N, 1, 0, EffectSampleOffset, 0x02}}, {2, 0, {N, 1, 0, 0, 0}}},
         nullptr},
        {"sample offset on a tone portamento row is not kept",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 4, 1, 0xF8, EffectSampleOffset, 0x05}},
          {2, 0, {N, 1, 0, 0, 0}}},
         nullptr},
        {"pattern delay restarts the tick count: arpeggio",
         2,
         2,
         {{0, 0, {N, 1, 0, 0, 0x47}}, {0, 1, Cmd(E, 0xE1)}},
         nullptr},
        {"pattern delay repeats the slides",
         2,
         2,
         {{0, 0, {N, 1, 0, EffectVolumeSlide, 0x04}}, {0, 1, Cmd(E, 0xE1)}},
         nullptr},
        {"EC0 cuts the note at once",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 4, 1, 0, E, 0xC0}}},
         nullptr},
        {"pattern delay and a note cut", 2, 2, {{0, 0, {N, 1, 0, E, 0xC2}}, {0, 1, Cmd(E, 0xE1)}}, nullptr},
        {"pattern delay and a note delay", 2, 2, {{0, 0, {N, 1, 0, E, 0xD2}}, {0, 1, Cmd(E, 0xE1)}}, nullptr},
        {"pattern loop ending on the last row",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 1, 1, 0, E, 0x60}}, {3, 0, {N + 3, 1, 0, E, 0x61}}},
         RisingSecondPattern},
        {"pattern loop ending before the last row",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 1, 1, 0, E, 0x60}}, {2, 0, {N + 3, 1, 0, E, 0x61}}},
         RisingSecondPattern},
        {"fine volume slides up and down remember apart",
         1,
         5,
         {{0, 0, {N, 1, 0x30, E, 0xA4}}, {1, 0, Cmd(E, 0xB8)}, {2, 0, Cmd(E, 0xA0)}, {3, 0, Cmd(E, 0xB0)}},
         nullptr},
        {"E5x tunes its own note only", 1, 3, {{0, 0, {N, 1, 0, E, 0x5F}}, {1, 0, {N, 1, 0, 0, 0}}}, nullptr},
        {"E90 without a note restarts", 1, 3, {{0, 0, {N, 2, 0, 0, 0}}, {2, 0, Cmd(E, 0x90)}}, nullptr},
        {"multi-retrig runs its count across rows",
         1,
         3,
         {{0, 0, {N, 2, 0, EffectMultiRetrig, 0x04}},
          {1, 0, Cmd(EffectMultiRetrig, 0x04)},
          {2, 0, Cmd(EffectMultiRetrig, 0x04)}},
         nullptr},
        {"Lxx on a row without a note: the volume envelope",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 4)}},
         EnvelopeInstrument(fallingVolume, noEnvelope)},
        {"Lxx on a note's row: the volume envelope",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, {N, 4, 0, EffectEnvelopePosition, 5}}},
         EnvelopeInstrument(fallingVolume, noEnvelope)},
        {"Lxx on a note's row: the panning envelope",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, {N, 4, 0, EffectEnvelopePosition, 2}}},
         EnvelopeInstrument({{{0, 64}, {100, 64}}, EnvelopeOn | EnvelopeSustain, 0, 0, 0, -1},
                            swingingPanning)},
        {"Lxx on a row without a note: the panning envelope",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 1)}},
         EnvelopeInstrument({{{0, 64}, {100, 64}}, EnvelopeOn | EnvelopeSustain, 0, 0, 0, -1},
                            swingingPanning)},
        {"Lxx past the envelope's end",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 0x40)}},
         EnvelopeInstrument({{{0, 64}, {2, 64}, {10, 32}}, EnvelopeOn, 0, 0, 0, -1}, noEnvelope)},
        {"Lxx past the sustain point",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 5)}},
         EnvelopeInstrument({{{0, 64}, {2, 64}, {10, 0}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1},
                            noEnvelope)},
        {"Lxx back before the sustain point",
         1,
         4,
         {{0, 0, {N, 4, 0, 0, 0}}, {2, 0, Cmd(EffectEnvelopePosition, 0)}},
         // A small jump back: openmpt123 ramps an envelope's jump over the whole tick.
         EnvelopeInstrument({{{0, 40}, {8, 64}, {10, 0}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1},
                            noEnvelope)},
        {"Lxx after a key off",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, {Off, 0, 0, EffectEnvelopePosition, 3}}},
         EnvelopeInstrument({{{0, 64}, {2, 64}, {10, 0}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1},
                            noEnvelope)},
        {"Lxx in a volume envelope's loop",
         1,
         4,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 7)}},
         EnvelopeInstrument({{{0, 64}, {2, 64}, {8, 16}, {12, 64}}, EnvelopeOn | EnvelopeLoop, 0, 1, 2, -1},
                            noEnvelope)},
        {"Lxx moves the panning envelope",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 20)}},
         [](XmFile& m) {
             // Instrument 4 has a volume envelope sustained at 64 and a panning envelope rising
             // from 0 at point 0 to 64 at point 40, so an Lxx of 20 on row 1 jumps the panning to
             // halfway, 32.
             AddInstrument(m, ToneSample());
             m.instruments[3].volumeEnvelope = {
                 {{0, 64}, {100, 64}}, EnvelopeOn | EnvelopeSustain, 0, 0, 0, -1};
             m.instruments[3].panningEnvelope = {{{0, 0}, {40, 64}}, EnvelopeOn, 0, 0, 0, -1};
         }},
        {"Lxx moves the panning envelope without volume sustain",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 20)}},
         [](XmFile& m) {
             // The same envelopes without the sustain flag. The volume points stay at 64 up to
             // 100, beyond the case's 18 ticks, so only the flag differs.
             AddInstrument(m, ToneSample());
             m.instruments[3].volumeEnvelope = {{{0, 64}, {100, 64}}, EnvelopeOn, 0, 0, 0, -1};
             m.instruments[3].panningEnvelope = {{{0, 0}, {40, 64}}, EnvelopeOn, 0, 0, 0, -1};
         }},
        {"an instrument number without a note",
         1,
         3,
         {{0, 0, {N, 1, 0x20, 0, 0}}, {1, 0, {0, 1, 0, 0, 0}}},
         nullptr},
        {"an instrument number without a note, held at the sustain point",
         1,
         4,
         {{0, 0, {N, 4, 0, 0, 0}}, {2, 0, {0, 4, 0, 0, 0}}},
         EnvelopeInstrument({{{0, 32}, {4, 64}, {8, 16}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1},
                            noEnvelope)},
        {"an instrument number without a note after a key off",
         1,
         4,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, {Off, 0, 0, 0, 0}}, {2, 0, {0, 4, 0x30, 0, 0}}},
         EnvelopeInstrument({{{0, 32}, {4, 64}, {8, 16}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1},
                            noEnvelope)},
        {"another instrument's number without a note",
         1,
         3,
         {{0, 0, {N, 1, 0x20, 0, 0}}, {1, 0, {0, 4, 0, 0, 0}}},
         [](XmFile& m) {
             // Instrument 4 is the tone with its own sample volume 0x30 and panning 0x40, so the
             // bare instrument number on row 1 shows whether these replace instrument 1's
             // settings.
             XmFileSample quiet = ToneSample();
             quiet.volume = 0x30;
             quiet.panning = 0x40;
             AddInstrument(m, quiet);
         }},
        {"the number of an instrument without samples, without a note",
         1,
         3,
         {{0, 0, {N, 1, 0x20, 0, 0}}, {1, 0, {0, 4, 0, 0, 0}}},
         [](XmFile& m) { m.instruments.push_back(XmFileInstrument{}); }},
        {"a note to slide to given while an instrument without samples plays",
         1,
         4,
         {{0, 0, {N, 4, 0, 0, 0}},
          {1, 0, {N + 4, 0, 0, EffectTonePorta, 0x10}},
          {2, 0, {N, 5, 0, 0, 0}},
          {3, 0, Cmd(EffectTonePorta, 0x10)}},
         [](XmFile& m) {
             // Instrument 4 has no samples, and instrument 5 is the tone an octave up through
             // relativeNote 12. Row 2 plays instrument 5 after the slide that row 1 began under
             // instrument 4.
             m.instruments.push_back(XmFileInstrument{});
             XmFileSample high = ToneSample();
             high.relativeNote = 12;
             AddInstrument(m, high);
         }},
        {"an instrument without samples",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 5, 4, 0, 0, 0}}},
         [](XmFile& m) { m.instruments.push_back(XmFileInstrument{}); }},
        {"a key off with an instrument number",
         1,
         3,
         {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, {Off, 3, 0, 0, 0}}},
         nullptr},
        {"a key off with an instrument number keeps the volume",
         1,
         3,
         {{0, 0, {N, 3, 0x20, 0, 0}}, {1, 0, {Off, 3, 0, 0, 0}}},
         nullptr},
        {"a key off with K00",
         1,
         3,
         {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, {Off, 0, 0, EffectKeyOff, 0}}},
         nullptr},
        {"a note after a key off, without an instrument",
         1,
         3,
         {{0, 0, {N, 3, 0, 0, 0}}, {1, 0, {Off, 0, 0, 0, 0}}, {2, 0, {N + 2, 0, 0, 0, 0}}},
         nullptr},
        {"tone portamento 3xx and the volume column share their speed",
         1,
         5,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 12, 0, 0, EffectTonePorta, 0x10}},
          {2, 0, {N, 0, 0xF0, 0, 0}},
          {3, 0, {N + 12, 0, 0xF2, 0, 0}},
          {4, 0, {N, 0, 0, EffectTonePorta, 0}}},
         nullptr},
        {"tone portamento in Amiga periods",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 7, 0, 0, EffectTonePorta, 0x08}},
          {2, 0, {N - 5, 0, 0xF1, 0, 0}},
          {3, 0, Cmd(EffectTonePorta, 0)}},
         [](XmFile& m) { m.flags = 0; }},
        {"glissando E31 with tone portamento",
         2,
         3,
         {{0, 0, {N, 1, 0, 0, 0}},
          {0, 1, Cmd(E, 0x31)},
          {1, 0, {N + 7, 0, 0, EffectTonePorta, 0x18}},
          {2, 0, Cmd(EffectTonePorta, 0)}},
         nullptr},
        {"the volume column's tone portamento with 3xx beside it",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 12, 0, 0xF2, EffectTonePorta, 0x04}},
          {2, 0, {0, 0, 0xF0, 0, 0}}},
         nullptr},
        {"a note played after a slide leaves the slide's target",
         1,
         5,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 12, 0, 0, EffectTonePorta, 0x10}},
          {2, 0, {N + 5, 0, 0, 0, 0}},
          {3, 0, Cmd(EffectTonePorta, 0)},
          {4, 0, {0, 0, 0xF0, 0, 0}}},
         nullptr},
        {"3xx beside the volume column's Fx doubles the speed it leaves",
         1,
         3,
         {{0, 0, {N + 30, 1, 0, 0, 0}},
          {1, 0, {N, 0, 0xF1, EffectTonePorta, 0x08}},
          {2, 0, {0, 0, 0xF0, 0, 0}}},
         nullptr},
        {"3xx beside the volume column's F0 keeps the remembered speed",
         1,
         4,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 12, 0, 0, EffectTonePorta, 0x08}},
          {2, 0, {N, 0, 0xF0, EffectTonePorta, 0x40}},
          {3, 0, Cmd(EffectTonePorta, 0)}},
         nullptr},
        {"tone portamento memory and a new instrument",
         1,
         3,
         {{0, 0, {N, 1, 0, 0, 0}},
          {1, 0, {N + 12, 0, 0, EffectTonePorta, 0x20}},
          {2, 0, {N, 3, 0, EffectTonePorta, 0}}},
         nullptr},
        {"porta up memory and a new instrument",
         1,
         3,
         {{0, 0, {N, 1, 0, EffectPortaUp, 0x08}}, {1, 0, {N, 3, 0, EffectPortaUp, 0}}},
         nullptr},
        {"an instrument of 18 samples whose keymap names the 18th",
         1,
         2,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, {N + 12, 4, 0, 0, 0}}},
         [](XmFile& m) {
             // Instrument 4 holds 18 copies of the tone, with sample i tuned i semitones up, so
             // each sample sounds at a different pitch.
             XmFileInstrument wide;
             for (int i = 0; i < 18; i++) {
                 wide.samples.push_back(ToneSample());
                 wide.samples.back().relativeNote = i;
             }
             // Keys from N + 10 up map to sample 17, the 18th, and lower keys to sample 2. Row 0's
             // N and row 1's N + 12 land on either side, and the pitch shows which sample played.
             for (int k = 0; k < 96; k++) wide.keymap[k] = k >= N + 10 ? 17 : 2;
             m.instruments.push_back(wide);
         }},
        {"a pattern header longer than nine bytes",
         1,
         2,
         {{0, 0, {N, 1, 0, 0, 0}}},
         [](XmFile& m) { m.patterns[0].headerLength = 13; }},
        {"a pattern whose packed data ends early",
         1,
         2,
         {{0, 0, {N, 1, 0, 0, 0}}, {1, 0, {N + 4, 1, 0, 0, 0}}},
         [](XmFile& m) {
             // Cuts pattern 0's stored data to 8 bytes, then appends the rising pattern after it,
             // so where playback goes on is heard.
             m.patterns[0].packedBytes = 8;
             RisingSecondPattern(m);
         }},
    };
    return cases;
}

// Runs every case in turn against openmpt123 and fails for each case where any tick of ours
// disagrees, printing that case's rule and table.
TEST_F(PeersTest, EachRuleTickForTickAsOpenmpt123) {
    // PEERS_CASE keeps only the cases whose rule contains it as a case-sensitive substring; "Lxx",
    // for example, runs the envelope-position cases.
    const char* only = getenv("PEERS_CASE");
    for (const PeerCase& c : Cases()) {
        if (only && !strstr(c.rule, only)) continue;
        // Every case is written to the same case.xm in the test's folder, overwriting the one
        // before.
        PeerComparison r = ComparePeers(WriteXmFile(CaseModule(c)), dir + "/case.xm", scales);
        // EXPECT rather than ASSERT, so one failing case still lets the rest run and report.
        EXPECT_EQ(r.oursOff, 0) << c.rule << "\n" << r.table;
        if (getenv("PEERS_TABLES")) std::printf("%s\n%s", c.rule, r.table.c_str());
        // xmp's differences are only printed and never fail the test; they show where the two
        // peers themselves part.
        if (r.xmpOff) std::printf("%s: xmp differs from openmpt123 on %d ticks\n", c.rule, r.xmpOff);
    }
}

} // namespace
