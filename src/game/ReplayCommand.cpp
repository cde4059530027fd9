/*
 * Carries out the replay options before the program starts: prints a replay's header, plays a
 * replay headless to check it, or loads one for the program to play. ReplayCommand tries them in
 * that order and first hands the folders of an active stage session over to the replay. The replay
 * is read into the shared playbackReplay, so the file has to be loaded before its header is used.
 * Printing and checking end the program with a status, while a loaded replay lets it start with
 * the playback session marked.
 */
#include "game/ReplayCommand.h"

#include "app/HJKDebugOut.h"
#include "app/IHJKModule.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/ProgramOptions.h"
#include "game/ReplayRun.h"
#include "game/StageSession.h"
#include "world/Script.h"
#include "world/World.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Reads the file directly instead of through LoadPlayback, so a replay that playback would refuse,
// for its aids or for changed stage files, can still be described. The exit status is 1 only when
// the file cannot be read; a stage that is not installed still gives 0.
int PrintInfo(const char* path)
{
    std::string error;
    if (ReadReplayFile(path, &playbackReplay, &error) != 0) {
        fprintf(stderr, "veltorix: %s: %s\n", path, error.c_str());
        return 1;
    }
    const ReplayHeader& h = playbackReplay.header;
    char date[64] = "?";
    time_t when = static_cast<time_t>(h.startTime);
    struct tm utc;
    if (gmtime_r(&when, &utc))
        strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::string missing;
    // UseReplayStage points the test stage at its folder, so it has to run before the hash is
    // taken, and a failure skips the hash. Its message is not printed, as the stage line has
    // wording of its own.
    bool installed = UseReplayStage(h, &missing) == 0;
    bool sameContent = installed && StageContentHash(h.stage) == h.contentHash;

    printf("replay %s (format %u, game version %s)\n", path, h.version, h.gameVersion);
    printf("recorded    %s\n", date);
    printf("stage       %d%s, content hash %016" PRIx64 " (%s)\n", h.stage, h.stage < 0 ? " (test stage)" : "",
           h.contentHash,
           !installed    ? "not installed here"
           : sameContent ? "the same files here"
                         : "the files here differ");
    if (h.stageId[0])
        printf("stage name  %s \"%s\" by %s\n", h.stageId, h.stageTitle, h.stageAuthor);
    printf("image set   %d\n", h.imageSet);
    printf("result      %s, score %d, ships left %d\n", h.lives > 0 ? "stage cleared" : "game over", h.score, h.lives);
    // The length is shown as minutes and seconds: 5430 frames give 5430 / 3600 = 1 and 5430 / 60 %
    // 60 = 90 % 60 = 30, printed as 1:30.
    printf("frames      %d (%d:%02d at 60 per second), %d checkpoints every %d frames\n", h.frames, h.frames / 3600,
           h.frames / 60 % 60, playbackReplay.digestCount, h.digestInterval);
    std::string aids = DescribeReplayAids(h);
    printf("aids        %s%s\n", aids.empty() ? "none" : aids.c_str(),
           h.aids & REPLAY_AIDS_UNPLAYABLE ? " (not played back)" : "");
    printf("seed        %" PRIu32 "\n", h.seed);
    printf("settings\n");
    // Unpacks the recorded settings over the ones in force, where the pointers in settingInfo then
    // read them. The caller ends the program after this, so nothing has to be put back.
    ReadSettingsBytes(h.settings);
    for (const SettingInfo& s : settingInfo) {
        if (s.intValue)
            printf("  %-22s %d\n", s.name, *s.intValue);
        if (s.doubleValue)
            printf("  %-22s %g\n", s.name, *s.doubleValue);
        if (s.flagValue)
            printf("  %-22s %d\n", s.name, *s.flagValue);
    }
    return 0;
}

