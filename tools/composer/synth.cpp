// The 28 instruments, synthesised from oscillators, filters and envelopes. Every function of time here
// is built from IEEE-rounded double arithmetic (+ - * /, sqrt, floor) and the two fixed series below, never
// from the library's sin or exp, so the samples come out bit for bit the same on every build; the composer
// is compiled without floating-point contraction for the same reason.
//
// Pitch: a tonal sample whose waveform repeats every 32 frames sounds C4 when a C-4 is played with relative
// note 0 (8,363 Hz / 32 = 261.3 Hz); a period of 64 frames needs relative note 12, and so on. Drums are
// written at the rate at which a C-4 plays them: 8,363 Hz times 2^(relative note / 12).
#include "tools/composer/composer.h"

#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;

// Ping-pong loops start this far into the sample: a voice turning at the loop start steps up to a few
// frames below it, which at frame 0 would be before the data, a case some players get wrong.
const uint32_t PingPongStart = 64;

// exp(-x) for x >= 0: a short series on x / 1024, squared back ten times.
double ExpNeg(double x) {
    double y = x / 1024.0;
    double e = 1.0 - y * (1.0 - y * (0.5 - y * (1.0 / 6.0 - y * (1.0 / 24.0 - y / 120.0))));
    for (int i = 0; i < 10; i++) e *= e;
    return e;
}

// Deterministic white noise in [-1, 1) from a 32-bit linear congruential generator.
struct Noise {
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return (double)(state >> 8) / 8388608.0 - 1.0;
    }
};

// Chamberlin state-variable filter; Run returns the low-pass output, high and band are kept.
struct Svf {
    double low, band, high;
    double Run(double x, double cutoffHz, double rate, double damping) {
        // Above f = 1 the filter can run away with damping below 1; keep it stable at any cutoff.
        double f = 2.0 * SineTurns(cutoffHz / (2.0 * rate));
        if (f > 1.0) f = 1.0;
        low += f * band;
        high = x - low - damping * band;
        band += f * high;
        return low;
    }
};

// Band-limited periodic wave: the sum of harmonics 1..count with amplitudes from the shape, at a phase
// measured in cycles; brightness scales each harmonic after the first by a further factor.
enum Shape { ShapeSaw, ShapeSquare, ShapeTriangle };

double Harmonic(Shape shape, int h) {
    switch (shape) {
    case ShapeSaw:
        return 1.0 / h;
    case ShapeSquare:
        return (h & 1) ? 1.0 / h : 0.0;
    case ShapeTriangle:
        return (h & 1) ? ((h & 2) ? -1.0 : 1.0) / (double)(h * h) : 0.0;
    }
    return 0.0;
}

double Wave(Shape shape, double cycles, int count, double brightness) {
    double sum = 0.0, roll = 1.0;
    for (int h = 1; h <= count; h++) {
        sum += Harmonic(shape, h) * roll * SineTurns(h * cycles);
        roll *= brightness;
    }
    return sum;
}

// Scales the sound so that its peak is 120 of 127 and rounds it to 8 bits.
std::vector<int8_t> ToBytes(const std::vector<double>& sound) {
    double peak = 1e-9;
    for (double v : sound) peak = std::fabs(v) > peak ? std::fabs(v) : peak;
    std::vector<int8_t> bytes(sound.size());
    for (size_t i = 0; i < sound.size(); i++) bytes[i] = (int8_t)std::floor(sound[i] * 120.0 / peak + 0.5);
    return bytes;
}

// Linear attack-decay shape over frames: rises over attack frames, then falls to zero at length.
double AttackDecay(int n, int attack, int length) {
    if (n < attack) return (double)n / attack;
    return n >= length ? 0.0 : 1.0 - (double)(n - attack) / (length - attack);
}

XmEnvelope Envelope(std::initializer_list<std::pair<int, int>> points, int sustain = -1, int loopStart = -1,
                    int loopEnd = -1) {
    XmEnvelope e = {};
    for (const auto& p : points) {
        e.x[e.pointCount] = p.first;
        e.y[e.pointCount] = p.second;
        e.pointCount++;
    }
    e.type = 1;
    if (sustain >= 0) e.sustainPoint = sustain, e.type |= 2;
    if (loopStart >= 0) e.loopStart = loopStart, e.loopEnd = loopEnd, e.type |= 4;
    return e;
}

