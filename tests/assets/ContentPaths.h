#pragma once

#include <filesystem>
#include <string>

// Where the build put the game's data, and where the readable sources live.
inline std::string GameFile(const std::string& relative)
{
    return std::string(VELTORIX_GAME_DIR) + "/" + relative;
}

inline std::string AssetFile(const std::string& relative)
{
    return std::string(VELTORIX_ASSETS_DIR) + "/" + relative;
}

// Runs a block with the game's working directory as the current one, as the game itself runs.
class InGameFolder {
public:
    InGameFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(VELTORIX_GAME_DIR); }
    ~InGameFolder() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};
