// The score notation: note and chord names, and the writers that turn lines, grooves, bass figures,
// chord progressions and arpeggios into pattern cells.
#include "tools/composer/composer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Semitones above C of the letters A..G.
const int LetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

XmCell scratchCell;

[[noreturn]] void ScoreError(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "composer: %s in \"%s\"\n", what.c_str(), text.c_str());
    std::exit(1);
}

// Pitch class of a root name at the start of text; sets used to the characters it took.
int ParseRoot(const std::string& text, size_t* used) {
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return -1;
    int pc = LetterSemitone[text[0] - 'A'];
    *used = 1;
    if (text.size() > 1 && text[1] == '#')
        pc++, *used = 2;
    else if (text.size() > 1 && text[1] == 'b')
        pc--, *used = 2;
    return (pc + 12) % 12;
}

// Effect written as three characters: the effect digit or letter, then two hex digits ("E93", "337").
void ParseEffect(const std::string& text, const std::string& token, uint8_t* effect, uint8_t* parameter) {
    if (text.size() != 3) ScoreError("effect needs 3 characters", token);
    char e = text[0];
    if (e >= '0' && e <= '9')
        *effect = e - '0';
    else if (e >= 'A' && e <= 'Z')
        *effect = e - 'A' + 10;
    else
        ScoreError("bad effect", token);
    char* end = nullptr;
    std::string digits = text.substr(1);
    unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (*end) ScoreError("bad effect parameter", token);
    *parameter = (uint8_t)value;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        if (word != "|") words.push_back(word);
    return words;
}

// The lowest note at or above low with the pitch class pc.
int NoteAtOrAbove(int low, int pc) {
    int note = low;
    while ((note - 1) % 12 != pc) note++;
    return note;
}

} // namespace

int ParseNote(const std::string& name) {
    size_t used = 0;
    int pc = ParseRoot(name, &used);
    if (pc < 0) return 0;
    if (used == 1 && name.size() > 1 && name[1] == '-') used = 2;
    if (name.size() != used + 1 || name[used] < '0' || name[used] > '7') return 0;
    int octave = name[used] - '0';
    // Cb and B# cross the octave line; the octave digit belongs to the letter.
    int semitone = LetterSemitone[name[0] - 'A'] + (name[1] == '#' ? 1 : name[1] == 'b' ? -1 : 0);
    int note = octave * 12 + semitone + 1;
    return note >= 1 && note <= 96 ? note : 0;
}

Chord ParseChord(const std::string& name) {
    struct Quality {
        const char* suffix;
        int intervals[5];
        int count;
    };
    static const Quality qualities[] = {
        {"", {0, 4, 7}, 3},
        {"m", {0, 3, 7}, 3},
        {"7", {0, 4, 7, 10}, 4},
        {"m7", {0, 3, 7, 10}, 4},
        {"maj7", {0, 4, 7, 11}, 4},
        {"m9", {0, 3, 7, 10, 14}, 5},
        {"add9", {0, 4, 7, 14}, 4},
        {"madd9", {0, 3, 7, 14}, 4},
        {"sus4", {0, 5, 7}, 3},
        {"sus2", {0, 2, 7}, 3},
        {"dim", {0, 3, 6}, 3},
        {"6", {0, 4, 7, 9}, 4},
        {"m6", {0, 3, 7, 9}, 4},
        {"9", {0, 4, 7, 10, 14}, 5},
        {"maj9", {0, 4, 7, 11, 14}, 5},
        {"aug", {0, 4, 8}, 3},
        {"5", {0, 7}, 2},
        {"7sus4", {0, 5, 7, 10}, 4},
        {"m7b5", {0, 3, 6, 10}, 4},
        {"7b9", {0, 4, 7, 10, 13}, 5},
    };
    size_t used = 0;
    int root = ParseRoot(name, &used);
    if (root < 0) ScoreError("bad chord root", name);
    std::string suffix = name.substr(used);
    for (const Quality& q : qualities) {
        if (suffix != q.suffix) continue;
        Chord chord = {root, {0, 0, 0, 0, 0}, q.count};
        for (int i = 0; i < q.count; i++) chord.intervals[i] = q.intervals[i];
        return chord;
    }
    ScoreError("unknown chord quality", name);
}

