// Replay files: players share them, so the reader meets anything. The input's last eight bytes are
// overwritten with the checksum of the rest, so that fuzzing reaches the decoding behind that check.
// An accepted file must hold what the game relies on (counts in range, terminated texts, a stage
// name that is an id and one line of UTF-8, empty before version 2; known aids and a start column in
// the map, none before version 3) and read back the same once written again (version 3 with aids,
// else 2).
#include "content/Stage.h"
#include "game/Replay.h"
#include "stages/StageFiles.h"
#include "stages/StageInfo.h"
#include "world/WorldDigest.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Replay replay;  // too large for the stack
Replay again;

bool Terminated(const char* field, size_t size)
{
    return memchr(field, 0, size + 1) != nullptr;
}

bool SameHeader(const ReplayHeader& a, const ReplayHeader& b)
{
    return strcmp(a.gameVersion, b.gameVersion) == 0 && a.startTime == b.startTime && a.seed == b.seed &&
           a.stage == b.stage && a.contentHash == b.contentHash && a.imageSet == b.imageSet &&
           memcmp(a.settings, b.settings, sizeof a.settings) == 0 &&
           memcmp(a.cursors, b.cursors, sizeof a.cursors) == 0 && a.columnArmed == b.columnArmed &&
           a.score == b.score && a.lives == b.lives && a.frames == b.frames && a.digestInterval == b.digestInterval &&
           strcmp(a.stageId, b.stageId) == 0 && strcmp(a.stageTitle, b.stageTitle) == 0 &&
           strcmp(a.stageAuthor, b.stageAuthor) == 0 && a.aids == b.aids && a.startColumn == b.startColumn;
}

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
    if (ParseReplay(file.data(), file.size(), &replay, &error) != 0)
        return 0;
    const ReplayHeader& h = replay.header;
    // What the game relies on once a file is accepted.
    if (h.frames < 0 || h.frames > REPLAY_MAX_FRAMES)
        abort();
    if (replay.digestCount < 0 || replay.digestCount > REPLAY_MAX_DIGESTS)
        abort();
    if (memchr(h.gameVersion, 0, REPLAY_VERSION_SIZE) == nullptr)
        abort();
    if (h.version < 1 || h.version > REPLAY_VERSION_AIDS)
        abort();
    if ((h.aids & ~uint32_t(REPLAY_AIDS_ALL)) != 0 || (h.version < REPLAY_VERSION_AIDS && h.aids != 0))
        abort();
    bool atColumn = (h.aids & (REPLAY_AID_COLUMN | REPLAY_AID_BOSS_JUMP)) != 0;
    if (atColumn ? h.startColumn < 0 || h.startColumn >= MAP_COLUMNS : h.startColumn != -1)
        abort();
    if (!Terminated(h.stageId, REPLAY_STAGE_ID_SIZE) || !Terminated(h.stageTitle, REPLAY_STAGE_TITLE_SIZE) ||
        !Terminated(h.stageAuthor, REPLAY_STAGE_AUTHOR_SIZE))
        abort();
    if (h.version == 1 && (h.stageId[0] || h.stageTitle[0] || h.stageAuthor[0]))
        abort();
    if (h.stageId[0] && !IsStageId(h.stageId))
        abort();
    if (!IsOneLineUtf8(h.stageTitle) || !IsOneLineUtf8(h.stageAuthor))
        abort();

    std::string written = SerialiseReplay(replay);
    if (ParseReplay(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &again, &error) != 0)
        abort();
    if (again.header.version != uint32_t(h.aids ? REPLAY_VERSION_AIDS : REPLAY_VERSION) || !SameHeader(h, again.header))
        abort();
    if (memcmp(replay.inputs, again.inputs, sizeof replay.inputs[0] * h.frames) != 0)
        abort();
    if (again.digestCount != replay.digestCount ||
        memcmp(replay.digests, again.digests, sizeof replay.digests[0] * replay.digestCount) != 0)
        abort();
    return 0;
}
