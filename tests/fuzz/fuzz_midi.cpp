// Standard MIDI Files through the MIDI player's parser.
#include "sound/CHJKWinMidi.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy: a read past the file's end is seen by the sanitizer.
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(image.get(), data, size);
    HJKMidiSong song;
    HJKParseMidiFile(image.get(), size, &song);
    return 0;
}
