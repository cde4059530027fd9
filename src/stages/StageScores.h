#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The scores of installed stages, in a file of the player's beside "save.dat" (which keeps its 36
// bytes for the shipped stages): per stage, keyed by its id and the content hash of its files, and
// per rule set (0 the stage's rules, 1 custom rules), the ten best games with score, date and the
// file name of the game's replay. A text file, one game a line:
//   <id> <hash, 16 hex digits> <rule set> <score> <date, seconds since 1970> <replay file name>
// Lines that do not read so are dropped when the file is read; at most kMaxBytes are read.

struct StageScore {
    int32_t score = 0;
    int64_t date = 0;
    std::string replay;  // a file of the replays folder
};

class StageScores {
public:
    enum { kBest = 10 };
    static const long kMaxBytes = 1 << 20;

    // Reads the file; a missing one is an empty table. False when it exists but cannot be read.
    bool Load(const std::string& path);
    // Writes the whole file or nothing. 0 or -1.
    int Save(const std::string& path) const;

    // Adds a game: its rank 0..9 in its table, or -1 when it does not reach the ten best. The
    // replays of games that drop out go to `dropped`.
    int Add(const std::string& id, uint64_t hash, int ruleSet, const StageScore& game,
            std::vector<std::string>* dropped);
    // The best games of a table, best first.
    std::vector<StageScore> Best(const std::string& id, uint64_t hash, int ruleSet) const;

private:
    struct Row {
        std::string id;
        uint64_t hash;
        int ruleSet;
        StageScore game;
    };
    std::vector<Row> rows;
};