XmInstrument Unlooped(const char* name, const std::vector<double>& sound, int relativeNote, int volume,
                      int panning) {
    XmInstrument ins = {};
    ins.name = name;
    ins.data = ToBytes(sound);
    ins.relativeNote = relativeNote;
    ins.volume = volume;
    ins.panning = panning;
    return ins;
}

XmInstrument Looped(const char* name, const std::vector<double>& sound, uint32_t loopStart, int loopType,
                    int relativeNote, int volume, int panning) {
    XmInstrument ins = Unlooped(name, sound, relativeNote, volume, panning);
    ins.loopStart = loopStart;
    ins.loopLength = sound.size() - loopStart;
    ins.loopType = loopType;
    return ins;
}

// ----- Drums -----

// Sine body falling from 150 Hz to 48 Hz with a short click, at 11,163 Hz (relative note 5).
XmInstrument Kick() {
    const double rate = 11163.0;
    std::vector<double> s(2400);
    double phase = 0.0;
    Noise noise = {11};
    for (int n = 0; n < (int)s.size(); n++) {
        double t = n / rate;
        double pitch = 48.0 + 102.0 * ExpNeg(t * 28.0);
        phase += pitch / rate;
        double body = SineTurns(phase) * ExpNeg(t * 9.0);
        double click = noise.Next() * ExpNeg(t * 400.0) * 0.3;
        double v = (body + click) * 1.4;
        s[n] = v / (1.0 + std::fabs(v)) * AttackDecay(n, 1, (int)s.size()) * 1.9;
    }
    return Unlooped("kick", s, 5, 44, 128);
}

// Two detuned tones under band-passed noise, at 16,726 Hz.
XmInstrument Snare() {
    const double rate = 16726.0;
    std::vector<double> s(2400);
    Noise noise = {23};
    Svf filter = {};
    for (int n = 0; n < (int)s.size(); n++) {
        double t = n / rate;
        double tone = (SineTurns(185.0 * t) + 0.6 * SineTurns(330.0 * t)) * ExpNeg(t * 30.0);
        filter.Run(noise.Next(), 3500.0, rate, 0.9);
        double rattle = (filter.band * 0.7 + filter.high * 0.5) * ExpNeg(t * 13.0);
        // Driven into a soft clip, as a hard hit is: more of the crack stays up near the peak.
        double v = (tone * 0.3 + rattle) * 3.0;
        s[n] = v / (1.0 + std::fabs(v)) * AttackDecay(n, 2, (int)s.size());
    }
    return Unlooped("snare", s, 12, 64, 128);
}

// Three quick noise bursts and a tail, band-passed around 1.2 kHz.
XmInstrument Clap() {
    const double rate = 16726.0;
    std::vector<double> s(2400);
    Noise noise = {37};
    Svf filter = {};
    for (int n = 0; n < (int)s.size(); n++) {
        double t = n / rate;
        double bursts = 0.0;
        for (int b = 0; b < 3; b++) {
            double tb = t - b * 0.009;
            if (tb >= 0.0) bursts += ExpNeg(tb * 260.0);
        }
        double tail = t > 0.02 ? 0.7 * ExpNeg((t - 0.02) * 18.0) : 0.0;
        filter.Run(noise.Next(), 1900.0, rate, 0.9);
        double v = filter.band * (bursts + tail) * 3.0;
        s[n] = v / (1.0 + std::fabs(v)) * AttackDecay(n, 1, (int)s.size());
    }
    return Unlooped("clap", s, 12, 64, 128);
}

// High-passed noise with metallic partials, at 33,452 Hz (relative note 24).
std::vector<double> Metal(int length, uint32_t seed, double decay, double rate) {
    std::vector<double> s(length);
    Noise noise = {seed};
    Svf filter = {};
    const double partials[6] = {3130.0, 4690.0, 5470.0, 6310.0, 8410.0, 9950.0};
    for (int n = 0; n < length; n++) {
        double t = n / rate;
        double ring = 0.0;
        for (double p : partials) ring += SineTurns(p * t) > 0.0 ? 1.0 : -1.0;
        filter.Run(noise.Next() + ring * 0.08, 7000.0, rate, 0.7);
        s[n] = filter.high * (decay > 0.0 ? ExpNeg(t * decay) : 1.0);
    }
    return s;
}

XmInstrument ClosedHat() {
    std::vector<double> s = Metal(1300, 41, 70.0, 33452.0);
    for (int n = 0; n < (int)s.size(); n++) s[n] *= AttackDecay(n, 1, (int)s.size());
    return Unlooped("closed hat", s, 24, 48, 168);
}

