#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/GameInput.h"
#include "world/World.h"

#include <climits>

namespace {

enum {
    FANFARE_FRAME = 300,
    CLEAR_FRAMES = 600,
};

}  // namespace

bool RunClearSequence()
{
    // Both tunes fade out over 400 frames.
    int v = 100 - clearTimer / 4;
    if (v >= 0) {
        soundModule->SetVolume(SOUND_STAGE_MUSIC, v);
        soundModule->SetVolume(SOUND_BOSS_MUSIC, v);
    }
    if (clearTimer == FANFARE_FRAME)
        StartSound(SOUND_FANFARE);
    clearTimer += 1;
    if (clearTimer <= CLEAR_FRAMES)
        return false;
    StopStageMusic();
    sceneCode = SCENE_RESULT;
    return true;
}

bool RunGameOverWait()
{
    // Saturates: a scroll speed of 0 makes the wait endless, which must not overflow the counter.
    if (gameOverTimer < INT_MAX)
        gameOverTimer += 1;
    if (!(gameOverTimer > 3200 / scrollSpeed + 120) && !FrameInputOn(INPUT_SKIP))
        return false;
    StopStageMusic();
    if (demoPlay) {
        sceneCode = SCENE_TITLE;
        NewGame();
        LoadImageSet();
    } else {
        sceneCode = SCENE_RESULT;
    }
    return true;
}
