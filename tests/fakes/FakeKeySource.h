#pragma once

#include "input/IHJKKeySource.h"

#include <cstring>
#include <initializer_list>

// A keyboard snapshot source the test scripts frame by frame: which codes are down, and whether the
// device can be acquired and its state read.
class FakeKeySource : public IHJKKeySource {
public:
    struct Script {
        uint8_t down[HJK_KEY_SNAPSHOT_SIZE] = {};
        int openResult = 0;
        int acquireResult = 0;
        int stateResult = 0;
        int closeCalls = 0;
    };

    explicit FakeKeySource(Script& script) : script(script) {}

    int Open(IHJKApp*) override { return script.openResult; }
    int Acquire() override { return script.acquireResult; }
    int GetState(uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE]) override
    {
        // A failed read leaves garbage behind, as a device would.
        memset(snapshot, script.stateResult == 0 ? 0 : 0xFF, HJK_KEY_SNAPSHOT_SIZE);
        if (script.stateResult != 0)
            return script.stateResult;
        memcpy(snapshot, script.down, HJK_KEY_SNAPSHOT_SIZE);
        return 0;
    }
    void Close() override { ++script.closeCalls; }

private:
    Script& script;
};

// Sets exactly the given codes down.
inline void PressOnly(FakeKeySource::Script& script, std::initializer_list<int> codes)
{
    memset(script.down, 0, sizeof script.down);
    for (int code : codes)
        script.down[code] = HJK_KEY_DOWN_BIT;
}
