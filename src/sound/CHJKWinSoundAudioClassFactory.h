#pragma once

#include "app/HJKDebugOut.h"

class CTIAudioFile;

// The program-wide registry of audio readers by file extension (up to 50 entries, compared without
// regard to case). It owns its extension copies and prototypes.
class CHJKWinSoundAudioClassFactory : public CHJKBase {
public:
    static constexpr int kMaxEntries = 50;

    ~CHJKWinSoundAudioClassFactory() override;

    // Takes ownership of prototype. An extension already present gets the new prototype; otherwise the
    // first empty entry is used. False when the table is full or an argument is missing (prototype is
    // then deleted).
    bool Register(const char* extension, CTIAudioFile* prototype);
    // A new reader for the extension, or null.
    CTIAudioFile* Create(const char* extension);

    static CHJKWinSoundAudioClassFactory& Instance();

private:
    struct Entry {
        char* extension;
        CTIAudioFile* prototype;
    };
    Entry entries[kMaxEntries] = {};
};
