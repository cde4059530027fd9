#pragma once

#include <cstdio>
#include <string>

// Data paths are written with backslashes ("data\\stage\\stage00\\stage.dat"); every file the program
// opens by such a name goes through these helpers, which map the separators to the host's.
std::string HJKHostPath(const char* path);
FILE* HJKOpenFile(const char* path, const char* mode);

// Writes a whole file or nothing: the bytes go to a temporary file in the same folder, which then
// replaces the old one, so a crash or a full disk never leaves a truncated file. Returns 0 or -1.
int HJKWriteFileAtomic(const char* path, const void* data, size_t size);
