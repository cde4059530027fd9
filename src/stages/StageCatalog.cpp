// The catalogue of shipped and installed stages.
#include "stages/StageCatalog.h"

#include "app/HJKText.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "stages/StageFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

// At most this many folders of one root are looked at: a catalogue is listed on every visit of the
// settings, and a root is a folder strangers' packages are unpacked into.
const size_t kMaxStagesPerRoot = 1024;

bool IsFolder(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void AddRoot(const std::string& root, std::vector<StageEntry>* stages)
{
    DIR* directory = opendir(root.c_str());
    if (!directory)
        return;
    size_t seen = 0;
    while (dirent* entry = readdir(directory)) {
        std::string id = entry->d_name;
        if (!IsStageId(id) || IsShippedStageId(id) || ++seen > kMaxStagesPerRoot)
            continue;
        std::string folder = root + "/" + id;
        if (FindStage(*stages, id) || !IsFolder(folder))
            continue;
        StageEntry stage;
        stage.id = id;
        stage.folder = folder;
        ReadStageInfo(folder, id, &stage.info);
        stages->push_back(stage);
    }
    closedir(directory);
}

StageRoots& Roots()
{
    static StageRoots roots{"stages", {}};
    return roots;
}

}  // namespace

StageRoots StageRootsOf(const HJKFolders& folders)
{
    StageRoots roots;
    roots.player = folders.save.empty() ? std::string("stages") : folders.save + "/stages";
    if (!folders.data.empty() && folders.data.back() != folders.save)
        roots.packaged.push_back(folders.data.back() + "/stages");
    return roots;
}

void SetStageRoots(const StageRoots& roots)
{
    Roots() = roots;
}

const StageRoots& CurrentStageRoots()
{
    return Roots();
}

std::vector<StageEntry> ListInstalledStages(const StageRoots& roots)
{
    std::vector<StageEntry> stages;
    AddRoot(roots.player, &stages);
    for (const std::string& root : roots.packaged)
        AddRoot(root, &stages);
    std::sort(stages.begin(), stages.end(), [](const StageEntry& a, const StageEntry& b) {
        // Without regard to the case of ASCII letters ("noinfo" between "Mid" and "Zulu").
        std::string left = FoldAsciiCase(a.info.title), right = FoldAsciiCase(b.info.title);
        return left != right ? left < right : a.id < b.id;
    });
    return stages;
}

std::vector<StageEntry> ListStages(const StageRoots& roots)
{
    std::vector<StageEntry> stages;
    for (int n = 0; n < SHIPPED_STAGE_COUNT; ++n) {
        StageEntry stage;
        char id[16];
        snprintf(id, sizeof id, "stage%02d", n);
        stage.id = id;
        stage.shipped = true;
        stage.number = n;
        // The program's texts are Shift-JIS; the catalogue's, like info.txt, UTF-8.
        stage.info.title = HJKShiftJisToUtf8(Tr(stageTitles[n].title));
        stage.info.author = HJKShiftJisToUtf8(stageTitles[n].author);
        stages.push_back(stage);
    }
    std::vector<StageEntry> installed = ListInstalledStages(roots);
    stages.insert(stages.end(), installed.begin(), installed.end());
    return stages;
}

const StageEntry* FindStage(const std::vector<StageEntry>& stages, const std::string& id)
{
    for (const StageEntry& stage : stages) {
        if (stage.id == id)
            return &stage;
    }
    return nullptr;
}