std::vector<ChordSpan> ParseProgression(const std::string& text) {
    std::vector<ChordSpan> spans;
    int rows = 16;
    for (const std::string& word : Words(text)) {
        size_t colon = word.find(':');
        if (colon != std::string::npos) rows = std::atoi(word.c_str() + colon + 1);
        if (rows <= 0) ScoreError("bad chord length", word);
        spans.push_back({ParseChord(word.substr(0, colon)), rows});
    }
    return spans;
}

Chord ChordAt(const std::vector<ChordSpan>& progression, int row) {
    for (const ChordSpan& span : progression) {
        if (row < span.rows) return span.chord;
        row -= span.rows;
    }
    return progression.back().chord;
}

XmCell* CellAt(const Track& track, int row) {
    if (row < 0 || row >= track.pattern->rows) {
        scratchCell = XmCell{};
        return &scratchCell;
    }
    return &track.pattern->cells[row * track.channelCount + track.channel];
}

int WriteLine(const Track& track, int row, int instrument, const std::string& text) {
    int rows = 1;
    int dynamic = 0; // a /volume marking holds for the notes after it, as a dynamic does
    for (const std::string& token : Words(text)) {
        // Split off the suffixes: ~effect (every row), !effect (first row), /volume, :rows.
        std::string head = token;
        std::string everyRow, firstRow, volume, length;
        size_t at;
        if ((at = head.find('~')) != std::string::npos) everyRow = head.substr(at + 1), head.resize(at);
        if ((at = head.find('!')) != std::string::npos) firstRow = head.substr(at + 1), head.resize(at);
        if ((at = head.find('/')) != std::string::npos) volume = head.substr(at + 1), head.resize(at);
        if ((at = head.find(':')) != std::string::npos) length = head.substr(at + 1), head.resize(at);
        if (!length.empty()) rows = std::atoi(length.c_str());
        if (rows <= 0) ScoreError("bad length", token);

        XmCell* cell = CellAt(track, row);
        if (head == "r") {
            cell->note = 97;
        } else if (head != ".") {
            int note = ParseNote(head);
            if (!note) ScoreError("bad note", token);
            cell->note = note;
            cell->instrument = instrument;
        }
        if (!volume.empty() && volume[0] == 'x') {
            cell->volume = std::strtoul(volume.c_str() + 1, nullptr, 16);
        } else if (!volume.empty()) {
            int level = std::atoi(volume.c_str());
            if (level < 0 || level > 64) ScoreError("volume outside 0..64", token);
            dynamic = 0x10 + level;
            cell->volume = dynamic;
        } else if (dynamic && cell->note >= 1 && cell->note <= 96) {
            cell->volume = dynamic;
        }
        if (!firstRow.empty()) ParseEffect(firstRow, token, &cell->effect, &cell->parameter);
        if (!everyRow.empty()) {
            uint8_t effect, parameter;
            ParseEffect(everyRow, token, &effect, &parameter);
            for (int r = 0; r < rows; r++) {
                XmCell* c = CellAt(track, row + r);
                if (r > 0 || firstRow.empty()) c->effect = effect, c->parameter = parameter;
            }
        }
        // A tone portamento glides from the playing note, so the instrument must not restart it.
        if (cell->effect == 3 || cell->effect == 5 || (cell->volume & 0xF0) == 0xF0) cell->instrument = 0;
        row += rows;
    }
    return row;
}

int WriteHits(const Track& track, int row, const std::vector<KitPiece>& kit, const std::string& text) {
    for (char symbol : text) {
        if (symbol == ' ' || symbol == '|') continue;
        if (symbol != '.') {
            const KitPiece* piece = nullptr;
            for (const KitPiece& k : kit)
                if (k.symbol == symbol) piece = &k;
            if (!piece) ScoreError(std::string("no kit piece '") + symbol + "'", text);
            XmCell* cell = CellAt(track, row);
            cell->note = piece->note;
            cell->instrument = piece->instrument;
            cell->volume = piece->volume ? 0x10 + piece->volume : 0;
            if (piece->effect || piece->parameter)
                cell->effect = piece->effect, cell->parameter = piece->parameter;
        }
        row++;
    }
    return row;
}

