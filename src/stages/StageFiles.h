#pragma once

#include <cstdint>
#include <string>

// The files a stage folder may hold, each kind with the largest size the game accepts for it, and
// the bounded reading of such a file: stage folders come from strangers, so every file is opened
// without blocking, must be a regular file and is read only up to its kind's limit.

struct StageFileKind {
    const char* name;  // the file's name in the stage folder; null for the kind of any other file
    uint64_t limit;    // largest size in bytes
    bool played;       // decides how the game plays (part of the stage's content hash)
};

enum : uint64_t {
    STAGE_MAX_TOTAL_BYTES = 128ull << 20,  // all files of one stage together
    STAGE_MAX_FILES = 64,
    STAGE_MAX_NAME = 64,  // characters of a file name
    STAGE_MAX_ID = 32,    // characters of a stage id
};

// The known kinds in content-hash order, followed by the kind of any other file (notes, licences).
extern const StageFileKind stageFileKinds[];
extern const int stageFileKindCount;  // including the last, nameless kind

// The kind of a file name: its own entry, or the last (nameless) entry for any other name.
const StageFileKind& StageFileKindOf(const std::string& name);

// A file name a stage may hold: 1..64 characters of [A-Za-z0-9._-], not "." or "..".
bool IsStageFileName(const std::string& name);
// A stage id: 1..32 characters of [a-z0-9_-].
bool IsStageId(const std::string& id);
// "stage" and two digits: the ids of the numbered shipped stages, which no installed stage takes.
bool IsShippedStageId(const std::string& id);

// `text` with the ASCII capitals made small (names that differ only so are the same to some file systems).
std::string FoldAsciiCase(std::string text);

enum StageReadResult { STAGE_READ_OK = 0, STAGE_READ_MISSING = 1, STAGE_READ_REFUSED = -1 };
// Reads the whole regular file `path` if it holds at most `limit` bytes. MISSING when there is no
// such file; REFUSED (with the reason in `problem`) for anything else that is not such a file.
StageReadResult ReadStageFile(const std::string& path, uint64_t limit, std::string* bytes, std::string* problem);
