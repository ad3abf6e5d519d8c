// "Tolvarin", the demo's song: about four and a half minutes at 132 BPM, mostly in A minor, four rows to
// the beat. Every scene change of the demo falls on an order boundary, so each section below starts one.
//
// Channels: 0 kick and toms, 1 snare and clap, 2 hats, 3 cymbals and effects, 4 bass, 5-7 chord voices,
// 8 arpeggio, 9 lead, 10 answer and echo, 11 colour (choir, drone, wind, bubbles).
//
// The order list is fixed by the pictures: the rows of each order up to order 37 at speed 6 decide when
// every scene starts, so only the patterns that play after order 36 change speed or tempo.
#include "tools/composer/composer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const int ChannelCount = 12;
enum {
    ChKick,
    ChSnare,
    ChHats,
    ChPerc,
    ChBass,
    ChPadLow,
    ChPadMid,
    ChPadHigh,
    ChArp,
    ChLead,
    ChAnswer,
    ChColour
};

int N(const char* name) {
    return ParseNote(name);
}

XmPattern NewPattern(int rows) {
    XmPattern p;
    p.rows = rows;
    p.cells.assign(rows * ChannelCount, XmCell{});
    return p;
}

Track On(XmPattern& p, int channel) {
    return Track{&p, channel, ChannelCount};
}

std::vector<Track> Pads(XmPattern& p) {
    return {On(p, ChPadLow), On(p, ChPadMid), On(p, ChPadHigh)};
}

// Two chord voices under a lead: the guide tones only, so that the tune has room above them.
std::vector<Track> ThinPads(XmPattern& p) {
    return {On(p, ChPadLow), On(p, ChPadMid)};
}

std::string Bars(const std::string& bar, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += bar + " ";
    return text;
}

[[noreturn]] void Overrun(const char* what, int end, int rows) {
    std::fprintf(stderr, "composer: %s runs to row %d of a %d-row pattern\n", what, end, rows);
    std::exit(1);
}

// A melody line that must fit the pattern.
int Line(XmPattern& p, int channel, int instrument, int row, const char* text) {
    int end = WriteLine(On(p, channel), row, instrument, text);
    if (end > p.rows) Overrun(text, end, p.rows);
    return end;
}

// The same line at a fixed volume: echoes. An echo may run past the pattern's end, where its tail is cut
// (the next pattern keys the channel off); one that ends inside is keyed off there, since its last note
// would otherwise hold over whatever comes next. Its notes answer from either side in turn, as a
// ping-pong delay does, so that the line in the middle is heard again around it.
void LineAt(XmPattern& p, int channel, int instrument, int row, int volume, const char* text) {
    int end = WriteLine(On(p, channel), row, instrument, text);
    int side = 0;
    for (int r = row; r < end; r++) {
        XmCell* cell = CellAt(On(p, channel), r);
        if (cell->note < 1 || cell->note > 96) continue;
        cell->volume = 0x10 + volume;
        if (!cell->effect && !cell->parameter) cell->effect = 8, cell->parameter = side++ % 2 ? 0xD8 : 0x28;
    }
    if (!CellAt(On(p, channel), end)->note) CellAt(On(p, channel), end)->note = 97;
}

void Hits(XmPattern& p, int channel, int row, const std::string& text);

const std::vector<KitPiece>& Kit() {
    static const std::vector<KitPiece> kit = {
        {'k', InsKick, 49, 0, 0, 0},
        {'K', InsKick, 49, 54, 0, 0},
        {'q', InsKick, 49, 28, 0, 0},
        {'p', InsKick, 49, 38, 9, 0x02}, // started 512 frames in: the click without the boom
        {'s', InsSnare, 49, 0, 0, 0},
        {'S', InsSnare, 49, 64, 0, 0},
        {'g', InsSnare, 49, 16, 0, 0},
        {'d', InsSnare, 49, 20, 0xE, 0xD3}, // a late ghost, half a row behind
        {'z', InsSnare, 49, 28, 0xE, 0x93}, // two strokes a row
        {'Z', InsSnare, 49, 40, 0xE, 0x92}, // three strokes a row
        {'c', InsClap, 49, 0, 0, 0},
        {'C', InsClap, 49, 64, 0, 0},
        {'h', InsClosedHat, 49, 0, 0, 0},
        {'H', InsClosedHat, 49, 48, 0, 0},
        {'i', InsClosedHat, 49, 18, 0, 0},
        {'o', InsOpenHat, 49, 0, 0, 0},
        {'O', InsOpenHat, 49, 44, 0, 0},
        {'x', InsCrash, 49, 0, 0, 0},
        {'X', InsCrash, 49, 50, 0, 0},
        {'y', InsRide, 49, 0, 0, 0},
        {'Y', InsRide, 49, 40, 0, 0},
        {'r', InsRim, 49, 0, 0, 0},
        {'l', InsRim, 49, 22, 0, 0},
        {'t', InsTom, 44, 0, 0, 0},
        {'m', InsTom, 49, 0, 0, 0},
        {'T', InsTom, 54, 0, 0, 0},
        {'u', InsTom, 58, 48, 0, 0},
    };
    return kit;
}

void Hits(XmPattern& p, int channel, int row, const std::string& text) {
    int end = WriteHits(On(p, channel), row, Kit(), text);
    if (end > p.rows) Overrun(text.c_str(), end, p.rows);
}

void Effect(XmPattern& p, int channel, int row, int effect, int parameter) {
    SetEffect(On(p, channel), row, effect, parameter);
}

// The level of a whole section, as global volume at row 0 (the hats' effect column carries it). The two
// theme patterns, the climb, the wheel's grooves and the finale's last phrase set none: they take the level
// of what leads into them, so the same notes sound as a first statement after the bridge and as the height
// of the piece after the breakdown's swell, which carries on through the credits to the end. The swells
// before that stay a step under the normal level, so that the end is the loudest the piece gets.
const int Normal = 0x34, Breakdown = 0x28, Swelling = 0x30, Height = 0x3C;
void Level(XmPattern& p, int level) {
    Effect(p, ChHats, 0, 0x10, level);
}

