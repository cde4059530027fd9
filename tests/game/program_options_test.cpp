/*
 * Parses one "--option=argument" at a time and checks the result, the message on stderr and the
 * argument handed back.
 */
#include "game/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The program's own table: --lang takes ja or en only, --renderer auto, software or opengl.
TEST(ProgramOptions, LangAndRendererTakeTheirNamesOnly)
{
    struct Case {
        const char* option;
        const char* argument;
        int result;
        // Null for accepted rows, whose result is -1; a row with result 2 must have this text
        // somewhere on stderr.
        const char* complaint;
    } cases[] = {{"lang", "ja", -1, nullptr},
                 {"lang", "en", -1, nullptr},
                 {"lang", "fr", 2, "--lang takes ja or en"},
                 {"lang", "", 2, "--lang takes ja or en"},
                 {"lang", "EN", 2, "--lang takes ja or en"},
                 {"renderer", "auto", -1, nullptr},
                 {"renderer", "software", -1, nullptr},
                 {"renderer", "opengl", -1, nullptr},
                 {"renderer", "OpenGL", 2, "--renderer takes auto, software or opengl"},
                 {"renderer", "vulkan", 2, "--renderer takes auto, software or opengl"}};
    for (const Case& c : cases) {
        // Named strings, because argv points into their writable storage during the parse.
        std::string program = "veltorix", option = std::string("--") + c.option + "=" + c.argument;
        char* argv[] = {&program[0], &option[0], nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.result, ParseProgramOptions(2, argv)) << option;
        std::string said = testing::internal::GetCapturedStderr();
        // OptionArgument is given the option's name alone, so its answer depends on the parse just
        // done, and it is compared for accepted arguments.
        if (c.result == -1)
            EXPECT_STREQ(c.argument, OptionArgument(c.option));
        else
            EXPECT_NE(std::string::npos, said.find(c.complaint)) << option;
    }
}

}  // namespace
