/*
 * Builds small Standard MIDI Files in memory, writes them to disk and plays them through the MIDI
 * player against a fake clock and a fake output that records what is sent. A player test loads a
 * song, notes the clock in start, calls Play and then moves the clock and ticks by hand, so timing
 * is checked to the millisecond without waiting. One test leaves the ticking to the player's own
 * timer thread. The last tests put the FluidSynth output in place of the fake one, look at how its
 * SoundFont is found, and listen for the note in what the mixer renders.
 */
#include "SoundFixtures.h"
#include "fakes/FakeMidiOutput.h"
#include "sound/CHJKFluidSynthOutput.h"
#include "sound/CHJKMixer.h"
#include "sound/CHJKWinMidi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// Standard MIDI File builder.
std::vector<uint8_t> Header(uint32_t length, uint16_t format, uint16_t tracks, uint16_t division)
{
    // All fields are big-endian. The chunk is 14 bytes whatever length says, so a test can declare
    // a wrong length or track count without changing the layout.
    return {'M',
            'T',
            'h',
            'd',
            static_cast<uint8_t>(length >> 24),
            static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(format >> 8),
            static_cast<uint8_t>(format),
            static_cast<uint8_t>(tracks >> 8),
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division)};
}

// The length is counted from the events, so it is right unless patched afterwards. No end-of-track
// event is added; the caller puts kEndOfTrack in the events or leaves it out on purpose.
std::vector<uint8_t> Track(const std::vector<uint8_t>& events)
{
    uint32_t n = static_cast<uint32_t>(events.size());
    std::vector<uint8_t> track = {'M',
                                  'T',
                                  'r',
                                  'k',
                                  static_cast<uint8_t>(n >> 24),
                                  static_cast<uint8_t>(n >> 16),
                                  static_cast<uint8_t>(n >> 8),
                                  static_cast<uint8_t>(n)};
    track.insert(track.end(), events.begin(), events.end());
    return track;
}

// Takes raw event lists and wraps each one itself. The header's track count is not compared with
// the list, which lets the "34 tracks" case declare 34 and carry one.
std::vector<uint8_t> Song(std::vector<uint8_t> header, const std::vector<std::vector<uint8_t>>& tracks)
{
    for (const std::vector<uint8_t>& track : tracks) {
        std::vector<uint8_t> chunk = Track(track);
        header.insert(header.end(), chunk.begin(), chunk.end());
    }
    return header;
}

// Works on its own copy. The offset must lie inside the bytes, as the index is not checked.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint8_t value)
{
    bytes[offset] = value;
    return bytes;
}

