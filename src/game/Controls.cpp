#include "game/Controls.h"

#include "content/Game.h"

namespace {

const int kActionKeys[] = {HJK_KEY_Z, HJK_KEY_X, HJK_KEY_C, HJK_KEY_UP, HJK_KEY_DOWN, HJK_KEY_LEFT, HJK_KEY_RIGHT};

// Pad elements 0..3 are up, down, left, right; the buttons are the configured ones.
int ActionPadElement(Action action)
{
    switch (action) {
    case ACTION_SHOT: return padShotButton;
    case ACTION_BOMB: return padBombButton;
    case ACTION_SLOW: return padSlowButton;
    default: return action - ACTION_UP;
    }
}

bool Passes(int counter, ControlTest test)
{
    switch (test) {
    case CONTROL_HELD: return counter > 0;
    case CONTROL_PRESSED: return counter == 1;
    case CONTROL_ACTIVE: return counter != 0;
    case CONTROL_REPEAT: return KeyRepeat(counter);
    }
    return false;
}

}  // namespace

bool KeyRepeat(int counter)
{
    return counter == 1 || (counter > 20 && counter % 4 == 0) || (counter > 100 && counter % 2 == 0) ||
           counter >= 255;
}

bool KeyOrPad(int key, int padElement, ControlTest test)
{
    return Passes(inputModule->GetKey(key), test) || Passes(inputModule->GetPadButton(0, padElement), test);
}

bool ActionIs(Action action, ControlTest test)
{
    return KeyOrPad(kActionKeys[action], ActionPadElement(action), test);
}
