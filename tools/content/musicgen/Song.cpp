/*
 * Turns a song's text source into one flat list of notes timed in steps. Lines are read in order,
 * each updating the song, a table of named patterns or the play order. Track lines pass through
 * bracket splitting, repeat expansion and note parsing, which place their notes relative to the
 * pattern's start. Once all lines are read, the play order is walked and each pattern's notes are
 * copied out, shifted to their place in the song. Tracks must therefore come before the lines that
 * use them, while the order may name patterns defined further down.
 */
#include "Song.h"

#include "ContentText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

// Percussion letters on the General MIDI drum channel.
int DrumKey(char letter)
{
    // Letters are matched in lower case only; -1 makes ParseTrackLine report a bad note.
    switch (letter) {
    case 'k':
        return 36;  // bass drum
    case 's':
        return 38;  // snare
    case 'p':
        return 39;  // hand clap
    case 'h':
        return 42;  // closed hi-hat
    case 'o':
        return 46;  // open hi-hat
    case 't':
        return 45;  // low tom
    case 'm':
        return 48;  // high-mid tom
    case 'c':
        return 49;  // crash
    case 'd':
        return 51;  // ride
    default:
        return -1;
    }
}

// "C4" = 60; sharps with '#', flats with 'b'; drum letters on channel 9.
int ParseKey(const std::string& text, bool drums)
{
    if (drums)
        return text.size() == 1 ? DrumKey(text[0]) : -1;
    // Semitones above C, because octave numbers change at C: A and B are the top of their octave,
    // hence 9 and 11 in front.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty())
        return -1;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return -1;
    int key = base[letter - 'A'];
    size_t pos = 1;
    // Accidentals add up, so "C##4" is two semitones above C4. A flat is a lower-case 'b' after
    // the letter: "Bb3" gives 11 - 1 + 48 = 58.
    while (pos < text.size() && (text[pos] == '#' || text[pos] == 'b'))
        key += text[pos++] == '#' ? 1 : -1;
    int octave = 0;
    // The octave has no default; a bare "C" is refused.
    if (pos >= text.size() || !ParseInt(text.substr(pos), &octave))
        return -1;
    key += (octave + 1) * 12;
    return key >= 0 && key <= 127 ? key : -1;
}

// Expands "(a b)*3" groups (nesting allowed) into a flat token list.
bool ExpandTokens(const std::vector<std::string>& words, size_t* pos, std::vector<std::string>* out, bool inGroup)
{
    // The cursor is shared with the recursive calls, so after a nested group returns, reading
    // resumes just past its closing bracket. Words "( a ( b ) *2 ) *3" yield a b b three times,
    // nine tokens.
    while (*pos < words.size()) {
        std::string word = words[(*pos)++];
        if (word == "(") {
            std::vector<std::string> group;
            if (!ExpandTokens(words, pos, &group, true))
                return false;
            int times = 1;
            // The repeat count is optional; a group without one is copied once.
            if (*pos < words.size() && words[*pos].size() > 1 && words[*pos][0] == '*') {
                if (!ParseInt(words[*pos].substr(1), &times) || times < 1)
                    return false;
                ++*pos;
            }
            for (int i = 0; i < times; ++i)
                out->insert(out->end(), group.begin(), group.end());
        } else if (word == ")") {
            // A closing bracket ends a group but is an error at the top level; running out of
            // words is the reverse.
            return inGroup;
        } else {
            out->push_back(word);
        }
    }
    return !inGroup;
}

// Splits parentheses off the words so "(C4:2" and "D4)*2" work as written.
std::vector<std::string> SeparateBrackets(const std::vector<std::string>& words, size_t first)
{
    std::vector<std::string> out;
    for (size_t i = first; i < words.size(); ++i) {
        std::string w = words[i];
        while (!w.empty() && w[0] == '(') {
            out.push_back("(");
            w.erase(0, 1);
        }
        // "D4)*2" becomes "D4", ")" and "*2", the separate words ExpandTokens looks for.
        size_t close = w.find(')');
        if (close != std::string::npos) {
            if (close > 0)
                out.push_back(w.substr(0, close));
            out.push_back(")");
            if (close + 1 < w.size())
                out.push_back(w.substr(close + 1));
        } else if (!w.empty()) {
            out.push_back(w);
        }
    }
    return out;
}

// One track's part within a pattern; steps counts rests too, so it can exceed the end of the last
// note.
struct PatternLine {
    int track;
    std::vector<SongNote> notes;  // starts relative to the pattern
    int steps;
};

// Lines sound together, and LoadSong keeps them all at the same number of steps.
struct Pattern {
    std::vector<PatternLine> lines;
    int steps = 0;
};

// Length and velocity carry over from token to token and start afresh on each line. "C4:2 E4 r:4
// G4" puts notes at steps 0, 2 and 8 and lasts 12 steps, G4 having taken its length from the rest.
bool ParseTrackLine(const Song& song, int track, const std::vector<std::string>& tokens, PatternLine* line,
                    std::string* error)
{
    const SongTrack& t = song.tracks[track];
    bool drums = t.channel == 9;
    int length = 4, velocity = 100, step = 0;
    for (const std::string& token : tokens) {
        // A velocity token takes no time; it affects the notes after it.
        if (token[0] == 'v' && token.size() > 1 && std::isdigit(static_cast<unsigned char>(token[1]))) {
            if (!ParseInt(token.substr(1), &velocity) || velocity < 1 || velocity > 127) {
                *error = "bad velocity " + token;
                return false;
            }
            continue;
        }
        std::string keys = token;
        size_t colon = token.find(':');
        if (colon != std::string::npos) {
            keys = token.substr(0, colon);
            if (!ParseInt(token.substr(colon + 1), &length) || length < 1) {
                *error = "bad length in " + token;
                return false;
            }
        }
        if (keys != "r") {
            std::istringstream parts(keys);
            std::string part;
            // Keys joined by '+' form a chord: they share one start, and the step advances once
            // after the loop.
            while (std::getline(parts, part, '+')) {
                int key = ParseKey(part, drums);
                if (key < 0) {
                    *error = "bad note " + part;
                    return false;
                }
                // Drum hits are stored one step long, yet the written length still spaces them
                // from the next token.
                line->notes.push_back({t.channel, key, velocity, step, drums ? 1 : length});
            }
        }
        step += length;
    }
    line->track = track;
    line->steps = step;
    return true;
}

}  // namespace

