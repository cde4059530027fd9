// Replay files: players share them, so the reader meets anything. The input's last eight bytes are
// overwritten with the checksum of the rest, so that fuzzing reaches the decoding behind that check.
#include "game/Replay.h"
#include "world/WorldDigest.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Replay replay;  // too large for the stack

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    if (file.size() >= 16) {
        Digest sum;
        sum.Bytes(file.data(), file.size() - 8);
        memcpy(file.data() + file.size() - 8, &sum.value, 8);  // little-endian, as the writer stores it
    }
    std::string error;
    if (ParseReplay(file.data(), file.size(), &replay, &error) == 0) {
        // What the game relies on once a file is accepted.
        if (replay.header.frames < 0 || replay.header.frames > REPLAY_MAX_FRAMES) abort();
        if (replay.digestCount < 0 || replay.digestCount > REPLAY_MAX_DIGESTS) abort();
        if (memchr(replay.header.gameVersion, 0, REPLAY_VERSION_SIZE) == nullptr) abort();
    }
    return 0;
}
