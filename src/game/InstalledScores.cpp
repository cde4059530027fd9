// Scores and best replays of the games played on installed stages.
#include "game/InstalledScores.h"

#include "app/HJKFile.h"
#include "content/Difficulty.h"
#include "content/GameLog.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/ReplayRun.h"
#include "game/StageSession.h"
#include "stages/StageCatalog.h"
#include "stages/StageScores.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

// Ties a game on an installed stage to its entry in the catalog, writes the stage's name into
// replay headers, and files a finished game's score with its replay. NameReplayStage and
// ScoreInstalledStage both ask InstalledStageInPlay, which fills its argument only when it returns
// true. Scoring takes the content hash, start time and score from the replay's header, so these
// must be set before ScoreInstalledStage is called.
const char* const kStageScoresFile = "stagescores.txt";

bool InstalledStageInPlay(StageEntry* stage)
{
    const char* folder = TestStageFolder();
    if (currentStage >= 0 || !folder || StageSessionActive())
        return false;
    for (const StageEntry& installed : ListInstalledStages(CurrentStageRoots())) {
        if (installed.folder == folder) {
            *stage = installed;
            return true;
        }
    }
    return false;
}

void NameReplayStage(ReplayHeader* h)
{
    std::vector<StageEntry> shipped = ListStages({"", {}});
    StageEntry stage;
    if (currentStage >= 0 && currentStage < SHIPPED_STAGE_COUNT)
        stage = shipped[currentStage];
    else if (!InstalledStageInPlay(&stage) && !SessionStage(&stage))
        return;
    snprintf(h->stageId, sizeof h->stageId, "%s", stage.id.c_str());
    // Cut at a character's start, so that the field stays valid UTF-8.
    auto put = [](char* field, size_t size, const std::string& text) {
        // Leaves room for the terminator, then steps back while the first byte cut off continues a
        // character. With size 5 and two three-byte characters, length goes from 4 to 3 and the
        // first character stays whole.
        size_t length = std::min(text.size(), size - 1);
        while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        memcpy(field, text.data(), length);
        field[length] = '\0';
    };
    put(h->stageTitle, sizeof h->stageTitle, stage.info.title);
    put(h->stageAuthor, sizeof h->stageAuthor, stage.info.author);
}

void ScoreInstalledStage(const Replay& replay)
{
    StageEntry stage;
    if (!InstalledStageInPlay(&stage))
        return;
    const std::string& id = stage.id;
    const ReplayHeader& h = replay.header;
    std::string path = HJKPlayerPath(HJK_SAVE_FOLDER, kStageScoresFile);
    StageScores scores;
    // Stopping here leaves an unreadable table untouched, since the Save below would write over
    // it.
    if (!scores.Load(path)) {
        GameLog(HJK_LOG_ERROR, "Scores", "%s cannot be read; the game's score is not kept", path.c_str());
        return;
    }
    char name[96];
    snprintf(name, sizeof name, "%s-%016" PRIx64 "-%" PRId64 ".rpl", id.c_str(), h.contentHash, h.startTime);
    StageScore game{h.score, h.startTime, name};
    std::vector<std::string> dropped;
    int rank = scores.Add(id, h.contentHash, CustomRulesInPlay() ? 1 : 0, game, &dropped);
    // A negative rank means the game did not enter the table, so its replay is not written. A
    // failed write is logged, but the score is still saved.
    if (rank >= 0 && WriteReplayFile(ReplayPath(name).c_str(), replay) != 0)
        GameLog(HJK_LOG_ERROR, "Scores", "cannot write %s", ReplayPath(name).c_str());
    for (const std::string& old : dropped)
        unlink(ReplayPath(old.c_str()).c_str());
    if (scores.Save(path) != 0)
        return;  // logged by the writer
    if (rank >= 0)
        GameLog(HJK_LOG_INFO, "Scores", "%s: score %d is number %d of its table", id.c_str(), h.score, rank + 1);
}
