// Stage packages: players install zips from strangers, so the installer meets anything. Each input
// is installed as a package ("fuzzed.zip") into a stages folder of the scratch folder, by the
// package rules alone (the stage files' own readers have targets of their own). Whatever the bytes,
// the stages folder then holds the installed stage, of plain files within the limits, or nothing:
// no temporary folder, no file outside it.
#include "FuzzSupport.h"
#include "stages/StageFiles.h"
#include "stages/StagePackage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzWriteFile("fuzzed.zip", data, size))
        return 0;
    StageInstallRequest request;
    request.source = "fuzzed.zip";
    request.stagesFolder = "stages";
    request.force = true;
    // Small limits, so that the size and bomb rules are reached by small inputs.
    request.limits.totalBytes = 1u << 20;
    request.limits.ratioFloor = 4096;
    StageInstallResult result;
    std::string message;
    int status = InstallStage(request, &result, &message);

    std::vector<std::string> stages = Names("stages");
    if (status != 0) {
        if (message.empty() || !stages.empty())
            abort();  // refused: said, and nothing left behind
    } else {
        if (stages.size() != 1 || stages[0] != "fuzzed")
            abort();
        std::vector<std::string> files = Names("stages/fuzzed");
        if (files.size() > 64)
            abort();
        for (const std::string& name : files) {
            struct stat info;
            if (!IsStageFileName(name) || lstat(("stages/fuzzed/" + name).c_str(), &info) != 0 ||
                !S_ISREG(info.st_mode))
                abort();
        }
        if (RemoveInstalledStage("stages", "fuzzed", &message) != 0 || !Names("stages").empty())
            abort();
    }
    return 0;
}