// A crescendo or decrescendo written into the volume column, one step per row from row to end: a roll
// strikes the note on every row, a held sound is struck once and only its volume moves.
void Ramp(XmPattern& p, int channel, int instrument, int note, int row, int end, int from, int to,
          bool strikeEveryRow) {
    for (int r = row; r < end; r++) {
        XmCell* cell = CellAt(On(p, channel), r);
        if (r == row || strikeEveryRow) {
            cell->note = note;
            cell->instrument = instrument;
        }
        cell->volume = 0x10 + from + (to - from) * (r - row) / (end - row);
    }
}

// ----- Opening: pad and the bell motif, no drums (orders 0-1, again at 44-45) -----

XmPattern Intro() {
    XmPattern p = NewPattern(32);
    // The song loops back here after the slow ending, so the tempo is set again.
    Effect(p, ChKick, 0, 0xF, 6);
    Effect(p, ChSnare, 0, 0xF, 132);
    // A quiet statement, well under the band that follows, so that the drums' entry lifts the music.
    Level(p, Breakdown);
    WriteChords(Pads(p), 0, InsWarmPad, ParseProgression("Am:16 Fmaj7:16"), N("C5"), 30);
    Line(p, ChColour, InsDrone, 0, "A2:32/32");
    Line(p, ChAnswer, InsBell, 0, "E5:2/40 A5:2 B5:2 C6:4 B5:2 G5:2 E5:2 | A5:6/36 G5:2 E5:4 C5:2/30 D5:2");
    LineAt(p, ChLead, InsBell, 3, 16, "E5:2 A5:2 B5:2 C6:4 B5:2 G5:2 E5:2 | A5:6 G5:2 E5:4 C5:1");
    Line(p, ChPerc, InsWind, 0, "A4:32/18");
    return p;
}

// ----- The build: drums and bass come in, the motif hands over to the pluck (order 2) -----

XmPattern Build() {
    XmPattern p = NewPattern(96);
    Level(p, Normal);
    auto chords = ParseProgression("Am:16 Fmaj7:16 C:16 G:16 Am:16 F:8 G:8");
    WriteChords(Pads(p), 0, InsWarmPad, chords, N("C5"), 28);
    Hits(p, ChPerc, 0, "x");
    Hits(p, ChKick, 0,
         "q...q...q...q... K...K...K...K.K." + Bars("k...k...k...k...", 3) + "k...k...k...kkkk");
    Hits(p, ChHats, 16, "....i.......i.i.");
    Hits(p, ChHats, 32, Bars("i.h.i.h.i.h.i.h.", 2) + Bars("h.o.h.o.h.o.h.o.", 1) + "hiohhiohhiohHHHH");
    Hits(p, ChSnare, 64, "....c.......c... ....c...c.s.sSSS");
    WriteBass(On(p, ChBass), 0, InsSubBass, ParseProgression("Am:16 F:16"), N("E1"), "R...............", 0);
    WriteBass(On(p, ChBass), 32, InsSawBass, ParseProgression("C:16 G:16 Am:16 F:8 G:8"), N("B1"),
              "R.R.R.R8R.R.R.R5", 0);
    Line(p, ChAnswer, InsBell, 0, "E5:2/40 A5:2 B5:2 C6:4 B5:2 G5:2 E5:2 | A5:6/36 G5:2 E5:4 C5:2/28 D5:2");
    WriteArpeggio(On(p, ChArp), 32, 64, InsPluck, ParseProgression("C:16 G:16 Am:16 F:8 G:8"), N("C4"),
                  "0 1 2 3 4 3 2 1", 2, 26);
    Line(p, ChLead, InsFlute, 64, "A4:3/46 C5:1 E5:4 D5:8 | C5:4 A4:4 B4:4 G4:4");
    Ramp(p, ChColour, InsWind, N("C5"), 64, 96, 4, 28, false);
    return p;
}

// ----- A three-bar breath before the theme; also leads into the hall (orders 3, 23) -----

XmPattern Bridge() {
    XmPattern p = NewPattern(48);
    Level(p, Normal);
    auto chords = ParseProgression("Dm7:16 F:16 Esus4:8 E:8");
    WriteChords(Pads(p), 0, InsStrings, chords, N("A4"), 30);
    Hits(p, ChPerc, 0, "x");
    Hits(p, ChKick, 0, "k.......k....... k.......k.....k. k...k...k...k.k.");
    Hits(p, ChSnare, 0, "........c....... ........c.....g.");
    Ramp(p, ChSnare, InsSnare, N("C4"), 32, 48, 14, 56, true);
    Hits(p, ChHats, 0, Bars("h.i.h.i.h.i.h.i.", 2) + "hihihihiHiHiHHHH");
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("B1"), "R.....R.R.....8.", 0);
    Line(p, ChLead, InsFlute, 0, "D5:8/38 E5:8 | F5:8 A5:8 | A5:8 G#5:6 r:2");
    WriteArpeggio(On(p, ChArp), 0, 48, InsArp, chords, N("D4"), "0 1 2 3 2 1", 1, 20);
    Line(p, ChColour, InsChoir, 0, "A4:16/30 C5:16 B4:12 r:4");
    // The E chord lets go a beat before the theme, so that its B and G# have died before the A minor.
    for (int c : {ChPadLow, ChPadMid, ChPadHigh}) CellAt(On(p, c), 44)->note = 97;
    return p;
}

// ----- The main theme: A and its answer B (orders 4-6, again in the credits at 32-33) -----
// The tune sits an octave above the chords in the pulse lead's hollow colour; the flute's counter-line
// moves under it in long notes, and a crash marks each phrase.

const char* ThemeA =
    "A5:3/22 C6:1 E6:4 D6:2 C6:2 B5:2 C6:2 | A5:6 G5:2 A5:4 C6:4 | E6:6 D6:2 D6:4 B5:2 G5:2 | "
    "G#5:2 B5:2";
const char* ThemeB = "C6:4/22 F6:4 E6:2 D6:2 C6:4 | B5:4 D6:4 G6:6 F6:2 | E6:4 D6:2 C6:2 B5:2 C6:2 A5:4 | "
                     "B5:2 G#5:2";