XmInstrument OpenHat() {
    std::vector<double> s = Metal(2600, 43, 14.0, 33452.0);
    for (int n = 0; n < (int)s.size(); n++) s[n] *= AttackDecay(n, 1, (int)s.size());
    return Unlooped("open hat", s, 24, 40, 160);
}

// A tuned membrane: falling sine with a little noise; played at several notes for high and low toms.
XmInstrument Tom() {
    const double rate = 11163.0;
    std::vector<double> s(2200);
    Noise noise = {53};
    double phase = 0.0;
    for (int n = 0; n < (int)s.size(); n++) {
        double t = n / rate;
        phase += (110.0 + 60.0 * ExpNeg(t * 20.0)) / rate;
        s[n] = (SineTurns(phase) + noise.Next() * 0.15 * ExpNeg(t * 60.0)) * ExpNeg(t * 10.0) *
               AttackDecay(n, 1, (int)s.size());
    }
    XmInstrument ins = Unlooped("tom", s, 5, 54, 128);
    // Level all through, so that a key off lets the fadeout take the tail away over a few ticks rather
    // than cutting it (a sample without an envelope stops dead at a key off).
    ins.volumeEnvelope = Envelope({{0, 64}, {1, 64}}, 1);
    ins.fadeout = 0x1000;
    return ins;
}

// Short woody click for rim shots and shaker ticks.
XmInstrument Rim() {
    const double rate = 16726.0;
    std::vector<double> s(700);
    Noise noise = {61};
    Svf filter = {};
    for (int n = 0; n < (int)s.size(); n++) {
        double t = n / rate;
        filter.Run(noise.Next(), 2200.0, rate, 0.3);
        s[n] = (SineTurns(820.0 * t) * 0.7 + filter.band * 0.6) * ExpNeg(t * 120.0);
    }
    return Unlooped("rim", s, 12, 40, 144);
}

// ----- Cymbals and noises: looped, shaped by their envelopes -----

// A loop of half a second: shorter ones are heard as a buzz at the loop's rate under the decay.
XmInstrument Crash() {
    std::vector<double> s = Metal(16384, 71, 0.0, 33452.0);
    XmInstrument ins = Looped("crash", s, 0, 1, 24, 36, 88);
    ins.volumeEnvelope = Envelope({{0, 64}, {4, 44}, {30, 22}, {90, 6}, {140, 0}});
    ins.fadeout = 0x100;
    return ins;
}

XmInstrument Ride() {
    const double rate = 33452.0;
    std::vector<double> s(8192);
    Noise noise = {79};
    Svf filter = {};
    // Partials with a whole number of cycles in the loop keep the loop seamless; the loop is a quarter of
    // a second, long enough that its noise is not heard to repeat.
    const int cycles[5] = {812, 1164, 1384, 1676, 2092};
    for (int n = 0; n < (int)s.size(); n++) {
        double ring = 0.0;
        for (int c : cycles) ring += SineTurns((double)c * n / s.size());
        filter.Run(noise.Next(), 8000.0, rate, 0.8);
        s[n] = ring * 0.25 + filter.high * 0.35;
    }
    XmInstrument ins = Looped("ride", s, 0, 1, 24, 30, 88);
    ins.volumeEnvelope = Envelope({{0, 56}, {3, 40}, {24, 18}, {70, 0}});
    return ins;
}

// Filtered noise that breathes; ping-pong loop, a slow swell, and a panning sweep that loops. The loop is
// long (0.3 s each way at A-4): a short one flutters at its own rate.
XmInstrument Wind() {
    const double rate = 16726.0;
    std::vector<double> s(8192);
    Noise noise = {83};
    Svf filter = {};
    for (int n = 0; n < (int)s.size(); n++) {
        double sweep = 900.0 + 700.0 * SineTurns((double)n / s.size());
        filter.Run(noise.Next(), sweep, rate, 0.25);
        s[n] = filter.band;
    }
    XmInstrument ins = Looped("wind", s, PingPongStart, 2, 12, 40, 128);
    // Gusts: the volume envelope loops between a strong and a weak breath until the note is let go.
    ins.volumeEnvelope = Envelope({{0, 0}, {30, 60}, {60, 38}, {95, 64}, {130, 44}, {160, 60}}, -1, 1, 5);
    ins.panningEnvelope = Envelope({{0, 32}, {50, 12}, {100, 52}, {150, 32}}, -1, 0, 3);
    ins.fadeout = 0x180; // a key off lets it die within a bar instead of blowing on under what follows
    return ins;
}

