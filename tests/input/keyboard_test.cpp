/*
 * Drives CHJKDxKey frame by frame from a scripted key source and checks the counter and state it
 * keeps for each key. A test changes the script, calls Update once per frame, then reads the
 * results. A counter runs 1, 2, 3 up to 255 while the key is held, reads -1 in the frame of
 * release and 0 after that; the state reads 1, 2, 4 and 0 for the same phases. Update only works
 * between a successful Initialize and Release, and the log is created before Initialize. The
 * remaining tests cover failing sources, the log text, name lookup and key remapping.
 */
#include "app/IHJKInput.h"
#include "fakes/FakeKeySource.h"
#include "input/CHJKDxKey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log is appended to, so it must exist.
        keyboard.CreateLog();
        ASSERT_EQ(0, keyboard.Initialize(nullptr));
    }

    // Runs one frame with exactly these codes down and returns the counter of `code`.
    int Frame(std::initializer_list<int> down, int code)
    {
        // The script has to change before Update, which samples it; each call therefore advances
        // all counters by one frame, not just that of the returned code.
        PressOnly(script, down);
        keyboard.Update();
        return keyboard.GetKey(code);
    }

    // Declared before the keyboard so that it is destroyed after it: the source keeps using this
    // script, and the keyboard's destructor may still close the source.
    FakeKeySource::Script script;
    CHJKDxKey keyboard{new FakeKeySource(script)};
};

TEST_F(KeyboardTest, KeyHeldThreeHundredFramesSaturatesThenReleases)
{
    // Runs past the limit: frame 254 reads 254, and frames 255 to 300 all read 255 without
    // wrapping to 0.
    for (int frame = 1; frame <= 300; ++frame) {
        int expected = frame < 255 ? frame : 255;
        ASSERT_EQ(expected, Frame({HJK_KEY_Z}, HJK_KEY_Z)) << "frame " << frame;
        ASSERT_EQ(frame == 1 ? 1 : 2, keyboard.GetKeyState(HJK_KEY_Z)) << "frame " << frame;
    }
    EXPECT_EQ(-1, Frame({}, HJK_KEY_Z));
    EXPECT_EQ(4, keyboard.GetKeyState(HJK_KEY_Z));
    EXPECT_EQ(0, Frame({}, HJK_KEY_Z));
    EXPECT_EQ(0, keyboard.GetKeyState(HJK_KEY_Z));
}

TEST_F(KeyboardTest, ReleaseThenPressIsANewPressWithoutZeroBetween)
{
    EXPECT_EQ(1, Frame({HJK_KEY_X}, HJK_KEY_X));
    EXPECT_EQ(2, Frame({HJK_KEY_X}, HJK_KEY_X));
    EXPECT_EQ(-1, Frame({}, HJK_KEY_X));
    // The counter goes straight from -1 to 1, so code that waits for a 0 between two presses would
    // miss this one.
    EXPECT_EQ(1, Frame({HJK_KEY_X}, HJK_KEY_X));
    EXPECT_EQ(1, keyboard.GetKeyState(HJK_KEY_X));
}

TEST_F(KeyboardTest, OutOfRangeCodesReadZeroWhateverIsPressed)
{
    // Every byte of the snapshot down, including those past the examined codes.
    memset(script.down, HJK_KEY_DOWN_BIT, sizeof script.down);
    keyboard.Update();
    EXPECT_EQ(1, keyboard.GetKey(237));
    EXPECT_EQ(1, keyboard.GetKey(0));
    // The pressed bytes must not show through from 238 up, and negative or huge codes must be
    // rejected before they index anything.
    for (int code : {238, 255, 256, -1, -1000, 100000}) {
        EXPECT_EQ(0, keyboard.GetKey(code)) << code;
        EXPECT_EQ(0, keyboard.GetKeyState(code)) << code;
    }
}