int SamplesPerStep(const Song& song)
{
    // At tempo 120 this is 5512.5, rounded to 5513.
    return static_cast<int>(std::lround(44100.0 * 60.0 / song.tempo / 4.0));
}

// On failure the song may already be partly filled, so callers should discard it.
bool LoadSong(const char* path, Song* song)
{
    std::vector<ContentLine> lines;
    if (!ReadContentLines(path, &lines))
        return false;
    std::map<std::string, Pattern> patterns;
    // Stays valid as patterns are added, since std::map does not move its elements.
    Pattern* current = nullptr;
    std::vector<std::string> order;
    for (const ContentLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& key = w[0];
        bool ok = true;
        std::string error;
        if (key == "title") {
            for (size_t i = 1; i < w.size(); ++i)
                song->title += (i > 1 ? " " : "") + w[i];
        } else if (key == "tempo" && w.size() == 2) {
            // The lower bound also keeps the division in SamplesPerStep away from zero.
            ok = ParseDouble(w[1], &song->tempo) && song->tempo > 20.0;
        } else if (key == "length" && w.size() == 2) {
            ok = ParseDouble(w[1], &song->length);
        } else if (key == "peak" && w.size() == 2) {
            ok = ParseDouble(w[1], &song->peak);
        } else if (key == "quality" && w.size() == 2) {
            ok = ParseDouble(w[1], &song->quality);
        } else if (key == "serial" && w.size() == 2) {
            ok = ParseInt(w[1], &song->serial);
        } else if (key == "room" && w.size() == 2) {
            ok = ParseDouble(w[1], &song->room);
        } else if (key == "track" && w.size() == 6) {
            SongTrack t;
            t.name = w[1];
            ok = ParseInt(w[2], &t.channel) && ParseInt(w[3], &t.program) && ParseInt(w[4], &t.volume) &&
                 ParseInt(w[5], &t.pan) && t.channel >= 0 && t.channel < 16;
            song->tracks.push_back(t);
        } else if (key == "pattern" && w.size() == 2) {
            // Naming an existing pattern again reopens it, and further lines are added to it.
            current = &patterns[w[1]];
        } else if (key == "order") {
            std::vector<std::string> expanded;
            size_t pos = 0;
            ok = ExpandTokens(SeparateBrackets(w, 1), &pos, &expanded, false);
            // Several order lines join into one sequence, but a group must close on its own line.
            order.insert(order.end(), expanded.begin(), expanded.end());
        } else {
            // Anything else should be a track name; a keyword with the wrong number of words also
            // lands here and is normally reported as unknown.
            int track = -1;
            for (size_t i = 0; i < song->tracks.size(); ++i)
                if (song->tracks[i].name == key)
                    track = static_cast<int>(i);
            if (track < 0 || !current) {
                error = "unknown line '" + key + "' (tracks must be declared and a pattern begun first)";
                ok = false;
            } else {
                std::vector<std::string> tokens;
                size_t pos = 0;
                PatternLine pl;
                ok = ExpandTokens(SeparateBrackets(w, 1), &pos, &tokens, false) &&
                     ParseTrackLine(*song, track, tokens, &pl, &error);
                // The first line sets the pattern's length and the others must match it, or the
                // tracks would drift apart when patterns are chained.
                if (ok && !current->lines.empty() && pl.steps != current->steps) {
                    error = "this line lasts " + std::to_string(pl.steps) + " steps, the pattern's first line " +
                            std::to_string(current->steps);
                    ok = false;
                }
                if (ok) {
                    current->lines.push_back(pl);
                    current->steps = pl.steps;
                }
            }
        }
        if (!ok) {
            ReportLineError(path, line.number, error.empty() ? "cannot read '" + key + "' line" : error);
            return false;
        }
    }
    int step = 0;
    for (const std::string& name : order) {
        auto found = patterns.find(name);
        if (found == patterns.end()) {
            ReportLineError(path, 0, "order names unknown pattern " + name);
            return false;
        }
        // Each note is copied before shifting, so a pattern played several times keeps its
        // relative starts.
        for (const PatternLine& pl : found->second.lines)
            for (SongNote note : pl.notes) {
                note.start += step;
                song->notes.push_back(note);
            }
        step += found->second.steps;
    }
    song->totalSteps = step;
    // Uses the rounded step size, so this is the length in whole samples: 64 steps at tempo 120
    // last 352832 samples, about 8.0007 s.
    double seconds = static_cast<double>(step) * SamplesPerStep(*song) / 44100.0;
    if (step == 0 || std::fabs(seconds - song->length) > 0.5) {
        std::fprintf(stderr, "%s: the order lasts %.2f s but the song says 'length %.2f'\n", path, seconds,
                     song->length);
        return false;
    }
    return true;
}
