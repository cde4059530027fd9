// Opening the program's data files by their backslash names on the host's file system.

#include "app/HJKFile.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string HJKHostPath(const char* path)
{
    std::string host = path ? path : "";
    for (char& c : host) {
        if (c == '\\')
            c = '/';
    }
    return host;
}

FILE* HJKOpenFile(const char* path, const char* mode)
{
    return fopen(HJKHostPath(path).c_str(), mode);
}

int HJKWriteFileAtomic(const char* path, const void* data, size_t size)
{
    std::string target = HJKHostPath(path);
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
