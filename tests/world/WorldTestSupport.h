#pragma once

#include "app/IHJKInput.h"
#include "app/IHJKSound.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Input whose counters the test sets; pad 0 only.
class ScriptedInput : public IHJKInput {
public:
    int keys[256] = {};
    int pad[16] = {};

    void Clear();

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    int GetPadButton(int padIndex, int element) override;
    int GetPadButtonState(int, int) override { return 0; }
    int GetPadCount() override { return 1; }
    int FindPadButton(int, int*, int, uint32_t) override { return -1; }
    int FindAnyPadButton(int*, int*, int, uint32_t) override { return -1; }
    int GetKey(int code) override { return code >= 0 && code < 256 ? keys[code] : 0; }
    int GetKeyState(int) override { return 0; }
    char GetKeyChar(int) override { return 0; }
    int GetKeyName(char*, int) override { return -1; }
    int GetPressedKey() override { return -1; }
    int GetMousePos(int*, int*, int*) override { return -1; }
    int GetMouseX() override { return 0; }
    int GetMouseY() override { return 0; }
    int GetMouseButton(int) override { return 0; }
    int GetMouseButtonState(int) override { return 0; }
    int SetMousePos(int, int, int) override { return 0; }
    int ShowMouseCursor(int) override { return 0; }
};

// Sound module that counts, per slot, what the world asks of it; it allocates nothing.
class CountingSound : public IHJKSound {
public:
    int plays[256] = {};
    int stops[256] = {};
    bool looping[256] = {};
    bool playing[256] = {};
    int volumes[256] = {};

    void Clear();

    bool Play(int slot, bool loop) override;
    bool Stop(int slot) override;
    bool SetVolume(int slot, int percent) override;

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    bool StopAll() override { return true; }
    bool LoadEx(int, const char*, bool, int) override { return true; }
    bool Load(int, const char*, bool) override { return true; }
    bool Release(int) override { return true; }
    bool ReleaseAll() override { return true; }
    bool Pause(int) override { return true; }
    bool PauseAll() override { return true; }
    bool Resume(int) override { return true; }
    bool ResumeAll() override { return true; }
    bool SetPan(int, int) override { return true; }
    int GetVolume(int slot) override { return volumes[slot]; }
    int GetPan(int) override { return 0; }
    bool Update() override { return true; }
    int GetPosition(int) override { return 0; }
    bool SetPosition(int, int) override { return true; }
    const char* GetFileName(int) override { return ""; }
    bool RegisterAudioFormat(const char*, CTIAudioFile*) override { return true; }
    int SetDirectory(const char*) override { return 0; }
    int GetFrequency(int) override { return 0; }
    void SetFrequency(int, int) override {}
    bool SetSlotGroup(int, int) override { return true; }
    bool SetGroupGain(int, int) override { return true; }
};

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
