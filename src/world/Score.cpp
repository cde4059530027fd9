#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"

enum { STAGE_COUNT = 4 };

void AddScore(double points)
{
    if (points < 1)
        score += 1;
    else
        score += ToInt(points);
    int32_t* hi = HiScoreSlot();
    if (hi && score > *hi)
        *hi = score;
}

// The test stage has no entry, and neither has a stage number outside the four the save file holds.
int32_t* HiScoreSlot()
{
    if (currentStage < 0 || currentStage >= STAGE_COUNT)
        return nullptr;
    return &saveData.hiScores[2 * currentStage + (CustomRulesInPlay() ? 1 : 0)];
}

// Scores are shared among the extra enemies; a setting of -1 (only from a damaged settings file)
// would divide by zero and shares nothing instead.
int64_t ExtraEnemiesDivisor()
{
    int64_t divisor = int64_t(extraEnemies) + 1;
    return divisor != 0 ? divisor : 1;
}