void FullGroove(XmPattern& p, int bars) {
    Hits(p, ChKick, 0, Bars("k...k...k...k...", bars) + "k.kk");
    Hits(p, ChSnare, 0, Bars("....c.......c...", bars - 1) + "....c.......c.g." + "sSsS");
    Hits(p, ChHats, 0, Bars("hiohhiohhiohhioh", bars) + "hhhh");
}

XmPattern ThemeAPattern() {
    XmPattern p = NewPattern(52);
    auto chords = ParseProgression("Am:16 F:16 C:8 G:8 E:4");
    FullGroove(p, 3);
    Hits(p, ChPerc, 0, "x............... x............... x............... T.m.");
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("B1"), "R.RR.R8.R.RR.R5.", 0);
    WriteChords(ThinPads(p), 0, InsWarmPad, chords, N("A4"), 30);
    WriteArpeggio(On(p, ChArp), 0, 52, InsPluck, chords, N("A3"), "0 1 2 1", 2, 26);
    Line(p, ChLead, InsPulseLead, 0, ThemeA);
    Line(p, ChAnswer, InsFlute, 0, "C5:12/32 E5:4 | F5:8 E5:4 C5:4 | E5:8 D5:8 | E5:2 r:2");
    return p;
}

XmPattern ThemeBPattern() {
    XmPattern p = NewPattern(52);
    auto chords = ParseProgression("F:16 G:16 Em:8 Am:8 E7:4");
    FullGroove(p, 3);
    Hits(p, ChPerc, 0, "x............... x............... x.......y...T.mt");
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("B1"), "R.RR.R8.R.RR.R5.", 0);
    WriteChords(ThinPads(p), 0, InsWarmPad, chords, N("A4"), 30);
    WriteArpeggio(On(p, ChArp), 0, 52, InsPluck, chords, N("A3"), "0 1 2 3", 2, 26);
    Line(p, ChLead, InsPulseLead, 0, ThemeB);
    Line(p, ChAnswer, InsFlute, 0, "A5:8/32 F5:8 | G5:8 D5:8 | E5:4 G5:4 A5:4 E5:4 | D5:2 r:2");
    return p;
}

// ----- Space: airy arpeggios, no kick and no bass (orders 7, 21, and the breakdown at 31) -----

XmPattern Space() {
    XmPattern p = NewPattern(64);
    Level(p, Breakdown);
    auto chords = ParseProgression("Fmaj7:16 Em7:16 Dm7:16 Esus4:8 E:8");
    Hits(p, ChSnare, 0, Bars("........l.......", 3) + "........l...r.rr");
    Hits(p, ChHats, 0, Bars("i.i.i.i.i.i.i.i.", 4));
    Hits(p, ChPerc, 0, Bars("y.......y.......", 4));
    WriteChords(Pads(p), 0, InsWarmPad, chords, N("C5"), 22);
    WriteArpeggio(On(p, ChArp), 0, 64, InsArp, chords, N("C4"), "0 1 2 3 4 5 6 7", 1, 20);
    Line(p, ChLead, InsFlute, 0, "E5:8/46 G5:4 A5:4 | G5:6 E5:2 D5:8 | C5:4 D5:4 F5:4 A5:4 | B5:8 G#5:6 r:2");
    Line(p, ChAnswer, InsBell, 0, "C6:16/22 B5:16 A5:16 E6:16");
    Line(p, ChColour, InsWind, 0, "A4:64/22");
    // The E chord lets go a beat before the end, so that its G# and B have died before the A minor or C
    // that follows.
    for (int c : {ChPadLow, ChPadMid, ChPadHigh}) CellAt(On(p, c), 60)->note = 97;
    // The last bar swells into what follows: the band comes back up past its normal level, so that
    // after the breakdown the theme arrives at the height of the piece.
    // Global volume slides five steps a row at speed 6.
    for (int r = 63 - (Height - Breakdown + 4) / 5; r < 63; r++) Effect(p, ChHats, r, 17, 0x10);
    return p;
}

// ----- A swell: strings rise, a riser and a roll (orders 8, 20) -----

XmPattern Swell() {
    XmPattern p = NewPattern(52);
    Level(p, Swelling);
    auto chords = ParseProgression("Dm7:16 F:16 G:16 E:4");
    // A step louder every row; each chord starts where the slide has brought the one before.
    WriteChords(Pads(p), 0, InsStrings, chords, N("C5"), 0);
    const int startVolume[4] = {14, 30, 46, 62};
    for (int r = 0; r < 52; r++)
        for (int c = ChPadLow; c <= ChPadHigh; c++) {
            Effect(p, c, r, 0xE, 0xA1);
            if (r % 16 == 0) SetVolumeColumn(On(p, c), r, 0x10 + startVolume[r / 16]);
        }
    Hits(p, ChPerc, 0, "X");
    Hits(p, ChKick, 0, "q.......q....... k...k...k...k... k.k.k.k.k.k.k.k. Kuut");
    Ramp(p, ChSnare, InsSnare, N("C4"), 32, 48, 10, 50, true);
    for (int r = 32; r < 48; r++) Effect(p, ChSnare, r, 0xE, r < 40 ? 0x93 : 0x92);
    Hits(p, ChSnare, 48, "SSSS");
    Hits(p, ChHats, 16, Bars("h.h.h.h.h.h.h.h.", 2));
    Ramp(p, ChColour, InsWind, N("A4"), 16, 52, 8, 36, false);
    WriteBass(On(p, ChBass), 0, InsSubBass, ParseProgression("Dm7:16 F:16"), N("E1"), "R...............", 0);
    WriteBass(On(p, ChBass), 32, InsSawBass, ParseProgression("G:16 E:4"), N("B1"), "R.R.R.R.R.R.R.R.", 0);
    Line(p, ChLead, InsSawLead, 32, "D5:8/30 E5:4 F5:4 | G#5:4/44");
    return p;
}

// ----- The groove: tower (orders 9, 12) -----

