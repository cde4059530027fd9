#pragma once

#include "app/HJKFile.h"

#include <string>

// Which folders the program uses, decided once at start:
// - development mode: the working directory holds "data"; everything is read and written there;
// - installed mode otherwise: game data from the installed data folder (or --data), the player's
//   files in the XDG base directories (or --user-dir), and the player's data folder searched
//   before the installed one, so that own stages and image sets override the shipped ones.
struct HJKFolderRequest {
    const char* application;    // folder name under the XDG directories ("veltorix")
    const char* dataOption;     // --data DIR, or null
    const char* userDirOption;  // --user-dir DIR, or null
    std::string installedData;  // the data folder of an installation (beside the executable)
};

// Fills `folders`. Returns 0, or -1 with `error` when there is no game data anywhere.
int HJKChooseFolders(const HJKFolderRequest& request, HJKFolders* folders, std::string* error);

// Creates the player's folders that are missing. Returns 0, or -1 with `problem` naming the first
// folder that cannot be made or written.
int HJKMakePlayerFolders(const HJKFolders& folders, std::string* problem);

// The folder the running program's executable is in ("" when it cannot be told).
std::string HJKExecutableFolder();

// Makes the folder and the missing ones above it (mode 0700); 0, or -1.
int HJKMakeFolder(const std::string& path);

// The player's pictures folder as xdg-user-dirs names it: XDG_PICTURES_DIR of "user-dirs.dirs" in the
// XDG config folder, else "~/Pictures". Read from the file itself; no program is run.
std::string HJKPicturesFolder();
