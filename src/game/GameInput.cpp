#include "game/GameInput.h"

#include "content/Game.h"

namespace {

enum {
    GIVE_UP_FRAMES = 10,
    GAME_OVER_PAD_BUTTON = 4,  // fixed, whatever the shot button is
    // Pad elements of the directions.
    PAD_UP = 0,
    PAD_DOWN = 1,
    PAD_LEFT = 2,
    PAD_RIGHT = 3,
};

// A key and its pad equivalent are alternatives.
bool Held(int key, int padElement)
{
    return inputModule->GetKey(key) > 0 || inputModule->GetPadButton(0, padElement) > 0;
}

bool Pressed(int key, int padElement)
{
    return inputModule->GetKey(key) == 1 || inputModule->GetPadButton(0, padElement) == 1;
}

}  // namespace

uint16_t frameInput;

uint16_t ReadLiveInput()
{
    uint16_t bits = 0;
    if (Held(HJK_KEY_UP, PAD_UP)) bits |= ACTION_UP;
    if (Held(HJK_KEY_DOWN, PAD_DOWN)) bits |= ACTION_DOWN;
    if (Held(HJK_KEY_LEFT, PAD_LEFT)) bits |= ACTION_LEFT;
    if (Held(HJK_KEY_RIGHT, PAD_RIGHT)) bits |= ACTION_RIGHT;
    if (inputModule->GetKey(HJK_KEY_Z) != 0 || inputModule->GetPadButton(0, padShotButton) != 0) bits |= ACTION_FIRE;
    if (Pressed(HJK_KEY_X, padBombButton)) bits |= ACTION_BOMB;
    if (Held(HJK_KEY_C, padSlowButton)) bits |= ACTION_SLOW;
    if (inputModule->GetKey(HJK_KEY_ESCAPE) > GIVE_UP_FRAMES) bits |= ACTION_GIVE_UP;
    if (Pressed(HJK_KEY_Z, GAME_OVER_PAD_BUTTON)) bits |= ACTION_SKIP;
    return bits;
}
