// Packing stage folders into zips and installing packages (zips or folders) into the stages folder.
#include "stages/StagePackage.h"

#include "stages/StageFiles.h"
#include "stages/StageHash.h"
#include "stages/StageInfo.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// A package is read whole before it is looked at; no valid one is much larger than what it unpacks to.
const uint64_t kMaxPackageBytes = (128ull << 20) + (1u << 20);
// The dot is not among the characters of a stage id, so a working folder cannot take the name of
// an installed stage. Installing, replacing and removing all use this prefix with a mkdtemp
// suffix.
const char kTemporaryPrefix[] = ".install-";

// What is known of an entry before its bytes are read.
struct EntryFacts {
    // The name exactly as the archive or folder gives it; CheckEntries has to pass it before it is
    // used to build a path for writing.
    std::string name;
    uint64_t size = 0;
    uint64_t packed = 0;         // bytes in the archive; 0 for a folder's file (no ratio to judge)
    const char* kind = nullptr;  // what the entry is when it is not a plain file, else null
};

// A file held whole in memory. ReadZip and ReadFolder both produce these, so the steps after them
// need not know which form the package had.
struct PackageFile {
    std::string name;
    std::string bytes;
};

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The rules every entry is held to, in the order of the entries, before anything is unpacked.
int CheckEntries(const std::vector<EntryFacts>& entries, const StageLimits& limits, std::string* message)
{
    // Exactly STAGE_MAX_FILES entries still pass. An empty list passes as well, since nothing here
    // requires particular files; that is left to the stage checker.
    if (entries.size() > STAGE_MAX_FILES) {
        *message = std::to_string(entries.size()) + " entries, more than the " + std::to_string(STAGE_MAX_FILES) +
                   " a stage may hold";
        return -1;
    }
    std::set<std::string> seen;
    uint64_t total = 0;
    for (const EntryFacts& entry : entries) {
        const std::string& name = entry.name;
        std::string where = "entry " + Quoted(name) + ": ";
        if (!name.empty() && name[0] == '/') {
            *message = where + "an absolute path";
            return -1;
        }
        // The four tests catch "..", "../x", "a/../b" and "a/..". A name that merely contains two
        // dots, such as "a..b", is not caught here and goes on to the name rule below.
        if (name == ".." || name.compare(0, 3, "../") == 0 || name.find("/../") != std::string::npos ||
            (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0)) {
            *message = where + "a path out of the stage folder (..)";
            return -1;
        }
        // The kind is judged before the name rule, so an entry "sub/" is reported as a folder and
        // not as a badly formed name.
        if (entry.kind) {
            *message = where + entry.kind + ", not a plain file";
            return -1;
        }
        if (!IsStageFileName(name)) {
            *message = where + "a name outside [A-Za-z0-9._-] or longer than " + std::to_string(STAGE_MAX_NAME) +
                       " characters (a stage is one folder without subfolders)";
            return -1;
        }
        // The set holds folded names, so "Map.csv" after "map.csv" fails to insert. On a file
        // system that ignores case the two would be one file, and the second could not be created.
        if (!seen.insert(FoldAsciiCase(name)).second) {
            *message = where + "a second entry of that name (names may not differ only in case)";
            return -1;
        }
        // The limit depends on the name, so this lookup comes after the name rule. A kind without
        // a name is the one for files the program does not know, which have a limit of their own.
        const StageFileKind& kind = StageFileKindOf(name);
        if (entry.size > kind.limit) {
            *message = where + std::to_string(entry.size) + " bytes, more than the " + std::to_string(kind.limit) +
                       " allowed for " +
                       (kind.name ? std::string("this file") : std::string("a file of no known kind"));
            return -1;
        }
        // The sum is tested after each entry, so the message names the entry that went over. Each
        // size has already passed its own limit, which keeps a huge declared size from being
        // added.
        total += entry.size;
        if (total > limits.totalBytes) {
            *message = where + "the entries so far unpack to " + std::to_string(total) + " bytes, more than the " +
                       std::to_string(limits.totalBytes) + " a stage may hold in all";
            return -1;
        }
        if (entry.packed > 0 || entry.size > 0) {
            bool bomb =
                entry.size > limits.ratioFloor && (entry.packed == 0 || entry.size / entry.packed > limits.maxRatio);
            if (bomb) {
                *message = where + std::to_string(entry.packed) + " bytes unpack to " + std::to_string(entry.size) +
                           ": a compression ratio above " + std::to_string(limits.maxRatio) + " (a zip bomb)";
                return -1;
            }
        }
    }
    return 0;
}