XmPattern Tower() {
    XmPattern p = NewPattern(64);
    Level(p, Normal);
    auto chords = ParseProgression("Am7:16 Cadd9:16 D9:16 Fmaj7:8 E7:8");
    Hits(p, ChKick, 0, Bars("k...k...k...k...", 3) + "k...k...k...k.kk");
    Hits(p, ChSnare, 0, Bars("....c.......c...", 3) + "....c.......cCsS");
    Hits(p, ChHats, 0, Bars("hihohihohihohiho", 4));
    Hits(p, ChPerc, 0, "x");
    WriteBass(On(p, ChBass), 0, InsAcidBass, chords, N("B1"), "R.RR.R8RR.R.R8.R", 0);
    WriteChordHits(ThinPads(p), 0, InsBrass, chords, N("C5"), "..x^..x^..x^.x^.", 22);
    Line(p, ChLead, InsSawLead, 0,
         "A4:2/36 A5:2 .:2 G5:2 E5:2 .:2 D5:2 E5:2 | C5:2 G5:2 .:2 E5:2 C5:2 .:2 B4:2 C5:2 | "
         "D5:2 A5:2 .:2 F#5:2 D5:2 .:2 C5:2 D5:2 | C5:4 A4:4 B4:4 G#4:4");
    Line(p, ChColour, InsChoir, 0, "E5:16/24 E5:16 F#5:16 E5:16");
    WriteArpeggio(On(p, ChArp), 0, 64, InsPluck, chords, N("A3"), "0 2 1 3", 2, 18);
    return p;
}

// ----- The wheel: the groove with a new lead (orders 10, 11, 13, and the finale 35-36) -----

XmPattern WheelA() {
    XmPattern p = NewPattern(52);
    auto chords = ParseProgression("Am:16 Fmaj7:16 G:16 E7:4");
    FullGroove(p, 3);
    Hits(p, ChPerc, 0, "x............... y...y...y...y... x............... Tmtt");
    WriteBass(On(p, ChBass), 0, InsAcidBass, chords, N("B1"), "R.R8R.R3R.R8R.5.", 0);
    WriteChordHits(ThinPads(p), 0, InsOrgan, chords, N("A4"), "^.x.^.x.^.x.^.x.", 20);
    Line(p, ChLead, InsPulseLead, 0,
         "E5:2/26 E5:2 A5:2 E5:2 C6:4 B5:2 A5:2 | G5:2 A5:2 G5:2 E5:2 C5:8 | "
         "D5:2 E5:2 G5:4 B5:4 D6:4 | G#5:4");
    LineAt(p, ChAnswer, InsPulseLead, 3, 14,
           "E5:2 E5:2 A5:2 E5:2 C6:4 B5:2 A5:2 | G5:2 A5:2 G5:2 E5:2 C5:8 | D5:2 E5:2 G5:4 B5:4 D6:1");
    // The last note is the seventh, a tone from every note the climb that can follow starts on.
    Line(p, ChColour, InsStrings, 0, "A4:16/22 A4:16 B4:16 D5:4");
    return p;
}

XmPattern WheelB() {
    XmPattern p = NewPattern(52);
    auto chords = ParseProgression("Dm7:16 Am:16 Bbmaj7:16 E7:4");
    FullGroove(p, 3);
    Hits(p, ChPerc, 0, "y...y...y...y... y...y...y...y... x.......y...y... TTmm");
    WriteBass(On(p, ChBass), 0, InsAcidBass, chords, N("B1"), "R.R8R.R3R.R8R.5.", 0);
    WriteChordHits(ThinPads(p), 0, InsOrgan, chords, N("A4"), "^.x.^.x.^.x..x.x", 24);
    Line(p, ChLead, InsPulseLead, 0,
         "F5:2/26 E5:2 D5:2 C5:2 A5:4 .:2 F5:2 | E5:2 C5:2 A4:4 E5:4 C5:4 | "
         "D5:2 F5:2 A5:4 D6:6 C6:2 | B5:2 G#5:2");
    Line(p, ChAnswer, InsBell, 0, "D6:16/20 C6:16 D6:16 E6:4");
    Line(p, ChColour, InsStrings, 0, "F4:16/22 E4:16 F4:16 G#4:4");
    return p;
}

// ----- The climb: seven chords upward, then thinning out (orders 14-15; 34 climbs into the finale) -----

XmPattern Climb() {
    XmPattern p = NewPattern(56);
    auto chords = ParseProgression("F:8 G:8 Am:8 Bb:8 C:8 D:8 E:8");
    Hits(p, ChKick, 0, Bars("k...k...", 6) + "k.k.kkkk");
    Hits(p, ChSnare, 0, Bars("....c...", 5) + "..g.c.g.zzzzZZZZ");
    Hits(p, ChHats, 0, Bars("hiHi", 14));
    Hits(p, ChPerc, 0, "x");
    // Roots from F1, so that the bass climbs with the chords all the way.
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("F1"), "R.R8R.R8", 0);
    WriteChords(ThinPads(p), 0, InsStrings, chords, N("A4"), 30);
    // Each step of the line slides up into the next chord.
    Line(p, ChLead, InsSawLead, 0,
         "C5:6/38 D5:2!308 | D5:6 E5:2!308 | E5:6 F5:2!308 | F5:6 G5:2!308 | G5:6 A5:2!308 | "
         "A5:6 B5:2!308 | B5:8~446");
    WriteArpeggio(On(p, ChArp), 0, 56, InsArp, chords, N("F4"), "0 1 2 3", 1, 18);
    Ramp(p, ChColour, InsWind, N("A4"), 24, 56, 6, 30, false);
    return p;
}