// ----- Basses -----

// Sine with its second to fourth harmonics, so that a small speaker that cannot play the fundamental
// still gives the ear the pitch; period 64 (relative note 12).
XmInstrument SubBass() {
    std::vector<double> s(512);
    for (int n = 0; n < (int)s.size(); n++) {
        double c = n / 64.0;
        double click = n < 64 ? (1.0 - n / 64.0) * 0.25 * SineTurns(3.0 * c) : 0.0;
        s[n] = SineTurns(c) + 0.45 * SineTurns(2.0 * c) + 0.28 * SineTurns(3.0 * c) +
               0.12 * SineTurns(4.0 * c) + click;
    }
    XmInstrument ins = Looped("sub bass", s, 448, 1, 12, 64, 128);
    ins.volumeEnvelope = Envelope({{0, 64}, {12, 54}, {16, 0}}, 1);
    ins.fadeout = 0x400;
    return ins;
}

// A wave whose upper harmonics close down over the first periods, a filter sweep written into the data,
// then hold for the looped last period; a resonant peak at one harmonic fades as the filter closes.
std::vector<double> SweptWave(Shape shape, int periods, int period, int harmonics, double closing,
                              double resonance, int resonanceHarmonic) {
    std::vector<double> s((periods + 1) * period);
    for (int n = 0; n < (int)s.size(); n++) {
        int frozen = n < periods * period ? n : periods * period;
        double age = (double)frozen / (periods * period);
        double sum = 0.0;
        for (int h = 1; h <= harmonics; h++) {
            double fall = ExpNeg(age * closing * (h - 1) / harmonics);
            double peak = h == resonanceHarmonic ? resonance * (1.0 - 0.7 * age) : 0.0;
            sum += Harmonic(shape, h) * (fall + peak) * SineTurns((double)h * n / period);
        }
        s[n] = sum;
    }
    return s;
}

XmInstrument SawBass() {
    std::vector<double> s = SweptWave(ShapeSaw, 16, 64, 24, 9.0, 0.0, 0);
    XmInstrument ins = Looped("saw bass", s, 16 * 64, 1, 12, 64, 128);
    ins.volumeEnvelope = Envelope({{0, 64}, {6, 58}, {24, 52}, {28, 0}}, 2);
    // A note let go before its envelope reaches the sustain dies by the fadeout, within two rows.
    ins.fadeout = 0x1800;
    return ins;
}

XmInstrument AcidBass() {
    std::vector<double> s = SweptWave(ShapeSquare, 16, 64, 25, 12.0, 1.4, 5);
    XmInstrument ins = Looped("acid bass", s, 16 * 64, 1, 12, 44, 128);
    ins.volumeEnvelope = Envelope({{0, 64}, {4, 48}, {14, 34}, {18, 0}}, 2);
    ins.fadeout = 0x400;
    return ins;
}

// ----- Pads -----

// Detuned oscillators with whole cycle counts in a 4,096-frame loop: they beat twice a second at C4.
// Started a third of a cycle apart, the outer two never line up with the middle one at once, which at
// high notes would give a sharp edge (a zip in the highs) once per loop.
XmInstrument WarmPad() {
    std::vector<double> s(4096);
    const int cycles[3] = {128, 127, 129};
    const double start[3] = {0.0, 1.0 / 3.0, 1.0 / 3.0};
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int v = 0; v < 3; v++)
            sum += Wave(ShapeSaw, (double)cycles[v] * n / s.size() + start[v], 10, 0.78);
        s[n] = sum + 0.5 * SineTurns(64.0 * n / s.size());
    }
    XmInstrument ins = Looped("warm pad", s, 0, 1, 0, 40, 128);
    ins.volumeEnvelope = Envelope({{0, 0}, {10, 64}, {40, 52}, {80, 44}}, 3);
    ins.panningEnvelope = Envelope({{0, 32}, {60, 24}, {120, 40}, {180, 32}}, -1, 0, 3);
    ins.fadeout = 0x600; // released within a bar: a chord let go before the next has died by it
    ins.vibratoType = 0, ins.vibratoSweep = 60, ins.vibratoDepth = 3, ins.vibratoRate = 6;
    return ins;
}