// The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the high bits.
// The bytes 0x50 0x4B give 0x4B50. The caller must make sure that at + 1 is inside the string.
uint16_t Le16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Joins two Le16 values, the low half first, so the bytes 50 4B 05 06 give 0x06054b50. Four bytes
// from `at` on must exist.
uint32_t Le32(const std::string& b, size_t at)
{
    return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

// The central directory as the bytes have it, which libzip's view hides: an entry whose data is
// another entry's (the zip form of a hard link) and two entries of one name. 0, or -1 with `message`.
int CheckCentralDirectory(const std::string& bytes, std::string* message)
{
    // The end record is 22 bytes long without its comment, so no shorter input can hold one.
    const size_t kEndSize = 22;
    if (bytes.size() < kEndSize)
        return 0;  // libzip says it is no zip
    size_t end = std::string::npos;
    // The end record is followed by a comment of at most 65535 bytes, which bounds how far back
    // the search has to go. The test also keeps the unsigned subtraction from wrapping on small
    // files.
    size_t lowest = bytes.size() > kEndSize + 65535 ? bytes.size() - kEndSize - 65535 : 0;
    // Searches backwards and takes the record nearest the end. The condition decrements before the
    // body runs, so the first position tried is size - 22 and the last is `lowest` itself. Every
    // position leaves room for the four bytes of Le32.
    for (size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
        if (Le32(bytes, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos)
        return 0;
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at offset 16. Both come from the file and may be wrong, so the loop tests each
    // position before reading there.
    uint32_t count = Le16(bytes, end + 10);
    size_t at = Le32(bytes, end + 16);
    std::set<uint32_t> offsets;
    std::set<std::string> names;
    // The bound lets through one entry more than a stage may hold and then stops, so a large count
    // cannot make this loop long. ReadZip refuses an archive with too many entries by libzip's
    // count.
    for (uint32_t i = 0; i < count && i <= STAGE_MAX_FILES; ++i) {
        if (at + 46 > bytes.size() || Le32(bytes, at) != 0x02014b50)
            return 0;  // damaged or ZIP64: libzip judges it
        size_t nameLength = Le16(bytes, at + 28);
        // A directory header is 46 fixed bytes followed by the name, the extra field and the
        // comment, whose lengths are at 28, 30 and 32. With a name of 8 bytes and the other two
        // empty, the next header starts 54 bytes on.
        size_t next = at + 46 + nameLength + Le16(bytes, at + 30) + Le16(bytes, at + 32);
        if (at + 46 + nameLength > bytes.size())
            return 0;
        std::string name = bytes.substr(at + 46, nameLength);
        uint32_t offset = Le32(bytes, at + 42);
        // Names are compared byte for byte here; names that differ only in case are caught later
        // by CheckEntries.
        if (!names.insert(name).second) {
            *message = "entry " + Quoted(name) + ": a second entry of that name";
            return -1;
        }
        // The value at 42 is where the entry's local header starts, so two entries with the same
        // value share their data. 0xFFFFFFFF is the ZIP64 mark for an offset stored elsewhere,
        // which several entries may carry rightly, so it is left out of the comparison.
        if (offset != 0xFFFFFFFFu && !offsets.insert(offset).second) {
            *message = "entry " + Quoted(name) + ": its data is another entry's (a hard link)";
            return -1;
        }
        at = next;
    }
    return 0;
}

// What the external attributes say an entry is, when not a plain file.
const char* KindOfAttributes(zip_uint8_t system, zip_uint32_t attributes, const std::string& name)
{
    // Zips mark a folder by a trailing slash whatever system wrote them, so this comes before the
    // attributes.
    if (!name.empty() && name.back() == '/')
        return "a folder";
    if (system == ZIP_OPSYS_UNIX) {
        // For Unix the high 16 bits hold the st_mode, so a symbolic link shows S_IFLNK here. Some
        // writers store no file type at all; the 0 case takes those entries as plain files.
        switch ((attributes >> 16) & S_IFMT) {
        case 0:
        case S_IFREG:
            return nullptr;
        case S_IFLNK:
            return "a symbolic link";
        case S_IFDIR:
            return "a folder";
        case S_IFCHR:
        case S_IFBLK:
            return "a device";
        case S_IFIFO:
            return "a FIFO";
        default:
            return "a socket or other special file";
        }
    }
    // MS-DOS attributes: 0x10 marks a folder.
    return (attributes & 0x10) ? "a folder" : nullptr;
}

// Copies the text before zip_error_fini, because the string from zip_error_strerror belongs to the
// error. The caller must not use the error again without a new init.
std::string ZipProblem(zip_error_t* error)
{
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// Reads the whole regular file `path` (never blocking, at most `limit` bytes).
int ReadPackageFile(const std::string& path, uint64_t limit, std::string* bytes, std::string* message)
{
    // ReadStageFile reports a missing file by its result, so the message for that case is written
    // here. For other failures its own text is kept.
    StageReadResult result = ReadStageFile(path, limit, bytes, message);
    if (result == STAGE_READ_MISSING)
        *message = path + ": no such file";
    return result == STAGE_READ_OK ? 0 : -1;
}

// Works in two passes: the first gathers the facts of every entry and has CheckEntries judge them
// together, the second unpacks. No entry is unpacked while a later one could still be refused by
// those rules. On failure `files` may hold some of the entries, so callers must drop it.
int ReadZip(const std::string& path, const StageLimits& limits, std::vector<PackageFile>* files, std::string* message)
{
    std::string bytes;
    if (ReadPackageFile(path, kMaxPackageBytes, &bytes, message) != 0)
        return -1;
    if (CheckCentralDirectory(bytes, message) != 0)
        return -1;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves `bytes` owned by this function, and libzip reads from it without a copy. It
    // must stay alive and unchanged until zip_discard.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        // An open that fails does not take over the source, so it has to be freed here. After a
        // successful open the archive owns it.
        if (source)
            zip_source_free(source);
        *message = "not a zip archive that can be read (" + ZipProblem(&error) + ")";
        return -1;
    }
    // On the failure path ZipProblem has already released the error; this does it for the
    // successful one.
    zip_error_fini(&error);
    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > static_cast<zip_int64_t>(STAGE_MAX_FILES)) {
        *message =
            std::to_string(count) + " entries, more than the " + std::to_string(STAGE_MAX_FILES) + " a stage may hold";
        zip_discard(archive);
        return -1;
    }
    std::vector<EntryFacts> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // ZIP_FL_ENC_RAW gives the name as the archive stores it, without conversion, so the name
        // rules judge the stored bytes.
        if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &stat) != 0 ||
            zip_file_get_external_attributes(archive, i, 0, &system, &attributes) != 0) {
            *message = "entry " + std::to_string(i) + ": damaged (" + zip_strerror(archive) + ")";
            zip_discard(archive);
            return -1;
        }
        EntryFacts entry;
        entry.name = stat.name ? stat.name : "";
        entry.size = stat.size;
        entry.packed = stat.comp_size;
        entry.kind = KindOfAttributes(system, attributes, entry.name);
        // Encryption and unusual packing methods reuse `kind`, so CheckEntries refuses them with
        // the same form of message as a folder or link. The tests for a null kind keep the first
        // reason found.
        if (!entry.kind && stat.encryption_method != ZIP_EM_NONE)
            entry.kind = "encrypted";
        if (!entry.kind && stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
            entry.kind = "packed by a method other than store or deflate";
        entries.push_back(entry);
    }
    if (CheckEntries(entries, limits, message) != 0) {
        zip_discard(archive);
        return -1;
    }
    // CheckEntries has passed by now, so the buffer sizes allocated below are within the limits of
    // each kind and of the whole stage.
    for (zip_int64_t i = 0; i < count; ++i) {
        const EntryFacts& entry = entries[static_cast<size_t>(i)];
        std::string where = "entry " + Quoted(entry.name) + ": ";
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        if (!file) {
            *message = where + "cannot be unpacked (" + zip_strerror(archive) + ")";
            zip_discard(archive);
            return -1;
        }
        PackageFile out;
        out.name = entry.name;
        // One byte more than the archive says shows an entry that lies about its size.
        out.bytes.resize(static_cast<size_t>(entry.size) + 1);
        zip_int64_t got = 0, total = 0;
        // For an entry said to hold 10 bytes the buffer has 11: reading 11 or only 9 both end with
        // a total other than 10 and are refused. An empty entry still gets a buffer of 1, so one
        // read is tried. zip_fread may give less than asked, hence the loop.
        while (static_cast<uint64_t>(total) < out.bytes.size() &&
               (got = zip_fread(file, &out.bytes[total], out.bytes.size() - total)) > 0)
            total += got;
        // The text belongs to the open file, so it must be copied before zip_fclose.
        std::string problem = got < 0 ? zip_file_strerror(file) : "";
        zip_fclose(file);
        if (got < 0 || static_cast<uint64_t>(total) != entry.size) {
            *message =
                where + "damaged (" + (got < 0 ? problem : std::string("its size is not what the archive says")) + ")";
            zip_discard(archive);
            return -1;
        }
        // Drops the extra byte again, which would otherwise be written out as part of the file.
        out.bytes.resize(static_cast<size_t>(total));
        files->push_back(out);
    }
    // The archive was only read, so it is discarded and not closed with zip_close, which is for
    // writing changes.
    zip_discard(archive);
    return 0;
}

