#include "app/HJKLibraryTable.h"

#include <gtest/gtest.h>
#include <math.h>

#include <cstring>
#include <string>

namespace {

// Two functions from two libraries, each a function the test can call to see it got the right one.
#define TEST_FUNCTIONS(X) X(0, strlen) X(1, cosf)

struct TestTable {
    HJK_LIBRARY_TABLE(TEST_FUNCTIONS, 2)
};

TEST(LibraryTable, EachMemberGetsItsOwnFunction)
{
    const char* const libraries[] = {"libc.so.6", "libm.so.6"};
    TestTable table;
    std::string error;
    ASSERT_TRUE(HJKLoadLibraryTable(libraries, &table, &error)) << error;
    EXPECT_EQ(table.strlen("three"), 5u);
    EXPECT_EQ(table.cosf(0.0f), 1.0f);
}

// All or nothing: whichever library or function is missing, the table ends empty and the error
// names what is missing. (A function is looked up in its library and in what that library loads:
// libm has strlen through libc, libc has no cosf.)
TEST(LibraryTable, AnythingMissingEmptiesTheTableAndIsNamed)
{
    struct Case {
        const char* libraries[2];
        const char* named;
    } cases[] = {
        {{"libveltorix-absent.so.0", "libm.so.6"}, "libveltorix-absent.so.0"},
        {{"libc.so.6", "libveltorix-absent.so.0"}, "libveltorix-absent.so.0"},
        {{"libc.so.6", "libc.so.6"}, "libc.so.6 has no cosf"},
    };
    const char* const good[] = {"libc.so.6", "libm.so.6"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        TestTable table;
        std::string error;
        ASSERT_TRUE(HJKLoadLibraryTable(good, &table, &error)) << error;
        EXPECT_FALSE(HJKLoadLibraryTable(c.libraries, &table, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(table.strlen, nullptr);
        EXPECT_EQ(table.cosf, nullptr);
    }
}

}  // namespace
