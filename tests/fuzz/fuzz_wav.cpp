// WAV files through both RIFF readers and through the sound module (loaded whole and streamed).
#include "FuzzSupport.h"
#include "sound/CHJKWinDirectSound7.h"
#include "sound/CTRiffFile.h"
#include "sound/CTWaveFile.h"

#include <vector>

// One module serves all inputs, so each run has to release the slot it used.
static CHJKWinDirectSound7* sound;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    sound = new CHJKWinDirectSound7;
    sound->Initialize(nullptr);
    sound->SecondInitialize();
    return 0;
}

static void ReadAll(CTIAudioFile& reader)
{
    static std::vector<uint8_t> buffer(1 << 16);
    const int positions[] = {CTIAudioFile::kFromStart, CTIAudioFile::kContinue, 100, CTIAudioFile::kContinue};
    for (int position : positions) {
        // Passed by address, so it is set to the full buffer size again before each read.
        uint32_t wanted = static_cast<uint32_t>(buffer.size());
        reader.Read(position, buffer.data(), &wanted);
    }
    reader.GetDataSize();
    reader.GetLength();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteFile("fuzz.wav", data, size);
    CTWaveFile wave;
    if (wave.Open("fuzz.wav"))
        ReadAll(wave);
    CTRiffFile riff;
    if (riff.Open("fuzz.wav"))
        ReadAll(riff);
    // Slot 3 is loaded whole on the first pass and streamed on the second. The release stands
    // outside the if, so it also runs after a failed load.
    for (bool stream : {false, true}) {
        if (sound->Load(3, "fuzz.wav", stream)) {
            sound->Play(3, true);
            sound->Update();
            sound->SetPosition(3, 50);
            // A second update, so that the jump to 50 is processed while the sound is already
            // playing.
            sound->Update();
        }
        sound->Release(3);
    }
    return 0;
}
