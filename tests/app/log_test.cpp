/*
 * Checks the log both as the HTML file report.html and as the plain lines sent to standard error.
 * CreateLog writes a template that ends in a fixed trailer, and an entry goes in just before that
 * trailer, so tests rebuild the expected file from the old text, the entry and the trailer. The
 * log also remembers its last entry: equal ones are only counted, and the count comes out when a
 * different entry arrives. CreateLog has to run before entries can be written, so the fixture
 * calls it for each test.
 */
#include "app/HJKDebugOut.h"
#include "fakes/LogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string ReadLog()
{
    return ReadWholeFile("report.html");
}

// Seven characters, CR LF and seven more make 16, the length the tests cut off the end of the file
// to get at what precedes the trailer. No line end follows it.
const std::string kTrailer = "</body>\r\n</html>";

class LogTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, log.CreateLog()); }
    CHJKDebugOut log;
};

TEST_F(LogTest, TemplateIsXhtmlWithStyleSheetAndCrLfLineEnds)
{
    std::string text = ReadLog();
    EXPECT_EQ(0u, text.find("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""));
    EXPECT_NE(std::string::npos, text.find("<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"));
    EXPECT_NE(std::string::npos, text.find(".lib_emerg {\r\ncolor:#ff0000;\r\n}\r\n"));
    EXPECT_NE(std::string::npos, text.find(".sec2 {\r\nposition:absolute;\r\nleft:30ex;\r\n}\r\n-->\r\n</style>"));
    EXPECT_EQ(kTrailer, text.substr(text.size() - 16));
    // No bare line feed anywhere.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // Keeps i - 1 from wrapping round if the very first character is a line feed.
            ASSERT_GT(i, 0u);
            ASSERT_EQ('\r', text[i - 1]) << "at " << i;
        }
    }
}

TEST_F(LogTest, EntryWithBarFormsTwoColumnsAndRestoresTrailer)
{
    std::string before = ReadLog();
    testing::internal::CaptureStderr();
    // The bar only separates the columns: it disappears from the file, where the halves become
    // sec1 and sec2, and is printed with a space on each side on standard error.
    ASSERT_EQ(0, log.Log(0, "CHJKDxKey::Initialize|: Begin"));
    std::string debugger = testing::internal::GetCapturedStderr();

    std::string after = ReadLog();
    std::string expectedEntry = "<span class=\"lib_info\"><span class=\"sec1\">CHJKDxKey::Initialize</span>"
                                "<span class=\"sec2\">: Begin</span></span><br />\r\n";
    EXPECT_EQ(before.substr(0, before.size() - 16) + expectedEntry + kTrailer, after);
    EXPECT_EQ("CHJKDxKey::Initialize | : Begin\n", debugger);
}

TEST_F(LogTest, LineEndsOnBothSidesOfTheBarAreCrLf)
{
    std::string before = ReadLog();
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, log.Log(1, "head\nmore|tail\nend"));
    // Captured only to keep the entry out of the test's own output; the text is dropped.
    testing::internal::GetCapturedStderr();

    std::string expectedEntry = "<span class=\"lib_error\"><span class=\"sec1\">head\r\nmore</span>"
                                "<span class=\"sec2\">tail\r\nend</span></span><br />\r\n";
    EXPECT_EQ(before.substr(0, before.size() - 16) + expectedEntry + kTrailer, ReadLog());
}

TEST_F(LogTest, LevelsChooseTheirSpanClass)
{
    struct Case {
        int level;
        const char* opening;
    } cases[] = {
        {0, "<span class=\"lib_info\">plain"},  {1, "<span class=\"lib_error\">plain"},
        {2, "<span class=\"lib_emerg\">plain"}, {10, "<span class=\"info\">plain"},
        {11, "<span class=\"error\">plain"},
    };
    for (const Case& c : cases) {
        // A fresh file for each level puts the entry directly before the trailer and lets the
        // search see that entry alone.
        ASSERT_EQ(0, log.CreateLog());
        log.Log(c.level, "plain");
        std::string text = ReadLog();
        EXPECT_NE(std::string::npos, text.find(std::string(c.opening) + "</span><br />\r\n" + kTrailer)) << c.level;
    }
}

