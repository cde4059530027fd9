// Ogg Vorbis tunes through the Ogg reader, read as a looping stream reads them.
#include "FuzzSupport.h"
#include "sound/CTOggFile.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteFile("fuzz.ogg", data, size);
    static std::vector<uint8_t> buffer(1 << 16);
    CTOggFile ogg;
    if (!ogg.Open("fuzz.ogg"))
        return 0;
    ogg.GetDataSize();
    ogg.GetLength();
    // Part of the stream, a jump, then what a looping stream does: to the end, from the start again.
    const int positions[] = {CTIAudioFile::kFromStart, CTIAudioFile::kContinue, 250, CTIAudioFile::kFromStart, 100000};
    for (int position : positions) {
        uint32_t wanted = static_cast<uint32_t>(buffer.size());
        ogg.Read(position, buffer.data(), &wanted);
    }
    for (int round = 0; round < 3; ++round) {
        int position = CTIAudioFile::kFromStart;
        for (int read = 0; read < 64; ++read) {
            uint32_t wanted = static_cast<uint32_t>(buffer.size());
            if (!ogg.Read(position, buffer.data(), &wanted))
                break;
            position = CTIAudioFile::kContinue;
        }
    }
    return 0;
}