// The loaded replay played to its end, or to its first difference, on modules never started.
int Verify(const char* path, IHJKModule* (*makeModule)(unsigned kind))
{
    // Indexed by module kind, hence one slot more than the highest kind. A slot that is not filled
    // stays null, which delete accepts.
    IHJKModule* modules[HJK_MODULE_SOUND + 1] = {};
    bool made = true;
    for (unsigned kind = HJK_MODULE_DRAW; kind <= HJK_MODULE_SOUND; kind++) {
        modules[kind] = makeModule(kind);
        made = made && modules[kind];
    }
    int status = 1;
    if (!made) {
        fprintf(stderr, "veltorix: %s: no memory for the game's modules\n", path);
    } else {
        // The game code reaches its modules through these globals, so they are set before
        // StartPlayback, which already uses the sound module.
        drawModule = static_cast<IHJKDraw*>(modules[HJK_MODULE_DRAW]);
        inputModule = static_cast<IHJKInput*>(modules[HJK_MODULE_INPUT]);
        movieModule = static_cast<IHJKMovie*>(modules[HJK_MODULE_MOVIE]);
        soundModule = static_cast<IHJKSound*>(modules[HJK_MODULE_SOUND]);
        LoadSettings(-1);
        StartPlayback();
        // Each call plays one whole frame, so the body is empty. The loop ends both at the game's
        // end and at a difference; PlaybackVerified tells the two apart.
        while (AdvancePlayback()) {
        }
        const ReplayHeader& h = playbackReplay.header;
        printf("replay %s: stage %d, %d frames, score %d, %d checkpoints every %d frames\n", path, h.stage, h.frames,
               h.score, playbackReplay.digestCount, h.digestInterval);
        if (h.stageId[0])
            printf("stage %s \"%s\" by %s, content hash %016" PRIx64 "\n", h.stageId, h.stageTitle, h.stageAuthor,
                   h.contentHash);
        if (PlaybackVerified()) {
            printf("played to its end: %d frames, score %d, every checkpoint matches\n", h.frames, score);
            status = 0;
        } else {
            printf("differs from the recording at frame %d (score %d there)\n", PlaybackDesyncFrame(), score);
        }
        CloseScript();
        DeleteSettings();
    }
    for (IHJKModule* module : modules)
        delete module;
    // Cleared so that no global is left pointing to a deleted module.
    drawModule = nullptr;
    inputModule = nullptr;
    movieModule = nullptr;
    soundModule = nullptr;
    return status;
}

}  // namespace

bool ReplayCommand(IHJKModule* (*makeModule)(unsigned kind), int* status)
{
    // With a replay, --stage DIR (and --image DIR) name the folders the recorded game was played
    // on; no session starts.
    bool replaying = OptionGiven("replay-info") || OptionGiven("verify-replay") || OptionGiven("replay");
    if (replaying && StageSessionActive()) {
        // The folders are taken out before SetStageSession puts an empty session in place, since
        // `given` may refer to the session's own settings.
        const StageSessionOptions& given = StageSessionSettings();
        SetReplayStageFolder(given.folder);
        SetTestImageFolder(given.imageFolder);
        SetStageSession(StageSessionOptions());
    }
    // These print their results and end: the modules' own entries stay in the log.
    if (OptionGiven("replay-info") || OptionGiven("verify-replay"))
        HJKEchoInfoEntries(false);
    if (const char* info = OptionArgument("replay-info")) {
        *status = PrintInfo(info);
        return false;
    }
    if (const char* verified = OptionArgument("verify-replay")) {
        std::string error;
        if (LoadPlayback(verified, OptionGiven("force"), &error) != 0) {
            fprintf(stderr, "veltorix: %s: %s\n", verified, error.c_str());
            *status = 1;
        } else {
            *status = Verify(verified, makeModule);
        }
        return false;
    }
    const char* replay = OptionArgument("replay");
    if (!replay)
        return true;
    std::string error;
    if (LoadPlayback(replay, OptionGiven("force"), &error) != 0) {
        fprintf(stderr, "veltorix: %s: %s\n", replay, error.c_str());
        *status = 1;
        return false;
    }
    // Only sets a flag: the replay is loaded by now, but its game begins with StartPlayback.
    BeginPlaybackSession();
    return true;
}
