// peers_survey: seeded random modules, rendered by ours, openmpt123 and xmp and measured tick for tick as
// the peers table measures its cases. Each module has one audible channel playing the tone through random
// notes, instruments, volume-column commands and effects, over instruments with random sample layouts,
// loops and envelopes; the other channels carry only commands that act on the whole song (speed, jumps,
// breaks, pattern loops and delays, global volume). A module counts against ours when ours differs from
// openmpt123 on ticks where xmp agrees with it. Module files given on the command line are measured the
// same way.
#include "music/player.h"
#include "tests/peers/peer_players.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Draws from a fixed generator with plain arithmetic, so a seed gives the same module everywhere.
struct Dice {
    // std::mt19937 yields the same sequence for a seed on every platform. Draws take its output
    // modulo n rather than going through a standard distribution, whose results may differ between
    // libraries.
    std::mt19937 engine;
    explicit Dice(uint32_t seed) : engine(seed) {}
    // n must be positive, since 0 would divide by zero. The result lies in 0..n-1, so Below(8)
    // gives one of 0 to 7.
    int Below(int n) { return (int)(engine() % (uint32_t)n); }
    // Both ends are included and high must not be below low: Range(2, 6) is 2 + Below(5), which
    // gives 2 to 6.
    int Range(int low, int high) { return low + Below(high - low + 1); }
    // True for draws 0..percent-1, so Chance(30) holds for 30 of the 100 possible values.
    bool Chance(int percent) { return Below(100) < percent; }
};

// The tone in any of the layouts a sample may have: 16 cycles, forward, ping-pong or no loop, 8 or 16 bit.
XmFileSample RandomSample(Dice& dice) {
    XmFileSample sample;
    sample.bits = dice.Chance(30) ? 16 : 8;
    // Each amplitude sits just under full scale for its width: 120 of 127 for 8 bit and 30000 of
    // 32767 for 16 bit.
    double amplitude = sample.bits == 16 ? 30000.0 : 120.0;
    // Fills 16 whole periods of toneCycle values each, so any whole-cycle loop point joins the
    // wave at the same phase.
    for (int i = 0; i < toneCycle * 16; i++)
        sample.values.push_back((int)lround(amplitude * sin(2.0 * M_PI * i / toneCycle)));
    // Draws 0 to 5 give a forward loop (6 in 10), 6 and 7 give ping-pong, and 8 and 9 give no
    // loop.
    int loop = dice.Below(10);
    sample.loopType = loop < 6 ? XmForwardLoop : loop < 8 ? XmPingPongLoop : XmNoLoop;
    if (sample.loopType != XmNoLoop) {
        // The loop starts after 0 to 7 whole cycles and always runs to the sample's end. A start
        // of 3 cycles, for example, loops the last 13.
        sample.loopStart = (uint32_t)(toneCycle * dice.Below(8));
        sample.loopLength = (uint32_t)(toneCycle * 16) - sample.loopStart;
    }
    // Zero fills four of the eight slots, so half the samples keep the tone's pitch; the rest move
    // it by an octave, a fifth or a fourth.
    const int relative[] = {-12, -5, 0, 0, 0, 0, 7, 12};
    sample.relativeNote = relative[dice.Below(8)];
    sample.finetune = dice.Chance(30) ? dice.Range(-128, 127) : 0;
    sample.volume = dice.Chance(60) ? 64 : dice.Range(8, 64);
    sample.panning = dice.Chance(50) ? 128 : dice.Range(0, 255);
    return sample;
}

XmFileEnvelope RandomEnvelope(Dice& dice) {
    XmFileEnvelope envelope;
    // There are 2 to 6 points. The first is at x 0 and each next x is 1 to 12 higher, so the
    // points are strictly ordered.
    int count = dice.Range(2, 6);
    int x = 0;
    for (int i = 0; i < count; i++) {
        envelope.points.push_back({x, dice.Range(0, 64)});
        x += dice.Range(1, 12);
    }
    // These are the XM envelope flags: 1 turns the envelope on, 2 adds a sustain point and 4 adds
    // a loop.
    envelope.type = 1;
    if (dice.Chance(40)) {
        envelope.type |= 2;
        envelope.sustain = dice.Below(count);
    }
    if (dice.Chance(30)) {
        envelope.type |= 4;
        envelope.loopStart = dice.Below(count);
        // The loop end is drawn between the loop start and the last point, so both indices name
        // existing points.
        envelope.loopEnd = dice.Range(envelope.loopStart, count - 1);
    }
    return envelope;
}

