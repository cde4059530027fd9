#pragma once

#include <cstdarg>

// Root of every engine object: each can append entries to the HTML log "report.html".

enum HJKLogLevel {
    HJK_LOG_LIB_INFO = 0,
    HJK_LOG_LIB_ERROR = 1,
    HJK_LOG_LIB_EMERG = 2,
    HJK_LOG_INFO = 10,
    HJK_LOG_ERROR = 11,
};

class CHJKDebugOut {
public:
    CHJKDebugOut();
    CHJKDebugOut(const CHJKDebugOut& other);
    CHJKDebugOut& operator=(const CHJKDebugOut& other);
    virtual ~CHJKDebugOut();

    int CreateLog();
    int WriteLog(int level, const char* text);
    int Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int DeleteLog();

    const char* GetLogFileName() const { return logFileName; }

private:
    int WriteFormatted(int level, const char* format, va_list args);
    // Writes `text` unless it repeats the last entry; `whole` is the text before it was cut ("" when
    // it was not).
    int WriteEntry(int level, const char* text, const char* whole);

    char* logFileName;
};

// Whether info entries (levels HJK_LOG_LIB_INFO and HJK_LOG_INFO) are copied to standard error as
// well as to the file; on by default. Command-line tools that print their own results turn it off,
// so that what they print is not buried under the modules' start and end entries. Failures are
// always copied. The developers' debugger lines (HJKDebugString) follow the same switch.
void HJKEchoInfoEntries(bool on);
bool HJKInfoEntriesEchoed();

class CHJKBase : public CHJKDebugOut {
public:
    ~CHJKBase() override = default;
};