// The counterpart of ReadZip for a folder, with the same order: facts of all entries,
// CheckEntries, then the bytes. PackStage uses it too, so a folder is held to these rules before
// it is packed.
int ReadFolder(const std::string& folder, const StageLimits& limits, std::vector<PackageFile>* files,
               std::string* message)
{
    std::vector<std::string> names;
    if (ListStageFolder(folder, message, &names) != 0)
        return -1;
    std::vector<EntryFacts> entries;
    for (const std::string& name : names) {
        EntryFacts entry;
        entry.name = name;
        struct stat info;
        // lstat looks at a link itself; stat would report the file it points to and hide the link
        // from the test below.
        if (lstat((folder + "/" + name).c_str(), &info) != 0) {
            *message = "entry " + Quoted(name) + ": " + strerror(errno);
            return -1;
        }
        entry.size = static_cast<uint64_t>(info.st_size);
        // A regular file with more than one link has another name somewhere, perhaps outside the
        // folder, and is refused like the hard links in a zip.
        entry.kind = S_ISREG(info.st_mode)                              ? (info.st_nlink > 1 ? "a hard link" : nullptr)
                     : S_ISLNK(info.st_mode)                            ? "a symbolic link"
                     : S_ISDIR(info.st_mode)                            ? "a folder"
                     : S_ISFIFO(info.st_mode)                           ? "a FIFO"
                     : (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) ? "a device"
                                                                        : "a socket or other special file";
        entries.push_back(entry);
    }
    if (CheckEntries(entries, limits, message) != 0)
        return -1;
    for (const std::string& name : names) {
        PackageFile file;
        file.name = name;
        // The limit is applied again while reading, since a file can have grown since lstat.
        if (ReadPackageFile(folder + "/" + name, StageFileKindOf(name).limit, &file.bytes, message) != 0)
            return -1;
        files->push_back(file);
    }
    return 0;
}

