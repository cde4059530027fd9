// The HTML log "report.html" that every engine object writes through CHJKBase, serialised across
// threads, with a copy of each entry on standard error.

#include "app/HJKDebugOut.h"

#include "app/HJKFile.h"
#include "app/HJKPlayerMessages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

const char* const kLogFileName = "report.html";

// Every line end in the file is CR LF; the template and trailers are written with "\n" and expanded here.
const char* const kTemplate = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                              "\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                              "\n<head>\n<style TYPE=\"text/css\">\n<!--\n"
                              ".lib_info {\ncolor:#808080;\n}\n"
                              ".lib_error {\ncolor:#0000ff;\n}\n"
                              ".lib_emerg {\ncolor:#ff0000;\n}\n"
                              ".info {\ncolor:#000000;\n}\n"
                              ".error {\ncolor:#008000;\n}\n"
                              ".sec1 {\nposition:absolute;\nleft:1ex;\n}\n"
                              ".sec2 {\nposition:absolute;\nleft:30ex;\n}\n"
                              "-->\n</style>\n</head>\n"
                              "<body>\n</body>\n</html>";

const char* const kEntryEnd = "</span><br />\n</body>\n</html>";
const long kTrailerSize = 16;  // "</body>" CR LF "</html>"

// One entry is a whole open-seek-write-close; entries from several threads must not interleave.
std::mutex logMutex;

// The entry written last and how many identical entries followed it unwritten. A repeat costs no
// file access; the count is written as one entry when a different entry comes, the log is
// recreated, or the program ends (a fault logged every frame would otherwise grow the log by
// megabytes a second and open the file for every entry). Repeats are judged on the whole text
// formatted, not on the part an entry keeps.
struct LastEntry {
    std::string file;
    int level = 0;
    std::string text;   // as written
    std::string whole;  // as formatted, when longer than written
    long repeats = 0;
};
LastEntry lastEntry;

bool echoInfoEntries = true;

// Writes length characters of text (or up to its end); both log columns go through here.
void WriteWithCrLf(FILE* file, const char* text, size_t length = static_cast<size_t>(-1))
{
    for (const char* p = text; *p && static_cast<size_t>(p - text) < length; ++p) {
        if (*p == '\n')
            fputc('\r', file);
        fputc(*p, file);
    }
}

const char* SpanClassForLevel(int level)
{
    switch (level) {
    case HJK_LOG_LIB_INFO:
        return "lib_info";
    case HJK_LOG_LIB_ERROR:
        return "lib_error";
    case HJK_LOG_LIB_EMERG:
        return "lib_emerg";
    case HJK_LOG_INFO:
        return "info";
    case HJK_LOG_ERROR:
        return "error";
    default:
        return nullptr;
    }
}

char* CopyString(const char* text)
{
    size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy)
        memcpy(copy, text, size);
    return copy;
}

}  // namespace

// The log lives in the player's state folder (the working directory unless folders were chosen).
CHJKDebugOut::CHJKDebugOut() : logFileName(CopyString(HJKPlayerPath(HJK_STATE_FOLDER, kLogFileName).c_str())) {}

CHJKDebugOut::CHJKDebugOut(const CHJKDebugOut& other)
    : logFileName(CopyString(other.logFileName ? other.logFileName : kLogFileName))
{
}

CHJKDebugOut& CHJKDebugOut::operator=(const CHJKDebugOut& other)
{
    if (this != &other) {
        char* copy = CopyString(other.logFileName ? other.logFileName : kLogFileName);
        free(logFileName);
        logFileName = copy;
    }
    return *this;
}

CHJKDebugOut::~CHJKDebugOut()
{
    free(logFileName);
}

int CHJKDebugOut::CreateLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    lastEntry = LastEntry();
    FILE* file = logFileName ? fopen(logFileName, "wb") : nullptr;
    if (!file)
        return -1;
    WriteWithCrLf(file, kTemplate);
    fclose(file);
    return 0;
}

