/*
 * Turns the input module's key and pad counters into yes/no answers for actions and menus.
 * ActionIs looks up an action's key and its pad element, and KeyOrPad accepts either one whose
 * counter satisfies Passes. MenuConfirm and MenuBack add fixed keys through MenuKeyPressed, which
 * reads physical keys and so must leave out those bound to an action.
 */
#include "game/Controls.h"

#include "content/Game.h"
#include "content/Language.h"
#include "game/Options.h"

#include <cstdio>

namespace {

// Indexed by Action, so the order must follow the enum.
const int kActionKeys[] = {HJK_KEY_Z, HJK_KEY_X, HJK_KEY_C, HJK_KEY_UP, HJK_KEY_DOWN, HJK_KEY_LEFT, HJK_KEY_RIGHT};

// Pad elements 0..3 are up, down, left, right; the buttons are the configured ones.
int ActionPadElement(Action action)
{
    switch (action) {
    case ACTION_SHOT:
        return padShotButton;
    case ACTION_BOMB:
        return padBombButton;
    case ACTION_SLOW:
        return padSlowButton;
    default:
        // The directions are consecutive in the enum: ACTION_LEFT - ACTION_UP gives element 2.
        return action - ACTION_UP;
    }
}

bool Passes(int counter, ControlTest test)
{
    switch (test) {
    case CONTROL_HELD:
        return counter > 0;
    case CONTROL_PRESSED:
        return counter == 1;
    case CONTROL_ACTIVE:
        return counter != 0;
    case CONTROL_REPEAT:
        return KeyRepeat(counter);
    }
    return false;
}

bool MenuKeyPressed(int physical)
{
    // A key that GameKeyOf maps elsewhere already counts as its action; accepting it here too
    // would let one press mean two things.
    if (GameKeyOf(physical) != physical || inputModule->GetKey(physical) != 1)
        return false;
    return inputModule->GetKey(HJK_KEY_LMENU) <= 0 && inputModule->GetKey(HJK_KEY_RMENU) <= 0;
}

}  // namespace

bool KeyRepeat(int counter)
{
    // Held from frame 1 this passes at 1, 24, 28 and so on, then on even counts from 102, and from
    // 255 on at every count.
    return counter == 1 || (counter > 20 && counter % 4 == 0) || (counter > 100 && counter % 2 == 0) || counter >= 255;
}

bool KeyOrPad(int key, int padElement, ControlTest test)
{
    return Passes(inputModule->GetKey(key), test) || Passes(inputModule->GetPadButton(0, padElement), test);
}

bool ActionIs(Action action, ControlTest test)
{
    return KeyOrPad(kActionKeys[action], ActionPadElement(action), test);
}

bool MenuConfirm()
{
    return ActionIs(ACTION_SHOT, CONTROL_PRESSED) || MenuKeyPressed(HJK_KEY_RETURN) ||
           MenuKeyPressed(HJK_KEY_NUMPADENTER) || MenuKeyPressed(HJK_KEY_SPACE);
}

bool MenuBack()
{
    return ActionIs(ACTION_BOMB, CONTROL_PRESSED) || MenuKeyPressed(HJK_KEY_ESCAPE) || MenuKeyPressed(HJK_KEY_BACK);
}

void PadButtonText(int element, char* text, size_t size)
{
    // A nonzero result means no label was written; the fallback numbers buttons from 1, so
    // PAD_FIRST_BUTTON itself shows as 1.
    if (inputModule->GetPadButtonLabel(0, element, text, static_cast<int>(size)) != 0)
        snprintf(text, size, Tr("ボタン %d"), element - PAD_FIRST_BUTTON + 1);
}

bool PadBackPressed()
{
    return PhysicalPadElementOf(PAD_BACK) == PAD_BACK && inputModule->GetPadButton(0, PAD_BACK) == 1;
}
