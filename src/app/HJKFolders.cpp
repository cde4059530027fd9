// The choice of the program's folders: development mode in a working directory that holds the
// game data, the XDG base directories for an installed game.
#include "app/HJKFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Game data is a folder that holds "data".
bool HoldsGameData(const std::string& folder)
{
    return IsDirectory((folder.empty() ? std::string(".") : folder) + "/data");
}

std::string CurrentFolder()
{
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    return CurrentFolder() + "/" + path;
}

std::string Home()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are to be
// ignored), else the standard folder under the home directory.
std::string BaseDirectory(const char* variable, const char* fallbackUnderHome)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    return Home() + "/" + fallbackUnderHome;
}

// The value of `name` in the text of a "user-dirs.dirs": "$HOME/..." or an absolute path in double
// quotes, as xdg-user-dirs writes it; "" when the line is missing or of another form.
std::string UserDirsValue(const char* text, const char* name)
{
    size_t length = strlen(name);
    for (const char* line = text; *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : "") {
        while (*line == ' ' || *line == '\t')
            ++line;
        if (strncmp(line, name, length) != 0 || line[length] != '=' || line[length + 1] != '"')
            continue;
        const char* value = line + length + 2;
        const char* end = strchr(value, '"');
        const char* lineEnd = strchr(value, '\n');
        if (!end || (lineEnd && lineEnd < end))
            return "";
        std::string path(value, end);
        if (path.compare(0, 6, "$HOME/") == 0 || path == "$HOME")
            return Home() + path.substr(5);
        return path[0] == '/' ? path : "";
    }
    return "";
}

}  // namespace

int HJKMakeFolder(const std::string& path)
{
    if (path.empty() || IsDirectory(path))
        return 0;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && HJKMakeFolder(path.substr(0, slash)) != 0)
        return -1;
    return (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) ? 0 : -1;
}

std::string HJKPicturesFolder()
{
    std::string fallback = Home() + "/Pictures";
    std::string path = BaseDirectory("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
    // Opened without blocking (a FIFO in its place must not hang the game) and read only when it is a
    // small regular file.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fallback;
    char text[16384];
    ssize_t got = -1;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < static_cast<off_t>(sizeof text))
        got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return fallback;
    text[got] = '\0';
    std::string pictures = UserDirsValue(text, "XDG_PICTURES_DIR");
    return pictures.empty() ? fallback : pictures;
}

int HJKChooseFolders(const HJKFolderRequest& request, HJKFolders* folders, std::string* error)
{
    *folders = HJKFolders();
    std::string dataRoot;
    bool development = false;
    if (request.dataOption) {
        dataRoot = Absolute(request.dataOption);
        if (!HoldsGameData(dataRoot)) {
            *error = "no game data in " + dataRoot + " (it has no data folder)";
            return -1;
        }
    } else if (HoldsGameData("")) {
        development = true;
    } else if (!request.installedData.empty() && HoldsGameData(request.installedData)) {
        dataRoot = request.installedData;
    } else {
        *error = "no game data found: neither the working directory nor " +
                 (request.installedData.empty() ? std::string("the installation") : request.installedData) +
                 " holds a data folder (use --data DIR)";
        return -1;
    }

    if (request.userDirOption) {
        std::string user = Absolute(request.userDirOption);
        folders->config = folders->save = folders->state = user;
    } else if (!development) {
        std::string name = std::string("/") + request.application;
        folders->config = BaseDirectory("XDG_CONFIG_HOME", ".config") + name;
        folders->save = BaseDirectory("XDG_DATA_HOME", ".local/share") + name;
        folders->state = BaseDirectory("XDG_STATE_HOME", ".local/state") + name;
    }
    // Development mode without --user-dir keeps every folder empty: names stay relative to the
    // working directory, exactly as the game has always run there.
    if (folders->save != dataRoot) {
        folders->data.push_back(folders->save);
        folders->data.push_back(dataRoot);
    }
    return 0;
}

int HJKMakePlayerFolders(const HJKFolders& folders, std::string* problem)
{
    for (const std::string* folder : {&folders.config, &folders.save, &folders.state}) {
        std::string path = folder->empty() ? std::string(".") : *folder;
        if (HJKMakeFolder(*folder) != 0 || access(path.c_str(), W_OK) != 0) {
            std::string reason = strerror(errno);
            *problem = (folder->empty() ? CurrentFolder() : *folder) + " (" + reason + ")";
            return -1;
        }
    }
    return 0;
}

std::string HJKExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    std::string executable(path);
    size_t slash = executable.find_last_of('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}
