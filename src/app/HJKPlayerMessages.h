#pragma once

// Plain sentences for the log's error entries a player can do something about: no sound device,
// no display, no game data, a file that cannot be written. The log keeps its own texts; standard
// error gets the sentence as well, once per kind in a run.

// The sentence for a log entry's text, or null when the entry has none.
const char* HJKPlayerSentence(const char* entry);

// Writes "program: sentence" on standard error unless that sentence was written before in this run.
void HJKTellPlayer(const char* sentence);
