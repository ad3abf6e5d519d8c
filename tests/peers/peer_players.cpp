/*
 * Renders one XM module three ways and reduces each render to a list of per-tick states: our
 * player renders from memory, while openmpt123 and xmp run as shell commands that stream raw
 * 16-bit stereo PCM. Measure cuts the interleaved samples into 882-frame ticks, takes each side's
 * RMS level near the tick's end, and finds a pitch from rising zero crossings of the summed sides.
 * Agree decides whether two such states match. CalibratePeers must run first: it renders a lone
 * tone to find each player's level for a centred full-volume note, and ComparePeers divides by
 * those levels before comparing ours and xmp against openmpt123 tick by tick.
 */
#include "tests/peers/peer_players.h"

#include "music/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// The parts of a tick that are measured: the pitch past the volume ramps of its start, the level over
// the last two cycles of the tone, where a change ramped over the whole tick (openmpt123 does so while an
// envelope runs) has nearly arrived.
static const int pitchFrom = 300, pitchTo = 870;
// The level window runs 169 frames, from 713 to the tick's end at 882, which is about two cycles
// of the roughly 84.3-frame tone. The pitch window, 300 to 870, spans 570 frames, nearly seven
// cycles.
static const int levelFrom = 713, levelTo = 882;

// Builds 256 values, eight cycles of 32, of a sine with peak 120, and loops over all of them. The
// loop seam falls on a whole cycle, so the tone plays on without a jump.
XmFileSample ToneSample() {
    XmFileSample sample;
    for (int i = 0; i < toneCycle * 8; i++)
        sample.values.push_back((int)lround(120.0 * sin(2.0 * M_PI * i / toneCycle)));
    sample.loopType = XmForwardLoop;
    sample.loopStart = 0;
    sample.loopLength = toneCycle * 8;
    return sample;
}

// Six ticks a row at BPM 125 give 20 ms ticks, 882 frames at 44,100 Hz, so a module of r rows
// lasts 6r ticks. The tone is added here before any instrument a caller appends.
XmFile ToneModule(int channels, int rows) {
    XmFile module;
    module.channels = channels;
    module.speed = 6;
    module.bpm = 125;
    AddPattern(module, rows);
    AddInstrument(module, ToneSample());
    return module;
}

// Loads the module from memory and renders it offline at 44,100 Hz in whole blocks. Each block is
// appended until the result holds at least frames stereo frames. A frames of 0 renders nothing.
std::vector<short> RenderOurs(const std::vector<uint8_t>& bytes, size_t frames) {
    SetMemoryFileBytes(bytes.data(), (int32_t)bytes.size());
    UseMemoryFileSource();
    Song* song = LoadSong(nullptr);
    // Clearing the bytes right after the load leaves the memory source holding no pointer into the
    // caller's vector.
    SetMemoryFileBytes(nullptr, 0);
    std::vector<short> pcm;
    // A module that fails to load yields an empty render, which Measure turns into no ticks.
    if (!song) return pcm;
    StartOfflineRender(song, peerRate);
    // Two shorts per frame, left then right, sized to the block the player uses at this rate.
    std::vector<short> block(BlockFramesForRate(peerRate) * 2);
    while (pcm.size() < frames * 2) {
        RenderBlock(song, block.data());
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
    // Trims the last block's overrun: if blocks held 512 frames, a request for 1,000 frames
    // renders 1,024 and keeps 1,000.
    pcm.resize(frames * 2);
    FreeSong(song);
    return pcm;
}

// Runs a peer's command line, which writes 16-bit stereo PCM to stdout.
static std::vector<short> RenderPeer(const std::string& command) {
    std::vector<short> pcm;
    // Stderr is discarded so the peers' messages stay out of the test output. Stdout is read as
    // native-endian shorts, interleaved left and right.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return pcm;
    short buffer[4096];
    size_t got;
    while ((got = fread(buffer, sizeof(short), 4096, pipe)) > 0) pcm.insert(pcm.end(), buffer, buffer + got);
    pclose(pipe);
    return pcm;
}

// Asks openmpt123 for 16-bit integer output at 44,100 Hz with no dithering and full stereo
// separation. The path sits in single quotes so the shell takes it as one word.
std::vector<short> RenderOpenmpt(const std::string& path) {
    return RenderPeer(
        "openmpt123 --quiet --batch --stdout --samplerate 44100 --filter 2 --no-float --dither 0 "
        "--stereo 100 '" +
        path + "'");
}

// Asks xmp for 44,100 Hz with linear interpolation and full stereo separation, written to stdout,
// with its configuration file and command keys turned off.
std::vector<short> RenderXmp(const std::string& path) {
    return RenderPeer("xmp --norc --nocmd --quiet -f 44100 -i linear -P 100 -c '" + path + "'");
}

// The shell's command -v exits with 0 only when the name resolves, so both peers must be on the
// path for the tests to run.
static bool HaveCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool HavePeers() {
    return HaveCommand("openmpt123") && HaveCommand("xmp");
}

// The time of the first and last rising zero crossing in the measured stretch, between values.
static double Hertz(const std::vector<short>& pcm, size_t start, size_t end) {
    // cycles starts at -1, so it counts the spans between crossings rather than the crossings
    // themselves. Fewer than two crossings return 0.
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = start; i + 1 < end; i++) {
        // The two sides are summed so that a tone panned hard to either side still crosses zero.
        double a = pcm[2 * i] + pcm[2 * i + 1], b = pcm[2 * i + 2] + pcm[2 * i + 3];
        if (a < 0 && b >= 0) {
            // The crossing's fractional position lies on a straight line between the two values: a
            // = -30 and b = 10 put it 0.75 of a frame past i.
            double at = i + a / (a - b);
            if (first < 0) first = at;
            last = at;
            cycles++;
        }
    }
    // Spans per second: six spans from 310.0 to 815.9 give 6 × 44100 / 505.9 ≈ 523 Hz.
    return cycles > 0 ? cycles * (double)peerRate / (last - first) : 0.0;
}

