#include "archive/ArchiveTestFiles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

Bytes PatternBytes(size_t size, uint32_t salt)
{
    Bytes bytes(size);
    uint32_t x = salt * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const Bytes& bytes, const char* mode)
{
    FILE* file = fopen(path.c_str(), mode);
    if (!file)
        return;
    // An empty vector's data() may be null, which fwrite must not be given.
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

long long FileLength(const std::string& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}

Bytes IndexRecord(uint32_t offset, uint32_t size, uint32_t check, const std::string& name)
{
    Bytes record;
    for (uint32_t value : {offset, size, check}) {
        for (int shift = 0; shift < 32; shift += 8)
            record.push_back(static_cast<uint8_t>(value >> shift));
    }
    record.insert(record.end(), name.begin(), name.end());
    record.push_back(0);
    return record;
}

// LeakSanitizer's own entry, there only in a sanitizer build.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

void BecomeNobody()
{
    if (geteuid() != 0)
        return;
    // LeakSanitizer reads its suppressions file at its first leak check. Made here, while the process
    // may still read any file, it does not fail at exit when the checkout lies in a folder the
    // unprivileged user cannot enter (a clone under a private home folder).
    if (__lsan_do_recoverable_leak_check)
        __lsan_do_recoverable_leak_check();
    if (setgid(65534) != 0 || setuid(65534) != 0)
        exit(90);
}

CommandRun RunCommand(const std::string& command)
{
    CommandRun run = {-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
