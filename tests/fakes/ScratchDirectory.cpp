/*
 * Moves the whole process into a new temporary folder and back, so objects that overlap must be
 * destroyed in reverse order.
 */
#include "fakes/ScratchDirectory.h"

#include "app/HJKFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

ScratchDirectory::ScratchDirectory()
{
    // With a null buffer getcwd allocates the string itself, hence the free below.
    char* cwd = getcwd(nullptr, 0);
    previous = cwd;
    free(cwd);
    char pattern[] = "/tmp/veltorix-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    root = made ? made : "";
    EXPECT_FALSE(root.empty());
    if (!root.empty()) {
        EXPECT_EQ(0, chdir(root.c_str()));
    }
}

ScratchDirectory::~ScratchDirectory()
{
    // Leaves the folder before deleting it; root is absolute, so it still resolves afterwards.
    EXPECT_EQ(0, chdir(previous.c_str()));
    if (!root.empty())
        std::filesystem::remove_all(root);
}

void ScratchDirectory::Write(const char* path, const std::string& text) const
{
    std::filesystem::path host = HJKHostPath(path);
    if (host.has_parent_path())
        std::filesystem::create_directories(host.parent_path());
    FILE* file = HJKOpenFile(path, "wb");
    ASSERT_NE(nullptr, file) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}
