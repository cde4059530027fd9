#pragma once

// Pack files are always named relative to the working directory: each test runs in a ScratchDirectory.
#include "fakes/ScratchDirectory.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes PatternBytes(size_t size, uint32_t salt);
// mode "ab" appends.
void WriteBytes(const std::string& path, const Bytes& bytes, const char* mode = "wb");
Bytes ReadBytes(const std::string& path);
// -1 when the file does not exist.
long long FileLength(const std::string& path);
// One index record as the format lays it out: offset, size, check, name, 0.
Bytes IndexRecord(uint32_t offset, uint32_t size, uint32_t check, const std::string& name);
// In a forked test child: drops to an unprivileged user when running as root, so that file
// permissions apply; exits with 90 when that fails.
void BecomeNobody();

struct CommandRun {
    int exitCode;        // -1 when it could not run or did not exit
    std::string output;  // standard output and error
};
// Runs a shell command line and collects what it prints.
CommandRun RunCommand(const std::string& command);
