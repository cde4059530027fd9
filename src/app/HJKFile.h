#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Data paths are written with backslashes ("data\\stage\\stage00\\stage.dat"); every file the program
// opens by such a name goes through these helpers, which map the separators to the host's.
std::string HJKHostPath(const char* path);
FILE* HJKOpenFile(const char* path, const char* mode);
// Size of a file in bytes; 0 when it cannot be read.
uint64_t HJKFileBytes(const char* path);

// Writes a whole file or nothing: the bytes go to a temporary file in the same folder, which then
// replaces the old one, so a crash or a full disk never leaves a truncated file. Returns 0 or -1.
// A failure is logged (and so said on standard error); the old file then stays as it was.
int HJKWriteFileAtomic(const char* path, const void* data, size_t size);

// Removes what HJKWriteFileAtomic leaves when the program is killed while it writes `path`: files
// named like it plus "." and six characters, in the same folder. Call before anything writes it.
void HJKRemoveStaleTemporaries(const char* path);
