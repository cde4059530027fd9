// Which engine error entries a player can act on, and what to tell them in one plain sentence.
#include "app/HJKPlayerMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Turns log entry text into advice in two steps: HJKPlayerSentence searches the entry for a known
// piece and returns the fixed sentence beside it, and HJKTellPlayer prints a sentence unless its
// pointer is already in saidSentences. The pointer, not the text, identifies a sentence.
struct PlayerSentence {
    const char* entry;  // a piece of the entry's text that only that kind of entry holds
    const char* sentence;
};

// Shared by two rows of the table, so a mixer failure followed by a DirectSoundCreate failure
// yields the same pointer and is told once.
const char* const kNoSound =
    "no sound device could be opened, so the game plays without sound; check that your sound system "
    "(PipeWire or PulseAudio) is running.";
const char* const kNoDisplay =
    "no display could be opened; start the game from a desktop session (DISPLAY or WAYLAND_DISPLAY must "
    "be set).";

const PlayerSentence kSentences[] = {
    {"CHJKMixer::OpenDevice|", kNoSound},
    {"DirectSoundCreate-Error", kNoSound},
    {"RegisterClassEx Failed", kNoDisplay},
    {"CHJKDxDrawGraphics::Initialize|: CreateDevice Failed", kNoDisplay},
    {"CHJKDxDrawGraphics::Initialize|: Direct3DCreate8 Failed", kNoDisplay},
    {"main|: cannot write in",
     "your settings folder cannot be written, so settings, scores and replays are not kept; check its "
     "permissions and the free disk space."},
    {"HJKWriteFileAtomic|",
     "a file could not be saved (named in the line above); check the free disk space and that you may "
     "write in its folder."},
    {"CHJKWinDirectSound7::Load|",
     "a sound file of the game is missing or damaged (named in the line above); reinstalling the game "
     "brings it back."},
};

const int kSentenceCount = sizeof kSentences / sizeof kSentences[0];
// Filled from the front, with null marking the first free slot. One slot per row is enough for the
// whole table, since rows that share a sentence share a slot.
const char* saidSentences[kSentenceCount];

}  // namespace

const char* HJKPlayerSentence(const char* entry)
{
    for (const PlayerSentence& s : kSentences) {
        if (entry && strstr(entry, s.entry))
            return s.sentence;
    }
    return nullptr;
}

void HJKTellPlayer(const char* sentence)
{
    if (!sentence)
        return;
    int slot = 0;
    while (slot < kSentenceCount && saidSentences[slot]) {
        // Compares addresses, so equal text held in another buffer counts as a new sentence.
        if (saidSentences[slot] == sentence)
            return;
        ++slot;
    }
    if (slot < kSentenceCount)
        saidSentences[slot] = sentence;
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, sentence);
}
