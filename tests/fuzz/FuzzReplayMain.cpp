// The entry of a fuzz target outside the fuzzing build: every file named on the command line, or
// found in a folder named there, goes once through the target's LLVMFuzzerTestOneInput, after the
// empty input, as libFuzzer's -runs=0 does. A fault found by the sanitizers or a crash fails the
// run; so does a missing or empty corpus. The scratch folder the target enters
// (FuzzEnterScratch) is removed at the end.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A corpus file is at most this large; anything bigger is not a file of the corpus.
const off_t kMaxInputSize = 64 << 20;

bool ReadInput(const std::string& path, std::vector<Input>* inputs)
{
    FILE* file = fopen(path.c_str(), "rb");
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxInputSize) {
        if (file)
            fclose(file);
        fprintf(stderr, "%s: not a readable corpus file\n", path.c_str());
        return false;
    }
    Input input = {path, std::vector<uint8_t>(static_cast<size_t>(info.st_size))};
    bool read = fread(input.bytes.data(), 1, input.bytes.size(), file) == input.bytes.size();
    fclose(file);
    if (!read) {
        fprintf(stderr, "%s: short read\n", path.c_str());
        return false;
    }
    inputs->push_back(std::move(input));
    return true;
}

bool ReadFolderOrFile(const std::string& path, std::vector<Input>* inputs)
{
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return ReadInput(path, inputs);
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!ReadInput(path + "/" + name, inputs))
            return false;
    }
    return true;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    return remove(path);
}

}  // namespace

int main(int argc, char** argv)
{
    // Everything is read before the target initialises: it may enter a folder of its own.
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!ReadFolderOrFile(argv[i], &inputs))
            return 1;
    }
    if (inputs.empty()) {
        fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE... (no input found)\n", argv[0]);
        return 1;
    }
    char started[4096];
    if (!getcwd(started, sizeof started))
        return 1;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // As under libFuzzer, an empty input still points somewhere.
    static const uint8_t kNoBytes[1] = {0};
    LLVMFuzzerTestOneInput(kNoBytes, 0);
    for (const Input& input : inputs) {
        printf("%s (%zu bytes)\n", input.name.c_str(), input.bytes.size());
        fflush(stdout);
        LLVMFuzzerTestOneInput(input.bytes.empty() ? kNoBytes : input.bytes.data(), input.bytes.size());
    }
    printf("%zu inputs replayed\n", inputs.size());
    char scratch[4096];
    if (getcwd(scratch, sizeof scratch) && std::string(scratch) != started &&
        std::string(scratch).find("/veltorix-fuzz-") != std::string::npos && chdir(started) == 0)
        nftw(scratch, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