XmPattern Thinning() {
    XmPattern p = NewPattern(64);
    Level(p, Breakdown);
    auto chords = ParseProgression("Am:16 Fmaj7:16 Dm7:16 E7sus4:8 E:8");
    Hits(p, ChSnare, 0, "....l.......l... ........l....... ................ ................");
    Hits(p, ChHats, 0, "i.h.i.h.i.h.i.h. i.h.i.h.i.h.i.h. i.i.i.i.i.i.i.i. i...i...i...i...");
    WriteChords(ThinPads(p), 0, InsWarmPad, chords, N("A4"), 24);
    Line(p, ChArp, InsElectricPiano, 0,
         "E5:4/30 C5:4 A4:4 C5:4 | E5:4 C5:4 A4:8 | F5:4 D5:4 A4:4 F4:4 | E4:8/24 G#4:8");
    Line(p, ChLead, InsFlute, 0, "C6:8/40 B5:4 A5:4 | G5:8 E5:8 | F5:6 E5:2 D5:8 | E5:16/28~446");
    Line(p, ChColour, InsDrone, 0, "A2:48/26 E2:16");
    // The last bar fades out so that what follows can start from a quiet place.
    for (int r = 48; r < 64; r++)
        for (int c : {ChPadLow, ChPadMid, ChLead, ChColour}) Effect(p, c, r, 0xE, 0xB2);
    return p;
}

// ----- Bubbles: still, rising, tumbling (orders 16, 17-19) -----

// Blips that rise: the first slide sets the speed and 100 repeats it from memory.
void Bubbles(XmPattern& p, int row, const char* notes, int step) {
    int r = row;
    for (const char* n = notes; *n;) {
        char name[4] = {0};
        int k = 0;
        while (*n && *n != ' ' && k < 3) name[k++] = *n++;
        while (*n == ' ') n++;
        XmCell* cell = CellAt(On(p, ChColour), r);
        cell->note = N(name);
        cell->instrument = InsBubble;
        cell->volume = 0x10 + 32;
        Effect(p, ChColour, r, 1, 0x18);
        for (int s = 1; s < step; s++) Effect(p, ChColour, r + s, 1, 0x00);
        r += step;
    }
}

XmPattern BubblesStill() {
    XmPattern p = NewPattern(52);
    Level(p, Normal);
    auto chords = ParseProgression("C:16 Am:16 F:16 G:4");
    Hits(p, ChKick, 0, Bars("p.......p.....p.", 3) + "p...");
    Hits(p, ChSnare, 0, Bars("..l...l...l...l.", 3) + "l.ll");
    Hits(p, ChHats, 0, Bars("i...i...i...i...", 3) + "i.i.");
    WriteArpeggio(On(p, ChArp), 0, 52, InsMarimba, chords, N("C4"), "0 2 1 2 3 2 1 2", 2, 34);
    Line(p, ChLead, InsMarimba, 0,
         "E5:6/42 G5:2 C6:4 G5:4 | A5:6 C6:2 E6:4 C6:4 | F5:6 A5:2 C6:8 | D6:2 B5:2");
    WriteChords(ThinPads(p), 0, InsWarmPad, chords, N("A4"), 20);
    WriteBass(On(p, ChBass), 0, InsSubBass, chords, N("E1"), "R.......5.......", 0);
    Bubbles(p, 4, "C5 G5 E5 C6 A4 E5 C5 A5 F4 C5 A4 F5 G4", 4);
    return p;
}

XmPattern BubblesRising() {
    XmPattern p = NewPattern(64);
    Level(p, Normal);
    auto chords = ParseProgression("C:16 G:16 Am:16 F:8 G:8");
    Hits(p, ChKick, 0, Bars("k..k..k.k..k..k.", 3) + "k..k..k.k.kkK...");
    Hits(p, ChSnare, 0, Bars("....c.......c...", 3) + "....c.......CCCC");
    Hits(p, ChHats, 0, Bars("hrhhhrhhhrhhhrhh", 4));
    WriteBass(On(p, ChBass), 0, InsAcidBass, chords, N("B1"), "R..R..R.R..R..8.", 0);
    // Arpeggio effects on the organ: major chords as 047, minor as 037.
    Line(p, ChPadLow, InsOrgan, 0,
         "C5:4/24~047 . C5:4~047 . | G4:4~047 . G4:4~047 . | A4:4~037 . A4:4~037 . | "
         "F4:4~047 . G4:4~047 .");
    WriteArpeggio(On(p, ChArp), 0, 64, InsMarimba, chords, N("C5"), "0 1 2 3 2 1", 1, 26);
    Line(p, ChLead, InsPulseLead, 0,
         "G5:2/22 C6:2 . E6:2 D6:2 C6:2 G5:4 | B5:2 D6:2 . G6:2 F6:2 D6:2 B5:4 | "
         "C6:2 E6:2 . A6:2 G6:2 E6:2 C6:4 | A5:4 C6:4 B5:4 D6:4");
    Bubbles(p, 0, "C5 E5 G5 C6 B4 D5 G5 B5 A4 C5 E5 A5 F4 A4 G4 B4", 4);
    return p;
}

XmPattern BubblesTumbling() {
    XmPattern p = NewPattern(52);
    Level(p, Normal);
    auto chords = ParseProgression("F:16 Em:16 Dm:16 G:4");
    Hits(p, ChKick, 0, Bars("k..k..k.k..k..k.", 3) + "k.k.");
    Hits(p, ChSnare, 0, Bars("....c.......c..g", 3) + "CCCC");
    Hits(p, ChHats, 0, Bars("hrhhhrhhhrhhhrhh", 3) + "hhhh");
    Hits(p, ChPerc, 0, "x.......T.m.t... ....x.......T.m. t........... TTmmtttt");
    WriteBass(On(p, ChBass), 0, InsAcidBass, chords, N("B1"), "R..R..R.R..R..8.", 0);
    WriteChordHits(Pads(p), 0, InsOrgan, chords, N("C5"), "x..x..x.x..x..x.", 22);
    // Falling lines: the first note of each bar drops by portamento; the blips below fall after it, each
    // slide after the first taking its speed from the porta-down memory.
    Line(p, ChLead, InsPulseLead, 0,
         "C6:4/30~206 A5:4 F5:4 C5:4 | B5:4~206 G5:4 E5:4 B4:4 | A5:4~206 F5:4 D5:4 A4:4 | G4:4");
    WriteArpeggio(On(p, ChArp), 0, 52, InsMarimba, chords, N("C5"), "3 2 1 0", 1, 26);
    Line(p, ChColour, InsBubble, 0,
         "C6:2/30~210 . F5:2~200 . A5:2~200 . C5:2~200 . B5:2~200 . G5:2~200 . E5:2~200 . B4:2~200 . "
         "A5:2~200 . F5:2~200 . D5:2~200 . A4:2~200 . G4:4");
    return p;
}

