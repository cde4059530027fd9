#pragma once

// Tells when files of one folder are written, moved in or removed (inotify), without blocking:
// a program polls it once per frame. A folder that cannot be watched reports nothing.
class CHJKFolderWatch {
public:
    CHJKFolderWatch() = default;
    ~CHJKFolderWatch();
    CHJKFolderWatch(const CHJKFolderWatch&) = delete;
    CHJKFolderWatch& operator=(const CHJKFolderWatch&) = delete;

    // Starts watching `hostFolder` (a host path), ending any earlier watch. 0, or -1 when the folder
    // cannot be watched.
    int Watch(const char* hostFolder);
    void Stop();
    // Reads every pending event; true when one of them concerns a file whose name is in `names`
    // (a null-terminated list). Editors' temporary files and other names pass unnoticed.
    bool Changed(const char* const* names);

private:
    int fd = -1;
};
