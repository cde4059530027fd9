#include "content/Game.h"

#include "app/HJKFile.h"

#include <cstdio>
#include <cstring>

void LoadSaveData(const char* path)
{
    memset(&saveData, 0, sizeof saveData);
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return;
    fread(&saveData, 1, sizeof saveData, file);
    fclose(file);
}

void WriteSaveData(const char* path)
{
    HJKWriteFileAtomic(path, &saveData, sizeof saveData);
}

void ReadStaffButtons(const char* path)
{
    FILE* file = HJKOpenFile(path, "r");
    if (!file)
        return;
    char line[256] = {};
    if (fgets(line, 255, file))
        sscanf(line, "%d %d %d", &padShotButton, &padBombButton, &padSlowButton);
    // The file holds 1-based button numbers; button 1 is pad element 4. A number near INT_MAX stays
    // the largest element (one no pad has) instead of overflowing.
    for (int32_t* button : {&padShotButton, &padBombButton, &padSlowButton})
        *button = *button > INT32_MAX - 3 ? INT32_MAX : *button + 3;
    fclose(file);
}