// ----- The hall: darker and heavier, half-time, A Phrygian (orders 24-26) -----

void HallDrums(XmPattern& p, int bars, bool busy) {
    Hits(p, ChKick, 0, Bars(busy ? "K.....k...k..k.." : "K.....k...k.....", bars));
    Hits(p, ChSnare, 0, Bars(busy ? "........S.....g." : "........S.......", bars));
    Hits(p, ChHats, 0, Bars(busy ? "hhHhhhHhhhHhhhHh" : "h.H.h.H.h.H.h.H.", bars));
}

XmPattern HallA() {
    XmPattern p = NewPattern(116);
    Level(p, Normal);
    auto chords = ParseProgression("Am:16 Bb:16 Am:16 Gm:16 Am:16 Bb:16 C:16 E:4");
    HallDrums(p, 7, false);
    Hits(p, ChKick, 112, "KuTt");
    Hits(p, ChPerc, 0, "X");
    Hits(p, ChPerc, 64, "X");
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("A1"), "R.......R.R.8...", 0);
    WriteChordHits(Pads(p), 0, InsBrass, chords, N("A4"), "x.....x.....x...", 26);
    Line(p, ChColour, InsChoir, 0, "A4:16/30 Bb4:16 A4:16 G4:16 A4:16 Bb4:16 C5:16 B4:4");
    Line(p, ChLead, InsSawLead, 64,
         "E5:6/44 F5:2 E5:4 D5:4 | D5:6 C5:2 Bb4:4 F4:4 | G4:4 C5:4 E5:4 G5:4 | G#5:4");
    // The drone moves with the chord's root, since an A held over the Bb bass would beat against it, and
    // lets go before the E chord, whose B its C would rub.
    Line(p, ChAnswer, InsDrone, 0, "A2:16/28 Bb2:16 A2:16 G2:16 A2:16 Bb2:16 C3:16 r:4");
    return p;
}

XmPattern HallB() {
    XmPattern p = NewPattern(66);
    Level(p, Normal);
    auto chords = ParseProgression("Dm:16 Bb:16 Gm:16 A:18");
    HallDrums(p, 4, true);
    Hits(p, ChSnare, 64, "SS");
    Hits(p, ChPerc, 0, Bars("X............... y...y...y...y...", 2) + "XX");
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("A1"), "R.R.....R.R.8.R.", 0);
    WriteChordHits(ThinPads(p), 0, InsBrass, chords, N("A4"), "x..x..x.....x.x.", 26);
    Line(p, ChColour, InsChoir, 0, "F5:16/30 F5:16 D5:16 C#5:14 r:4");
    Line(p, ChLead, InsSawLead, 0,
         "D5:4/36 F5:4 A5:6 G5:2 | F5:4 D5:4 Bb4:8 | G4:4 Bb4:4 D5:4 G5:4 | E5:8 C#5:8 | E5:2");
    LineAt(p, ChAnswer, InsSawLead, 3, 14,
           "D5:4 F5:4 A5:6 G5:2 | F5:4 D5:4 Bb4:8 | G4:4 Bb4:4 D5:4 G5:4 | E5:8 C#5:7");
    return p;
}

XmPattern HallC() {
    XmPattern p = NewPattern(112);
    Level(p, Normal);
    auto chords = ParseProgression("Am:16 F:16 Dm:16 E:16 Am:16 Bb:16 E7:16");
    HallDrums(p, 6, true);
    Hits(p, ChKick, 96, "K.....k...k.k.kk");
    Hits(p, ChSnare, 96, "........S...ZZZZ");
    Hits(p, ChPerc, 0, "X");
    Hits(p, ChPerc, 64, "X");
    WriteBass(On(p, ChBass), 0, InsSawBass, chords, N("A1"), "R.R.....R.R.8.R.", 0);
    WriteChords(ThinPads(p), 0, InsStrings, chords, N("A4"), 28);
    Line(p, ChColour, InsChoir, 64, "A5:16/28 Bb5:16 G#5:16");
    Line(p, ChLead, InsSawLead, 0,
         "A5:6/32 G5:2 F5:4 E5:4 | F5:6 E5:2 D5:4 C5:4 | D5:4 F5:4 A5:4 D6:4 | B5:12 G#5:4 | "
         "C6:6 B5:2 A5:4 E5:4 | F5:6 G5:2 Bb5:4 D6:4 | G#5:16~446");
    Line(p, ChArp, InsBell, 64, "E6:16/22 F6:16 E6:16");
    return p;
}

// ----- The walker: a walking bass and a steady swing (orders 27-29) -----

XmPattern Walker() {
    XmPattern p = NewPattern(64);
    Level(p, Normal);
    auto chords = ParseProgression("Am7:16 D9:16 Gmaj7:16 E7:16");
    Hits(p, ChKick, 0, Bars("k...k...k...k...", 4));
    Hits(p, ChSnare, 0, Bars("....r.......r..d", 3) + "....r.......r.gg");
    Hits(p, ChPerc, 0, Bars("y..yy..yy..yy..y", 4));
    Hits(p, ChHats, 0, Bars("....h.......h...", 4));
    // Walked out by hand: each bar climbs the chord and steps into the next root from a semitone or a tone
    // away.
    Line(p, ChBass, InsSawBass, 0,
         "A1:4/44 C2:4 E2:4 C#2:4 | D2:4 F#2:4 A2:4 F#2:4 | G2:4 B2:4 A2:4 F#2:4 | E2:4 G#2:4 D2:4 G#1:4");
    WriteChordHits(Pads(p), 0, InsElectricPiano, chords, N("C5"), "^.x.....x..x....", 28);
    Line(p, ChLead, InsFlute, 0,
         "E5:2/30 G5:2 A5:4 C6:4 B5:4 | A5:2 F#5:2 E5:4 D5:8 | B4:2 D5:2 F#5:4 A5:4 B5:4 | "
         "G#5:4 E5:4 D5:4 B4:4");
    Line(p, ChAnswer, InsMarimba, 8, "E5:2/24 D5:2 C5:4 .:8 C5:2 B4:2 A4:4 .:16 B4:2 A4:2 G#4:4 .:8");
    return p;
}