// Delta time 0, then meta event 0x2F with length 0.
const std::vector<uint8_t> kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Parts are joined as they are, so an event may be split over parts or several may share one; only
// the byte order counts.
std::vector<uint8_t> Events(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The tests do not call Open themselves: Load opens the output when it has to, as
// MissingFileAndMissingOutput shows.
class MidiPlayer : public testing::Test {
protected:
    // The name serves for both writing and loading, so a false result can mean that either step
    // failed.
    bool LoadSong(int index, const std::vector<uint8_t>& bytes, const char* name = "song.mid")
    {
        return WriteBytes(name, bytes) && midi.Load(index, name);
    }
    // Moves the clock to `ms` after the song start and runs a tick.
    void TickAt(uint32_t ms)
    {
        // Set the clock before the tick, since the tick sends what is due at the clock's present
        // time.
        clock.now = start + ms;
        midi.TimerTick();
    }

    // The clock and the output come before midi, which holds their addresses: members are
    // destroyed in reverse order, so the player goes while both still exist.
    FakeClock clock;
    FakeMidiOutput output;
    CHJKWinMidi midi{&output, &clock};
    // Each test sets this from the clock just before Play; TickAt counts from it.
    uint32_t start = 0;
};

// One late tick makes all four notes due together, so the order in the output comes from the merge
// and not from the ticking. Messages are packed with the status in the lowest byte, then the two
// data bytes: 0x90, 60, 100 becomes 0x643C90.
TEST_F(MidiPlayer, FormatOneMergesByTimeAndLowerTrackFirstOnEqualTimes)
{
    // Track 0: note 60 at 0, note 62 at 10. Track 1: note 64 at 0, note 65 at 5.
    std::vector<uint8_t> track0 = Events({{0x00, 0x90, 60, 100, 0x0A, 0x90, 62, 100}, kEndOfTrack});
    std::vector<uint8_t> track1 = Events({{0x00, 0x91, 64, 90, 0x05, 0x91, 65, 90}, kEndOfTrack});
    ASSERT_TRUE(LoadSong(0, Song(Header(6, 1, 2, 96), {track0, track1})));
    start = clock.now;
    ASSERT_TRUE(midi.Play(0, false));
    TickAt(1000);
    std::vector<uint32_t> expected = {0x90u | 60u << 8 | 100u << 16, 0x91u | 64u << 8 | 90u << 16,
                                      0x91u | 65u << 8 | 90u << 16, 0x90u | 62u << 8 | 100u << 16};
    EXPECT_EQ(output.Shorts(), expected);
    midi.Stop();
}

// Tempo is microseconds per quarter note in three bytes: 07 A1 20 is 500000, 03 D0 90 is 250000.
// The delta 83 60 is 3 * 128 + 96 = 480 ticks, one quarter here. The first note is therefore due
// at 500 ms and its note-off at 500 + 250 = 750 ms; using one tempo throughout would put the
// second at 1000 or 500.
TEST_F(MidiPlayer, TempoChangeGovernsTheFollowingIntervals)
{
    // Division 480: tempo 500000 until tick 480, then 250000. Notes at 480 and 960.
    std::vector<uint8_t> track = Events({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                                         {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},  // delta 480
                                         {0x00, 0x90, 60, 100},
                                         {0x83, 0x60, 0x80, 60, 0},  // delta 480
                                         kEndOfTrack});
    ASSERT_TRUE(LoadSong(1, Song(Header(6, 0, 1, 480), {track})));
    start = clock.now;
    ASSERT_TRUE(midi.Play(1, false));
    TickAt(500);
    EXPECT_TRUE(output.Shorts().empty());  // sent once its time is below the song time
    TickAt(501);
    EXPECT_EQ(output.Shorts().size(), 1u);
    TickAt(750);
    EXPECT_EQ(output.Shorts().size(), 1u);
    TickAt(751);
    ASSERT_EQ(output.Shorts().size(), 2u);
    EXPECT_EQ(output.Shorts()[1], 0x80u | 60u << 8);
    midi.Stop();
}

TEST_F(MidiPlayer, PauseKeepsThePositionAndResumeGoesOn)
{
    // The delta 8F 00 is 15 * 128 = 1920 ticks, four quarters at the default 500 ms, so the
    // note-off is due at 2000 ms of song time.
    std::vector<uint8_t> track =
        Events({{0x00, 0x90, 60, 100, 0x8F, 0x00, 0x80, 60, 0}, kEndOfTrack});  // note off at tick 1920
    ASSERT_TRUE(LoadSong(2, Song(Header(6, 0, 1, 480), {track})));
    start = clock.now;
    ASSERT_TRUE(midi.Play(2, false));
    TickAt(100);
    EXPECT_EQ(midi.GetPosition(), 100u);
    EXPECT_FALSE(midi.Resume());  // playing already
    EXPECT_TRUE(midi.Pause());
    EXPECT_EQ(output.controls, 32);  // all sound off and all notes off on 16 channels
    TickAt(1100);
    TickAt(2100);
    EXPECT_EQ(midi.GetPosition(), 100u);
    EXPECT_EQ(output.Shorts().size(), 1u);  // the note-off at 2 s song time is not sent while paused
    EXPECT_TRUE(midi.Resume());
    // Resumed at clock 2100 with the song at 100 ms, so this tick is at song time 100 + 1800 =
    // 1900, before the note-off. The next one is at 2001, just past it.
    TickAt(2100 + 1800);
    EXPECT_EQ(output.Shorts().size(), 1u);
    TickAt(2100 + 1901);
    EXPECT_EQ(output.Shorts().size(), 2u);
    EXPECT_EQ(midi.GetPosition(), 2001u);
    midi.Stop();
}

TEST_F(MidiPlayer, EndsOnePeriodAfterTheLastEventOrLoops)
{
    // The delta 0x60 is 96 ticks, one quarter, which puts the note-off at 500 ms.
    std::vector<uint8_t> track = Events({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEndOfTrack});
    ASSERT_TRUE(LoadSong(3, Song(Header(6, 0, 1, 96), {track})));
    start = clock.now;
    ASSERT_TRUE(midi.Play(3, true));
    TickAt(600);
    EXPECT_EQ(output.Shorts().size(), 2u);
    TickAt(605);  // end marker reached: starts over from now
    // The second round counts from the restart, so start has to move too; otherwise TickAt(1)
    // would set the clock back to the first round.
    start = clock.now;
    TickAt(1);
    EXPECT_EQ(output.Shorts().size(), 3u);
    EXPECT_TRUE(midi.Stop());
    EXPECT_FALSE(midi.Stop());
    EXPECT_GE(output.resets, 1);
}

// The clock stands still between the calls to Play, so song 4 has not yet sent its note at time 0.
// An empty output after the late tick shows that the failed Play ended the song; a song still
// running would send it. Index 5 is merely empty, while -1 and 256 are outside the table.
TEST_F(MidiPlayer, PlayOfAnUnloadedIndexStopsWhatPlaysAndFails)
{
    ASSERT_TRUE(LoadSong(4, Song(Header(6, 0, 1, 96), {Events({{0x00, 0x90, 60, 100}, kEndOfTrack})})));
    start = clock.now;
    ASSERT_TRUE(midi.Play(4, false));
    EXPECT_FALSE(midi.Play(5, false));
    EXPECT_FALSE(midi.Play(-1, false));
    EXPECT_FALSE(midi.Play(256, false));
    TickAt(1000);
    EXPECT_TRUE(output.Shorts().empty());  // nothing plays
    EXPECT_FALSE(midi.Stop());
    EXPECT_FALSE(midi.Resume());
}

TEST_F(MidiPlayer, SysExIsSentWholeAndShownOnTheDebuggerChannel)
{
    // In the file a length byte, 05, follows F0 and counts the bytes after it, F7 included. It
    // belongs to the file format only, so the message sent has six bytes without it.
    std::vector<uint8_t> track = Events({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, kEndOfTrack});
    ASSERT_TRUE(LoadSong(6, Song(Header(6, 0, 1, 96), {track})));
    // The capture surrounds Play alone: the trace line must appear there, before the clock moves,
    // while the message itself is looked for after the tick.
    testing::internal::CaptureStderr();
    start = clock.now;
    ASSERT_TRUE(midi.Play(6, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MIDI:SysEx:f0,7e,7f,09,01,f7\n");
    TickAt(10);
    ASSERT_EQ(output.longMessages.size(), 1u);
    EXPECT_EQ(output.longMessages[0], (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    midi.Stop();
}

TEST_F(MidiPlayer, RunningStatusAndMetaEventsParse)
{
    // Meta events must be stepped over by their length and not sent. Program change is the
    // delicate one: reading two data bytes would swallow the next delta time and shift all that
    // follows. The last note has no status byte and takes over 0x90.
    std::vector<uint8_t> track = Events({{0x00, 0xFF, 0x03, 0x04, 'N', 'a', 'm', 'e'},  // text
                                         {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8},         // time signature
                                         {0x00, 0xFF, 0x00, 0x02, 0, 1},                // sequence number
                                         {0x00, 0xC0, 5},                               // program change: one data byte
                                         {0x00, 0x90, 60, 100, 0x00, 62, 100},          // running status
                                         kEndOfTrack});
    ASSERT_TRUE(LoadSong(7, Song(Header(6, 0, 1, 96), {track})));
    start = clock.now;
    midi.Play(7, false);
    TickAt(10);
    std::vector<uint32_t> expected = {0xC0u | 5u << 8, 0x90u | 60u << 8 | 100u << 16, 0x90u | 62u << 8 | 100u << 16};
    EXPECT_EQ(output.Shorts(), expected);
    midi.Stop();
}

// The name is only for the failure trace.
struct BadSong {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST_F(MidiPlayer, BadFilesFailToLoadWithTheConversionMessage)
{
    // The sound track most cases start from, so that the one thing changed is what gets the file
    // refused.
    const std::vector<uint8_t> note = Events({{0x00, 0x90, 60, 100}, kEndOfTrack});
    // Offset 21 is the lowest byte of the first track's length: 14 header bytes, 4 of "MTrk", then
    // the length in 18 to 21. Patching it to 0x40 claims 64 bytes where 8 follow. In the cut delta
    // time both bytes have the high bit set, so another is expected; five bytes exceed the four
    // the format allows. The SysEx length 81 48 is 128 + 72 = 200 and all 200 bytes are present,
    // so it does not run past the track.
    const BadSong cases[] = {
        {"header length 7", Song(Header(7, 0, 1, 96), {note})},
        {"format 2", Song(Header(6, 2, 1, 96), {note})},
        {"34 tracks", Song(Header(6, 1, 34, 96), {note})},
        {"division 0", Song(Header(6, 0, 1, 0), {note})},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}},
        {"missing track", Header(6, 1, 2, 96)},
        {"track length past the file", Patched(Song(Header(6, 0, 1, 96), {note}), 21, 0x40)},
        {"unknown status 0xF4", Song(Header(6, 0, 1, 96), {Events({{0x00, 0xF4, 1, 2}, kEndOfTrack})})},
        {"running status without a status", Song(Header(6, 0, 1, 96), {Events({{0x00, 60, 100}, kEndOfTrack})})},
        {"note cut by the track end", Song(Header(6, 0, 1, 96), {{0x00, 0x90, 60}})},
        {"delta time cut by the track end", Song(Header(6, 0, 1, 96), {{0x81, 0x80}})},
        {"delta time of five bytes",
         Song(Header(6, 0, 1, 96), {Events({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}, kEndOfTrack})})},
        {"meta length past the track", Song(Header(6, 0, 1, 96), {{0x00, 0xFF, 0x01, 0x40, 'a'}})},
        {"meta length of 128",
         Song(Header(6, 0, 1, 96), {Events({{0x00, 0xFF, 0x01, 0x80}, std::vector<uint8_t>(128, 'a'), kEndOfTrack})})},
        {"tempo of four bytes",
         Song(Header(6, 0, 1, 96), {Events({{0x00, 0xFF, 0x51, 0x04, 0, 7, 0xA1, 0x20}, kEndOfTrack})})},
        {"SysEx length past the track", Song(Header(6, 0, 1, 96), {{0x00, 0xF0, 0x10, 0x7E}})},
        {"SysEx of 200 bytes",
         Song(Header(6, 0, 1, 96), {Events({{0x00, 0xF0, 0x81, 0x48}, std::vector<uint8_t>(200, 1), kEndOfTrack})})},
    };
    for (const BadSong& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes("bad.mid", c.bytes));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(midi.Load(8, "bad.mid"));
        std::string line = testing::internal::GetCapturedStderr();
        // The message holds a path that depends on where the test runs, so only its fixed end and
        // the file name after a backslash are looked for.
        EXPECT_NE(line.find("]の変換に失敗しました\n"), std::string::npos) << line;
        EXPECT_NE(line.find("\\bad.mid]"), std::string::npos) << line;
        EXPECT_FALSE(midi.Play(8, false));  // the index stays empty
    }
}

TEST_F(MidiPlayer, MissingFileAndMissingOutput)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(midi.Load(0, "no_such.mid"));
    std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("\\no_such.mid]の読み込みに失敗しました\n"), std::string::npos) << line;

    // The song written here is valid, so only the output can make Load fail. The failure line is
    // expected twice, once from Open and once from Load, which tries to open the output again.
    FakeMidiOutput absent;
    absent.canOpen = false;
    CHJKWinMidi player(&absent, &clock);
    ASSERT_TRUE(WriteBytes("ok.mid", Song(Header(6, 0, 1, 96), {kEndOfTrack})));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.Open());
    EXPECT_FALSE(player.Load(0, "ok.mid"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "midiOutOpen()に失敗しました\nmidiOutOpen()に失敗しました\n");
    EXPECT_FALSE(player.Play(0, false));
    EXPECT_FALSE(player.Load(-1, "ok.mid"));
}

