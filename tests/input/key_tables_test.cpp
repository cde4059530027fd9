/*
 * Checks the key tables from both sides: the names and characters listed for key codes, and the
 * codes that SDL scancodes set in a key snapshot. Names and characters are compared with sample
 * entries and with totals over the whole code range, so an entry added or lost shows as well as a
 * wrong one. The snapshot tests go through CodesFor, which presses a single scancode and returns
 * the codes that came out. The two halves meet where each code a scancode can produce must also
 * have a name.
 */
#include "input/HJKKeyTables.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(KeyNames, TableHoldsTheNamedCodesOnly)
{
    // The loop starts below zero and runs well past 237, so it also requires null for codes
    // outside the table.
    int named = 0;
    size_t longest = 0;
    for (int code = -5; code < 300; ++code) {
        const char* name = HJKKeyName(code);
        if (!name)
            continue;
        ++named;
        EXPECT_TRUE(code >= 1 && code <= 237) << code;
        // strlen leaves out the terminator: NUMPADEQUALS gives 12, so a buffer for it needs 13
        // bytes.
        longest = std::max(longest, strlen(name));
    }
    EXPECT_EQ(144, named) << "every listed name, no more";
    EXPECT_EQ(12u, longest) << "callers size their buffers for 12 characters";
}

TEST(KeyNames, SampleEntries)
{
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {1, "ESCAPE"},         {14, "BACK"},          {28, "RETURN"},       {44, "Z"},
        {56, "LMENU"},         {86, "OEM_102"},       {112, "KANA"},        {125, "YEN"},
        {141, "NUMPADEQUALS"}, {156, "NUMPADENTER"},  {183, "SYSRQ"},       {200, "UP"},
        {201, "PRIOR"},        {203, "LEFT"},         {205, "RIGHT"},       {208, "DOWN"},
        {209, "NEXT"},         {230, "WEBFAVORITES"}, {237, "MEDIASELECT"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, HJKKeyName(c.code)) << c.code;
    // Most of these are gaps between named codes; 0 and 238 lie just outside the first and last
    // name.
    for (int code : {0, 84, 85, 89, 103, 143, 152, 238})
        EXPECT_EQ(nullptr, HJKKeyName(code)) << code;
}

TEST(KeyChars, SharedCharactersAndCapitals)
{
    struct Case {
        int code;
        char character;
    } cases[] = {
        {12, '-'}, {74, '-'}, {52, '.'},  {83, '.'}, {13, '='},  {141, '='}, {2, '1'},  {11, '0'}, {16, 'Q'},
        {30, 'A'}, {50, 'M'}, {40, '\''}, {41, '`'}, {43, '\\'}, {55, '*'},  {57, ' '}, {78, '+'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.character, HJKKeyChar(c.code)) << c.code;
    // Counts codes, not distinct characters: '-' adds two, for 12 and 74.
    int withCharacter = 0;
    for (int code = 0; code < HJK_KEY_CODE_COUNT; ++code) {
        char character = HJKKeyChar(code);
        if (character)
            ++withCharacter;
        EXPECT_FALSE(character >= 'a' && character <= 'z') << code;
    }
    EXPECT_EQ(51, withCharacter);
    for (int code : {0, 1, 14, 28, 200, -1, 238})
        EXPECT_EQ(0, HJKKeyChar(code)) << code;
}

// Which codes one SDL scancode sets in a snapshot.
std::set<int> CodesFor(int scancode)
{
    uint8_t scancodes[SDL_NUM_SCANCODES] = {};
    scancodes[scancode] = 1;
    // Starts uninitialised, so the builder has to write every byte itself; leftover garbage would
    // be reported below as a value that is neither down nor 0.
    uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE];
    HJKBuildKeySnapshot(scancodes, SDL_NUM_SCANCODES, snapshot);
    std::set<int> codes;
    for (int code = 0; code < HJK_KEY_SNAPSHOT_SIZE; ++code) {
        // A byte must be exactly the down bit or 0. EXPECT is used because ASSERT cannot return
        // from a function with a result.
        if (snapshot[code] == HJK_KEY_DOWN_BIT)
            codes.insert(code);
        else
            EXPECT_EQ(0, snapshot[code]);
    }
    return codes;
}

TEST(KeySnapshot, ScancodesGiveTheirKeyCodes)
{
    struct Case {
        SDL_Scancode scancode;
        int code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_X, 45},
        {SDL_SCANCODE_C, 46},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_NONUSBACKSLASH, 86},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_F13, 100},
        {SDL_SCANCODE_INTERNATIONAL1, 115},
        {SDL_SCANCODE_INTERNATIONAL2, 112},
        {SDL_SCANCODE_INTERNATIONAL3, 125},
        {SDL_SCANCODE_INTERNATIONAL4, 121},
        {SDL_SCANCODE_INTERNATIONAL5, 123},
        {SDL_SCANCODE_LANG5, 148},
        {SDL_SCANCODE_APPLICATION, 221},
        {SDL_SCANCODE_AC_BACK, 234},
    };
    // Comparing whole sets also catches a scancode that sets a second code besides the right one.
    for (const Case& c : cases)
        EXPECT_EQ(std::set<int>{c.code}, CodesFor(c.scancode)) << SDL_GetScancodeName(c.scancode);
    EXPECT_TRUE(CodesFor(SDL_SCANCODE_UNKNOWN).empty());
}

TEST(KeySnapshot, EveryReachableCodeIsNamedAndOnlyNonPcKeysAreUnreachable)
{
    std::set<int> reachable;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        for (int code : CodesFor(scancode)) {
            EXPECT_NE(nullptr, HJKKeyName(code)) << "scancode " << scancode << " gives unnamed code " << code;
            reachable.insert(code);
        }
    }
    // Named codes that no scancode produced. The exact set is compared, so both a lost mapping and
    // a newly added one fail here.
    std::set<int> unreachable;
    for (int code = 0; code < HJK_KEY_CODE_COUNT; ++code) {
        if (HJKKeyName(code) && !reachable.count(code))
            unreachable.insert(code);
    }
    // PC-98 and J-3100 keys, and WAKE (no SDL scancode).
    EXPECT_EQ((std::set<int>{145, 146, 147, 149, 150, 151, 179, 227}), unreachable);
}

TEST(KeySnapshot, ShortStateArrayAndMissingStateAreSafe)
{
    // Every state is pressed, so a read beyond the given length would set further codes. The
    // length covers A, giving code 30, while S (31) and UP (200) come from higher scancodes and
    // must stay 0.
    uint8_t scancodes[SDL_NUM_SCANCODES];
    memset(scancodes, 1, sizeof scancodes);
    uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE];
    HJKBuildKeySnapshot(scancodes, SDL_SCANCODE_A + 1, snapshot);  // only scancodes 0..A exist
    EXPECT_EQ(HJK_KEY_DOWN_BIT, snapshot[30]);
    EXPECT_EQ(0, snapshot[31]);
    EXPECT_EQ(0, snapshot[200]);
    // Filled with ones first, so the zeros below prove that a null state still clears the whole
    // snapshot.
    memset(snapshot, 0xFF, sizeof snapshot);
    HJKBuildKeySnapshot(nullptr, 0, snapshot);
    for (uint8_t byte : snapshot)
        ASSERT_EQ(0, byte);
}

}  // namespace