std::vector<TickState> Measure(const std::vector<short>& pcm, size_t ticks, double fullScale) {
    std::vector<TickState> states;
    // Only whole ticks present in pcm are measured, so a short render returns fewer states than
    // asked. pcm holds two shorts per frame.
    ticks = std::min(ticks, pcm.size() / 2 / tickFrames);
    for (size_t t = 0; t < ticks; t++) {
        size_t start = t * tickFrames + levelFrom, end = t * tickFrames + levelTo;
        double left = 0, right = 0;
        for (size_t i = start; i < end; i++) {
            left += (double)pcm[2 * i] * pcm[2 * i];
            right += (double)pcm[2 * i + 1] * pcm[2 * i + 1];
        }
        // Levels are the window's RMS divided by fullScale. With the calibrated scale, a centred
        // full-volume tone reads about 1 on each side; calibration passes 1 to get raw sample
        // units.
        TickState s{sqrt(left / (end - start)) / fullScale, sqrt(right / (end - start)) / fullScale, 0.0};
        // Pitch is measured only when the two levels sum above 0.05. Quieter ticks keep hertz at
        // 0, which Agree then compares on level alone.
        if (s.left + s.right > 0.05)
            s.hertz = Hertz(pcm, t * tickFrames + pitchFrom, t * tickFrames + pitchTo);
        states.push_back(s);
    }
    return states;
}

bool Agree(const TickState& a, const TickState& b) {
    // Levels agree within 0.04 plus 4 % of the larger. For example, 0.50 and 0.55 differ by 0.05
    // against a limit of 0.062 and agree. A padded -1 against a silent 0 differs by 1 against a
    // limit of 0.04 and does not.
    auto close = [](double x, double y) { return fabs(x - y) <= 0.04 + 0.04 * std::max(x, y); };
    if (!close(a.left, b.left) || !close(a.right, b.right)) return false;
    // Pitches are compared only when both ticks have one, as a ratio within 0.3 %: 523 against
    // 524.5 Hz is 0.29 % apart and agrees.
    if (a.hertz > 0 && b.hertz > 0) return fabs(a.hertz / b.hertz - 1.0) < 0.003;
    return true;
}

// A file that cannot be opened is left unwritten without an error, and the peers then render
// whatever is at path.
static void WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