// ----- The finale's last phrase: broad, in half time, slowing down into the fills (order 37) -----
// The fullest pattern of the piece, every channel playing, at the level the credits brought.

XmPattern FinaleEnd() {
    XmPattern p = NewPattern(52);
    // One beat of sixteenths, then eighth-note rows (speed 12), then a ritardando on the last four rows:
    // 4 x 6 + 44 x 12 + 14 + 15 + 17 + 19 = 617 ticks, which puts the fills exactly where the pictures want.
    Effect(p, ChKick, 4, 0xF, 12);
    const int slowing[4] = {14, 15, 17, 19};
    for (int i = 0; i < 4; i++) Effect(p, ChKick, 48 + i, 0xF, slowing[i]);
    Hits(p, ChSnare, 0, "ssSS");
    Hits(p, ChPerc, 4, "X");
    Hits(p, ChPerc, 36, "X");
    Hits(p, ChPerc, 48, "X");
    // From row 4 a row is an eighth note: two rows a beat.
    Hits(p, ChSnare, 4, Bars("..S...S.", 5) + "..SS" + "ZZZZ");
    Hits(p, ChKick, 4, Bars("K...K...", 5) + "K.K." + "K...");
    Hits(p, ChHats, 4, Bars("hHhHhHhH", 5) + "hHhH");
    auto chords = ParseProgression("Am:8 F:8 C:8 G:8 Am:8 F:4 E7:4");
    WriteChords(Pads(p), 4, InsStrings, chords, N("A4"), 32);
    WriteBass(On(p, ChBass), 4, InsSawBass, chords, N("B1"), "R.8.", 0);
    WriteArpeggio(On(p, ChArp), 4, 48, InsPluck, chords, N("A3"), "0 1 2 3", 1, 24);
    Line(p, ChAnswer, InsFlute, 4, "C6:8/34 A5:8 | G5:8 B5:8 | C6:8 A5:4 G#5:4");
    Line(p, ChLead, InsSawLead, 4,
         "A4:2/50 C5:1 E5:1 D5:1 C5:1 B4:1 C5:1 | A4:3 G4:1 A4:2 C5:2 | E5:3 D5:1 D5:2 B4:2 | "
         "D5:2 G5:2 B5:4 | C6:3 B5:1 A5:2 E5:2 | F5:2 A5:2 | G#5:4~446");
    Line(p, ChColour, InsChoir, 4, "A5:16/36 G5:16 A5:12 G#5:4");
    // After the last crash the band drops back (global volume down a step a tick over two slow rows, 30
    // steps from the height), so that the fills have room to build.
    for (int r = 49; r <= 50; r++) Effect(p, ChHats, r, 17, 0x01);
    return p;
}

// ----- Fills: two beats of sixteenth-note triplets at speed 4 (orders 38-42) -----

XmPattern Fill() {
    XmPattern p = NewPattern(12);
    // No level of its own: each repeat starts where the one before left the global volume and slides it
    // six steps further up (three a row at speed 4), so the five build back from half the height to it.
    Effect(p, ChKick, 0, 0xF, 4);
    Effect(p, ChHats, 3, 17, 0x10);
    Effect(p, ChHats, 9, 17, 0x10);
    Hits(p, ChKick, 0, "K.....k..k..");
    Hits(p, ChSnare, 0, "..SgSsgS.SSS");
    Hits(p, ChPerc, 0, "uTTmmtt.uTmt");
    WriteChordHits(Pads(p), 0, InsBrass, ParseProgression("E7:12"), N("B4"), "x.....x.....", 30);
    WriteBass(On(p, ChBass), 0, InsSawBass, ParseProgression("E:12"), N("B1"), "R.....8.....", 0);
    Line(p, ChLead, InsSawLead, 0, "B5:6/44 G#5:6");
    // The last row breaks to the next order explicitly; after order 42 that is the ring-out.
    Effect(p, ChAnswer, 11, 0xD, 0x00);
    return p;
}

// ----- The ring-out: slow (speed 8, BPM 35), the opening motif resolving on A minor (order 43) -----

// The demo stops after row 21 of this pattern, so everything the ending says happens by then: the fills'
// E7 resolves to A minor at row 0, a plagal turn through D minor, the bell's motif lands on A at row 14,
// and the band fades to a whisper. After row 22 it dies away and breaks to the opening, for a player that
// goes round again.
XmPattern RingOut() {
    XmPattern p = NewPattern(49);
    Level(p, Normal);
    Effect(p, ChKick, 0, 0xF, 8);
    Effect(p, ChSnare, 0, 0xF, 35);
    Hits(p, ChKick, 0, "K");
    Hits(p, ChPerc, 0, "X");
    auto chords = ParseProgression("Am:11 Dm:3 Am:35");
    Line(p, ChBass, InsSubBass, 0, "A1:11/48 D2:3 A1:35");
    WriteChords(Pads(p), 0, InsWarmPad, chords, N("C5"), 32);
    Line(p, ChColour, InsDrone, 0, "A2:49/30");
    Line(p, ChAnswer, InsBell, 1, "E5:1/40 A5:1 B5:1 C6:2 B5:1 G5:1 E5:1 | A5:2/34 F5:2 D5:1 | A5:8/30 r:1");
    // The whole band sinks: global volume down seven steps on every other row from row 6 (a step a tick
    // at speed 8) leaves a fifth of the level; from row 14 the held chord, bass and drone fade on down
    // (fine volume slides), so the last rows heard are a whisper.
    for (int r = 6; r <= 16; r += 2) Effect(p, ChHats, r, 17, 0x01);
    for (int r = 14; r < 22; r++)
        for (int c : {ChBass, ChPadLow, ChPadMid, ChPadHigh, ChColour}) Effect(p, c, r, 0xE, 0xB3);
    for (int r = 22; r < 26; r++) Effect(p, ChHats, r, 17, 0x0F);
    Effect(p, ChAnswer, 26, 0xD, 0x00);
    return p;
}

