#pragma once

#include <string>

// A scratch working directory for data files: the test runs inside it, and it is removed with
// everything in it at the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    // Empty when no directory could be made (the test then stays where it was).
    const std::string& Path() const { return root; }
    // Writes `text` to a path written with backslashes, making its folders.
    void Write(const char* path, const std::string& text) const;

private:
    std::string previous;
    std::string root;
};
