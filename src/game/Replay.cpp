/*
 * Turns a recorded game into the bytes of a replay file and back, and fingerprints the files of a
 * stage. Reading goes from ReadReplayFile to ParseReplay, which takes fields through a
 * bounds-checked Reader and accepts the header, counts and input runs only after the checksum has
 * matched. SerialiseReplay writes the same fields in the same order, so a change to the layout has
 * to be made on both sides and in the header sizes. Failures come back as -1, from the parser with
 * a reason for the player.
 */
#include "game/Replay.h"

#include "app/HJKFile.h"
#include "content/Stage.h"
#include "stages/StageFiles.h"
#include "stages/StageHash.h"
#include "stages/StageInfo.h"
#include "world/GameInput.h"
#include "world/World.h"
#include "world/WorldDigest.h"

#include <cstdio>
#include <cstring>

namespace {

// Exactly eight characters with no terminating zero, so it is compared and written by its size and
// never as a string.
const char kMagic[8] = {'V', 'E', 'L', 'T', 'R', 'P', 'L', 'Y'};

// In the order of the header's cursors, since CheckHeader pairs the two arrays by index.
const int32_t kCursorCapacity[REPLAY_CURSOR_COUNT] = {ENEMY_CAPACITY, PLAYER_SHOT_CAPACITY, ENEMY_SHOT_CAPACITY,
                                                      EFFECT_CAPACITY, ITEM_CAPACITY};

// Stage and image-set numbers name two-digit folders and files.
const int32_t kLowestChoice = -2;
const int32_t kHighestChoice = 99;

void PutBytes(std::string& out, const void* data, size_t size)
{
    out.append(static_cast<const char*>(data), size);
}

// Writes the low byte first: the uint16 0x1234 goes out as 34 12. The size of T is the size of the
// field in the file, so a caller passing a wider type shifts everything after it. T may have at
// most 8 bytes.
template <typename T>
void Put(std::string& out, T value)
{
    unsigned char bytes[sizeof(T)];
    uint64_t bits = 0;
    memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); i++)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    PutBytes(out, bytes, sizeof bytes);
}

// Bounds-checked little-endian reading of the untrusted bytes.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}

    // offset never passes size, so the subtraction cannot wrap, while offset + count could. A
    // refused read consumes nothing and leaves the output as it was.
    bool Take(void* out, size_t count)
    {
        if (count > size - offset)
            return false;
        memcpy(out, data + offset, count);
        offset += count;
        return true;
    }
    template <typename T>
    bool Get(T* value)
    {
        unsigned char bytes[sizeof(T)];
        if (!Take(bytes, sizeof bytes))
            return false;
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); i++)
            bits |= uint64_t(bytes[i]) << (8 * i);
        memcpy(value, &bits, sizeof(T));
        return true;
    }
    size_t Offset() const { return offset; }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

uint64_t Checksum(const void* data, size_t size)
{
    Digest d;
    d.Bytes(data, size);
    return d.value;
}

// Always returns -1, so a caller can give the reason and leave in one statement. A null error is
// allowed.
int Refuse(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return -1;
}

// Reads bytes 12 to 206 of the file in their order there. The chain stops at the first failure, so
// no later field is read from a wrong place.
bool ReadHeader(Reader& in, ReplayHeader* h)
{
    bool ok = in.Take(h->gameVersion, sizeof h->gameVersion) && in.Get(&h->startTime) && in.Get(&h->seed) &&
              in.Get(&h->stage) && in.Get(&h->contentHash) && in.Get(&h->imageSet) &&
              in.Take(h->settings, sizeof h->settings);
    for (int32_t& cursor : h->cursors)
        ok = ok && in.Get(&cursor);
    return ok && in.Get(&h->columnArmed) && in.Get(&h->score) && in.Get(&h->lives) && in.Get(&h->frames) &&
           in.Get(&h->digestInterval);
}

