#include "app/HJKFile.h"
#include "content/Game.h"
#include "content/KeyValueFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    int32_t* const buttons[] = {&padShotButton, &padBombButton, &padSlowButton};
    if (fgets(line, 255, file)) {
        // In order; the first word that is no number within int32 keeps its button and the rest.
        std::vector<std::string> words = SplitWords(line);
        for (size_t i = 0; i < 3 && i < words.size(); ++i) {
            if (!ParseIntInRange(words[i].c_str(), INT32_MIN, INT32_MAX, buttons[i]))
                break;
        }
    }
    // The file holds 1-based button numbers; button 1 is pad element 4. A number near INT_MAX stays
    // the largest element (one no pad has) instead of overflowing.
    for (int32_t* button : buttons)
        *button = *button > INT32_MAX - 3 ? INT32_MAX : *button + 3;
    fclose(file);
}