// The callback of nftw for RemoveTree. remove() unlinks files and removes empty folders; a nonzero
// result makes nftw stop the walk there.
int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    return remove(path);
}

// Removes a folder and everything in it, never following a link out of it.
void RemoveTree(const std::string& folder)
{
    // FTW_DEPTH visits a folder after its contents, without which it would not be empty when
    // removed. FTW_PHYS reports links as links, so their targets stay. The result is dropped, so a
    // failed cleanup goes unreported.
    nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes the parents first by calling itself: for "a/b/c" it tries "a/b", which tries "a". An empty
// path counts as present.
int MakeFolders(const std::string& path)
{
    struct stat info;
    if (path.empty() || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return 0;
    size_t slash = path.find_last_of('/');
    // A slash at position 0 is the root, which needs no making.
    if (slash != std::string::npos && slash > 0 && MakeFolders(path.substr(0, slash)) != 0)
        return -1;
    // EEXIST is no failure: another process may have made the folder since the stat, and for
    // "a/b/" the call for "a/b" has just made it.
    return (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) ? 0 : -1;
}

int WriteNewFile(const std::string& path, const std::string& bytes)
{
    // O_EXCL makes the open fail when the name exists already, so no file or link is written over
    // or through.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from `done`. An interrupted
        // call is repeated, and any other error or a result of 0 ends the loop with `done` short.
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    bool written = done == bytes.size() && fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is closed even when writing
    // failed.
    return (close(fd) == 0 && written) ? 0 : -1;
}

// Runs the checker on `folder`; its findings name the files, not the temporary folder.
int RunChecker(StageChecker check, const std::string& folder, std::string* message)
{
    if (!check)
        return 0;
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) {
        *message = "the stage checker cannot run";
        return -1;
    }
    int status = check(folder.c_str(), out);
    // The stream's buffer is complete only once it is closed, so `text` must not be read before
    // this. The buffer then belongs to the caller, hence the free.
    fclose(out);
    std::string findings = text ? text : "";
    free(text);
    // Turns "error: <folder>/edit.csv: ..." into "error: edit.csv: ...". Each pass shortens the
    // text, so the loop ends.
    for (size_t at; (at = findings.find(folder + "/")) != std::string::npos;)
        findings.erase(at, folder.size() + 1);
    if (status == 0)
        return 0;
    std::string errors;
    for (size_t start = 0; start < findings.size();) {
        size_t end = findings.find('\n', start);
        if (end == std::string::npos)
            end = findings.size();
        // Only lines that begin with "error: " reach the message; other findings are dropped.
        if (findings.compare(start, 7, "error: ") == 0)
            errors += "\n  " + findings.substr(start, end - start);
        start = end + 1;
    }
    *message = "the stage checker rejects it:" + errors;
    return -1;
}

// Two answers in one call: a link or plain file at `path` gives false with `exists` set, while
// nothing there gives false with it clear. InstallStage needs the difference to refuse what is in
// the way. lstat keeps a link to a folder from counting as an installed stage.
bool IsInstalledFolder(const std::string& path, bool* exists)
{
    struct stat info;
    *exists = lstat(path.c_str(), &info) == 0;
    return *exists && S_ISDIR(info.st_mode);
}

}  // namespace