bool CalibratePeers(const std::string& dir, PeerScales* scales, std::string* why) {
    // Two rows at speed 6 give 12 ticks of the tone, started at row 0 with instrument 1 on the
    // only channel.
    XmFile module = ToneModule(1, 2);
    CellAt(module, 0, 0, 0) = XmCell{toneNote, 1, 0, 0, 0};
    std::vector<uint8_t> bytes = WriteXmFile(module);
    std::string path = dir + "/calibration.xm";
    WriteBytes(bytes, path);
    struct {
        const char* name;
        std::vector<short> pcm;
        double* scale;
    } players[] = {{"ours", RenderOurs(bytes, 12 * tickFrames), &scales->ours},
                   {"openmpt123", RenderOpenmpt(path), &scales->openmpt},
                   {"xmp", RenderXmp(path), &scales->xmp}};
    // All three renders exist before any is checked. The first player whose tick-8 level, the mean
    // of both sides in raw sample units, is 100 or less stops calibration with its name in why,
    // leaving later players' scales unchanged. A render shorter than 12 ticks scores 0.
    for (auto& p : players) {
        std::vector<TickState> s = Measure(p.pcm, 12, 1.0);
        *p.scale = s.size() == 12 ? (s[8].left + s[8].right) / 2 : 0;
        if (*p.scale <= 100.0) {
            *why = std::string(p.name) + " does not play the calibration tone";
            return false;
        }
    }
    return true;
}

PeerComparison ComparePeers(const std::vector<uint8_t>& bytes, const std::string& path,
                            const PeerScales& scales) {
    // Both peers read the written file, while ours renders the same bytes from memory.
    WriteBytes(bytes, path);
    std::vector<short> mpt = RenderOpenmpt(path);
    std::vector<short> xmp = RenderXmp(path);
    // openmpt123 lets the last notes ring for a tenth of a second after the song's end.
    size_t frames =
        std::min(mpt.size() / 2 - std::min(mpt.size() / 2, (size_t)peerRate / 10), xmp.size() / 2);
    // Ours is cut to the same length. If openmpt123 gives 100,000 frames and xmp 96,000, removing
    // the 4,410-frame tail leaves 95,590 frames, so 108 whole ticks are compared.
    std::vector<short> ours = RenderOurs(bytes, frames);
    size_t ticks = frames / tickFrames;
    // Each render is divided by its own calibrated scale so the three players' levels are on one
    // footing.
    std::vector<TickState> a = Measure(ours, ticks, scales.ours);
    std::vector<TickState> b = Measure(mpt, ticks, scales.openmpt);
    std::vector<TickState> c = Measure(xmp, ticks, scales.xmp);
    PeerComparison result;
    // A player that plays nothing (or less) disagrees on every tick it leaves out.
    ticks = std::max({a.size(), b.size(), c.size()});
    for (std::vector<TickState>* s : {&a, &b, &c}) s->resize(ticks, TickState{-1, -1, 0});
    result.ticks = (int)ticks;
    std::ostringstream out;
    // Three significant digits per value in the table.
    out.precision(3);
    out << "tick: ours L R Hz | openmpt123 | xmp\n";
    for (size_t t = 0; t < ticks; t++) {
        // openmpt123 is the reference for both. Ours is counted against it, and xmp's agreement
        // only shows how far the two peers match each other.
        bool oursAgree = Agree(a[t], b[t]), xmpAgree = Agree(c[t], b[t]);
        result.oursOff += !oursAgree;
        result.xmpOff += !xmpAgree;
        // A tick counts as ours alone when ours misses openmpt123 where xmp matches it, so it is
        // not a point on which the peers themselves differ.
        if (!oursAgree && xmpAgree) {
            if (result.firstAlone < 0) result.firstAlone = (int)t;
            result.oursAlone++;
        }
        // Audibility is counted only over ticks both peers play above 0.05, the same threshold
        // Measure uses for pitch.
        if (b[t].left + b[t].right > 0.05 && c[t].left + c[t].right > 0.05) {
            result.peersHeard++;
            result.oursHeard += a[t].left + a[t].right > 0.05;
        }
        // Lines start with "* " where ours disagrees and end with "(xmp differs)" where xmp does.
        out << (oursAgree ? "  " : "* ") << t << ": " << a[t].left << " " << a[t].right << " " << a[t].hertz
            << " | " << b[t].left << " " << b[t].right << " " << b[t].hertz << " | " << c[t].left << " "
            << c[t].right << " " << c[t].hertz << (xmpAgree ? "" : " (xmp differs)") << "\n";
    }
    result.table = out.str();
    return result;
}
