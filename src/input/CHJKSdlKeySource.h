#pragma once

#include "input/IHJKKeySource.h"

// SDL's keyboard state translated to key codes. SDL's state follows the events the application
// pumps. SDL delivers keys only to the focused window and releases every key when the focus goes,
// so while the program's window is not focused no key reads as down.
class CHJKSdlKeySource : public IHJKKeySource {
public:
    ~CHJKSdlKeySource() override;

    int Open(IHJKApp* app) override;
    int Acquire() override;
    int GetState(uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE]) override;
    void Close() override;

private:
    bool opened = false;
};