std::string StageIdOfSource(const std::string& source)
{
    std::string name = source;
    // "stages/forest/" becomes "forest", as does "packs/forest.zip". The size test keeps one
    // character, so "/" does not become empty here.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // A name that is only ".zip" keeps it, since nothing would be left as an id. The comparison is
    // exact, so "forest.ZIP" keeps its ending too.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0)
        name.resize(name.size() - 4);
    return IsStageId(name) ? name : std::string();
}

// The order matters: the id is settled first, then the package is read and judged in memory, and
// only then is the disk touched. The files go into a temporary folder, are checked there, and the
// folder is renamed to its id last. `id` and `title` may be filled in even when the result is -1.
int InstallStage(const StageInstallRequest& request, StageInstallResult* result, std::string* message)
{
    *result = StageInstallResult();
    result->id = StageIdOfSource(request.source);
    if (result->id.empty()) {
        *message = request.source + ": the name (without .zip) is the stage's id and must be 1.." +
                   std::to_string(STAGE_MAX_ID) + " characters of [a-z0-9_-]";
        return -1;
    }
    if (IsShippedStageId(result->id)) {
        *message = request.source + ": the id " + result->id + " is kept for the numbered shipped stages";
        return -1;
    }
    struct stat info;
    if (stat(request.source.c_str(), &info) != 0) {
        *message = request.source + ": " + strerror(errno);
        return -1;
    }
    std::vector<PackageFile> files;
    int read = S_ISDIR(info.st_mode) ? ReadFolder(request.source, request.limits, &files, message)
                                     : ReadZip(request.source, request.limits, &files, message);
    if (read != 0) {
        *message = request.source + ": " + *message;
        return -1;
    }

    if (MakeFolders(request.stagesFolder) != 0) {
        *message = request.stagesFolder + ": " + strerror(errno);
        return -1;
    }
    // The temporary folder lies inside the stages folder so that the final rename stays on one
    // file system, where it moves the folder in one step.
    std::string temporary = request.stagesFolder + "/" + kTemporaryPrefix + "XXXXXX";
    if (!mkdtemp(&temporary[0])) {
        *message = request.stagesFolder + ": " + strerror(errno);
        return -1;
    }
    // Every failure from here on must go through this, or the temporary folder stays behind.
    // Callers build the text with strerror(errno) before the call, so the removal cannot change
    // the errno they report.
    auto fail = [&](const std::string& text) {
        RemoveTree(temporary);
        *message = request.source + ": " + text;
        return -1;
    };
    for (const PackageFile& file : files) {
        if (WriteNewFile(temporary + "/" + file.name, file.bytes) != 0)
            return fail("entry " + Quoted(file.name) + ": cannot be written (" + strerror(errno) + ")");
    }
    std::string problem;
    if (RunChecker(request.check, temporary, &problem) != 0)
        return fail(problem);
    StageInfo stageInfo;
    ReadStageInfo(temporary, result->id, &stageInfo);
    result->title = stageInfo.title;

    std::string target = request.stagesFolder + "/" + result->id;
    bool exists = false;
    if (IsInstalledFolder(target, &exists)) {
        // A folder that cannot be hashed counts as having other content, so it is replaced only
        // with `force`.
        uint64_t installed = 0, incoming = 1;
        if (StageFolderFullHash(target, &installed, &problem) == 0 &&
            StageFolderFullHash(temporary, &incoming, &problem) == 0 && installed == incoming) {
            RemoveTree(temporary);
            result->unchanged = true;
            return 0;
        }
        if (!request.force)
            return fail("an installed stage " + result->id + " has other content (--force replaces it)");
        std::string old = request.stagesFolder + "/" + kTemporaryPrefix + "XXXXXX";
        if (!mkdtemp(&old[0]))
            return fail(std::string("cannot replace the installed stage (") + strerror(errno) + ")");
        // The installed stage is moved aside, not deleted, so it can be put back. rename may
        // replace a folder only when it is empty, which the one mkdtemp just made is.
        if (rename(target.c_str(), old.c_str()) != 0) {
            rmdir(old.c_str());
            return fail(std::string("cannot replace the installed stage (") + strerror(errno) + ")");
        }
        if (rename(temporary.c_str(), target.c_str()) != 0) {
            // The errno is saved because the rename that brings the old stage back may change it.
            int error = errno;
            rename(old.c_str(), target.c_str());
            return fail(std::string("cannot replace the installed stage (") + strerror(error) + ")");
        }
        // The old stage is deleted only once the new one stands under the id.
        RemoveTree(old);
        result->replaced = true;
        return 0;
    }
    if (exists)
        return fail(target + " is in the way (not a folder)");
    if (rename(temporary.c_str(), target.c_str()) != 0)
        return fail(std::string("cannot move the stage into place (") + strerror(errno) + ")");
    return 0;
}

