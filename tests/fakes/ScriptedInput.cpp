/*
 * Resets the scripted values and answers mouse and pad reads from them without changing them.
 */
#include "fakes/ScriptedInput.h"

#include <cstring>

void ScriptedInput::Clear()
{
    memset(keys, 0, sizeof keys);
    memset(pad, 0, sizeof pad);
    mouseX = mouseY = wheel = 0;
    memset(mouseButtons, 0, sizeof mouseButtons);
}

int ScriptedInput::GetMousePos(int* x, int* y, int* wheelDirection)
{
    // Each pointer may be null when its value is not wanted.
    if (x)
        *x = mouseX;
    if (y)
        *y = mouseY;
    if (wheelDirection)
        *wheelDirection = wheel;
    return 0;
}

int ScriptedInput::GetPadButton(int padIndex, int element)
{
    return padIndex == 0 && element >= 0 && element < 16 ? pad[element] : 0;
}
