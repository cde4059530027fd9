// The score tables of installed stages.
#include "stages/StageScores.h"

#include "app/HJKFile.h"
#include "stages/StageFiles.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// Beyond this many lines the file is no score file the game wrote (tables of ten games each).
const size_t kMaxRows = 20000;

}  // namespace

// A missing file is an empty table and counts as success, while an unreadable one gives false. The
// old rows are gone in both cases.
bool StageScores::Load(const std::string& path)
{
    rows.clear();
    std::string bytes, problem;
    StageReadResult result = ReadStageFile(path, kMaxBytes, &bytes, &problem);
    if (result == STAGE_READ_MISSING)
        return true;
    if (result != STAGE_READ_OK)
        return false;
    for (size_t start = 0; start < bytes.size() && rows.size() < kMaxRows;) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        char id[40], replay[80], rest[2];
        uint64_t hash = 0;
        int ruleSet = 0;
        int32_t score = 0;
        int64_t date = 0;
        // The result must be exactly 6: fewer means a field is missing, and 7 means something
        // follows the replay name. The widths leave room for the closing zero, such as 39
        // characters in id[40].
        if (line.empty() || line[0] == '#' ||
            sscanf(line.c_str(), "%39s %16" SCNx64 " %d %" SCNd32 " %" SCNd64 " %79s %1s", id, &hash, &ruleSet, &score,
                   &date, replay, rest) != 6)
            continue;
        if (!IsStageId(id) || (ruleSet != 0 && ruleSet != 1) || score < 0 || !IsStageFileName(replay))
            continue;
        rows.push_back({id, hash, ruleSet, {score, date, replay}});
    }
    return true;
}

int StageScores::Save(const std::string& path) const
{
    std::string text = "# Veltorix: the ten best games of each installed stage and rule set\n";
    char line[200];
    // Rows keep their order, which decides ties after the next Load. Neither the id nor the replay
    // name may be empty or hold blanks, as Load splits at them. A row that Load accepts needs at
    // most 171 characters, so it fits in `line`.
    for (const Row& row : rows) {
        snprintf(line, sizeof line, "%s %016" PRIx64 " %d %" PRId32 " %" PRId64 " %s\n", row.id.c_str(), row.hash,
                 row.ruleSet, row.game.score, row.game.date, row.game.replay.c_str());
        text += line;
    }
    return HJKWriteFileAtomic(path.c_str(), text.data(), text.size());
}

// Returns the place in the table counted from 0, or -1 when the game does not make it. In that
// case the new game is itself removed and its replay name is put in `dropped`.
int StageScores::Add(const std::string& id, uint64_t hash, int ruleSet, const StageScore& game,
                     std::vector<std::string>* dropped)
{
    rows.push_back({id, hash, ruleSet, game});
    // The table's games, best first; the earlier game wins a tie.
    std::vector<size_t> table;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id && rows[i].hash == hash && rows[i].ruleSet == ruleSet)
            table.push_back(i);
    }
    std::stable_sort(table.begin(), table.end(),
                     [this](size_t a, size_t b) { return rows[a].game.score > rows[b].game.score; });
    int rank = -1;
    std::vector<size_t> out;
    for (size_t r = 0; r < table.size(); ++r) {
        // The new game was appended, so it is the one with the last index. This must be tested
        // before rows are erased.
        if (table[r] == rows.size() - 1 && r < kBest)
            rank = static_cast<int>(r);
        if (r >= kBest)
            out.push_back(table[r]);
    }
    // Erases from the highest index down: with 4 and 9, taking 4 first would shift row 9 to 8.
    std::sort(out.rbegin(), out.rend());
    for (size_t i : out) {
        dropped->push_back(rows[i].game.replay);
        rows.erase(rows.begin() + static_cast<long>(i));
    }
    return rank;
}

std::vector<StageScore> StageScores::Best(const std::string& id, uint64_t hash, int ruleSet) const
{
    std::vector<StageScore> best;
    for (const Row& row : rows) {
        if (row.id == id && row.hash == hash && row.ruleSet == ruleSet)
            best.push_back(row.game);
    }
    std::stable_sort(best.begin(), best.end(),
                     [](const StageScore& a, const StageScore& b) { return a.score > b.score; });
    // A loaded file may hold more games of one table than Add would leave.
    if (best.size() > kBest)
        best.resize(kBest);
    return best;
}