XmFileInstrument RandomInstrument(Dice& dice) {
    XmFileInstrument instrument;
    // About 5 in 100 instruments keep no samples, which tests notes that use an empty instrument.
    if (dice.Chance(5)) return instrument; // no samples at all
    int samples = dice.Chance(70) ? 1 : dice.Range(2, 3);
    for (int i = 0; i < samples; i++) instrument.samples.push_back(RandomSample(dice));
    // The split lies within 8 of toneNote. Keys below it use sample 0 and keys at or above it use
    // the last sample, so pattern notes within 12 of the tone can reach both; with one sample
    // every key maps to 0.
    int split = dice.Range(toneNote - 8, toneNote + 8);
    for (int k = 0; k < 96; k++) instrument.keymap[k] = (uint8_t)(k < split ? 0 : samples - 1);
    // With three samples, this one keymap entry is the only place sample 1 is used.
    if (samples == 3) instrument.keymap[toneNote - 1] = 1;
    if (dice.Chance(50)) instrument.volumeEnvelope = RandomEnvelope(dice);
    if (dice.Chance(30)) instrument.panningEnvelope = RandomEnvelope(dice);
    if (dice.Chance(50)) instrument.fadeout = dice.Range(0, 0x800);
    if (dice.Chance(15)) {
        instrument.vibratoType = dice.Below(4);
        instrument.vibratoSweep = dice.Range(0, 20);
        instrument.vibratoDepth = dice.Range(1, 8);
        instrument.vibratoRate = dice.Range(1, 40);
    }
    return instrument;
}

// High nibbles 1 to 5 (5 of 15 draws) become a set-volume byte from 0x10 to 0x50. Other draws keep
// the nibble as the command with a random low nibble, so high 8 with low 3 gives 0x83.
uint8_t RandomVolumeColumn(Dice& dice) {
    int high = dice.Range(1, 15);
    if (high <= 5) return (uint8_t)(0x10 + dice.Range(0, 0x40)); // set volume
    return (uint8_t)(high << 4 | dice.Below(16));
}

// An effect of the audible channel, with a parameter in the range the effect is used with.
void RandomEffect(Dice& dice, int speed, XmCell* cell) {
    // 0xE appears three times, so extended effects come up 3 times in 21. Effects with no case
    // below keep the full 0..255 parameter drawn next.
    static const int effects[] = {0x0, 0x1, 0x2, 0x3, 0x4,  0x5,  0x6,  0x7,  0x8,  0x9, 0xA,
                                  0xC, 0xE, 0xE, 0xE, 0x14, 0x15, 0x19, 0x1B, 0x1D, 0x21};
    int effect = effects[dice.Below(sizeof effects / sizeof effects[0])];
    int parameter = dice.Below(256);
    switch (effect) {
    case 0x1:
    case 0x2:
        // About 30 in 100 slides get parameter 0, so the zero case is covered as well as real
        // slide speeds.
        parameter = dice.Chance(30) ? 0 : dice.Range(1, 16);
        break;
    case 0x3:
        parameter = dice.Chance(30) ? 0 : dice.Range(1, 64);
        break;
    case 0x5:
    case 0x6:
    case 0xA:
        // Only one nibble is ever nonzero, so each slide goes either up or down.
        parameter = dice.Chance(50) ? dice.Below(16) << 4 : dice.Below(16);
        break;
    case 0x9:
        parameter = dice.Range(0, 2);
        break;
    case 0xC:
        parameter = dice.Range(0, 0x50);
        break;
    case 0xE: {
        static const int extended[] = {0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7, 0x9, 0xA, 0xB, 0xC, 0xD};
        int x = extended[dice.Below(sizeof extended / sizeof extended[0])];
        int y = dice.Below(16);
        if (x == 0x6) y = dice.Range(0, 2);
        // For E9, EC and ED, y runs up to speed + 1. At speed 6, y is 0 to 7, so some retriggers,
        // cuts and delays fall on or past the row's last tick.
        if (x == 0x9 || x == 0xC || x == 0xD) y = dice.Range(0, speed + 1);
        parameter = x << 4 | y;
        break;
    }
    case 0x14: // Kxx
        // Key off gets the same range, so some of them land past the row as well.
        parameter = dice.Range(0, speed + 1);
        break;
    case 0x15: // Lxx
        parameter = dice.Range(0, 40);
        break;
    case 0x21: // X1y, X2y
        parameter = dice.Range(1, 2) << 4 | dice.Below(16);
        break;
    }
    cell->effect = (uint8_t)effect;
    cell->parameter = (uint8_t)parameter;
}