TEST_F(KeyboardTest, PressedKeyIsTheLowestHeldCode)
{
    EXPECT_EQ(0, keyboard.GetPressedKey());
    // Z is 44 and UP is 200, so Z wins whatever the order in the list.
    Frame({HJK_KEY_UP, HJK_KEY_Z}, 0);
    EXPECT_EQ(HJK_KEY_Z, keyboard.GetPressedKey());
    Frame({HJK_KEY_UP, HJK_KEY_Z}, 0);
    EXPECT_EQ(HJK_KEY_Z, keyboard.GetPressedKey()) << "held keys count too";
    // Z now reads -1; only positive counters qualify, which leaves UP.
    Frame({HJK_KEY_UP}, 0);
    EXPECT_EQ(HJK_KEY_UP, keyboard.GetPressedKey()) << "a key released this frame is not pressed";
    Frame({}, 0);
    EXPECT_EQ(0, keyboard.GetPressedKey());
}

TEST_F(KeyboardTest, CodeZeroIsNeverReportedAsPressed)
{
    Frame({0}, 0);
    EXPECT_EQ(1, keyboard.GetKey(0));
    // 0 is also the answer for no key at all, so code 0 cannot be told apart and is left out.
    EXPECT_EQ(0, keyboard.GetPressedKey());
}

TEST_F(KeyboardTest, FailedAcquireFreezesEveryCounter)
{
    Frame({HJK_KEY_LEFT}, 0);
    Frame({HJK_KEY_LEFT, HJK_KEY_C}, 0);
    Frame({HJK_KEY_C}, 0);  // LEFT 3 frames held then released: -1; C: 2
    ASSERT_EQ(-1, keyboard.GetKey(HJK_KEY_LEFT));
    ASSERT_EQ(2, keyboard.GetKey(HJK_KEY_C));

    // With the acquire failing, Update returns -1 before touching any counter: LEFT stays at -1
    // instead of moving to 0, and SPACE is not counted although it is down.
    script.acquireResult = -2;
    PressOnly(script, {HJK_KEY_SPACE});
    EXPECT_EQ(-1, keyboard.Update());
    EXPECT_EQ(-1, keyboard.GetKey(HJK_KEY_LEFT));
    EXPECT_EQ(2, keyboard.GetKey(HJK_KEY_C));
    EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_SPACE));

    script.acquireResult = 1;  // already acquired is fine
    // Counting resumes from the frozen values: LEFT goes from -1 to 0, C from 2 to -1 because it
    // is no longer down, and SPACE from 0 to 1.
    EXPECT_EQ(0, keyboard.Update());
    EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_LEFT));
    EXPECT_EQ(-1, keyboard.GetKey(HJK_KEY_C));
    EXPECT_EQ(1, keyboard.GetKey(HJK_KEY_SPACE));
}

TEST_F(KeyboardTest, SnapshotThatCannotBeTakenCountsNoKeyAsDown)
{
    Frame({HJK_KEY_DOWN}, 0);
    script.stateResult = -1;  // the fake then fills the snapshot with 0xFF
    // Unlike a failed acquire, this still counts as a frame: Update returns 0 and DOWN is
    // released. ESCAPE at 0 shows that the 0xFF bytes were not taken as presses.
    EXPECT_EQ(0, keyboard.Update());
    EXPECT_EQ(-1, keyboard.GetKey(HJK_KEY_DOWN));
    EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_ESCAPE));
    EXPECT_EQ(0, keyboard.GetPressedKey());
}

TEST(KeyboardSetup, FailedInitializeReadsNothingAndLogs)
{
    FakeKeySource::Script script;
    script.openResult = -1;
    CHJKDxKey keyboard(new FakeKeySource(script));
    keyboard.CreateLog();
    EXPECT_EQ(-1, keyboard.Initialize(nullptr));
    PressOnly(script, {HJK_KEY_Z});
    EXPECT_EQ(-1, keyboard.Update());
    EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_Z));

    // Read while the keyboard still exists, so its entries must already have reached the disk.
    FILE* file = fopen(keyboard.GetLogFileName(), "rb");
    ASSERT_NE(nullptr, file);
    // Zero-filled and read one byte short, so the text stays terminated for strstr.
    char text[8192] = {};
    fread(text, 1, sizeof text - 1, file);
    fclose(file);
    EXPECT_NE(nullptr, strstr(text, "CHJKDxKey::Initialize</span><span class=\"sec2\">: Begin"));
    EXPECT_NE(nullptr, strstr(text, "<span class=\"lib_error\"><span class=\"sec1\">CHJKDxKey::Initialize</span>"
                                    "<span class=\"sec2\">: DirectInput8Create Failed"));
    EXPECT_EQ(nullptr, strstr(text, "Succeeded"));
}

