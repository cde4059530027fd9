// A test stage folder as a player downloads it: "edit.csv" and "config.dat" through the stage
// loader, then the player's "config.dat", "save.dat" and "for_staff.txt", and the first frame drawn
// with what was read. The input is split at the first two "\n--\n" marks: edit.csv, config.dat, the rest
// serves as config.dat of the player, save.dat and for_staff.txt alike.
#include "FuzzSupport.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/RecordingDraw.h"
#include "world/Display.h"
#include "world/World.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

static RecordingDraw draw;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    mkdir("stage_edit", 0755);
    drawModule = &draw;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t start = 0;
    for (int i = 0; i < 2; ++i) {
        size_t mark = input.find("\n--\n", start);
        if (mark == std::string::npos)
            break;
        parts[i] = input.substr(start, mark - start);
        start = mark + 4;
    }
    parts[2] = input.substr(std::min(start, input.size()));
    auto write = [](const char* path, const std::string& bytes) {
        FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    write("stage_edit/edit.csv", parts[0]);
    write("stage_edit/config.dat", parts[1]);
    write("config.dat", parts[2]);
    write("save.dat", parts[2]);
    write("for_staff.txt", parts[2]);

    LoadSettings(-1);
    customSettings = 0;
    stageChoice = -2;
    LoadStage(-2);
    LoadSaveData("save.dat");
    ReadStaffButtons("for_staff.txt");
    NewGame();
    lives = lives > 0 ? lives : 1;
    // The world is drawn as it stands after the new game (stepping it would need an input module).
    draw.Forget();
    DrawInGame();
    return 0;
}
