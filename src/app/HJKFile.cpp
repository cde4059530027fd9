// File names: the mapping of backslash data paths to host paths, the folders they live in, and
// whole-file writing.
#include "app/HJKFile.h"

#include "app/HJKDebugOut.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Function-local so that engine objects built before main (which ask for the log's folder) find it built.
HJKFolders& Folders()
{
    static HJKFolders folders;
    return folders;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || (!name.empty() && name[0] == '/'))
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

const size_t kTemporarySuffix = 7;  // ".XXXXXX", as mkstemp fills it in

// The old file stays, which is right, but the player should know the new one was not written.
int ReportUnwritten(const char* path, int error)
{
    CHJKDebugOut().Log(HJK_LOG_LIB_ERROR, "HJKWriteFileAtomic|: %s could not be written (%s); the previous file is kept",
                       path, strerror(error));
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

}  // namespace

void HJKSetFolders(const HJKFolders& chosen)
{
    Folders() = chosen;
}

std::string HJKPlayerPath(HJKPlayerFolder folder, const char* name)
{
    const HJKFolders& folders = Folders();
    const std::string& base = folder == HJK_CONFIG_FOLDER ? folders.config
                            : folder == HJK_SAVE_FOLDER   ? folders.save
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
    return Join(folders.data.back(), host);
}

FILE* HJKOpenFile(const char* path, const char* mode)
{
    return fopen(HJKHostPath(path).c_str(), mode);
}

uint64_t HJKFileBytes(const char* path)
{
    struct stat info;
    if (stat(HJKHostPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

int HJKWriteFileAtomic(const char* path, const void* data, size_t size)
{
    std::string target = MapSeparators(path);
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return ReportUnwritten(path, errno);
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
    written = (fflush(file) == 0) && written;
    written = (fsync(fileno(file)) == 0) && written;
    if (!written && error == 0)
        error = errno;
    written = (fclose(file) == 0) && written;
    if (written && rename(temporary.c_str(), target.c_str()) != 0)
        written = false;
    if (!written) {
        error = error != 0 ? error : errno;
        unlink(temporary.c_str());
        return ReportUnwritten(path, error);
    }
    return 0;
}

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
        if (strlen(name) != prefix.size() + kTemporarySuffix - 1 || strncmp(name, prefix.c_str(), prefix.size()) != 0)
            continue;
        std::string stale = (slash == std::string::npos ? std::string() : folder) + name;
        struct stat info;
        if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(stale.c_str());
    }
    closedir(directory);
}
