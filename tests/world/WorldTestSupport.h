#pragma once

#include "fakes/CountingSound.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptedInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Fixture: fakes installed, settings at their defaults, an empty 500-column map with all-100
// parameters, every table free, and a ship in play that has finished its entry.
class WorldTest : public ::testing::Test {
protected:
    ScriptedInput input;
    CountingSound sound;
    RecordingDraw draw;

    void SetUp() override;

    // Runs n frames of the world without drawing; returns false as soon as the scene ends.
    bool Frames(int n);
    // A ready ship: past its entry and its safe time.
    void ShipReady(double x, double y);
    int ActiveShots() const;
    int ActiveEnemies() const;
    int ActiveEffects(int kind) const;
    int ActiveItems() const;
};

// Clears every table and the game state as a fresh program would have them.
void ResetWorldState();

// The param that the loaded script's Enemy0 gives a fresh enemy (the only one in the table), or -1.
int32_t Enemy0Param();

// FNV-1a digest of every field of the world's tables, its counters and the sounds asked for; any
// change of the simulation's results changes it.
uint64_t WorldDigest(const CountingSound& sound);

// The bytes of a "stage.dat" of `length` columns with the given section columns, all tiles 0 but
// those set through `tiles` (row, column, code triples ending with a negative row).
std::string StageFile(int length, int section1, int section2, const int* tiles);
