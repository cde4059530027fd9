#include "game/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The program's own table: --lang takes ja or en only.
TEST(ProgramOptions, LangTakesJaOrEn)
{
    struct Case {
        const char* argument;
        int result;
    } cases[] = {{"ja", -1}, {"en", -1}, {"fr", 2}, {"", 2}, {"EN", 2}};
    for (const Case& c : cases) {
        std::string program = "veltorix", option = std::string("--lang=") + c.argument;
        char* argv[] = {&program[0], &option[0], nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.result, ParseProgramOptions(2, argv)) << c.argument;
        std::string said = testing::internal::GetCapturedStderr();
        if (c.result == -1)
            EXPECT_STREQ(c.argument, OptionArgument("lang"));
        else
            EXPECT_NE(std::string::npos, said.find("--lang takes ja or en")) << c.argument;
    }
}

}  // namespace
