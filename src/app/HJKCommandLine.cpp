// Command-line reading: getopt_long over the caller's option table. Errors are collected as text
// for the caller to print, so the reader itself never writes to the terminal.
#include "app/HJKCommandLine.h"

#include <getopt.h>

#include <cstring>

CHJKCommandLine::CHJKCommandLine(const HJKOption* options, int count)
    : options(options), count(count), given(static_cast<size_t>(count), false), arguments(static_cast<size_t>(count))
{
}

int CHJKCommandLine::Find(const char* name) const
{
    for (int i = 0; i < count; ++i) {
        if (name && strcmp(options[i].name, name) == 0)
            return i;
    }
    return -1;
}

int CHJKCommandLine::Parse(int argc, char** argv)
{
    // getopt_long reports each option by its index in the table (val = 256 + index), short forms by letter.
    std::vector<option> longOptions;
    std::string shortOptions = ":";  // leading ':' tells a missing argument from an unknown option
    for (int i = 0; i < count; ++i) {
        longOptions.push_back(
            {options[i].name, options[i].argument ? required_argument : no_argument, nullptr, 256 + i});
        if (options[i].letter) {
            shortOptions += options[i].letter;
            if (options[i].argument)
                shortOptions += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    error.clear();
    // A second Parse answers for its own arguments only.
    given.assign(static_cast<size_t>(count), false);
    arguments.assign(static_cast<size_t>(count), std::string());
    opterr = 0;
    optind = 0;  // 0 makes glibc start over, so a second Parse reads its own arguments
    int code;
    int longIndex = -1;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), &longIndex)) != -1) {
        const char* current = (optind > 0 && optind <= argc) ? argv[optind - 1] : "";
        if (code == '?') {
            if (optopt >= 256 && optopt - 256 < count)
                error = std::string("option --") + options[optopt - 256].name + " takes no argument";
            else if (optopt)
                error = std::string("unknown option -") + static_cast<char>(optopt);
            else
                error = std::string("unknown option ") + current;
            return -1;
        }
        if (code == ':') {
            error = std::string("option ") + current + " needs an argument";
            return -1;
        }
        int index = code >= 256 ? code - 256 : -1;
        for (int i = 0; index < 0 && i < count; ++i) {
            if (options[i].letter == code)
                index = i;
        }
        if (index < 0 || index >= count)
            continue;
        given[static_cast<size_t>(index)] = true;
        arguments[static_cast<size_t>(index)] = optarg ? optarg : "";
    }
    if (optind < argc) {
        error = std::string("unexpected argument ") + argv[optind];
        return -1;
    }
    return 0;
}

bool CHJKCommandLine::Given(const char* name) const
{
    int index = Find(name);
    return index >= 0 && given[static_cast<size_t>(index)];
}

const char* CHJKCommandLine::Argument(const char* name) const
{
    int index = Find(name);
    if (index < 0 || !given[static_cast<size_t>(index)] || !options[index].argument)
        return nullptr;
    return arguments[static_cast<size_t>(index)].c_str();
}

void CHJKCommandLine::PrintOptions(FILE* out) const
{
    for (int i = 0; i < count; ++i) {
        std::string head = options[i].letter ? std::string("-") + options[i].letter + ", " : std::string("    ");
        head += std::string("--") + options[i].name;
        if (options[i].argument)
            head += std::string(" ") + options[i].argument;
        fprintf(out, "  %-22s %s\n", head.c_str(), options[i].help);
    }
}