// An ensemble: three saws a cycle apart in a 4,096-frame loop, each a whole number of cycles in it, so
// the loop joins without a seam; started apart as in the warm pad.
XmInstrument Strings() {
    std::vector<double> s(4096);
    const int cycles[3] = {128, 129, 127};
    const double start[3] = {0.0, 1.0 / 3.0, 1.0 / 3.0};
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int v = 0; v < 3; v++)
            sum += Wave(ShapeSaw, (double)cycles[v] * n / s.size() + start[v], 12, 0.85);
        s[n] = sum;
    }
    XmInstrument ins = Looped("strings", s, 0, 1, 0, 40, 128);
    ins.volumeEnvelope = Envelope({{0, 0}, {8, 60}, {24, 54}}, 2);
    ins.fadeout = 0x800; // released within a beat and a half: no tail under the next chord
    ins.vibratoType = 0, ins.vibratoSweep = 40, ins.vibratoDepth = 4, ins.vibratoRate = 10;
    return ins;
}

// Harmonics weighted by three vowel formants ("ah"), two voices a cycle apart in the loop; period 64.
XmInstrument Choir() {
    std::vector<double> s(4096);
    const double rate = 16726.0, base = rate / 64.0;
    const double formant[3] = {720.0, 1150.0, 2600.0}, width[3] = {130.0, 160.0, 260.0},
                 gain[3] = {1.0, 0.6, 0.25};
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int voice = 0; voice < 2; voice++) {
            double cycles = (voice ? 65.0 : 64.0) * n / s.size();
            for (int h = 1; h <= 28; h++) {
                double f = h * base, a = 0.0;
                for (int k = 0; k < 3; k++) {
                    double d = (f - formant[k]) / width[k];
                    a += gain[k] / (1.0 + d * d);
                }
                sum += a / std::sqrt((double)h) * SineTurns(h * cycles);
            }
        }
        s[n] = sum;
    }
    XmInstrument ins = Looped("choir", s, 0, 1, 12, 38, 104);
    ins.volumeEnvelope = Envelope({{0, 0}, {12, 64}, {40, 56}}, 2);
    ins.fadeout = 0x800;
    ins.vibratoType = 0, ins.vibratoSweep = 30, ins.vibratoDepth = 5, ins.vibratoRate = 9;
    return ins;
}

// Low detuned saws through a gentle low-pass, whole cycle counts in the loop: a bed under the quiet
// passages.
XmInstrument Drone() {
    std::vector<double> s(4096);
    const int cycles[3] = {64, 65, 63};
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int c : cycles) sum += Wave(ShapeSaw, (double)c * n / s.size(), 8, 0.6);
        s[n] = sum + 0.8 * SineTurns(32.0 * n / s.size());
    }
    XmInstrument ins = Looped("drone", s, 0, 1, 12, 40, 128);
    ins.volumeEnvelope = Envelope({{0, 0}, {60, 64}, {100, 56}}, 2);
    ins.panningEnvelope = Envelope({{0, 32}, {80, 20}, {160, 44}, {240, 32}}, -1, 0, 3);
    ins.fadeout = 0x200; // a key off releases it within a bar
    return ins;
}

// ----- Leads -----

// Two saws a cycle apart in the loop, each a whole number of cycles in it.
XmInstrument SawLead() {
    std::vector<double> s(4096);
    for (int n = 0; n < (int)s.size(); n++)
        s[n] =
            Wave(ShapeSaw, 128.0 * n / s.size(), 15, 0.97) + Wave(ShapeSaw, 129.0 * n / s.size(), 15, 0.97);
    XmInstrument ins = Looped("saw lead", s, 0, 1, 0, 46, 128);
    ins.volumeEnvelope = Envelope({{0, 0}, {2, 64}, {10, 52}, {14, 0}}, 2);
    ins.fadeout = 0x300;
    ins.vibratoType = 0, ins.vibratoSweep = 24, ins.vibratoDepth = 6, ins.vibratoRate = 14;
    return ins;
}

