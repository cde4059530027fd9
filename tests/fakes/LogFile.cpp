/*
 * Reads a whole file into one string and wraps a log entry's two parts in the spans they are
 * searched by.
 */
#include "fakes/LogFile.h"

#include <fstream>
#include <sstream>

std::string ReadWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LogEntry(const std::string& head, const std::string& message)
{
    return "<span class=\"sec1\">" + head + "</span><span class=\"sec2\">" + message + "</span>";
}