void WriteBass(const Track& track, int row, int instrument, const std::vector<ChordSpan>& progression,
               int lowNote, const std::string& figure, int volume) {
    std::string steps;
    for (char c : figure)
        if (c != ' ' && c != '|') steps += c;
    for (size_t s = 0; s < progression.size(); s++) {
        const Chord& chord = progression[s].chord;
        int root = NoteAtOrAbove(lowNote, chord.root);
        int next = s + 1 < progression.size() ? NoteAtOrAbove(lowNote, progression[s + 1].chord.root) : root;
        for (int r = 0; r < progression[s].rows; r++) {
            char step = steps[r % steps.size()];
            int note = 0;
            switch (step) {
            case 'R':
                note = root;
                break;
            case '3':
                note = root + chord.intervals[1];
                break;
            case '5':
                note = root + (chord.count > 2 ? chord.intervals[2] : 7);
                break;
            case '7':
                note = root + (chord.count > 3 && chord.intervals[3] < 12 ? chord.intervals[3] : 10);
                break;
            case 'b':
                note = root + 10;
                break;
            case '6':
                note = root + 9;
                break;
            case '4':
                note = root + 5;
                break;
            case '2':
                note = root + 2;
                break;
            case '8':
                note = root + 12;
                break;
            case 'a':
                note = next - 1;
                break; // chromatic approach from below to the next root
            case 'A':
                note = next + 1;
                break; // and from above
            case '^':
                note = 97;
                break;
            case '.':
                break;
            default:
                ScoreError(std::string("bad bass step '") + step + "'", figure);
            }
            if (!note) continue;
            XmCell* cell = CellAt(track, row + r);
            cell->note = note;
            if (note != 97) {
                cell->instrument = instrument;
                if (volume) cell->volume = 0x10 + volume;
            }
        }
        row += progression[s].rows;
    }
}

std::vector<int> VoiceChord(const Chord& chord, int centreNote, int voices) {
    std::vector<int> tones(chord.intervals, chord.intervals + chord.count);
    // The bass has the root, so it goes first; then the fifth. A seventh chord on three voices is then
    // its 3rd, 5th and 7th, never the root a semitone above the major seventh.
    if ((int)tones.size() > voices) tones.erase(tones.begin());
    if ((int)tones.size() > voices && tones.size() > 2 && tones[1] == 7) tones.erase(tones.begin() + 1);
    while ((int)tones.size() > voices) tones.erase(tones.begin());
    std::vector<int> notes;
    for (int t : tones) notes.push_back(NoteAtOrAbove(centreNote - 6, (chord.root + t) % 12));
    for (size_t i = 1; i < notes.size(); i++)
        for (size_t j = i; j > 0 && notes[j] < notes[j - 1]; j--) std::swap(notes[j], notes[j - 1]);
    return notes;
}