TEST_F(LogTest, UnknownLevelHasNoOpeningSpanButStillClosesTheEntry)
{
    std::string before = ReadLog();
    log.Log(5, "odd level");
    std::string after = ReadLog();
    EXPECT_EQ(before.substr(0, before.size() - 16) + "odd level</span><br />\r\n" + kTrailer, after);
}

TEST_F(LogTest, LongTextIsCutAt255CharactersAndRestartKeepsOnlyTheTemplate)
{
    std::string fresh = ReadLog();
    std::string longText(400, 'x');
    log.LogInfo("%s", longText.c_str());
    std::string text = ReadLog();
    EXPECT_NE(std::string::npos, text.find(std::string(255, 'x') + "</span>"));
    // Finding 255 in a row but not 256 pins the cut exactly; the entry has no bar, so its closing
    // span follows the last x directly.
    EXPECT_EQ(std::string::npos, text.find(std::string(256, 'x')));

    ASSERT_EQ(0, log.CreateLog());
    EXPECT_EQ(fresh, ReadLog());
}

TEST_F(LogTest, WriteFailsWhenTheFileIsGone)
{
    ASSERT_EQ(0, log.DeleteLog());
    EXPECT_EQ(-1, log.Log(0, "lost"));
}

// A fault logged every frame: the repeats cost no file access and come out as one counted entry,
// in the file and on standard error alike, when a different entry comes.
TEST_F(LogTest, RepeatedEntriesAreWrittenOnceWithTheirCount)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i)
        log.Log(1, "CopyRender|: can't use texture 0, assert");
    // The first of the 1000 calls was written and 999 are pending; the next call makes it 1000,
    // the count expected below.
    std::string middle = ReadLog();
    log.Log(1, "CopyRender|: can't use texture 0, assert");
    EXPECT_EQ(middle, ReadLog()) << "a repeat writes nothing";
    // A different entry first brings out the count of the old one, then itself.
    log.Log(0, "other|: entry");
    log.Log(0, "other|: entry");
    // Only the latest entry is compared, so an earlier text that comes back is written in full
    // again.
    log.Log(1, "CopyRender|: can't use texture 0, assert");
    std::string debugger = testing::internal::GetCapturedStderr();

    EXPECT_EQ("CopyRender | : can't use texture 0, assert\n"
              "CopyRender | : can't use texture 0, assert (repeated 1000 times)\n"
              "other | : entry\n"
              "other | : entry (repeated 1 times)\n"
              "CopyRender | : can't use texture 0, assert\n",
              debugger);
    std::string text = ReadLog();
    EXPECT_NE(std::string::npos,
              text.find(LogEntry("CopyRender", ": can't use texture 0, assert (repeated 1000 times)")));
    // The search gives the first match, so the CopyRender entry logged last does not upset the
    // order check.
    size_t first = text.find(LogEntry("CopyRender", ": can't use texture 0, assert"));
    size_t counted = text.find("(repeated 1000 times)");
    size_t other = text.find(LogEntry("other", ": entry"));
    EXPECT_LT(first, counted);
    EXPECT_LT(counted, other);
}