int RemoveInstalledStage(const std::string& stagesFolder, const std::string& id, std::string* message)
{
    bool exists = false;
    std::string target = stagesFolder + "/" + id;
    // The id is tested before the path is looked up, so an id with a slash or ".." never reaches
    // the file system.
    if (!IsStageId(id) || !IsInstalledFolder(target, &exists)) {
        *message = "no installed stage " + id;
        return -1;
    }
    // Renamed away first, so that a removal cut short never leaves half a stage under its id.
    std::string old = stagesFolder + "/" + kTemporaryPrefix + "XXXXXX";
    if (!mkdtemp(&old[0]) || rename(target.c_str(), old.c_str()) != 0) {
        *message = target + ": " + strerror(errno);
        // Removes the empty folder left when the rename failed. It comes after the message because
        // it may change errno.
        rmdir(old.c_str());
        return -1;
    }
    RemoveTree(old);
    return 0;
}

int PackStage(const std::string& folder, const std::string& zipPath, StageChecker check, std::string* message)
{
    if (StageIdOfSource(zipPath).empty() || IsShippedStageId(StageIdOfSource(zipPath))) {
        *message = zipPath + ": the zip's name (without .zip) is the stage's id when it is installed: 1.." +
                   std::to_string(STAGE_MAX_ID) + " characters of [a-z0-9_-], not stage00..stage99";
        return -1;
    }
    // Everything is read and checked before the zip is opened, so a refused folder leaves an
    // existing zip as it was.
    std::vector<PackageFile> files;
    StageLimits limits;
    if (ReadFolder(folder, limits, &files, message) != 0 || RunChecker(check, folder, message) != 0) {
        *message = folder + ": " + *message;
        return -1;
    }
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        // zip_open gives only a code, which is turned into an error object so that ZipProblem can
        // word it.
        zip_error_t problem;
        zip_error_init_with_code(&problem, error);
        *message = zipPath + ": " + ZipProblem(&problem);
        return -1;
    }
    for (const PackageFile& file : files) {
        // The source points into `files` without a copy, and libzip reads it only in zip_close, so
        // `files` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
        zip_int64_t index = source ? zip_file_add(archive, file.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes the source over only when it succeeds; after a failure it must be
            // freed here.
            if (source)
                zip_source_free(source);
            *message = zipPath + ": " + zip_strerror(archive);
            zip_discard(archive);
            return -1;
        }
        // Marks the entry as a regular file with mode 0644 in the high 16 bits, where
        // KindOfAttributes looks for it on installation.
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16);
    }
    // libzip writes a temporary file beside the zip and renames it over the old one.
    if (zip_close(archive) != 0) {
        *message = zipPath + ": " + zip_strerror(archive);
        // A failed zip_close leaves the archive open, so it still has to be released.
        zip_discard(archive);
        return -1;
    }
    return 0;
}
