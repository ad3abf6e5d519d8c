// Our player beside the established ones, openmpt123 and xmp: small modules that each show one replay
// rule, a pure tone on few channels, rendered by all three at 44,100 Hz with linear interpolation. Each
// tick's pitch and its left and right level must be openmpt123's; xmp's agreement is reported, and
// PEERS_TABLES=1 in the environment prints every module's table of ticks.
#include "music/player.h"
#include "tools/xm_writer/xm_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int rate = 44100;
const int tickFrames = 882; // BPM 125
// The parts of a tick that are measured: the pitch past the volume ramps of its start, the level over
// the last two cycles of the tone, where a change ramped over the whole tick (openmpt123 does so while an
// envelope runs) has nearly arrived.
const int pitchFrom = 300, pitchTo = 870;
const int levelFrom = 713, levelTo = 882;
const int toneNote = 61;  // C-5: the 32-value cycle of the tone sample at 16,726 Hz, about 523 Hz
const int toneCycle = 32; // values in one cycle of the tone

struct TickState {
    double left, right; // RMS, full volume at the centre = 1 on each side
    double hertz;       // 0 when too quiet to measure
};

// A forward-looped sine of eight cycles: its pitch and level are measurable in any stretch of a tick.
XmFileSample ToneSample() {
    XmFileSample sample;
    for (int i = 0; i < toneCycle * 8; i++)
        sample.values.push_back((int)lround(120.0 * sin(2.0 * M_PI * i / toneCycle)));
    sample.loopType = XmForwardLoop;
    sample.loopStart = 0;
    sample.loopLength = toneCycle * 8;
    return sample;
}

// A one-pattern module at speed 6, BPM 125 with the tone as instrument 1; it ends after its last row.
XmFile ToneModule(int channels, int rows) {
    XmFile module;
    module.channels = channels;
    module.speed = 6;
    module.bpm = 125;
    AddPattern(module, rows);
    AddInstrument(module, ToneSample());
    return module;
}

std::vector<short> RenderOurs(const std::vector<uint8_t>& bytes, size_t frames) {
    SetMemoryFileBytes(bytes.data(), (int32_t)bytes.size());
    UseMemoryFileSource();
    Song* song = LoadSong(nullptr);
    SetMemoryFileBytes(nullptr, 0);
    std::vector<short> pcm;
    if (!song) return pcm;
    StartOfflineRender(song, rate);
    std::vector<short> block(BlockFramesForRate(rate) * 2);
    while (pcm.size() < frames * 2) {
        RenderBlock(song, block.data());
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
    pcm.resize(frames * 2);
    FreeSong(song);
    return pcm;
}

// Runs a peer's command line, which writes 16-bit stereo PCM to stdout.
std::vector<short> RenderPeer(const std::string& command) {
    std::vector<short> pcm;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return pcm;
    short buffer[4096];
    size_t got;
    while ((got = fread(buffer, sizeof(short), 4096, pipe)) > 0) pcm.insert(pcm.end(), buffer, buffer + got);
    pclose(pipe);
    return pcm;
}

std::string OpenmptCommand(const std::string& path) {
    return "openmpt123 --quiet --batch --stdout --samplerate 44100 --filter 2 --no-float --dither 0 "
           "--stereo 100 '" +
           path + "'";
}

std::string XmpCommand(const std::string& path) {
    return "xmp --norc --nocmd --quiet -f 44100 -i linear -P 100 -c '" + path + "'";
}

bool HaveCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The time of the first and last rising zero crossing in the measured stretch, between values.
double Hertz(const std::vector<short>& pcm, size_t start, size_t end) {
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = start; i + 1 < end; i++) {
        double a = pcm[2 * i] + pcm[2 * i + 1], b = pcm[2 * i + 2] + pcm[2 * i + 3];
        if (a < 0 && b >= 0) {
            double at = i + a / (a - b);
            if (first < 0) first = at;
            last = at;
            cycles++;
        }
    }
    return cycles > 0 ? cycles * (double)rate / (last - first) : 0.0;
}

