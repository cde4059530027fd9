// File names: the mapping of backslash data paths to host paths, the folders they live in, and
// whole-file writing.
#include "app/HJKFile.h"

#include "app/HJKDebugOut.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Function-local so that engine objects built before main (which ask for the log's folder) find it built.
HJKFolders& Folders()
{
    static HJKFolders folders;
    return folders;
}

// An empty folder leaves the name relative to the working directory, and an absolute name ignores
// the folder. "/a" and "/a/" both give "/a/b" for "b".
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || (!name.empty() && name[0] == '/'))
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The count includes the dot: one dot and six characters.
const size_t kTemporarySuffix = 7;  // ".XXXXXX", as mkstemp fills it in

// The old file stays, which is right, but the player should know the new one was not written.
int ReportUnwritten(const char* path, int error)
{
    // The error arrives as a parameter because the callers' close and unlink may change errno
    // first.
    CHJKDebugOut().Log(HJK_LOG_LIB_ERROR,
                       "HJKWriteFileAtomic|: %s could not be written (%s); the previous file is kept", path,
                       strerror(error));
    return -1;
}

std::string MapSeparators(const char* path)
{
    std::string host = path ? path : "";
    for (char& c : host) {
        if (c == '\\')
            c = '/';
    }
    return host;
}

// 64-bit on purpose: 4096 * kMiB is 2 to the 32nd and would wrap to 0 in 32 bits.
const uint64_t kKiB = 1024, kMiB = 1024 * kKiB;

// Several times what any real file of the kind holds; checked in this order, first match wins.
struct FileLimit {
    const char* name;  // a pattern of the file name (fnmatch, case ignored)
    uint64_t bytes;
};
// Exact names must stay above the wildcards: with "*.dat" first, save.dat would get 4096 MiB
// instead of 64 KiB.
const FileLimit kLimits[] = {
    // An image set's atlas (256 x 512 as shipped) up to 2048 x 2048 at 32 bits: a stranger's set
    // cannot make the game hold the gigabyte a picture of the largest texture size takes.
    {"img.bmp", 16 * kMiB + 64 * kKiB},
    {"img[0-9][0-9].bmp", 16 * kMiB + 64 * kKiB},
    {"stage.dat", 1 * kMiB},
    {"stage.txt", 16 * kMiB},
    {"config.dat", 64 * kKiB},
    {"save.dat", 64 * kKiB},
    {"options.txt", 1 * kMiB},
    {"for_staff.txt", 4 * kKiB},
    {"*.csv", 1 * kMiB},
    {"*.lua", 4 * kMiB},
    {"*.bmp", 272 * kMiB},
    {"*.png", 272 * kMiB},
    {"*.ogg", 64 * kMiB},
    {"*.wav", 64 * kMiB},
    {"*.mid", 4 * kMiB},
    {"*.rpl", 8 * kMiB},
    {"*.mo", 16 * kMiB},
    {"*.ind", 64 * kMiB},
    {"*.sf2", 2048 * kMiB},
    {"*.dat", 4096 * kMiB},
};
const uint64_t kDefaultLimit = 256 * kMiB;

// A stream over the bytes a file held when it was opened, never more.
struct LimitedFile {
    int fd;
    uint64_t size;
    // The stream's own position; pread leaves the descriptor's offset alone.
    uint64_t at;
};

ssize_t LimitedRead(void* cookie, char* buffer, size_t size)
{
    LimitedFile* file = static_cast<LimitedFile*>(cookie);
    // A seek may have gone past the end, where the unsigned subtraction below would wrap. With
    // size 10 and at 8, a request for 4096 bytes becomes 2.
    if (file->at >= file->size)
        return 0;
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, file->size - file->at));
    ssize_t got;
    do
        got = pread(file->fd, buffer, wanted, static_cast<off_t>(file->at));
    while (got < 0 && errno == EINTR);
    if (got > 0)
        file->at += static_cast<uint64_t>(got);
    return got;
}

// Stores the new absolute position back through offset, as fopencookie expects. SEEK_END counts
// from the size at opening, so -16 in a 100-byte file gives 84.
int LimitedSeek(void* cookie, off64_t* offset, int whence)
{
    LimitedFile* file = static_cast<LimitedFile*>(cookie);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(file->at)
                                        : static_cast<int64_t>(file->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    // base is not negative, so neither -base nor INT64_MAX - base can overflow. Positions past the
    // end are accepted and read as end of file.
    if (*offset < -base || *offset > INT64_MAX - base) {
        errno = EINVAL;
        return -1;
    }
    file->at = static_cast<uint64_t>(base + *offset);
    *offset = static_cast<off64_t>(file->at);
    return 0;
}

int LimitedClose(void* cookie)
{
    LimitedFile* file = static_cast<LimitedFile*>(cookie);
    int result = close(file->fd);
    delete file;
    return result;
}

FILE* Refuse(int fd, const char* path, const char* why, int error)
{
    close(fd);
    CHJKDebugOut().Log(HJK_LOG_LIB_ERROR, "HJKOpenFile|: %s %s; it is not read", path, why);
    // Set last, since closing and logging may change errno; HJKOpenFailure turns these values back
    // into words.
    errno = error;
    return nullptr;
}

}  // namespace

// Affects paths resolved from now on; a log object already built keeps the path its constructor
// computed.
void HJKSetFolders(const HJKFolders& chosen)
{
    Folders() = chosen;
}

// The result is a host path for HJKOpenHostFile. HJKHostPath would look up a relative one in the
// data folders again.
std::string HJKPlayerPath(HJKPlayerFolder folder, const char* name)
{
    const HJKFolders& folders = Folders();
    const std::string& base = folder == HJK_CONFIG_FOLDER ? folders.config
                              : folder == HJK_SAVE_FOLDER ? folders.save
                                                          : folders.state;
    return Join(base, MapSeparators(name));
}

