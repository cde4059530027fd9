/*
 * Feeds sound and spoiled stage packages to installation, packing and removal, and checks the
 * result, the message and what is left on disk. WriteZip makes archives through libzip, RawZip
 * lays out the bytes itself, and WriteFolder makes unpacked stages. Request then joins a source
 * with a stages folder and the real stage checker for InstallStage. Refusals are proved by
 * comparing directory listings as well as by the return value. The later tests follow accepted
 * stages through packing, listing, replacement by force and removal.
 */
#include "fakes/LogFile.h"
#include "fakes/ScratchDirectory.h"
#include "game/StageCheck.h"
#include "stages/StageCatalog.h"
#include "stages/StageFiles.h"
#include "stages/StagePackage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A map the stage checker accepts: 60 columns, ground along the top and bottom rows, the boss in section 2.
std::string MapText(char bossRowFill = '.')
{
    // The fill goes into rows 1 to 13, so MapText('5') closes the whole map except for the boss
    // cell and gives a stage the checker must reject. The text is 999 bytes long: two section
    // lines of 12 bytes and 15 rows of 65.
    std::string text = "section1 25\nsection2 40\n";
    for (int r = 0; r < 15; ++r) {
        std::string row(60, r == 0 || r == 14 ? '5' : bossRowFill);
        if (r == 7)
            row[45] = 'c';
        text += "row " + row + "\n";
    }
    return text;
}

struct Entry {
    std::string name;
    std::string bytes;
    // Holds the Unix file type together with the permissions, which lets a test declare a link,
    // device or FIFO without creating one.
    uint32_t mode = S_IFREG | 0644;
    bool store = false;
};

// The order is relied on: tests replace entries[0] to change the map and entries[1] to change the
// script.
std::vector<Entry> SoundStage(const std::string& title = "Star Run")
{
    return {{"stage.txt", MapText()},
            {"enemy.lua", "function Boss2(id, age) SetSpeedX(id, -1) end\n"},
            {"info.txt", "title = " + title + "\nauthor = Kai\n"}};
}

void WriteZip(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, archive);
    for (const Entry& entry : entries) {
        // The final 0 leaves the buffer owned by the caller, and libzip reads it only in
        // zip_close. The entries must therefore stay alive and unchanged until then, which the
        // reference parameter ensures.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        // Unix zips keep the mode in the upper 16 bits of the external attributes: a regular file
        // with 0644 is 0x81A4 and is written as 0x81A40000.
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, entry.mode << 16);
        if (entry.store)
            zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(0, zip_close(archive)) << zip_strerror(archive);
}

// The archive's bytes written by hand, for what libzip will not write: entries stored with the sizes
// given (declared may differ from the data), central records that repeat a name or point at another
// entry's data.
struct RawEntry {
    std::string name;
    std::string data;     // as stored
    uint32_t declared;    // unpacked size the headers claim
    uint16_t method = 0;  // 0 store, 8 deflate
    int sameDataAs = -1;  // central record points at that entry's local header
};

