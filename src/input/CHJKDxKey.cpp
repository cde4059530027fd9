// The keyboard: one state counter per key code, advanced once per frame from the key source's snapshot.

#include "input/CHJKDxKey.h"

#include "input/CHJKSdlKeySource.h"
#include "input/HJKInputCounter.h"

#include <cstring>
#include <new>

namespace {

// Guards each array that is indexed by a code from the caller; codes outside the range read as 0.
bool IsKeyCode(int code)
{
    return code >= 0 && code < HJK_KEY_CODE_COUNT;
}

}  // namespace

// A failed allocation leaves source null, which Initialize reports as -1 instead of the
// constructor throwing.
CHJKDxKey::CHJKDxKey() : source(new (std::nothrow) CHJKSdlKeySource)
{
    // keyMap has no initial values of its own, so it has to be filled before the first Mark
    // indexes with it.
    SetMap(nullptr, 0);
}

CHJKDxKey::CHJKDxKey(IHJKKeySource* keySource) : source(keySource)
{
    SetMap(nullptr, 0);
}

int CHJKDxKey::SetMap(const int32_t* map, int count)
{
    return HJKSetInputMap(keyMap, HJK_KEY_CODE_COUNT, map, count);
}

CHJKDxKey::~CHJKDxKey()
{
    ReleaseIfReady();
}

int CHJKDxKey::Initialize(IHJKApp* app)
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxKey::Initialize|: Begin");
    if (!source || source->Open(app) != 0) {
        Log(HJK_LOG_LIB_ERROR, "CHJKDxKey::Initialize|: DirectInput8Create Failed");
        return -1;
    }
    ready = true;
    Log(HJK_LOG_LIB_INFO, "CHJKDxKey::Initialize|: Succeeded");
    return 0;
}

// Lets the destructor close the source only after a successful Initialize; once Release has
// cleared ready, another call does nothing.
int CHJKDxKey::ReleaseIfReady()
{
    return ready ? Release() : 0;
}

int CHJKDxKey::Release()
{
    if (source)
        source->Close();
    ready = false;
    return 0;
}

int CHJKDxKey::Poll()
{
    if (!ready)
        return -1;
    int acquired = source->Acquire();
    // Both 0 and 1 count as success; another result ends the poll before any key is marked.
    if (acquired != 0 && acquired != 1)
        return -1;
    uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE];
    // A snapshot that cannot be taken counts no key as down.
    if (source->GetState(snapshot) != 0)
        return 0;
    for (int code = 0; code < HJK_KEY_CODE_COUNT; ++code) {
        if (snapshot[code] & HJK_KEY_DOWN_BIT)
            Mark(code);
    }
    return 0;
}

int CHJKDxKey::Mark(int code)
{
    if (!IsKeyCode(code))
        return -1;
    // The mark goes to the mapped code, not the physical one. Two physical keys mapped to one code
    // share its mark, and Update only asks whether it is nonzero, so they count as one press.
    HJKAddMark(marks[keyMap[code]]);
    return 0;
}

int CHJKDxKey::Update()
{
    // A failed poll freezes every counter for this frame.
    if (Poll() != 0)
        return -1;
    for (int code = 0; code < HJK_KEY_CODE_COUNT; ++code) {
        HJKAdvanceCounter(state[code], marks[code] != 0);
        // Marks are cleared once used; otherwise a released key would still count as down in the
        // next frame.
        marks[code] = 0;
    }
    return 0;
}

int CHJKDxKey::GetKey(int code)
{
    return IsKeyCode(code) ? state[code] : 0;
}

int CHJKDxKey::GetKeyState(int code)
{
    return IsKeyCode(code) ? HJKEdgeClass(state[code]) : 0;
}

char CHJKDxKey::GetKeyChar(int code)
{
    return HJKKeyChar(code);
}

// The buffer has to hold the whole name and its terminator, as no size is passed. An unknown code
// gives an empty string and -1.
int CHJKDxKey::GetKeyName(char* buffer, int code)
{
    const char* name = HJKKeyName(code);
    if (!buffer)
        return -1;
    if (!name) {
        buffer[0] = '\0';
        return -1;
    }
    strcpy(buffer, name);
    return 0;
}

// The lowest code that is down wins when several are held. With none down the result is 0.
int CHJKDxKey::GetPressedKey()
{
    for (int code = 0; code < HJK_KEY_CODE_COUNT; ++code) {
        if (state[code] > 0)
            return code;
    }
    return 0;
}