// The header's values that the game would use as indexes, counts or names.
const char* CheckHeader(const ReplayHeader& h)
{
    // Has to come first: the loop below and later users of the text rely on finding a zero inside
    // the array.
    if (h.gameVersion[REPLAY_VERSION_SIZE - 1] != '\0')
        return "the game version is not terminated";
    // Bytes from 0x80 up are refused whether char is signed (they are negative, below 0x20) or
    // unsigned (above 0x7E).
    for (const char* c = h.gameVersion; *c; c++)
        if (*c < 0x20 || *c > 0x7E)
            return "the game version is not plain text";
    if (h.stage < kLowestChoice || h.stage > kHighestChoice)
        return "the stage number is out of range";
    if (h.imageSet < kLowestChoice || h.imageSet > kHighestChoice)
        return "the image set is out of range";
    // A cursor is an index, so one equal to the capacity is already outside the table.
    for (int i = 0; i < REPLAY_CURSOR_COUNT; i++)
        if (h.cursors[i] < 0 || h.cursors[i] >= kCursorCapacity[i])
            return "a table cursor is out of range";
    if (h.columnArmed > 1)
        return "a flag is neither 0 nor 1";
    if ((h.aids & ~uint32_t(REPLAY_AIDS_ALL)) != 0)
        return "an aid is not one this game knows";
    // A start column is required with either of these aids and must be -1 without them. Versions 1
    // and 2 pass because ParseReplay sets -1 before reading.
    bool atColumn = (h.aids & (REPLAY_AID_COLUMN | REPLAY_AID_BOSS_JUMP)) != 0;
    if (atColumn ? h.startColumn < 0 || h.startColumn >= MAP_COLUMNS : h.startColumn != -1)
        return "the start column is out of range";
    if (h.lives < 0)
        return "the number of ships is negative";
    if (h.frames < 1 || h.frames > REPLAY_MAX_FRAMES)
        return "the number of frames is out of range";
    // The lower limit keeps the digests within their table (1048576 / 15 = 69905 at most) and
    // rules out a division by zero in ParseReplay.
    if (h.digestInterval < REPLAY_MIN_INTERVAL || h.digestInterval > REPLAY_MAX_INTERVAL)
        return "the checkpoint interval is out of range";
    // An empty id is valid: version 1 has none, nor has the test stage.
    if (h.stageId[0] && !IsStageId(h.stageId))
        return "the stage id is not a stage id";
    if (!IsOneLineUtf8(h.stageTitle) || !IsOneLineUtf8(h.stageAuthor))
        return "the stage's name is not one line of UTF-8";
    return nullptr;
}

// A zero-padded text field: `size` bytes into `out` (size + 1 bytes), which is terminated; false when
// the field holds anything after its first zero byte (a field is padded with zeros only).
bool TakeText(Reader& in, char* out, size_t size)
{
    if (!in.Take(out, size))
        return false;
    out[size] = '\0';
    // The terminator just set bounds strlen. A field filled to its end has no padding, and the
    // loop does not run.
    size_t length = strlen(out);
    for (size_t i = length; i < size; i++)
        if (out[i] != '\0')
            return false;
    return true;
}

// The field takes exactly size bytes, cut or padded with zeros, because the offsets after it are
// fixed. strnlen allows for text without a terminator.
void PutText(std::string& out, const char* text, size_t size)
{
    std::string field(text, strnlen(text, size));
    field.resize(size, '\0');
    out += field;
}

}  // namespace

