// File names: the mapping of backslash data paths to host paths, the folders they live in, and
// whole-file writing.
#include "app/HJKFile.h"

#include <cstdlib>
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

int HJKWriteFileAtomic(const char* path, const void* data, size_t size)
{
    std::string target = MapSeparators(path);
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return -1;
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return -1;
    }
    bool written = fwrite(data, 1, size, file) == size;
    written = (fflush(file) == 0) && written;
    written = (fsync(fileno(file)) == 0) && written;
    written = (fclose(file) == 0) && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}