namespace {

int AppendEntry(const char* fileName, int level, const char* text);

// Writes the count of the repeats of the last entry, if any. Called with logMutex held.
void WriteRepeats()
{
    if (lastEntry.repeats == 0)
        return;
    std::string counted = lastEntry.text + " (repeated " + std::to_string(lastEntry.repeats) + " times)";
    lastEntry.repeats = 0;
    AppendEntry(lastEntry.file.c_str(), lastEntry.level, counted.c_str());
}

// Writes what is still counted when the program ends.
struct RepeatsAtExit {
    ~RepeatsAtExit()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        WriteRepeats();
    }
} repeatsAtExit;

int AppendEntry(const char* fileName, int level, const char* text)
{
    // The debugger channel here is standard error; it gets the entry also when the file is gone.
    const char* bar = strchr(text, '|');
    int headLength = bar ? static_cast<int>(bar - text) : 0;
    bool info = level == HJK_LOG_LIB_INFO || level == HJK_LOG_INFO;
    if (echoInfoEntries || !info) {
        if (bar)
            fprintf(stderr, "%.*s | %s\n", headLength, text, bar + 1);
        else
            fprintf(stderr, "%s\n", text);
    }
    if (level == HJK_LOG_LIB_ERROR || level == HJK_LOG_LIB_EMERG)
        HJKTellPlayer(HJKPlayerSentence(text));

    FILE* file = fopen(fileName, "r+b");
    if (!file)
        return -1;
    fseek(file, -kTrailerSize, SEEK_END);

    if (const char* spanClass = SpanClassForLevel(level))
        fprintf(file, "<span class=\"%s\">", spanClass);
    if (bar) {
        fputs("<span class=\"sec1\">", file);
        WriteWithCrLf(file, text, static_cast<size_t>(headLength));
        fputs("</span><span class=\"sec2\">", file);
        WriteWithCrLf(file, bar + 1);
        fputs("</span>", file);
    } else {
        WriteWithCrLf(file, text);
    }

    WriteWithCrLf(file, kEntryEnd);
    fclose(file);
    return 0;
}

}  // namespace

void HJKEchoInfoEntries(bool on)
{
    std::lock_guard<std::mutex> lock(logMutex);
    echoInfoEntries = on;
}

bool HJKInfoEntriesEchoed()
{
    std::lock_guard<std::mutex> lock(logMutex);
    return echoInfoEntries;
}

int CHJKDebugOut::WriteLog(int level, const char* text)
{
    return WriteEntry(level, text ? text : "", "");
}

int CHJKDebugOut::WriteEntry(int level, const char* text, const char* whole)
{
    std::lock_guard<std::mutex> lock(logMutex);
    if (!logFileName)
        return -1;
    if (lastEntry.level == level && lastEntry.text == text && lastEntry.whole == whole &&
        lastEntry.file == logFileName) {
        lastEntry.repeats += 1;
        return 0;
    }
    WriteRepeats();
    lastEntry.file = logFileName;
    lastEntry.level = level;
    lastEntry.text = text;
    lastEntry.whole = whole;
    int result = AppendEntry(logFileName, level, text);
    if (result != 0)
        lastEntry.file.clear();  // a lost entry is not counted as written
    return result;
}

int CHJKDebugOut::Log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = WriteFormatted(level, format, args);
    va_end(args);
    return result;
}

int CHJKDebugOut::LogInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = WriteFormatted(HJK_LOG_INFO, format, args);
    va_end(args);
    return result;
}

// Entries are cut at 255 characters; the whole text is kept to tell repeats from entries that
// differ only after the cut.
int CHJKDebugOut::WriteFormatted(int level, const char* format, va_list args)
{
    char buffer[256];
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    std::string whole;
    if (length >= static_cast<int>(sizeof buffer)) {
        whole.resize(static_cast<size_t>(length) + 1);
        vsnprintf(&whole[0], whole.size(), format, again);
        whole.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return WriteEntry(level, buffer, whole.c_str());
}

int CHJKDebugOut::DeleteLog()
{
    std::lock_guard<std::mutex> lock(logMutex);
    return (logFileName && remove(logFileName) == 0) ? 0 : -1;
}
