#pragma once

#include <string>
#include <vector>

// A composition as the song source describes it, flattened into timed note events.
// The time unit is the step: one sixteenth note.

struct SongTrack {
    std::string name;
    int channel = 0;  // MIDI channel 0..15 (9 = percussion)
    int program = 0;  // General MIDI program number 0..127
    int volume = 100, pan = 64;
};

struct SongNote {
    int channel;
    int key;
    int velocity;
    int start;   // step
    int length;  // steps
};

struct Song {
    std::string title;
    double tempo = 120.0;  // quarter notes per minute
    double length = 0.0;   // intended loop length in seconds, checked against the notes
    double peak = 0.8;     // level the loudest sample is scaled to
    double quality = 0.4;  // Vorbis VBR quality
    double room = 0.25;    // reverberation added to the mix, 0 = dry
    int serial = 1;        // Ogg stream serial number, fixed so builds are identical
    std::vector<SongTrack> tracks;
    std::vector<SongNote> notes;
    int totalSteps = 0;
};

// Reads a song source; reports errors with line numbers on standard error.
bool LoadSong(const char* path, Song* song);

// Samples per step at 44.1 kHz, rounded so that the loop is a whole number of samples.
int SamplesPerStep(const Song& song);