// 30 % pulse, eight periods of 32 frames.
XmInstrument PulseLead() {
    std::vector<double> s(256);
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int h = 1; h <= 14; h++)
            sum +=
                SineTurns(0.3 * h * 0.5) * 2.0 / (Pi * h) * SineTurns(h * n / 32.0 + 0.25) * (1.0 - h / 18.0);
        s[n] = sum;
    }
    XmInstrument ins = Looped("pulse lead", s, 0, 1, 0, 44, 128);
    ins.volumeEnvelope = Envelope({{0, 64}, {8, 50}, {12, 0}}, 1);
    ins.fadeout = 0x400;
    ins.vibratoType = 0, ins.vibratoSweep = 20, ins.vibratoDepth = 5, ins.vibratoRate = 16;
    return ins;
}

// Sine with breath in its attack; high harmonics are few, as in a flute.
XmInstrument Flute() {
    std::vector<double> s(544);
    Noise noise = {97};
    Svf filter = {};
    for (int n = 0; n < (int)s.size(); n++) {
        double c = n / 32.0;
        filter.Run(noise.Next(), 2500.0, 8363.0, 0.6);
        double breath = n < 512 ? filter.band * 0.5 * (1.0 - n / 512.0) : 0.0;
        s[n] = SineTurns(c) + 0.22 * SineTurns(2.0 * c) + 0.08 * SineTurns(3.0 * c) + breath;
    }
    XmInstrument ins = Looped("flute", s, 512, 1, 0, 48, 128);
    ins.volumeEnvelope = Envelope({{0, 0}, {4, 64}, {12, 54}, {18, 0}}, 2);
    ins.fadeout = 0x280;
    ins.vibratoType = 0, ins.vibratoSweep = 36, ins.vibratoDepth = 8, ins.vibratoRate = 12;
    return ins;
}

// Brass: the harmonics open up during the attack (the opposite of the pluck).
XmInstrument Brass() {
    std::vector<double> s(800);
    for (int n = 0; n < (int)s.size(); n++) {
        int frozen = n < 768 ? n : 768;
        double open = 0.35 + 0.65 * frozen / 768.0;
        s[n] = Wave(ShapeSaw, n / 32.0, 14, open * 0.95);
    }
    XmInstrument ins = Looped("brass", s, 768, 1, 0, 40, 128);
    ins.volumeEnvelope = Envelope({{0, 24}, {3, 64}, {10, 50}, {16, 0}}, 2);
    ins.fadeout = 0x500;
    ins.vibratoType = 0, ins.vibratoSweep = 40, ins.vibratoDepth = 4, ins.vibratoRate = 12;
    return ins;
}

// ----- Plucked and struck -----

XmInstrument Pluck() {
    std::vector<double> s = SweptWave(ShapeSaw, 32, 64, 20, 14.0, 0.0, 0);
    XmInstrument ins = Looped("pluck", s, 32 * 64, 1, 12, 42, 80);
    ins.volumeEnvelope = Envelope({{0, 64}, {8, 34}, {30, 12}, {60, 0}});
    return ins;
}

// Inharmonic partials with whole cycle counts in the loop (ratios 1, 2, 2.75, 4.22, 5.34).
XmInstrument Bell() {
    std::vector<double> s(2048);
    const int cycles[5] = {32, 64, 88, 135, 171};
    const double gain[5] = {1.0, 0.5, 0.45, 0.25, 0.15};
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int k = 0; k < 5; k++) sum += gain[k] * SineTurns((double)cycles[k] * n / s.size());
        s[n] = sum;
    }
    XmInstrument ins = Looped("bell", s, 0, 1, 12, 36, 176);
    ins.volumeEnvelope = Envelope({{0, 64}, {4, 46}, {30, 20}, {90, 6}, {130, 0}});
    ins.fadeout = 0x100;
    return ins;
}

// A tine: fundamental with a bright partial that dies in the attack; autopan by a looping envelope.
XmInstrument ElectricPiano() {
    std::vector<double> s(1088);
    for (int n = 0; n < (int)s.size(); n++) {
        int frozen = n < 1024 ? n : 1024;
        double c = n / 64.0;
        double tine = ExpNeg(frozen / 140.0) * (0.5 * SineTurns(7.0 * c) + 0.25 * SineTurns(14.0 * c));
        s[n] = SineTurns(c) + 0.25 * SineTurns(2.0 * c) * (0.4 + 0.6 * ExpNeg(frozen / 400.0)) + tine;
    }
    XmInstrument ins = Looped("electric piano", s, 1024, 1, 12, 44, 128);
    ins.volumeEnvelope = Envelope({{0, 64}, {10, 44}, {50, 28}, {140, 10}, {200, 0}});
    ins.panningEnvelope = Envelope({{0, 32}, {16, 22}, {32, 42}, {48, 32}}, -1, 0, 3);
    ins.fadeout = 0x300;
    return ins;
}

