#pragma once

#include "app/HJKDebugOut.h"
#include "input/HJKKeyTables.h"
#include "input/IHJKKeySource.h"

#include <cstdint>
#include <memory>

class IHJKApp;

// The system keyboard: a state counter per key code 0..237, advanced once per frame from a snapshot.
class CHJKDxKey : public CHJKBase {
public:
    CHJKDxKey();                                   // reads SDL's keyboard
    explicit CHJKDxKey(IHJKKeySource* keySource);  // takes ownership
    ~CHJKDxKey() override;

    virtual int Initialize(IHJKApp* app);
    virtual int ReleaseIfReady();
    virtual int Release();
    virtual int Poll();
    virtual int Mark(int code);
    virtual int Update();
    virtual int GetKey(int code);
    virtual int GetKeyState(int code);
    virtual char GetKeyChar(int code);
    virtual int GetKeyName(char* buffer, int code);
    virtual int GetPressedKey();
    // map[k]: the code that physical key k counts as (see IHJKInput::SetKeyMap).
    int SetMap(const int32_t* map, int count);

private:
    std::unique_ptr<IHJKKeySource> source;
    bool ready = false;
    int32_t marks[HJK_KEY_CODE_COUNT] = {};
    int32_t state[HJK_KEY_CODE_COUNT] = {};
    int32_t keyMap[HJK_KEY_CODE_COUNT];
};