namespace {

// The chord's tones led from the voicing before (lowest first), as a singer would take them: each voice
// moves to a tone of the new chord as near as it can (a step over four semitones only where nothing else
// fits), the voices neither cross nor meet nor sit a semitone apart, and none strays more than an octave
// and a tone from the centre note. A closing chord puts its root on top where the voices can reach it:
// the phrase ends on it, and nothing a semitone off the next phrase's chord is left on top to ring into
// it. The tones are those VoiceChord picks; the first chord, or one with fewer tones than voices, is
// VoiceChord's own voicing.
std::vector<int> LeadChord(const Chord& chord, int centreNote, int voices, const std::vector<int>& before,
                           bool closing) {
    std::vector<int> plain = VoiceChord(chord, centreNote, voices);
    if (plain.size() != before.size()) return plain;
    std::vector<int> classes;
    for (int n : plain) classes.push_back((n - 1) % 12);
    std::sort(classes.begin(), classes.end());
    std::vector<int> best = plain;
    int bestCost = 1 << 30;
    do {
        // Each voice's nearest note of its tone, or the one an octave either side of it.
        int choices = 1;
        for (int v = 0; v < voices; v++) choices *= 3;
        for (int pick = 0; pick < choices; pick++) {
            std::vector<int> notes(voices);
            int cost = 0, code = pick;
            for (int v = 0; v < voices; v++, code /= 3) {
                int up = (classes[v] - (before[v] - 1) % 12 + 12) % 12;
                int nearest = before[v] + (up <= 6 ? up : up - 12);
                notes[v] = nearest + 12 * (code % 3 - 1);
                int step = std::abs(notes[v] - before[v]);
                cost += step * step * 4 + (step > 4 ? 1000 : 0) + 3 * std::abs(notes[v] - centreNote);
            }
            if (closing && (notes[voices - 1] - 1) % 12 != chord.root) cost += 500;
            bool fits = true;
            for (int v = 0; v < voices; v++) {
                fits &= std::abs(notes[v] - centreNote) <= 14;
                if (v > 0) fits &= notes[v] - notes[v - 1] >= 2;
            }
            if (fits && cost < bestCost) bestCost = cost, best = notes;
        }
    } while (std::next_permutation(classes.begin(), classes.end()));
    return best;
}

// Strikes the chord on the tracks, led from the notes struck before (empty for the first chord), and
// returns the notes struck.
std::vector<int> StrikeChord(const std::vector<Track>& tracks, int row, int instrument, const Chord& chord,
                             int centreNote, int volume, const std::vector<int>& before, bool closing) {
    std::vector<int> notes = LeadChord(chord, centreNote, tracks.size(), before, closing);
    for (size_t v = 0; v < tracks.size(); v++) {
        XmCell* cell = CellAt(tracks[v], row);
        if (v < notes.size()) {
            cell->note = notes[v];
            cell->instrument = instrument;
            if (volume) cell->volume = 0x10 + volume;
        } else {
            cell->note = 97;
        }
    }
    return notes;
}

} // namespace

void WriteChords(const std::vector<Track>& tracks, int row, int instrument,
                 const std::vector<ChordSpan>& progression, int centreNote, int volume) {
    std::vector<int> notes;
    for (const ChordSpan& span : progression) {
        bool closing = &span == &progression.back();
        notes = StrikeChord(tracks, row, instrument, span.chord, centreNote, volume, notes, closing);
        row += span.rows;
    }
}

void WriteChordHits(const std::vector<Track>& tracks, int row, int instrument,
                    const std::vector<ChordSpan>& progression, int centreNote, const std::string& rhythm,
                    int volume) {
    std::string steps;
    for (char c : rhythm)
        if (c != ' ' && c != '|') steps += c;
    int total = 0;
    for (const ChordSpan& span : progression) total += span.rows;
    std::vector<int> notes;
    for (int r = 0; r < total; r++) {
        char step = steps[r % steps.size()];
        if (step == 'x')
            notes = StrikeChord(tracks, row + r, instrument, ChordAt(progression, r), centreNote, volume,
                                notes, false);
        else if (step == '^')
            for (const Track& t : tracks) CellAt(t, row + r)->note = 97;
    }
}

void WriteArpeggio(const Track& track, int row, int rows, int instrument,
                   const std::vector<ChordSpan>& progression, int lowNote, const std::string& order, int step,
                   int volume) {
    std::vector<int> indexes;
    for (const std::string& word : Words(order)) indexes.push_back(std::atoi(word.c_str()));
    int k = 0;
    for (int r = 0; r < rows; r += step) {
        Chord chord = ChordAt(progression, r);
        std::vector<int> tones;
        int root = NoteAtOrAbove(lowNote, chord.root);
        for (int i = 0; i < chord.count; i++) tones.push_back(root + chord.intervals[i]);
        int index = indexes[k++ % indexes.size()];
        int n = tones.size();
        XmCell* cell = CellAt(track, row + r);
        cell->note = tones[index % n] + 12 * (index / n);
        cell->instrument = instrument;
        if (volume) cell->volume = 0x10 + volume;
    }
}

void SetEffect(const Track& track, int row, int effect, int parameter) {
    XmCell* cell = CellAt(track, row);
    cell->effect = effect;
    cell->parameter = parameter;
}

void SetVolumeColumn(const Track& track, int row, int volume) {
    CellAt(track, row)->volume = volume;
}