std::string HJKHostPath(const char* path)
{
    std::string host = MapSeparators(path);
    const HJKFolders& folders = Folders();
    if (folders.data.empty() || host.empty() || host[0] == '/')
        return host;
    // The player's own data folder comes first and overrides the installed one name by name.
    for (size_t i = 0; i + 1 < folders.data.size(); ++i) {
        std::string candidate = Join(folders.data[i], host);
        if (access(candidate.c_str(), F_OK) == 0)
            return candidate;
    }
    // The last folder is not probed, so a file found nowhere yields a path there and the caller's
    // open reports the failure.
    return Join(folders.data.back(), host);
}

FILE* HJKOpenFile(const char* path, const char* mode)
{
    return HJKOpenHostFile(HJKHostPath(path).c_str(), mode);
}

FILE* HJKOpenHostFile(const char* hostPath, const char* mode)
{
    if (!hostPath || !mode)
        return nullptr;
    // Modes that start with w or a skip the type and size checks.
    if (mode[0] != 'r')
        return fopen(hostPath, mode);
    bool update = strchr(mode, '+') != nullptr;
    // Without O_NONBLOCK, opening a named pipe for reading would wait for a writer before fstat
    // could reject it. The checks use the open descriptor, so they apply to the very file that is
    // read.
    int fd = open(hostPath, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Refuse(fd, hostPath, "is not a regular file", EINVAL);
    uint64_t limit = HJKFileLimit(hostPath);
    // A file of exactly the limit passes: config.dat may hold 65536 bytes but not 65537.
    if (static_cast<uint64_t>(info.st_size) > limit) {
        char why[96];
        snprintf(why, sizeof why, "holds more than %llu bytes, the most a file of its kind may hold",
                 static_cast<unsigned long long>(limit));
        return Refuse(fd, hostPath, why, EFBIG);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (update) {
        // The program's own packs, which it appends to; only the checks above apply.
        FILE* file = fdopen(fd, mode);
        if (!file)
            close(fd);
        return file;
    }
    // The stream takes over the descriptor and cookie, and fclose releases both through
    // LimitedClose. It has no descriptor of its own, so fileno fails on it.
    LimitedFile* cookie = new (std::nothrow) LimitedFile{fd, static_cast<uint64_t>(info.st_size), 0};
    FILE* file = cookie ? fopencookie(cookie, "r", {LimitedRead, nullptr, LimitedSeek, LimitedClose}) : nullptr;
    // A failed fopencookie does not call LimitedClose, so both are released here; deleting a null
    // cookie is harmless.
    if (!file) {
        close(fd);
        delete cookie;
    }
    return file;
}

// Judges only the part after the last '/', so the folder plays no role. A null path gets the
// default limit.
uint64_t HJKFileLimit(const char* path)
{
    const char* slash = path ? strrchr(path, '/') : nullptr;
    const char* name = slash ? slash + 1 : path ? path : "";
    for (const FileLimit& limit : kLimits) {
        if (fnmatch(limit.name, name, FNM_CASEFOLD) == 0)
            return limit.bytes;
    }
    return kDefaultLimit;
}

// Reads errno, so call it straight after the failed open, before another call can change it.
std::string HJKOpenFailure(const char* hostPath)
{
    if (errno == EINVAL)
        return "not a regular file";
    if (errno == EFBIG)
        return "larger than the " + std::to_string(HJKFileLimit(hostPath)) + " bytes a file of its kind may hold";
    return strerror(errno);
}

// Returns 0 alike for a missing file, an empty one and anything that is not a regular file.
uint64_t HJKFileBytes(const char* path)
{
    struct stat info;
    if (stat(HJKHostPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// Writes a temporary beside the target and renames it over the target, so a reader finds either
// the old file or the complete new one. The path is not looked up in the data folders.
int HJKWriteFileAtomic(const char* path, const void* data, size_t size)
{
    std::string target = MapSeparators(path);
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return ReportUnwritten(path, errno);
    // mkstemp creates the file readable by its owner only.
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return ReportUnwritten(path, error);
    }
    int error = 0;
    bool written = fwrite(data, 1, size, file) == size;
    if (!written)
        error = errno;
    // The call stands left of && so that it runs even after a failure; the same holds for fsync
    // and fclose below.
    written = (fflush(file) == 0) && written;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    written = (fsync(fileno(file)) == 0) && written;
    if (!written && error == 0)
        error = errno;
    written = (fclose(file) == 0) && written;
    if (written && rename(temporary.c_str(), target.c_str()) != 0)
        written = false;
    if (!written) {
        // Picks up the errno of a failed fclose or rename before unlink can change it.
        error = error != 0 ? error : errno;
        unlink(temporary.c_str());
        return ReportUnwritten(path, error);
    }
    return 0;
}

// Removes what a run that ended before its rename left behind. Call it only while no write of the
// same path is in progress, because that write's temporary matches too.
void HJKRemoveStaleTemporaries(const char* path)
{
    std::string target = MapSeparators(path);
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    while (dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        // prefix already ends in the dot, hence the - 1: for "a.dat" the prefix has 6 characters
        // and a match has 12.
        if (strlen(name) != prefix.size() + kTemporarySuffix - 1 || strncmp(name, prefix.c_str(), prefix.size()) != 0)
            continue;
        std::string stale = (slash == std::string::npos ? std::string() : folder) + name;
        struct stat info;
        // lstat does not follow symbolic links, so a link with a matching name is left alone.
        if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(stale.c_str());
    }
    closedir(directory);
}
