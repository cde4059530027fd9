/*
 * Samples the controls once per call and packs the answers into one 16-bit word, each action with
 * its own test of held, pressed or active.
 */
#include "world/GameInput.h"

#include "content/Game.h"
#include "game/Controls.h"

namespace {

enum {
    GAME_OVER_PAD_BUTTON = 4,  // fixed, whatever the shot button is
};

}  // namespace

uint16_t ReadLiveInput()
{
    uint16_t bits = 0;
    if (ActionIs(ACTION_UP, CONTROL_HELD))
        bits |= INPUT_UP;
    if (ActionIs(ACTION_DOWN, CONTROL_HELD))
        bits |= INPUT_DOWN;
    if (ActionIs(ACTION_LEFT, CONTROL_HELD))
        bits |= INPUT_LEFT;
    if (ActionIs(ACTION_RIGHT, CONTROL_HELD))
        bits |= INPUT_RIGHT;
    if (ActionIs(ACTION_SHOT, CONTROL_ACTIVE))
        bits |= INPUT_FIRE;
    if (ActionIs(ACTION_BOMB, CONTROL_PRESSED))
        bits |= INPUT_BOMB;
    if (ActionIs(ACTION_SLOW, CONTROL_HELD))
        bits |= INPUT_SLOW;
    // Strictly greater: a counter of 10 sets nothing yet, 11 does.
    if (inputModule->GetKey(HJK_KEY_ESCAPE) > GIVE_UP_FRAMES)
        bits |= INPUT_GIVE_UP;
    // Reads Z and the fixed button directly instead of through ActionIs, so the configured shot
    // button has no effect here.
    if (KeyOrPad(HJK_KEY_Z, GAME_OVER_PAD_BUTTON, CONTROL_PRESSED))
        bits |= INPUT_SKIP;
    return bits;
}
