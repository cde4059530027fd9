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
//   359 4R  runs (215 in version 1): action bits (uint16), frames (uint16, 1 or more)
//   ..  8D  world digests after frames interval, 2 interval, ...
//   ..  8   FNV-1a 64 of every byte before it

enum {
    REPLAY_VERSION = 2,
    REPLAY_HEADER_SIZE = 359,
    REPLAY_HEADER_SIZE_V1 = 215,  // version 1, which is still read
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
    uint32_t version;  // of the file read; REPLAY_VERSION when written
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
const size_t REPLAY_MAX_FILE_SIZE = size_t(REPLAY_HEADER_SIZE) + 4u * REPLAY_MAX_FRAMES + 8u * REPLAY_MAX_DIGESTS + 8u;

// Decodes `size` bytes into `replay`. 0 on success; -1 with the reason in `error` when the bytes are
// not a replay this program can play.
int ParseReplay(const uint8_t* data, size_t size, Replay* replay, std::string* error);
// Reads and decodes a file; the file must not be larger than a replay can be.
int ReadReplayFile(const char* path, Replay* replay, std::string* error);

// The file's bytes for `replay` (run-length encoded inputs, checksum).
std::string SerialiseReplay(const Replay& replay);
// Writes the whole file or nothing. 0 or -1.
int WriteReplayFile(const char* path, const Replay& replay);

// Fingerprint of the files a stage is made of: its map, "edit.csv", its rules, its script and the
// shared script that stands in for a failing one. A missing file counts as missing, not as empty.
// The test stage pointed at a folder (--stage, --play) is hashed by its folder (StageHash.h).
uint64_t StageContentHash(int stage);
