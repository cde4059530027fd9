/*
 * Folds the entity tables, the trail, the cursors and the scalars into one running hash, always in
 * the same order, so that two worlds can be compared by a single number. DigestWorld feeds a
 * Digest its caller owns; WorldDigest starts a fresh one and returns the result. The hash depends
 * on order and width, so moving, adding or retyping a field here changes the digests, and stored
 * ones no longer match.
 */
#include "world/WorldDigest.h"

#include "content/Game.h"
#include "world/World.h"

// Fields are added one by one, never whole records, so that padding bytes do not count.

void DigestWorld(Digest& d)
{
    for (const Enemy& e : enemies) {
        d.Add(e.life);
        // Life doubles as the in-use flag and is added before this test, so a free slot still
        // contributes its four bytes.
        if (!SlotInUse(e))
            continue;
        d.Add(e.x), d.Add(e.y), d.Add(e.speedX), d.Add(e.speedY), d.Add(e.size);
        d.Add(e.age), d.Add(e.kind), d.Add(e.countsForItems), d.Add(e.defeated), d.Add(e.param);
    }
    for (const PlayerShot& s : playerShots) {
        d.Add(s.active);
        if (s.active)
            d.Add(s.age), d.Add(s.kind), d.Add(s.x), d.Add(s.y), d.Add(s.angle);
    }
    for (const EnemyShot& s : enemyShots) {
        d.Add(s.active);
        if (s.active)
            d.Add(s.age), d.Add(s.x), d.Add(s.y), d.Add(s.angle), d.Add(s.speed);
    }
    for (const Effect& f : effects) {
        d.Add(f.active);
        if (f.active)
            d.Add(f.x), d.Add(f.y), d.Add(f.scale), d.Add(f.age), d.Add(f.kind);
    }
    for (const Item& i : items) {
        d.Add(i.active);
        if (i.active)
            d.Add(i.x), d.Add(i.y), d.Add(i.speedX), d.Add(i.speedY), d.Add(i.attract), d.Add(i.kind);
    }
    for (const TrailPoint& p : trail)
        d.Add(p.x), d.Add(p.y);
    // The two bools widen to 0 or 1 here and count as four bytes each.
    const int32_t ints[] = {trailHead,  enemyCursor, playerShotCursor, enemyShotCursor, effectCursor,
                            itemCursor, shipTilt,    shipAge,          lives,           bombs,
                            power,      optionCount, shotCooldown,     score,           gameFrame,
                            bossTimer,  clearTimer,  gameOverTimer,    bossCreditTimer, itemCounter,
                            sceneCode,  columnArmed, demoPlay};
    for (int32_t v : ints)
        d.Add(v);
    // The doubles go in by their bits, so 0.0 and -0.0 give different digests.
    d.Add(shipX), d.Add(shipY), d.Add(scrollX), d.Add(itemMeter);
}

uint64_t WorldDigest()
{
    Digest d;
    DigestWorld(d);
    return d.value;
}