// A command of a channel that is not heard: one that acts on the whole song.
void RandomSongCommand(Dice& dice, int orders, XmCell* cell) {
    // Cases 0 to 5 each take 1 draw in 8, while the default takes 6 and 7, so pattern loops come
    // up twice as often.
    switch (dice.Below(8)) {
    case 0:
        cell->effect = 0xB;
        // Jumps only target existing orders, because the parameter is below the order count.
        cell->parameter = (uint8_t)dice.Below(orders);
        break;
    case 1:
        cell->effect = 0xD;
        cell->parameter = (uint8_t)dice.Range(0, 0x10);
        break;
    case 2:
        cell->effect = 0xF;
        // The speed stays below 0x20, because in XM an F parameter of 0x20 or more sets the BPM
        // instead.
        cell->parameter = (uint8_t)dice.Range(1, 0x1F);
        break;
    case 3:
        cell->effect = 0x10; // Gxx
        cell->parameter = (uint8_t)dice.Range(0, 0x40);
        break;
    case 4:
        cell->effect = 0x11; // Hxy
        cell->parameter = (uint8_t)(dice.Chance(50) ? dice.Below(16) << 4 : dice.Below(16));
        break;
    case 5:
        cell->effect = 0xE;
        // This is EE, a pattern delay of 1 to 3 rows.
        cell->parameter = (uint8_t)(0xE0 | dice.Range(1, 3));
        break;
    default:
        cell->effect = 0xE;
        cell->parameter = (uint8_t)(0x60 | dice.Range(0, 2));
        break;
    }
}

XmFile RandomModule(uint32_t seed) {
    Dice dice(seed);
    XmFile module;
    // Channel 0 is the only audible channel; channels 1 and up carry only song commands.
    module.channels = dice.Range(1, 4);
    module.speed = dice.Range(2, 8);
    module.bpm = 125;
    // Flag bit 1 picks XM's linear frequency table, set for about 85 modules in 100; the rest use
    // the Amiga table.
    module.flags = dice.Chance(85) ? 1 : 0;
    int instruments = dice.Range(1, 4);
    for (int i = 0; i < instruments; i++) module.instruments.push_back(RandomInstrument(dice));
    int patterns = dice.Range(1, 3);
    module.orders.clear();
    // There are 1 to 4 orders, each naming a pattern below the pattern count. Some patterns may
    // never play, and others may play more than once.
    for (int i = dice.Range(1, 4); i > 0; i--) module.orders.push_back(dice.Below(patterns));
    for (int p = 0; p < patterns; p++) {
        int rows = dice.Range(8, 24);
        // The pattern must be added before CellAt can reach its cells.
        AddPattern(module, rows);
        for (int row = 0; row < rows; row++) {
            XmCell& cell = CellAt(module, p, row, 0);
            // In turn: a note with 45 percent, else a key off with 12 percent, else an instrument
            // alone with 8 percent, else nothing.
            if (dice.Chance(45)) {
                cell.note = (uint8_t)dice.Range(toneNote - 12, toneNote + 12);
                if (dice.Chance(80))
                    cell.instrument = (uint8_t)dice.Range(1, instruments + (dice.Chance(3) ? 1 : 0));
            } else if (dice.Chance(12)) {
                cell.note = XmKeyOff;
            } else if (dice.Chance(8)) {
                cell.instrument = (uint8_t)dice.Range(1, instruments);
            }
            if (dice.Chance(35)) cell.volume = RandomVolumeColumn(dice);
            if (dice.Chance(50)) RandomEffect(dice, module.speed, &cell);
            // Each song channel gets a command in about 6 of 100 cells.
            for (int c = 1; c < module.channels; c++)
                if (dice.Chance(6))
                    RandomSongCommand(dice, (int)module.orders.size(), &CellAt(module, p, row, c));
        }
    }
    // The song starts with a note, so there is something to hear.
    XmCell& first = CellAt(module, module.orders[0], 0, 0);
    // This overwrites whatever note and instrument were drawn for the first played cell. Its
    // volume column and effect are kept.
    first.note = toneNote;
    first.instrument = 1;
    return module;
}

// A file that cannot be opened gives an empty vector, which is still handed to ComparePeers.
std::vector<uint8_t> ReadFileBytes(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path, "rb");
    if (!file) return bytes;
    int c;
    while ((c = fgetc(file)) != EOF) bytes.push_back((uint8_t)c);
    fclose(file);
    return bytes;
}

void PrintUsage(FILE* to) {
    fprintf(
        to,
        "usage: peers_survey [--seeds FIRST COUNT] [--share P] [--keep DIR] [--table SEED] [FILE.xm ...]\n"
        "  --seeds FIRST COUNT  the random modules of seeds FIRST.. (default 1 200)\n"
        "  --share P            the peers agree on a module when xmp differs from openmpt123 on at\n"
        "                       most P %% of its ticks; such a module counts against ours when ours\n"
        "                       differs where xmp agrees on more than P %% and on more than one tick\n"
        "                       (default 1)\n"
        "  --keep DIR           write each module that counts against ours to DIR\n"
        "  --table SEED         print the tick table of the module of SEED and stop\n"
        "  FILE.xm              measure these modules instead of random ones\n"
        "One line a module: ticks, the ticks where ours / xmp differ from openmpt123, where ours\n"
        "alone differs and the first such tick, the ticks where both peers are heard and of those the\n"
        "ticks where ours is.\n");
}

} // namespace

