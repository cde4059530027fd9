#include "app/HJKFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

CHJKFolderWatch::~CHJKFolderWatch()
{
    Stop();
}

int CHJKFolderWatch::Watch(const char* hostFolder)
{
    Stop();
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    // Saving writes a file in place or moves a new one over it, depending on the editor; a file just
    // created is not read before it is written and closed.
    const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE;
    if (inotify_add_watch(fd, hostFolder, events) < 0) {
        Stop();
        return -1;
    }
    return 0;
}

void CHJKFolderWatch::Stop()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool CHJKFolderWatch::Changed(const char* const* names)
{
    if (fd < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                for (const char* const* name = names; *name; ++name)
                    changed = changed || strcmp(event->name, *name) == 0;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}