// Appends the low `bytes` bytes of the value, lowest first, as zip headers need them: Le(out, 20,
// 2) adds 0x14 0x00. Higher bytes are dropped without notice.
void Le(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Builds the archive in three parts: local headers with their data, the central directory, and the
// end record. The central directory can be written only after the first part, since it refers to
// the offsets collected there.
std::string RawZip(const std::vector<RawEntry>& entries)
{
    std::string out, central;
    std::vector<uint32_t> offsets;
    for (const RawEntry& e : entries) {
        // The CRC is taken over the bytes as stored, so it fits the unpacked data only for method
        // 0. Entries with method 8 carry filler and serve for their declared sizes alone.
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size());
        // An offset is recorded even for an entry that gets no local header, so that offsets and
        // entries keep the same indexes.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        if (e.sameDataAs >= 0)
            continue;
        Le(out, 0x04034b50, 4);
        Le(out, 20, 2), Le(out, 0, 2), Le(out, e.method, 2), Le(out, 0, 4), Le(out, crc, 4);
        // The first size is the real length of the stored data, the second is the claim, and the
        // two may disagree on purpose.
        Le(out, e.data.size(), 4), Le(out, e.declared, 4), Le(out, e.name.size(), 2), Le(out, 0, 2);
        out += e.name + e.data;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        // A sharing entry takes its sizes, CRC and offset from the target but keeps its own name.
        // With sameDataAs = 0, notes.txt points at the local header of stage.txt. The target must
        // have a header of its own, because the reference is followed only once.
        const RawEntry& d = e.sameDataAs >= 0 ? entries[e.sameDataAs] : e;
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(d.data.data()), d.data.size());
        Le(central, 0x02014b50, 4);
        // The high byte 3 names Unix as the host system, so that the attributes written below are
        // read as a file mode.
        Le(central, 0x031E, 2), Le(central, 20, 2), Le(central, 0, 2), Le(central, d.method, 2), Le(central, 0, 4);
        Le(central, crc, 4), Le(central, d.data.size(), 4), Le(central, d.declared, 4);
        Le(central, e.name.size(), 2), Le(central, 0, 2), Le(central, 0, 2), Le(central, 0, 2), Le(central, 0, 2);
        Le(central, (S_IFREG | 0644u) << 16, 4);
        Le(central, offsets[e.sameDataAs >= 0 ? e.sameDataAs : i], 4);
        central += e.name;
    }
    // Must be taken before the central directory is appended, since the end record gives the
    // offset where that directory begins.
    uint32_t start = static_cast<uint32_t>(out.size());
    out += central;
    Le(out, 0x06054b50, 4), Le(out, 0, 2), Le(out, 0, 2), Le(out, entries.size(), 2), Le(out, entries.size(), 2);
    Le(out, central.size(), 4), Le(out, start, 4), Le(out, 0, 2);
    return out;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Only names and bytes are used here; mode and store have no effect on a folder. Subfolders are
// not created, so the names must be plain.
void WriteFolder(const std::string& folder, const std::vector<Entry>& entries)
{
    fs::create_directories(folder);
    for (const Entry& entry : entries)
        WriteAll(folder + "/" + entry.name, entry.bytes);
}