TEST(KeyboardSetup, ReleaseClosesTheSourceOnceAndStopsPolling)
{
    // Outlives the inner scope, so the close count can be read after the keyboard's destructor has
    // run.
    FakeKeySource::Script script;
    {
        CHJKDxKey keyboard(new FakeKeySource(script));
        keyboard.CreateLog();
        ASSERT_EQ(0, keyboard.Initialize(nullptr));
        EXPECT_EQ(0, keyboard.Release());
        EXPECT_EQ(0, keyboard.Release());
        PressOnly(script, {HJK_KEY_Z});
        EXPECT_EQ(-1, keyboard.Update());
        EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_Z));
    }
    EXPECT_EQ(2, script.closeCalls) << "the destructor releases only while ready";
}

TEST(KeyboardTables, NamesAndCharactersThroughTheDevice)
{
    FakeKeySource::Script script;
    CHJKDxKey keyboard(new FakeKeySource(script));
    char name[13];
    // The filler shows whether GetKeyName writes its own terminator, and that a failed lookup
    // empties the buffer. No Initialize is needed for the tables.
    memset(name, 'x', sizeof name);
    EXPECT_EQ(0, keyboard.GetKeyName(name, 1));
    EXPECT_STREQ("ESCAPE", name);
    memset(name, 'x', sizeof name);
    EXPECT_EQ(-1, keyboard.GetKeyName(name, 84));
    EXPECT_STREQ("", name);
    EXPECT_EQ(-1, keyboard.GetKeyName(name, 238));
    EXPECT_EQ(-1, keyboard.GetKeyName(name, -1));
    EXPECT_EQ(-1, keyboard.GetKeyName(nullptr, 1));
    EXPECT_EQ('-', keyboard.GetKeyChar(12));
    EXPECT_EQ(0, keyboard.GetKeyChar(-1));
    EXPECT_EQ(0, keyboard.GetKeyChar(1000));
}

}  // namespace

namespace {

// Shot bound to Space: the physical Space key counts as Z and Z as Space (a permutation, so every
// key still reads as one code).
TEST_F(KeyboardTest, MappedKeyCountsAsTheGameKey)
{
    int32_t map[HJK_KEY_CODE_COUNT];
    for (int k = 0; k < HJK_KEY_CODE_COUNT; ++k)
        map[k] = k;
    map[HJK_KEY_SPACE] = HJK_KEY_Z;
    map[HJK_KEY_Z] = HJK_KEY_SPACE;
    ASSERT_EQ(0, keyboard.SetMap(map, HJK_KEY_CODE_COUNT));

    EXPECT_EQ(1, Frame({HJK_KEY_SPACE}, HJK_KEY_Z));
    EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_SPACE));
    EXPECT_EQ(2, Frame({HJK_KEY_SPACE}, HJK_KEY_Z));
    // With the physical Z down instead, the game's Z is released (-1) and its Space begins at 1.
    EXPECT_EQ(-1, Frame({HJK_KEY_Z}, HJK_KEY_Z));
    EXPECT_EQ(1, keyboard.GetKey(HJK_KEY_SPACE));

    // A map with a code outside the table is refused whole; null restores every key to itself.
    map[3] = HJK_KEY_CODE_COUNT;
    // The first value past the valid codes. The swap set earlier must survive the refusal, so
    // Space still drives Z in the next frame.
    EXPECT_EQ(-1, keyboard.SetMap(map, HJK_KEY_CODE_COUNT));
    EXPECT_EQ(1, Frame({HJK_KEY_SPACE}, HJK_KEY_Z));
    ASSERT_EQ(0, keyboard.SetMap(nullptr, 0));
    // An empty frame releases Z first; otherwise its counter would carry on to 2 under the
    // restored map instead of starting at 1.
    Frame({}, HJK_KEY_Z);
    EXPECT_EQ(1, Frame({HJK_KEY_Z}, HJK_KEY_Z));
    EXPECT_EQ(0, keyboard.GetKey(HJK_KEY_SPACE));
}

}  // namespace