// The song is released before the clock moves, so no note has gone out yet, and looping would keep
// it going if the release did not stop it. Afterwards the index is empty and Play fails.
TEST_F(MidiPlayer, ReleaseOfThePlayingSongStopsItFirst)
{
    ASSERT_TRUE(
        LoadSong(9, Song(Header(6, 0, 1, 96), {Events({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEndOfTrack})})));
    start = clock.now;
    ASSERT_TRUE(midi.Play(9, true));
    EXPECT_TRUE(midi.Release(9));
    TickAt(2000);
    EXPECT_TRUE(output.Shorts().empty());
    EXPECT_FALSE(midi.Play(9, false));
    EXPECT_FALSE(midi.Release(300));
    EXPECT_TRUE(midi.Close());
    EXPECT_FALSE(output.IsOpen());
}

TEST_F(MidiPlayer, TimerThreadSendsOnItsOwn)
{
    ASSERT_TRUE(LoadSong(10, Song(Header(6, 0, 1, 96), {Events({{0x00, 0x90, 60, 100}, kEndOfTrack})})));
    ASSERT_TRUE(midi.Play(10, false));
    clock.Advance(10);
    // No tick is made by hand here. The wait is in real time, up to 400 * 5 ms = 2 seconds, and
    // ends as soon as the note arrives.
    for (int i = 0; i < 400 && output.Shorts().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(output.Shorts().size(), 1u);
    midi.Stop();
}

// SoundFonts beside the game are looked for by name; what is named like one but is not a regular file
// (a FIFO would block the synthesizer's own open, a link to /dev/zero never end) is passed over.
TEST(MidiSynthesizer, ThingsNamedLikeSoundFontsThatAreNotFilesArePassedOver)
{
    // The result before the decoys exist is the yardstick, so the test works with or without a
    // SoundFont installed.
    std::string installed = CHJKFluidSynthOutput::FindSoundFont();
    // Leftovers of an interrupted run would make mkfifo, symlink and mkdir fail because the names
    // exist.
    unlink("a_fifo.sf2");
    unlink("b_zero.sf2");
    rmdir("c_folder.sf2");
    ASSERT_EQ(0, mkfifo("a_fifo.sf2", 0644));
    ASSERT_EQ(0, symlink("/dev/zero", "b_zero.sf2"));
    ASSERT_EQ(0, mkdir("c_folder.sf2", 0755));
    testing::internal::CaptureStderr();
    EXPECT_EQ(installed, CHJKFluidSynthOutput::FindSoundFont());
    testing::internal::GetCapturedStderr();
    unlink("a_fifo.sf2");
    unlink("b_zero.sf2");
    rmdir("c_folder.sf2");
}

// The real synthesizer: a note through the player comes out of the mixer as sound.
TEST(MidiSynthesizer, NoteProducesSoundInTheMixer)
{
    std::string soundFont = CHJKFluidSynthOutput::FindSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "no General MIDI SoundFont installed";
    // The order matters: the player uses the synthesizer and the synthesizer the mixer, so they
    // are destroyed in the reverse order, each before what it points to.
    CHJKMixer mixer;
    CHJKFluidSynthOutput synth(&mixer);
    FakeClock clock;
    CHJKWinMidi player(&synth, &clock);
    ASSERT_TRUE(player.Open());
    // Interleaved stereo, two floats per frame; 4410 frames are a tenth of a second at 44100 Hz.
    std::vector<float> out(2 * 4410);
    mixer.Render(out.data(), 4410);
    for (float v : out)
        ASSERT_LT(std::fabs(v), 1e-6f);  // silent before the note

    std::vector<uint8_t> track = Events({{0x00, 0xC0, 0, 0x00, 0x90, 60, 110}, kEndOfTrack});
    ASSERT_TRUE(WriteBytes("note.mid", Song(Header(6, 0, 1, 96), {track})));
    ASSERT_TRUE(player.Load(0, "note.mid"));
    ASSERT_TRUE(player.Play(0, false));
    // Both events are at time 0 and are sent only once the song time is above that. The tick must
    // come before the render, or the block would still be silent.
    clock.Advance(5);
    player.TimerTick();
    mixer.Render(out.data(), 4410);
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_TRUE(player.Close());
}

// A failed open has to leave the output refusing messages, not just reporting that it is closed.
TEST(MidiSynthesizer, MissingSoundFontFailsToOpen)
{
    CHJKMixer mixer;
    CHJKFluidSynthOutput synth(&mixer, "no_such_soundfont.sf2");
    EXPECT_FALSE(synth.Open());
    EXPECT_FALSE(synth.IsOpen());
    EXPECT_FALSE(synth.ShortMessage(0x90 | 60 << 8 | 100 << 16));
}

}  // namespace
