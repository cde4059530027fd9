// The kinds of files of a stage folder, their size limits and their bounded reading.
#include "stages/StageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Limits: the largest file the game's reader of each kind makes sense of, with room to spare. A map
// holds at most 2000 columns (stage.dat 12 + 60 * 2000 bytes; its text form's tile lines stay far
// below 2 MB); an image set is one picture of at most 2048 x 2048 true-colour pixels.
const StageFileKind stageFileKinds[] = {
    {"stage.txt", 2u << 20, true},     {"stage.dat", 120012, true},      {"edit.csv", 64u << 10, true},
    {"config.dat", 114, true},         {"rules.txt", 64u << 10, true},   {"enemy.lua", 1u << 20, true},
    {"img.csv", 64u << 10, true},      {"img.bmp", 16u << 20, false},    {"bgm.ogg", 48u << 20, false},
    {"bossbgm.ogg", 48u << 20, false}, {"preview.png", 4u << 20, false}, {"info.txt", 16u << 10, false},
    {nullptr, 1u << 20, false},
};
const int stageFileKindCount = sizeof stageFileKinds / sizeof stageFileKinds[0];

const StageFileKind& StageFileKindOf(const std::string& name)
{
    for (int i = 0; i + 1 < stageFileKindCount; ++i) {
        if (name == stageFileKinds[i].name)
            return stageFileKinds[i];
    }
    return stageFileKinds[stageFileKindCount - 1];
}

bool IsStageFileName(const std::string& name)
{
    if (name.empty() || name.size() > STAGE_MAX_NAME || name == "." || name == "..")
        return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

bool IsStageId(const std::string& id)
{
    if (id.empty() || id.size() > STAGE_MAX_ID)
        return false;
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

std::string FoldAsciiCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool IsShippedStageId(const std::string& id)
{
    return id.size() == 7 && id.compare(0, 5, "stage") == 0 && id[5] >= '0' && id[5] <= '9' && id[6] >= '0' &&
           id[6] <= '9';
}

StageReadResult ReadStageFile(const std::string& path, uint64_t limit, std::string* bytes, std::string* problem)
{
    bytes->clear();
    // No blocking on a FIFO, no following a link planted in place of the file.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return STAGE_READ_MISSING;
        *problem = path + ": " + (errno == ELOOP ? std::string("a symbolic link") : strerror(errno));
        return STAGE_READ_REFUSED;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *problem = path + ": not a regular file";
        return STAGE_READ_REFUSED;
    }
    if (static_cast<uint64_t>(info.st_size) > limit) {
        close(fd);
        *problem = path + ": " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(limit) +
                   " such a file may have";
        return STAGE_READ_REFUSED;
    }
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t got = read(fd, &(*bytes)[done], bytes->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    // A file that shrank while it was read is taken as it is now.
    bytes->resize(done);
    return STAGE_READ_OK;
}