// The replay is filled while the checks go on, so after -1 it may hold part of a refused file and
// must not be used.
int ParseReplay(const uint8_t* data, size_t size, Replay* replay, std::string* error)
{
    // The smallest file is 215 + 8 = 223 bytes, which also guarantees that the magic and the
    // version below can be read.
    if (size < REPLAY_HEADER_SIZE_V1 + 8u)
        return Refuse(error, "the file is too short to be a replay");
    if (size > REPLAY_MAX_FILE_SIZE)
        return Refuse(error, "the file is too large to be a replay");
    if (memcmp(data, kMagic, sizeof kMagic) != 0)
        return Refuse(error, "the file is not a replay");
    Reader in(data + sizeof kMagic, size - sizeof kMagic);
    uint32_t version = 0;
    in.Get(&version);
    if (version < 1 || version > REPLAY_VERSION_AIDS)
        return Refuse(error, "the replay's format version is not one this game reads");
    size_t headerSize = version == 1                     ? REPLAY_HEADER_SIZE_V1
                        : version == REPLAY_VERSION_AIDS ? REPLAY_HEADER_SIZE_AIDS
                                                         : REPLAY_HEADER_SIZE;
    if (size < headerSize + 8u)
        return Refuse(error, "the file is too short to be a replay");

    uint64_t stored = 0;
    // The last eight bytes hold the checksum of everything before them.
    Reader sum(data + size - 8, 8);
    sum.Get(&stored);
    if (stored != Checksum(data, size - 8))
        return Refuse(error, "the file is damaged (checksum)");

    ReplayHeader& h = replay->header;
    uint32_t runCount = 0, digestCount = 0;
    // Clears what older versions lack: version 1 keeps empty stage names, and versions 1 and 2
    // keep no aids.
    memset(&h, 0, sizeof h);
    h.version = version;
    h.startColumn = -1;
    if (!ReadHeader(in, &h) || !in.Get(&runCount) || !in.Get(&digestCount))
        return Refuse(error, "the file is too short to be a replay");
    if (version >= 2 &&
        !(TakeText(in, h.stageId, REPLAY_STAGE_ID_SIZE) && TakeText(in, h.stageTitle, REPLAY_STAGE_TITLE_SIZE) &&
          TakeText(in, h.stageAuthor, REPLAY_STAGE_AUTHOR_SIZE)))
        return Refuse(error, "the stage's name is not zero-padded text");
    if (version == REPLAY_VERSION_AIDS && !(in.Get(&h.aids) && in.Get(&h.startColumn)))
        return Refuse(error, "the file is too short to be a replay");
    if (const char* reason = CheckHeader(h))
        return Refuse(error, reason);
    // Each run lasts at least one frame, so there cannot be more runs than frames.
    if (runCount < 1 || runCount > uint32_t(h.frames))
        return Refuse(error, "the number of input runs is out of range");
    // Only full intervals have a checkpoint: 130 frames at an interval of 60 give 2, and the last
    // 10 frames have none.
    if (digestCount != uint32_t(h.frames / h.digestInterval))
        return Refuse(error, "the number of checkpoints does not match the frames");
    // Both counts are bounded by now, so the sum cannot overflow. The exact match means the reads
    // below cannot run out of bytes, which is why their results are not tested.
    if (size != headerSize + 4u * runCount + 8u * digestCount + 8u)
        return Refuse(error, "the file's size does not match its counts");

    int32_t frame = 0;
    for (uint32_t r = 0; r < runCount; r++) {
        uint16_t bits = 0, length = 0;
        in.Get(&bits);
        in.Get(&length);
        if (length == 0 || (bits & ~INPUT_ALL) != 0)
            return Refuse(error, "an input run is malformed");
        // Compared with the frames still open, which keeps the writes inside inputs: with 90 of
        // 100 frames filled, a run of 20 is refused.
        if (length > h.frames - frame)
            return Refuse(error, "the input runs last longer than the game");
        for (int i = 0; i < length; i++)
            replay->inputs[frame++] = bits;
    }
    if (frame != h.frames)
        return Refuse(error, "the input runs end before the game does");
    for (uint32_t i = 0; i < digestCount; i++)
        in.Get(&replay->digests[i]);
    replay->digestCount = static_cast<int32_t>(digestCount);
    return 0;
}

int ReadReplayFile(const char* path, Replay* replay, std::string* error)
{
    FILE* file = HJKOpenHostFile(path, "rb");
    if (!file)
        return Refuse(error, "the file cannot be opened");
    std::string bytes;
    char buffer[65536];
    size_t got;
    // Read in pieces up to one byte past the largest replay, so that no size is taken on trust.
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= REPLAY_MAX_FILE_SIZE)
        bytes.append(buffer, got);
    // fread returns 0 at the end and on an error alike; only the stream can tell them apart, so it
    // is asked before it is closed.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        return Refuse(error, "the file cannot be read");
    return ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), replay, error);
}

std::string DescribeReplayAids(const ReplayHeader& h)
{
    std::string text;
    // Puts the comma before each aid but the first, as in "invincibility, slow motion".
    auto add = [&text](const std::string& aid) { text += (text.empty() ? "" : ", ") + aid; };
    if (h.aids & REPLAY_AID_INVINCIBLE)
        add("invincibility");
    if (h.aids & REPLAY_AID_COLUMN)
        add("a start at column " + std::to_string(h.startColumn));
    if (h.aids & REPLAY_AID_BOSS_JUMP)
        add("the boss jump (to column " + std::to_string(h.startColumn) + ")");
    if (h.aids & REPLAY_AID_SLOW)
        add("slow motion");
    return text;
}