std::vector<TickState> Measure(const std::vector<short>& pcm, size_t ticks, double fullScale) {
    std::vector<TickState> states;
    ticks = std::min(ticks, pcm.size() / 2 / tickFrames);
    for (size_t t = 0; t < ticks; t++) {
        size_t start = t * tickFrames + levelFrom, end = t * tickFrames + levelTo;
        double left = 0, right = 0;
        for (size_t i = start; i < end; i++) {
            left += (double)pcm[2 * i] * pcm[2 * i];
            right += (double)pcm[2 * i + 1] * pcm[2 * i + 1];
        }
        TickState s{sqrt(left / (end - start)) / fullScale, sqrt(right / (end - start)) / fullScale, 0.0};
        if (s.left + s.right > 0.05)
            s.hertz = Hertz(pcm, t * tickFrames + pitchFrom, t * tickFrames + pitchTo);
        states.push_back(s);
    }
    return states;
}

bool Agree(const TickState& a, const TickState& b) {
    auto close = [](double x, double y) { return fabs(x - y) <= 0.04 + 0.04 * std::max(x, y); };
    if (!close(a.left, b.left) || !close(a.right, b.right)) return false;
    if (a.hertz > 0 && b.hertz > 0) return fabs(a.hertz / b.hertz - 1.0) < 0.003;
    return true;
}

using Renderer = std::function<std::vector<short>(const std::vector<uint8_t>&, const std::string&, size_t)>;

// The three players, each with the level its centred full-volume tone has on one side.
struct Player {
    const char* name;
    Renderer render;
    double fullScale;
};

struct PeersTest : ::testing::Test {
    std::string dir;
    static std::vector<Player> players; // ours, openmpt123, xmp

