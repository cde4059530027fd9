#pragma once

#include "content/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The replay file: the header of a recorded game, its per-frame action bits and the world digests at
// its checkpoints. The reader treats every file as hostile (players share them): it checks sizes,
// counts, ranges and the checksum before anything is used, and decodes into fixed tables.
//
// Layout, little-endian, no padding (also in the README):
//   0   8   magic "VELTRPLY"
//   8   4   format version (REPLAY_VERSION)
//   12  16  game version, ASCII, zero-padded
//   28  8   start time, seconds since 1970 (UTC)
//   36  4   seed of the C random generator
//   40  4   stage played (negative: the test stage)
//   44  8   content hash of that stage's files
//   52  4   image set (negative: the test set)
//   56  114 the 25 settings in force, laid out as "config.dat"
//   170 20  the five allocation cursors (enemies, player shots, enemy shots, effects, items)
//   190 1   columnArmed
//   191 4   score at the end
//   195 4   ships left at the end (0: game over)
//   199 4   frames
//   203 4   checkpoint interval in frames
//   207 4   number of input runs R
//   211 4   number of digests D (frames / interval)
//   from version 2, the stage by name (zero-padded UTF-8; all zero for the test stage):
//   215 32  stage id ("stage00".."stage03", or an installed stage's)
//   247 64  stage title
//   311 48  stage author
//   version 3, written only for a stage session's game played with aids (version 2 otherwise):
//   359 4   aids (REPLAY_AID_* bits)
//   363 4   the map column the game started at (-1: the stage's own start)
//   359 4R  runs (215 in version 1, 367 in version 3): action bits (uint16), frames (uint16, 1 or more)
//   ..  8D  world digests after frames interval, 2 interval, ...
//   ..  8   FNV-1a 64 of every byte before it

enum {
    REPLAY_VERSION = 2,       // written for a game without aids
    REPLAY_VERSION_AIDS = 3,  // written for a game with aids
    REPLAY_HEADER_SIZE = 359,
    REPLAY_HEADER_SIZE_V1 = 215,  // version 1, which is still read
    REPLAY_HEADER_SIZE_AIDS = 367,
    REPLAY_STAGE_ID_SIZE = 32,
    REPLAY_STAGE_TITLE_SIZE = 64,
    REPLAY_STAGE_AUTHOR_SIZE = 48,
    REPLAY_MAX_FRAMES = 1 << 20,  // 4 h 51 min at 60 frames per second
    REPLAY_DIGEST_INTERVAL = 60,
    REPLAY_MIN_INTERVAL = 15,
    REPLAY_MAX_INTERVAL = 3600,
    REPLAY_MAX_DIGESTS = REPLAY_MAX_FRAMES / REPLAY_MIN_INTERVAL,
    REPLAY_VERSION_SIZE = 16,
    REPLAY_CURSOR_COUNT = 5,
};

// The test-play aids a game was played with. Invincibility and a start at a column change the game
// in ways its inputs do not hold: such a replay is refused for playback. Slow motion changes only
// how fast the world was stepped, so its replay plays.
enum {
    REPLAY_AID_INVINCIBLE = 1,  // invincible at some point of the game
    REPLAY_AID_COLUMN = 2,      // started at a map column (--column, F5)
    REPLAY_AID_BOSS_JUMP = 4,   // started a few columns before the boss (F7)
    REPLAY_AID_SLOW = 8,        // slow motion or the frame step used
    REPLAY_AIDS_ALL = 15,
    REPLAY_AIDS_UNPLAYABLE = REPLAY_AID_INVINCIBLE | REPLAY_AID_COLUMN | REPLAY_AID_BOSS_JUMP,
};

struct ReplayHeader {
    char gameVersion[REPLAY_VERSION_SIZE];  // zero-terminated
    int64_t startTime;
    uint32_t seed;
    int32_t stage;
    uint64_t contentHash;
    int32_t imageSet;
    uint8_t settings[SETTINGS_FILE_SIZE];
    int32_t cursors[REPLAY_CURSOR_COUNT];
    uint8_t columnArmed;
    int32_t score;
    int32_t lives;
    int32_t frames;
    int32_t digestInterval;
    uint32_t version;     // of the file read (the writer picks it from `aids`)
    uint32_t aids;        // REPLAY_AID_* bits; 0 before version 3
    int32_t startColumn;  // with REPLAY_AID_COLUMN or REPLAY_AID_BOSS_JUMP, else -1
    // Zero-terminated; empty in version 1 and for the test stage.
    char stageId[REPLAY_STAGE_ID_SIZE + 1];
    char stageTitle[REPLAY_STAGE_TITLE_SIZE + 1];
    char stageAuthor[REPLAY_STAGE_AUTHOR_SIZE + 1];
};

// A whole replay. Large (the inputs of the longest game and a digest for every frame at the finest
// interval): used as fixed global tables, never on the stack.
struct Replay {
    ReplayHeader header;
    uint16_t inputs[REPLAY_MAX_FRAMES];
    int32_t digestCount;
    uint64_t digests[REPLAY_MAX_DIGESTS];
};

// The largest file the reader considers: header, one run per frame, a digest per frame, checksum.
const size_t REPLAY_MAX_FILE_SIZE =
    size_t(REPLAY_HEADER_SIZE_AIDS) + 4u * REPLAY_MAX_FRAMES + 8u * REPLAY_MAX_DIGESTS + 8u;

// Decodes `size` bytes into `replay`. 0 on success; -1 with the reason in `error` when the bytes are
// not a replay this program can play.
int ParseReplay(const uint8_t* data, size_t size, Replay* replay, std::string* error);
// Reads and decodes a file; the file must not be larger than a replay can be.
int ReadReplayFile(const char* path, Replay* replay, std::string* error);

// The aids of a header in words ("invincibility, a start at column 120"), "" for none.
std::string DescribeReplayAids(const ReplayHeader& header);

// The file's bytes for `replay`, version 3 when it has aids, else 2 (run-length encoded inputs, checksum).
std::string SerialiseReplay(const Replay& replay);
// Writes the whole file or nothing. 0 or -1.
int WriteReplayFile(const char* path, const Replay& replay);

// Fingerprint of the files a stage is made of: its map, "edit.csv", its rules, its script and the
// shared script that stands in for a failing one. A missing file counts as missing, not as empty.
// The test stage pointed at a folder (--stage, --play) is hashed by its folder (StageHash.h).
uint64_t StageContentHash(int stage);