// The steps run in order: read options, check for the peers, make a temporary folder, calibrate,
// then either print one table or survey the modules.
int main(int argc, char** argv) {
    uint32_t first = 1, count = 200;
    double share = 1.0;
    const char* keep = nullptr;
    long tableSeed = -1;
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // An option only takes its values when enough arguments follow. Otherwise it falls through
        // to the unknown-option branch and exits with 2.
        if (a == "--seeds" && i + 2 < argc) {
            first = (uint32_t)strtoul(argv[++i], nullptr, 10);
            count = (uint32_t)strtoul(argv[++i], nullptr, 10);
        } else if (a == "--share" && i + 1 < argc) {
            share = atof(argv[++i]);
        } else if (a == "--keep" && i + 1 < argc) {
            keep = argv[++i];
        } else if (a == "--table" && i + 1 < argc) {
            tableSeed = strtol(argv[++i], nullptr, 10);
        } else if (a == "--help") {
            PrintUsage(stdout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "peers_survey: unknown option %s\n", argv[i]);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (!HavePeers()) {
        fprintf(stderr,
                "peers_survey: openmpt123 and xmp are needed (tools/install-deps.sh installs them)\n");
        return 1;
    }
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the folder it
    // made.
    char pattern[] = "/tmp/peers_survey_XXXXXX";
    if (!mkdtemp(pattern)) {
        fprintf(stderr, "peers_survey: cannot make a folder in /tmp\n");
        return 1;
    }
    std::string dir = pattern;
    PeerScales scales;
    std::string why;
    // The scales found here are passed to every ComparePeers call below. On failure, why explains
    // the reason.
    if (!CalibratePeers(dir, &scales, &why)) {
        fprintf(stderr, "peers_survey: %s\n", why.c_str());
        return 1;
    }
    if (tableSeed >= 0) {
        PeerComparison r =
            ComparePeers(WriteXmFile(RandomModule((uint32_t)tableSeed)), dir + "/m.xm", scales);
        fputs(r.table.c_str(), stdout);
        std::system(("rm -rf '" + dir + "'").c_str());
        return 0;
    }
    int modules = 0, against = 0, peersApart = 0, silent = 0;
    // Any file on the command line replaces the seeds entirely.
    size_t total = files.empty() ? count : files.size();
    for (size_t i = 0; i < total; i++) {
        std::string name;
        std::vector<uint8_t> bytes;
        if (files.empty()) {
            name = "seed " + std::to_string(first + i);
            bytes = WriteXmFile(RandomModule(first + (uint32_t)i));
        } else {
            name = files[i];
            bytes = ReadFileBytes(files[i]);
        }
        // Every module is written to the same dir/m.xm and overwritten by the next one, so --keep
        // must copy it within this pass.
        PeerComparison r = ComparePeers(bytes, dir + "/m.xm", scales);
        modules++;
        // The peers agree when xmp differs from openmpt123 on no more than the share of ticks.
        bool peersAgree = r.xmpOff * 100.0 <= share * r.ticks;
        // With share 1 and 500 ticks, the peers agree when xmp is off on at most 5 ticks, and ours
        // counts against when it alone is off on 6 or more. With 50 ticks the share threshold is
        // 0.5, but the > 1 rule still requires 2 ticks.
        bool isAgainst = peersAgree && r.oursAlone > 1 && r.oursAlone * 100.0 > share * r.ticks;
        // Ours silent for most of what the peers play.
        bool isSilent = r.peersHeard > 0 && r.oursHeard * 2 < r.peersHeard;
        against += isAgainst;
        silent += isSilent;
        peersApart += !peersAgree;
        printf("%s: ticks %d ours %d xmp %d alone %d first %d heard %d/%d%s%s\n", name.c_str(), r.ticks,
               r.oursOff, r.xmpOff, r.oursAlone, r.firstAlone, r.oursHeard, r.peersHeard,
               isAgainst    ? " AGAINST"
               : peersAgree ? ""
                            : " (peers apart)",
               isSilent ? " SILENT" : "");
        // Flushing prints each line as soon as its module is done, which helps on long runs.
        fflush(stdout);
        if (isAgainst && keep)
            std::system(("cp '" + dir + "/m.xm' '" + keep + "/" +
                         (files.empty() ? "seed" + std::to_string(first + i) + ".xm"
                                        : std::string(basename(files[i]))) +
                         "'")
                            .c_str());
    }
    printf("%d modules: the peers differ on more than %g %% of the ticks in %d; of the others, ours alone "
           "differs on more in %d; ours silent where the peers play in %d\n",
           modules, share, peersApart, against, silent);
    // The temporary folder is removed on this normal exit too, as it was after the table.
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