// Nothing is checked here: the header, the inputs and digestCount must already agree with each
// other, or ParseReplay will refuse the result.
std::string SerialiseReplay(const Replay& replay)
{
    const ReplayHeader& h = replay.header;
    std::string out;
    PutBytes(out, kMagic, sizeof kMagic);
    // The version follows from the aids and not from h.version, so a version 1 replay is written
    // again as version 2. The explicit type fixes the field at 4 bytes whatever the size of the
    // enum.
    Put<uint32_t>(out, h.aids ? REPLAY_VERSION_AIDS : REPLAY_VERSION);
    PutBytes(out, h.gameVersion, sizeof h.gameVersion);
    Put(out, h.startTime);
    Put(out, h.seed);
    Put(out, h.stage);
    Put(out, h.contentHash);
    Put(out, h.imageSet);
    PutBytes(out, h.settings, sizeof h.settings);
    for (int32_t cursor : h.cursors)
        Put(out, cursor);
    Put(out, h.columnArmed);
    Put(out, h.score);
    Put(out, h.lives);
    Put(out, h.frames);
    Put(out, h.digestInterval);

    // The runs are gathered apart because their number stands before them in the file.
    std::string runs;
    uint32_t runCount = 0;
    for (int32_t f = 0; f < h.frames;) {
        uint16_t bits = replay.inputs[f];
        int32_t length = 1;
        // A run's length is a uint16, so a longer stretch is split: 70000 equal frames become runs
        // of 65535 and 4465.
        while (f + length < h.frames && replay.inputs[f + length] == bits && length < 0xFFFF)
            length++;
        Put(runs, bits);
        Put(runs, static_cast<uint16_t>(length));
        runCount++;
        f += length;
    }
    Put(out, runCount);
    Put(out, static_cast<uint32_t>(replay.digestCount));
    PutText(out, h.stageId, REPLAY_STAGE_ID_SIZE);
    PutText(out, h.stageTitle, REPLAY_STAGE_TITLE_SIZE);
    PutText(out, h.stageAuthor, REPLAY_STAGE_AUTHOR_SIZE);
    if (h.aids) {
        Put(out, h.aids);
        Put(out, h.startColumn);
    }
    out += runs;
    for (int32_t i = 0; i < replay.digestCount; i++)
        Put(out, replay.digests[i]);
    // The checksum is computed before Put appends it, so it covers exactly the bytes before
    // itself.
    Put(out, Checksum(out.data(), out.size()));
    return out;
}

int WriteReplayFile(const char* path, const Replay& replay)
{
    std::string bytes = SerialiseReplay(replay);
    return HJKWriteFileAtomic(path, bytes.data(), bytes.size());
}

// The files are hashed in a fixed order, each with its size before its bytes, so moving bytes from
// one file to the next changes the result. Changing the order or the list changes the fingerprint
// of every stage.
uint64_t StageContentHash(int stage)
{
    static const char* const kFiles[] = {"stage.dat", "edit.csv", "config.dat", "enemy.lua"};
    Digest d;
    char path[64];
    // A stage folder of the host's (--stage, --play): its files as the stages library hashes them,
    // then the shared script as for every stage. A folder that cannot be read hashes as "unreadable".
    const char* folder = stage < 0 ? TestStageFolder() : nullptr;
    if (folder) {
        uint64_t own = 0;
        std::string problem;
        d.Add(StageFolderHash(folder, &own, &problem) == 0 ? own : uint64_t(0));
    }
    // With a folder only the shared script, number 4, is left to add. It has no entry in kFiles,
    // so it must be picked out before the array is indexed.
    for (int i = folder ? 4 : 0; i <= 4; i++) {
        if (i == 4)
            snprintf(path, sizeof path, "data\\enemy.lua");
        else if (stage < 0)
            snprintf(path, sizeof path, "stage_edit\\%s", kFiles[i]);
        else
            snprintf(path, sizeof path, "data\\stage\\stage%02d\\%s", stage, kFiles[i]);
        FILE* file = HJKOpenFile(path, "rb");
        if (!file) {
            // An empty file adds the size 0, so -1 keeps a missing one distinct from it.
            d.Add(int64_t(-1));
            continue;
        }
        // Hashed as it is read: the opening has bounded the size, and no copy of the file is made.
        int64_t size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
        rewind(file);
        d.Add(size);
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            d.Bytes(buffer, got);
        fclose(file);
    }
    return d.value;
}
