#include "fakes/ScriptedInput.h"

#include <cstring>

void ScriptedInput::Clear()
{
    memset(keys, 0, sizeof keys);
    memset(pad, 0, sizeof pad);
}

int ScriptedInput::GetPadButton(int padIndex, int element)
{
    return padIndex == 0 && element >= 0 && element < 16 ? pad[element] : 0;
}
