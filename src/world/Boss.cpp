/*
 * Runs the boss fight on one shared counter, bossTimer: positive from the boss's arrival, negative
 * while it falls, 0 without a boss. The frame step raises it by one before the enemies are
 * updated, and BossFalls throws it back to -BOSS_FALL_FRAMES. UpdateBoss picks fall or script by
 * its sign, and UpdateBossMusic, run last in the frame, reads the same value for beeps, fades and
 * track changes.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/Script.h"
#include "world/World.h"

#include <cmath>
#include <cstdlib>

namespace {

enum {
    WARNING_BEEP_FRAMES = 20,
    CREDIT_FRAMES = 400,
};

// A blast at a random point of the falling boss: the angle is drawn first, then the distance.
void ScatterBlast(const Enemy& boss)
{
    // The angle runs from 0 to 6.278, just short of a full turn; with the factor 4 below, a blast
    // lands up to about 0.8 cell sizes out.
    double a = (rand() % 3140) * 0.002;
    double r = (rand() % 1000) * 0.0002 * bossSprite.cellSize;
    SpawnEffect(ToInt(boss.x + std::cos(a) * r * 4), ToInt(boss.y + std::sin(a) * r * 4), EFFECT_BLAST, 1.0);
}

void FallStep(Enemy& boss)
{
    boss.speedX = 0;
    boss.speedY = 0;
    // Last frame of the fall: the boss dies only now, and the next frame brings the timer to 0,
    // which scrolling and column spawns wait for.
    if (bossTimer == -1) {
        boss.life = 0;
        StartSound(SOUND_BOMB);
        SpawnEffect(ToInt(boss.x), ToInt(boss.y), EFFECT_BLAST, 8.0);
        return;
    }
    if (bossTimer % 4 == 0)
        ScatterBlast(boss);
    if (bossTimer % 8 == 0)
        StartSound(SOUND_EXPLOSION);
}

double BossScore()
{
    return bossLifeBase > 100 ? 10000.0 : bossLifeBase * 100.0;
}

void WipeOthers(const Enemy& boss)
{
    for (Enemy& e : enemies) {
        if (&e == &boss || e.life <= 0)
            continue;
        SpawnEffect(ToInt(e.x), ToInt(e.y), EFFECT_BLAST, 1.0);
        e.life = 0;
    }
    for (EnemyShot& s : enemyShots) {
        if (!s.active)
            continue;
        SpawnEffect(ToInt(s.x), ToInt(s.y), EFFECT_BLAST, 1.0);
        s.active = 0;
        // A slot has come free, so the mark that the table is full no longer holds.
        enemyShotsFull = false;
    }
}

// The stage music fades to 56 while the warning beeps; the boss music takes over at its end.
void WarningStep()
{
    if (bossTimer % WARNING_BEEP_FRAMES == 1)
        StartSound(SOUND_WARNING);
    int v = 100 - bossTimer / 4;
    if (v >= 0)
        soundModule->SetVolume(SOUND_STAGE_MUSIC, v);
    if (bossTimer == BOSS_FIGHT_AGE - 1) {
        soundModule->SetVolume(SOUND_BOSS_MUSIC, 100);
        soundModule->Play(SOUND_BOSS_MUSIC, true);
        soundModule->Stop(SOUND_STAGE_MUSIC);
    }
    // A finished credit stands at -1, so it does not start again here.
    if (bossCreditTimer == 0)
        bossCreditTimer = 1;
}

// The boss music fades while the boss falls; the stage music returns at the end of the fall.
void FallMusicStep()
{
    int v = 100 + (-BOSS_FALL_FRAMES - bossTimer) / 4;
    if (v >= 0)
        soundModule->SetVolume(SOUND_BOSS_MUSIC, v);
    if (bossTimer == -1) {
        soundModule->SetVolume(SOUND_STAGE_MUSIC, 100);
        soundModule->Play(SOUND_STAGE_MUSIC, true);
        soundModule->Stop(SOUND_BOSS_MUSIC);
    }
}

}  // namespace

void UpdateBoss(int index)
{
    Enemy& boss = enemies[index];
    if (bossTimer < 0) {
        FallStep(boss);
        return;
    }
    // Stopped before the script's first call, so a speed set by that call stands.
    if (boss.age == BOSS_FIGHT_AGE)
        boss.speedX = 0;
    if (boss.age >= BOSS_FIGHT_AGE)
        CallBossScript(StageSection(), index, boss.age - BOSS_FIGHT_AGE);
}

void BossFalls(Enemy& boss)
{
    StartSound(SOUND_BOMB);
    WipeOthers(boss);
    bossTimer = -BOSS_FALL_FRAMES;
    if (StageSection() >= 2)
        clearTimer = 1;
    boss.defeated = 1;
    // One point of life keeps the boss updated and drawn during the fall, while the defeated flag
    // makes shots pass it.
    boss.life = 1;
    scrollX += 1.0;
    AddScore(BossScore());
    const int offsets[5][2] = {{0, 0}, {-32, 0}, {32, 0}, {0, -32}, {0, 32}};
    for (const auto& o : offsets)
        SpawnEffect(ToInt(boss.x + o[0]), ToInt(boss.y + o[1]), EFFECT_BLAST, 1.0);
}

void UpdateBossMusic()
{
    if (bossTimer > 0 && bossTimer < BOSS_FIGHT_AGE && !demoPlay)
        WarningStep();
    if (bossTimer < 0)
        FallMusicStep();
    if (bossCreditTimer > 0) {
        bossCreditTimer += 1;
        // At 400 the credit line would stand at -600, fully slid out.
        if (bossCreditTimer == CREDIT_FRAMES)
            bossCreditTimer = -1;
    }
}