// Short square for fast arpeggios.
XmInstrument Arp() {
    std::vector<double> s(288);
    for (int n = 0; n < (int)s.size(); n++) {
        int frozen = n < 256 ? n : 256;
        s[n] = Wave(ShapeSquare, n / 32.0, 13, 0.97 - 0.1 * frozen / 256.0);
    }
    XmInstrument ins = Looped("arp", s, 256, 1, 0, 30, 80);
    ins.volumeEnvelope = Envelope({{0, 64}, {3, 40}, {10, 18}, {20, 0}});
    return ins;
}

// Drawbars 8', 4', 2 2/3', 2', 1 3/5', 1' with a key click in the attack.
XmInstrument Organ() {
    std::vector<double> s(320);
    Noise noise = {101};
    const int h[6] = {1, 2, 3, 4, 5, 8};
    const double g[6] = {1.0, 0.7, 0.5, 0.35, 0.2, 0.2};
    for (int n = 0; n < (int)s.size(); n++) {
        double sum = 0.0;
        for (int k = 0; k < 6; k++) sum += g[k] * SineTurns(h[k] * n / 64.0);
        s[n] = sum + (n < 128 ? noise.Next() * 0.3 * (1.0 - n / 128.0) : 0.0);
    }
    XmInstrument ins = Looped("organ", s, 256, 1, 12, 34, 128);
    ins.volumeEnvelope = Envelope({{0, 64}, {4, 58}, {8, 0}}, 1);
    ins.fadeout = 0x800;
    ins.vibratoType = 0, ins.vibratoSweep = 0, ins.vibratoDepth = 3, ins.vibratoRate = 22;
    return ins;
}

// Marimba: fundamental and the fourth harmonic, the upper one dying first.
XmInstrument Marimba() {
    std::vector<double> s(1056);
    for (int n = 0; n < (int)s.size(); n++) {
        int frozen = n < 1024 ? n : 1024;
        double c = n / 32.0;
        s[n] = SineTurns(c) + 0.6 * ExpNeg(frozen / 90.0) * SineTurns(4.0 * c) +
               0.2 * ExpNeg(frozen / 40.0) * SineTurns(10.0 * c);
    }
    XmInstrument ins = Looped("marimba", s, 1024, 1, 0, 44, 96);
    ins.volumeEnvelope = Envelope({{0, 64}, {6, 30}, {20, 8}, {34, 0}});
    return ins;
}

// Round sine blip; the bubbling comes from quick portamento and its short envelope.
XmInstrument Bubble() {
    std::vector<double> s(160);
    for (int n = 0; n < (int)s.size(); n++) s[n] = SineTurns(n / 32.0) + 0.12 * SineTurns(2.0 * n / 32.0);
    XmInstrument ins = Looped("bubble", s, 128, 1, 0, 40, 160);
    ins.volumeEnvelope = Envelope({{0, 64}, {3, 48}, {8, 12}, {12, 0}});
    return ins;
}

} // namespace

double SineTurns(double turns) {
    // Reduce to [-0.25, 0.25] turns, where an odd series in x = 2 pi t is accurate to 1e-12.
    double t = turns - std::floor(turns);
    if (t > 0.5) t -= 1.0;
    if (t > 0.25) t = 0.5 - t;
    if (t < -0.25) t = -0.5 - t;
    double x = 2.0 * Pi * t, x2 = x * x;
    double series = 1.0 / 6227020800.0;
    series = 1.0 / 39916800.0 - x2 * series;
    series = 1.0 / 362880.0 - x2 * series;
    series = 1.0 / 5040.0 - x2 * series;
    series = 1.0 / 120.0 - x2 * series;
    series = 1.0 / 6.0 - x2 * series;
    return x * (1.0 - x2 * series);
}

std::vector<XmInstrument> MakeInstruments() {
    return {Kick(),    Snare(), Clap(),    ClosedHat(), OpenHat(), Tom(),      Rim(),
            Crash(),   Ride(),  Wind(),    SubBass(),   SawBass(), AcidBass(), WarmPad(),
            Strings(), Choir(), SawLead(), PulseLead(), Pluck(),   Bell(),     ElectricPiano(),
            Arp(),     Organ(), Flute(),   Brass(),     Marimba(), Bubble(),   Drone()};
}
