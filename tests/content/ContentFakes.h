#pragma once

#include "app/IHJKDraw.h"
#include "app/IHJKSound.h"

#include <cstdint>
#include <string>
#include <vector>

// Draw and sound modules that record what the content code asks of them.

class FakeFont : public IHJKFont {
public:
    uint32_t colors[32] = {};
    int colorCalls = 0;

    int DrawText(int, int, int, const char*) override { return 0; }
    int DrawText(int, int, int, const char*, uint32_t) override { return 0; }
    int Print(int, int, int, const char*, ...) override { return 0; }
    void SetColor(int font, uint32_t argb) override
    {
        ++colorCalls;
        if (font >= 0 && font < 32)
            colors[font] = argb;
    }
    int SetFontName(int, const char*) override { return 0; }
    int ChangeFont(uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    const char* GetFontName(int) override { return ""; }
    int SetFontSize(int, int, int) override { return 0; }
    int ChangeFont(int) override { return 0; }
    int ResetFont(int) override { return 0; }
    int SetDrawArea(int, int) override { return 0; }
    int BeginText(int) override { return 0; }
    int EndText(int) override { return 0; }
    int EnableFont(int) override { return 0; }
    int DisableFont(int) override { return 0; }
    int SetFontStyle(int, uint32_t) override { return 0; }
};

struct TextureLoad {
    int slot;
    std::string file;
    uint32_t colourKey;
};

class FakeDraw : public IHJKDraw {
public:
    FakeFont font;
    std::vector<TextureLoad> loads;

    FakeDraw() { Font = &font; }

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    int SetBackBufferSize(int, int) override { return 0; }
    int SetFullScreen(bool) override { return 0; }
    int SetCustomSizeFullScreen(bool) override { return 0; }
    int SetDepth32(bool) override { return 0; }
    int CreateTexture(int, int, int, uint32_t) override { return 0; }
    int CreateTexture(int, const char*, uint32_t, uint32_t) override { return 0; }
    int CreateTexture(int tex, const char* file, uint32_t colourKey) override
    {
        loads.push_back({tex, file, colourKey});
        return 0;
    }
    int ReleaseTexture(int) override { return 0; }
    int GetTextureSize(int, int*, int*) override { return 0; }
    int CreateTextureBG(int, const char*, uint32_t) override { return 0; }
    int IsTextureLoading(int) override { return 0; }
    int HasTexture(int) override { return 0; }
    int SetTextureColor(int, uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    int SetTextureColor(int, uint32_t) override { return 0; }
    int SetRenderState(uint32_t, uint32_t) override { return 0; }
    int SetBlendMode(uint32_t) override { return 0; }
    int SaveBackBuffer(const char*) override { return 0; }
    int Clear() override { return 0; }
    int SetClearColor(uint32_t) override { return 0; }
    int ResetRenderTarget() override { return 0; }
    int SetRenderTargetTexture(int) override { return 0; }
    bool CanRenderToTexture() override { return false; }
    int SetDrawEnable(bool) override { return 0; }
    int SetBasePath(const char*) override { return 0; }
    int SetSamplerState(int, uint32_t) override { return 0; }
    int SaveTexture(int, const char*) override { return 0; }
    int SetLoadFilter(uint32_t) override { return 0; }
    int SaveBackBuffer(const char*, int) override { return 0; }
    int CreateTextureFromMemory(int, const void*, uint32_t) override { return 0; }
    IHJKRenderDevice* GetDevice() override { return nullptr; }
};

struct SoundLoad {
    int slot;
    std::string file;
    bool stream;
};

class FakeSound : public IHJKSound {
public:
    std::vector<SoundLoad> loads;
    int volumes[256] = {};

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    bool Play(int, bool) override { return true; }
    bool Stop(int) override { return true; }
    bool StopAll() override { return true; }
    bool LoadEx(int, const char*, bool, int) override { return true; }
    bool Load(int slot, const char* file, bool stream) override
    {
        loads.push_back({slot, file, stream});
        return true;
    }
    bool Release(int) override { return true; }
    bool ReleaseAll() override { return true; }
    bool Pause(int) override { return true; }
    bool PauseAll() override { return true; }
    bool Resume(int) override { return true; }
    bool ResumeAll() override { return true; }
    bool SetVolume(int slot, int percent) override
    {
        if (slot >= 0 && slot < 256)
            volumes[slot] = percent;
        return true;
    }
    bool SetPan(int, int) override { return true; }
    int GetVolume(int) override { return 0; }
    int GetPan(int) override { return 0; }
    bool Update() override { return true; }
    int GetPosition(int) override { return 0; }
    bool SetPosition(int, int) override { return true; }
    const char* GetFileName(int) override { return ""; }
    bool RegisterAudioFormat(const char*, CTIAudioFile*) override { return true; }
    int SetDirectory(const char*) override { return 0; }
    int GetFrequency(int) override { return 0; }
    void SetFrequency(int, int) override {}
};

// A small in-memory world behind the script functions (ScriptWorld.h).
struct FakeEnemy {
    int32_t life;
    double x, y, speedX, speedY;
    int32_t kind;
    int32_t param;
};

struct SpawnedEnemy {
    int x, y, kind, delay;
    bool countsForItems;
};

struct SpawnedShot {
    int x, y;
    double angle, speed;
};

struct FakeWorld {
    FakeEnemy enemies[128];
    std::vector<SpawnedEnemy> spawnedEnemies;
    std::vector<SpawnedShot> spawnedShots;
    int32_t section = 0;
    double lifePerKind = 10.0;  // EnemyLife of every kind
    double speedPerKind = 2.0;
    double shotSpeedPerKind = 3.0;
    double shotIntervalPerKind = 10.0;
    int groundX = -1000, groundY = -1000;  // the one ground point IsGround knows

    void Reset();
};
extern FakeWorld world;

// A scratch working directory for data files, removed with everything in it at the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    // Writes `text` to a path written with backslashes, making its folders.
    void Write(const char* path, const std::string& text) const;

private:
    std::string previous;
    std::string root;
};
