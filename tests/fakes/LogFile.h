#pragma once

#include <string>

// The whole of a file, bytes as they are; empty when it cannot be read.
std::string ReadWholeFile(const char* path);

// A log line's head and message as the log writes them, to look for in the log's text.
std::string LogEntry(const std::string& head, const std::string& message);
