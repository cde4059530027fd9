/*
 * Runs made-up command lines through CHJKCommandLine and checks the options found, the error texts
 * and the help listing. Parse turns a list of words into an argv and hands back the result, the
 * error and the parser together, with a new parser for each call so that no option carries over
 * between cases. Error texts are compared whole, so rewording a message in the parser means
 * changing it here too.
 */
#include "app/HJKCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row gives the long name, the short letter or 0, the argument's name or null when the option
// takes none, and the help text. The 4 passed to the parsers below is the number of rows and must
// follow it.
const HJKOption kOptions[] = {
    {"help", 'h', nullptr, "show this help and exit"},
    {"windowed", 0, nullptr, "play in a window"},
    {"data", 'd', "DIR", "read the game data from DIR"},
    {"user-dir", 0, "DIR", "keep the player's files in DIR"},
};

struct Parsed {
    int result;
    std::string error;
    CHJKCommandLine line;
};

// Parses `words` (program name first) with the table above.
Parsed Parse(std::vector<std::string> words)
{
    // The parser takes writable char pointers, so argv points into the strings of `words`, this
    // function's own copy, which must stay unchanged until the parsing is done.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    // argv ends with a null pointer as main's does; it is not counted, which is why the count
    // comes from `words`.
    argv.push_back(nullptr);
    Parsed parsed{0, "", CHJKCommandLine(kOptions, 4)};
    parsed.result = parsed.line.Parse(static_cast<int>(words.size()), argv.data());
    parsed.error = parsed.line.Error();
    return parsed;
}

TEST(CommandLine, OptionsAreReadInEveryForm)
{
    Parsed none = Parse({"veltorix"});
    EXPECT_EQ(0, none.result);
    EXPECT_FALSE(none.line.Given("help"));
    EXPECT_EQ(nullptr, none.line.Argument("data"));

    Parsed all = Parse({"veltorix", "--windowed", "--data", "/opt/game", "--user-dir=/tmp/me", "-h"});
    EXPECT_EQ(0, all.result) << all.error;
    EXPECT_TRUE(all.line.Given("windowed"));
    EXPECT_TRUE(all.line.Given("help"));
    EXPECT_STREQ("/opt/game", all.line.Argument("data"));
    EXPECT_STREQ("/tmp/me", all.line.Argument("user-dir"));
    EXPECT_EQ(nullptr, all.line.Argument("windowed"));  // takes no argument

    Parsed shortForm = Parse({"veltorix", "-d", "here", "--data", "there"});
    EXPECT_EQ(0, shortForm.result);
    EXPECT_STREQ("there", shortForm.line.Argument("data"));  // the last one given wins

    // An unambiguous prefix of a long name is the option itself (getopt_long's rule).
    Parsed prefix = Parse({"veltorix", "--win"});
    EXPECT_EQ(0, prefix.result);
    EXPECT_TRUE(prefix.line.Given("windowed"));
}

TEST(CommandLine, MistakesAreNamed)
{
    // In each case words[1] is the mistake and labels a failure. The error names the option in the
    // form it was typed, --data or -d; both stand last there, so that no word is left to serve as
    // their argument.
    struct Case {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"veltorix", "--bogus"}, "unknown option --bogus"},
        {{"veltorix", "-x"}, "unknown option -x"},
        {{"veltorix", "--data"}, "option --data needs an argument"},
        {{"veltorix", "-d"}, "option -d needs an argument"},
        {{"veltorix", "--windowed=yes"}, "option --windowed takes no argument"},
        {{"veltorix", "stray"}, "unexpected argument stray"},
    };
    for (const Case& c : cases) {
        Parsed parsed = Parse(c.words);
        EXPECT_EQ(-1, parsed.result) << c.words[1];
        EXPECT_EQ(c.error, parsed.error) << c.words[1];
    }
}

TEST(CommandLine, HelpListsEveryOption)
{
    CHJKCommandLine line(kOptions, 4);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    line.PrintOptions(out);
    // The memory stream's text and size can be relied on only after a flush or close, and the
    // buffer is then the caller's to free.
    fclose(out);
    std::string help(text, size);
    free(text);
    EXPECT_NE(std::string::npos, help.find("-h, --help"));
    EXPECT_NE(std::string::npos, help.find("--data DIR"));
    EXPECT_NE(std::string::npos, help.find("read the game data from DIR"));
    EXPECT_NE(std::string::npos, help.find("--user-dir DIR"));
}

}  // namespace
