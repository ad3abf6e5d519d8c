// Our player beside the established ones, openmpt123 and xmp, on modules whose one audible channel plays
// a pure tone: each player's audio is cut into ticks (BPM 125, 882 frames at 44,100 Hz), and a tick's
// pitch and left and right level are what is compared. The peers table and the survey share this.
#pragma once

#include "tools/xm_writer/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

const int peerRate = 44100;
const int tickFrames = 882; // BPM 125
const int toneNote = 61;    // C-5: the 32-value cycle of the tone sample at 16,726 Hz, about 523 Hz
const int toneCycle = 32;   // values in one cycle of the tone

struct TickState {
    double left, right; // RMS, full volume at the centre = 1 on each side; -1 past a player's end
    double hertz;       // 0 when too quiet to measure
};

// A forward-looped sine of eight cycles: its pitch and level are measurable in any stretch of a tick.
XmFileSample ToneSample();
// A one-pattern module at speed 6, BPM 125 with the tone as instrument 1; it ends after its last row.
XmFile ToneModule(int channels, int rows);

// The first `frames` frames of ours, 16-bit stereo; empty when the module does not load.
std::vector<short> RenderOurs(const std::vector<uint8_t>& bytes, size_t frames);
// A peer's whole render of the file at path, to the song's end.
std::vector<short> RenderOpenmpt(const std::string& path);
std::vector<short> RenderXmp(const std::string& path);
bool HavePeers();

std::vector<TickState> Measure(const std::vector<short>& pcm, size_t ticks, double fullScale);
// Two ticks agree when their levels lie within 0.04 + 4 % and, where both have a pitch, within 0.3 %.
bool Agree(const TickState& a, const TickState& b);

// The level each player gives the centred full-volume tone on one side.
struct PeerScales {
    double ours = 1, openmpt = 1, xmp = 1;
};
// Measures the scales in the folder dir; false (with why) when a player does not play the tone.
bool CalibratePeers(const std::string& dir, PeerScales* scales, std::string* why);

struct PeerComparison {
    int ticks = 0;       // openmpt123's length (less its tail), or xmp's when shorter
    int oursOff = 0;     // ticks where ours differs from openmpt123
    int xmpOff = 0;      // ticks where xmp differs from openmpt123
    int oursAlone = 0;   // ticks where ours differs from openmpt123 while xmp agrees with it
    int peersHeard = 0;  // ticks where openmpt123 and xmp have a level
    int oursHeard = 0;   // of those, the ticks where ours has a level too
    int firstAlone = -1; // the first tick counted in oursAlone
    std::string table;   // a line a tick: ours, openmpt123, xmp
};
// Writes bytes to path and renders them with the three players.
PeerComparison ComparePeers(const std::vector<uint8_t>& bytes, const std::string& path,
                            const PeerScales& scales);