// Entries that differ only past the cut are written as they come, not counted as repeats.
TEST_F(LogTest, RepeatsAreJudgedOnTheWholeText)
{
    // The texts are 301 characters long and differ only in the last, well past the cut at 255, so
    // in the file they look the same.
    std::string head(300, 'x');
    log.Log(0, "%s%d", head.c_str(), 1);
    log.Log(0, "%s%d", head.c_str(), 2);
    log.Log(0, "%s%d", head.c_str(), 2);
    log.Log(0, "other");
    std::string text = ReadLog();
    std::string cut = std::string(255, 'x') + "</span>";
    size_t first = text.find(cut);
    ASSERT_NE(std::string::npos, first);
    size_t second = text.find(cut, first + 1);
    EXPECT_NE(std::string::npos, second) << "the second entry was written";
    // The third call repeats the second. Its count stands after the cut text, between the last x
    // and the closing span, so the search for the plain form finds no third match.
    EXPECT_EQ(std::string::npos, text.find(cut, second + 1));
    EXPECT_NE(std::string::npos, text.find(std::string(255, 'x') + " (repeated 1 times)</span>"));
}

TEST_F(LogTest, RecreatingTheLogForgetsTheCount)
{
    log.Log(0, "same");
    log.Log(0, "same");
    // One repeat is pending here. Creating the log drops it along with the remembered text, so the
    // next call counts as a first entry.
    ASSERT_EQ(0, log.CreateLog());
    log.Log(0, "same");
    EXPECT_NE(std::string::npos, ReadLog().find("same</span><br />"));
    EXPECT_EQ(std::string::npos, ReadLog().find("repeated"));
}

// An error entry a player can act on gets one plain sentence on standard error, once per kind in a
// run (entries of one cause share it); the log file keeps the entry's own text only.
TEST_F(LogTest, ErrorsAPlayerCanActOnAlsoSayAPlainSentenceOnce)
{
    // The rows run in order on one log and a sentence is said once, so moving a row can change
    // what is expected: the second shares its cause with the first and therefore adds none.
    struct Case {
        int level;
        const char* entry;
        const char* sentence;  // a piece of it; null: none
    } cases[] = {
        {HJK_LOG_LIB_ERROR, "CHJKMixer::OpenDevice|: SDL_OpenAudioDevice failed: no device", "no sound device"},
        {HJK_LOG_LIB_ERROR, "CHJKWinDirectSound7::Initialize() DirectSoundCreate-Error.", nullptr},  // said above
        {HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: CreateDevice Failed.", "no display"},
        {HJK_LOG_LIB_ERROR, "HJKWriteFileAtomic|: /x/save.dat could not be written (No space left on device)",
         "a file could not be saved"},
        {HJK_LOG_LIB_ERROR, "main|: cannot write in /x; settings, scores and the log will not be kept",
         "settings folder cannot be written"},
        {HJK_LOG_LIB_ERROR, "CHJKWinDirectSound7::Load|: data/sound/shot.wav cannot be loaded", "sound file"},
        {HJK_LOG_LIB_ERROR, "CHJKDxFont::ChangeFont|: CreateFont Failed", nullptr},
        {HJK_LOG_LIB_INFO, "CHJKMixer::OpenDevice|: Begin", nullptr},
        {HJK_LOG_ERROR, "HJKWriteFileAtomic|: at the game's own level", nullptr},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        log.Log(c.level, "%s", c.entry);
        std::string said = testing::internal::GetCapturedStderr();
        // Two lines are the entry and its sentence; one line is the entry alone.
        size_t lines = static_cast<size_t>(std::count(said.begin(), said.end(), '\n'));
        if (c.sentence) {
            EXPECT_EQ(lines, 2u) << said;
            EXPECT_NE(said.find(c.sentence), std::string::npos) << said;
            EXPECT_EQ(ReadLog().find(c.sentence), std::string::npos) << c.entry;
        } else {
            EXPECT_EQ(lines, 1u) << said;
        }
    }
    // The second time the entry alone.
    testing::internal::CaptureStderr();
    // The path is new, so this is no repeated entry, but it is of the same kind as the save.dat
    // row, whose sentence has been said.
    log.Log(HJK_LOG_LIB_ERROR, "HJKWriteFileAtomic|: /x/other could not be written");
    std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find("a file could not be saved"), std::string::npos) << again;
}

}  // namespace
