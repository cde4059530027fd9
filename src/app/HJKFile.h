#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Data paths are written with backslashes ("data\\stage\\stage00\\stage.dat"); every file the program
// opens by such a name goes through these helpers, which map the separators to the host's and
// decide which folder the name is in.

// Where the program's files are. Left empty (the default), every name is taken relative to the
// working directory.
struct HJKFolders {
    std::vector<std::string> data;  // searched in this order for game data; the first holding the name wins
    std::string config;             // the player's settings ("config.dat", "for_staff.txt")
    std::string save;               // the player's scores ("save.dat")
    std::string state;              // the log ("report.html")
};

void HJKSetFolders(const HJKFolders& folders);

enum HJKPlayerFolder { HJK_CONFIG_FOLDER, HJK_SAVE_FOLDER, HJK_STATE_FOLDER };
// The host path of the player's own file `name` (config.dat, save.dat, report.html).
std::string HJKPlayerPath(HJKPlayerFolder folder, const char* name);

// The host path of a data path: separators mapped; a relative name is looked up in the data folders.
std::string HJKHostPath(const char* path);

// Every file the program reads may come from a stranger, so every one is opened here. Opened for
// reading ("r", "rb", "r+b"), a file is opened without blocking (a FIFO never stalls the program),
// refused unless it is a regular file (a symbolic link is followed only to a regular file), and
// refused unread when it holds more than the limit of its kind (HJKFileLimit). A stream opened for
// reading only ends where the file ended when it was opened: however the file grows later, no read
// goes past the limit. A refusal is logged; a missing file is not. Null when refused or missing;
// errno is then ENOENT for a missing file (or a link to none), EFBIG for one too large, EINVAL for
// what is not a regular file.
FILE* HJKOpenFile(const char* path, const char* mode);
// The same for a host path, taken as it is (a file named on the command line).
FILE* HJKOpenHostFile(const char* hostPath, const char* mode);
// The most bytes a file of this name may hold, told by its name:
//   stage.dat 1 MB, stage.txt 16 MB, edit.csv and other .csv 1 MB, config.dat 64 KB, save.dat 64 KB,
//   options.txt 1 MB, for_staff.txt 4 KB, .lua 4 MB, .bmp and .png 272 MB (an 8192 x 8192 picture of
//   32-bit pixels and its headers), .ogg 64 MB, .wav 64 MB, .mid 4 MB, .rpl (replays) 8 MB,
//   .mo 16 MB, pack index .ind 64 MB, SoundFonts .sf2 2 GB, pack data pack*.dat 4 GB, anything else
//   256 MB.
uint64_t HJKFileLimit(const char* path);
// Why the opening of the host path `hostPath` just failed, from the errno it left: "not a regular
// file", "larger than the N bytes a file of its kind may hold", or the system's words.
std::string HJKOpenFailure(const char* hostPath);
// Size of a file in bytes; 0 when it cannot be read.
uint64_t HJKFileBytes(const char* path);

// Writes a whole file or nothing: the bytes go to a temporary file in the same folder, which then
// replaces the old one, so a crash or a full disk never leaves a truncated file. Returns 0 or -1.
// A failure is logged (and so said on standard error); the old file then stays as it was.
int HJKWriteFileAtomic(const char* path, const void* data, size_t size);

// Removes what HJKWriteFileAtomic leaves when the program is killed while it writes `path`: files
// named like it plus "." and six characters, in the same folder. Call before anything writes it.
void HJKRemoveStaleTemporaries(const char* path);