// The stage, panned by role with 0 at the left, so that the grooves are wide around kick, snare, bass and
// lead in the middle: the two lower chord voices (the two under a lead) at either side, changing sides
// with every chord; the third chord voice and the arpeggio left and right of the middle in turn, so that
// the figures move across the stage; the answer well to the right, the hats to the right, the cymbals a
// little left and the colour a little right, so that neither side carries more than the other at the
// loud moments. A note whose effect column is free gets its place there; with an effect in use the
// volume column takes it (coarsely, on the note's row or the row after) when it is free, and otherwise
// the note keeps its instrument's own panning. An echo places its own notes.
void PlaceChannels(XmPattern& p) {
    const int panning[ChannelCount] = {0, 0, 0xC0, 0x60, 0, 0x10, 0xF0, 0x50, 0x18, 0, 0xDC, 0xB8};
    const int turn[ChannelCount] = {0, 0, 0xC0, 0x60, 0, 0xF0, 0x10, 0xB0, 0xE8, 0, 0xDC, 0xB8};
    int notes[ChannelCount] = {0};
    for (int r = 0; r < p.rows; r++)
        for (int c = 0; c < ChannelCount; c++) {
            XmCell& cell = p.cells[r * ChannelCount + c];
            if (!panning[c] || !cell.instrument || cell.effect == 8) continue;
            int place = notes[c]++ % 2 ? turn[c] : panning[c];
            XmCell* next = r + 1 < p.rows ? &p.cells[(r + 1) * ChannelCount + c] : nullptr;
            if (!cell.effect && !cell.parameter) {
                cell.effect = 8;
                cell.parameter = place;
            } else if (!cell.volume) {
                cell.volume = 0xC0 + (place >> 4);
            } else if (next && !next->note && !next->volume) {
                next->volume = 0xC0 + (place >> 4);
            }
        }
}

// The lead played as a player would shape it, on the sustaining leads (saw, pulse, flute) wherever the
// effect column is free: a held note (four rows or more) reached by a step of a tone or less slides into
// its pitch, a held note sways with a vibrato from its second row, and a note of two rows or more that
// falls on a half bar is accented above the line's dynamic.
void Phrase(XmPattern& p) {
    auto at = [&](int r) { return &p.cells[r * ChannelCount + ChLead]; };
    auto free = [](const XmCell* c) { return !c->effect && !c->parameter; };
    int previous = 0;
    for (int r = 0; r < p.rows; r++) {
        XmCell* cell = at(r);
        if (!cell->note) continue;
        int note = cell->note;
        int end = r + 1;
        while (end < p.rows && !at(end)->note) end++;
        bool lead = cell->instrument == InsSawLead || cell->instrument == InsPulseLead ||
                    cell->instrument == InsFlute;
        if (note > 96 || !lead) {
            previous = 0;
            continue;
        }
        int rows = end - r;
        int step = previous ? std::abs(note - previous) : 0;
        if (rows >= 4 && step >= 1 && step <= 2 && free(cell) && end > r + 1) {
            cell->effect = 3, cell->parameter = 0x08; // half a semitone a tick: a row's scoop
            cell->instrument = 0;
        }
        if (rows >= 4)
            for (int v = r + 1; v < end; v++)
                if (free(at(v))) at(v)->effect = 4, at(v)->parameter = 0x43;
        if (rows >= 2 && r % 8 == 0 && cell->volume >= 0x10 && cell->volume <= 0x50)
            cell->volume = std::min(cell->volume + 8, 0x50);
        previous = note;
    }
}

// A pattern plays after different patterns in different orders, so every channel it does not start at
// row 0 is keyed off there: no note written over one pattern's chords hangs over the next one's. The
// kick, snare and hat channels are left alone; their samples end by themselves within a beat.
void ReleaseUnstarted(XmPattern& p) {
    for (int c = ChPerc; c < ChannelCount; c++)
        if (!p.cells[c].note) p.cells[c].note = 97;
}

} // namespace

XmModule ComposeSong() {
    XmModule song;
    song.channelCount = ChannelCount;
    song.restartPosition = 0;
    song.defaultSpeed = 6;
    song.defaultBpm = 132;
    song.instruments = MakeInstruments();
    song.patterns = {
        Intro(),           // 0: 32 rows
        Build(),           // 1: 96
        Bridge(),          // 2: 48
        ThemeAPattern(),   // 3: 52
        ThemeBPattern(),   // 4: 52
        Space(),           // 5: 64
        Swell(),           // 6: 52
        WheelA(),          // 7: 52
        WheelB(),          // 8: 52
        Climb(),           // 9: 56
        FinaleEnd(),       // 10: 52
        Walker(),          // 11: 64
        BubblesStill(),    // 12: 52
        RingOut(),         // 13: 49
        Fill(),            // 14: 12
        Tower(),           // 15: 64
        Thinning(),        // 16: 64
        HallA(),           // 17: 116
        HallC(),           // 18: 112
        HallB(),           // 19: 66
        BubblesTumbling(), // 20: 52
        BubblesRising(),   // 21: 64
    };
    song.orders = {
        0,  0,                    // opening
        1,  2,  3,  4,  3,        // build, bridge, theme A, B, A
        5,  6,                    // space, swell
        15, 7,  8,  15, 7,        // tower, wheel, tower again
        9,  16,                   // climb, thinning
        12, 21, 20, 21,           // bubbles: still, rising, tumbling, rising
        6,  5,  16, 2,            // terrain: swell, then the calm passage
        17, 19, 18,               // the hall
        15, 11, 11,               // the groove, then the walker's walking bass
        16, 5,                    // breakdown
        3,  4,  9,                // credits: the theme at its height
        7,  8,  10,               // finale
        14, 14, 14, 14, 14,       // fills
        13,                       // ring-out
        0,  0,  1,  2,  3,  4, 3, // and round again
    };
    for (XmPattern& p : song.patterns) {
        Phrase(p);
        ReleaseUnstarted(p);
        PlaceChannels(p);
    }
    return song;
}