// Every path under `root`, for the proof that a refused package left nothing behind.
std::vector<std::string> Tree(const std::string& root)
{
    std::vector<std::string> paths;
    std::error_code error;
    // With the error code a missing root gives an empty list instead of an exception, so an empty
    // result does not tell a missing folder from an empty one. Folders are listed along with
    // files, and sorting makes two listings comparable because directory order is unspecified.
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); ++it)
        paths.push_back(it->path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Leaves `force` at its default; the replacement test sets it on the returned request.
StageInstallRequest Request(const std::string& source, const std::string& stages)
{
    StageInstallRequest request;
    request.source = source;
    request.stagesFolder = stages;
    request.check = CheckStageFolder;
    return request;
}

struct HostileCase {
    const char* name;
    std::function<void(const std::string& zip)> build;
    std::vector<std::string> expected;  // parts of the message
};

// Bytes that hardly compress, so a large entry is refused for its size and not for its compression
// ratio. The fixed seed gives the same bytes on every run, and the high byte of the state is used
// because the low bits of such a generator repeat quickly.
std::string Filler(size_t size)
{
    std::string text(size, '\0');
    uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return text;
}

TEST(StagePackageTest, HostilePackagesAreRefusedWholeAndLeaveNothing)
{
    // Appends the extra entries to a sound stage, so that they are the only reason for a refusal.
    // The builder runs after this lambda has returned, so it must capture its entries by value.
    auto with = [](std::vector<Entry> extra) {
        return [extra](const std::string& zip) {
            std::vector<Entry> entries = SoundStage();
            entries.insert(entries.end(), extra.begin(), extra.end());
            WriteZip(zip, entries);
        };
    };
    auto raw = [](std::vector<RawEntry> entries) {
        return [entries](const std::string& zip) { WriteAll(zip, RawZip(entries)); };
    };
    std::string lua = "function Boss2(id, age) end\n";
    // Each case is meant to break one rule, and the expected parts show which rule answered. The
    // long name has 61 + 4 = 65 characters, one over the limit. ENEMY.lua collides with the
    // enemy.lua of the sound stage. The lying size declares 989 bytes for the 999 of the map. The
    // 8 MB image is refused for its ratio, as the 16 MB image further down is within the limit for
    // its kind.
    const HostileCase cases[] = {
        {"absolute path", with({{"/tmp/evil.txt", "x"}}), {"entry \"/tmp/evil.txt\"", "an absolute path"}},
        {"parent folder", with({{"../evil.txt", "x"}}), {"entry \"../evil.txt\"", "out of the stage folder"}},
        {"parent folder deeper", with({{"a/../../evil.txt", "x"}}), {"entry \"a/../../evil.txt\"", "(..)"}},
        {"symbolic link",
         with({{"link.txt", "/etc/passwd", S_IFLNK | 0777}}),
         {"entry \"link.txt\"", "a symbolic link"}},
        {"device", with({{"tty", "", S_IFCHR | 0644}}), {"entry \"tty\"", "a device"}},
        {"block device", with({{"disk", "", S_IFBLK | 0644}}), {"entry \"disk\"", "a device"}},
        {"FIFO", with({{"pipe", "", S_IFIFO | 0644}}), {"entry \"pipe\"", "a FIFO"}},
        {"folder entry", with({{"sub/", "", S_IFDIR | 0755}}), {"entry \"sub/\"", "a folder"}},
        {"file in a subfolder", with({{"sub/x.txt", "x"}}), {"entry \"sub/x.txt\"", "without subfolders"}},
        {"hard link",
         raw({{"stage.txt", MapText(), uint32_t(MapText().size())}, {"notes.txt", "", 0, 0, 0}}),
         {"entry \"notes.txt\"", "a hard link"}},
        {"same name twice",
         raw({{"stage.txt", MapText(), uint32_t(MapText().size())},
              {"enemy.lua", lua, uint32_t(lua.size())},
              {"enemy.lua", lua, uint32_t(lua.size())}}),
         {"entry \"enemy.lua\"", "a second entry of that name"}},
        {"names differing in case", with({{"ENEMY.lua", "x"}}), {"entry \"ENEMY.lua\"", "differ only in case"}},
        {"space in a name", with({{"my notes.txt", "x"}}), {"entry \"my notes.txt\"", "outside [A-Za-z0-9._-]"}},
        {"UTF-8 name", with({{"\xC3\xA9t\xC3\xA9.txt", "x"}}), {"outside [A-Za-z0-9._-]"}},
        {"backslash path", with({{"..\\evil.txt", "x"}}), {"outside [A-Za-z0-9._-]"}},
        {"name too long", with({{std::string(61, 'n') + ".txt", "x"}}), {"longer than 64 characters"}},
        {"65 entries",
         [](const std::string& zip) {
             std::vector<Entry> entries = SoundStage();
             // Three sound entries and n0.txt to n61.txt make 65.
             for (int i = 0; entries.size() < 65; ++i)
                 entries.push_back({"n" + std::to_string(i) + ".txt", "x"});
             WriteZip(zip, entries);
         },
         {"65 entries, more than the 64"}},
        {"rules over their size",
         with({{"config.dat", std::string(200, '\1')}}),
         {"entry \"config.dat\"", "200 bytes, more than the 114 allowed for this file"}},
        {"script over its size",
         with({{"enemy2.lua", Filler((1u << 20) + 1)}}),
         {"entry \"enemy2.lua\"", "more than the 1048576 allowed for a file of no known kind"}},
        {"more than 128 MB in all",
         [](const std::string& zip) {
             // Declared sizes within each kind's limit, the data as small as a ratio of 150 allows.
             std::vector<RawEntry> entries;
             auto add = [&](const std::string& name, uint32_t size) {
                 // Adding 1 keeps the ratio below 150 after the division has rounded down: 48 MB
                 // is 50331648 bytes, stored as 335545.
                 entries.push_back({name, Filler(size / 150 + 1), size, 8});
             };
             // These five declare 118 MB. The files n0.txt to n9.txt bring the sum to exactly 128
             // MB, which is still allowed, so n10.txt is the first to exceed it and the one the
             // message must name.
             add("bgm.ogg", 48u << 20), add("bossbgm.ogg", 48u << 20), add("img.bmp", 16u << 20);
             add("preview.png", 4u << 20), add("stage.txt", 2u << 20);
             for (int i = 0; i < 20; ++i)
                 add("n" + std::to_string(i) + ".txt", 1u << 20);
             WriteAll(zip, RawZip(entries));
         },
         {"entry \"n10.txt\"", "more than the 134217728 a stage may hold in all"}},
        {"zip bomb", with({{"img.bmp", std::string(8u << 20, '\0')}}), {"entry \"img.bmp\"", "(a zip bomb)"}},
        {"damaged data",
         [](const std::string& zip) {
             std::vector<Entry> entries = SoundStage();
             // Storing the script keeps its text readable in the archive, so the search below can
             // find it. Changing one byte then leaves the sizes right and only the CRC wrong.
             entries[1].store = true;
             WriteZip(zip, entries);
             std::string bytes = ReadWholeFile(zip.c_str());
             size_t at = bytes.find("SetSpeedX");
             ASSERT_NE(std::string::npos, at);
             bytes[at] = 'Z';
             WriteAll(zip, bytes);
         },
         {"entry \"enemy.lua\"", "damaged", "CRC"}},
        {"size that lies",
         raw({{"stage.txt", MapText(), uint32_t(MapText().size()) - 10}}),
         {"entry \"stage.txt\"", "damaged"}},
        {"cut short",
         [](const std::string& zip) {
             WriteZip(zip, SoundStage());
             std::string bytes = ReadWholeFile(zip.c_str());
             // The central directory and the end record stand at the end of a zip, so the first
             // half alone has no index to open it by.
             WriteAll(zip, bytes.substr(0, bytes.size() / 2));
         },
         {"not a zip archive that can be read"}},
        {"not a zip", [](const std::string& zip) { WriteAll(zip, "just some text\n"); }, {"not a zip archive"}},
        {"map the checker rejects",
         [](const std::string& zip) {
             std::vector<Entry> entries = SoundStage();
             entries[0].bytes = MapText('5');
             WriteZip(zip, entries);
         },
         {"the stage checker rejects it", "error: stage.txt:", "no passage left for the ship"}},
        {"map that does not compile",
         [](const std::string& zip) {
             std::vector<Entry> entries = SoundStage();
             entries[0].bytes = "section1 25\nrow ..#\n";
             WriteZip(zip, entries);
         },
         {"the stage checker rejects it", "error: stage.txt:2:"}},
    };
    for (const HostileCase& c : cases) {
        ScratchDirectory scratch;
        c.build(scratch.Path() + "/hostile.zip");
        // Taken after the build, so the package itself is in both listings.
        std::vector<std::string> before = Tree(scratch.Path());
        StageInstallResult result;
        std::string message;
        std::string stages = scratch.Path() + "/share/veltorix/stages";
        EXPECT_EQ(-1, InstallStage(Request(scratch.Path() + "/hostile.zip", stages), &result, &message)) << c.name;
        for (const std::string& part : c.expected)
            EXPECT_NE(std::string::npos, message.find(part)) << c.name << ": " << message;
        EXPECT_EQ(0u, message.find(scratch.Path() + "/hostile.zip: ")) << c.name << ": " << message;
        // The stages folder may have been made; nothing else is left, in it or anywhere else.
        std::vector<std::string> after = Tree(scratch.Path());
        // Drops paths that are a beginning of the stages path, such as share and share/veltorix. A
        // file inside the stages folder is longer than that path, never matches, and so would
        // still show up as a difference.
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [&](const std::string& p) { return stages.compare(0, p.size(), p) == 0; }),
                    after.end());
        EXPECT_EQ(before, after) << c.name;
        EXPECT_TRUE(Tree(stages).empty()) << c.name;
    }
}