    void SetUp() override {
        if (!HaveCommand("openmpt123") || !HaveCommand("xmp"))
            GTEST_SKIP() << "openmpt123 and xmp are not installed (tools/install-deps.sh installs them)";
        char pattern[] = "/tmp/peers_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        if (players.empty()) Calibrate();
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string Write(const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/case.xm";
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        return path;
    }

    void Calibrate() {
        std::vector<Player> all = {
            {"ours",
             [](const std::vector<uint8_t>& b, const std::string&, size_t f) { return RenderOurs(b, f); },
             1.0},
            {"openmpt123",
             [](const std::vector<uint8_t>&, const std::string& p, size_t) {
                 return RenderPeer(OpenmptCommand(p));
             },
             1.0},
            {"xmp",
             [](const std::vector<uint8_t>&, const std::string& p, size_t) {
                 return RenderPeer(XmpCommand(p));
             },
             1.0},
        };
        XmFile module = ToneModule(1, 2);
        CellAt(module, 0, 0, 0) = XmCell{toneNote, 1, 0, 0, 0};
        std::vector<uint8_t> bytes = WriteXmFile(module);
        std::string path = Write(bytes);
        for (Player& p : all) {
            std::vector<TickState> s = Measure(p.render(bytes, path, 12 * tickFrames), 12, 1.0);
            ASSERT_EQ(s.size(), 12u) << p.name;
            p.fullScale = (s[8].left + s[8].right) / 2;
            ASSERT_GT(p.fullScale, 100.0) << p.name << " plays the calibration tone";
        }
        players = all;
    }

    // Renders the module with the three players; the table of ticks, and how many ticks of ours and of
    // xmp differ from openmpt123.
    void Compare(const XmFile& module, int* oursOff, int* xmpOff, std::string* table) {
        std::vector<uint8_t> bytes = WriteXmFile(module);
        std::string path = Write(bytes);
        std::vector<short> mpt = players[1].render(bytes, path, 0);
        std::vector<short> xmp = players[2].render(bytes, path, 0);
        // openmpt123 lets the last notes ring for a tenth of a second after the song's end.
        size_t frames =
            std::min(mpt.size() / 2 - std::min(mpt.size() / 2, (size_t)rate / 10), xmp.size() / 2);
        std::vector<short> ours = players[0].render(bytes, path, frames);
        size_t ticks = frames / tickFrames;
        std::vector<TickState> a = Measure(ours, ticks, players[0].fullScale);
        std::vector<TickState> b = Measure(mpt, ticks, players[1].fullScale);
        std::vector<TickState> c = Measure(xmp, ticks, players[2].fullScale);
        *oursOff = *xmpOff = 0;
        // A player that plays nothing (or less) disagrees on every tick it leaves out.
        ticks = std::max({a.size(), b.size(), c.size()});
        for (std::vector<TickState>* s : {&a, &b, &c}) s->resize(ticks, TickState{-1, -1, 0});
        std::ostringstream out;
        out.precision(3);
        out << "tick: ours L R Hz | openmpt123 | xmp\n";
        for (size_t t = 0; t < ticks; t++) {
            bool oursAgree = Agree(a[t], b[t]), xmpAgree = Agree(c[t], b[t]);
            *oursOff += !oursAgree;
            *xmpOff += !xmpAgree;
            out << (oursAgree ? "  " : "* ") << t << ": " << a[t].left << " " << a[t].right << " "
                << a[t].hertz << " | " << b[t].left << " " << b[t].right << " " << b[t].hertz << " | "
                << c[t].left << " " << c[t].right << " " << c[t].hertz << (xmpAgree ? "" : " (xmp differs)")
                << "\n";
        }
        *table = out.str();
    }
};

std::vector<Player> PeersTest::players;

// A cell placed in a case's first pattern.
struct Placed {
    int row, channel;
    XmCell cell;
};

struct PeerCase {
    const char* rule;
    int channels, rows;
    std::vector<Placed> cells;
    std::function<void(XmFile&)> adjust; // more patterns, instruments or header settings the rule needs
};

// Instrument 2: the tone without a loop, 640 values (about two ticks at C-5), so a restart is heard.
// Instrument 3: the looped tone with a volume envelope that holds at 64 until a key off, then falls.
XmFile CaseModule(const PeerCase& c) {
    XmFile module = ToneModule(c.channels, c.rows);
    XmFileSample once = ToneSample();
    once.values.resize(640);
    for (int i = 256; i < 640; i++) once.values[i] = once.values[i % 256];
    once.loopType = XmNoLoop;
    once.loopLength = 0;
    AddInstrument(module, once);
    AddInstrument(module, ToneSample());
    module.instruments[2].volumeEnvelope = {
        {{0, 64}, {10, 64}, {40, 0}}, EnvelopeOn | EnvelopeSustain, 1, 0, 0, -1};
    for (const Placed& p : c.cells) CellAt(module, 0, p.row, p.channel) = p.cell;
    if (c.adjust) c.adjust(module);
    return module;
}

const uint8_t N = toneNote;
const uint8_t Off = XmKeyOff;
XmCell Cmd(int effect, int parameter) {
    return XmCell{0, 0, 0, (uint8_t)effect, (uint8_t)parameter};
}
XmCell Vol(int volume) {
    return XmCell{0, 0, (uint8_t)volume, 0, 0};
}
const int E = EffectExtended;

// A second pattern, played after the first, whose rows rise a semitone each: where it starts is heard.
void RisingSecondPattern(XmFile& module) {
    int p = AddPattern(module, 4);
    for (int row = 0; row < 4; row++) CellAt(module, p, row, 0) = XmCell{(uint8_t)(N + 2 * row), 1, 0, 0, 0};
    module.orders = {0, 1};
}

const std::vector<PeerCase>& Cases() {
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
        {"Lxx moves the panning envelope",
         1,
         3,
         {{0, 0, {N, 4, 0, 0, 0}}, {1, 0, Cmd(EffectEnvelopePosition, 20)}},
         [](XmFile& m) {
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
             AddInstrument(m, ToneSample());
             m.instruments[3].volumeEnvelope = {{{0, 64}, {100, 64}}, EnvelopeOn, 0, 0, 0, -1};
             m.instruments[3].panningEnvelope = {{{0, 0}, {40, 64}}, EnvelopeOn, 0, 0, 0, -1};
         }},
        {"an instrument number without a note",
         1,
         3,
         {{0, 0, {N, 1, 0x20, 0, 0}}, {1, 0, {0, 1, 0, 0, 0}}},
         nullptr},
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
             XmFileInstrument wide;
             for (int i = 0; i < 18; i++) {
                 wide.samples.push_back(ToneSample());
                 wide.samples.back().relativeNote = i;
             }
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
             m.patterns[0].packedBytes = 8;
             RisingSecondPattern(m);
         }},
    };
    return cases;
}

TEST_F(PeersTest, EachRuleTickForTickAsOpenmpt123) {
    for (const PeerCase& c : Cases()) {
        int oursOff, xmpOff;
        std::string table;
        Compare(CaseModule(c), &oursOff, &xmpOff, &table);
        EXPECT_EQ(oursOff, 0) << c.rule << "\n" << table;
        if (getenv("PEERS_TABLES")) std::printf("%s\n%s", c.rule, table.c_str());
        if (xmpOff) std::printf("%s: xmp differs from openmpt123 on %d ticks\n", c.rule, xmpOff);
    }
}

} // namespace