TEST(StagePackageTest, HostileFoldersAreRefusedWhole)
{
    struct Case {
        const char* name;
        // Runs on a complete stage folder, which the hard link case needs because it links to the
        // existing stage.txt. Both names then have a link count of 2 and either could be reported,
        // so that case expects no entry name.
        std::function<void(const std::string& folder)> spoil;
        std::string expected;
    } cases[] = {
        {"symbolic link", [](const std::string& f) { symlink("/etc/passwd", (f + "/notes.txt").c_str()); },
         "entry \"notes.txt\": a symbolic link"},
        {"hard link", [](const std::string& f) { link((f + "/stage.txt").c_str(), (f + "/copy.txt").c_str()); },
         "a hard link"},
        {"FIFO", [](const std::string& f) { mkfifo((f + "/pipe").c_str(), 0600); }, "entry \"pipe\": a FIFO"},
        {"subfolder", [](const std::string& f) { fs::create_directories(f + "/art"); }, "entry \"art\": a folder"},
        {"over its size", [](const std::string& f) { WriteAll(f + "/edit.csv", std::string((64u << 10) + 1, 'x')); },
         "entry \"edit.csv\": 65537 bytes, more than the 65536"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        std::string folder = scratch.Path() + "/src/mystage";
        WriteFolder(folder, SoundStage());
        c.spoil(folder);
        std::string stages = scratch.Path() + "/stages";
        StageInstallResult result;
        std::string message;
        EXPECT_EQ(-1, InstallStage(Request(folder, stages), &result, &message)) << c.name;
        EXPECT_NE(std::string::npos, message.find(c.expected)) << c.name << ": " << message;
        EXPECT_TRUE(Tree(stages).empty()) << c.name;
    }
}

TEST(StagePackageTest, PackThenInstallThenRemove)
{
    ScratchDirectory scratch;
    std::string folder = scratch.Path() + "/work/star-run";
    WriteFolder(folder, SoundStage());
    std::string zip = scratch.Path() + "/star-run.zip", message;
    ASSERT_EQ(0, PackStage(folder, zip, CheckStageFolder, &message)) << message;

    std::string stages = scratch.Path() + "/data/veltorix/stages";
    StageInstallResult result;
    ASSERT_EQ(0, InstallStage(Request(zip, stages), &result, &message)) << message;
    EXPECT_EQ("star-run", result.id);
    EXPECT_EQ("Star Run", result.title);
    for (const Entry& entry : SoundStage())
        EXPECT_EQ(entry.bytes, ReadWholeFile((stages + "/star-run/" + entry.name).c_str())) << entry.name;
    // The exact listing also shows that no temporary folder remains beside the installed stage.
    EXPECT_EQ(std::vector<std::string>({stages + "/star-run", stages + "/star-run/enemy.lua",
                                        stages + "/star-run/info.txt", stages + "/star-run/stage.txt"}),
              Tree(stages));

    std::vector<StageEntry> listed = ListStages({stages, {}});
    // Four shipped stages come first, so the installed one is the fifth, at index 4.
    ASSERT_EQ(5u, listed.size());
    EXPECT_EQ("star-run", listed[4].id);
    EXPECT_EQ("Kai", listed[4].info.author);

    ASSERT_EQ(0, RemoveInstalledStage(stages, "star-run", &message)) << message;
    EXPECT_TRUE(Tree(stages).empty());
    EXPECT_EQ(-1, RemoveInstalledStage(stages, "star-run", &message));
    EXPECT_EQ("no installed stage star-run", message);
    // An id of ".." would lead to the parent of the stages folder, so it must be refused as a
    // name.
    EXPECT_EQ(-1, RemoveInstalledStage(stages, "..", &message));
}

TEST(StagePackageTest, PackRefusesWhatInstallationWouldRefuse)
{
    ScratchDirectory scratch;
    std::string folder = scratch.Path() + "/bad";
    std::vector<Entry> entries = SoundStage();
    entries[0].bytes = MapText('5');
    WriteFolder(folder, entries);
    std::string message;
    EXPECT_EQ(-1, PackStage(folder, scratch.Path() + "/bad.zip", CheckStageFolder, &message));
    EXPECT_NE(std::string::npos, message.find("no passage left for the ship")) << message;
    // The check has to come before the archive appears under its final name, or at least leave
    // none behind.
    EXPECT_FALSE(fs::exists(scratch.Path() + "/bad.zip"));
}

TEST(StagePackageTest, TwoPackagesOfOneIdReplaceOnlyWithForce)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch.Path() + "/a");
    fs::create_directories(scratch.Path() + "/b");
    // The id comes from the file name, so equal names in two folders give two packages for the id
    // "duel".
    std::string first = scratch.Path() + "/a/duel.zip", second = scratch.Path() + "/b/duel.zip";
    WriteZip(first, SoundStage("First Duel"));
    WriteZip(second, SoundStage("Second Duel"));
    std::string stages = scratch.Path() + "/stages", message;
    StageInstallResult result;
    ASSERT_EQ(0, InstallStage(Request(first, stages), &result, &message)) << message;
    EXPECT_FALSE(result.replaced);

    // The same package again changes nothing and says so.
    ASSERT_EQ(0, InstallStage(Request(first, stages), &result, &message)) << message;
    EXPECT_TRUE(result.unchanged);

    EXPECT_EQ(-1, InstallStage(Request(second, stages), &result, &message));
    EXPECT_NE(std::string::npos, message.find("an installed stage duel has other content (--force replaces it)"))
        << message;
    EXPECT_EQ("title = First Duel\nauthor = Kai\n", ReadWholeFile((stages + "/duel/info.txt").c_str()));
    EXPECT_EQ(std::vector<std::string>({stages + "/duel", stages + "/duel/enemy.lua", stages + "/duel/info.txt",
                                        stages + "/duel/stage.txt"}),
              Tree(stages));

    StageInstallRequest forced = Request(second, stages);
    forced.force = true;
    ASSERT_EQ(0, InstallStage(forced, &result, &message)) << message;
    EXPECT_TRUE(result.replaced);
    EXPECT_EQ("Second Duel", result.title);
    EXPECT_EQ("title = Second Duel\nauthor = Kai\n", ReadWholeFile((stages + "/duel/info.txt").c_str()));
    // The four paths are the stage folder and its three files.
    EXPECT_EQ(4u, Tree(stages).size()) << "the old copy is gone";
}

TEST(StagePackageTest, SourcesThatNameNoStageIdAreRefused)
{
    ScratchDirectory scratch;
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"My Stage.zip", "must be 1..32 characters of [a-z0-9_-]"},
        {"stage02.zip", "the id stage02 is kept for the numbered shipped stages"},
        {"missing.zip", "missing.zip: No such file"},
    };
    for (const Case& c : cases) {
        std::string zip = scratch.Path() + "/" + c.file, message;
        // missing.zip is deliberately not written, so opening it must fail.
        if (std::string(c.file) != "missing.zip")
            WriteZip(zip, SoundStage());
        StageInstallResult result;
        EXPECT_EQ(-1, InstallStage(Request(zip, scratch.Path() + "/stages"), &result, &message)) << c.file;
        EXPECT_NE(std::string::npos, message.find(c.expected)) << c.file << ": " << message;
        // These sources must be refused before the stages folder is created, unlike the hostile
        // packages above, which may leave an empty one.
        EXPECT_FALSE(fs::exists(scratch.Path() + "/stages")) << c.file;
    }
}

}  // namespace
